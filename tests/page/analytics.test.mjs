// The analytics charts over records served by the real program: their data
// (channel order and labels, direction slices, dates, sizes in KB), their
// settings, rebuilding on every visit, and the batched drawing of many bars.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { openPage, screenshot, assertNoProblems, servePage, pageAddress } from './support/browser.mjs';
import { wav, metadata, persian } from './support/recordings.mjs';

// An exact file size; the WAV writer only makes even ones, so an odd size
// gets one byte after the RIFF data, which the catalogue reads as text only.
function sized(bytes, text) {
  if (bytes % 2 === 0) return wav({ seconds: 0, text, fileBytes: bytes });
  return Buffer.concat([wav({ seconds: 0, text, fileBytes: bytes - 1 }), Buffer.from(' ')]);
}

// Newest first, so RECORDS holds them in this order; the last has no event
// time, hence no start time and no date, and sorts last.
const files = {
  'a.wav': sized(511, metadata({ at: '2024/06/05 10:06:00', channel: '7', date: '1403/02/01', type: 'Incoming_Call' })),
  'b.wav': sized(512, metadata({ at: '2024/06/05 10:05:00', channel: 'Srv 1 (Channel 4)', date: '1403/01/15', type: 'Outgoing_Call' })),
  'c.wav': sized(1535, metadata({ at: '2024/06/05 10:04:00', channel: '3', date: '1403/02/01', type: 'Incoming_Call' })),
  'd.wav': sized(1536, metadata({ at: '2024/06/05 10:03:00', channel: 'Srv 1 (Channel 5)', date: '1403/01/15', type: 'Other_Call' })),
  'e.wav': sized(4096, metadata({ at: '2024/06/05 10:02:00', channel: '7', date: '2024.06.05', type: 'Missed_Call' })),
  'f.wav': sized(2560, metadata({ channel: '07', caller: '0912' })),
};

let folder;
let server;
let browser;
servePage(files, (made) => ({ folder, server, browser } = made));


// Labels, values and the settings that the view sets, of the four charts.
function analyticsCharts(page) {
  return page.evaluate(() => {
    const values = (chart) => chart.data.datasets[0].data.map((v) => (typeof v === 'object' ? v.y : v));
    const pick = (chart) => {
      const dataset = chart.data.datasets[0];
      return {
        type: chart.config.type,
        labels: [...chart.data.labels],
        values: values(chart),
        label: dataset.label,
        color: dataset.backgroundColor,
        legend: chart.options.plugins.legend.display,
        canvas: chart.canvas.id,
      };
    };
    return {
      channelPerf: pick(charts.channelPerf),
      dir: pick(charts.dir),
      weekly: pick(charts.weekly),
      size: pick(charts.size),
    };
  });
}

test('chart data: channel order and labels, direction slices, dates and sizes in KB', async () => {
  const { page, context, problems } = await openPage(browser, await pageAddress(server));
  assert.equal(await page.evaluate(() => charts.size), undefined, 'nothing is drawn before the first visit');
  await page.click('nav [data-page="analytics"]');
  const got = await analyticsCharts(page);

  assert.deepEqual(got.channelPerf, {
    type: 'bar',
    // Integer-like channels first, ascending; the rest in order of appearance.
    labels: ['3', '7', 'Srv 1', 'Srv 1', '07'],
    values: [1, 2, 1, 1, 1],
    label: 'مکالمات',
    color: '#0c8ce9',
    legend: false,
    canvas: 'channelPerfChart',
  });
  assert.deepEqual(got.dir, {
    type: 'doughnut',
    labels: ['ورودی', 'خروجی', 'رد شده', 'نامشخص'],
    values: [2, 1, 1, 1], // f.wav has no direction and is in no slice
    label: undefined,
    color: ['#0c8ce9', '#10b981', '#ef4444', '#94a3b8'],
    legend: true,
    canvas: 'dirChart',
  });
  assert.deepEqual(got.weekly, {
    type: 'line',
    labels: [persian('1403/01/15'), persian('1403/02/01'), persian('2024.06.05')],
    values: [2, 2, 1],
    label: 'مکالمات',
    color: 'rgba(139,92,246,0.1)',
    legend: false,
    canvas: 'weeklyChart',
  });
  assert.deepEqual(got.size, {
    type: 'bar',
    labels: ['1', '2', '3', '4', '5', '6'].map(persian),
    values: [0, 1, 1, 2, 4, 3], // 511, 512, 1535, 1536, 4096 and 2560 bytes
    label: 'اندازه (KB)',
    color: '#10b981',
    legend: false,
    canvas: 'sizeChart',
  });
  assert.deepEqual(
    await page.evaluate(() => RECORDS.map((r) => r.Size)),
    [511, 512, 1535, 1536, 4096, 2560],
    'the files have the sizes the bars are checked against'
  );
  assertNoProblems(problems);
  await context.close();
});

