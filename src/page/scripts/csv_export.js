// The CSV export of the list as filtered: with a filter that nothing
// matches there is nothing to export, and no file is made; with none, every
// record goes out.
import { expose, exposeVariable } from './globals.js';
import { showToast, toFarsiGrouped } from './helpers.js';
import { filtersSet } from './list_filter.js';
import { carriesNote, noteOf } from './notes_store.js';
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

// Added at the end only when some record exported carries a note or a flag,
// so that an export without any stays as it always was.
const CSV_NOTE_HEADER = ['پرچم', 'یادداشت'];

// The export text: byte-order mark, header line, one line per record, CR LF
// between lines and none after the last.
export function buildRecordsCSV(records) {
  const withNotes = records.some(carriesNote);
  const lines = [(withNotes ? CSV_HEADER.concat(CSV_NOTE_HEADER) : CSV_HEADER).map(csvCell).join(',')];
  for (const r of records) {
    const cells = [r.Filename, r.CallerNumber, r.CalledNumber, r.Channel, r.Dir, r.Date, r.Time, r.Duration, r.Size];
    if (withNotes) {
      const entry = noteOf(r.Filename);
      cells.push(entry?.flag ?? '', entry?.text ?? '');
    }
    lines.push(cells.map(csvCell).join(','));
  }
  return '\uFEFF' + lines.join('\r\n');
}

// How long the export's object address outlives the click: the browser reads
// the blob only once the download has started, which comes after the click.
let csvAddressLifetime = 40000;

export const NOTHING_TO_EXPORT_MESSAGE = 'هیچ ضبطی با فیلترهای فعلی مطابقت ندارد؛ چیزی برای خروجی نیست.';

export function exportRecordsCSV() {
  if (filteredRecordings.length === 0 && filtersSet()) {
    showToast(NOTHING_TO_EXPORT_MESSAGE);
    return;
  }
  // Before the first filter run the filtered list may still be empty.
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
