// The records reach the page apart from it, in columns: the page's RECORDS
// equal the records of /api/records, member order and values that look like
// markup included; the dashboard is drawn once, and a view chosen while the
// records travel is the one they are drawn in. The dashboard is drawn from
// the figures of the page data before the records arrive, exactly as the
// records draw it. Without the columns the page takes the whole list from its next
// look for changes.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { fetchFrom } from '../support/program.mjs';
import { openPage, assertNoProblems, servePage, goToPage, recordsIn, pageAddress } from './support/browser.mjs';
import { wav, metadata } from './support/recordings.mjs';

const HOSTILE_SET = new Set();
const HOSTILE = ['</script><script>window.ran = 1</script>', '<!--<script>', '</SCRIPT >&amp;'];
for (const value of HOSTILE) HOSTILE_SET.add(value);
// Some members left out (no called number, no type, no duration on most),
// one record with every member.
const files = Object.fromEntries(
  HOSTILE.map((channel, i) => [`h${i}.wav`, wav({ seconds: 0.2, text: metadata({ at: `2024/06/0${i + 1} 10:00:00`, channel, caller: `091${i}` }) })])
);
files['full.wav'] = wav({
  seconds: 0.2,
  text: metadata({ at: '2024/06/05 10:00:00', channel: 'SRV1 2 (Channel 5)', caller: '0915', called: '200', type: 'Forward 3', duration: 7 }),
});

let folder;
let server;
let browser;
servePage(files, (made) => ({ folder, server, browser } = made));

// Holds the columns answer until the returned function is called.
async function holdColumns(page) {
  let release;
  const released = new Promise((done) => (release = done));
  await page.route('**/api/record-columns', async (route) => {
    await released;
    await route.continue();
  });
  return release;
}

test('RECORDS holds the records of /api/records, markup-like values as text', async () => {
  const expected = await (await fetchFrom(server, '/api/records')).json();
  const { page, problems, context } = await openPage(browser, await pageAddress(server));
  assert.deepEqual(await page.evaluate(() => RECORDS), expected);
  assert.deepEqual(await page.evaluate(() => RECORDS.map((r) => Object.keys(r))), expected.map((r) => Object.keys(r)));
  assert.deepEqual((await page.evaluate(() => RECORDS.map((r) => r.Channel))).filter((c) => HOSTILE_SET.has(c)).sort(), [...HOSTILE].sort());
  assert.equal(await page.evaluate(() => window.ran), undefined);
  assert.equal(await page.evaluate(() => document.querySelectorAll('script').length), 3,
    'the chart library, the date picker and the page script');
  assertNoProblems(problems);
  await context.close();
});

test('the dashboard is drawn once at start-up', async () => {
  const { page, problems, context } = await openPage(browser, 'about:blank');
  // Counts the charts made, by wrapping the library as it defines itself.
  await page.addInitScript(() => {
    window.chartsMade = 0;
    let library;
    Object.defineProperty(window, 'Chart', {
      configurable: true,
      get: () => library,
      set: (value) => {
        library = new Proxy(value, {
          construct(target, args, newTarget) {
            window.chartsMade++;
            return Reflect.construct(target, args, newTarget);
          },
        });
      },
    });
  });
  await goToPage(page, await pageAddress(server));
  await page.waitForFunction(() => typeof charts !== 'undefined' && charts.outcome !== undefined);
  await page.waitForTimeout(200);
  assert.equal(await page.evaluate(() => window.chartsMade), 2, 'one volume chart and one outcome chart');
  assert.equal(await page.textContent('#stat-total'), '۴');
  assertNoProblems(problems);
  await context.close();
});

test('a view chosen while the records travel is the one they are drawn in', async () => {
  const { page, problems, context } = await openPage(browser, 'about:blank');
  const release = await holdColumns(page);
  await page.goto(await pageAddress(server));
  assert.equal(await page.getAttribute('#main-content', 'aria-busy'), 'true');
  assert.equal(await page.textContent('#stat-total'), '۴', "the dashboard is drawn from the page data's figures");
  await page.click('nav [data-page="recordings"]');
  assert.equal(await page.locator('#recordings-table tr[data-record]').count(), 0);
  release();
  await recordsIn(page);
  assert.equal(await page.evaluate(() => currentPage), 'recordings');
  assert.equal(await page.locator('#recordings-table tr').count(), 4);
  await page.click('nav [data-page="dashboard"]');
  assert.equal(await page.textContent('#stat-total'), '۴');
  assertNoProblems(problems);
  await context.close();
});

