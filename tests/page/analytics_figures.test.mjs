// The analytics figures above the charts: calls by weekday and hour, per
// channel, per day with the days without calls, by duration; the line naming
// the records each shows, following the recordings list's filters; the text
// that screen readers get; and the Jalali days the figures count in.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { openPage, pageAddress, assertNoProblems, screenshot, servePage, showView } from './support/browser.mjs';
import { wav, metadata, persian } from './support/recordings.mjs';

// 1403/05/01 is a Monday, 05/04 a Thursday, 05/07 a Sunday.
const call = (at, fields) => wav({ seconds: 0, text: metadata({ at, ...fields }) });
const CH4 = 'SRV1 1 (Channel 4)';
const CH5 = 'SRV1 1 (Channel 5)';
const files = {
  'a.wav': call('2024/07/22 05:45:00', { channel: CH4, date: '1403/05/01', time: '09:15:00', duration: 20, type: 'Incoming_Call' }),
  'b.wav': call('2024/07/22 06:10:00', { channel: CH5, date: '1403/05/01', time: '09:40:00', duration: 45, type: 'Outgoing_Call' }),
  'c.wav': call('2024/07/25 10:35:00', { channel: CH4, date: '1403/05/04', time: '14:05:00', type: 'Missed_Call' }),
  'd.wav': call('2024/07/25 20:29:00', { channel: '7', date: '1403/05/04', time: '23:59:00', duration: 200, type: 'Incoming_Call' }),
  'e.wav': call('2024/07/27 20:40:00', { channel: '7', date: '1403/05/07', time: '00:10:00', duration: 700, type: 'Incoming_Call' }),
  'f.wav': call('2024/07/28 05:35:00', { channel: CH4, date: '1403/05/07', time: '09:05:00', duration: 90, type: 'Incoming_Call' }),
  'g.wav': wav({ seconds: 0, text: metadata({ channel: '7', duration: 10 }) }),
};

let server;
let browser;
servePage(files, (made) => ({ server, browser } = made));

// What the view shows: each figure read from the page as a user (or a screen
// reader) gets it.
function shownFigures(page) {
  return page.evaluate(() => {
    const texts = (selector) => [...document.querySelectorAll(selector)].map((e) => e.textContent.trim());
    const rows = (selector) => [...document.querySelectorAll(selector + ' tr')].map((tr) => [...tr.children].map((c) => c.textContent.trim()));
    const heat = {};
    document.querySelectorAll('#analytics-heatmap tbody tr').forEach((tr) => {
      const cells = [...tr.querySelectorAll('td')].map((td) => td.textContent.trim());
      cells.forEach((text, hour) => {
        if (text !== '۰') heat[tr.querySelector('th').textContent + ' ' + hour] = text;
      });
    });
    return {
      scope: texts('[data-analytics-scope="filtered"]'),
      partScope: texts('[data-analytics-scope="part"]')[0],
      follow: document.getElementById('analytics-follow').checked,
      weekdays: texts('#analytics-heatmap tbody th'),
      heat,
      heatNote: document.getElementById('analytics-heatmap-note').textContent,
      channels: rows('#analytics-channels-body'),
      durations: rows('#analytics-durations').map(([bucket, , count]) => [bucket, count]),
      days: rows('#analytics-daily-table'),
      daily: [...charts.daily.data.labels].map((label, k) => [label, charts.daily.data.datasets[0].data[k]]),
      dailyLabel: document.getElementById('dailyChart').getAttribute('aria-label'),
      sizeBars: charts.size.data.datasets[0].data.length,
    };
  });
}

