// The dashboard: four totals, calls per date, calls per direction and the
// latest six recordings.

const OUTCOME_SLICES = [
  { marker: '🔵', label: 'ورودی', color: '#0c8ce9' },
  { marker: '🟢', label: 'خروجی', color: '#10b981' },
  { marker: '🔴', label: 'رد شده', color: '#ef4444' },
  { marker: '⚪', label: 'نامشخص', color: '#94a3b8' },
];
const RECENT_COUNT = 6;
// Above this many records the charts skip their entry animation.
const LARGE_DATA_SET = 2000;

// Everything the dashboard derives from RECORDS is computed on the first
// render and reused until the records change (live_updates.js forgets it).
let dashboardSummary = null;
// Set when the records that arrived are those whose served figures the
// dashboard was drawn from: the next render would draw the same again.
let dashboardStillCurrent = false;

// The figures the server wrote into the page for the list it was made with
// (catalogue/dashboard_figures.hpp): the dashboard is drawn from them before
// the records arrive. Null when the page holds none.
const SERVED_FIGURES = servedDashboardFigures();

function servedDashboardFigures() {
  const pairs = (list) => Array.isArray(list)
    && list.every((pair) => Array.isArray(pair) && typeof pair[0] === 'string' && Number.isInteger(pair[1]));
  try {
    const figures = JSON.parse(qs('#dashboard-figures')?.textContent ?? '');
    const counts = [figures.version, figures.total, figures.storage, figures.channels];
    if (counts.every(Number.isInteger) && pairs(figures.dates) && pairs(figures.dirs) && Array.isArray(figures.recent)) {
      return figures;
    }
  } catch {
    // Not figures: the dashboard waits for the records.
  }
  return null;
}

function summarizeRecords() {
  if (dashboardSummary) return dashboardSummary;
  dashboardSummary = dashboardSummaryOf(
    !recordsArrived && SERVED_FIGURES !== null ? countsOfServedFigures(SERVED_FIGURES) : countsOfRecords(),
  );
  return dashboardSummary;
}

function countsOfRecords() {
  let storage = 0;
  const channels = new Set();
  const perDate = new Map();
  const perDir = new Map();
  for (const rec of RECORDS) {
    storage += Number(rec.Size) || 0;
    channels.add(rec.Channel ?? '');
    const date = rec.Date ?? '';
    if (date !== '') perDate.set(date, (perDate.get(date) || 0) + 1);
    const dir = rec.Dir ?? '';
    perDir.set(dir, (perDir.get(dir) || 0) + 1);
  }
  return { total: RECORDS.length, storage, channels: channels.size, perDate, perDir, recent: RECORDS.slice(0, RECENT_COUNT) };
}

function countsOfServedFigures(figures) {
  return {
    total: figures.total,
    storage: figures.storage,
    channels: figures.channels,
    perDate: new Map(figures.dates),
    perDir: new Map(figures.dirs),
    recent: figures.recent.slice(0, RECENT_COUNT),
  };
}

function dashboardSummaryOf({ total, storage, channels, perDate, perDir, recent }) {
  // Default sort compares character codes: chronological for Jalali date text.
  const dates = [...perDate.keys()].sort();
  return {
    count: total,
    total: toFarsiGrouped(total),
    storage: formatTotalSize(storage),
    channels: toFarsiGrouped(channels),
    perDate,
    dates,
    dateCounts: dates.map((date) => perDate.get(date)),
    markerCounts: OUTCOME_SLICES.map((slice) => perDir.get(slice.marker) ?? 0),
    recentRows: recent.map(recentRowHTML).join(''),
    recentCards: recent.map(recentCardHTML).join(''),
  };
}

// formatSize with the thousands separated, for a total that can pass 999 MB.
function formatTotalSize(bytes) {
  return formatSize(bytes).replace(/[۰-۹]{4,}/, (digits) => toFarsiGrouped(normalizeForSearch(digits)));
}

// Calls dated today, by the page's today (the browser's date once it is known).
function todayCountText() {
  return toFarsiGrouped(summarizeRecords().perDate.get(currentToday()) ?? 0);
}

function refreshTodayTotal() {
  qs('#stat-today').textContent = todayCountText();
}

// What a latest-recording entry shows; every record value escaped for markup.
function recentEntry(rec) {
  return {
    number: escapeForHTML(rec.CallerNumber || rec.CalledNumber || '—'),
    type: rec.CallerNumber ? 'مبدا' : 'تماس',
    channel: escapeForHTML(rec.Channel ?? ''),
    duration: rec.Duration > 0 ? formatDuration(rec.Duration) : '—',
    when: escapeForHTML(rec.Date ?? '') + ' ' + escapeForHTML(rec.Time ?? ''),
    badge: statusBadge(rec.Dir),
  };
}

function playButtonHTML(idx) {
  return '<button class="text-brand-600 hover:text-brand-700 font-medium text-xs" onclick="openPlayer(' + idx + ')">پخش</button>';
}

