// The dashboard: four totals, calls per date, calls per direction and the
// latest six recordings. Drawn from the figures the server sent with the
// page data until the records arrive, then from the records.
import { charts, countTicks, persianTooltip } from './charts.js';
import { DIRECTIONS } from './directions.js';
import { expose } from './globals.js';
import { formatSize, normalizeForSearch, qs, toFarsiGrouped } from './helpers.js';
import { markPlayingRow } from './media_session.js';
import { SERVED_FIGURES } from './page_data.js';
import { RECORDS, derived, keepDerived, onRecords, recordsArrived } from './records_store.js';
import { currentPage, registerView } from './shell.js';
import { recentCard, recentRow } from './templates.js';
import { currentToday, onTodayChange } from './today.js';

const RECENT_COUNT = 6;
// Above this many records the charts skip their entry animation.
const LARGE_DATA_SET = 2000;

// What the dashboard shows of the served figures, made on the first render
// before the records arrive; what it shows of the records is kept by the
// records store until they change.
let figuresSummary = null;
// Set when the records that arrived are those whose served figures the
// dashboard was drawn from: the next render would draw the same again.
let dashboardStillCurrent = false;

function summarizeRecords() {
  if (!recordsArrived && SERVED_FIGURES !== null) {
    figuresSummary ??= dashboardSummaryOf(countsOfServedFigures(SERVED_FIGURES));
    return figuresSummary;
  }
  return derived('dashboardSummary', () => dashboardSummaryOf(countsOfRecords()));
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
    markerCounts: DIRECTIONS.map((direction) => perDir.get(direction.marker) ?? 0),
    recentRows: recent.map(recentRow).join(''),
    recentCards: recent.map(recentCard).join(''),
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

export function renderDashboard() {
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
  markPlayingRow();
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
      labels: DIRECTIONS.map((direction) => direction.label),
      datasets: [{
        data: summary.markerCounts.slice(),
        backgroundColor: DIRECTIONS.map((direction) => direction.color),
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

export function attachDashboardHandlers() {
  registerView('dashboard', renderDashboard);
  onTodayChange(refreshTodayTotal);
  // Drawn from the served figures, the dashboard keeps them when the records
  // that arrive are those very ones: drawing them would draw the same again.
  onRecords('arrive', ({ sameAsFigures }) => {
    if (sameAsFigures && figuresSummary !== null) {
      keepDerived('dashboardSummary', figuresSummary);
      dashboardStillCurrent = true;
    }
  });
  onRecords('forget', () => {
    dashboardStillCurrent = false;
  });
  // Hidden, its rows, which name records by their old positions, go at once.
  onRecords('redraw', () => {
    if (currentPage === 'dashboard') {
      renderDashboard();
      return;
    }
    qs('#recent-table').innerHTML = '';
    qs('#recent-cards').innerHTML = '';
  });
}

expose({ renderDashboard, renderVolumeChart, renderOutcomeChart, formatTotalSize });
