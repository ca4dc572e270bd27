// The recordings list served by the real program: search, channel and
// direction filters, paging, rows and cards, play buttons and the CSV export.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { openRecordingsView, screenshot, assertNoProblems, servePage, pageAddress } from './support/browser.mjs';
import { wav, metadata, persian } from './support/recordings.mjs';

// File sizes are even: the WAV writer pads its metadata chunk to even length.
// 25 recordings, newest first: record i is RECORDS[i] (the event times fall
// one minute apart). Even i on channel "Alpha1" (13 records), odd i on
// "beta2" (12). Callers and called numbers become Persian-digit text; file
// names hold no digit.
const LETTERS = 'abcdefghijklmnopqrstuvwxy';
const TYPES = ['Incoming_Call', 'Outgoing_Call', 'Missed_Call', undefined];
const recordings = [...LETTERS].map((letter, i) => ({
  name: `rec-${letter}.wav`,
  channel: i % 2 === 0 ? 'Alpha1' : 'beta2',
  caller: i === 4 ? undefined : String(9121000 + i).padStart(8, '0'),
  called: i === 5 ? '55"5' : `55${i}`,
  type: i === 23 ? 'Other_Call' : TYPES[i % 4],
  duration: i % 5 === 0 ? undefined : i * 7,
  date: `1403/01/${10 + (i % 5)}`,
  time: `10:${10 + i}:00`,
  at: `2024/01/01 10:${String(59 - i).padStart(2, '0')}:00`,
}));
const files = Object.fromEntries(
  recordings.map((r, i) => [r.name, wav({ seconds: 1, text: metadata(r), fileBytes: 20000 + 2 * i })])
);

let folder;
let server;
let browser;
servePage(files, (made) => ({ folder, server, browser } = made));


const openRecordings = async (options) => openRecordingsView(browser, await pageAddress(server), options);

// Sets the three filter controls as a user would and lets their events fire.
async function setFilters(page, { search = '', channel = '', dir = '' } = {}) {
  // On a phone the filters are folded until opened.
  if ((await page.getAttribute('#rec-filters-toggle', 'aria-expanded')) === 'false' && (await page.isVisible('#rec-filters-toggle'))) {
    await page.click('#rec-filters-toggle');
  }
  await page.fill('#rec-search', search);
  await page.selectOption('#rec-channel', channel);
  await page.selectOption('#rec-dir', dir);
}

// What the list shows: file names of the filtered records, the rows and
// cards of the page, the count text and the paging buttons.
function listState(page) {
  return page.evaluate(() => ({
    filtered: filteredRecordings.map((r) => r.Filename),
    page: currentRecPage,
    rows: [...document.querySelectorAll('#recordings-table tr')].map((tr) =>
      [...tr.cells].map((td) => td.textContent.trim())
    ),
    cards: document.querySelectorAll('#recordings-cards > div').length,
    count: document.getElementById('rec-count').textContent,
    prevDisabled: document.getElementById('prev-page').disabled,
    nextDisabled: document.getElementById('next-page').disabled,
  }));
}

const names = (indexes) => indexes.map((i) => recordings[i].name);
const range = (from, to, step = 1) => Array.from({ length: Math.floor((to - from) / step) + 1 }, (_, k) => from + k * step);

test('channel options follow first appearance and the filters combine', async () => {
  const { page, context, problems } = await openRecordings();
  const options = await page.$$eval('#rec-channel option', (list) => list.map((o) => [o.value, o.textContent]));
  assert.deepEqual(options, [['', 'همه کانال‌ها'], ['Alpha1', 'Alpha1'], ['beta2', 'beta2']]);

  const cases = [
    [{ channel: 'Alpha1' }, range(0, 24, 2)],
    [{ channel: 'beta2' }, range(1, 23, 2)],
    [{ dir: '🔵' }, range(0, 24, 4)],
    [{ dir: '🔴' }, range(2, 22, 4)],
    // Records with "⚪" or no direction show only under every direction.
    [{ channel: 'beta2', dir: '🟢' }, range(1, 21, 4)],
    [{ channel: 'Alpha1', search: 'REC-C' }, [2]],
    [{}, range(0, 24)],
  ];
  for (const [filters, expected] of cases) {
    await setFilters(page, filters);
    assert.deepEqual((await listState(page)).filtered, names(expected), JSON.stringify(filters));
  }
  assertNoProblems(problems);
  await context.close();
});

