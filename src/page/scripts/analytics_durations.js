// Calls by duration as a histogram of a few buckets, drawn as a table of
// bars: the counts are the table's text, so a screen reader reads them.
import { DURATION_BUCKETS } from './analytics_figures.js';
import { qs, toFarsi, toFarsiGrouped } from './helpers.js';

export function renderDurationHistogram(figures) {
  const counts = figures.durations;
  const largest = counts.reduce((most, count) => Math.max(most, count), 0) || 1;
  qs('#analytics-durations').innerHTML = DURATION_BUCKETS.map((bucket, k) => {
    const width = ((100 * counts[k]) / largest).toFixed(1);
    const share = figures.calls === 0 ? '0' : ((100 * counts[k]) / figures.calls).toFixed(0);
    return (
      '<tr>' +
      `<th scope="row" class="py-1.5 ps-0 pe-3 text-right font-medium text-slate-600 whitespace-nowrap">${bucket.label}</th>` +
      '<td class="py-1.5 w-full"><div class="h-5 bg-slate-100 rounded">' +
      `<div class="h-5 rounded ${k === 0 ? 'bg-slate-400' : 'bg-emerald-500'}" style="width:${width}%"></div></div></td>` +
      `<td class="py-1.5 ps-3 text-left whitespace-nowrap">${toFarsiGrouped(counts[k])} <span class="text-slate-400">(${toFarsi(share)}٪)</span></td>` +
      '</tr>'
    );
  }).join('');
}
