// The recordings list's filters: the search text, the channel, the direction,
// the flag and the date range, run over RECORDS in the list's order into the filtered
// list that the records store holds.
import { qs } from './helpers.js';
import { readDateBounds, recordJalaliDates } from './list_dates.js';
import { recordsHolding, recordsHoldingAny, recordSearchTexts, searchQueries } from './list_search.js';
import { recSort, recordOrder } from './list_sort.js';
import { noteOf } from './notes_store.js';
import { RECORDS, derived, recordPositions, setFilteredRecordings } from './records_store.js';

// The texts that the list shows: the search field's "change" event, which
// comes when the field loses focus, finds it unchanged and leaves the list
// alone, so a click that moved the focus reaches the row it was aimed at.
export const appliedControls = { search: '', dates: { from: '', to: '' } };

// The filters of the last run as they were applied (the dates as Jalali date
// text), which the analytics view names and follows.
export const appliedFilters = { search: '', channel: '', dir: '', flag: '', from: '', to: '' };

// The flag filter's choice that passes any flag.
export const ANY_FLAG = '*';

function flagPasses(record, flag) {
  const entry = noteOf(record.Filename);
  if (entry === null || entry.flag === '') return false;
  return flag === ANY_FLAG || entry.flag === flag;
}

// Whether the last run had any filter set.
export function filtersSet() {
  return Object.values(appliedFilters).some((value) => value !== '');
}

// Whether a record's search text holds the query, or the number it is.
function holdsQuery(text, q, number) {
  return text.includes(q) || (number !== undefined && text.includes(number));
}

// The positions in RECORDS, taken from `candidates` in their order (all
// positions in order when null), of the records that pass `filter`. They go
// into a typed array of the largest size needed, which keeps them out of the
// script heap and never grows.
function passingPositions(candidates, filter) {
  const { queries, texts, holds, channel, dir, flag, dates, from, to } = filter;
  const [q, number] = queries;
  const count = candidates === null ? RECORDS.length : candidates.length;
  const passed = new Int32Array(count);
  let found = 0;
  for (let k = 0; k < count; k++) {
    const i = candidates === null ? k : candidates[k];
    const r = RECORDS[i];
    if (holds !== null ? holds[i] === 0 : texts !== null && !holdsQuery(texts[i], q, number)) continue;
    if (channel !== '' && (r.Channel ?? '') !== channel) continue;
    if (dir !== '' && (r.Dir ?? '') !== dir) continue;
    if (flag !== '' && !flagPasses(r, flag)) continue;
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
  return derived('lastFilterRun', () => ({ queries: null, others: null, passed: null }));
}

// Makes the filtered list again from the controls as they stand.
export function runFilters() {
  const search = qs('#rec-search').value;
  const queries = searchQueries(search);
  const q = queries[0];
  const channel = qs('#rec-channel').value;
  const dir = qs('#rec-dir').value;
  const flag = qs('#rec-flag').value;
  const bounds = readDateBounds();
  const texts = q === '' ? null : recordSearchTexts();
  const dates = bounds.from === '' && bounds.to === '' ? null : recordJalaliDates();
  const order = recordOrder();
  const others = [channel, dir, flag, bounds.from, bounds.to, recSort.key, recSort.order].join('\n');
  const last = lastRun();
  // Each form of the query holds a form of the last one: its matches are among the last run's.
  const narrowing = last.passed !== null && last.others === others
    && queries.every((form) => last.queries.some((lastForm) => form.includes(lastForm)));
  const candidates = narrowing ? last.passed : order;
  const count = candidates === null ? RECORDS.length : candidates.length;
  // Many candidates: one pass through the joined texts; few (a narrowed
  // search): each candidate's own text.
  const holds = texts !== null && count > RECORDS.length / 8 ? recordsHoldingAny(queries) : null;
  const passed = passingPositions(candidates, { queries, texts, holds, channel, dir, flag, dates, from: bounds.from, to: bounds.to });
  Object.assign(last, { queries, others, passed });
  Object.assign(appliedFilters, { search, channel, dir, flag, from: bounds.from, to: bounds.to });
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
    const filter = { queries: [' '], texts: recordSearchTexts(), holds, channel: '', dir: '', flag: '', dates: null, from: '', to: '' };
    recordsAt(passingPositions(passingPositions(null, filter), filter));
  };
  // A busy page gets no idle time: the timeout makes sure the work is done
  // before the user is likely to type.
  if (typeof requestIdleCallback === 'function') requestIdleCallback(prepare, { timeout: 1000 });
  else setTimeout(prepare, 0);
}