test('search: lower-cased substring across caller, called, channel and file name', async () => {
  const { page, context, problems } = await openRecordings();
  const cases = [
    ['ALPHA', range(0, 24, 2)], // upper-case query, mixed-case channel
    ['Beta2', range(1, 23, 2)],
    ['rec-D.WAV', [3]], // case ignored in file names
    // Digits compare alike in every form: a Latin 2 finds the Persian-digit
    // callers too; only record 4, without caller, holds no 2.
    ['2', range(0, 24).filter((i) => i !== 4)],
    ['0912', range(0, 24).filter((i) => i !== 4)],
    [persian('09121003'), [3]],
    [persian('003 553'), [3]], // the end of the caller, the space, the start of the called number
    [' ', range(0, 24)], // every search text holds spaces
    [persian(' 553'), [3]], // spaces at either end count
    ['alpha1 ', range(0, 24, 2)],
    ['alpha1  ', []],
    [persian(' 554 '), [4]], // a record without caller: its text starts with the space
    [persian('"5'), [5]],
  ];
  for (const [search, expected] of cases) {
    await setFilters(page, { search });
    assert.deepEqual((await listState(page)).filtered, names(expected), JSON.stringify(search));
  }
  assertNoProblems(problems);
  await context.close();
});

test('paging at 12, 13 and 25 records', async () => {
  const { page, context, problems } = await openRecordings();

  await setFilters(page, { channel: 'beta2' });
  let state = await listState(page);
  assert.equal(state.count, 'نمایش ۱–۱۲ از ۱۲');
  assert.equal(state.rows.length, 12);
  assert.deepEqual([state.prevDisabled, state.nextDisabled], [true, true]);
  await page.click('#next-page', { force: true });
  assert.equal((await listState(page)).page, 0);

  await setFilters(page, { channel: 'Alpha1' });
  state = await listState(page);
  assert.equal(state.count, 'نمایش ۱–۱۲ از ۱۳');
  assert.deepEqual([state.prevDisabled, state.nextDisabled], [true, false]);
  await page.click('#next-page');
  state = await listState(page);
  assert.equal(state.count, 'نمایش ۱۳–۱۳ از ۱۳');
  assert.equal(state.rows.length, 1);
  assert.equal(state.rows[0][0], '۱۳');
  assert.deepEqual([state.prevDisabled, state.nextDisabled], [false, true]);

  // Any event of a filter control returns to the first page, even one that
  // leaves the list as it was.
  await page.dispatchEvent('#rec-dir', 'change');
  state = await listState(page);
  assert.equal(state.page, 0);
  assert.equal(state.count, 'نمایش ۱–۱۲ از ۱۳');

  await setFilters(page, {});
  const seen = [];
  for (let k = 0; k < 3; k++) {
    state = await listState(page);
    seen.push([state.count, state.rows.length, state.prevDisabled, state.nextDisabled]);
    await page.click('#next-page', { force: true });
  }
  assert.deepEqual(seen, [
    ['نمایش ۱–۱۲ از ۲۵', 12, true, false],
    ['نمایش ۱۳–۲۴ از ۲۵', 12, false, false],
    ['نمایش ۲۵–۲۵ از ۲۵', 1, false, true],
  ]);
  await page.click('#prev-page');
  assert.equal((await listState(page)).count, 'نمایش ۱۳–۲۴ از ۲۵');

  // Leaving the view and coming back keeps the filters and the page.
  await page.click('nav [data-page="dashboard"]');
  await page.click('nav [data-page="recordings"]');
  assert.equal((await listState(page)).count, 'نمایش ۱۳–۲۴ از ۲۵');

  await setFilters(page, { channel: 'Alpha1', dir: '🟢' });
  state = await listState(page);
  assert.equal(state.count, 'نمایش ۰–۰ از ۰');
  assert.deepEqual(state.rows, [['هیچ ضبطی با فیلترهای شما مطابقت ندارد']]);
  assert.equal(await page.$eval('#recordings-table td', (td) => td.colSpan), 9);
  assert.equal(await page.textContent('#recordings-cards'), 'هیچ ضبطی با فیلترهای شما مطابقت ندارد');
  assert.deepEqual([state.prevDisabled, state.nextDisabled], [true, true]);
  assertNoProblems(problems);
  await context.close();
});

