// The view and the list's state in the address's fragment: "#dashboard",
// "#analytics" or "#recordings?q=..&channel=..&dir=..&range=..&from=..&to=..
// &sort=key:order&page=n". Reloading restores it, Back and Forward move
// between views and list states, and a copied address opens the same list.
import { qs } from './helpers.js';
import { runFilters } from './list_filter.js';
import { clampRecPage, currentRecPage, setCurrentRecPage } from './list_paging.js';
import { REC_SORT_KEYS, recSort, setRecordingsSort } from './list_sort.js';
import { PAGE_META } from './page_data.js';
import { currentPage, navigate, setNavigationHooks } from './shell.js';

// Nothing is written before start-up has read the address it was opened with.
let locationReady = false;
let applyingLocation = false;
let lastChangeKind = '';

function locationHash() {
  if (currentPage !== 'recordings') return '#' + currentPage;
  const params = new URLSearchParams();
  const set = (name, value) => {
    if (value !== '') params.set(name, value);
  };
  set('q', qs('#rec-search').value);
  set('channel', qs('#rec-channel').value);
  set('dir', qs('#rec-dir').value);
  const range = qs('#rec-date-preset').value;
  set('range', range);
  if (range === 'custom') {
    set('from', qs('#rec-date-from').value);
    set('to', qs('#rec-date-to').value);
  }
  if (recSort.key !== '') set('sort', recSort.key + ':' + recSort.order);
  if (currentRecPage > 0) set('page', String(currentRecPage + 1));
  const query = params.toString();
  return '#recordings' + (query === '' ? '' : '?' + query);
}

function writeAddress(mode) {
  const hash = locationHash();
  if (hash === location.hash || (hash === '#dashboard' && location.hash === '')) return;
  const address = location.pathname + location.search + hash;
  if (mode === 'replace') history.replaceState(null, '', address);
  else history.pushState(null, '', address);
}

// `kind` is "push" for a change of its own, or "typing <field>": typing on in
// the same field replaces the entry its first keystroke made. Writing the
// address costs the browser several milliseconds, so while the user types it
// is written once the typing pauses.
const TYPING_PAUSE_MS = 400;
let pendingWrite = null;

function flushLocationWrite() {
  if (pendingWrite === null) return;
  clearTimeout(pendingWrite.timer);
  const { mode } = pendingWrite;
  pendingWrite = null;
  writeAddress(mode);
}

export function noteListChange(kind) {
  if (!locationReady || applyingLocation) return;
  if (kind === 'push') {
    flushLocationWrite();
    writeAddress('push');
  } else {
    // The first keystroke's entry is a new one, however many follow it.
    const mode = pendingWrite?.mode ?? (kind === lastChangeKind ? 'replace' : 'push');
    if (pendingWrite !== null) clearTimeout(pendingWrite.timer);
    pendingWrite = { mode, timer: setTimeout(flushLocationWrite, TYPING_PAUSE_MS) };
  }
  lastChangeKind = kind;
}

function noteViewChange() {
  lastChangeKind = '';
  if (!locationReady || applyingLocation) return;
  writeAddress('push');
}

// Picks the option of a select that has the value, else the first ("all").
function selectValue(selector, value) {
  const select = qs(selector);
  select.value = [...select.options].some((option) => option.value === value) ? value : '';
}

function applyLocationHash() {
  // An address still to be written from typing belongs to the state left behind.
  if (pendingWrite !== null) clearTimeout(pendingWrite.timer);
  pendingWrite = null;
  const hash = location.hash.replace(/^#/, '');
  const cut = hash.indexOf('?');
  const view = cut === -1 ? hash : hash.slice(0, cut);
  const params = new URLSearchParams(cut === -1 ? '' : hash.slice(cut + 1));
  const page = Object.prototype.hasOwnProperty.call(PAGE_META, view) ? view : 'dashboard';
  applyingLocation = true;
  try {
    if (page === 'recordings') {
      qs('#rec-search').value = params.get('q') ?? '';
      selectValue('#rec-channel', params.get('channel') ?? '');
      selectValue('#rec-dir', params.get('dir') ?? '');
      selectValue('#rec-date-preset', params.get('range') ?? '');
      if (qs('#rec-date-preset').value === 'custom') {
        qs('#rec-date-from').value = params.get('from') ?? '';
        qs('#rec-date-to').value = params.get('to') ?? '';
      }
      const [key, order] = (params.get('sort') ?? '').split(':');
      setRecordingsSort(REC_SORT_KEYS.includes(key) ? key : '', order);
      runFilters();
      const number = Number.parseInt(params.get('page') ?? '1', 10);
      setCurrentRecPage(clampRecPage((Number.isFinite(number) ? number : 1) - 1));
    }
    if (page !== currentPage || page === 'recordings') navigate(page);
  } finally {
    applyingLocation = false;
  }
  lastChangeKind = '';
}

// After the records changed: the list's address as it now stands (its page
// number may have been clamped), in place of the entry it had.
export function rewriteLocation(mode) {
  if (locationReady) writeAddress(mode);
}

// Start-up's last step: the address the page was opened with.
export function restoreLocationState() {
  if (location.hash !== '' && location.hash !== '#dashboard') applyLocationHash();
  locationReady = true;
}

export function attachLocationHandlers() {
  // An address still to be written belongs to the view being left.
  setNavigationHooks({ leaving: flushLocationWrite, shown: noteViewChange });
  window.addEventListener('popstate', applyLocationHash);
}