test('chart settings', async () => {
  const { page, context, problems } = await openPage(browser, await pageAddress(server));
  await page.click('nav [data-page="analytics"]');
  const settings = await page.evaluate(() => {
    const axes = (chart) => ({
      xGrid: chart.options.scales.x.grid.display,
      yZero: chart.options.scales.y.beginAtZero,
      yGrid: chart.options.scales.y.grid.color,
      responsive: chart.options.responsive,
      aspect: chart.options.maintainAspectRatio,
    });
    const { channelPerf, dir, weekly, size } = charts;
    const legend = dir.options.plugins.legend;
    return {
      channelPerf: [channelPerf.data.datasets[0].borderRadius, channelPerf.data.datasets[0].barThickness, axes(channelPerf)],
      size: [size.data.datasets[0].borderRadius, size.data.datasets[0].barThickness, axes(size)],
      weekly: [
        weekly.data.datasets[0].borderColor,
        weekly.data.datasets[0].fill,
        weekly.data.datasets[0].tension,
        weekly.data.datasets[0].borderWidth,
        weekly.data.datasets[0].pointRadius,
        axes(weekly),
      ],
      dir: [
        dir.data.datasets[0].borderWidth,
        dir.options.cutout,
        legend.position,
        legend.labels.boxWidth,
        legend.labels.usePointStyle,
        legend.labels.padding,
        dir.options.responsive,
        dir.options.maintainAspectRatio,
      ],
    };
  });
  const axes = { xGrid: false, yZero: true, yGrid: '#f1f5f9', responsive: true, aspect: false };
  assert.deepEqual(settings, {
    channelPerf: [6, 28, axes],
    size: [6, 16, axes],
    weekly: ['#8b5cf6', true, 0.4, 2, 3, axes],
    dir: [0, '60%', 'bottom', 12, true, 16, true, false],
  });
  // Each chart fills its 18 rem box.
  const heights = await page.$$eval('#analytics-part-charts canvas', (list) => list.map((c) => c.getBoundingClientRect().height));
  assert.deepEqual(heights, [288, 288, 288, 288]);
  assertNoProblems(problems);
  await context.close();
});

test('each visit destroys the four charts and builds new ones on the same canvases', async () => {
  const { page, context, problems } = await openPage(browser, await pageAddress(server));
  await page.click('nav [data-page="analytics"]');
  await page.evaluate(() => {
    window.firstCharts = { ...charts };
  });
  await page.click('nav [data-page="dashboard"]');
  await page.click('nav [data-page="analytics"]');
  await page.click('nav [data-page="analytics"]');
  const canvases = { channelPerf: 'channelPerfChart', dir: 'dirChart', weekly: 'weeklyChart', size: 'sizeChart' };
  const check = await page.evaluate((ids) =>
    Object.entries(ids).map(([key, id]) => {
      const chart = charts[key];
      return [
        key,
        chart !== window.firstCharts[key],
        window.firstCharts[key].canvas === null, // destroyed
        chart.canvas === document.getElementById(id),
        Chart.getChart(id) === chart,
      ];
    }), canvases
  );
  for (const row of check) assert.deepEqual(row.slice(1), [true, true, true, true], row[0]);
  // Two dashboard charts and five analytics charts, no more.
  assert.equal(await page.evaluate(() => Object.keys(Chart.instances).length), 7);
  assert.deepEqual((await analyticsCharts(page)).size.values, [0, 1, 1, 2, 4, 3]);
  await page.waitForTimeout(1500); // the small charts animate in
  await screenshot(page, 'analytics-1280');
  await context.close();

  const narrow = await openPage(browser, await pageAddress(server), { width: 390, height: 844 });
  await narrow.page.click('#menu-toggle');
  await narrow.page.click('nav [data-page="analytics"]');
  await narrow.page.waitForTimeout(1500);
  await screenshot(narrow.page, 'analytics-390');
  assertNoProblems(problems);
  assertNoProblems(narrow.problems);
  await narrow.context.close();
});

