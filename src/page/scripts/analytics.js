// Analytics view, rebuilt at every visit: the figures over the records that
// the recordings list's filters pass (calls by weekday and hour, per channel,
// per day and by duration), then four charts over all records, or over the
// filtered ones when the user has them follow the filters.
import { analyticsFigures } from './analytics_figures.js';
import { attachChannelTableHandlers, renderChannelTable } from './analytics_channels.js';
import { renderDailyChart } from './analytics_daily.js';
import { renderDurationHistogram } from './analytics_durations.js';
import { renderHeatmap } from './analytics_heatmap.js';
import { describePartCharts } from './analytics_part_labels.js';
import { filtersSet, scopeRange, scopeRecords, scopeRecordsInStoreOrder, scopeText } from './analytics_scope.js';
import { BAR_SPEEDUP_PLUGINS } from './bar_chart_speedups.js';
import { charts, countTicks, persianTicks, persianTooltip, replaceChart } from './charts.js';
import { DIRECTIONS } from './directions.js';
import { expose } from './globals.js';
import { qs, toFarsi } from './helpers.js';
import { RECORDS, derived, onRecords } from './records_store.js';
import { currentPage, registerView } from './shell.js';

// Beyond this many points a chart is drawn without animation: animating tens
// of thousands of bars costs seconds and shows nothing useful.
const ANALYTICS_ANIMATION_LIMIT = 1000;

// The chart data and the figures over all records depend on RECORDS alone,
// so they are worked out when the browser is first idle after the records
// are in or at the first visit if that comes sooner, and kept by the records
// store until they change. Those over filtered records are worked out at
// each visit: the filters change with no event of the store.
function prepareAnalyticsData(records = RECORDS) {
  return records === RECORDS ? derived('analyticsData', () => computeAnalyticsData(RECORDS)) : computeAnalyticsData(records);
}

function prepareFigures(records = RECORDS) {
  return records === RECORDS ? derived('analyticsFigures', () => analyticsFigures(RECORDS)) : analyticsFigures(records, scopeRange());
}

// Called once the records are in and the first view is drawn.
export function prepareAnalyticsWhenIdle() {
  if (typeof requestIdleCallback === 'function') {
    requestIdleCallback(() => {
      prepareAnalyticsData();
      prepareFigures();
    });
  }
}

function channelBarLabel(channel) {
  const cut = channel.indexOf('(');
  return (cut === -1 ? channel : channel.slice(0, cut)).trim();
}

function computeAnalyticsData(records) {
  // Counted in an object without prototype: its key order (integer-like
  // channels ascending first, then the rest in order of first appearance) is
  // the bar order, and a channel named "__proto__" stays an ordinary key.
  const perChannel = Object.create(null);
  const perDir = Object.create(null);
  for (const d of DIRECTIONS) perDir[d.marker] = 0;
  const perDate = new Map();
  const sizePoints = new Array(records.length);
  for (let i = 0; i < records.length; i++) {
    const r = records[i];
    const channel = r.Channel ?? '';
    perChannel[channel] = (perChannel[channel] ?? 0) + 1;
    const dir = r.Dir ?? '';
    perDir[dir] = (perDir[dir] ?? 0) + 1;
    if (r.Date) perDate.set(r.Date, (perDate.get(r.Date) ?? 0) + 1);
    // Sizes are whole bytes, never negative: Math.round rounds a half upwards.
    sizePoints[i] = { x: i, y: Math.round((r.Size ?? 0) / 1024) };
  }
  // One toFarsi call over all positions instead of one per record: the same
  // texts at a fraction of the cost for tens of thousands of bars.
  const positions = Array.from({ length: records.length }, (_, i) => i + 1);
  const sizeLabels = records.length === 0 ? [] : toFarsi(positions.join(' ')).split(' ');
  const channels = Object.keys(perChannel);
  // Sorted by UTF-16 code units, which is chronological for Jalali date text.
  const dates = [...perDate.keys()].sort();
  return {
    channels,
    channelLabels: channels.map(channelBarLabel),
    channelCounts: channels.map((c) => perChannel[c]),
    dirCounts: DIRECTIONS.map((d) => perDir[d.marker]),
    dateLabels: dates,
    dateCounts: dates.map((d) => perDate.get(d)),
    sizeLabels,
    sizePoints,
  };
}

