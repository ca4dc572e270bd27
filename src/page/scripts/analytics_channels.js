// Calls per channel as a table: calls, total and average talk time and the
// share of missed calls, with each channel's full name; sorted by any column
// and, when there are many channels, searched by name.
import { escapeForHTML } from './templates.js';
import { normalizeForSearch, qs, toFarsi, toFarsiGrouped } from './helpers.js';

// From this many channels on, the search box shows.
const SEARCH_FROM = 10;

// Column key → how rows compare; names as text, the rest as numbers.
const COLUMNS = {
  channel: (a, b) => (a.channel < b.channel ? -1 : a.channel > b.channel ? 1 : 0),
  calls: (a, b) => a.calls - b.calls,
  talk: (a, b) => a.talk - b.talk,
  average: (a, b) => a.average - b.average,
  missedShare: (a, b) => a.missed / a.calls - b.missed / b.calls,
};

const state = { key: 'calls', descending: true, query: '', rows: [] };

// Seconds as h:mm:ss, or m:ss under an hour, in Persian digits.
export function talkTimeText(seconds) {
  const whole = Math.round(seconds);
  const h = Math.floor(whole / 3600);
  const m = Math.floor((whole % 3600) / 60);
  const s = whole % 60;
  const two = (n) => (n < 10 ? '0' : '') + n;
  return toFarsi(h > 0 ? h + ':' + two(m) + ':' + two(s) : m + ':' + two(s));
}

function percentText(part, whole) {
  return toFarsi(whole === 0 ? '0' : ((100 * part) / whole).toFixed(1).replace(/\.0$/, '')) + '٪';
}

function rowHTML(row) {
  const name = row.channel === '' ? '—' : escapeForHTML(row.channel);
  return (
    '<tr class="border-t border-slate-100">' +
    `<th scope="row" class="px-3 py-2 text-right font-medium text-slate-900 break-words"><bdi>${name}</bdi></th>` +
    `<td class="px-3 py-2">${toFarsiGrouped(row.calls)}</td>` +
    `<td class="px-3 py-2">${talkTimeText(row.talk)}</td>` +
    `<td class="px-3 py-2">${talkTimeText(row.average)}</td>` +
    `<td class="px-3 py-2">${percentText(row.missed, row.calls)}</td>` +
    '</tr>'
  );
}

function drawRows() {
  const query = normalizeForSearch(state.query).trim();
  const compare = COLUMNS[state.key];
  const sign = state.descending ? -1 : 1;
  const rows = state.rows
    .filter((row) => query === '' || normalizeForSearch(row.channel).includes(query))
    .sort((a, b) => sign * compare(a, b) || COLUMNS.channel(a, b));
  qs('#analytics-channels-body').innerHTML =
    rows.length === 0 ? '<tr><td colspan="5" class="px-3 py-6 text-center text-slate-400">کانالی یافت نشد</td></tr>' : rows.map(rowHTML).join('');
  document.querySelectorAll('#analytics-channels th[data-column]').forEach((th) => {
    const sorted = th.dataset.column === state.key;
    th.setAttribute('aria-sort', sorted ? (state.descending ? 'descending' : 'ascending') : 'none');
    th.querySelector('.sort-mark').textContent = sorted ? (state.descending ? '▼' : '▲') : '';
  });
}

export function renderChannelTable(figures) {
  state.rows = figures.channels;
  const many = state.rows.length >= SEARCH_FROM;
  qs('#analytics-channel-search-box').classList.toggle('hidden', !many);
  if (!many) state.query = '';
  qs('#analytics-channel-search').value = state.query;
  drawRows();
}

export function attachChannelTableHandlers() {
  document.querySelectorAll('#analytics-channels th[data-column] button').forEach((button) => {
    button.addEventListener('click', () => {
      const key = button.closest('th').dataset.column;
      // A new column starts with its largest values, names from the start of the alphabet.
      state.descending = key === state.key ? !state.descending : key !== 'channel';
      state.key = key;
      drawRows();
    });
  });
  qs('#analytics-channel-search').addEventListener('input', (event) => {
    state.query = event.target.value;
    drawRows();
  });
}
