// Charts that read right: Persian digits on axes and in tooltips, whole-number
// steps on count axes, the channel chart's full names and its bars lying
// across when there are many; and the Persian labels and totals around them.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { openPage, assertNoProblems, servePage, pageAddress } from './support/browser.mjs';
import { wav, metadata } from './support/recordings.mjs';

// Twelve channels: ten of one server that share the bar label "Srv 1", and
// the cards 3 and 7 with two calls each. One or two calls per date.
const CHANNELS = [...Array.from({ length: 10 }, (_, k) => `Srv 1 (Channel ${k + 1})`), '3', '3', '7', '7'];
const files = Object.fromEntries(
  CHANNELS.map((channel, i) => [
    `c${String(i).padStart(2, '0')}.wav`,
    wav({
      seconds: 0,
      text: metadata({
        at: `2024/06/${String(20 - i).padStart(2, '0')} 10:00:00`,
        channel,
        date: `1403/03/${String(10 + (i >> 1)).padStart(2, '0')}`,
        type: i % 2 ? 'Incoming_Call' : 'Outgoing_Call',
      }),
    }),
  ])
);

let folder;
let server;
let browser;
servePage(files, (made) => ({ folder, server, browser } = made));

// The tick labels of a chart's axis and the tooltip of one data point.
function readChart(page, key, axis, index) {
  return page.evaluate(
    ([key, axis, index]) => {
      const chart = charts[key];
      chart.tooltip.setActiveElements([{ datasetIndex: 0, index }], { x: 0, y: 0 });
      chart.update('none');
      return {
        ticks: chart.scales[axis].ticks.map((t) => [t.value, t.label]),
        title: chart.tooltip.title,
        body: chart.tooltip.body.map((b) => b.lines.join(' ')),
        indexAxis: chart.options.indexAxis ?? 'x',
      };
    },
    [key, axis, index]
  );
}

// Persian digits, thousands separator and decimal separator: no Latin point.
const persianNumber = /^[۰-۹٬٫]+$/;

test('count axes step by whole numbers and every axis and tooltip writes Persian digits', async () => {
  const { page, context, problems } = await openPage(browser, await pageAddress(server));
  const volume = await readChart(page, 'volume', 'y', 0);
  assert.ok(volume.ticks.length > 1);
  for (const [value, label] of volume.ticks) {
    assert.ok(Number.isInteger(value), `whole ticks: ${value}`);
    assert.match(label, persianNumber);
  }
  assert.deepEqual(volume.body, ['مکالمات: ۲']);
  const outcome = await readChart(page, 'outcome', 'x', 1).catch(() => null);
  assert.equal(outcome, null, 'the doughnut has no axes');
  assert.deepEqual(
    await page.evaluate(() => {
      charts.outcome.tooltip.setActiveElements([{ datasetIndex: 0, index: 0 }], { x: 0, y: 0 });
      charts.outcome.update('none');
      return charts.outcome.tooltip.body.map((b) => b.lines.join(' '));
    }),
    ['ورودی: ۷']
  );

  await page.click('nav [data-page="analytics"]');
  for (const [key, axis] of [['weekly', 'y'], ['size', 'y']]) {
    const chart = await readChart(page, key, axis, 0);
    for (const [value, label] of chart.ticks) {
      if (key !== 'size') assert.ok(Number.isInteger(value), `${key}: whole ticks`);
      assert.match(label, persianNumber, key);
    }
    assert.match(chart.body[0], /: [۰-۹]+$/, key);
  }
  assertNoProblems(problems);
  await context.close();
});