function recentRowHTML(rec, idx) {
  const e = recentEntry(rec);
  return '<tr data-record="' + idx + '">'
    + '<td class="px-5 py-3"><div class="font-medium text-slate-900">' + e.number + '</div>'
    + '<div class="text-xs text-slate-500">' + e.type + '</div></td>'
    + '<td class="px-5 py-3">' + e.channel + '</td>'
    + '<td class="px-5 py-3">' + e.duration + '</td>'
    + '<td class="px-5 py-3">' + e.badge + '</td>'
    + '<td class="px-5 py-3 text-slate-500">' + e.when + '</td>'
    + '<td class="px-5 py-3 text-left">' + playButtonHTML(idx) + '</td>'
    + '</tr>';
}

function recentCardHTML(rec, idx) {
  const e = recentEntry(rec);
  return '<div data-record="' + idx + '" class="border border-slate-200 rounded-lg p-4">'
    + '<div class="flex items-center justify-between mb-3">'
    + '<div class="flex items-center gap-2"><span class="font-medium text-slate-900">' + e.number + '</span>'
    + '<span class="text-xs text-slate-500">' + e.type + '</span>' + e.badge + '</div>'
    + playButtonHTML(idx)
    + '</div>'
    + '<div class="grid grid-cols-2 gap-y-2 gap-x-3 text-sm">'
    + '<div><div class="text-slate-500 text-xs">کانال</div><div class="font-medium">' + e.channel + '</div></div>'
    + '<div><div class="text-slate-500 text-xs">مدت</div><div class="font-medium">' + e.duration + '</div></div>'
    + '<div class="col-span-2"><div class="text-slate-500 text-xs">زمان</div><div class="font-medium">' + e.when + '</div></div>'
    + '</div>'
    + '</div>';
}

function renderDashboard() {
  if (dashboardStillCurrent) {
    dashboardStillCurrent = false;
    if (charts.volume && charts.outcome) return;
  }
  const summary = summarizeRecords();
  qs('#stat-total').textContent = summary.total;
  qs('#stat-storage').textContent = summary.storage;
  qs('#stat-channels').textContent = summary.channels;
  qs('#stat-today').textContent = todayCountText();
  qs('#recent-table').innerHTML = summary.recentRows;
  qs('#recent-cards').innerHTML = summary.recentCards;
  window.markPlayingRow?.();
  renderVolumeChart();
  renderOutcomeChart();
}

function renderVolumeChart() {
  if (charts.volume) charts.volume.destroy();
  delete charts.volume;
  if (typeof Chart === 'undefined') return;
  const summary = summarizeRecords();
  const large = summary.count > LARGE_DATA_SET;
  charts.volume = new Chart(qs('#volumeChart'), {
    type: 'line',
    data: {
      labels: summary.dates.slice(),
      datasets: [{
        label: 'مکالمات',
        // Already in the chart's internal form: x is the label's index.
        data: summary.dateCounts.map((count, index) => ({ x: index, y: count })),
        borderColor: '#0c8ce9',
        backgroundColor: 'rgba(12,140,233,0.08)',
        fill: true,
        tension: 0.35,
        borderWidth: 2,
        pointRadius: 3,
      }],
    },
    options: {
      responsive: true,
      maintainAspectRatio: false,
      parsing: false,
      normalized: true,
      ...(large ? { animation: false } : {}),
      plugins: { legend: { display: false }, tooltip: persianTooltip() },
      scales: {
        // Measuring a sample of the date labels is enough to space them.
        x: { grid: { display: false }, ...(large ? { ticks: { sampleSize: 50 } } : {}) },
        y: { beginAtZero: true, min: 0, grid: { color: '#f1f5f9' }, ticks: countTicks() },
      },
    },
  });
}

function renderOutcomeChart() {
  if (charts.outcome) charts.outcome.destroy();
  delete charts.outcome;
  if (typeof Chart === 'undefined') return;
  const summary = summarizeRecords();
  const large = summary.count > LARGE_DATA_SET;
  charts.outcome = new Chart(qs('#outcomeChart'), {
    type: 'doughnut',
    data: {
      labels: OUTCOME_SLICES.map((slice) => slice.label),
      datasets: [{
        data: summary.markerCounts.slice(),
        backgroundColor: OUTCOME_SLICES.map((slice) => slice.color),
        borderWidth: 0,
        hoverOffset: 6,
      }],
    },
    options: {
      responsive: true,
      maintainAspectRatio: false,
      parsing: false,
      normalized: true,
      ...(large ? { animation: false } : {}),
      cutout: '65%',
      plugins: {
        legend: {
          position: 'bottom',
          labels: { boxWidth: 12, usePointStyle: true, padding: 16 },
        },
        tooltip: persianTooltip(),
      },
    },
  });
}

// Chart numbers in Persian digits. A count axis steps by whole numbers only.
function countTicks() {
  return { precision: 0, callback: (value) => toFarsiGrouped(value) };
}

function persianTicks() {
  return { callback: (value) => toFarsiGrouped(value) };
}

// Tooltips: the label as it stands (dates are already Persian text) and the
// value in Persian digits.
function persianTooltip(title) {
  return {
    callbacks: {
      ...(title ? { title } : {}),
      label: (item) => {
        const value = typeof item.raw === 'object' && item.raw !== null ? item.parsed[item.chart.options.indexAxis === 'y' ? 'x' : 'y'] : item.raw;
        const name = item.dataset.label ? item.dataset.label + ': ' : item.label ? item.label + ': ' : '';
        return name + toFarsiGrouped(value);
      },
    },
  };
}
