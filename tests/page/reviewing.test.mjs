// Reviewing calls: the address that names one recording (open, copy,
// reopen, Back, a recording gone), the page size, the export that has
// nothing to send, and numbers found however they are written.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { openPage, openRecordingsView, assertNoProblems, servePage, pageAddress } from './support/browser.mjs';
import { wav, metadata, eventTime } from './support/recordings.mjs';

// 30 recordings, newest first (record i is RECORDS[i]); a few callers are
// written as people and switchboards write them.
const COUNT = 30;
const CALLERS = { 0: '09123456789', 1: '989121112222', 2: '00989125556666', 3: '9127778888' };
const start = Date.now() - 3600 * 1000;
const recordings = Array.from({ length: COUNT }, (_, i) => ({
  name: i === 5 ? 'sub/نام با فاصله #5.wav' : `call-${String(i).padStart(2, '0')}.wav`,
  at: eventTime(new Date(start - i * 60 * 1000)),
  channel: i % 2 === 0 ? 'North' : 'South',
  caller: CALLERS[i] ?? `0935${String(1000000 + i)}`,
  called: '02188887777',
  type: 'Incoming_Call',
  duration: 1,
}));
const files = Object.fromEntries(recordings.map((r) => [r.name, wav({ seconds: 1, text: metadata(r) })]));

let server;
let browser;
servePage(files, (made) => ({ server, browser } = made), { args: ['-r'] });

const playerOpen = (page) => page.evaluate(() => !document.querySelector('#player-modal').classList.contains('hidden'));
const hashParams = (page) => page.evaluate(() => Object.fromEntries(new URLSearchParams(location.hash.split('?')[1] ?? '')));

test('the address names the open recording: copied, reopened elsewhere, closed by Back, gone', async () => {
  const { page, context, problems } = await openRecordingsView(browser, await pageAddress(server, '#recordings?page=2'));
  await context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: server.origin });
  // Records 17 and 5 are the sixth rows of pages two and one; record 5 has a sub-folder, a space and a "#".
  for (const index of [17, 5]) {
    if (index === 5) await page.click('#first-page');
    await page.click('#recordings-table tr:nth-child(6) button');
    assert.equal(await playerOpen(page), true);
    assert.deepEqual(await hashParams(page), index === 5
      ? { play: recordings[5].name }
      : { page: '2', play: recordings[17].name });

    await page.click('#player-copy-link');
    await page.waitForFunction(() => document.querySelector('#toast-msg').textContent !== '');
    const copied = await page.evaluate(() => navigator.clipboard.readText());
    assert.equal(copied, page.url());

    // Another tab opened at that address (with its own ticket) shows the same player over the same list.
    const other = await openPage(browser, await pageAddress(server, new URL(copied).hash));
    await other.page.waitForFunction(() => !document.querySelector('#player-modal').classList.contains('hidden'));
    assert.equal(await other.page.evaluate(() => currentFilename), recordings[index].name);
    assert.equal(await other.page.evaluate(() => currentRecPage), index === 5 ? 0 : 1);
    // Back closes the player and stays on the list; Forward opens it again.
    await other.page.goBack();
    await other.page.waitForFunction(() => document.querySelector('#player-modal').classList.contains('hidden'));
    assert.equal((await hashParams(other.page)).play, undefined);
    assert.equal(await other.page.evaluate(() => currentPage), 'recordings');
    await other.page.goForward();
    await other.page.waitForFunction(() => currentFilename !== '' && !document.querySelector('#player-modal').classList.contains('hidden'));
    await other.page.click('#player-close');
    await other.page.waitForFunction(() => !location.hash.includes('play='));
    assertNoProblems(other.problems);
    await other.context.close();

    // Closed by its button, the player takes its name out of the address.
    await page.click('#player-close');
    await page.waitForFunction(() => !location.hash.includes('play='));
    assert.equal(await playerOpen(page), false);
  }

  // A recording that is no longer there: a notice, and the list.
  const gone = await openPage(browser, await pageAddress(server, '#recordings?channel=North&play=gone.wav'));
  await gone.page.waitForFunction(() => document.querySelector('#toast-msg').textContent !== '');
  assert.match(await gone.page.textContent('#toast-msg'), /دیگر در پوشه نیست/);
  assert.equal(await playerOpen(gone.page), false);
  assert.deepEqual(await hashParams(gone.page), { channel: 'North' });
  assert.equal(await gone.page.evaluate(() => filteredRecordings.length), COUNT / 2);
  assertNoProblems(gone.problems);
  await gone.context.close();

  assertNoProblems(problems);
  await context.close();
});

