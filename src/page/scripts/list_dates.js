// The recordings list's date range: the presets counted from today, the two
// date fields (typed or picked with the Jalali date picker) and each record's
// date as the range compares it.
import { jalaliDateText, localDayFromToday, normalizeForSearch, qs, toFarsi } from './helpers.js';
import { RECORDS, derived } from './records_store.js';
import { currentToday } from './today.js';

const JALALI_DATE_TEXT = /^[۰-۹]{4}\/[۰-۹]{2}\/[۰-۹]{2}$/;

// A record's Date when it is Jalali date text, else null: a date range only
// ever takes records whose date it can place.
export function recordJalaliDates() {
  return derived('jalaliDates', () => RECORDS.map((r) => (JALALI_DATE_TEXT.test(r.Date ?? '') ? r.Date : null)));
}

// A typed or picked date: any digits, "/" "-" or "." between the parts, month
// and day without their leading zero. Gives Jalali date text, '' for an empty
// field, or null when the text is no date.
function parseJalaliInput(text) {
  const trimmed = normalizeForSearch(text).trim();
  if (trimmed === '') return '';
  const match = /^(\d{4})[/.-](\d{1,2})[/.-](\d{1,2})$/.exec(trimmed);
  if (!match) return null;
  const [year, month, day] = match.slice(1).map(Number);
  const monthDays = month <= 6 ? 31 : 30;
  if (month < 1 || month > 12 || day < 1 || day > monthDays) return null;
  return toFarsi(match[1] + '/' + String(month).padStart(2, '0') + '/' + String(day).padStart(2, '0'));
}

// Jalali date text in the digits the date picker writes and reads.
function latinDateText(text) {
  return normalizeForSearch(text);
}

// The first and last date of a preset, as Jalali date text.
function presetBounds(preset) {
  const today = currentToday();
  switch (preset) {
    case 'today':
      return { from: today, to: today };
    case 'yesterday': {
      const yesterday = jalaliDateText(localDayFromToday(-1));
      return { from: yesterday, to: yesterday };
    }
    case 'week':
      return { from: jalaliDateText(localDayFromToday(-6)), to: today };
    case 'month':
      return { from: today.slice(0, 8) + '۰۱', to: today };
    default:
      return { from: '', to: '' };
  }
}

// The bounds the date controls ask for. A preset writes its bounds into the
// two fields; a field that holds no date is marked and left out.
export function readDateBounds() {
  const preset = qs('#rec-date-preset').value;
  const fromField = qs('#rec-date-from');
  const toField = qs('#rec-date-to');
  if (preset !== 'custom') {
    const bounds = presetBounds(preset);
    fromField.value = latinDateText(bounds.from);
    toField.value = latinDateText(bounds.to);
  }
  const from = parseJalaliInput(fromField.value);
  const to = parseJalaliInput(toField.value);
  fromField.setAttribute('aria-invalid', String(from === null));
  toField.setAttribute('aria-invalid', String(to === null));
  qs('#rec-date-error').classList.toggle('hidden', from !== null && to !== null);
  return { from: from ?? '', to: to ?? '' };
}

// Whether the range follows today (a preset counted from it).
export function rangeFollowsToday() {
  const preset = qs('#rec-date-preset').value;
  return preset !== '' && preset !== 'custom';
}

// ---- The date picker ----------------------------------------------------------

// The picker's options; its "today" is the page's, so the two never differ.
function datePickerOptions() {
  const [year, month, day] = normalizeForSearch(currentToday()).split('/').map(Number);
  return {
    persianDigits: true,
    autoReadOnlyInput: false,
    showCloseBtn: true,
    today: { year, month, day },
    zIndex: 60,
  };
}

// Runs once the picker's script, loaded after the page's, has run.
export function startDatePicker() {
  if (typeof jalaliDatepicker !== 'undefined') jalaliDatepicker.startWatch(datePickerOptions());
}

// The picker replaces all its options at once, so all of them go again.
export function updateDatePickerToday() {
  if (typeof jalaliDatepicker !== 'undefined') jalaliDatepicker.updateOptions(datePickerOptions());
}
