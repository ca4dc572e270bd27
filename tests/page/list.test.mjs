// Finding a call in the recordings list: clicks that follow typing, search
// across digit and letter forms, where each page starts, the date range,
// sorting, page numbers, the state in the address, and the export's safety.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { makeFolder, removeFolder, startServer } from '../support/program.mjs';
import { launchBrowser, openPage, assertNoProblems } from './support/browser.mjs';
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

before(async () => {
  folder = makeFolder(files);
  server = await startServer(folder);
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await server?.stop();
  if (folder) removeFolder(folder);
});

async function openRecordings(options) {
  const opened = await openPage(browser, server.url, options);
  if ((options?.width ?? 1280) < 1024) await opened.page.click('#menu-toggle');
  await opened.page.click('nav [data-page="recordings"]');
  return opened;
}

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
  const { page, context, problems } = await openPage(browser, server.url, { width: 1280, height: 500 });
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
