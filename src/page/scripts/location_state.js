// The view and the list's state in the address's fragment: "#dashboard",
// "#analytics" or "#recordings?q=..&channel=..&dir=..&flag=..&range=..&from=..&to=..
// &sort=key:order&size=n&page=n", each followed by "&play=<file name>" (or
// "?play=" after a bare view) while a recording's player is open. Reloading
// restores it, Back and Forward move between views and list states, and a
// copied address opens the same list, and the same recording.
import { qs, showToast } from './helpers.js';
import { runFilters } from './list_filter.js';
import { DEFAULT_PAGE_SIZE, clampRecPage, currentRecPage, recPageSize, setCurrentRecPage, setRecPageSize } from './list_paging.js';
import { REC_SORT_KEYS, recSort, setRecordingsSort } from './list_sort.js';
import { PAGE_META } from './page_data.js';
import { RECORDS } from './records_store.js';
import { currentPage, navigate, setNavigationHooks } from './shell.js';

// Nothing is written before start-up has read the address it was opened with.
let locationReady = false;
let applyingLocation = false;
let lastChangeKind = '';
// The file name of the recording whose player is open, else null; and how
// the player opens one by name (set by the player, which imports this).
let openRecording = null;
let recordingOpener = null;

export function setOpenRecording(name) {
  openRecording = name;
}

export function setRecordingOpener(open) {
  recordingOpener = open;
}

function locationHash() {
  const params = new URLSearchParams();
  if (currentPage === 'recordings') addListState(params);
  if (openRecording !== null) params.set('play', openRecording);
  const query = params.toString();
  return '#' + currentPage + (query === '' ? '' : '?' + query);
}

function addListState(params) {
  const set = (name, value) => {
    if (value !== '') params.set(name, value);
  };
  set('q', qs('#rec-search').value);
  set('channel', qs('#rec-channel').value);
  set('dir', qs('#rec-dir').value);
  set('flag', qs('#rec-flag').value);
  const range = qs('#rec-date-preset').value;
  set('range', range);
  if (range === 'custom') {
    set('from', qs('#rec-date-from').value);
    set('to', qs('#rec-date-to').value);
  }
  if (recSort.key !== '') set('sort', recSort.key + ':' + recSort.order);
  if (recPageSize !== DEFAULT_PAGE_SIZE) set('size', String(recPageSize));
  if (currentRecPage > 0) set('page', String(currentRecPage + 1));
}

// The page's address as it stands now (the open player included).
export function currentAddress() {
  return location.pathname + location.search + locationHash();
}

// A replaced entry keeps its state: an open window's entry stays its own.
function writeAddress(mode) {
  const hash = locationHash();
  if (hash === location.hash || (hash === '#dashboard' && location.hash === '')) return;
  const address = location.pathname + location.search + hash;
  if (mode === 'replace') history.replaceState(history.state, '', address);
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

function parsedHash() {
  const hash = location.hash.replace(/^#/, '');
  const cut = hash.indexOf('?');
  return { view: cut === -1 ? hash : hash.slice(0, cut), params: new URLSearchParams(cut === -1 ? '' : hash.slice(cut + 1)) };
}

const RECORDING_GONE_MESSAGE = 'ضبطی که این پیوند نشان می‌دهد دیگر در پوشه نیست.';

// Opens the player of the recording an address names; one that is gone
// leaves the list with a notice, and the address without its name.
// `adopt`: the history entry is already the player's own (Forward into it).
function openRecordingNamed(name, { adopt }) {
  const index = RECORDS.findIndex((r) => r.Filename === name);
  if (index < 0 || recordingOpener === null) {
    showToast(RECORDING_GONE_MESSAGE);
    writeAddress('replace');
    return;
  }
  // The player's entry goes on top of the list's own, which Back returns to.
  if (!adopt) writeAddress('replace');
  recordingOpener(index, { adopt });
}

// The page's state from the address; `fromHistory`: Back or Forward.
function applyLocationHash(fromHistory) {
  // An address still to be written from typing belongs to the state left behind.
  if (pendingWrite !== null) clearTimeout(pendingWrite.timer);
  pendingWrite = null;
  const { view, params } = parsedHash();
  const page = Object.prototype.hasOwnProperty.call(PAGE_META, view) ? view : 'dashboard';
  applyingLocation = true;
  try {
    if (page === 'recordings') {
      qs('#rec-search').value = params.get('q') ?? '';
      selectValue('#rec-channel', params.get('channel') ?? '');
      selectValue('#rec-dir', params.get('dir') ?? '');
      selectValue('#rec-flag', params.get('flag') ?? '');
      selectValue('#rec-date-preset', params.get('range') ?? '');
      if (qs('#rec-date-preset').value === 'custom') {
        qs('#rec-date-from').value = params.get('from') ?? '';
        qs('#rec-date-to').value = params.get('to') ?? '';
      }
      const [key, order] = (params.get('sort') ?? '').split(':');
      setRecordingsSort(REC_SORT_KEYS.includes(key) ? key : '', order);
      setRecPageSize(Number.parseInt(params.get('size') ?? '', 10));
      runFilters();
      const number = Number.parseInt(params.get('page') ?? '1', 10);
      setCurrentRecPage(clampRecPage((Number.isFinite(number) ? number : 1) - 1));
    }
    if (page !== currentPage || page === 'recordings') navigate(page);
  } finally {
    applyingLocation = false;
  }
  lastChangeKind = '';
  const play = params.get('play');
  if (play !== null && locationReady && openRecording === null) {
    openRecordingNamed(play, { adopt: fromHistory && history.state?.overlay === true });
  }
}

// After the records changed: the list's address as it now stands (its page
// number may have been clamped), in place of the entry it had.
export function rewriteLocation(mode) {
  if (locationReady) writeAddress(mode);
}

// Start-up's last step: the address the page was opened with.
export function restoreLocationState() {
  if (location.hash !== '' && location.hash !== '#dashboard') applyLocationHash(false);
  locationReady = true;
  const play = parsedHash().params.get('play');
  if (play !== null) openRecordingNamed(play, { adopt: false });
}

export function attachLocationHandlers() {
  // An address still to be written belongs to the view being left.
  setNavigationHooks({ leaving: flushLocationWrite, shown: noteViewChange });
  window.addEventListener('popstate', () => applyLocationHash(true));
}
