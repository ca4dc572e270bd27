// Names for numbers: the contacts the server keeps (one list, replaced
// whole by an import), looked up by the number's one form, however the
// recording wrote it.
import { expose } from './globals.js';
import { qs, showToast, toFarsiGrouped } from './helpers.js';
import { notesAccess } from './notes_store.js';
import { normalisePhoneNumber } from './phone_numbers.js';
import { recordsDetailsChanged } from './records_store.js';
import { authorizedFetch, refusalMessage } from './session.js';

// The number's one form → the name.
const CONTACTS = new Map();

// The name of the contact with this number, or ''.
export function contactName(number) {
  if (CONTACTS.size === 0 || number === undefined || number === null || number === '') return '';
  return CONTACTS.get(normalisePhoneNumber(number)) ?? '';
}

export function haveContacts() {
  return CONTACTS.size > 0;
}

function takeContacts(answer) {
  const had = CONTACTS.size;
  CONTACTS.clear();
  for (const entry of Array.isArray(answer?.contacts) ? answer.contacts : []) {
    if (typeof entry?.number !== 'string' || typeof entry?.name !== 'string' || entry.name === '') continue;
    const number = normalisePhoneNumber(entry.number);
    if (number !== '') CONTACTS.set(number, entry.name);
  }
  if (had > 0 || CONTACTS.size > 0) recordsDetailsChanged();
}

// The contacts live in the notes' database: none to ask for when it is off.
export async function loadContacts() {
  if (notesAccess.state === 'off') return;
  try {
    const response = await authorizedFetch('/api/contacts', { cache: 'no-store' });
    if (response.ok) takeContacts(await response.json());
  } catch {
    // Numbers show without names.
  }
}

const IMPORT_FAILED = 'مخاطبان وارد نشدند';

// Sends the file as the user picked it (the server reads its encoding and
// separator) in place of the list; says the outcome in a toast.
export async function importContacts(file) {
  let response;
  try {
    response = await authorizedFetch('/api/contacts', {
      method: 'PUT',
      headers: { 'Content-Type': 'text/csv' },
      body: file,
      signal: AbortSignal.timeout(30000),
    });
  } catch {
    showToast(IMPORT_FAILED + '؛ نمایشگر پاسخ نداد.');
    return;
  }
  if (!response.ok) {
    showToast(await refusalMessage(IMPORT_FAILED, response, { 413: 'پرونده بزرگ‌تر از ۴ مگابایت است.' }));
    return;
  }
  let imported = 0;
  let skipped = 0;
  try {
    const answer = await response.json();
    imported = Number(answer.imported) || 0;
    skipped = Number(answer.skipped) || 0;
  } catch {
    // The counts are only for the message.
  }
  await loadContacts();
  showToast(toFarsiGrouped(imported) + ' مخاطب وارد شد' + (skipped > 0 ? '؛ ' + toFarsiGrouped(skipped) + ' ردیف کنار گذاشته شد' : ''));
}

// The import button opens the file picker; the file chosen is sent.
export function attachContactsImport() {
  const input = qs('#contacts-file');
  qs('#contacts-import').addEventListener('click', () => input.click());
  input.addEventListener('change', async () => {
    const file = input.files?.[0];
    input.value = '';
    if (file) await importContacts(file);
  });
}

expose({ contactName });
