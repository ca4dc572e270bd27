// Finding a call in the recordings list: clicks that follow typing, search
// across digit and letter forms, where each page starts, the date range,
// sorting, page numbers, the state in the address, and the export's safety.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { openPage, openRecordingsView, assertNoProblems, servePage, goToPage, reloadPage, pageAddress } from './support/browser.mjs';
import { wav, metadata, eventTime, persian } from './support/recordings.mjs';

// 30 recordings, newest first: record i is RECORDS[i]. Records 0-2 are from
// today, 3-5 from yesterday, record i >= 6 from i - 4 days ago; each at local
// noon less i minutes, so that no test run near midnight sees another order.
// Their dates come from the event time, as the server's Jalali date text.
const COUNT = 30;
const DAYS_AGO = (i) => (i < 3 ? 0 : i < 6 ? 1 : i - 4);
function localNoon(daysAgo, minutesBefore) {
  const now = new Date();
  return new Date(now.getFullYear(), now.getMonth(), now.getDate() - daysAgo, 12, -minutesBefore);
}
// Names with Persian letters (keheh U+06A9, Farsi yeh U+06CC) for the search
// with their Arabic forms; one channel and one name that begin with formula
// characters, for the export.
const NAMES = (i) => (i === 7 ? 'کیوان-یک.wav' : i === 8 ? '=cmd.wav' : `call-${String(i).padStart(2, '0')}.wav`);
const recordings = Array.from({ length: COUNT }, (_, i) => ({
  name: NAMES(i),
  at: eventTime(localNoon(DAYS_AGO(i), i)),
  channel: i === 9 ? '+Trunk' : i % 3 === 0 ? 'North' : 'South',
  caller: `0912${String(1000 + ((i * 7) % COUNT)).padStart(4, '0')}`,
  called: `021${String(500 + ((i * 11) % COUNT))}`,
  type: ['Incoming_Call', 'Outgoing_Call', 'Missed_Call'][i % 3],
  duration: ((i * 13) % 29) + 1,
  // Sizes that do not follow the order of the list: 20000 + 2 * ((i * 17) % 30).
  fileBytes: 20000 + 2 * ((i * 17) % COUNT),
}));
const files = Object.fromEntries(
  recordings.map((r) => [r.name, wav({ seconds: 1, text: metadata(r), fileBytes: r.fileBytes })])
);

let folder;
let server;
let browser;
servePage(files, (made) => ({ folder, server, browser } = made));

const openRecordings = async (options) => openRecordingsView(browser, await pageAddress(server), options);

// The positions in RECORDS of the filtered list, in its order.
function shown(page) {
  return page.evaluate(() => filteredRecordings.map((r) => RECORDS.indexOf(r)));
}

const range = (from, to) => Array.from({ length: to - from + 1 }, (_, k) => from + k);

test('the first click on a play button after typing in the search opens the player', async () => {
  for (const [width, button] of [
    [1280, '#recordings-table tr:nth-child(2) button'],
    [390, '#recordings-cards > div:nth-child(2) button'],
  ]) {
    const { page, context, problems } = await openRecordings({ width, height: 844 });
    // The focus stays in the field: the click moves it, as a user's would.
    await page.click('#rec-search');
    await page.keyboard.type('call-1');
    await page.click(button);
    assert.equal(await page.isVisible('#player-modal'), true, `player open at ${width} px`);
    assertNoProblems(problems);
    await context.close();
  }
});

test('rows stay the same elements when a filter run leaves the page as it was', async () => {
  const { page, context, problems } = await openRecordings();
  await page.fill('#rec-search', 'call');
  await page.evaluate(() => {
    window.firstRow = document.querySelector('#recordings-table tr');
  });
  await page.dispatchEvent('#rec-search', 'change');
  await page.selectOption('#rec-channel', '');
  assert.equal(await page.evaluate(() => document.querySelector('#recordings-table tr') === window.firstRow), true);
  assertNoProblems(problems);
  await context.close();
});