test('rows count within the filtered list while play opens the record by its place in RECORDS', async () => {
  const { page, context, problems } = await openRecordings();
  await setFilters(page, { channel: 'Alpha1' });
  await page.click('#next-page');
  const row = (await listState(page)).rows[0];
  // Row 13 of "Alpha1" is record 24.
  assert.deepEqual(row, [
    '۱۳',
    persian('09121024'),
    persian('5524'),
    'Alpha1',
    'ورودی',
    persian('2:48'),
    persian('1403/01/14'),
    persian('10:34:00'),
    'پخش',
  ]);
  await page.click('#recordings-table button');
  assert.equal(await page.textContent('#player-title'), 'rec-y.wav');
  await page.click('#player-close');

  // Record 4 has no caller, record 10 no duration, record 3 no direction.
  await setFilters(page, { search: persian(' 554 ') });
  assert.deepEqual((await listState(page)).rows[0], ['۱', '—', persian('554'), 'Alpha1', 'ورودی', persian('0:28'), persian('1403/01/14'), persian('10:14:00'), 'پخش']);
  await setFilters(page, { search: 'rec-k' });
  assert.equal((await listState(page)).rows[0][5], '—');
  await setFilters(page, { search: 'rec-d' });
  assert.equal((await listState(page)).rows[0][4], 'نامشخص');

  await setFilters(page, { channel: 'beta2', dir: '🔴' });
  // Nothing of beta2 is missed: i odd never has i % 4 == 2.
  assert.equal((await listState(page)).filtered.length, 0);
  await setFilters(page, { channel: 'beta2', dir: '🟢' });
  await page.click('#recordings-table tr:nth-child(2) button');
  assert.equal(await page.textContent('#player-title'), 'rec-f.wav');
  assert.deepEqual(
    await page.$$eval('#recordings-table button', (buttons) => buttons.map((b) => b.getAttribute('onclick'))),
    ['openPlayer(1)', 'openPlayer(5)', 'openPlayer(9)', 'openPlayer(13)', 'openPlayer(17)', 'openPlayer(21)']
  );
  assertNoProblems(problems);
  await context.close();
});

test('cards below 1024 px show the same page', async () => {
  const { page, context, problems } = await openRecordings({ width: 390, height: 844 });
  await setFilters(page, { channel: 'beta2' });
  assert.equal(await page.isVisible('#recordings-table'), false);
  const cards = await page.$$eval('#recordings-cards > div', (list) => list.map((card) => card.innerText.replace(/\s+/g, ' ').trim()));
  assert.equal(cards.length, 12);
  assert.ok(cards[0].startsWith('#۱ خروجی پخش'), cards[0]);
  for (const text of ['شماره مبدا', persian('09121001'), 'شماره تماس', persian('551'), 'کانال beta2', persian('0:07'), persian('1403/01/11'), persian('10:11:00')]) {
    assert.ok(cards[0].includes(text), `${text} in ${cards[0]}`);
  }
  await screenshot(page, 'recordings-390');
  await page.click('#recordings-cards button');
  assert.equal(await page.textContent('#player-title'), 'rec-b.wav');
  assertNoProblems(problems);
  await context.close();
});

// The export's blob and object URL, as the page hands them to the browser.
async function watchExport(page) {
  await page.evaluate(() => {
    csvAddressLifetime = 100;
    window.exportLog = [];
    const create = URL.createObjectURL;
    const revoke = URL.revokeObjectURL;
    URL.createObjectURL = (blob) => {
      const url = create(blob);
      window.exportLog.push(['create', blob.type, url]);
      return url;
    };
    URL.revokeObjectURL = (url) => {
      window.exportLog.push(['revoke', url, document.querySelectorAll('a[download]').length]);
      revoke(url);
    };
  });
}