test('each figure over all records, with its text for screen readers', async () => {
  const { page, context, problems } = await openPage(browser, await pageAddress(server));
  assert.deepEqual(
    await page.evaluate(() => RECORDS.map((r) => [r.Filename, r.Date ?? '', r.Time ?? '', r.Duration ?? 0, r.Dir])),
    [
      ['f.wav', persian('1403/05/07'), persian('09:05:00'), 90, '🔵'],
      ['e.wav', persian('1403/05/07'), persian('00:10:00'), 700, '🔵'],
      ['d.wav', persian('1403/05/04'), persian('23:59:00'), 200, '🔵'],
      ['c.wav', persian('1403/05/04'), persian('14:05:00'), 0, '🔴'],
      ['b.wav', persian('1403/05/01'), persian('09:40:00'), 45, '🟢'],
      ['a.wav', persian('1403/05/01'), persian('09:15:00'), 20, '🔵'],
      ['g.wav', '', '', 10, ''],
    ],
    'the records carry the values the figures are checked against'
  );
  await showView(page, 'analytics');
  const got = await shownFigures(page);
  assert.deepEqual(got.scope, Array(4).fill('۷ تماس · همه ضبط‌ها'));
  assert.equal(got.partScope, '۷ تماس · همه ضبط‌ها');
  assert.equal(got.follow, false, 'with no filter set the charts show all records');
  assert.deepEqual(got.weekdays, ['شنبه', 'یکشنبه', 'دوشنبه', 'سه‌شنبه', 'چهارشنبه', 'پنجشنبه', 'جمعه']);
  // Weekday and hour of each call with a date and a time; g.wav has neither.
  assert.deepEqual(got.heat, { 'یکشنبه 0': '۱', 'یکشنبه 9': '۱', 'دوشنبه 9': '۲', 'پنجشنبه 14': '۱', 'پنجشنبه 23': '۱' });
  assert.equal(got.heatNote, '۱ تماس بدون تاریخ یا ساعت در جدول نیست.');
  // Most calls first, ties by name; the average is over calls with a duration.
  assert.deepEqual(got.channels, [
    ['7', '۳', '۱۵:۱۰', '۵:۰۳', '۰٪'],
    [CH4, '۳', '۱:۵۰', '۰:۵۵', '۳۳.۳٪'],
    [CH5, '۱', '۰:۴۵', '۰:۴۵', '۰٪'],
  ]);
  assert.deepEqual(got.durations, [
    ['بدون مدت', '۱ (۱۴٪)'],
    ['کمتر از ۳۰ ثانیه', '۲ (۲۹٪)'],
    ['۳۰ تا ۶۰ ثانیه', '۱ (۱۴٪)'],
    ['۱ تا ۳ دقیقه', '۱ (۱۴٪)'],
    ['۳ تا ۱۰ دقیقه', '۱ (۱۴٪)'],
    ['بیش از ۱۰ دقیقه', '۱ (۱۴٪)'],
  ]);
  // Every day from the first call to the last, the days without calls at zero.
  const days = [['01', 2], ['02', 0], ['03', 0], ['04', 2], ['05', 0], ['06', 0], ['07', 2]].map(([day, n]) => [persian('1403/05/' + day), n]);
  assert.deepEqual(got.daily, days);
  assert.deepEqual(got.days, days.map(([day, n]) => [day, persian(n)]));
  assert.equal(got.dailyLabel, 'تماس‌ها در ۷ روز از ۱۴۰۳/۰۵/۰۱ تا ۱۴۰۳/۰۵/۰۷: ۶ تماس، ۴ روز بدون تماس، بیشترین ۲ تماس در ۱۴۰۳/۰۵/۰۱');
  assert.equal(await page.evaluate(() => charts.daily.data.datasets[0].tension), 0);
  assert.equal(await page.evaluate(() => charts.weekly.data.datasets[0].cubicInterpolationMode), 'monotone');
  // The four charts name their figures.
  const labels = await page.$$eval('#analytics-part-charts canvas', (list) => list.map((c) => [c.getAttribute('role'), c.getAttribute('aria-label')]));
  assert.deepEqual(labels, [
    ['img', `تماس‌های ۳ کانال، پرتماس‌ترین‌ها: 7: ۳، ${CH4}: ۳، ${CH5}: ۱`],
    ['img', 'ورودی: ۴، خروجی: ۱، رد شده: ۱، نامشخص: ۰'],
    ['img', '۶ تماس در ۳ تاریخ از ۱۴۰۳/۰۵/۰۱ تا ۱۴۰۳/۰۵/۰۷، بیشترین ۲ تماس در ۱۴۰۳/۰۵/۰۱'],
    ['img', 'اندازه ۷ فایل به کیلوبایت: کوچک‌ترین ۰، بزرگ‌ترین ۰، میانگین ۰'],
  ]);
  // Tall enough to show the whole view.
  await page.setViewportSize({ width: 1280, height: 2300 });
  await page.waitForTimeout(1000);
  await screenshot(page, 'analytics-figures-1280');
  assertNoProblems(problems);
  await context.close();
});