test('search treats Persian, Arabic-Indic and Latin digits, and Arabic and Persian letters, alike', async () => {
  const { page, context, problems } = await openRecordings();
  // Record 3's caller is 09121021.
  const caller3 = (i) => recordings[i].caller;
  assert.equal(caller3(3), '09121021');
  const cases = [
    ['09121021', [3]],
    [persian('09121021'), [3]],
    ['٠٩١٢١٠٢١', [3]],
    ['0912102', range(0, COUNT - 1).filter((i) => caller3(i).includes('0912102'))],
    ['کیوان', [7]],
    ['كيوان', [7]], // Arabic kaf and yeh
    ['يک', [7]],
    ['CALL-0', [0, 1, 2, 3, 4, 5, 6, 9]],
  ];
  for (const [search, expected] of cases) {
    await page.fill('#rec-search', search);
    assert.deepEqual(await shown(page), expected, search);
  }
  assertNoProblems(problems);
  await context.close();
});

test('a page change and a change of view show the top of the list', async () => {
  const { page, context, problems } = await openPage(browser, await pageAddress(server), { width: 1280, height: 500 });
  const scrollTop = () => page.evaluate(() => document.querySelector('main').scrollTop);
  const toBottom = () => page.evaluate(() => {
    const main = document.querySelector('main');
    main.scrollTop = main.scrollHeight;
    return main.scrollTop;
  });
  assert.ok((await toBottom()) > 0);
  await page.click('#page-dashboard [data-page=recordings]');
  assert.equal(await scrollTop(), 0, 'after the view-all button');
  assert.ok((await toBottom()) > 0);
  await page.click('#next-page');
  assert.equal(await scrollTop(), 0, 'after the next page');
  assert.ok((await toBottom()) > 0);
  await page.click('#prev-page');
  assert.equal(await scrollTop(), 0, 'after the previous page');
  assertNoProblems(problems);
  await context.close();
});

test('date range: presets from today, a chosen range, and the other filters with it', async () => {
  const { page, context, problems } = await openRecordings();
  const monthOfToday = await page.evaluate(() =>
    RECORDS.map((r, i) => [r, i]).filter(([r]) => r.Date.slice(0, 8) === TODAY_JALALI.slice(0, 8)).map(([, i]) => i));
  const cases = [
    [{ preset: 'today' }, [0, 1, 2]],
    [{ preset: 'yesterday' }, [3, 4, 5]],
    [{ preset: 'week' }, range(0, 10)],
    [{ preset: 'month' }, monthOfToday],
    [{ preset: 'week', channel: 'North' }, [0, 3, 6]],
    [{ preset: 'week', search: '0912102' }, range(0, 10).filter((i) => recordings[i].caller.includes('0912102'))],
    [{ preset: '' }, range(0, COUNT - 1)],
  ];
  for (const { 0: filters, 1: expected } of cases) {
    await page.fill('#rec-search', filters.search ?? '');
    await page.selectOption('#rec-channel', filters.channel ?? '');
    await page.selectOption('#rec-date-preset', filters.preset);
    assert.deepEqual(await shown(page), expected, JSON.stringify(filters));
  }
  await page.fill('#rec-search', '');
  await page.selectOption('#rec-channel', '');

  // Typed bounds, in any digits and without leading zeros, take in both ends.
  const dateOf = (i) => page.evaluate((k) => normalizeForSearch(RECORDS[k].Date), i);
  const loose = (date) => date.replace(/\/0/g, '/');
  await page.fill('#rec-date-from', loose(await dateOf(12)));
  await page.fill('#rec-date-to', persian(await dateOf(6)));
  assert.equal(await page.inputValue('#rec-date-preset'), 'custom');
  assert.deepEqual(await shown(page), range(6, 12));
  assert.equal(await page.isVisible('#rec-date-error'), false);

  // A field that holds no date is marked and left out of the range.
  await page.fill('#rec-date-from', '1403/13/01');
  assert.equal(await page.getAttribute('#rec-date-from', 'aria-invalid'), 'true');
  assert.equal(await page.isVisible('#rec-date-error'), true);
  assert.deepEqual(await shown(page), range(6, COUNT - 1));

  // The date picker writes its day into the field and the list follows.
  await page.fill('#rec-date-to', '');
  await page.fill('#rec-date-from', '');
  await page.click('#rec-date-from');
  await page.waitForSelector('jdp-container .jdp-btn-today', { state: 'visible' });
  await page.click('jdp-container .jdp-btn-today');
  // Written in Persian digits, as the page writes every number.
  assert.equal(await page.inputValue('#rec-date-from'), await page.evaluate(() => currentToday()));
  assert.deepEqual(await shown(page), [0, 1, 2]);
  assertNoProblems(problems);
  await context.close();
});

