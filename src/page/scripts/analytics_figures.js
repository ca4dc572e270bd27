// The analytics figures worked out from a list of records, without the page:
// calls by weekday and hour, per channel, per day (days without calls
// included) and by duration. Dates are Jalali date text, times local clock
// text, both in Persian (or ASCII) digits, as the records carry them.

export const WEEKDAYS = ['شنبه', 'یکشنبه', 'دوشنبه', 'سه‌شنبه', 'چهارشنبه', 'پنجشنبه', 'جمعه'];
export const HOURS = 24;

// Upper bounds in seconds (exclusive) of the duration buckets after the
// first, which holds the calls without a duration (missed calls have none).
export const DURATION_BUCKETS = [
  { label: 'بدون مدت', below: 1 },
  { label: 'کمتر از ۳۰ ثانیه', below: 30 },
  { label: '۳۰ تا ۶۰ ثانیه', below: 60 },
  { label: '۱ تا ۳ دقیقه', below: 180 },
  { label: '۳ تا ۱۰ دقیقه', below: 600 },
  { label: 'بیش از ۱۰ دقیقه', below: Infinity },
];

// A day range longer than this (ten years) keeps its last days only: a
// stray date would otherwise stretch the chart over centuries.
export const MAX_DAYS = 3660;

const MISSED = '🔴';

// ---- Digits and Jalali days -----------------------------------------------------

// The value of a Persian, Arabic-Indic or ASCII digit, else -1.
function digitValue(code) {
  if (code >= 0x30 && code <= 0x39) return code - 0x30;
  if (code >= 0x06f0 && code <= 0x06f9) return code - 0x06f0;
  if (code >= 0x0660 && code <= 0x0669) return code - 0x0660;
  return -1;
}

function persianDigits(text) {
  return String(text).replace(/[0-9]/g, (digit) => String.fromCharCode(0x06f0 + Number(digit)));
}

// The Jalali calendar of the engine's date library, read in UTC so that a
// day number is a whole count of days since 1970-01-01.
const JALALI_UTC = new Intl.DateTimeFormat('en-u-ca-persian-nu-latn', {
  timeZone: 'UTC',
  year: 'numeric',
  month: 'numeric',
  day: 'numeric',
});
const DAY_MS = 86400000;
const yearStarts = new Map();

// The day number of 1 Farvardin of Jalali year `year`: always between 19 and
// 22 March of the Gregorian year 621 later.
function yearStart(year) {
  let start = yearStarts.get(year);
  if (start !== undefined) return start;
  start = null;
  for (let day = 19; day <= 22 && start === null; day++) {
    const number = Date.UTC(year + 621, 2, day) / DAY_MS;
    const parts = {};
    for (const part of JALALI_UTC.formatToParts(number * DAY_MS)) parts[part.type] = part.value;
    if (Number(parts.month) === 1 && Number(parts.day) === 1) start = number;
  }
  yearStarts.set(year, start);
  return start;
}

function monthLength(year, month) {
  if (month <= 6) return 31;
  if (month <= 11) return 30;
  return yearStart(year + 1) - yearStart(year) - 336;
}

// The day number of Jalali date text "yyyy/mm/dd", or null when it is none.
export function jalaliDayNumber(text) {
  const value = String(text ?? '');
  if (value.length !== 10 || value[4] !== '/' || value[7] !== '/') return null;
  const fields = [0, 0, 0];
  for (let i = 0, field = 0; i < 10; i++) {
    if (i === 4 || i === 7) {
      field++;
      continue;
    }
    const digit = digitValue(value.charCodeAt(i));
    if (digit < 0) return null;
    fields[field] = fields[field] * 10 + digit;
  }
  const [year, month, day] = fields;
  if (year < 1000 || month < 1 || month > 12 || day < 1 || yearStart(year) === null) return null;
  if (day > monthLength(year, month)) return null;
  return yearStart(year) + (month <= 6 ? (month - 1) * 31 : 186 + (month - 7) * 30) + day - 1;
}

// The weekday of a day number, Saturday 0 to Friday 6.
export function weekdayOf(dayNumber) {
  // 1970-01-01, day 0, was a Thursday (5 counted from Saturday).
  return (((dayNumber + 5) % 7) + 7) % 7;
}

