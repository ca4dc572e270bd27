// The recordings list's filters: the search text, the channel, the direction
// and the date range, run over RECORDS in the list's order into the filtered
// list that the records store holds.
import { normalizeForSearch, qs } from './helpers.js';
import { readDateBounds, recordJalaliDates } from './list_dates.js';
import { recordsHolding, recordSearchTexts } from './list_search.js';
import { recSort, recordOrder } from './list_sort.js';
import { RECORDS, derived, recordPositions, setFilteredRecordings } from './records_store.js';

// The texts that the list shows: the search field's "change" event, which
// comes when the field loses focus, finds it unchanged and leaves the list
// alone, so a click that moved the focus reaches the row it was aimed at.
export const appliedControls = { search: '', dates: { from: '', to: '' } };

// The filters of the last run as they were applied (the dates as Jalali date
// text), which the analytics view names and follows.
export const appliedFilters = { search: '', channel: '', dir: '', from: '', to: '' };

// The positions in RECORDS, taken from `candidates` in their order (all
// positions in order when null), of the records that pass `filter`. They go
// into a typed array of the largest size needed, which keeps them out of the
// script heap and never grows.
function passingPositions(candidates, filter) {
  const { q, texts, holds, channel, dir, dates, from, to } = filter;
  const count = candidates === null ? RECORDS.length : candidates.length;
  const passed = new Int32Array(count);
  let found = 0;
  for (let k = 0; k < count; k++) {
    const i = candidates === null ? k : candidates[k];
    const r = RECORDS[i];
    if (holds !== null ? holds[i] === 0 : texts !== null && !texts[i].includes(q)) continue;
    if (channel !== '' && (r.Channel ?? '') !== channel) continue;
    if (dir !== '' && (r.Dir ?? '') !== dir) continue;
    if (dates !== null) {
      const date = dates[i];
      if (date === null || (from !== '' && date < from) || (to !== '' && date > to)) continue;
    }
    passed[found++] = i;
  }
  return passed.subarray(0, found);
}

function recordsAt(positions) {
  const records = new Array(positions.length);
  for (let k = 0; k < positions.length; k++) records[k] = RECORDS[positions[k]];
  return records;
}

// The last run: its controls and the positions in RECORDS that passed, in
// the list's order. A search typed on from the last one can only narrow it,
// so such a run looks at the last run's records instead of all of them.
function lastRun() {
  return derived('lastFilterRun', () => ({ q: null, others: null, passed: null }));
}

// Makes the filtered list again from the controls as they stand.
export function runFilters() {
  const search = qs('#rec-search').value;
  const q = normalizeForSearch(search);
  const channel = qs('#rec-channel').value;
  const dir = qs('#rec-dir').value;
  const bounds = readDateBounds();
  const texts = q === '' ? null : recordSearchTexts();
  const dates = bounds.from === '' && bounds.to === '' ? null : recordJalaliDates();
  const order = recordOrder();
  const others = [channel, dir, bounds.from, bounds.to, recSort.key, recSort.order].join('\n');
  const last = lastRun();
  const narrowing = last.passed !== null && last.others === others && q.includes(last.q);
  const candidates = narrowing ? last.passed : order;
  const count = candidates === null ? RECORDS.length : candidates.length;
  // Many candidates: one pass through the joined texts; few (a narrowed
  // search): each candidate's own text.
  const holds = texts !== null && count > RECORDS.length / 8 ? recordsHolding(q) : null;
  const passed = passingPositions(candidates, { q, texts, holds, channel, dir, dates, from: bounds.from, to: bounds.to });
  Object.assign(last, { q, others, passed });
  Object.assign(appliedFilters, { search, channel, dir, from: bounds.from, to: bounds.to });
  appliedControls.search = search;
  appliedControls.dates = { from: qs('#rec-date-from').value, to: qs('#rec-date-to').value };
  setFilteredRecordings(recordsAt(passed));
}

// ---- The channel choices ------------------------------------------------------

export function populateChannelFilter() {
  const select = qs('#rec-channel');
  const seen = new Set();
  const fragment = document.createDocumentFragment();
  for (const r of RECORDS) {
    const channel = r.Channel ?? '';
    if (seen.has(channel)) continue;
    seen.add(channel);
    const option = document.createElement('option');
    option.value = channel;
    option.textContent = channel;
    fragment.appendChild(option);
  }
  select.appendChild(fragment);
}

// The channel choices follow the records; a chosen channel stays a choice.
export function refreshChannelFilter() {
  const select = qs('#rec-channel');
  const chosen = select.value;
  while (select.options.length > 1) select.remove(1);
  populateChannelFilter();
  if (chosen !== '' && select.value !== chosen) {
    if (![...select.options].some((option) => option.value === chosen)) {
      const option = document.createElement('option');
      option.value = chosen;
      option.textContent = chosen;
      select.appendChild(option);
    }
    select.value = chosen;
  }
}

// ---- Ready before the first keystroke -----------------------------------------

// Called once the records are in and the first view is drawn.
export function prepareSearchWhenIdle() {
  // Prepared while the page is idle, after the dashboard has been drawn, so
  // that the first keystroke costs what the later ones do.
  const prepare = () => {
    recordSearchTexts();
    recordJalaliDates();
    recordPositions();
    // A filter run over all records and one over the positions it gave
    // (every record passes: their texts join fields with a space), results
    // dropped: the engine compiles the loops of a run now rather than during
    // the first keystroke.
    const holds = recordsHolding(' ');
    const filter = { q: ' ', texts: recordSearchTexts(), holds, channel: '', dir: '', dates: null, from: '', to: '' };
    recordsAt(passingPositions(passingPositions(null, filter), filter));
  };
  // A busy page gets no idle time: the timeout makes sure the work is done
  // before the user is likely to type.
  if (typeof requestIdleCallback === 'function') requestIdleCallback(prepare, { timeout: 1000 });
  else setTimeout(prepare, 0);
}
