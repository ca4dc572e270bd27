// Notes and flags in the page: set in the player and the playlist, marked in
// the list, found by the search, filtered by flag, kept through a reload,
// seen live by a second page, exported; a failed save and notes that cannot
// be written.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { openPage, openRecordingsView, assertNoProblems, servePage, pageAddress, reloadPage } from './support/browser.mjs';
import { wav, metadata, eventTime } from './support/recordings.mjs';

const COUNT = 6;
const start = Date.now() - 3600 * 1000;
const recordings = Array.from({ length: COUNT }, (_, i) => ({
  name: i === 1 ? 'sub/با فاصله.wav' : `call-${i}.wav`,
  at: eventTime(new Date(start - i * 60 * 1000)),
  channel: 'North',
  caller: `0912000000${i}`,
  called: '02188887777',
  type: 'Incoming_Call',
  duration: 1,
}));
const files = Object.fromEntries(recordings.map((r) => [r.name, wav({ seconds: 1, text: metadata(r) })]));

let server;
let browser;
servePage(files, (made) => ({ server, browser } = made), { args: ['-r'] });

const shown = (page) => page.evaluate(() => filteredRecordings.map((r) => RECORDS.indexOf(r)));
const saved = (page, prefix) => page.waitForFunction((p) => document.querySelector(`#${p}-note-status`).textContent === 'ذخیره شد', prefix);
const rowMarks = (page, row) => page.$eval(`#recordings-table tr:nth-child(${row})`, (tr) => ({
  flag: tr.querySelector('.note-flag')?.textContent ?? '',
  note: tr.querySelector('.note-mark') !== null,
}));
const exported = async (page) => {
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#rec-export')]);
  return readFileSync(await download.path(), 'utf8').slice(1).split('\r\n');
};

test('a note and a flag: set, marked, searched, filtered, reloaded, seen live by another page, exported', async () => {
  const { page, context, problems } = await openRecordingsView(browser, await pageAddress(server));
  const other = await openRecordingsView(browser, await pageAddress(server));
  assert.equal(await page.evaluate(() => notesAccess.state), 'on');
  const before = await exported(page);
  assert.equal(before[0].split(',').length, 9);

  // Record 1 (in a sub-folder, with a space) gets a note in the player, then a flag.
  await page.click('#recordings-table tr:nth-child(2) button');
  await page.fill('#player-note', 'مشتری ناراضی بود');
  assert.equal(await page.textContent('#player-note-count'), '۱۶ / ۴٬۰۰۰');
  await page.click('#player-note-save');
  await saved(page, 'player');
  await page.selectOption('#player-flag', 'پیگیری');
  await page.waitForFunction(() => NOTES.get('sub/با فاصله.wav')?.flag === 'پیگیری');
  await page.click('#player-close');
  assert.deepEqual(await rowMarks(page, 2), { flag: 'پیگیری', note: true });
  assert.deepEqual(await rowMarks(page, 1), { flag: '', note: false });

  // The search finds the note's text, the flag filter the flag.
  await page.fill('#rec-search', 'ناراضي'); // with an Arabic yeh
  assert.deepEqual(await shown(page), [1]);
  await page.fill('#rec-search', '');
  for (const [flag, records] of [['پیگیری', [1]], ['*', [1]], ['مهم', []], ['', [0, 1, 2, 3, 4, 5]]]) {
    await page.selectOption('#rec-flag', flag);
    assert.deepEqual(await shown(page), records, flag);
  }

  // The export gains the two columns, at its end, when a record exported carries one.
  const lines = await exported(page);
  assert.deepEqual(lines[0].split(',').slice(9), ['"پرچم"', '"یادداشت"']);
  assert.equal(lines[2], before[2] + ',"پیگیری","مشتری ناراضی بود"');
  assert.equal(lines[1], before[1] + ',"",""');
  await page.fill('#rec-search', 'call-3');
  assert.deepEqual(await exported(page), [before[0], before[4]]);

  // The other page, open all along, gets it with its next look at the server.
  await other.page.waitForFunction(() => NOTES.get('sub/با فاصله.wav')?.text === 'مشتری ناراضی بود', null, { timeout: 15000 });
  await other.page.waitForFunction(() => document.querySelector('#recordings-table tr:nth-child(2) .note-flag') !== null);

  // Reloaded, the page shows them again, in the player too.
  await page.fill('#rec-search', '');
  await page.waitForFunction(() => location.hash === '#recordings');
  await reloadPage(page);
  assert.deepEqual(await rowMarks(page, 2), { flag: 'پیگیری', note: true });
  await page.click('#recordings-table tr:nth-child(2) button');
  assert.equal(await page.inputValue('#player-note'), 'مشتری ناراضی بود');
  assert.equal(await page.inputValue('#player-flag'), 'پیگیری');
  await page.click('#player-close');

  // The playlist shows and sets the note of the item playing; the list's mark follows.
  await page.click('#play-all-btn');
  await page.waitForFunction(() => plList.length === 6);
  assert.equal(await page.inputValue('#pl-note'), '');
  await page.selectOption('#pl-flag', 'مهم');
  await saved(page, 'pl');
  assert.equal(await page.$eval('#playlist-items > :first-child .note-flag', (chip) => chip.textContent), 'مهم');
  await page.click('#playlist-close');
  assert.deepEqual(await rowMarks(page, 1), { flag: 'مهم', note: false });

  // Both cleared: the note is gone, and so are its marks.
  await page.click('#recordings-table tr:nth-child(1) button');
  await page.selectOption('#player-flag', '');
  await saved(page, 'player');
  await page.click('#player-close');
  assert.deepEqual(await rowMarks(page, 1), { flag: '', note: false });
  assert.equal(await page.evaluate(() => NOTES.has('call-0.wav')), false);

  assertNoProblems(problems);
  assertNoProblems(other.problems);
  await other.context.close();
  await context.close();
});

