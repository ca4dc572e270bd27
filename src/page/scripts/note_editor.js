// The note and flag of the recording a listening window shows: a text field
// with its character count and a save button, and a flag choice that saves
// as soon as it is chosen. A failed save says why in Persian and keeps the
// stored value (the typed text stays in the field to be saved again); while
// notes cannot be written the fields are disabled and say why.
import { qs, toFarsiGrouped } from './helpers.js';
import { NOTE_MAX_CHARS, noteOf, notesAccess, onNotesChange, saveNote } from './notes_store.js';

// Characters as the server counts them (code points, not UTF-16 units).
function characterCount(text) {
  let count = 0;
  for (const _ of text) count++;
  return count;
}

// `prefix` names the window's elements: <prefix>-note, -flag, -note-count,
// -note-save and -note-status.
export function createNoteEditor(prefix) {
  const field = qs(`#${prefix}-note`);
  const flag = qs(`#${prefix}-flag`);
  const count = qs(`#${prefix}-note-count`);
  const save = qs(`#${prefix}-note-save`);
  const status = qs(`#${prefix}-note-status`);
  let name = null;
  // The text the field was last filled with: typed text differs from it.
  let shownText = '';
  let saving = false;

  function showStatus(text, failed) {
    status.textContent = text;
    status.classList.toggle('hidden', text === '');
    status.classList.toggle('text-red-700', failed);
    status.classList.toggle('text-slate-500', !failed);
  }

  function showCount() {
    const used = characterCount(field.value);
    count.textContent = toFarsiGrouped(used) + ' / ' + toFarsiGrouped(NOTE_MAX_CHARS);
    count.classList.toggle('text-red-700', used > NOTE_MAX_CHARS);
    save.disabled = !writable() || saving || used > NOTE_MAX_CHARS;
  }

  function writable() {
    return notesAccess.state === 'on' && name !== null;
  }

  function showAccess() {
    const canWrite = writable();
    field.disabled = !canWrite;
    flag.disabled = !canWrite;
    if (!canWrite && name !== null) showStatus(notesAccess.reason, false);
    showCount();
  }

  // The stored values; the field keeps text being typed unless `force`.
  function fill(force) {
    const entry = name === null ? null : noteOf(name);
    const text = entry?.text ?? '';
    if (force || field.value === shownText) field.value = text;
    shownText = text;
    flag.value = entry?.flag ?? '';
    showCount();
  }

  async function store() {
    if (!writable() || saving) return;
    const savedFor = name;
    saving = true;
    showStatus('در حال ذخیره…', false);
    showCount();
    const result = await saveNote(savedFor, field.value, flag.value);
    saving = false;
    if (name !== savedFor) return;
    if (result.ok) {
      shownText = field.value;
      showStatus('ذخیره شد', false);
    } else {
      showStatus(result.message, true);
      // The flag goes back to the value kept; typed text waits to be saved again.
      flag.value = noteOf(savedFor)?.flag ?? '';
    }
    showCount();
  }

  field.addEventListener('input', showCount);
  save.addEventListener('click', store);
  flag.addEventListener('change', store);
  onNotesChange((names) => {
    if (name === null) return;
    if (names === null || names.includes(name)) fill(false);
    showAccess();
  });

  return {
    // Shows the note of the recording named `recordName` (null: none).
    show(recordName) {
      name = recordName;
      showStatus('', false);
      fill(true);
      showAccess();
    },
  };
}