test("the figures follow the list's filters; the charts do when asked, by default when a filter is set", async () => {
  const { page, context, problems } = await openPage(browser, await pageAddress(server));
  await showView(page, 'recordings');
  await page.selectOption('#rec-channel', CH4);
  await page.fill('#rec-date-from', '1403/4/31');
  await page.fill('#rec-date-to', '1403/05/02');
  await page.keyboard.press('Escape');
  await showView(page, 'analytics');
  let got = await shownFigures(page);
  const scope = `۱ تماس · کانال \u2068${CH4}\u2069 · ۱۴۰۳/۰۴/۳۱ تا ۱۴۰۳/۰۵/۰۲`;
  assert.deepEqual(got.scope, Array(4).fill(scope));
  // The range's days, before and after its one call too.
  assert.deepEqual(got.daily, [[persian('1403/04/31'), 0], [persian('1403/05/01'), 1], [persian('1403/05/02'), 0]]);
  assert.deepEqual(got.heat, { 'دوشنبه 9': '۱' });
  assert.deepEqual(got.channels, [[CH4, '۱', '۰:۲۰', '۰:۲۰', '۰٪']]);
  assert.deepEqual(got.durations.map(([, count]) => count), ['۰ (۰٪)', '۱ (۱۰۰٪)', '۰ (۰٪)', '۰ (۰٪)', '۰ (۰٪)', '۰ (۰٪)']);
  assert.deepEqual([got.follow, got.partScope, got.sizeBars], [true, scope, 1]);

  // Unticked, the four charts show every record again; the figures above stay filtered.
  await page.click('#analytics-follow');
  got = await shownFigures(page);
  assert.deepEqual([got.follow, got.partScope, got.sizeBars, got.scope[0]], [false, '۷ تماس · همه ضبط‌ها', 7, scope]);
  // The choice holds for later visits.
  await showView(page, 'dashboard');
  await showView(page, 'analytics');
  assert.equal((await shownFigures(page)).sizeBars, 7);

  // A direction and a search: the one missed call of the channel.
  await showView(page, 'recordings');
  await page.fill('#rec-date-from', '');
  await page.fill('#rec-date-to', '');
  await page.selectOption('#rec-dir', '🔴');
  await showView(page, 'analytics');
  got = await shownFigures(page);
  assert.equal(got.scope[0], `۱ تماس · کانال \u2068${CH4}\u2069 · رد شده`);
  assert.deepEqual(got.channels, [[CH4, '۱', '۰:۰۰', '۰:۰۰', '۱۰۰٪']]);
  assert.deepEqual(got.daily, [[persian('1403/05/04'), 1]]);
  assertNoProblems(problems);
  await context.close();
});

