// Recordings view: the searchable, filterable and sortable list of all
// records, twelve to a page, and the CSV export of the filtered list.

// What a filter run compares for each record (its normalised search text,
// its date when it is Jalali date text) and each record's position in
// RECORDS are worked out once rather than at every keystroke: when the
// browser is first idle after start-up, or at first use, and again after the
// records change (live_updates.js forgets them).
let recSearchTexts = null;
let recSearchJoined = null;
let recJalaliDates = null;
let recIndexes = null;

const JALALI_DATE_TEXT = /^[۰-۹]{4}\/[۰-۹]{2}\/[۰-۹]{2}$/;

// Records are normalised in one text, joined by a character that no field
// holds (checked), and split again: a few native passes over the whole
// instead of one call per record.
const SEARCH_TEXT_SEPARATOR = '\u0000';

function recordSearchTexts() {
  if (recSearchTexts === null) {
    const raw = RECORDS.map(
      (r) => (r.CallerNumber ?? '') + ' ' + (r.CalledNumber ?? '') + ' ' + (r.Channel ?? '') + ' ' + (r.Filename ?? '')
    );
    const joined = normalizeForSearch(raw.join(SEARCH_TEXT_SEPARATOR));
    const split = joined.split(SEARCH_TEXT_SEPARATOR);
    if (split.length === RECORDS.length) {
      recSearchTexts = split;
      // Where each record's text starts in the joined one, and one past the end.
      const starts = new Int32Array(split.length + 1);
      for (let i = 0; i < split.length; i++) starts[i + 1] = starts[i] + split[i].length + 1;
      recSearchJoined = { text: joined, starts };
    } else {
      recSearchTexts = raw.map(normalizeForSearch);
      recSearchJoined = null;
    }
  }
  return recSearchTexts;
}

// Which records hold `q` (a byte per position in RECORDS), found with a few
// native searches through all the texts at once: a match leads straight to
// the next record's text, and a query that few records hold skips the rest.
// Null when the texts could not be joined or the query spans the separator.
function recordsHolding(q) {
  recordSearchTexts();
  if (recSearchJoined === null || q.includes(SEARCH_TEXT_SEPARATOR)) return null;
  const { text, starts } = recSearchJoined;
  const holds = new Uint8Array(RECORDS.length);
  let i = 0;
  for (let at = text.indexOf(q); at !== -1; at = text.indexOf(q, starts[i])) {
    while (starts[i + 1] <= at) i++;
    holds[i] = 1;
    i++;
  }
  return holds;
}

// A record's Date when it is Jalali date text, else null: a date range only
// ever takes records whose date it can place.
function recordJalaliDates() {
  if (recJalaliDates === null) {
    recJalaliDates = RECORDS.map((r) => (JALALI_DATE_TEXT.test(r.Date ?? '') ? r.Date : null));
  }
  return recJalaliDates;
}

function recordPositions() {
  if (recIndexes === null) {
    recIndexes = new Map();
    RECORDS.forEach((r, i) => recIndexes.set(r, i));
  }
  return recIndexes;
}

// The position in RECORDS of a record object, for the play buttons.
function recordIndex(record) {
  return recordPositions().get(record) ?? -1;
}