// Settings shared by the three charts with axes; `ticks` formats the value
// axis in Persian digits.
function analyticsAxesOptions(points, ticks) {
  return {
    responsive: true,
    maintainAspectRatio: false,
    animation: points > ANALYTICS_ANIMATION_LIMIT ? false : undefined,
    plugins: { legend: { display: false }, tooltip: persianTooltip() },
    scales: {
      x: { grid: { display: false } },
      y: { beginAtZero: true, grid: { color: '#f1f5f9' }, ticks },
    },
  };
}

// Beyond this many channels their bars lie across, one line per channel, in
// a box that grows with them and scrolls: upright bars would be slivers with
// labels on top of each other.
const CHANNEL_UPRIGHT_LIMIT = 8;
const CHANNEL_BAR_PITCH_PX = 36;
// Lying across, the canvas keeps the height of the box's view and shows the
// channels scrolled to, this many at a time: a canvas as tall as hundreds of
// channels would cost a large share of the view's drawing time.
const CHANNELS_IN_VIEW = 7;

export function channelChartOptions(data) {
  const across = data.channels.length > CHANNEL_UPRIGHT_LIMIT;
  // Several channels can share a bar label; the tooltip names the bar's own.
  const title = (items) => items.map((item) => data.channels[item.dataIndex] || '—');
  const options = analyticsAxesOptions(data.channels.length, countTicks());
  options.plugins.tooltip = persianTooltip(title);
  qs('#channel-chart-box').style.height = across ? Math.max(288, data.channels.length * CHANNEL_BAR_PITCH_PX) + 'px' : '';
  if (!across) return options;
  // A loop, not Math.max(...counts): a folder may hold more channels than a
  // call takes arguments.
  const largestCount = data.channelCounts.reduce((largest, count) => Math.max(largest, count), 0);
  options.indexAxis = 'y';
  options.scales = {
    // The value axis spans the largest count of all channels, not only of
    // those in view, so that bars stay comparable while scrolling.
    x: { beginAtZero: true, suggestedMax: largestCount, grid: { color: '#f1f5f9' }, ticks: countTicks() },
    y: { grid: { display: false }, ...channelsInView(data.channels.length) },
  };
  return options;
}

// The channels in view, as the channel axis's bounds, from how far the box
// is scrolled: the box's whole scroll range spans every first channel there
// can be.
function channelsInView(count) {
  const scroller = qs('#channel-chart-scroller');
  const range = scroller.scrollHeight - scroller.clientHeight;
  const last = Math.max(0, count - CHANNELS_IN_VIEW);
  const first = range <= 0 ? 0 : Math.min(last, Math.max(0, Math.round((scroller.scrollTop / range) * last)));
  return { min: first, max: first + CHANNELS_IN_VIEW - 1 };
}

function showChannelsScrolledTo() {
  const chart = charts.channelPerf;
  if (!chart || chart.options.indexAxis !== 'y') return;
  const bounds = channelsInView(chart.data.labels.length);
  if (chart.options.scales.y.min === bounds.min) return;
  Object.assign(chart.options.scales.y, bounds);
  chart.update('none');
}

// The user's choice of whether the four charts follow the filters; until they
// make one, the charts follow whenever a filter is set.
let followChoice = null;

function partChartsFollow() {
  return followChoice ?? filtersSet();
}

export function attachAnalyticsHandlers() {
  registerView('analytics', renderAnalyticsCharts);
  attachChannelTableHandlers();
  qs('#analytics-follow').addEventListener('change', (event) => {
    followChoice = event.target.checked;
    renderPartCharts();
  });
  onRecords('redraw', () => {
    if (currentPage === 'analytics') renderAnalyticsCharts();
  });
  let frame = 0;
  qs('#channel-chart-scroller').addEventListener(
    'scroll',
    () => {
      if (frame) return;
      frame = requestAnimationFrame(() => {
        frame = 0;
        showChannelsScrolledTo();
      });
    },
    { passive: true }
  );
}

