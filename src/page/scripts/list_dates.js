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

const DATE_FORM_MESSAGE = 'تاریخ را به شکل ۱۴۰۳/۰۱/۰۱ بنویسید';
// A Gregorian date such as 2026/12/01 would otherwise pass as a Jalali one.
const YEAR_MESSAGE = 'سال تاریخ خورشیدی باید بین ۱۳۰۰ و ۱۵۰۰ باشد';
const REVERSED_MESSAGE = 'تاریخ «از» پس از تاریخ «تا» است؛ هیچ ضبطی در این بازه نیست';

// A typed or picked date: any digits, "/" "-" or "." between the parts, month
// and day without their leading zero. Gives {date} with Jalali date text ('' for
// an empty field), or {problem} with the message for a text that is no date.
function parseJalaliInput(text) {
  const trimmed = normalizeForSearch(text).trim();
  if (trimmed === '') return { date: '' };
  const match = /^(\d{4})[/.-](\d{1,2})[/.-](\d{1,2})$/.exec(trimmed);
  if (!match) return { problem: DATE_FORM_MESSAGE };
  const [year, month, day] = match.slice(1).map(Number);
  if (year < 1300 || year > 1500) return { problem: YEAR_MESSAGE };
  const monthDays = month <= 6 ? 31 : 30;
  if (month < 1 || month > 12 || day < 1 || day > monthDays) return { problem: DATE_FORM_MESSAGE };
  return { date: toFarsi(match[1] + '/' + String(month).padStart(2, '0') + '/' + String(day).padStart(2, '0')) };
}

// Whatever the picker or the keyboard wrote, the field shows Persian digits.
export function showDateFieldInPersian(field) {
  const persian = toFarsi(field.value);
  if (persian !== field.value) field.value = persian;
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
    fromField.value = bounds.from;
    toField.value = bounds.to;
  }
  const from = parseJalaliInput(fromField.value);
  const to = parseJalaliInput(toField.value);
  // Jalali date texts of equal form compare as their dates do.
  const reversed = from.date && to.date && from.date > to.date;
  fromField.setAttribute('aria-invalid', String(from.problem !== undefined || Boolean(reversed)));
  toField.setAttribute('aria-invalid', String(to.problem !== undefined));
  const problem = from.problem ?? to.problem ?? (reversed ? REVERSED_MESSAGE : '');
  const error = qs('#rec-date-error');
  error.textContent = problem;
  error.classList.toggle('hidden', problem === '');
  return { from: from.date ?? '', to: to.date ?? '' };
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

// A rough count of days for Jalali date text, close enough to aim a search.
function roughDayNumber(text) {
  const [year, month, day] = normalizeForSearch(text).split('/').map(Number);
  return Math.floor(year * 365.2422) + (month <= 6 ? (month - 1) * 31 : 186 + (month - 7) * 30) + day;
}

// The Jalali date `days` days after the date text: the day of the text is
// found by the browser's own calendar, aimed by the rough count from today and
// set right by comparing texts (Jalali date texts sort as their dates do).
function jalaliDayAfter(text, days) {
  let offset = roughDayNumber(text) - roughDayNumber(currentToday());
  for (let tries = 0; tries < 40; tries++) {
    const candidate = jalaliDateText(localDayFromToday(offset));
    if (candidate === text) break;
    offset += candidate < text ? 1 : -1;
  }
  return jalaliDateText(localDayFromToday(offset + days));
}

// The picker reads only Latin digits from its field, so it is told the
// field's date itself: it opens at that month, or at today's for a field
// that holds no date.
function aimDatePicker(field) {
  if (typeof jalaliDatepicker === 'undefined') return;
  const shown = parseJalaliInput(field.value);
  let initDate = null;
  if (shown.problem === undefined && shown.date !== '') {
    const [year, month, day] = normalizeForSearch(shown.date).split('/').map(Number);
    initDate = { year, month, day };
  }
  jalaliDatepicker.updateOptions({ ...datePickerOptions(), initDate });
}

