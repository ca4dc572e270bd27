// Which records the analytics figures show: those of the recordings list's
// filters, named in one line ("۱٬۲۳۴ تماس · کانال … · از … تا …").
import { directionOf } from './directions.js';
import { toFarsiGrouped } from './helpers.js';
import { ANY_FLAG, appliedFilters, filtersSet } from './list_filter.js';
import { RECORDS, filteredRecordings, recordIndex } from './records_store.js';

// Text the user typed or a channel's name, isolated so that Latin text and
// brackets in it keep their order in the right-to-left line.
const isolated = (text) => '\u2068' + text + '\u2069';

export { filtersSet };

// The list's date bounds, '' for an open end.
export function scopeRange() {
  return { from: appliedFilters.from, to: appliedFilters.to };
}

// The records the filters pass, in any order; all records when none is set.
export function scopeRecords() {
  return filtersSet() ? filteredRecordings : RECORDS;
}

// The same records in the order of RECORDS, for the charts that draw one
// mark per record in that order.
export function scopeRecordsInStoreOrder() {
  if (!filtersSet()) return RECORDS;
  const positions = Int32Array.from(filteredRecordings, recordIndex).sort();
  return Array.from(positions, (i) => RECORDS[i]);
}

// The line that says what a figure shows: its number of calls and each
// filter set, or "all recordings".
export function scopeText(calls, following = true) {
  const parts = [toFarsiGrouped(calls) + ' تماس'];
  if (!following || !filtersSet()) return parts.concat('همه ضبط‌ها').join(' · ');
  const { search, channel, dir, flag, from, to } = appliedFilters;
  if (channel !== '') parts.push('کانال ' + isolated(channel));
  if (dir !== '') parts.push(directionOf(dir).label);
  if (flag !== '') parts.push(flag === ANY_FLAG ? 'دارای پرچم' : 'پرچم ' + flag);
  if (search.trim() !== '') parts.push('جستجو «' + isolated(search.trim()) + '»');
  if (from !== '' && to !== '') parts.push(from + ' تا ' + to);
  else if (from !== '') parts.push('از ' + from);
  else if (to !== '') parts.push('تا ' + to);
  return parts.join(' · ');
}
