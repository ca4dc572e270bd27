// Calls per day over the range shown, days without calls drawn at zero, as a
// straight line through the counts (a curve would dip below them). The
// canvas carries a summary for screen readers and a table below holds every day.
import { countTicks, persianTooltip, replaceChart } from './charts.js';
import { qs, toFarsiGrouped } from './helpers.js';

// Beyond this many days the points are not marked and nothing animates.
const MARKED_DAYS = 62;

function summary({ labels, counts }) {
  if (labels.length === 0) return 'تماسی با تاریخ در این بازه نیست';
  const total = counts.reduce((sum, n) => sum + n, 0);
  const empty = counts.filter((n) => n === 0).length;
  const busiest = counts.reduce((best, n, k) => (n > counts[best] ? k : best), 0);
  return (
    `تماس‌ها در ${toFarsiGrouped(labels.length)} روز از ${labels[0]} تا ${labels.at(-1)}: ` +
    `${toFarsiGrouped(total)} تماس، ${toFarsiGrouped(empty)} روز بدون تماس، ` +
    `بیشترین ${toFarsiGrouped(counts[busiest])} تماس در ${labels[busiest]}`
  );
}

export function renderDailyChart(figures) {
  const { labels, counts } = figures.days;
  const canvas = qs('#dailyChart');
  canvas.setAttribute('aria-label', summary(figures.days));
  qs('#analytics-daily-table').innerHTML = labels
    .map((label, k) => `<tr><th scope="row" class="px-3 py-1 text-right font-medium">${label}</th><td class="px-3 py-1">${toFarsiGrouped(counts[k])}</td></tr>`)
    .join('');
  if (typeof Chart === 'undefined') return;
  const many = labels.length > MARKED_DAYS;
  replaceChart('daily', 'dailyChart', {
    type: 'line',
    data: {
      labels,
      datasets: [
        {
          label: 'تماس‌ها',
          data: counts.slice(),
          borderColor: '#0c8ce9',
          backgroundColor: 'rgba(12,140,233,0.1)',
          fill: true,
          tension: 0,
          borderWidth: 2,
          pointRadius: many ? 0 : 3,
        },
      ],
    },
    options: {
      responsive: true,
      maintainAspectRatio: false,
      animation: many ? false : undefined,
      interaction: { mode: 'index', intersect: false },
      plugins: { legend: { display: false }, tooltip: persianTooltip() },
      scales: {
        x: { grid: { display: false }, ticks: { autoSkip: true, maxRotation: 0 } },
        y: { beginAtZero: true, grid: { color: '#f1f5f9' }, ticks: countTicks() },
      },
    },
  });
}