// Counts the picker's openings (each focus on a date field opens it).
let pickerOpenings = 0;

// The picker shows itself again 300 ms after it opens, so a Tab or Esc
// sooner than that would see it come back: it is closed again then, unless
// it has been opened anew since.
function closeDatePicker() {
  if (typeof jalaliDatepicker === 'undefined') return;
  jalaliDatepicker.hide();
  const opening = pickerOpenings;
  setTimeout(() => {
    if (opening === pickerOpenings && datePickerIsOpen()) jalaliDatepicker.hide();
  }, 350);
}

// Whether the picker is open on the page.
function datePickerIsOpen() {
  const container = document.querySelector('jdp-container');
  return container !== null && container.style.display !== 'none' && container.style.visibility !== 'hidden';
}

// The date fields by keyboard: the arrow keys up and down move the date a
// day and Page Up and Page Down a month (an empty field starts from today);
// an open calendar follows to the new date's month. Tab and Esc close it.
function dateFieldKeys(event) {
  if (event.key === 'Tab' || event.key === 'Escape') {
    closeDatePicker();
    return;
  }
  const days = { ArrowUp: 1, ArrowDown: -1 }[event.key];
  const months = { PageUp: 1, PageDown: -1 }[event.key];
  if (days === undefined && months === undefined) return;
  const field = event.target;
  const shown = parseJalaliInput(field.value);
  if (shown.problem !== undefined) return;
  event.preventDefault();
  if (shown.date === '') field.value = currentToday();
  else if (days !== undefined) field.value = jalaliDayAfter(shown.date, days);
  else field.value = jalaliMonthAfter(shown.date, months);
  field.dispatchEvent(new Event('input', { bubbles: true }));
  if (datePickerIsOpen()) {
    aimDatePicker(field);
    jalaliDatepicker.show(field);
  }
}

// The same day `months` months on, kept within the month's length (the
// sixth month's 31st a month on is the seventh month's 30th; Esfand counts
// 29 days here, its 30th being only in leap years).
function jalaliMonthAfter(text, months) {
  const [year, month, day] = normalizeForSearch(text).split('/').map(Number);
  const count = year * 12 + (month - 1) + months;
  const newYear = Math.floor(count / 12);
  const newMonth = (count % 12) + 1;
  const longest = newMonth <= 6 ? 31 : newMonth <= 11 ? 30 : 29;
  const first = toFarsi(String(newYear) + '/' + String(newMonth).padStart(2, '0') + '/01');
  return jalaliDayAfter(first, Math.min(day, longest) - 1);
}

// Runs once the picker's script, loaded after the page's, has run. The
// fields' own focus listeners run before the picker's, which listens on the
// page's body, so it opens already aimed.
export function startDatePicker() {
  for (const id of ['#rec-date-from', '#rec-date-to']) {
    qs(id).addEventListener('keydown', dateFieldKeys);
    qs(id).addEventListener('focusin', (event) => {
      pickerOpenings++;
      aimDatePicker(event.target);
    });
    // A date typed while the calendar is open turns it to that month. Only
    // typing: the picker's own writing is no InputEvent.
    qs(id).addEventListener('input', (event) => {
      if (!(event instanceof InputEvent) || !datePickerIsOpen()) return;
      const shown = parseJalaliInput(event.target.value);
      if (shown.problem !== undefined || shown.date === '') return;
      aimDatePicker(event.target);
      jalaliDatepicker.show(event.target);
    });
  }
  if (typeof jalaliDatepicker !== 'undefined') jalaliDatepicker.startWatch(datePickerOptions());
}

// The picker replaces all its options at once, so all of them go again.
export function updateDatePickerToday() {
  if (typeof jalaliDatepicker !== 'undefined') jalaliDatepicker.updateOptions(datePickerOptions());
}