test('today follows the browser\'s clock past midnight, in the dashboard and the date presets', async () => {
  const context = await browser.newContext({ viewport: { width: 1280, height: 900 } });
  const page = await context.newPage();
  await page.clock.install({ time: localNoon(0, 0) });
  await goToPage(page, await pageAddress(server));
  await page.clock.runFor(1000);
  assert.equal(await page.textContent('#stat-today'), '۳');
  await page.click('nav [data-page="recordings"]');
  await page.selectOption('#rec-date-preset', 'today');
  assert.deepEqual(await shown(page), [0, 1, 2]);
  await page.clock.runFor(12 * 3600 * 1000 + 5000);
  assert.deepEqual(await shown(page), []);
  await page.selectOption('#rec-date-preset', 'yesterday');
  assert.deepEqual(await shown(page), [0, 1, 2]);
  await page.click('nav [data-page="dashboard"]');
  assert.equal(await page.textContent('#stat-today'), '۰');
  await context.close();
});

test('the browser\'s Jalali dates agree with the server\'s conversion', async () => {
  const { page, context, problems } = await openPage(browser, await pageAddress(server));
  const cases = [
    [[2024, 3, 19], '1402/12/29'],
    [[2024, 3, 20], '1403/01/01'],
    [[2025, 3, 20], '1403/12/30'],
    [[2025, 3, 21], '1404/01/01'],
    [[2021, 3, 20], '1399/12/30'],
    [[2026, 3, 20], '1404/12/29'],
    [[2026, 3, 21], '1405/01/01'],
    [[2030, 1, 1], '1408/10/12'],
    [[1990, 9, 23], '1369/07/01'],
  ];
  for (const [[y, m, d], expected] of cases) {
    assert.equal(await page.evaluate(([y, m, d]) => jalaliDateText(new Date(y, m - 1, d, 12)), [y, m, d]), persian(expected), `${y}-${m}-${d}`);
  }
  // Today as the server wrote it is today in the browser too.
  assert.equal(await page.evaluate(() => jalaliDateText(new Date()) === TODAY_JALALI), true);
  assertNoProblems(problems);
  await context.close();
});

test('sorting by a header or the sort control; the export and the playlist follow the order shown', async () => {
  const { page, context, problems } = await openRecordings();
  const by = (key, order) => {
    const value = (i) => key === 'duration' ? recordings[i].duration : key === 'size' ? recordings[i].fileBytes : recordings[i].caller;
    const sign = order === 'desc' ? -1 : 1;
    return range(0, COUNT - 1).sort((a, b) => (value(a) - value(b) || 0) * sign || (value(a) < value(b) ? -sign : value(a) > value(b) ? sign : a - b));
  };
  const header = (key) => page.click(`#page-recordings th[data-sort=${key}] button`);
  await header('duration');
  assert.deepEqual(await shown(page), by('duration', 'asc'));
  assert.equal(await page.getAttribute('th[data-sort=duration]', 'aria-sort'), 'ascending');
  await header('duration');
  assert.deepEqual(await shown(page), by('duration', 'desc'));
  assert.equal(await page.getAttribute('th[data-sort=duration]', 'aria-sort'), 'descending');
  assert.equal(await page.inputValue('#rec-sort'), 'duration:desc');
  await header('duration');
  assert.deepEqual(await shown(page), range(0, COUNT - 1), 'a third click returns to newest first');

  await header('caller');
  assert.deepEqual(await shown(page), by('caller', 'asc'));
  await header('datetime');
  assert.deepEqual(await shown(page), range(0, COUNT - 1).reverse(), 'oldest first');

  await page.selectOption('#rec-sort', 'size:desc');
  assert.deepEqual(await shown(page), by('size', 'desc'));
  // The rows show the sorted list, and each row names its record.
  const rows = await page.$$eval('#recordings-table tr', (list) => list.map((tr) => Number(tr.dataset.record)));
  assert.deepEqual(rows, by('size', 'desc').slice(0, 12));
  const cards = await page.$$eval('#recordings-cards > div', (list) => list.map((card) => Number(card.dataset.record)));
  assert.deepEqual(cards, rows);

  // With a filter the order stays; the export lists the records in it.
  await page.selectOption('#rec-channel', 'North');
  const north = by('size', 'desc').filter((i) => recordings[i].channel === 'North');
  assert.deepEqual(await shown(page), north);
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#rec-export')]);
  const lines = readFileSync(await download.path(), 'utf8').split('\r\n').slice(1);
  assert.deepEqual(lines.map((line) => line.split(',')[0]), north.map((i) => `"${recordings[i].name}"`));
  assertNoProblems(problems);
  await context.close();
});

