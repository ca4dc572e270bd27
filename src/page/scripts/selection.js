// Several recordings at once: the recordings chosen by their check boxes (by
// file name, so a choice outlives a new order or page), the page's and the
// results' "select all", the count, and their download as one ZIP file that
// the server makes as it sends it.
import { expose, exposeVariable } from './globals.js';
import { qs, showToast, toFarsiGrouped } from './helpers.js';
import { signedMediaAddress } from './media_address.js';
import { RECORDS, filteredRecordings, onRecords } from './records_store.js';
import { authorizedFetch } from './session.js';

const selectedNames = new Set();
let redrawRows = () => {};

export function isSelected(record) {
  return selectedNames.has(record.Filename);
}

function showSelection() {
  const count = selectedNames.size;
  qs('#selection-count').textContent = count === 0 ? 'هیچ ضبطی انتخاب نشده' : toFarsiGrouped(count) + ' ضبط انتخاب شده';
  qs('#selection-zip').disabled = count === 0;
  qs('#selection-clear').disabled = count === 0;
  for (const box of document.querySelectorAll('#page-recordings [data-select]')) {
    const record = RECORDS[Number(box.dataset.select)];
    box.checked = record !== undefined && selectedNames.has(record.Filename);
  }
}

function choose(records, chosen) {
  for (const r of records) {
    if (!r.Filename) continue;
    if (chosen) selectedNames.add(r.Filename);
    else selectedNames.delete(r.Filename);
  }
  showSelection();
  redrawRows();
}

const ZIP_FAILED = 'فایل ZIP ساخته نشد';

async function downloadSelection() {
  const names = [...selectedNames];
  if (names.length === 0) return;
  let response;
  try {
    response = await authorizedFetch('/api/selection', {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ names }),
      signal: AbortSignal.timeout(30000),
    });
  } catch {
    showToast(ZIP_FAILED + '؛ نمایشگر پاسخ نداد.');
    return;
  }
  let answer = null;
  try {
    answer = response.ok ? await response.json() : null;
  } catch {
    answer = null;
  }
  if (typeof answer?.address !== 'string' || !answer.address.startsWith('/zip/')) {
    let reason = '';
    if (!response.ok) reason = (await response.text().catch(() => '')).trim();
    showToast(ZIP_FAILED + (reason === '' ? '.' : '؛ ' + reason));
    return;
  }
  const link = document.createElement('a');
  link.href = await signedMediaAddress(answer.address);
  link.download = decodeURIComponent(answer.address.slice(answer.address.lastIndexOf('/') + 1));
  document.body.appendChild(link);
  link.click();
  link.remove();
  showToast('در حال دانلود ZIP: ' + toFarsiGrouped(Number(answer.count) || names.length) + ' ضبط');
}

// `redraw` draws the list's rows again (their boxes show the choice).
export function attachSelectionHandlers({ shownRecords, redraw }) {
  redrawRows = redraw;
  for (const id of ['#recordings-table', '#recordings-cards']) {
    qs(id).addEventListener('change', (event) => {
      const box = event.target.closest('[data-select]');
      const record = box ? RECORDS[Number(box.dataset.select)] : undefined;
      if (record !== undefined) choose([record], box.checked);
    });
  }
  qs('#select-page').addEventListener('click', () => choose(shownRecords(), true));
  qs('#select-all').addEventListener('click', () => choose(filteredRecordings, true));
  qs('#selection-clear').addEventListener('click', () => {
    selectedNames.clear();
    showSelection();
    redrawRows();
  });
  qs('#selection-zip').addEventListener('click', downloadSelection);
  // A recording gone from the folder is no longer chosen.
  onRecords('change', () => {
    if (selectedNames.size === 0) return;
    const present = new Set(RECORDS.map((r) => r.Filename));
    for (const name of [...selectedNames]) if (!present.has(name)) selectedNames.delete(name);
    showSelection();
  });
  showSelection();
}

expose({ downloadSelection });
exposeVariable('selectedNames', () => [...selectedNames]);
