// The dashboard: totals, the latest recordings as rows and cards, and the
// data handed to its two charts, for a folder of recordings served by the
// real program.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { makeFolder, removeFolder, startServer } from '../support/program.mjs';
import { launchBrowser, openPage, screenshot, assertNoProblems, pageAddress } from './support/browser.mjs';
import { wav, metadata, eventTime, persian } from './support/recordings.mjs';

const MARKUP_CHANNEL = `<b>x</b>&"'`;
// Eight files of 3/8 MB each: 3.0 MB together.
const FILE_BYTES = 393216;
const now = new Date();

// Newest first, as the catalogue orders them by their Info line's time.
const calls = [
  { name: 'a.wav', at: eventTime(now), channel: '1', caller: '0912111', type: 'Incoming_Call', duration: 65 },
  { name: 'b.wav', at: eventTime(new Date(now.getTime() - 1000)), channel: '1', called: '0215550', type: 'Outgoing_Call' },
  { name: 'c.wav', at: '2023/04/06 10:00:00', date: '1402/01/15', time: '13:30:00', channel: MARKUP_CHANNEL, caller: '0913', type: 'Missed_Call', duration: 5 },
  { name: 'd.wav', at: '2023/04/05 10:00:00', date: '1402/01/15', time: '13:00:00', channel: '' },
  { name: 'e.wav', at: '2023/04/04 10:00:00', date: '1402/01/16', time: '09:00:00', channel: 'X', caller: '0914', type: 'Transfer', duration: 600 },
  { name: 'f.wav', at: '2023/04/03 10:00:00', date: '1402/01/14', time: '08:00:00', channel: 'X', caller: '0915', duration: 1 },
  { name: 'g.wav', at: '2023/04/02 10:00:00', date: '1402/01/14', time: '07:00:00', channel: 'Y', caller: '0916', type: 'Incoming_Call' },
  // No event time: no date, Timestamp 0, so it is the oldest.
  { name: 'h.wav', time: '06:00:00', channel: 'Z', caller: '0917' },
];

let folder;
let server;
let browser;

before(async () => {
  const files = {};
  for (const { name, ...call } of calls) {
    files[name] = wav({ seconds: 1, text: metadata(call), fileBytes: FILE_BYTES });
  }
  folder = makeFolder(files);
  server = await startServer(folder);
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await server?.stop();
  if (folder) removeFolder(folder);
});

// The main area scrolls inside a frame as high as the window: grow the window
// to the content's height so the picture shows the whole dashboard.
async function screenshotWhole(page, name) {
  const size = page.viewportSize();
  const height = await page.evaluate(() => document.querySelector('header').offsetHeight + document.querySelector('main').scrollHeight);
  await page.setViewportSize({ width: size.width, height: Math.max(size.height, height) });
  await page.waitForTimeout(1200);
  await screenshot(page, name);
  await page.setViewportSize(size);
}


// The cells of each body row, and the label/value texts of each card.
function recentEntries(page) {
  return page.evaluate(() => ({
    rows: [...document.querySelectorAll('#recent-table tr')].map((row) =>
      [...row.cells].map((cell) => cell.innerText.replace(/\s*\n\s*/g, ' | ').trim())),
    // Cards are hidden at this width: their leaf elements' texts, in order.
    cards: [...document.querySelectorAll('#recent-cards > div')].map((card) =>
      [...card.querySelectorAll('*')].filter((e) => e.children.length === 0).map((e) => e.textContent)),
    buttons: [...document.querySelectorAll('#recent-table button, #recent-cards button')].map((b) => b.getAttribute('onclick')),
  }));
}

test('the totals count records, bytes, channels and calls of today', async () => {
  const { page, problems, context } = await openPage(browser, await pageAddress(server));
  const totals = await page.evaluate(() =>
    ['stat-total', 'stat-storage', 'stat-channels', 'stat-today'].map((id) => document.getElementById(id).textContent));
  // Channels: "1", the markup text, the empty channel, "X", "Y", "Z".
  assert.deepEqual(totals, ['۸', '۳٫۰ MB', '۶', '۲']);
  assertNoProblems(problems);
  await context.close();
});