test('page numbers, first and last, a chosen page and the totals', async () => {
  const { page, context, problems } = await openRecordings();
  const state = () => page.evaluate(() => ({
    page: currentRecPage,
    numbers: [...document.querySelectorAll('#rec-page-numbers button')].map((b) => b.textContent + (b.getAttribute('aria-current') ? '*' : '')),
    total: document.getElementById('rec-page-total').textContent,
    count: document.getElementById('rec-count').textContent,
    jump: document.getElementById('rec-page-jump').value,
    disabled: ['first-page', 'prev-page', 'next-page', 'last-page'].filter((id) => document.getElementById(id).disabled),
  }));
  assert.deepEqual(await state(), { page: 0, numbers: ['۱*', '۲', '۳'], total: '۳', count: 'نمایش ۱–۱۲ از ۳۰', jump: '۱', disabled: ['first-page', 'prev-page'] });
  await page.click('#last-page');
  assert.deepEqual(await state(), { page: 2, numbers: ['۱', '۲', '۳*'], total: '۳', count: 'نمایش ۲۵–۳۰ از ۳۰', jump: '۳', disabled: ['next-page', 'last-page'] });
  await page.click('#rec-page-numbers button:has-text("۲")');
  assert.equal((await state()).page, 1);
  await page.click('#first-page');
  assert.equal((await state()).page, 0);
  for (const [typed, expected] of [['3', 2], ['۲', 1], ['99', 2], ['0', 0], ['x', 0]]) {
    await page.fill('#rec-page-jump', typed);
    await page.press('#rec-page-jump', 'Enter');
    assert.equal((await state()).page, expected, typed);
  }
  // Many pages: the first, the last, two either side of the current one.
  const numbers = await page.evaluate(() => pageNumbersHTML(396, 199).match(/data-rec-page="\d+"/g).map((m) => Number(m.match(/\d+/)[0])));
  assert.deepEqual(numbers, [0, 197, 198, 199, 200, 201, 395]);
  assert.equal(await page.evaluate(() => toFarsiGrouped(4750)), '۴٬۷۵۰');
  assertNoProblems(problems);
  await context.close();
});

