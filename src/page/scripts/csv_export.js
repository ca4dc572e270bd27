// The CSV export of the filtered list (all records when it is empty).
import { expose, exposeVariable } from './globals.js';
import { showToast, toFarsiGrouped } from './helpers.js';
import { RECORDS, filteredRecordings } from './records_store.js';

// A spreadsheet runs a cell that begins with one of these as a formula; file
// and channel names come from the recordings, so such a cell gets a "'".
const CSV_FORMULA_START = /^[=+\-@\t\r]/;

// One CSV cell: always quoted, inner quotes doubled; an absent value is empty.
export function csvCell(value) {
  let text = value === undefined || value === null ? '' : String(value);
  if (CSV_FORMULA_START.test(text)) text = "'" + text;
  return '"' + text.replace(/"/g, '""') + '"';
}

const CSV_HEADER = ['نام فایل', 'تماس‌گیرنده', 'تماس‌گرفته‌شده', 'کانال', 'جهت', 'تاریخ', 'زمان', 'مدت(ثانیه)', 'حجم(بایت)'];

// The export text: byte-order mark, header line, one line per record, CR LF
// between lines and none after the last.
export function buildRecordsCSV(records) {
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

export function exportRecordsCSV() {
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

expose({ csvCell, buildRecordsCSV, exportRecordsCSV });
exposeVariable('csvAddressLifetime', () => csvAddressLifetime, (ms) => {
  csvAddressLifetime = ms;
});