test('the latest six recordings show as rows and cards, values as plain text', async () => {
  const { page, problems, context } = await openPage(browser, await pageAddress(server));
  const today = await page.evaluate(() => TODAY_JALALI);
  const timeOf = async (index) => page.evaluate((i) => RECORDS[i].Time, index);
  const [timeA, timeB] = [await timeOf(0), await timeOf(1)];
  const { rows, cards, buttons } = await recentEntries(page);
  assert.deepEqual(rows, [
    ['۰۹۱۲۱۱۱ | مبدا', '1', '۱:۰۵', 'ورودی', `${today} ${timeA}`, 'پخش'],
    ['۰۲۱۵۵۵۰ | تماس', '1', '—', 'خروجی', `${today} ${timeB}`, 'پخش'],
    ['۰۹۱۳ | مبدا', MARKUP_CHANNEL, '۰:۰۵', 'رد شده', '۱۴۰۲/۰۱/۱۵ ۱۳:۳۰:۰۰', 'پخش'],
    ['— | تماس', '', '—', 'نامشخص', '۱۴۰۲/۰۱/۱۵ ۱۳:۰۰:۰۰', 'پخش'],
    ['۰۹۱۴ | مبدا', 'X', '۱۰:۰۰', 'نامشخص', '۱۴۰۲/۰۱/۱۶ ۰۹:۰۰:۰۰', 'پخش'],
    ['۰۹۱۵ | مبدا', 'X', '۰:۰۱', 'نامشخص', '۱۴۰۲/۰۱/۱۴ ۰۸:۰۰:۰۰', 'پخش'],
  ]);
  assert.equal(cards.length, 6);
  assert.deepEqual(cards[2], ['۰۹۱۳', 'مبدا', 'رد شده', 'پخش', 'کانال', MARKUP_CHANNEL, 'مدت', '۰:۰۵', 'زمان', '۱۴۰۲/۰۱/۱۵ ۱۳:۳۰:۰۰']);
  assert.deepEqual(cards[3], ['—', 'تماس', 'نامشخص', 'پخش', 'کانال', '', 'مدت', '—', 'زمان', '۱۴۰۲/۰۱/۱۵ ۱۳:۰۰:۰۰']);
  // The markup text stays text: no element was made from it.
  assert.equal(await page.locator('#page-dashboard b').count(), 0);
  assert.deepEqual(buttons, [0, 1, 2, 3, 4, 5, 0, 1, 2, 3, 4, 5].map((i) => `openPlayer(${i})`));

  // Each play button opens the record at its own position.
  await page.click('#recent-table tr:nth-child(5) button');
  assert.equal(await page.textContent('#player-title'), 'e.wav');
  assert.equal(await page.textContent('#player-channel'), 'X');
  assertNoProblems(problems);
  await context.close();
});

test('the card list replaces the table below 1024 px', async () => {
  const { page, problems, context } = await openPage(browser, await pageAddress(server), { width: 390, height: 844 });
  await screenshotWhole(page, 'dashboard-390');
  assert.equal(await page.isVisible('#recent-table'), false);
  assert.equal(await page.locator('#recent-cards > div').first().isVisible(), true);
  await page.locator('#recent-cards button').nth(3).click();
  assert.equal(await page.textContent('#player-title'), 'd.wav');
  await page.click('#player-close');
  assertNoProblems(problems);
  await context.close();

  const wide = await openPage(browser, await pageAddress(server), { width: 1280 });
  assert.equal(await wide.page.isVisible('#recent-table tr'), true);
  assert.equal(await wide.page.isVisible('#recent-cards'), false);
  await screenshotWhole(wide.page, 'dashboard-1280');
  await wide.context.close();
});

