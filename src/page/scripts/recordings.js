// Recordings view: the searchable, filterable list of all records, twelve to
// a page, and the CSV export of the filtered list.

// RECORDS never changes, so each record's lower-cased search text and its
// position in RECORDS are worked out once rather than at every keystroke:
// when the browser is first idle after start-up, or at first use if sooner.
let recSearchTexts = null;
let recIndexes = null;

function recordSearchTexts() {
  if (recSearchTexts === null) {
    recSearchTexts = new Array(RECORDS.length);
    for (let i = 0; i < RECORDS.length; i++) {
      const r = RECORDS[i];
      recSearchTexts[i] = (
        (r.CallerNumber ?? '') + ' ' + (r.CalledNumber ?? '') + ' ' + (r.Channel ?? '') + ' ' + (r.Filename ?? '')
      ).toLowerCase();
    }
  }
  return recSearchTexts;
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

function applyFilters() {
  const q = qs('#rec-search').value.toLowerCase();
  const channel = qs('#rec-channel').value;
  const dir = qs('#rec-dir').value;
  const texts = q === '' ? null : recordSearchTexts();
  const result = [];
  for (let i = 0; i < RECORDS.length; i++) {
    const r = RECORDS[i];
    if (texts !== null && !texts[i].includes(q)) continue;
    if (channel !== '' && (r.Channel ?? '') !== channel) continue;
    if (dir !== '' && (r.Dir ?? '') !== dir) continue;
    result.push(r);
  }
  filteredRecordings = result;
  currentRecPage = 0;
  renderRecordingsTable();
}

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

function recPlayButton(r) {
  return `<button type="button" onclick="openPlayer(${recordIndex(r)})" class="text-brand-600 hover:text-brand-700 font-medium text-xs">پخش</button>`;
}

function recTableRow(r, number) {
  const cell = (content) => `<td class="px-5 py-3">${content}</td>`;
  return (
    `<tr data-record="${recordIndex(r)}">` +
    cell(toFarsi(number)) +
    cell(escapeForHTML(recValueOrDash(r.CallerNumber))) +
    cell(escapeForHTML(recValueOrDash(r.CalledNumber))) +
    cell(recChannelText(r)) +
    cell(statusBadge(r.Dir ?? '')) +
    cell(recDurationText(r)) +
    cell(escapeForHTML(recValueOrDash(r.Date))) +
    cell(escapeForHTML(recValueOrDash(r.Time))) +
    `<td class="px-5 py-3 text-left">${recPlayButton(r)}</td>` +
    '</tr>'
  );
}

function recCard(r, number) {
  const pair = (label, value) =>
    `<div class="min-w-0"><div class="text-slate-500 text-xs">${label}</div><div class="font-medium break-words">${value}</div></div>`;
  return (
    `<div data-record="${recordIndex(r)}" class="border border-slate-200 rounded-lg p-4">` +
    '<div class="flex items-center justify-between mb-3">' +
    `<div class="flex items-center gap-2"><span class="text-xs text-slate-400">#${toFarsi(number)}</span>${statusBadge(r.Dir ?? '')}</div>` +
    recPlayButton(r) +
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

function renderRecordingsTable() {
  const start = currentRecPage * PAGE_SIZE;
  const pageRecords = filteredRecordings.slice(start, start + PAGE_SIZE);
  const empty = 'هیچ ضبطی با فیلترهای شما مطابقت ندارد';
  if (pageRecords.length === 0) {
    qs('#recordings-table').innerHTML = `<tr><td colspan="9" class="px-5 py-10 text-center text-slate-400">${empty}</td></tr>`;
    qs('#recordings-cards').innerHTML = `<div class="text-center text-slate-400 py-10">${empty}</div>`;
  } else {
    qs('#recordings-table').innerHTML = pageRecords.map((r, i) => recTableRow(r, start + i + 1)).join('');
    qs('#recordings-cards').innerHTML = pageRecords.map((r, i) => recCard(r, start + i + 1)).join('');
  }
  const first = pageRecords.length === 0 ? '۰' : toFarsi(start + 1);
  const last = toFarsi(start + pageRecords.length);
  qs('#rec-count').textContent = `نمایش ${first}–${last} از ${toFarsi(filteredRecordings.length)}`;
  qs('#prev-page').disabled = currentRecPage === 0;
  qs('#next-page').disabled = start + PAGE_SIZE >= filteredRecordings.length;
}

function showPreviousRecPage() {
  if (currentRecPage > 0) {
    currentRecPage--;
    renderRecordingsTable();
  }
}

function showNextRecPage() {
  if ((currentRecPage + 1) * PAGE_SIZE < filteredRecordings.length) {
    currentRecPage++;
    renderRecordingsTable();
  }
}

// One CSV cell: always quoted, inner quotes doubled; an absent value is empty.
function csvCell(value) {
  const text = value === undefined || value === null ? '' : String(value);
  return '"' + text.replace(/"/g, '""') + '"';
}

const CSV_HEADER = ['نام فایل', 'تماسگیرنده', 'تماسگرفتهشده', 'کانال', 'جهت', 'تاریخ', 'زمان', 'مدت(ثانیه)', 'حجم(بایت)'];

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
  URL.revokeObjectURL(url);
  showToast('خروجی CSV آماده شد (' + toFarsi(rows.length) + ' ردیف)');
}

function attachRecordingsHandlers() {
  // Prepared while the page is idle, after the dashboard has been drawn.
  const prepare = () => {
    recordSearchTexts();
    recordPositions();
  };
  if (typeof requestIdleCallback === 'function') requestIdleCallback(prepare);
  else setTimeout(prepare, 0);
  for (const id of ['#rec-search', '#rec-channel', '#rec-dir']) {
    qs(id).addEventListener('input', applyFilters);
    qs(id).addEventListener('change', applyFilters);
  }
  qs('#prev-page').addEventListener('click', showPreviousRecPage);
  qs('#next-page').addEventListener('click', showNextRecPage);
  qs('#rec-export').addEventListener('click', exportRecordsCSV);
}