test('the view, the filters, the sort and the page live in the address', async () => {
  const { page, context, problems } = await openRecordings();
  const listState = () => page.evaluate(() => ({
    view: currentPage,
    search: document.getElementById('rec-search').value,
    channel: document.getElementById('rec-channel').value,
    preset: document.getElementById('rec-date-preset').value,
    sort: document.getElementById('rec-sort').value,
    page: currentRecPage,
    shown: filteredRecordings.length,
  }));
  await page.fill('#rec-search', 'cal');
  await page.type('#rec-search', 'l');
  await page.selectOption('#rec-channel', 'South');
  await page.selectOption('#rec-date-preset', 'week');
  await page.selectOption('#rec-sort', 'size:asc');
  const filtered = { view: 'recordings', search: 'call', channel: 'South', preset: 'week', sort: 'size:asc', page: 0, shown: 5 };
  assert.deepEqual(await listState(), filtered);
  const address = page.url();
  assert.match(address, /#recordings\?q=call&channel=South&range=week&sort=size%3Aasc$/);

  // Reload restores the list; so does the same address in another tab.
  await reloadPage(page);
  assert.deepEqual(await listState(), filtered);
  // A browser of its own first needs the key; the list part of the address
  // survives the exchange of the key for the cookie.
  const other = await openPage(browser, await pageAddress(server, new URL(address).hash));
  assert.deepEqual(await other.page.evaluate(() => [currentPage, filteredRecordings.length, document.getElementById('rec-sort').value]), ['recordings', 5, 'size:asc']);
  await other.context.close();

  // Back and Forward move between the list states and the views.
  await page.selectOption('#rec-channel', '');
  await page.selectOption('#rec-date-preset', '');
  await page.click('#next-page');
  assert.equal((await listState()).page, 1);
  await page.click('nav [data-page="analytics"]');
  assert.equal(page.url().endsWith('#analytics'), true);
  await page.goBack();
  assert.deepEqual(await listState(), { ...filtered, channel: '', preset: '', page: 1, shown: 28 });
  await page.goBack();
  assert.equal((await listState()).page, 0);
  await page.goBack();
  assert.deepEqual(await listState(), { ...filtered, channel: '', shown: 9 });
  await page.goBack();
  assert.deepEqual(await listState(), filtered);
  await page.goForward();
  await page.goForward();
  await page.goForward();
  await page.goForward();
  assert.equal((await listState()).view, 'analytics');

  // An address with a page past the end shows the last page.
  const far = await openPage(browser, await pageAddress(server, '#recordings?page=40'));
  assert.deepEqual(await far.page.evaluate(() => [currentPage, currentRecPage]), ['recordings', 2]);
  await far.context.close();
  assertNoProblems(problems);
  await context.close();
});

test('the export guards cells against formulas and releases its address after the download starts', async () => {
  const { page, context, problems } = await openRecordings();
  await page.evaluate(() => {
    csvAddressLifetime = 300;
    window.revoked = [];
    const revoke = URL.revokeObjectURL;
    URL.revokeObjectURL = (url) => {
      window.revoked.push(url);
      revoke(url);
    };
  });
  await page.fill('#rec-search', '=cmd');
  let [download] = await Promise.all([page.waitForEvent('download'), page.click('#rec-export')]);
  let lines = readFileSync(await download.path(), 'utf8').split('\r\n');
  assert.equal(lines[0], '\uFEFF"نام فایل","تماس‌گیرنده","تماس‌گرفته‌شده","کانال","جهت","تاریخ","زمان","مدت(ثانیه)","حجم(بایت)"');
  assert.equal(lines[1].split(',')[0], `"'=cmd.wav"`);
  assert.deepEqual(await page.evaluate(() => window.revoked), [], 'not released at once');
  await page.waitForFunction(() => window.revoked.length === 1);

  await page.fill('#rec-search', '+trunk');
  [download] = await Promise.all([page.waitForEvent('download'), page.click('#rec-export')]);
  lines = readFileSync(await download.path(), 'utf8').split('\r\n');
  assert.equal(lines[1].split(',')[3], `"'+Trunk"`);
  const guarded = await page.evaluate(() => ['=1', '+1', '-1', '@a', '\tx', '\rx', 'a=1', '۱-'].map(csvCell));
  assert.deepEqual(guarded, [`"'=1"`, `"'+1"`, `"'-1"`, `"'@a"`, `"'\tx"`, `"'\rx"`, '"a=1"', '"۱-"']);
  assertNoProblems(problems);
  await context.close();
});

test('typing a search makes one history entry, written once the typing pauses', async () => {
  const { page, context, problems } = await openRecordings();
  const before = await page.evaluate(() => history.length);
  await page.click('#rec-search');
  await page.keyboard.type('call-1', { delay: 30 });
  await page.waitForFunction(() => location.hash === '#recordings?q=call-1');
  assert.equal(await page.evaluate(() => history.length), before + 1);
  await page.goBack();
  assert.deepEqual(await page.evaluate(() => [location.hash, document.getElementById('rec-search').value]), ['#recordings', '']);
  // A change of view writes what was typed at once.
  await page.fill('#rec-search', 'call-2');
  await page.click('nav [data-page="analytics"]');
  await page.goBack();
  assert.equal(await page.inputValue('#rec-search'), 'call-2');
  assertNoProblems(problems);
  await context.close();
});