test('the charts receive calls per date and per direction', async () => {
  const { page, problems, context } = await openPage(browser, await pageAddress(server));
  const today = await page.evaluate(() => TODAY_JALALI);
  const chartData = () => page.evaluate(() => {
    const values = (chart) => chart.data.datasets[0].data.map((point) => (typeof point === 'object' ? point.y : point));
    const { volume, outcome } = charts;
    const line = volume.data.datasets[0];
    const ring = outcome.data.datasets[0];
    return {
      volume: {
        type: volume.config.type,
        canvas: volume.canvas.id,
        labels: volume.data.labels,
        values: values(volume),
        label: line.label,
        colours: [line.borderColor, line.backgroundColor, line.fill, line.tension, line.borderWidth, line.pointRadius],
        legend: volume.options.plugins.legend.display,
        aspect: volume.options.maintainAspectRatio,
        yFromZero: volume.options.scales.y.beginAtZero,
        grid: [volume.options.scales.x.grid.display, volume.options.scales.y.grid.color],
        height: volume.height,
      },
      outcome: {
        type: outcome.config.type,
        canvas: outcome.canvas.id,
        labels: outcome.data.labels,
        values: values(outcome),
        colours: ring.backgroundColor,
        shape: [ring.borderWidth, ring.hoverOffset, outcome.options.cutout],
        legend: [outcome.options.plugins.legend.position, outcome.options.plugins.legend.labels.boxWidth,
          outcome.options.plugins.legend.labels.usePointStyle, outcome.options.plugins.legend.labels.padding],
      },
    };
  });
  const expected = {
    volume: {
      type: 'line',
      canvas: 'volumeChart',
      // Text order of the Jalali dates; the dateless record is left out.
      labels: ['۱۴۰۲/۰۱/۱۴', '۱۴۰۲/۰۱/۱۵', '۱۴۰۲/۰۱/۱۶', today],
      values: [2, 2, 1, 2],
      label: 'مکالمات',
      colours: ['#0c8ce9', 'rgba(12,140,233,0.08)', true, 0.35, 2, 3],
      legend: false,
      aspect: false,
      yFromZero: true,
      grid: [false, '#f1f5f9'],
      // The chart fills its 16 rem box.
      height: 256,
    },
    outcome: {
      type: 'doughnut',
      canvas: 'outcomeChart',
      labels: ['ورودی', 'خروجی', 'رد شده', 'نامشخص'],
      // d.wav, f.wav and h.wav carry no marker and count in no slice.
      values: [2, 1, 1, 1],
      colours: ['#0c8ce9', '#10b981', '#ef4444', '#94a3b8'],
      shape: [0, 6, '65%'],
      legend: ['bottom', 12, true, 16],
    },
  };
  assert.deepEqual(await chartData(), expected);
  // A second visit draws new charts from the same data on the same canvases.
  const first = await page.evaluate(() => [charts.volume.id, charts.outcome.id]);
  await page.click('.nav-item[data-page=recordings]');
  await page.click('.nav-item[data-page=dashboard]');
  assert.deepEqual(await chartData(), expected);
  const again = await page.evaluate(() => ({
    ids: [charts.volume.id, charts.outcome.id],
    live: Object.keys(Chart.instances).length,
    bound: [Chart.getChart('volumeChart') === charts.volume, Chart.getChart('outcomeChart') === charts.outcome],
  }));
  assert.notDeepEqual(again.ids, first);
  assert.deepEqual([again.live, again.bound], [2, [true, true]]);
  assertNoProblems(problems);
  await context.close();
});

test('a folder of one recording gives one entry and a chart of one point', async () => {
  const single = makeFolder({
    'only.wav': wav({ seconds: 1, text: metadata({ at: '2024/05/01 10:00:00', date: '1403/02/12', channel: '4', called: '555' }) }),
  });
  const one = await startServer(single);
  try {
    const { page, problems, context } = await openPage(browser, await pageAddress(one));
    const view = await page.evaluate(() => ({
      totals: ['stat-total', 'stat-storage', 'stat-channels', 'stat-today'].map((id) => document.getElementById(id).textContent),
      rows: document.querySelectorAll('#recent-table tr').length,
      cards: document.querySelectorAll('#recent-cards > div').length,
      labels: charts.volume.data.labels,
      slices: charts.outcome.data.datasets[0].data,
    }));
    const size = persian(Math.round(wav({ seconds: 1, text: metadata({ at: '2024/05/01 10:00:00', date: '1403/02/12', channel: '4', called: '555' }) }).length / 1024));
    assert.deepEqual(view, {
      totals: ['۱', `${size} KB`, '۱', '۰'],
      rows: 1,
      cards: 1,
      labels: ['۱۴۰۳/۰۲/۱۲'],
      slices: [0, 0, 0, 0],
    });
    assert.equal(await page.textContent('#recent-table td'), '۵۵۵تماس');
    assertNoProblems(problems);
    await context.close();
  } finally {
    await one.stop();
    removeFolder(single);
  }
});