function populateChannelFilter() {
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

// ---- Sorting ----------------------------------------------------------------

const REC_SORT_KEYS = ['datetime', 'duration', 'size', 'caller', 'called'];

// The list's order: an empty key keeps the order of RECORDS (newest first).
let recSort = { key: '', order: 'asc' };
let recSortedOrder = null;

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

// Positions in RECORDS in the chosen order; equal values keep the order of
// RECORDS in both directions, so the list never shuffles between runs.
function recordOrder() {
  if (recSort.key === '') return null;
  if (recSortedOrder === null) {
    const values = RECORDS.map((r) => recSortValue(r, recSort.key));
    const sign = recSort.order === 'desc' ? -1 : 1;
    const positions = Array.from({ length: RECORDS.length }, (_, i) => i);
    positions.sort((a, b) => {
      const x = values[a];
      const y = values[b];
      if (x < y) return -sign;
      if (x > y) return sign;
      return a - b;
    });
    // Typed, as the positions of a filter run are.
    recSortedOrder = Int32Array.from(positions);
  }
  return recSortedOrder;
}

function setRecordingsSort(key, order) {
  const next = key === '' ? { key: '', order: 'asc' } : { key, order: order === 'desc' ? 'desc' : 'asc' };
  if (next.key === recSort.key && next.order === recSort.order) return false;
  recSort = next;
  recSortedOrder = null;
  return true;
}

// A header click sorts ascending, a second click descending, a third returns
// to the default order.
function cycleRecordingsSort(key) {
  if (recSort.key !== key) setRecordingsSort(key, 'asc');
  else if (recSort.order === 'asc') setRecordingsSort(key, 'desc');
  else setRecordingsSort('', 'asc');
  runFilters();
  currentRecPage = 0;
  renderRecordingsTable();
  noteListChange('push');
}

function showSortState() {
  const value = recSort.key === '' ? '' : recSort.key + ':' + recSort.order;
  qs('#rec-sort').value = value;
  document.querySelectorAll('#page-recordings th[data-sort]').forEach((th) => {
    const sorted = th.dataset.sort === recSort.key;
    th.setAttribute('aria-sort', sorted ? (recSort.order === 'asc' ? 'ascending' : 'descending') : 'none');
    th.querySelector('.sort-mark').textContent = sorted ? (recSort.order === 'asc' ? '▲' : '▼') : '';
  });
}

// ---- Date range -------------------------------------------------------------

const DATE_PRESETS = ['', 'today', 'yesterday', 'week', 'month', 'custom'];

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
function readDateBounds() {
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

// ---- Filtering --------------------------------------------------------------

// The search text that the list shows: the search field's "change" event,
// which comes when the field loses focus, finds it unchanged and leaves the
// list alone, so a click that moved the focus reaches the row it was aimed at.
let recAppliedSearch = '';
let recAppliedDates = { from: '', to: '' };

// The last run: its controls and the positions in RECORDS that passed, in
// the list's order. A search typed on from the last one can only narrow it,
// so such a run looks at the last run's records instead of all of them.
let recLastRun = null;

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

function runFilters() {
  const search = qs('#rec-search').value;
  const q = normalizeForSearch(search);
  const channel = qs('#rec-channel').value;
  const dir = qs('#rec-dir').value;
  const bounds = readDateBounds();
  const texts = q === '' ? null : recordSearchTexts();
  const dates = bounds.from === '' && bounds.to === '' ? null : recordJalaliDates();
  const order = recordOrder();
  const others = [channel, dir, bounds.from, bounds.to, recSort.key, recSort.order].join('\n');
  const narrowing = recLastRun !== null && recLastRun.others === others && q.includes(recLastRun.q);
  const candidates = narrowing ? recLastRun.passed : order;
  const count = candidates === null ? RECORDS.length : candidates.length;
  // Many candidates: one pass through the joined texts; few (a narrowed
  // search): each candidate's own text.
  const holds = texts !== null && count > RECORDS.length / 8 ? recordsHolding(q) : null;
  const passed = passingPositions(candidates, { q, texts, holds, channel, dir, dates, from: bounds.from, to: bounds.to });
  recLastRun = { q, others, passed };
  recAppliedSearch = search;
  recAppliedDates = { from: qs('#rec-date-from').value, to: qs('#rec-date-to').value };
  filteredRecordings = recordsAt(passed);
}

function applyFilters(event) {
  const field = event?.target;
  if (field?.id === 'rec-search' && event.type === 'change' && field.value === recAppliedSearch) return;
  runFilters();
  currentRecPage = 0;
  renderRecordingsTable();
  // Typing in a text field makes one history entry, not one per keystroke.
  noteListChange(field?.type === 'text' ? 'typing ' + field.id : 'push');
}

// A date field edited by hand (or by the picker) makes the range a chosen one.
function applyDateField(event) {
  const unchanged = qs('#rec-date-from').value === recAppliedDates.from && qs('#rec-date-to').value === recAppliedDates.to;
  if (event.type === 'change' && unchanged) return;
  qs('#rec-date-preset').value = 'custom';
  applyFilters(event);
}

// ---- Drawing ----------------------------------------------------------------

// A record value for a cell: the value, or the dash when absent or empty.
function recValueOrDash(value) {
  return value === undefined || value === null || value === '' ? '—' : value;
}

// Channel names are often Latin text ending in a parenthesis: isolated, so
// the right-to-left row does not move their brackets.
function recChannelText(r) {
  return '<bdi>' + escapeForHTML(r.Channel ?? '') + '</bdi>';
}

function recDurationText(r) {
  return r.Duration > 0 ? formatDuration(r.Duration) : '—';
}

function recPlayButton(index) {
  return `<button type="button" onclick="openPlayer(${index})" class="text-brand-600 hover:text-brand-700 font-medium text-xs">پخش</button>`;
}

function recTableRow(r, number) {
  const index = recordIndex(r);
  const cell = (content) => `<td class="px-5 py-3">${content}</td>`;
  return (
    `<tr data-record="${index}">` +
    cell(toFarsi(number)) +
    cell(escapeForHTML(recValueOrDash(r.CallerNumber))) +
    cell(escapeForHTML(recValueOrDash(r.CalledNumber))) +
    cell(recChannelText(r)) +
    cell(statusBadge(r.Dir ?? '')) +
    cell(recDurationText(r)) +
    cell(escapeForHTML(recValueOrDash(r.Date))) +
    cell(escapeForHTML(recValueOrDash(r.Time))) +
    `<td class="px-5 py-3 text-left">${recPlayButton(index)}</td>` +
    '</tr>'
  );
}

function recCard(r, number) {
  const index = recordIndex(r);
  const pair = (label, value) =>
    `<div class="min-w-0"><div class="text-slate-500 text-xs">${label}</div><div class="font-medium break-words">${value}</div></div>`;
  return (
    `<div data-record="${index}" class="border border-slate-200 rounded-lg p-4">` +
    '<div class="flex items-center justify-between mb-3">' +
    `<div class="flex items-center gap-2"><span class="text-xs text-slate-400">#${toFarsi(number)}</span>${statusBadge(r.Dir ?? '')}</div>` +
    recPlayButton(index) +
    '</div>' +
    '<div class="grid grid-cols-2 gap-y-2 gap-x-3 text-sm">' +
    pair('شماره مبدا', escapeForHTML(recValueOrDash(r.CallerNumber))) +
    pair('شماره تماس', escapeForHTML(recValueOrDash(r.CalledNumber))) +
    pair('کانال', recChannelText(r)) +
    pair('مدت', recDurationText(r)) +
    pair('تاریخ', escapeForHTML(recValueOrDash(r.Date))) +
    pair('زمان', escapeForHTML(recValueOrDash(r.Time))) +
    '</div>' +
    '</div>'
  );
}

// Replaces a container's rows only when they change: rows that stay the same
// stay the same elements, so a pointer pressed on one of them keeps it.
const installedRows = new Map();

function installRows(element, html) {
  if (installedRows.get(element.id) === html) return;
  element.innerHTML = html;
  installedRows.set(element.id, html);
}

function recPageCount() {
  return Math.max(1, Math.ceil(filteredRecordings.length / PAGE_SIZE));
}

// Page numbers shown: the first, the last, and two on each side of the current
// one, with a gap mark where numbers are left out.
function pageNumbersHTML(pages, current) {
  const shown = [];
  for (let p = 0; p < pages; p++) {
    if (p === 0 || p === pages - 1 || Math.abs(p - current) <= 2) shown.push(p);
  }
  let html = '';
  let previous = -1;
  for (const p of shown) {
    if (p - previous > 1) html += '<span class="px-1" aria-hidden="true">…</span>';
    const here = p === current;
    html +=
      `<button type="button" data-rec-page="${p}"${here ? ' aria-current="page"' : ''} aria-label="صفحه ${toFarsi(p + 1)}" ` +
      `class="min-w-[2rem] px-2 py-1.5 border rounded-lg ${here ? 'bg-brand-600 border-brand-600 text-white' : 'border-slate-200 hover:bg-slate-50'}">` +
      `${toFarsiGrouped(p + 1)}</button>`;
    previous = p;
  }
  return html;
}

function renderRecordingsTable() {
  const start = currentRecPage * PAGE_SIZE;
  const pageRecords = filteredRecordings.slice(start, start + PAGE_SIZE);
  const empty = 'هیچ ضبطی با فیلترهای شما مطابقت ندارد';
  if (pageRecords.length === 0) {
    installRows(qs('#recordings-table'), `<tr><td colspan="9" class="px-5 py-10 text-center text-slate-400">${empty}</td></tr>`);
    installRows(qs('#recordings-cards'), `<div class="text-center text-slate-400 py-10">${empty}</div>`);
  } else {
    installRows(qs('#recordings-table'), pageRecords.map((r, i) => recTableRow(r, start + i + 1)).join(''));
    installRows(qs('#recordings-cards'), pageRecords.map((r, i) => recCard(r, start + i + 1)).join(''));
  }
  const first = pageRecords.length === 0 ? '۰' : toFarsiGrouped(start + 1);
  const last = toFarsiGrouped(start + pageRecords.length);
  qs('#rec-count').textContent = `نمایش ${first}–${last} از ${toFarsiGrouped(filteredRecordings.length)}`;
  const pages = recPageCount();
  const atEnd = start + PAGE_SIZE >= filteredRecordings.length;
  qs('#prev-page').disabled = currentRecPage === 0;
  qs('#first-page').disabled = currentRecPage === 0;
  qs('#next-page').disabled = atEnd;
  qs('#last-page').disabled = atEnd;
  qs('#rec-page-numbers').innerHTML = pageNumbersHTML(pages, currentRecPage);
  qs('#rec-page-total').textContent = toFarsiGrouped(pages);
  const jump = qs('#rec-page-jump');
  if (document.activeElement !== jump) jump.value = toFarsi(currentRecPage + 1);
  showSortState();
  window.markPlayingRow?.();
}

// Shows page p (zero-based) of the filtered list, from its top.
function showRecPage(p) {
  const page = Math.min(Math.max(0, p), recPageCount() - 1);
  if (page === currentRecPage) return;
  currentRecPage = page;
  renderRecordingsTable();
  scrollViewToTop();
  noteListChange('push');
}

function showPreviousRecPage() {
  if (currentRecPage > 0) showRecPage(currentRecPage - 1);
}

function showNextRecPage() {
  if ((currentRecPage + 1) * PAGE_SIZE < filteredRecordings.length) showRecPage(currentRecPage + 1);
}

function jumpToTypedPage() {
  const field = qs('#rec-page-jump');
  const typed = Number.parseInt(normalizeForSearch(field.value), 10);
  if (Number.isFinite(typed)) showRecPage(typed - 1);
  field.value = toFarsi(currentRecPage + 1);
}

// ---- CSV export -------------------------------------------------------------

// A spreadsheet runs a cell that begins with one of these as a formula; file
// and channel names come from the recordings, so such a cell gets a "'".
const CSV_FORMULA_START = /^[=+\-@\t\r]/;

// One CSV cell: always quoted, inner quotes doubled; an absent value is empty.
function csvCell(value) {
  let text = value === undefined || value === null ? '' : String(value);
  if (CSV_FORMULA_START.test(text)) text = "'" + text;
  return '"' + text.replace(/"/g, '""') + '"';
}

const CSV_HEADER = ['نام فایل', 'تماس‌گیرنده', 'تماس‌گرفته‌شده', 'کانال', 'جهت', 'تاریخ', 'زمان', 'مدت(ثانیه)', 'حجم(بایت)'];

// The export text: byte-order mark, header line, one line per record, CR LF
// between lines and none after the last.
function buildRecordsCSV(records) {
  const lines = [CSV_HEADER.map(csvCell).join(',')];
  for (const r of records) {
    lines.push(
      [r.Filename, r.CallerNumber, r.CalledNumber, r.Channel, r.Dir, r.Date, r.Time, r.Duration, r.Size]
        .map(csvCell)
        .join(',')
    );
  }
  return '\uFEFF' + lines.join('\r\n');
}

// How long the export's object address outlives the click: the browser reads
// the blob only once the download has started, which comes after the click.
let csvAddressLifetime = 40000;

function exportRecordsCSV() {
  // An export never comes out empty: with no match, every record goes out.
  const rows = filteredRecordings.length > 0 ? filteredRecordings : RECORDS;
  const blob = new Blob([buildRecordsCSV(rows)], { type: 'text/csv;charset=utf-8;' });
  const url = URL.createObjectURL(blob);
  const link = document.createElement('a');
  link.href = url;
  link.download = 'quellin-records.csv';
  document.body.appendChild(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), csvAddressLifetime);
  showToast('خروجی CSV آماده شد (' + toFarsiGrouped(rows.length) + ' ردیف)');
}

// ---- Wiring -----------------------------------------------------------------

// Called once the records are in and the first view is drawn.
function prepareSearchWhenIdle() {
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

function attachRecordingsHandlers() {
  for (const id of ['#rec-search', '#rec-channel', '#rec-dir', '#rec-date-preset']) {
    qs(id).addEventListener('input', applyFilters);
    qs(id).addEventListener('change', applyFilters);
  }
  for (const id of ['#rec-date-from', '#rec-date-to']) {
    qs(id).addEventListener('input', applyDateField);
    qs(id).addEventListener('change', applyDateField);
  }
  qs('#rec-sort').addEventListener('change', () => {
    const [key, order] = qs('#rec-sort').value.split(':');
    if (!setRecordingsSort(key ?? '', order)) return;
    runFilters();
    currentRecPage = 0;
    renderRecordingsTable();
    noteListChange('push');
  });
  document.querySelectorAll('#page-recordings th[data-sort] button').forEach((button) => {
    button.addEventListener('click', () => cycleRecordingsSort(button.closest('th').dataset.sort));
  });
  qs('#prev-page').addEventListener('click', showPreviousRecPage);
  qs('#next-page').addEventListener('click', showNextRecPage);
  qs('#first-page').addEventListener('click', () => showRecPage(0));
  qs('#last-page').addEventListener('click', () => showRecPage(recPageCount() - 1));
  qs('#rec-page-numbers').addEventListener('click', (event) => {
    const button = event.target.closest('[data-rec-page]');
    if (button) showRecPage(Number(button.dataset.recPage));
  });
  qs('#rec-page-jump').addEventListener('change', jumpToTypedPage);
  qs('#rec-page-jump').addEventListener('keydown', (event) => {
    if (event.key === 'Enter') jumpToTypedPage();
  });
  qs('#rec-export').addEventListener('click', exportRecordsCSV);
}

// The date picker's options; its "today" is the page's, so the two never differ.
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
function startDatePicker() {
  if (typeof jalaliDatepicker !== 'undefined') jalaliDatepicker.startWatch(datePickerOptions());
}

// The picker replaces all its options at once, so all of them go again.
function updateDatePickerToday() {
  if (typeof jalaliDatepicker !== 'undefined') jalaliDatepicker.updateOptions(datePickerOptions());
}

// A preset counted from today follows today when the date changes.
function refreshRelativeDateRange() {
  const preset = qs('#rec-date-preset').value;
  if (preset === '' || preset === 'custom') return;
  const page = currentRecPage;
  runFilters();
  currentRecPage = Math.min(page, recPageCount() - 1);
  if (currentPage === 'recordings') renderRecordingsTable();
}
