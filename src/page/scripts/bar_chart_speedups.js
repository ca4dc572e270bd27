// Plugins that let Chart.js draw bar charts of tens of thousands of bars (the
// size of every recording) in a fraction of its own time, with the same look.
import { expose } from './globals.js';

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

export const BAR_SPEEDUP_PLUGINS = [batchedBarsPlugin, gridLineWidthCachePlugin, barOptionsReadOncePlugin];

expose({ batchedBarsPlugin, gridLineWidthCachePlugin, barOptionsReadOncePlugin });
