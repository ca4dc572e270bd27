// Analytics view: four charts over all records, rebuilt at every visit.

// Beyond this many points a chart is drawn without animation: animating tens
// of thousands of bars costs seconds and shows nothing useful.
const ANALYTICS_ANIMATION_LIMIT = 1000;

const ANALYTICS_DIRECTIONS = [
  { marker: '🔵', label: 'ورودی', color: '#0c8ce9' },
  { marker: '🟢', label: 'خروجی', color: '#10b981' },
  { marker: '🔴', label: 'رد شده', color: '#ef4444' },
  { marker: '⚪', label: 'نامشخص', color: '#94a3b8' },
];

// The chart data depends on RECORDS alone, so it is worked out when the
// browser is first idle after the records are in or at the first visit if
// that comes sooner, and reused by every visit until the records change.
let analyticsData = null;

function prepareAnalyticsData() {
  if (analyticsData === null) analyticsData = computeAnalyticsData();
  return analyticsData;
}

// Called once the records are in and the first view is drawn.
function prepareAnalyticsWhenIdle() {
  if (typeof requestIdleCallback === 'function') requestIdleCallback(prepareAnalyticsData);
}

function channelBarLabel(channel) {
  const cut = channel.indexOf('(');
  return (cut === -1 ? channel : channel.slice(0, cut)).trim();
}