test('without the columns the page shows the whole list from its first look for changes', async () => {
  for (const failure of [(route) => route.abort(), (route) => route.fulfill({ status: 503, body: 'busy' }), (route) => route.fulfill({ status: 200, body: '{"count":' })]) {
    const { page, problems, context } = await openPage(browser, 'about:blank');
    await page.route('**/api/record-columns', failure);
    await goToPage(page, await pageAddress(server));
    await page.waitForFunction(() => RECORDS.length === 4);
    await page.waitForFunction(() => document.getElementById('stat-total').textContent === '۴');
    assert.deepEqual(await page.evaluate(() => RECORDS), await (await fetchFrom(server, '/api/records')).json());
    // The aborted request and the 503 are the browser's own console errors.
    assert.deepEqual(problems.errors.filter((e) => !/Failed to load resource|net::ERR_FAILED/.test(e)), []);
    assert.deepEqual(problems.outside, []);
    await context.close();
  }
});

// What the dashboard shows, charts' data included.
const dashboardShown = (page) =>
  page.evaluate(() => ({
    stats: ['#stat-total', '#stat-storage', '#stat-channels', '#stat-today'].map((id) => qs(id).textContent),
    rows: qs('#recent-table').innerHTML,
    cards: qs('#recent-cards').innerHTML,
    dates: charts.volume.data.labels,
    perDate: charts.volume.data.datasets[0].data,
    outcomes: charts.outcome.data.datasets[0].data,
  }));

test('the dashboard drawn from the figures before the records arrive is the one the records draw', async () => {
  const { page, problems, context } = await openPage(browser, 'about:blank');
  const release = await holdColumns(page);
  await page.goto(await pageAddress(server));
  await page.waitForFunction(() => typeof charts !== 'undefined' && charts.outcome !== undefined);
  assert.equal(await page.evaluate(() => RECORDS.length), 0);
  const fromFigures = await dashboardShown(page);
  release();
  await recordsIn(page);
  const fromRecords = await page.evaluate(() => {
    forgetRecordsDerivedData();
    renderDashboard();
  }).then(() => dashboardShown(page));
  assert.deepEqual(fromFigures, fromRecords);
  assert.equal(fromFigures.stats[0], '۴');
  assert.equal(await page.evaluate(() => window.ran), undefined);
  assertNoProblems(problems);
  await context.close();
});

test('a latest recording chosen before the records arrive opens when they are in', async () => {
  const { page, problems, context } = await openPage(browser, 'about:blank');
  const release = await holdColumns(page);
  await page.goto(await pageAddress(server));
  await page.click('#recent-table tr[data-record="0"] button');
  assert.equal(await page.isVisible('#player-modal'), false);
  release();
  await recordsIn(page);
  await page.waitForSelector('#player-modal', { state: 'visible' });
  assert.equal(await page.textContent('#player-title'), await page.evaluate(() => RECORDS[0].Filename));
  assertNoProblems(problems);
  await context.close();
});

test('records of another version than the figures draw the dashboard again', async () => {
  const [first] = await (await fetchFrom(server, '/api/records')).json();
  const { page, problems, context } = await openPage(browser, 'about:blank');
  await page.route('**/api/record-columns', async (route) => {
    const columns = JSON.parse(await (await route.fetch()).text());
    // The list as a later look at the folder might find it: one record left.
    const members = ['Timestamp', 'Date', 'Time', 'Channel', 'Filename', 'CallerNumber', 'CalledNumber', 'CallType', 'Dir'];
    const one = { version: columns.version + 1, count: 1, Size: [first.Size], Duration: [first.Duration ?? 0] };
    for (const member of members) one[member] = [first[member] ?? ''];
    await route.fulfill({ status: 200, contentType: 'application/json', body: JSON.stringify(one) });
  });
  // The page's look for changes would bring the whole list back.
  await page.route('**/api/changes*', () => {});
  await goToPage(page, await pageAddress(server));
  assert.equal(await page.textContent('#stat-total'), '۱');
  assert.equal(await page.locator('#recent-table tr').count(), 1);
  assertNoProblems(problems);
  await context.close();
});

test('the charts of a large list skip their entry animation before the records arrive too', async () => {
  const { page, problems, context } = await openPage(browser, 'about:blank');
  await page.route('**/api/page-data', async (route) => {
    const data = await (await route.fetch()).json();
    // The figures of a list past the size that animates.
    assert.equal(data.dashboard.total, 4);
    data.dashboard.total = 2001;
    await route.fulfill({ status: 200, contentType: 'application/json', body: JSON.stringify(data) });
  });
  const release = await holdColumns(page);
  await page.goto(await pageAddress(server));
  await page.waitForFunction(() => typeof charts !== 'undefined' && charts.outcome !== undefined);
  assert.equal(await page.textContent('#stat-total'), '۲٬۰۰۱');
  assert.deepEqual(await page.evaluate(() => [charts.volume.options.animation, charts.outcome.options.animation]), [false, false]);
  release();
  await recordsIn(page);
  assertNoProblems(problems);
  await context.close();
});
