// Recordings made while the page is open: the page asks the server every few
// seconds for the changes since the list it holds and applies them to RECORDS
// in place. Record objects keep their identity across changes (a changed
// record is updated in its own object), so the playlist's items and the
// player's record stay the same objects, and whatever names a record by its
// position finds it again through the records store.
import { qs, showToast, toFarsiGrouped } from './helpers.js';
import { showNewestRecordings } from './list_view.js';
import { authorizedFetch } from './session.js';
import { applyNoteChanges, notesChangesQuery } from './notes_store.js';
import { RECORDS, replaceRecords } from './records_store.js';

const LIVE_POLL_MS = 4000;

// The version of the list the page holds (its records' version once they are in).
let liveVersion = '';

export function setLiveVersion(version) {
  liveVersion = version;
}
let liveTimer = null;
let liveAsking = false;

// Text in the order of its code points, which is the byte order of its UTF-8
// form: the order in which the server lists file names. (The < of strings
// compares UTF-16 units, which puts U+E000..U+FFFF after the other planes.)
export function compareCodePoints(a, b) {
  const length = Math.min(a.length, b.length);
  for (let i = 0; i < length; i++) {
    if (a.charCodeAt(i) !== b.charCodeAt(i)) return a.codePointAt(i) - b.codePointAt(i);
  }
  return a.length - b.length;
}

// Newest first; equal times in the order of their file names, as the server
// lists them.
function compareRecordsNewestFirst(a, b) {
  const ta = Number(a.Timestamp) || 0;
  const tb = Number(b.Timestamp) || 0;
  if (ta !== tb) return tb - ta;
  return compareCodePoints(a.Filename ?? '', b.Filename ?? '');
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
  // The filtered list follows and the views draw the change (records_store.js).
  replaceRecords(next);
  return arrived;
}

function announceArrivals(count) {
  if (count <= 0) return;
  showToast(toFarsiGrouped(count) + ' ضبط جدید رسید؛ در ابتدای فهرست ضبط‌ها (جدیدترین اول)', {
    label: 'نمایش',
    run: showNewestRecordings,
  });
}

// ---- The server's presence ---------------------------------------------------

export const SERVER_LOST_MESSAGE =
  'نمایشگر بسته شده است. برنامه را دوباره اجرا کنید و سپس این صفحه را تازه کنید.';
let serverLost = false;

// A request that gets no answer at all means the viewer has stopped; any
// answer, whatever its status, means it is there.
function noteServerPresence(present) {
  serverLost = !present;
  const banner = qs('#server-lost');
  if (banner === null) return;  // the page gave way to the refusal
  banner.textContent = serverLost ? SERVER_LOST_MESSAGE : '';
  banner.classList.toggle('hidden', !serverLost);
}

// Asks at once (for a recording that would not load); true when it is gone.
export async function checkServerNow() {
  try {
    // The shell needs no credential, so the answer says only that the viewer is there.
    await fetch('/', { method: 'HEAD', cache: 'no-store', signal: AbortSignal.timeout(3000) });
    noteServerPresence(true);
  } catch {
    noteServerPresence(false);
  }
  return serverLost;
}

function handleChangesAnswer(answer) {
  if (!isRecordValue(answer) || !Number.isFinite(answer.version)) return;
  applyNoteChanges(answer.notes);
  const whole = answer.reset === true;
  if (whole && !Array.isArray(answer.records)) return;
  if (!whole && answer.added === undefined && answer.changed === undefined && answer.removed === undefined) {
    liveVersion = String(answer.version);
    return;
  }
  const arrived = applyRecordChanges(answer);
  liveVersion = String(answer.version);
  if (arrived < 0) return;
  announceArrivals(arrived);
}

async function askForChanges() {
  if (liveAsking) return;
  liveAsking = true;
  try {
    let response;
    try {
      response = await authorizedFetch('/api/changes?since=' + encodeURIComponent(liveVersion) + notesChangesQuery(), {
        cache: 'no-store',
      });
    } catch {
      noteServerPresence(false);
      return;
    }
    noteServerPresence(true);
    if (response.ok) handleChangesAnswer(await response.json());
  } catch {
    // The answer was cut: the next look asks again.
  } finally {
    liveAsking = false;
  }
}

export function scheduleChangesLook(delay) {
  clearTimeout(liveTimer);
  liveTimer = setTimeout(async () => {
    liveTimer = null;
    await askForChanges();
    if (!document.hidden) scheduleChangesLook(LIVE_POLL_MS);
  }, delay);
}

// A hidden tab does not ask; shown again, it asks at once.
export function followRecordChanges() {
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
