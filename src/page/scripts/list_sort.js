// The recordings list's order: by date and time, duration, size, caller or
// called number, either way, or the order of RECORDS (newest first).
import { normalizeForSearch, qs } from './helpers.js';
import { RECORDS, derived, hasDerived, keepDerived } from './records_store.js';

export const REC_SORT_KEYS = ['datetime', 'duration', 'size', 'caller', 'called'];

// An empty key keeps the order of RECORDS.
export let recSort = { key: '', order: 'asc' };

function recSortValue(r, key) {
  switch (key) {
    case 'datetime':
      return (r.Date ?? '') + ' ' + (r.Time ?? '');
    case 'duration':
      return Number(r.Duration) || 0;
    case 'size':
      return Number(r.Size) || 0;
    case 'caller':
      return normalizeForSearch(r.CallerNumber ?? '');
    case 'called':
      return normalizeForSearch(r.CalledNumber ?? '');
    default:
      return 0;
  }
}

// Positions in RECORDS in the chosen order (null for the order of RECORDS);
// equal values keep the order of RECORDS in both directions, so the list
// never shuffles between runs.
export function recordOrder() {
  if (recSort.key === '') return null;
  const { key, order } = recSort;
  // Only the order last asked for is kept.
  const kept = hasDerived('sortOrder') ? derived('sortOrder') : null;
  if (kept !== null && kept.key === key && kept.order === order) return kept.positions;
  const values = RECORDS.map((r) => recSortValue(r, key));
  const sign = order === 'desc' ? -1 : 1;
  const positions = Array.from({ length: RECORDS.length }, (_, i) => i);
  positions.sort((a, b) => {
    const x = values[a];
    const y = values[b];
    if (x < y) return -sign;
    if (x > y) return sign;
    return a - b;
  });
  // Typed, as the positions of a filter run are.
  const typed = Int32Array.from(positions);
  keepDerived('sortOrder', { key, order, positions: typed });
  return typed;
}

// Gives whether the order changed.
export function setRecordingsSort(key, order) {
  const next = key === '' ? { key: '', order: 'asc' } : { key, order: order === 'desc' ? 'desc' : 'asc' };
  if (next.key === recSort.key && next.order === recSort.order) return false;
  recSort = next;
  return true;
}

// A header click sorts ascending, a second click descending, a third returns
// to the default order.
export function nextSortOf(key) {
  if (recSort.key !== key) return [key, 'asc'];
  if (recSort.order === 'asc') return [key, 'desc'];
  return ['', 'asc'];
}

export function showSortState() {
  const value = recSort.key === '' ? '' : recSort.key + ':' + recSort.order;
  qs('#rec-sort').value = value;
  document.querySelectorAll('#page-recordings th[data-sort]').forEach((th) => {
    const sorted = th.dataset.sort === recSort.key;
    th.setAttribute('aria-sort', sorted ? (recSort.order === 'asc' ? 'ascending' : 'descending') : 'none');
    th.querySelector('.sort-mark').textContent = sorted ? (recSort.order === 'asc' ? '▲' : '▼') : '';
  });
}
