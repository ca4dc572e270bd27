// What each of the four overall charts shows, as the text screen readers
// read for its canvas: the figures themselves, summed up where they are many.
import { DIRECTIONS } from './directions.js';
import { qs, toFarsiGrouped } from './helpers.js';

export function describePartCharts(data) {
  const byCount = data.channels.map((channel, k) => [channel, data.channelCounts[k]]).sort((a, b) => b[1] - a[1]);
  const shown = byCount.slice(0, 10).map(([channel, count]) => `${channel || '—'}: ${toFarsiGrouped(count)}`);
  qs('#channelPerfChart').setAttribute(
    'aria-label',
    `تماس‌های ${toFarsiGrouped(data.channels.length)} کانال، پرتماس‌ترین‌ها: ${shown.join('، ')}${byCount.length > 10 ? '، …' : ''}`
  );
  qs('#dirChart').setAttribute('aria-label', DIRECTIONS.map((d, k) => `${d.label}: ${toFarsiGrouped(data.dirCounts[k])}`).join('، '));
  const total = data.dateCounts.reduce((sum, n) => sum + n, 0);
  const busiest = data.dateCounts.reduce((best, n, k) => (n > data.dateCounts[best] ? k : best), 0);
  qs('#weeklyChart').setAttribute(
    'aria-label',
    data.dateLabels.length === 0
      ? 'تماسی با تاریخ نیست'
      : `${toFarsiGrouped(total)} تماس در ${toFarsiGrouped(data.dateLabels.length)} تاریخ از ${data.dateLabels[0]} تا ${data.dateLabels.at(-1)}، ` +
          `بیشترین ${toFarsiGrouped(data.dateCounts[busiest])} تماس در ${data.dateLabels[busiest]}`
  );
  let smallest = Infinity;
  let largest = 0;
  let sum = 0;
  for (const point of data.sizePoints) {
    smallest = Math.min(smallest, point.y);
    largest = Math.max(largest, point.y);
    sum += point.y;
  }
  const files = data.sizePoints.length;
  qs('#sizeChart').setAttribute(
    'aria-label',
    files === 0
      ? 'فایلی نیست'
      : `اندازه ${toFarsiGrouped(files)} فایل به کیلوبایت: کوچک‌ترین ${toFarsiGrouped(smallest)}، بزرگ‌ترین ${toFarsiGrouped(largest)}، میانگین ${toFarsiGrouped(Math.round(sum / files))}`
  );
}
