// Small helpers shared by every view: element lookup, number and size
// formatting in Persian digits, search folding, Jalali dates and the toast.
import { expose } from './globals.js';

export function qs(selector) {
  return document.querySelector(selector);
}

const PERSIAN_DIGITS = '۰۱۲۳۴۵۶۷۸۹';
// The Persian decimal separator (U+066B), as the speed choices write it.
const DECIMAL_SEPARATOR = '٫';

// Long texts (the search texts of all records joined, the labels of a chart
// of every record) go through a table of character codes in one typed-array
// pass, many times cheaper than a callback for each of hundreds of thousands
// of characters; short ones through a regular expression.
const LONG_TEXT = 256;
const CODE_TABLE_SIZE = 0x0700;
const UTF16 = new TextDecoder('utf-16le');

function codeTable(pairs) {
  const table = new Uint16Array(CODE_TABLE_SIZE);
  for (let code = 0; code < CODE_TABLE_SIZE; code++) table[code] = code;
  for (const [from, to] of pairs) table[from.charCodeAt(0)] = to.charCodeAt(0);
  return table;
}

function mapCodes(text, table) {
  const codes = new Uint16Array(text.length);
  for (let i = 0; i < text.length; i++) {
    const code = text.charCodeAt(i);
    codes[i] = code < CODE_TABLE_SIZE ? table[code] : code;
  }
  return UTF16.decode(codes);
}

const TO_PERSIAN_DIGITS = codeTable([...PERSIAN_DIGITS].map((digit, d) => [String(d), digit]));

export function toFarsi(s) {
  const text = String(s);
  if (text.length >= LONG_TEXT) return mapCodes(text, TO_PERSIAN_DIGITS);
  return text.replace(/[0-9]/g, (digit) => PERSIAN_DIGITS[digit]);
}

// Both divisions are by powers of two and therefore exact, so toFixed and
// Math.round see the true quotient and round an exact half upwards.
export function formatSize(bytes) {
  const n = Number(bytes) || 0;
  if (n >= 1048576) return toFarsi((n / 1048576).toFixed(1)).replace('.', DECIMAL_SEPARATOR) + ' MB';
  if (n >= 1024) return toFarsi(Math.round(n / 1024)) + ' KB';
  return toFarsi(n) + ' B';
}

// Minutes run past 59; there is no hours field. Values that are not a
// finite positive number (missing, NaN, an endless stream) read as zero.
export function formatDuration(s) {
  const n = Number(s);
  const seconds = Number.isFinite(n) && n > 0 ? Math.floor(n) : 0;
  const minutes = Math.floor(seconds / 60);
  const rest = seconds % 60;
  return toFarsi(minutes + ':' + (rest < 10 ? '0' : '') + rest);
}

// The toast stays TOAST_MS after the latest call, and as long as the pointer
// or the focus is on it. `action` ({label, run}) adds a button to it.
const TOAST_MS = 6000;
let toastTimer = null;
let toastHeld = false;
let toastAction = null;

function hideToastLater() {
  clearTimeout(toastTimer);
  toastTimer = setTimeout(() => {
    if (!toastHeld) qs('#toast').classList.add('hidden');
  }, TOAST_MS);
}

export function showToast(msg, action = null) {
  const button = qs('#toast-action');
  toastAction = action;
  button.textContent = action?.label ?? '';
  button.classList.toggle('hidden', action === null);
  qs('#toast').classList.remove('hidden');
  // Written once the region is shown, so that screen readers announce it.
  qs('#toast-msg').textContent = msg;
  hideToastLater();
}

export function attachToastHandlers() {
  const toast = qs('#toast');
  const hold = () => {
    toastHeld = true;
  };
  const release = () => {
    toastHeld = false;
    hideToastLater();
  };
  toast.addEventListener('pointerenter', hold);
  toast.addEventListener('pointerleave', release);
  toast.addEventListener('focusin', hold);
  toast.addEventListener('focusout', release);
  qs('#toast-action').addEventListener('click', () => {
    toastAction?.run();
    toastHeld = false;
    toast.classList.add('hidden');
  });
}

// The address of a recording under the audio route. Each path segment is
// percent-encoded, so names holding a space, "#", "%" or "?" reach the file.
export function fileURL(filename) {
  return '/files/' + encodedPath(filename);
}

// A file name as the path of an address, each segment percent-encoded.
export function encodedPath(filename) {
  return String(filename ?? '').split('/').map(encodeURIComponent).join('/');
}

// Persian digits with the Persian thousands separator (U+066C) in numbers
// above 999 and the Persian decimal separator before a fraction.
export function toFarsiGrouped(n) {
  const [whole, fraction] = String(n).split('.');
  const grouped = whole.replace(/\B(?=(\d{3})+(?!\d))/g, '٬');
  return toFarsi(fraction === undefined ? grouped : grouped + DECIMAL_SEPARATOR + fraction);
}

// A number typed in Persian, Arabic-Indic or Latin digits, with or without
// thousands separators; NaN when it is none.
export function parseTypedNumber(text) {
  const digits = normalizeForSearch(text).replace(/[٬,\s]/g, '');
  return /^\d+$/.test(digits) ? Number(digits) : NaN;
}

// Text as search compares it: Persian (U+06F0..) and Arabic-Indic (U+0660..)
// digits read as ASCII digits, Arabic yeh and kaf as their Persian forms, and
// letters lower-cased, so that a query typed on any keyboard finds the record.
const SEARCH_FOLDS = codeTable([
  ...[...'۰۱۲۳۴۵۶۷۸۹'].map((digit, d) => [digit, String(d)]),
  ...[...'٠١٢٣٤٥٦٧٨٩'].map((digit, d) => [digit, String(d)]),
  ['ي', 'ی'],
  ['ك', 'ک'],
]);

export function normalizeForSearch(text) {
  const value = String(text ?? '');
  if (value.length >= LONG_TEXT) return mapCodes(value, SEARCH_FOLDS).toLowerCase();
  return value
    .replace(/[\u06F0-\u06F9\u0660-\u0669\u064A\u0643]/g, (c) => String.fromCharCode(SEARCH_FOLDS[c.charCodeAt(0)]))
    .toLowerCase();
}

// The Jalali calendar of the browser's own date library: it agrees with the
// server's conversion for the years the page can meet (checked by the tests).
const JALALI_PARTS = new Intl.DateTimeFormat('en-u-ca-persian-nu-latn', {
  year: 'numeric',
  month: 'numeric',
  day: 'numeric',
});

// A local instant's date as Jalali date text, the form of a record's Date.
export function jalaliDateText(date) {
  const parts = {};
  for (const part of JALALI_PARTS.formatToParts(date)) parts[part.type] = part.value;
  const pad = (value, width) => String(value).padStart(width, '0');
  return toFarsi(pad(parts.year, 4) + '/' + pad(parts.month, 2) + '/' + pad(parts.day, 2));
}

// The browser's local date `days` days from today (negative: in the past), at
// noon so that a daylight-saving shift never moves it to another day.
export function localDayFromToday(days) {
  const now = new Date();
  return new Date(now.getFullYear(), now.getMonth(), now.getDate() + days, 12);
}

expose({ qs, toFarsi, formatSize, formatDuration, showToast, toFarsiGrouped, normalizeForSearch, jalaliDateText });