test('the channel chart names each bar\'s full channel and lies across with many channels', async () => {
  const { page, context, problems } = await openPage(browser, await pageAddress(server));
  await page.click('nav [data-page="analytics"]');
  // Bars: 3, 7, then the ten "Srv 1" channels in order of appearance.
  const third = await readChart(page, 'channelPerf', 'x', 2);
  assert.equal(third.indexAxis, 'y');
  assert.deepEqual(third.title, ['Srv 1 (Channel 1)']);
  assert.deepEqual(third.body, ['مکالمات: ۱']);
  assert.deepEqual((await readChart(page, 'channelPerf', 'x', 11)).title, ['Srv 1 (Channel 10)']);
  const first = await readChart(page, 'channelPerf', 'x', 0);
  assert.deepEqual(first.title, ['3']);
  assert.deepEqual(first.ticks.map(([value]) => value), [0, 1, 2]);
  assert.deepEqual(first.ticks.map(([, label]) => label), ['۰', '۱', '۲']);
  // Labels and data stay those of the chart as defined.
  assert.deepEqual(await page.evaluate(() => [charts.channelPerf.data.labels.slice(0, 4), charts.channelPerf.data.datasets[0].data.slice(0, 4)]), [
    ['3', '7', 'Srv 1', 'Srv 1'],
    [2, 2, 1, 1],
  ]);
  // One line per channel in a box that scrolls.
  const box = await page.evaluate(() => {
    const scroller = document.getElementById('channel-chart-box').parentElement;
    return { height: document.getElementById('channel-chart-box').offsetHeight, scrolls: scroller.scrollHeight > scroller.clientHeight };
  });
  assert.deepEqual(box, { height: 12 * 36, scrolls: true });
  // The canvas keeps the height of the view; scrolled to the end it shows the
  // last channels, on the value axis of all of them.
  const scrolled = await page.evaluate(async () => {
    const scroller = document.getElementById('channel-chart-scroller');
    scroller.scrollTop = scroller.scrollHeight;
    await new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));
    const chart = charts.channelPerf;
    return {
      canvasFits: chart.canvas.offsetHeight === scroller.clientHeight,
      shown: chart.scales.y.ticks.map((t) => t.value),
      values: chart.scales.x.ticks.map((t) => t.value),
    };
  });
  assert.deepEqual(scrolled, { canvasFits: true, shown: [5, 6, 7, 8, 9, 10, 11], values: [0, 1, 2] });
  // More channels than a script call takes arguments still get their axis.
  const largest = await page.evaluate(() => {
    const counts = Array.from({ length: 200000 }, (_, i) => (i === 123456 ? 9 : 1));
    return channelChartOptions({ channels: counts.map((_, i) => `c${i}`), channelCounts: counts }).scales.x.suggestedMax;
  });
  assert.equal(largest, 9);
  assertNoProblems(problems);
  await context.close();
});

test('Persian labels take the zero-width non-joiner; the view-all arrow points ahead in right-to-left text', async () => {
  const { page, context, problems } = await openPage(browser, await pageAddress(server));
  const texts = await page.evaluate(() => document.body.innerText);
  for (const word of ['ضبط‌ها', 'فایل‌ها', 'کانال‌های فعال', 'تماس‌گیرنده', 'مشاهده همه ←']) {
    assert.ok(texts.includes(word), word);
  }
  for (const word of ['ضبطها', 'فایلها', 'کانالهای', 'تماسگیرنده', '→']) {
    assert.ok(!texts.includes(word), word);
  }
  const options = await page.evaluate(() => [...document.querySelectorAll('#rec-channel option, #rec-dir option')].map((o) => o.textContent));
  assert.ok(options.includes('همه کانال‌ها') && options.includes('همه وضعیت‌ها'));
  // Totals above 999 carry the Persian thousands separator.
  const grouped = await page.evaluate(() => [toFarsiGrouped(999), toFarsiGrouped(1000), toFarsiGrouped(1234567), formatTotalSize(5 * 1048576 * 1024), formatTotalSize(1048576)]);
  assert.deepEqual(grouped, ['۹۹۹', '۱٬۰۰۰', '۱٬۲۳۴٬۵۶۷', '۵٬۱۲۰٫۰ MB', '۱٫۰ MB']);
  // Latest rows name their record for the player's playing mark.
  assert.deepEqual(await page.$$eval('#recent-table tr', (rows) => rows.map((r) => r.dataset.record)), ['0', '1', '2', '3', '4', '5']);
  assertNoProblems(problems);
  await context.close();
});
