// The recordings view: the filtered list drawn a page at a time as table rows
// and cards, and the wiring of its filters, order, pages and export.
import { exportRecordsCSV } from './csv_export.js';
import { expose } from './globals.js';
import { parseTypedNumber, qs, toFarsiGrouped } from './helpers.js';
import { rangeFollowsToday, showDateFieldInPersian } from './list_dates.js';
import { appliedControls, populateChannelFilter, refreshChannelFilter, runFilters } from './list_filter.js';
import {
  clampRecPage,
  currentRecPage,
  hasNextRecPage,
  recPageCount,
  recPageSize,
  setCurrentRecPage,
  setRecPageSize,
  showPagingState,
  shownPage,
} from './list_paging.js';
import { nextSortOf, setRecordingsSort, showSortState } from './list_sort.js';
import { noteListChange, rewriteLocation } from './location_state.js';
import { markPlayingRow } from './media_session.js';
import { onRecords, recordIndex } from './records_store.js';
import { attachSelectionHandlers } from './selection.js';
import { currentPage, navigate, registerView, scrollViewToTop } from './shell.js';
import { EMPTY_LIST_CARD, EMPTY_LIST_ROW, listCard, listRow } from './templates.js';
import { onTodayChange } from './today.js';

// Replaces a container's rows only when they change: rows that stay the same
// stay the same elements, so a pointer pressed on one of them keeps it.
const installedRows = new Map();

function installRows(element, html) {
  if (installedRows.get(element.id) === html) return;
  element.innerHTML = html;
  installedRows.set(element.id, html);
}

export function renderRecordingsTable() {
  const page = shownPage();
  const { start, records } = page;
  if (records.length === 0) {
    installRows(qs('#recordings-table'), EMPTY_LIST_ROW);
    installRows(qs('#recordings-cards'), EMPTY_LIST_CARD);
  } else {
    installRows(qs('#recordings-table'), records.map((r, i) => listRow(r, start + i + 1, recordIndex(r))).join(''));
    installRows(qs('#recordings-cards'), records.map((r, i) => listCard(r, start + i + 1, recordIndex(r))).join(''));
  }
  showPagingState(page);
  showSortState();
  markPlayingRow();
}

// The filtered list made again from the controls, shown from its first page,
// and the address written (`kind` as noteListChange takes it).
function refilterFromFirstPage(kind) {
  runFilters();
  setCurrentRecPage(0);
  renderRecordingsTable();
  noteListChange(kind);
}

export function applyFilters(event) {
  const field = event?.target;
  if (field?.id === 'rec-search' && event.type === 'change' && field.value === appliedControls.search) return;
  // Typing in a text field makes one history entry, not one per keystroke.
  refilterFromFirstPage(field?.type === 'text' ? 'typing ' + field.id : 'push');
}

// A date field edited by hand (or by the picker) makes the range a chosen one.
function applyDateField(event) {
  showDateFieldInPersian(event.target);
  const { from, to } = appliedControls.dates;
  const unchanged = qs('#rec-date-from').value === from && qs('#rec-date-to').value === to;
  if (event.type === 'change' && unchanged) return;
  qs('#rec-date-preset').value = 'custom';
  applyFilters(event);
}

function sortBy(key, order) {
  if (setRecordingsSort(key, order)) refilterFromFirstPage('push');
}

// The filtered list made again with the page shown kept where it can be.
function refilterKeepingPage() {
  const page = currentRecPage;
  runFilters();
  setCurrentRecPage(clampRecPage(page));
}

// Shows page p (zero-based) of the filtered list, from its top.
function showRecPage(p) {
  const page = clampRecPage(p);
  if (page === currentRecPage) return;
  setCurrentRecPage(page);
  renderRecordingsTable();
  scrollViewToTop();
  noteListChange('push');
}

// A new page size shows the page that holds the first record shown.
function changePageSize() {
  const first = currentRecPage * recPageSize;
  setRecPageSize(Number(qs('#rec-page-size').value));
  setCurrentRecPage(clampRecPage(Math.floor(first / recPageSize)));
  renderRecordingsTable();
  noteListChange('push');
}

function jumpToTypedPage() {
  const field = qs('#rec-page-jump');
  const typed = parseTypedNumber(field.value);
  if (Number.isFinite(typed)) showRecPage(typed - 1);
  field.value = toFarsiGrouped(currentRecPage + 1);
}

// The recordings view newest first from its first page, where records that
// have just arrived stand (the filters stay).
export function showNewestRecordings() {
  setRecordingsSort('', undefined);
  runFilters();
  setCurrentRecPage(0);
  navigate('recordings');
}

export function attachRecordingsHandlers() {
  // On phones the filters fold into the search line until opened.
  qs('#rec-filters-toggle').addEventListener('click', () => {
    const open = qs('#rec-filters').classList.toggle('open');
    qs('#rec-filters-toggle').setAttribute('aria-expanded', String(open));
  });
  registerView('recordings', renderRecordingsTable);
  for (const id of ['#rec-search', '#rec-channel', '#rec-dir', '#rec-flag', '#rec-date-preset']) {
    qs(id).addEventListener('input', applyFilters);
    qs(id).addEventListener('change', applyFilters);
  }
  for (const id of ['#rec-date-from', '#rec-date-to']) {
    qs(id).addEventListener('input', applyDateField);
    qs(id).addEventListener('change', applyDateField);
  }
  qs('#rec-sort').addEventListener('change', () => {
    const [key, order] = qs('#rec-sort').value.split(':');
    sortBy(key ?? '', order);
  });
  document.querySelectorAll('#page-recordings th[data-sort] button').forEach((button) => {
    button.addEventListener('click', () => sortBy(...nextSortOf(button.closest('th').dataset.sort)));
  });
  qs('#prev-page').addEventListener('click', () => {
    if (currentRecPage > 0) showRecPage(currentRecPage - 1);
  });
  qs('#next-page').addEventListener('click', () => {
    if (hasNextRecPage()) showRecPage(currentRecPage + 1);
  });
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
  qs('#rec-page-size').addEventListener('change', changePageSize);
  attachSelectionHandlers({ shownRecords: () => shownPage().records, redraw: renderRecordingsTable });
  qs('#rec-export').addEventListener('click', exportRecordsCSV);

  // A preset counted from today follows today when the date changes.
  onTodayChange(() => {
    if (!rangeFollowsToday()) return;
    refilterKeepingPage();
    if (currentPage === 'recordings') renderRecordingsTable();
  });
  // A user past page one stays on that page; page one shows the new rows.
  onRecords('change', () => {
    refilterKeepingPage();
    refreshChannelFilter();
  });
  // Shown, the list is drawn again; hidden, its rows, which name records by
  // their old positions, go at once and it is drawn afresh when next shown.
  onRecords('redraw', () => {
    if (currentPage === 'recordings') {
      renderRecordingsTable();
      // The address keeps the page number, which may have been clamped.
      rewriteLocation('replace');
      return;
    }
    for (const id of ['recordings-table', 'recordings-cards']) {
      qs('#' + id).innerHTML = '';
      installedRows.delete(id);
    }
  });
}

expose({ renderRecordingsTable, applyFilters, populateChannelFilter });
