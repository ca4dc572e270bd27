// The page on phones and short windows, with screen readers and the keyboard:
// tap target sizes, Back, Persian digits, refused dates, names and live
// regions, the tab's title, windows that fit, and a viewer that has stopped.
import { test } from 'node:test';
import { writeFileSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import assert from 'node:assert/strict';
import { makeFolder, removeFolder, startServer } from '../support/program.mjs';
import { goToPage, openPage, pageAddress, openRecordingsView, servePage, assertNoProblems, showView } from './support/browser.mjs';
import { wav, metadata } from './support/recordings.mjs';

const files = {};
for (let i = 0; i < 14; i++) {
  const day = String(10 + i).padStart(2, '0');
  files[`call-${day}.wav`] = wav({
    seconds: 2,
    text: metadata({ at: `2024/06/${day} 10:00:00`, date: `1403/03/${day}`, time: '10:00:00', channel: 'SRV1 4 (Channel 1)', caller: `0912${day}`, type: 'Incoming_Call', duration: 2 }),
  });
}
let made;
servePage(files, (m) => {
  made = m;
});

const PHONE = { width: 390, height: 844 };

// Every visible control under `root` smaller than 44 by 44 px.
function smallTargets(page, root) {
  return page.evaluate((selector) => {
    const controls = document.querySelector(selector).querySelectorAll('button, select, input, [role="slider"]');
    return [...controls]
      .filter((element) => element.getClientRects().length > 0 && getComputedStyle(element).visibility !== 'hidden')
      .map((element) => ({ element, box: element.getBoundingClientRect() }))
      .filter(({ box }) => box.width < 44 || box.height < 44)
      .map(({ element, box }) => `${element.id || element.textContent.trim() || element.tagName} ${Math.round(box.width)}×${Math.round(box.height)}`);
  }, root);
}

async function openPhone(url) {
  const context = await made.browser.newContext({ viewport: PHONE, hasTouch: true, isMobile: true });
  const page = await context.newPage();
  await goToPage(page, url);
  return { context, page };
}

test('on a touch phone every control is at least 44 by 44 px, and the filters fold until opened', async () => {
  const { context, page } = await openPhone(await pageAddress(made.server));
  const places = [
    ['dashboard and frame', async () => {}, 'body'],
    ['recordings, filters folded', () => showView(page, 'recordings'), '#page-recordings'],
    ['recordings, filters open', () => page.click('#rec-filters-toggle'), '#page-recordings'],
    ['player', () => page.click('#recordings-cards button'), '#player-dialog'],
    ['playlist', async () => {
      await page.keyboard.press('Escape');
      await page.click('#play-all-btn');
    }, '#playlist-dialog'],
  ];
  assert.equal(await page.evaluate(() => matchMedia('(pointer: coarse)').matches), true);
  for (const [name, reach, root] of places) {
    await reach();
    assert.deepEqual(await smallTargets(page, root), [], name);
    if (name === 'recordings, filters folded') {
      assert.equal(await page.isVisible('#rec-channel'), false);
      assert.equal(await page.isVisible('#rec-search'), true);
    }
    if (name === 'recordings, filters open') assert.equal(await page.isVisible('#rec-channel'), true);
  }
  await context.close();
});

test('Back closes an open window or the drawer and stays on the page; the drawer takes the focus', async () => {
  const { context, page } = await openPhone(await pageAddress(made.server));
  await showView(page, 'recordings');
  const address = page.url();
  const cases = [
    ['drawer', () => page.click('#menu-toggle'), () => page.evaluate(() => document.getElementById('sidebar').classList.contains('open'))],
    ['player', () => page.click('#recordings-cards button'), () => page.isVisible('#player-modal')],
    ['playlist', async () => {
      await page.click('#rec-filters-toggle');
      await page.click('#play-all-btn');
    }, () => page.isVisible('#playlist-modal')],
  ];
  for (const [name, open, isOpen] of cases) {
    await open();
    assert.equal(await isOpen(), true, name);
    if (name === 'drawer') assert.equal(await page.evaluate(() => document.activeElement.dataset.page), 'recordings');
    await page.goBack();
    await page.waitForFunction(() => !document.getElementById('sidebar').classList.contains('open') && document.querySelector('#player-modal.hidden') && document.querySelector('#playlist-modal.hidden'));
    assert.equal(await isOpen(), false, name);
    assert.equal(page.url(), address, name);
    assert.equal(await page.evaluate(() => currentPage), 'recordings', name);
  }
  // Closed by its own button, a window leaves no entry behind: Back then leaves the view.
  await page.click('#recordings-cards button');
  await page.click('#player-close');
  await page.waitForFunction(() => history.state?.overlay !== true);
  await page.goBack();
  await page.waitForFunction(() => currentPage === 'dashboard');
  await context.close();
});

test('numbers are shown in Persian digits with Persian separators', async () => {
  const { page, context, problems } = await openRecordingsView(made.browser, await pageAddress(made.server));
  const cases = [
    ['formatSize 1.1 MB', () => formatSize(1153434), '۱٫۱ MB'],
    ['grouped fraction', () => toFarsiGrouped(1234.5), '۱٬۲۳۴٫۵'],
    ['row number past a thousand', () => {
      filteredRecordings = Array.from({ length: 24000 }, () => RECORDS[0]);
      currentRecPage = 1500;
      renderRecordingsTable();
      return document.querySelector('#recordings-table tr td').textContent;
    }, '۱۸٬۰۰۱'],
    ['page field', () => document.getElementById('rec-page-jump').value, '۱٬۵۰۱'],
    ['page total', () => document.getElementById('rec-page-total').textContent, '۲٬۰۰۰'],
  ];
  for (const [name, run, expected] of cases) assert.equal(await page.evaluate(run), expected, name);
  // A grouped page number typed back is read whole.
  await page.fill('#rec-page-jump', '۱٬۲۰۰');
  await page.press('#rec-page-jump', 'Enter');
  assert.equal(await page.evaluate(() => currentRecPage), 1199);

  // Presets and the calendar write Persian digits.
  await page.selectOption('#rec-date-preset', 'today');
  assert.match(await page.inputValue('#rec-date-from'), /^[۰-۹]{4}\/[۰-۹]{2}\/[۰-۹]{2}$/);
  await page.selectOption('#rec-date-preset', 'custom');
  await page.fill('#rec-date-from', '');
  await page.click('#rec-date-from');
  await page.waitForSelector('jdp-container .jdp-btn-today', { state: 'visible' });
  await page.click('jdp-container .jdp-btn-today');
  assert.equal(await page.inputValue('#rec-date-from'), await page.evaluate(() => currentToday()));
  assertNoProblems(problems);
  await context.close();
});

test('a date the range cannot take says why; Tab closes the calendar', async () => {
  const { page, context, problems } = await openRecordingsView(made.browser, await pageAddress(made.server));
  const cases = [
    [{ from: '2026/12/01', to: '' }, 'سال تاریخ خورشیدی باید بین ۱۳۰۰ و ۱۵۰۰ باشد', ['true', 'false']],
    [{ from: '1403/13/01', to: '' }, 'تاریخ را به شکل ۱۴۰۳/۰۱/۰۱ بنویسید', ['true', 'false']],
    [{ from: '', to: '1299/01/01' }, 'سال تاریخ خورشیدی باید بین ۱۳۰۰ و ۱۵۰۰ باشد', ['false', 'true']],
    [{ from: '1403/03/20', to: '1403/03/12' }, 'تاریخ «از» پس از تاریخ «تا» است؛ هیچ ضبطی در این بازه نیست', ['true', 'false']],
    [{ from: '1403/03/12', to: '1403/03/20' }, null, ['false', 'false']],
  ];
  for (const [{ from, to }, message, invalid] of cases) {
    await page.fill('#rec-date-from', from);
    await page.fill('#rec-date-to', to);
    const state = await page.evaluate(() => ({
      message: document.getElementById('rec-date-error').classList.contains('hidden') ? null : document.getElementById('rec-date-error').textContent,
      invalid: ['rec-date-from', 'rec-date-to'].map((id) => document.getElementById(id).getAttribute('aria-invalid')),
    }));
    assert.deepEqual(state, { message, invalid }, `${from}–${to}`);
  }
  await page.fill('#rec-date-from', '');
  await page.fill('#rec-date-to', '');
  await page.click('#rec-date-from');
  await page.waitForSelector('jdp-container .jdp-btn-today', { state: 'visible' });
  // Back to the range's choice: the calendar goes with the focus.
  await page.keyboard.press('Shift+Tab');
  await page.waitForSelector('jdp-container .jdp-btn-today', { state: 'hidden' });
  // The arrow keys move a date by a day, across month and year ends.
  const steps = [
    ['۱۴۰۳/۰۶/۳۱', 'ArrowUp', '۱۴۰۳/۰۷/۰۱'],
    ['۱۴۰۳/۰۱/۰۱', 'ArrowDown', '۱۴۰۲/۱۲/۲۹'],
    ['۱۴۰۳/۱۲/۲۹', 'ArrowUp', '۱۴۰۳/۱۲/۳۰'],
    ['1403/3/12', 'ArrowUp', '۱۴۰۳/۰۳/۱۳'],
  ];
  for (const [from, key, expected] of steps) {
    await page.fill('#rec-date-from', from);
    await page.press('#rec-date-from', key);
    assert.equal(await page.inputValue('#rec-date-from'), expected, `${from} ${key}`);
  }
  await page.fill('#rec-date-from', '');
  await page.press('#rec-date-from', 'ArrowDown');
  assert.equal(await page.inputValue('#rec-date-from'), await page.evaluate(() => currentToday()));
  assert.deepEqual(await page.$$eval('#recordings-table tr', (rows) => rows.length), 1);
  assertNoProblems(problems);
  await context.close();
});

test('screen readers: named row buttons, announced count and toast, the title per view, the player\'s stop button', async () => {
  const { page, context, problems } = await openPage(made.browser, await pageAddress(made.server));
  const titles = [];
  for (const view of ['recordings', 'analytics', 'dashboard']) {
    await showView(page, view);
    titles.push(await page.title());
  }
  assert.deepEqual(titles, ['Quellin – ضبط‌ها', 'Quellin – تحلیل', 'Quellin – داشبورد ضبط مکالمات']);
  await showView(page, 'recordings');
  const names = await page.$$eval('#recordings-table button', (buttons) => buttons.map((b) => b.getAttribute('aria-label')));
  assert.equal(names.length, 12);
  assert.equal(new Set(names).size, 12);
  assert.equal(names[0], 'پخش تماس ۰۹۱۲۲۳ ۱۴۰۳/۰۳/۲۳ ۱۰:۰۰:۰۰');
  assert.equal(await page.getAttribute('#rec-count', 'aria-live'), 'polite');
  assert.equal(await page.getAttribute('#toast', 'aria-live'), 'polite');

  // The channel reads as written inside the Persian cells.
  await page.click('#recordings-table button');
  assert.equal(await page.getAttribute('#player-channel', 'dir'), 'auto');
  await page.click('#play-btn');
  const playing = await page.evaluate(() => ({
    label: document.getElementById('play-btn').getAttribute('aria-label'),
    square: document.querySelector('#pause-icon rect')?.getAttribute('width') === document.querySelector('#pause-icon rect')?.getAttribute('height'),
    shown: !document.getElementById('pause-icon').classList.contains('hidden'),
  }));
  assert.deepEqual(playing, { label: 'توقف', square: true, shown: true });
  await page.click('#play-btn');
  assert.equal(await page.getAttribute('#play-btn', 'aria-label'), 'پخش');

  // The toast stands over the light page, not the dark sidebar, and stays while hovered.
  await page.evaluate(() => showToast('سلام'));
  const place = await page.evaluate(() => {
    const toast = document.querySelector('#toast > div').getBoundingClientRect();
    const sidebar = document.getElementById('sidebar').getBoundingClientRect();
    return toast.right <= sidebar.left;
  });
  assert.equal(place, true);
  assertNoProblems(problems);
  await context.close();
});

test('the toast stays while the pointer is on it and hides some seconds after it leaves', async () => {
  const { page, context } = await openPage(made.browser, await pageAddress(made.server));
  await page.clock.install();
  await page.evaluate(() => showToast('x'));
  await page.hover('#toast-msg');
  await page.clock.runFor(20000);
  assert.equal(await page.isVisible('#toast'), true);
  await page.mouse.move(600, 100);
  await page.clock.runFor(7000);
  assert.equal(await page.isVisible('#toast'), false);
  await context.close();
});

test('both windows fit a 1366 by 620 window and scroll inside', async () => {
  const { page, context, problems } = await openRecordingsView(made.browser, await pageAddress(made.server), { width: 1366, height: 620 });
  for (const [open, dialog, close] of [
    ['#recordings-table button', '#player-dialog', '#player-close'],
    ['#play-all-btn', '#playlist-dialog', '#playlist-close'],
  ]) {
    await page.click(open);
    const box = await page.evaluate((selector) => {
      const element = document.querySelector(selector);
      const rect = element.getBoundingClientRect();
      return { top: rect.top >= 0, bottom: rect.bottom <= innerHeight, scrolls: getComputedStyle(element).overflowY === 'auto' };
    }, dialog);
    assert.deepEqual(box, { top: true, bottom: true, scrolls: true }, dialog);
    await page.click(close);
  }
  assertNoProblems(problems);
  await context.close();
});

test('a viewer that has stopped is named, with what to do, and a play attempt says so too', async () => {
  const folder = makeFolder({ 'a.wav': files['call-10.wav'] });
  const server = await startServer(folder);
  const { page, context } = await openRecordingsView(made.browser, await pageAddress(server));
  await server.stop();
  const lost = 'نمایشگر بسته شده است. برنامه را دوباره اجرا کنید و سپس این صفحه را تازه کنید.';
  await page.waitForSelector('#server-lost:not(.hidden)', { timeout: 15000 });
  assert.equal(await page.textContent('#server-lost'), lost);
  await page.click('#recordings-table button');
  await page.click('#play-btn');
  await page.waitForFunction((text) => document.getElementById('player-message').textContent === text, lost, { timeout: 10000 });
  await context.close();
  removeFolder(folder);
});

// Last: it adds a recording to the folder the other tests read.
test('new calls are announced with where they stand and a button that shows them; a removed open one says so', async () => {
  const { page, context } = await openRecordingsView(made.browser, await pageAddress(made.server, '#recordings?page=2&sort=duration:asc'));
  await page.evaluate(() => openPlayer(RECORDS.findIndex((r) => r.Filename === 'call-15.wav')));
  writeFileSync(join(made.folder, 'call-99.wav'), files['call-10.wav']);
  rmSync(join(made.folder, 'call-15.wav'));
  // A new file is read after two equal looks some seconds apart.
  await page.waitForSelector('#toast:not(.hidden)', { timeout: 30000 });
  assert.equal(await page.textContent('#toast-msg'), '۱ ضبط جدید رسید؛ در ابتدای فهرست ضبط‌ها (جدیدترین اول)');
  await page.waitForFunction(() => document.getElementById('player-message').textContent === 'این ضبط از پوشه حذف شده است.');
  await page.click('#player-close');
  await page.click('#toast-action');
  const state = await page.evaluate(() => ({ view: currentPage, page: currentRecPage, sort: document.getElementById('rec-sort').value, hidden: document.getElementById('toast').classList.contains('hidden') }));
  assert.deepEqual(state, { view: 'recordings', page: 0, sort: '', hidden: true });
  await context.close();
});
