// Recordings made while the page is open: the page asks the server every few
// seconds for the changes since the list it holds and applies them to RECORDS
// in place. Record objects keep their identity across changes (a changed
// record is updated in its own object), so the playlist's items and the
// player's record stay the same objects; positions in RECORDS are remapped.

const LIVE_POLL_MS = 4000;

// The version of the list the page holds; the page was served with one.
let liveVersion = RECORDS_VERSION;
let liveTimer = null;
let liveAsking = false;

// Newest first; equal times in the order of their file names, as the server
// lists them.
function compareRecordsNewestFirst(a, b) {
  const ta = Number(a.Timestamp) || 0;
  const tb = Number(b.Timestamp) || 0;
  if (ta !== tb) return tb - ta;
  const na = a.Filename ?? '';
  const nb = b.Filename ?? '';
  return na < nb ? -1 : na > nb ? 1 : 0;
}

// Makes `target` hold exactly the fields of `source`, keeping the object.
function updateRecordObject(target, source) {
  for (const key of Object.keys(target)) if (!(key in source)) delete target[key];
  Object.assign(target, source);
  return target;
}

function isRecordValue(value) {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

// Applies one answer of /api/changes to RECORDS; gives the number of records
// that are new to the page, or -1 when the answer changed nothing.
function applyRecordChanges(answer) {
  const byName = new Map();
  for (const r of RECORDS) if (r.Filename) byName.set(r.Filename, r);
  let arrived = 0;
  let next;
  if (answer.reset === true) {
    // The whole list: records the page knows by name keep their objects.
    next = answer.records.filter(isRecordValue).map((incoming) => {
      const known = incoming.Filename ? byName.get(incoming.Filename) : undefined;
      if (known) return updateRecordObject(known, incoming);
      arrived++;
      return incoming;
    });
  } else {
    const removed = new Set(answer.removed ?? []);
    next = RECORDS.filter((r) => !(r.Filename && removed.has(r.Filename)));
    for (const incoming of [...(answer.changed ?? []), ...(answer.added ?? [])]) {
      if (!isRecordValue(incoming)) continue;
      const known = incoming.Filename ? byName.get(incoming.Filename) : undefined;
      if (known && !removed.has(incoming.Filename)) {
        updateRecordObject(known, incoming);
      } else {
        next.push(incoming);
        if (incoming.Filename) byName.set(incoming.Filename, incoming);
        arrived++;
      }
    }
  }
  next.sort(compareRecordsNewestFirst);
  const same = next.length === RECORDS.length && next.every((r, i) => r === RECORDS[i]);
  if (same && (answer.changed ?? []).length === 0 && answer.reset !== true) return -1;
  replaceRecords(next);
  return arrived;
}

// Puts `next` in RECORDS (the same array: every script holds it) and moves
// everything that points into it by position.
function replaceRecords(next) {
  const playing = RECORDS[playingRecordIndex] ?? null;
  const opened = RECORDS[playerRecordIndex] ?? null;

  // Element by element: a spread of tens of thousands of arguments can
  // overflow the stack.
  RECORDS.length = next.length;
  for (let i = 0; i < next.length; i++) RECORDS[i] = next[i];
  forgetRecordsDerivedData();

  const positions = recordPositions();
  playerRecordIndex = opened === null ? -1 : positions.get(opened) ?? -1;
  playingRecordIndex = playing === null ? -1 : positions.get(playing) ?? -1;

  // A user past page one stays on that page; page one shows the new rows.
  const page = currentRecPage;
  runFilters();
  currentRecPage = Math.min(page, recPageCount() - 1);
}

// Everything worked out once from RECORDS is worked out again when next asked.
function forgetRecordsDerivedData() {
  dashboardSummary = null;
  dashboardStillCurrent = false;
  analyticsData = null;
  recSearchTexts = null;
  recSearchJoined = null;
  recJalaliDates = null;
  recIndexes = null;
  recSortedOrder = null;
  recLastRun = null;
}

// The channel choices follow the records; a chosen channel stays a choice.
function refreshChannelFilter() {
  const select = qs('#rec-channel');
  const chosen = select.value;
  while (select.options.length > 1) select.remove(1);
  populateChannelFilter();
  if (chosen !== '' && select.value !== chosen) {
    if (![...select.options].some((option) => option.value === chosen)) {
      const option = document.createElement('option');
      option.value = chosen;
      option.textContent = chosen;
      select.appendChild(option);
    }
    select.value = chosen;
  }
}

// Redraws the view on show; the others draw afresh when next shown, and
// their rows, which name records by their old positions, go at once.
function redrawAfterRecordsChange() {
  refreshChannelFilter();
  if (currentPage !== 'dashboard') {
    qs('#recent-table').innerHTML = '';
    qs('#recent-cards').innerHTML = '';
  }
  if (currentPage !== 'recordings') {
    for (const id of ['recordings-table', 'recordings-cards']) {
      qs('#' + id).innerHTML = '';
      installedRows.delete(id);
    }
  }
  if (currentPage === 'recordings') renderRecordingsTable();
  else if (currentPage === 'dashboard') renderDashboard();
  else if (currentPage === 'analytics') renderAnalyticsCharts();
  markPlayingRow();
  // The address keeps the page number, which may have been clamped.
  if (locationReady && currentPage === 'recordings') writeLocation('replace');
}

function announceArrivals(count) {
  if (count <= 0) return;
  showToast(toFarsiGrouped(count) + ' ضبط جدید رسید');
}

function handleChangesAnswer(answer) {
  if (!isRecordValue(answer) || !Number.isFinite(answer.version)) return;
  const whole = answer.reset === true;
  if (whole && !Array.isArray(answer.records)) return;
  if (!whole && answer.added === undefined && answer.changed === undefined && answer.removed === undefined) {
    liveVersion = String(answer.version);
    return;
  }
  const arrived = applyRecordChanges(answer);
  liveVersion = String(answer.version);
  if (arrived < 0) return;
  redrawAfterRecordsChange();
  announceArrivals(arrived);
}

async function askForChanges() {
  if (liveAsking) return;
  liveAsking = true;
  try {
    const response = await fetch('/api/changes?since=' + encodeURIComponent(liveVersion), { cache: 'no-store' });
    if (response.ok) handleChangesAnswer(await response.json());
  } catch {
    // The server is away or the answer was cut: the next look asks again.
  } finally {
    liveAsking = false;
  }
}

function scheduleChangesLook(delay) {
  clearTimeout(liveTimer);
  liveTimer = setTimeout(async () => {
    liveTimer = null;
    await askForChanges();
    if (!document.hidden) scheduleChangesLook(LIVE_POLL_MS);
  }, delay);
}

// A hidden tab does not ask; shown again, it asks at once.
function followRecordChanges() {
  document.addEventListener('visibilitychange', () => {
    if (document.hidden) {
      clearTimeout(liveTimer);
      liveTimer = null;
    } else {
      scheduleChangesLook(0);
    }
  });
  if (!document.hidden) scheduleChangesLook(LIVE_POLL_MS);
}