test('many bars are filled in batches that look like the library drawing each bar', async () => {
  const { page, context, problems } = await openPage(browser, await pageAddress(server));
  const result = await page.evaluate(() => {
    const draw = (plugins, colours) => {
      const box = document.createElement('div');
      box.style.cssText = 'width:4000px;height:300px';
      const canvas = document.createElement('canvas');
      canvas.width = 4000;
      canvas.height = 300;
      box.appendChild(canvas);
      document.body.appendChild(box);
      // Thin bars with gaps between them, so that an outline joined to its
      // neighbour's would fill the gap.
      const count = 1100;
      const chart = new Chart(canvas, {
        type: 'bar',
        data: {
          labels: Array.from({ length: count }, (_, i) => String(i + 1)),
          datasets: [
            {
              data: Array.from({ length: count }, (_, i) => ({ x: i, y: (i * 37) % 200 })),
              // Runs of two colours, so runs end both by colour and by length.
              backgroundColor: Array.from({ length: count }, (_, i) => colours[Math.floor(i / 400) % 2]),
              borderRadius: 6,
              barThickness: 2,
            },
          ],
        },
        options: { animation: false, responsive: false, parsing: false, plugins: { legend: { display: false } } },
        plugins,
      });
      const pixels = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
      chart.destroy();
      box.remove();
      return pixels;
    };
    const colours = ['#10b981', '#0c8ce9'];
    const own = draw([], colours);
    const batched = draw([batchedBarsPlugin], colours);
    let differing = 0;
    let painted = 0;
    for (let i = 0; i < own.length; i += 4) {
      const d = Math.max(...[0, 1, 2, 3].map((k) => Math.abs(own[i + k] - batched[i + k])));
      if (d > 64) differing++;
      if (own[i + 3] > 0) painted++;
    }
    return { differing, painted, pixels: own.length / 4 };
  });
  // Only the anti-aliased edges where bars overlap may differ.
  assert.ok(result.painted > result.pixels / 10, JSON.stringify(result));
  assert.ok(result.differing < result.painted / 100, JSON.stringify(result));
  assertNoProblems(problems);
  await context.close();
});

test('with many records the size chart lays out every bar as the library does on its own', async () => {
  const { page, context, problems } = await openPage(browser, await pageAddress(server));
  const result = await page.evaluate(() => {
    const geometry = (chart) =>
      chart.getDatasetMeta(0).data.map((bar) => [bar.x, bar.y, bar.base, bar.width, bar.height].map((v) => Math.round(v * 1000)));
    // The zero-line width kept per layout: the same bars as the library's own
    // lookup for each bar.
    const draw = (plugins) => {
      const canvas = document.createElement('canvas');
      canvas.width = 2000;
      canvas.height = 300;
      document.body.appendChild(canvas);
      const count = 1100;
      const chart = new Chart(canvas, {
        type: 'bar',
        data: {
          labels: Array.from({ length: count }, (_, i) => String(i + 1)),
          datasets: [{ data: Array.from({ length: count }, (_, i) => ({ x: i, y: (i * 37) % 200 })), borderRadius: 6, barThickness: 2 }],
        },
        options: { animation: false, responsive: false, parsing: false, scales: { y: { beginAtZero: true, grid: { lineWidth: 3 } } } },
        plugins,
      });
      const bars = geometry(chart);
      chart.destroy();
      canvas.remove();
      return bars;
    };
    const cached = JSON.stringify(draw([gridLineWidthCachePlugin])) === JSON.stringify(draw([]));
    // More records than bars that animate, as a live update brings them.
    const copies = Array.from({ length: 1200 }, (_, i) => ({ ...RECORDS[i % 6], Filename: `copy-${i}.wav` }));
    for (const record of copies) RECORDS.push(record);
    forgetRecordsDerivedData();
    navigate('analytics');
    const values = charts.size.data.datasets[0].data.map((point) => point.y);
    const handedOver = geometry(charts.size);
    charts.size.update();
    return {
      cached,
      bars: values.length,
      labels: [charts.size.data.labels[0], charts.size.data.labels.at(-1)],
      values: values.slice(0, 8),
      sameAsOwnUpdate: JSON.stringify(handedOver) === JSON.stringify(geometry(charts.size)),
    };
  });
  assert.deepEqual(result, {
    cached: true,
    bars: 1206,
    labels: ['۱', '۱۲۰۶'],
    values: [0, 1, 1, 2, 4, 3, 0, 1],
    sameAsOwnUpdate: true,
  });
  assertNoProblems(problems);
  await context.close();
});