function computeAnalyticsData() {
  // Counted in an object without prototype: its key order (integer-like
  // channels ascending first, then the rest in order of first appearance) is
  // the bar order, and a channel named "__proto__" stays an ordinary key.
  const perChannel = Object.create(null);
  const perDir = Object.create(null);
  for (const d of ANALYTICS_DIRECTIONS) perDir[d.marker] = 0;
  const perDate = new Map();
  const sizePoints = new Array(RECORDS.length);
  for (let i = 0; i < RECORDS.length; i++) {
    const r = RECORDS[i];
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
  const positions = Array.from({ length: RECORDS.length }, (_, i) => i + 1);
  const sizeLabels = RECORDS.length === 0 ? [] : toFarsi(positions.join(' ')).split(' ');
  const channels = Object.keys(perChannel);
  // Sorted by UTF-16 code units, which is chronological for Jalali date text.
  const dates = [...perDate.keys()].sort();
  return {
    channels,
    channelLabels: channels.map(channelBarLabel),
    channelCounts: channels.map((c) => perChannel[c]),
    dirCounts: ANALYTICS_DIRECTIONS.map((d) => perDir[d.marker]),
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

function channelChartOptions(data) {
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

function attachAnalyticsHandlers() {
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

// Beyond this many bars a chart fills its bars in runs of one colour. A run is
// kept short: one path of thousands of overlapping outlines rasterises far
// more slowly than a few hundred fills of a few hundred outlines each.
const ANALYTICS_BATCH_LIMIT = 1000;
const ANALYTICS_BARS_PER_FILL = 256;

// A stand-in drawing context for BarElement.draw: it passes the bar's outline
// on to the real context as a new sub-path and drops the per-bar save, fill
// and restore, so that many bars of one colour are filled in one call.
function barOutlineRecorder(ctx) {
  let fresh = true; // the next command opens a new sub-path
  return {
    save() {},
    restore() {},
    fill() {},
    set fillStyle(_) {},
    beginPath() {
      fresh = true;
    },
    moveTo(x, y) {
      ctx.moveTo(x, y);
      fresh = false;
    },
    lineTo(x, y) {
      if (fresh) ctx.moveTo(x, y);
      else ctx.lineTo(x, y);
      fresh = false;
    },
    arc(x, y, r, start, end, counterclockwise) {
      // Without this move the arc would join the previous bar's outline.
      if (fresh) ctx.moveTo(x + r * Math.cos(start), y + r * Math.sin(start));
      ctx.arc(x, y, r, start, end, counterclockwise);
      fresh = false;
    },
    rect(x, y, w, h) {
      ctx.rect(x, y, w, h);
      fresh = true;
    },
    closePath() {
      ctx.closePath();
    },
  };
}

// With far more bars than pixel columns, bars overlap many times over: of the
// borderless bars of one colour whose centres fall on the same pixel column
// the longest covers the others, but for less than a pixel at its sides, so
// only it is drawn. Every bar keeps its element, for the tooltips.
function barsThatShow(meta) {
  const across = meta.iScale.axis === 'y';
  // Per colour, the pixel column's longest bar so far; numbers for keys and a
  // typed array for lengths keep this free of an allocation per bar.
  const longestByColour = new Map();
  const lengths = new Float64Array(meta.data.length);
  const shown = new Uint8Array(meta.data.length).fill(1);
  meta.data.forEach((bar, i) => {
    const options = bar.options;
    if (options.borderWidth) return;
    let longest = longestByColour.get(options.backgroundColor);
    if (longest === undefined) longestByColour.set(options.backgroundColor, (longest = new Map()));
    const column = Math.round(across ? bar.y : bar.x);
    lengths[i] = Math.abs(across ? bar.x - bar.base : bar.base - bar.y);
    const best = longest.get(column);
    if (best === undefined) {
      longest.set(column, i);
    } else if (lengths[i] > lengths[best]) {
      shown[best] = 0;
      longest.set(column, i);
    } else {
      shown[i] = 0;
    }
  });
  return shown;
}

// Chart.js fills every bar on its own (save, path, fill, restore): for tens of
// thousands of bars that is most of the drawing time. This plugin lets each
// bar lay out its own outline as usual, but fills runs of bars of the same
// colour together. Bars with a border keep the library's own drawing.
const batchedBarsPlugin = {
  id: 'batchedBars',
  beforeDatasetDraw(chart, args) {
    const { meta } = args;
    if (meta.type !== 'bar' || meta.data.length <= ANALYTICS_BATCH_LIMIT) return true;
    const ctx = chart.ctx;
    const recorder = barOutlineRecorder(ctx);
    let colour = null;
    let run = 0;
    const fillRun = () => {
      if (colour !== null) ctx.fill();
      colour = null;
    };
    ctx.save();
    // The dataset's clip, as the library applies it around its own drawing.
    const clip = meta._clip;
    if (!clip.disabled) {
      const area = chart.chartArea;
      const left = clip.left === false ? 0 : area.left - clip.left;
      const right = clip.right === false ? chart.width : area.right + clip.right;
      const top = clip.top === false ? 0 : area.top - clip.top;
      const bottom = clip.bottom === false ? chart.height : area.bottom + clip.bottom;
      ctx.beginPath();
      ctx.rect(left, top, right - left, bottom - top);
      ctx.clip();
    }
    const shown = barsThatShow(meta);
    meta.data.forEach((bar, i) => {
      if (!shown[i] || bar.hidden || meta.controller.getParsed(i)[meta.vScale.axis] === null) return;
      const options = bar.options;
      if (options.borderWidth) {
        fillRun();
        bar.draw(ctx);
        return;
      }
      if (options.backgroundColor !== colour || ++run % ANALYTICS_BARS_PER_FILL === 0) {
        fillRun();
        colour = options.backgroundColor;
        ctx.fillStyle = colour;
        ctx.beginPath();
      }
      bar.draw(recorder);
    });
    fillRun();
    ctx.restore();
    return false;
  },
};

// For every bar that stands on the value axis's zero line the library asks
// the axis for that line's width, each time building a fresh option resolver:
// for tens of thousands of bars the most costly part of an update. The answer
// depends only on the axis's ticks, so each axis keeps it from one layout to
// the next.
const gridLineWidthCachePlugin = {
  id: 'gridLineWidthCache',
  afterLayout(chart) {
    for (const scale of Object.values(chart.scales)) {
      const own = Object.getPrototypeOf(scale).getLineWidthForValue;
      const widths = new Map();
      scale.getLineWidthForValue = (value) => {
        if (!widths.has(value)) widths.set(value, own.call(scale, value));
        return widths.get(value);
      };
    }
  },
};

// For every bar the library reads four of the dataset's options through its
// option resolver, a Proxy: for tens of thousands of bars a large share of an
// update. They are the same for every bar, so each update reads them once;
// any other option still comes from the resolver, which stays the prototype.
const BAR_OPTIONS_READ_PER_BAR = ['base', 'minBarLength', 'skipNull', 'maxBarThickness'];
const barOptionsReadOncePlugin = {
  id: 'barOptionsReadOnce',
  beforeDatasetUpdate(chart, { meta }) {
    const controller = meta.controller;
    if (meta.type !== 'bar' || Object.hasOwn(controller, 'updateElements')) return;
    const own = controller.updateElements;
    controller.updateElements = function (...args) {
      const resolver = this.options;
      const values = {};
      for (const key of BAR_OPTIONS_READ_PER_BAR) values[key] = { value: resolver[key], enumerable: true };
      this.options = Object.create(resolver, values);
      try {
        return own.apply(this, args);
      } finally {
        this.options = resolver;
      }
    };
  },
};

function replaceChart(key, canvasId, config) {
  if (charts[key]) charts[key].destroy();
  charts[key] = new Chart(qs('#' + canvasId), config);
}

function renderAnalyticsCharts() {
  if (typeof Chart === 'undefined') return;
  const data = prepareAnalyticsData();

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
      labels: ANALYTICS_DIRECTIONS.map((d) => d.label),
      datasets: [{ data: data.dirCounts.slice(), backgroundColor: ANALYTICS_DIRECTIONS.map((d) => d.color), borderWidth: 0 }],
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
    plugins: [batchedBarsPlugin, gridLineWidthCachePlugin, barOptionsReadOncePlugin],
  });
  if (later) {
    charts.size.data.labels = data.sizeLabels;
    charts.size.data.datasets[0].data = data.sizePoints.slice();
    charts.size.update('none');
  }
}
