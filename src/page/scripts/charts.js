// The live chart of each chart key (volume, outcome, channelPerf, dir,
// weekly, size), and the number formats every chart shares.
import { expose } from './globals.js';
import { qs, toFarsiGrouped } from './helpers.js';

export const charts = {};

// A canvas never carries two live charts: the key's chart goes first.
export function replaceChart(key, canvasId, config) {
  if (charts[key]) charts[key].destroy();
  charts[key] = new Chart(qs('#' + canvasId), config);
}

// Chart numbers in Persian digits. A count axis steps by whole numbers only.
export function countTicks() {
  return { precision: 0, callback: (value) => toFarsiGrouped(value) };
}

export function persianTicks() {
  return { callback: (value) => toFarsiGrouped(value) };
}

// Tooltips: the label as it stands (dates are already Persian text) and the
// value in Persian digits.
export function persianTooltip(title) {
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

expose({ charts });
