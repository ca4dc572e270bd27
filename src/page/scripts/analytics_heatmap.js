// Calls by weekday (Saturday first) and hour of day: a table whose cells are
// shaded by their count, so the figures themselves are what a screen reader
// reads.
import { HOURS, WEEKDAYS } from './analytics_figures.js';
import { toFarsi, toFarsiGrouped, qs } from './helpers.js';

// The shade of a cell: the brand blue, stronger with the count.
function cellStyle(count, largest) {
  if (count === 0) return '';
  const strength = 0.12 + 0.88 * (count / largest);
  const text = strength > 0.55 ? ';color:#fff' : '';
  return ` style="background-color:rgba(12,140,233,${strength.toFixed(2)})${text}"`;
}

export function renderHeatmap(figures) {
  const { heat } = figures;
  const largest = heat.reduce((most, count) => Math.max(most, count), 0) || 1;
  let html = '<thead><tr><th scope="col" class="px-1 py-1 text-right font-medium">روز / ساعت</th>';
  for (let hour = 0; hour < HOURS; hour++) html += `<th scope="col" class="px-1 py-1 font-medium">${toFarsi(hour)}</th>`;
  html += '</tr></thead><tbody>';
  WEEKDAYS.forEach((name, day) => {
    html += `<tr><th scope="row" class="px-1 py-1 text-right font-medium whitespace-nowrap">${name}</th>`;
    for (let hour = 0; hour < HOURS; hour++) {
      const count = heat[day * HOURS + hour];
      html += `<td class="px-1 py-1 text-center rounded${count === 0 ? ' bg-slate-50' : ''}"${cellStyle(count, largest)}>${count === 0 ? '<span class="sr-only">۰</span>' : toFarsiGrouped(count)}</td>`;
    }
    html += '</tr>';
  });
  qs('#analytics-heatmap').innerHTML = html + '</tbody>';
  qs('#analytics-heatmap-note').textContent =
    figures.placed === figures.calls ? '' : toFarsiGrouped(figures.calls - figures.placed) + ' تماس بدون تاریخ یا ساعت در جدول نیست.';
}