test('the channel table sorts by any column and, with many channels, is searched by name', async () => {
  const { page, context, problems } = await openPage(browser, await pageAddress(server));
  await showView(page, 'analytics');
  const table = () =>
    page.evaluate(() => ({
      names: [...document.querySelectorAll('#analytics-channels-body th')].map((th) => th.textContent),
      sorted: [...document.querySelectorAll('#analytics-channels th[aria-sort]:not([aria-sort="none"])')].map((th) => th.dataset.column + ' ' + th.getAttribute('aria-sort')),
      search: !document.getElementById('analytics-channel-search-box').classList.contains('hidden'),
    }));
  assert.deepEqual(await table(), { names: ['7', CH4, CH5], sorted: ['calls descending'], search: false });
  const sortBy = (column) => page.click(`#analytics-channels th[data-column="${column}"] button`);
  const cases = [
    ['channel', { names: ['7', CH4, CH5], sorted: ['channel ascending'] }],
    ['channel', { names: [CH5, CH4, '7'], sorted: ['channel descending'] }],
    ['average', { names: ['7', CH4, CH5], sorted: ['average descending'] }],
    ['average', { names: [CH5, CH4, '7'], sorted: ['average ascending'] }],
    ['missedShare', { names: [CH4, '7', CH5], sorted: ['missedShare descending'] }],
    ['talk', { names: ['7', CH4, CH5], sorted: ['talk descending'] }],
  ];
  for (const [column, expected] of cases) {
    await sortBy(column);
    assert.deepEqual(await table(), { ...expected, search: false }, column);
  }

  // Twelve more channels, as a live update brings them.
  await page.evaluate(() => {
    for (let i = 1; i <= 12; i++) RECORDS.push({ ...RECORDS[0], Channel: `Trunk ${i} (Channel ${i})`, Filename: `t${i}.wav` });
    forgetRecordsDerivedData();
    navigate('analytics');
  });
  assert.equal((await table()).search, true);
  await page.fill('#analytics-channel-search', 'TRUNK 1');
  assert.deepEqual((await table()).names.sort(), ['Trunk 1 (Channel 1)', 'Trunk 10 (Channel 10)', 'Trunk 11 (Channel 11)', 'Trunk 12 (Channel 12)']);
  await page.fill('#analytics-channel-search', 'nothing like it');
  assert.deepEqual((await table()).names, []);
  assertNoProblems(problems);
  await context.close();
});

test('Jalali days: every day of ten years in order, leap years included, and their weekdays', async () => {
  const { page, context, problems } = await openPage(browser, await pageAddress(server));
  const result = await page.evaluate(() => {
    const { days } = analyticsFigures([], { from: '۱۳۹۵/۰۱/۰۱', to: '۱۴۰۴/۱۲/۲۹' });
    // The browser's own calendar, day by day from 1395/01/01 (2016-03-20).
    const format = new Intl.DateTimeFormat('en-u-ca-persian-nu-latn', { timeZone: 'UTC', year: 'numeric', month: '2-digit', day: '2-digit' });
    const mismatches = [];
    days.labels.forEach((label, k) => {
      const parts = Object.fromEntries(format.formatToParts(Date.UTC(2016, 2, 20 + k)).map((p) => [p.type, p.value]));
      const expected = toFarsi(`${parts.year}/${parts.month}/${parts.day}`);
      if (label !== expected) mismatches.push([label, expected]);
    });
    const weekdayCell = (date, time) => {
      const { heat } = analyticsFigures([{ Date: date, Time: time }]);
      const at = heat.findIndex((n) => n === 1);
      return at === -1 ? null : [Math.floor(at / 24), at % 24];
    };
    return {
      count: days.labels.length,
      mismatches: mismatches.slice(0, 3),
      cells: [
        weekdayCell('۱۴۰۳/۰۵/۰۱', '۰۹:۱۵:۰۰'), // a Monday
        weekdayCell('1403/05/03', '7:05'), // a Wednesday, ASCII digits
        weekdayCell('۱۴۰۳/۱۲/۳۰', '۲۳:۵۹'), // the leap day of 1403, a Thursday
        weekdayCell('۱۴۰۲/۱۲/۳۰', '۱۰:۰۰'), // no such day
        weekdayCell('2024.06.05', '۱۰:۰۰'), // not Jalali date text
        weekdayCell('۱۴۰۳/۰۵/۰۱', '۲۴:۰۰'), // no such hour
      ],
      open: analyticsFigures([{ Date: '۱۴۰۳/۰۵/۰۳' }], { from: '۱۴۰۳/۰۵/۰۱', to: '' }).days,
      reversed: analyticsFigures([{ Date: '۱۴۰۳/۰۵/۰۳' }], { from: '۱۴۰۳/۰۵/۰۲', to: '۱۴۰۳/۰۵/۰۱' }).days,
    };
  });
  assert.deepEqual(result, {
    count: 3653, // ten years, three of them (1395, 1399, 1403) leap years
    mismatches: [],
    cells: [[2, 9], [4, 7], [5, 23], null, null, null],
    open: { labels: ['01', '02', '03'].map((d) => persian('1403/05/' + d)), counts: [0, 0, 1] },
    reversed: { labels: [], counts: [] },
  });
  assertNoProblems(problems);
  await context.close();
});