// The Jalali date texts, in Persian digits, of the days `first` to `last`.
function jalaliTexts(first, last) {
  const texts = [];
  if (first > last) return texts;
  // Find the year and month of `first`, then count on day by day.
  let year = new Date(first * DAY_MS).getUTCFullYear() - 622;
  while (yearStart(year + 1) <= first) year++;
  let offset = first - yearStart(year);
  let month = 1;
  while (offset >= monthLength(year, month)) offset -= monthLength(year, month++);
  let day = offset + 1;
  const pad = (n) => (n < 10 ? '0' : '') + n;
  for (let n = first; n <= last; n++) {
    texts.push(persianDigits(year + '/' + pad(month) + '/' + pad(day)));
    if (++day > monthLength(year, month)) {
      day = 1;
      if (++month > 12) {
        month = 1;
        year++;
      }
    }
  }
  return texts;
}

// The hour of local clock text "HH:MM[:SS]", or -1.
export function hourOf(text) {
  const value = String(text ?? '');
  const colon = value.indexOf(':');
  if (colon < 1 || colon > 2) return -1;
  let hour = 0;
  for (let i = 0; i < colon; i++) {
    const digit = digitValue(value.charCodeAt(i));
    if (digit < 0) return -1;
    hour = hour * 10 + digit;
  }
  return hour < HOURS ? hour : -1;
}

function durationBucket(seconds) {
  const s = Number(seconds) > 0 ? Number(seconds) : 0;
  let bucket = 0;
  while (s >= DURATION_BUCKETS[bucket].below) bucket++;
  return bucket;
}

// ---- The figures -------------------------------------------------------------

// `range`: the list's date bounds as Jalali date text ('' for an open end).
// The days run over the range, an open end taken from the records' own dates.
export function analyticsFigures(records, range = { from: '', to: '' }) {
  const heat = new Int32Array(WEEKDAYS.length * HOURS);
  const durations = new Array(DURATION_BUCKETS.length).fill(0);
  const perChannel = new Map();
  const perDay = new Map();
  // Each distinct date is converted once.
  const dayOfDate = new Map();
  let placed = 0;
  for (let i = 0; i < records.length; i++) {
    const r = records[i];
    const date = r.Date ?? '';
    let day = dayOfDate.get(date);
    if (day === undefined) {
      day = jalaliDayNumber(date);
      dayOfDate.set(date, day);
    }
    if (day !== null) {
      perDay.set(day, (perDay.get(day) ?? 0) + 1);
      const hour = hourOf(r.Time);
      if (hour >= 0) {
        heat[weekdayOf(day) * HOURS + hour]++;
        placed++;
      }
    }
    const channel = r.Channel ?? '';
    let row = perChannel.get(channel);
    if (row === undefined) {
      row = { channel, calls: 0, talk: 0, talked: 0, missed: 0 };
      perChannel.set(channel, row);
    }
    row.calls++;
    const seconds = Number(r.Duration) > 0 ? Number(r.Duration) : 0;
    if (seconds > 0) {
      row.talk += seconds;
      row.talked++;
    }
    if (r.Dir === MISSED) row.missed++;
    durations[durationBucket(seconds)]++;
  }
  const channels = [...perChannel.values()];
  for (const row of channels) row.average = row.talked > 0 ? row.talk / row.talked : 0;
  return { calls: records.length, heat, placed, channels, days: dailyCounts(perDay, range), durations };
}

// Calls per day over the range, every day present, from the first day to the last.
function dailyCounts(perDay, range) {
  let first = jalaliDayNumber(range.from);
  let last = jalaliDayNumber(range.to);
  if (first === null || last === null) {
    let low = Infinity;
    let high = -Infinity;
    for (const day of perDay.keys()) {
      if (day < low) low = day;
      if (day > high) high = day;
    }
    if (first === null) first = last === null ? low : Math.min(low, last);
    if (last === null) last = Math.max(high, first);
  }
  if (!Number.isFinite(first) || !Number.isFinite(last) || first > last) return { labels: [], counts: [] };
  first = Math.max(first, last - MAX_DAYS + 1);
  const labels = jalaliTexts(first, last);
  const counts = labels.map((_, k) => perDay.get(first + k) ?? 0);
  return { labels, counts };
}
