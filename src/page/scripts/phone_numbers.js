// One telephone number however it is written: Persian, Arabic-Indic or Latin
// digits, spaces, dashes, dots, brackets and direction marks, the country
// code (+98, 0098, a bare 98 before ten digits) against the leading 0. The
// server matches contacts by the same rule (notes/phone_number.cpp); both
// are checked with one table of cases.
import { expose } from './globals.js';

// Marks people and spreadsheets put between or around the digits.
const SEPARATOR = /[ \t\-./'()[\]{}\u00A0\u202F\u3000\uFEFF\u2212\uFE58\uFE63\uFF0D\u200C-\u200F\u2000-\u200A\u2010-\u2015\u202A-\u202E\u2066-\u2069]/;

function digitValue(code) {
  if (code >= 0x30 && code <= 0x39) return code - 0x30;
  if (code >= 0x06f0 && code <= 0x06f9) return code - 0x06f0;
  if (code >= 0x0660 && code <= 0x0669) return code - 0x0660;
  return -1;
}

function withLeadingZero(national) {
  if (national === '') return '';
  return national.startsWith('0') ? national : '0' + national;
}

// The number's one form ("09123456789"), or '' for text that is no number.
export function normalisePhoneNumber(text) {
  const value = String(text ?? '');
  let digits = '';
  let plus = false;
  for (const c of value) {
    const d = digitValue(c.codePointAt(0));
    if (d >= 0) digits += d;
    else if (c === '+' && digits === '' && !plus) plus = true;
    else if (!SEPARATOR.test(c)) return '';
  }
  if (digits === '') return '';
  if (plus) return digits.startsWith('98') ? withLeadingZero(digits.slice(2)) : '00' + digits;
  if (digits.startsWith('0098')) return withLeadingZero(digits.slice(4));
  if (digits.length === 12 && digits.startsWith('98')) return withLeadingZero(digits.slice(2));
  if (digits.length === 10 && digits[0] !== '0') return '0' + digits;
  return digits;
}

// Bare digits after one leading 0 are already in the one form (once the
// search folds their digits); anything else may not be.
const ONE_FORM = /^[0\u06F0\u0660][1-9\u06F1-\u06F9\u0661-\u0669][0-9\u06F0-\u06F9\u0660-\u0669]*$/;

export function needsPhoneForm(number) {
  return !ONE_FORM.test(number);
}

expose({ normalisePhoneNumber });