async function exportCSV(page) {
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#rec-export')]);
  assert.equal(download.suggestedFilename(), 'quellin-records.csv');
  return readFileSync(await download.path());
}

const HEADER = '"نام فایل","تماس‌گیرنده","تماس‌گرفته‌شده","کانال","جهت","تاریخ","زمان","مدت(ثانیه)","حجم(بایت)"';

test('CSV export: exact bytes of the filtered records', async () => {
  const { page, context, problems } = await openRecordings();
  await watchExport(page);

  // Record 5: a double quote in the called number, no duration; record 3: no direction.
  await setFilters(page, { search: 'rec-f' });
  let bytes = await exportCSV(page);
  const expected =
    '\uFEFF' +
    HEADER +
    '\r\n' +
    `"rec-f.wav","${persian('09121005')}","${persian('55')}""${persian('5')}","beta2","🟢","${persian('1403/01/10')}","${persian('10:15:00')}","","20010"`;
  assert.equal(bytes.toString("utf8"), expected);
  assert.deepEqual(bytes, Buffer.from(expected, "utf8"));
  assert.deepEqual([...bytes.subarray(0, 3)], [0xef, 0xbb, 0xbf]);
  assert.equal(await page.textContent('#toast-msg'), 'خروجی CSV آماده شد (۱ ردیف)');

  // Released once the download has started, with the temporary link gone.
  await page.waitForFunction(() => window.exportLog.length === 2);
  const log = await page.evaluate(() => window.exportLog);
  assert.deepEqual(log[0].slice(0, 2), ['create', 'text/csv;charset=utf-8;']);
  assert.deepEqual(log[1], ['revoke', log[0][2], 0]);

  await setFilters(page, { search: 'rec-d' });
  bytes = await exportCSV(page);
  assert.equal(
    bytes.toString('utf8').split('\r\n')[1],
    `"rec-d.wav","${persian('09121003')}","${persian('553')}","beta2","","${persian('1403/01/13')}","${persian('10:13:00')}","21","20006"`
  );

  // All filtered records, not only the page shown; no line break at the end.
  await setFilters(page, { channel: 'Alpha1' });
  let lines = (await exportCSV(page)).toString('utf8').split('\r\n');
  assert.equal(lines.length, 14);
  assert.deepEqual(lines.slice(1).map((line) => line.split(',')[0]), names(range(0, 24, 2)).map((n) => `"${n}"`));
  assert.equal(await page.textContent('#toast-msg'), 'خروجی CSV آماده شد (۱۳ ردیف)');
  assert.ok(!lines.at(-1).endsWith('\n'));

  // No match: nothing to export, no file, and a notice that says so.
  await setFilters(page, { channel: 'Alpha1', dir: '🟢' });
  const filesMade = () => page.evaluate(() => window.exportLog.filter(([kind]) => kind === 'create').length);
  const made = await filesMade();
  await page.click('#rec-export');
  assert.equal(await page.textContent('#toast-msg'), 'هیچ ضبطی با فیلترهای فعلی مطابقت ندارد؛ چیزی برای خروجی نیست.');
  assert.equal(await filesMade(), made);
  // No filter: every record is exported.
  await setFilters(page, { channel: '', dir: '' });
  lines = (await exportCSV(page)).toString('utf8').split('\r\n');
  assert.equal(lines[0], '\uFEFF' + HEADER);
  assert.equal(lines.length, 26);
  assert.equal(await page.textContent('#toast-msg'), 'خروجی CSV آماده شد (۲۵ ردیف)');
  assertNoProblems(problems);
  await context.close();
});

test('screenshots of the recordings view', async () => {
  const { page, context, problems } = await openRecordings();
  await screenshot(page, 'recordings-1280');
  await setFilters(page, { channel: 'Alpha1', dir: '🟢' });
  await screenshot(page, 'recordings-empty-1280');
  assertNoProblems(problems);
  await context.close();
});
