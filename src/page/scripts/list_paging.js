// The recordings list's pages: twelve records each unless the user chose
// another size, the page shown, and the page controls' state.
import { exposeVariable, expose } from './globals.js';
import { filteredRecordings } from './records_store.js';
import { pageNumbersHTML } from './templates.js';
import { qs, toFarsiGrouped } from './helpers.js';

export const PAGE_SIZES = [12, 25, 50, 100];
export const DEFAULT_PAGE_SIZE = PAGE_SIZES[0];
export let recPageSize = DEFAULT_PAGE_SIZE;

// Any other value (an address written by hand) is the default; the size
// control follows.
export function setRecPageSize(size) {
  recPageSize = PAGE_SIZES.includes(size) ? size : DEFAULT_PAGE_SIZE;
  qs('#rec-page-size').value = String(recPageSize);
}

// Zero-based.
export let currentRecPage = 0;

export function setCurrentRecPage(page) {
  currentRecPage = page;
}

export function recPageCount() {
  return Math.max(1, Math.ceil(filteredRecordings.length / recPageSize));
}

// `page` within the pages there are.
export function clampRecPage(page) {
  return Math.min(Math.max(0, page), recPageCount() - 1);
}

// The first position in the filtered list of the page shown, and its records.
export function shownPage() {
  const start = currentRecPage * recPageSize;
  return { start, records: filteredRecordings.slice(start, start + recPageSize) };
}

export function hasNextRecPage() {
  return (currentRecPage + 1) * recPageSize < filteredRecordings.length;
}

// The count text, the buttons and the page numbers for the page shown.
export function showPagingState({ start, records }) {
  const first = records.length === 0 ? '۰' : toFarsiGrouped(start + 1);
  const last = toFarsiGrouped(start + records.length);
  qs('#rec-count').textContent = `نمایش ${first}–${last} از ${toFarsiGrouped(filteredRecordings.length)}`;
  const pages = recPageCount();
  const atEnd = start + recPageSize >= filteredRecordings.length;
  qs('#prev-page').disabled = currentRecPage === 0;
  qs('#first-page').disabled = currentRecPage === 0;
  qs('#next-page').disabled = atEnd;
  qs('#last-page').disabled = atEnd;
  qs('#rec-page-numbers').innerHTML = pageNumbersHTML(pages, currentRecPage);
  qs('#rec-page-total').textContent = toFarsiGrouped(pages);
  const jump = qs('#rec-page-jump');
  if (document.activeElement !== jump) jump.value = toFarsiGrouped(currentRecPage + 1);
}

expose({ PAGE_SIZES });
exposeVariable('recPageSize', () => recPageSize);
exposeVariable('currentRecPage', () => currentRecPage, (page) => {
  currentRecPage = page;
});
