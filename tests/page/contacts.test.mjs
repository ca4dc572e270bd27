// Names for numbers: a contacts file imported from the page (UTF-8 with a
// mark, or Excel's UTF-16 "Unicode text"), names shown beside the numbers
// however they were written, found by the search; a file with no contact.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { openRecordingsView, assertNoProblems, servePage, pageAddress } from './support/browser.mjs';
import { wav, metadata, eventTime } from './support/recordings.mjs';

const start = Date.now() - 3600 * 1000;
// The callers as switchboards write them; the contacts write them otherwise.
const CALLERS = ['09123456789', '989121112222', '00989125556666', '09350000000'];
const recordings = CALLERS.map((caller, i) => ({
  name: `call-${i}.wav`,
  at: eventTime(new Date(start - i * 60 * 1000)),
  channel: 'North',
  caller,
  called: '02188887777',
  type: 'Incoming_Call',
  duration: 1,
}));
const files = Object.fromEntries(recordings.map((r) => [r.name, wav({ seconds: 1, text: metadata(r) })]));

let server;
let browser;
servePage(files, (made) => ({ server, browser } = made));

const utf8File = '\uFEFFشماره,نام\n0912 345 6789,علی رضایی\n۰۹۱۲-۱۱۱-۲۲۲۲,Sara <b>\n(021) 8888-7777,دفتر مرکزی\n';
const utf16Lines = 'Name\tPhone\r\nمریم\t+98 912 555 6666\r\n';
const utf16File = Buffer.concat([Buffer.from([0xff, 0xfe]), Buffer.from(utf16Lines, 'utf16le')]);

const names = (page, selector) => page.$$eval(selector, (list) => list.map((row) => [...row.querySelectorAll('.contact-name')].map((n) => n.textContent)));
const toast = async (page, before) => {
  await page.waitForFunction((old) => document.querySelector('#toast-msg').textContent !== old, before);
  return page.textContent('#toast-msg');
};

test('contacts: imported, named beside every form of their numbers, searched, replaced, refused', async () => {
  const { page, context, problems } = await openRecordingsView(browser, await pageAddress(server));
  const pick = async (name, buffer) => {
    const before = await page.textContent('#toast-msg');
    await page.setInputFiles('#contacts-file', { name, mimeType: 'text/csv', buffer });
    return toast(page, before);
  };
  assert.match(await pick('contacts.csv', Buffer.from(utf8File)), /^۳ مخاطب وارد شد/);
  await page.waitForFunction(() => document.querySelector('#recordings-table .contact-name') !== null);
  // Caller, then the called number (the office), in each row.
  assert.deepEqual(await names(page, '#recordings-table tr'), [
    ['علی رضایی', 'دفتر مرکزی'],
    ['Sara <b>', 'دفتر مرکزی'],
    ['دفتر مرکزی'],
    ['دفتر مرکزی'],
  ]);
  assert.deepEqual(await names(page, '#recordings-cards > div'), await names(page, '#recordings-table tr'));
  await page.fill('#rec-search', 'رضایی');
  assert.deepEqual(await page.evaluate(() => filteredRecordings.map((r) => r.Filename)), ['call-0.wav']);
  await page.click('#recordings-table tr:nth-child(1) button');
  assert.equal(await page.textContent('#player-caller .contact-name'), 'علی رضایی');
  await page.click('#player-close');
  await page.fill('#rec-search', '');

  // Excel's Unicode text replaces the list.
  assert.match(await pick('contacts.txt', utf16File), /^۱ مخاطب وارد شد/);
  await page.waitForFunction(() => document.querySelectorAll('#recordings-table .contact-name').length === 1);
  assert.deepEqual(await names(page, '#recordings-table tr'), [[], [], ['مریم'], []]);

  // A file with no contact in it changes nothing and says why.
  assert.match(await pick('empty.csv', Buffer.from('hello\nworld\n')), /^مخاطبان وارد نشدند؛ ./);
  assert.deepEqual(await names(page, '#recordings-table tr'), [[], [], ['مریم'], []]);
  // The refused import is the one console error the page logs.
  assert.equal(problems.errors.length, 1);
  problems.errors.length = 0;
  assertNoProblems(problems);
  await context.close();
});