test('a failed save says why and keeps the old value; a note too long cannot be saved', async () => {
  const { page, context } = await openRecordingsView(browser, await pageAddress(server));
  await page.click('#recordings-table tr:nth-child(3) button');
  await page.selectOption('#player-flag', 'مهم');
  await saved(page, 'player');

  await page.route('**/api/notes/**', (route) => route.fulfill({ status: 503, contentType: 'text/plain; charset=utf-8', body: 'دیسک پر است' }));
  await page.selectOption('#player-flag', 'پیگیری');
  await page.waitForFunction(() => document.querySelector('#player-note-status').textContent.includes('دیسک پر است'));
  assert.match(await page.textContent('#player-note-status'), /^ذخیره نشد/);
  assert.equal(await page.inputValue('#player-flag'), 'مهم');
  assert.equal(await page.evaluate(() => NOTES.get('call-2.wav').flag), 'مهم');
  await page.unroute('**/api/notes/**');

  await page.fill('#player-note', 'ی'.repeat(4001));
  assert.equal(await page.isDisabled('#player-note-save'), true);
  assert.equal(await page.textContent('#player-note-count'), '۴٬۰۰۱ / ۴٬۰۰۰');
  await page.fill('#player-note', 'ی'.repeat(4000));
  assert.equal(await page.isDisabled('#player-note-save'), false);
  await page.click('#player-note-save');
  await saved(page, 'player');
  await page.selectOption('#player-flag', '');
  await page.fill('#player-note', '');
  await page.click('#player-note-save');
  await saved(page, 'player');
  await context.close();
});

test('notes off or read-only: the fields are disabled and say why', async () => {
  for (const [state, reason] of [['off', 'پایگاه داده یادداشت‌ها آسیب دیده است.'], ['read-only', 'پایگاه داده از نسخه‌ای جدیدتر است.']]) {
    const context = await browser.newContext();
    await context.route('**/api/page-data', async (route) => {
      const response = await route.fetch();
      const answer = await response.json();
      answer.notes = { state, reason };
      await route.fulfill({ response, json: answer });
    });
    const page = await context.newPage();
    await page.goto(await pageAddress(server, '#recordings'));
    await page.waitForSelector('#main-content:not([aria-busy])', { state: 'attached' });
    await page.click('#recordings-table tr:nth-child(1) button');
    assert.equal(await page.isDisabled('#player-note'), true, state);
    assert.equal(await page.isDisabled('#player-flag'), true, state);
    assert.equal(await page.isDisabled('#player-note-save'), true, state);
    assert.equal(await page.textContent('#player-note-status'), reason);
    await context.close();
  }
});