test('a copied link opened in a tab without a session opens its call once a printed address is pasted there', async () => {
  const link = `${server.origin}/#recordings?${new URLSearchParams({ play: recordings[5].name })}`;
  const { page, context, problems } = await openPage(browser, 'about:blank');
  await page.goto(link);
  await page.waitForSelector('#session-ticket-form');
  for (const [pasted, error] of [['not an address', /نشانی برنامه نیست/], [`${server.origin}/#t=${'0'.repeat(32)}`, /پذیرفته نشد/]]) {
    await page.fill('#session-ticket-address', pasted);
    await page.click('#session-ticket-form button[type=submit]');
    await page.waitForFunction(() => !document.querySelector('#session-ticket-error').hidden);
    assert.match(await page.textContent('#session-ticket-error'), error, pasted);
  }
  // The address as the console prints it, pasted with the blanks a terminal adds.
  await page.fill('#session-ticket-address', ` ${await server.pageAddress()}\n`);
  await page.click('#session-ticket-form button[type=submit]');
  await page.waitForFunction(() => typeof currentFilename === 'string' && currentFilename !== '' &&
    document.querySelector('#player-modal')?.classList.contains('hidden') === false);
  assert.equal(await page.evaluate(() => currentFilename), recordings[5].name);
  assert.equal(page.url(), link);
  // The browser logs the refused trade of the forged ticket, and nothing else.
  assert.deepEqual(problems.errors, ['Failed to load resource: the server responded with a status of 403 (Forbidden)']);
  problems.errors = [];
  assertNoProblems(problems);
  await context.close();
});

test('page size: 12 by default, chosen sizes in the address, the first record shown stays shown', async () => {
  const { page, context, problems } = await openRecordingsView(browser, await pageAddress(server, '#recordings?page=2'));
  const rows = () => page.$$eval('#recordings-table tr', (list) => list.map((tr) => Number(tr.dataset.record)));
  assert.deepEqual(await rows(), Array.from({ length: 12 }, (_, k) => 12 + k));
  for (const [size, firstShown] of [['25', 0], ['100', 0], ['50', 0], ['12', 0]]) {
    await page.selectOption('#rec-page-size', size);
    assert.equal((await rows())[0], firstShown);
    assert.equal((await rows()).length, Math.min(Number(size), COUNT));
    assert.equal((await hashParams(page)).size, size === '12' ? undefined : size);
  }
  await page.selectOption('#rec-page-size', '25');
  await page.click('#next-page');
  assert.deepEqual(await rows(), Array.from({ length: 5 }, (_, k) => 25 + k));
  assert.match(await page.textContent('#rec-count'), /۲۶–۳۰ از ۳۰/);
  // Reloaded, the size and the page are kept; a size that is not offered is the default.
  await page.reload();
  await page.waitForSelector('#main-content:not([aria-busy])', { state: 'attached' });
  assert.equal(await page.inputValue('#rec-page-size'), '25');
  assert.deepEqual(await rows(), Array.from({ length: 5 }, (_, k) => 25 + k));
  const odd = await openPage(browser, await pageAddress(server, '#recordings?size=7'));
  assert.equal(await odd.page.inputValue('#rec-page-size'), '12');
  assert.equal(await odd.page.$$eval('#recordings-table tr', (list) => list.length), 12);
  await odd.context.close();
  assertNoProblems(problems);
  await context.close();
});

test('the export: nothing to export when a filter matches nothing, everything with no filter', async () => {
  const { page, context, problems } = await openRecordingsView(browser, await pageAddress(server));
  await page.evaluate(() => {
    window.madeFiles = 0;
    const make = URL.createObjectURL.bind(URL);
    URL.createObjectURL = (blob) => {
      window.madeFiles++;
      return make(blob);
    };
  });
  await page.fill('#rec-search', 'no such call');
  await page.click('#rec-export');
  assert.match(await page.textContent('#toast-msg'), /چیزی برای خروجی نیست/);
  assert.equal(await page.evaluate(() => madeFiles), 0);

  await page.fill('#rec-search', '');
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#rec-export')]);
  const lines = readFileSync(await download.path(), 'utf8').split('\r\n');
  assert.equal(lines.length, COUNT + 1);
  assert.equal(await page.evaluate(() => madeFiles), 1);
  assertNoProblems(problems);
  await context.close();
});

// The table the server's own normalisation is tested with.
const NUMBER_FORMS = JSON.parse(
  readFileSync(fileURLToPath(new URL('../notes/phone_numbers.json', import.meta.url)), 'utf8')
).cases;

test('numbers however written: one normalisation, and the search finds every form', async () => {
  const { page, context, problems } = await openRecordingsView(browser, await pageAddress(server));
  const normalised = await page.evaluate((forms) => forms.map(([written]) => normalisePhoneNumber(written)), NUMBER_FORMS);
  assert.deepEqual(normalised, NUMBER_FORMS.map(([, form]) => form));

  const found = async (query) => {
    await page.fill('#rec-search', query);
    return page.evaluate(() => filteredRecordings.map((r) => RECORDS.indexOf(r)));
  };
  // Record 0 is stored as 09123456789, 1 as 98…, 2 as 0098…, 3 without its 0.
  for (const [query, records] of [
    ['0912 345 6789', [0]],
    ['0912-345-6789', [0]],
    ['+98912345', [0]],
    ['۰۹۱۲۳۴۵۶۷۸۹', [0]],
    ['0912 111 2222', [1]],
    ['+98 912 555', [2]],
    ['09127778888', [3]],
    ['912 777 8888', [3]],
    ['0218888', Array.from({ length: COUNT }, (_, i) => i)],
  ]) {
    assert.deepEqual(await found(query), records, query);
  }
  assertNoProblems(problems);
  await context.close();
});