// Each figure's line naming the records it shows.
function showScope(kind, text) {
  document.querySelectorAll(`[data-analytics-scope="${kind}"]`).forEach((line) => {
    line.textContent = text;
  });
}

export function renderAnalyticsCharts() {
  const figures = prepareFigures(scopeRecords());
  showScope('filtered', scopeText(figures.calls));
  renderHeatmap(figures);
  renderChannelTable(figures);
  renderDailyChart(figures);
  renderDurationHistogram(figures);
  renderPartCharts();
}

// The four charts, over all records or, following the filters, over the
// records they pass.
function renderPartCharts() {
  const follow = partChartsFollow();
  qs('#analytics-follow').checked = follow;
  const records = follow ? scopeRecordsInStoreOrder() : RECORDS;
  const data = prepareAnalyticsData(records);
  showScope('part', scopeText(records.length, follow));
  describePartCharts(data);
  if (typeof Chart === 'undefined') return;

  replaceChart('channelPerf', 'channelPerfChart', {
    type: 'bar',
    data: {
      labels: data.channelLabels,
      datasets: [{ label: 'مکالمات', data: data.channelCounts.slice(), backgroundColor: '#0c8ce9', borderRadius: 6, barThickness: 28 }],
    },
    options: channelChartOptions(data),
  });

  replaceChart('dir', 'dirChart', {
    type: 'doughnut',
    data: {
      labels: DIRECTIONS.map((d) => d.label),
      datasets: [{ data: data.dirCounts.slice(), backgroundColor: DIRECTIONS.map((d) => d.color), borderWidth: 0 }],
    },
    options: {
      responsive: true,
      maintainAspectRatio: false,
      cutout: '60%',
      plugins: {
        legend: { position: 'bottom', labels: { boxWidth: 12, usePointStyle: true, padding: 16 } },
        tooltip: persianTooltip(),
      },
    },
  });

  replaceChart('weekly', 'weeklyChart', {
    type: 'line',
    data: {
      labels: data.dateLabels,
      datasets: [
        {
          label: 'مکالمات',
          data: data.dateCounts.slice(),
          borderColor: '#8b5cf6',
          backgroundColor: 'rgba(139,92,246,0.1)',
          fill: true,
          tension: 0.4,
          // A monotone curve never bends beyond its points, so it never
          // shows fewer calls between two dates than either has.
          cubicInterpolationMode: 'monotone',
          borderWidth: 2,
          pointRadius: 3,
        },
      ],
    },
    options: analyticsAxesOptions(data.dateCounts.length, countTicks()),
  });

  // One bar per record: tens of thousands in a large folder. The points are
  // handed over already parsed ({x: label index, y: KB}), and only a sample
  // of the labels is measured to lay out the axis.
  const sizeOptions = analyticsAxesOptions(data.sizePoints.length, persianTicks());
  sizeOptions.parsing = false;
  sizeOptions.normalized = true;
  sizeOptions.scales.x.ticks = { sampleSize: 100 };
  // Without animation the bars are given to the chart after it is made, in an
  // update of mode "none": the first update of a new chart works out an
  // animation for every bar even when animation is off, and mode "none" sets
  // each bar's geometry directly instead.
  const later = data.sizePoints.length > ANALYTICS_ANIMATION_LIMIT;
  replaceChart('size', 'sizeChart', {
    type: 'bar',
    data: {
      labels: later ? [] : data.sizeLabels,
      datasets: [
        {
          label: 'اندازه (KB)',
          data: later ? [] : data.sizePoints.slice(),
          backgroundColor: '#10b981',
          borderRadius: 6,
          barThickness: 16,
          // One dataset: each bar sits at its category's centre either way,
          // and not grouping saves the library a stack lookup per bar.
          grouped: false,
        },
      ],
    },
    options: sizeOptions,
    plugins: [...BAR_SPEEDUP_PLUGINS],
  });
  if (later) {
    charts.size.data.labels = data.sizeLabels;
    charts.size.data.datasets[0].data = data.sizePoints.slice();
    charts.size.update('none');
  }
}

expose({ renderAnalyticsCharts, channelChartOptions, analyticsFigures });
