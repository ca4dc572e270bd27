// The notes and flags of the folder's recordings, by file name, as the server
// keeps them: read at start-up, followed through the live updates, written
// one recording at a time. Whether they can be had at all, and why not, comes
// with the page data.
import { expose, exposeVariable } from './globals.js';
import { encodedPath } from './helpers.js';
import { recordsDetailsChanged } from './records_store.js';
import { authorizedFetch, refusalMessage } from './session.js';

export const NOTE_FLAGS = ['پیگیری', 'بررسی شد', 'مهم'];
export const NOTE_MAX_CHARS = 4000;

// File name → {text, flag, updated}; only recordings that carry one.
export const NOTES = new Map();

// "on", "read-only" or "off", and the reason in Persian when not on.
export const notesAccess = { state: 'off', reason: '' };
// The revision of the notes the page holds; null until they are read.
let notesRevision = null;

const NOTES_UNKNOWN_REASON = 'یادداشت‌ها در دسترس نیستند.';
const notesListeners = [];

// `listener(names)` runs when notes changed (the names, or null for all) or
// their access did.
export function onNotesChange(listener) {
  notesListeners.push(listener);
}

function announceNotes(names) {
  for (const listener of notesListeners) listener(names);
  recordsDetailsChanged();
}

export function noteOf(name) {
  return NOTES.get(name) ?? null;
}

export function carriesNote(record) {
  return NOTES.has(record.Filename);
}

function isEntry(value) {
  return typeof value === 'object' && value !== null && typeof value.text === 'string' && typeof value.flag === 'string';
}

function keepEntry(name, entry) {
  if (isEntry(entry) && (entry.text !== '' || entry.flag !== '')) NOTES.set(name, entry);
  else NOTES.delete(name);
}

// From /api/page-data: the notes' access and the revision to follow from.
export function takeNotesPageData(answer) {
  const notes = answer?.notes;
  const state = ['on', 'read-only', 'off'].includes(notes?.state) ? notes.state : 'off';
  notesAccess.state = state;
  notesAccess.reason = state === 'on' ? '' : (typeof notes?.reason === 'string' && notes.reason !== '' ? notes.reason : NOTES_UNKNOWN_REASON);
  notesRevision = Number.isInteger(answer?.notesRevision) ? answer.notesRevision : null;
}

export async function loadNotes() {
  if (notesAccess.state === 'off') return;
  try {
    const response = await authorizedFetch('/api/notes', { cache: 'no-store' });
    if (!response.ok) return;
    const answer = await response.json();
    // No notes, before or now: nothing to draw again.
    const had = NOTES.size;
    NOTES.clear();
    for (const [name, entry] of Object.entries(answer ?? {})) keepEntry(name, entry);
    if (had > 0 || NOTES.size > 0) announceNotes(null);
  } catch {
    // The live updates bring them later.
  }
}

// The query of /api/changes that asks for the notes changed since those held.
export function notesChangesQuery() {
  return notesRevision === null ? '' : '&notes=' + notesRevision;
}

// The "notes" member of an /api/changes answer.
export function applyNoteChanges(notes) {
  if (typeof notes !== 'object' || notes === null || !Number.isInteger(notes.revision)) return;
  notesRevision = notes.revision;
  const names = Object.keys(notes.changed ?? {});
  if (names.length === 0) return;
  for (const name of names) keepEntry(name, notes.changed[name]);
  announceNotes(names);
}

const SAVE_FAILED = 'ذخیره نشد';

// Writes a recording's note and flag (both empty: removes them). Gives
// {ok: true} or {ok: false, message} with the reason in Persian; on failure
// the kept value stays as it was.
export async function saveNote(name, text, flag) {
  if (notesAccess.state !== 'on') return { ok: false, message: notesAccess.reason };
  let response;
  try {
    response = await authorizedFetch('/api/notes/' + encodedPath(name), {
      method: 'PUT',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ text, flag }),
      signal: AbortSignal.timeout(15000),
    });
  } catch {
    return { ok: false, message: SAVE_FAILED + '؛ نمایشگر پاسخ نداد. دوباره تلاش کنید.' };
  }
  if (!response.ok) {
    return { ok: false, message: await refusalMessage(SAVE_FAILED, response, { 404: 'این ضبط دیگر در پوشه نیست.' }) };
  }
  let entry = { text, flag, updated: Math.floor(Date.now() / 1000) };
  try {
    const answer = await response.json();
    if (isEntry(answer)) entry = answer;
  } catch {
    // An answer without the entry: the value sent is the value kept.
  }
  keepEntry(name, entry);
  announceNotes([name]);
  return { ok: true };
}

expose({ NOTES, NOTE_FLAGS, saveNote });
exposeVariable('notesAccess', () => notesAccess);
exposeVariable('notesRevision', () => notesRevision);
