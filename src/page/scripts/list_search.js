// The search index of the recordings list: each record's normalised search
// text, and which records hold a query. Kept by the records store, so it is
// made once for the records as they are: when the browser is first idle after
// start-up, or at first use.
import { normalizeForSearch } from './helpers.js';
import { contactName, haveContacts } from './contacts_store.js';
import { noteOf } from './notes_store.js';
import { needsPhoneForm, normalisePhoneNumber } from './phone_numbers.js';
import { RECORDS, derived } from './records_store.js';

// Records are normalised in one text, joined by a character that no field
// holds (checked), and split again: a few native passes over the whole
// instead of one call per record.
const SEARCH_TEXT_SEPARATOR = '\u0000';

// A number as the search finds it: as written, and in its one form when
// that differs (a typed number is looked for in that form too, searchQueries).
function numberText(number) {
  if (number === undefined || number === null || number === '') return '';
  if (!needsPhoneForm(number)) return number;
  const form = normalisePhoneNumber(number);
  return form === '' ? number : number + ' ' + form;
}

// The contacts' names of the record's numbers, when there are contacts.
function namesOf(r) {
  if (!haveContacts()) return '';
  return ' ' + contactName(r.CallerNumber) + ' ' + contactName(r.CalledNumber);
}

// The texts a record's search text may hold to match the query: the query
// as typed (folded), and, for a query that is a number however written
// ("0912 345", "+98912", "۰۹۱۲-۳۴۵"), also its one form.
export function searchQueries(text) {
  const typed = normalizeForSearch(text);
  const number = normalisePhoneNumber(text);
  return number === '' || number === typed ? [typed] : [typed, number];
}

// {texts, joined}: joined is {text, starts}, or null when the texts could not
// be joined.
function searchIndex() {
  return derived('searchIndex', () => {
    const raw = RECORDS.map(
      (r) => numberText(r.CallerNumber) + ' ' + numberText(r.CalledNumber) + ' ' + (r.Channel ?? '') + ' ' + (r.Filename ?? '')
        + ' ' + (noteOf(r.Filename)?.text ?? '') + namesOf(r)
    );
    const joined = normalizeForSearch(raw.join(SEARCH_TEXT_SEPARATOR));
    const split = joined.split(SEARCH_TEXT_SEPARATOR);
    if (split.length !== RECORDS.length) return { texts: raw.map(normalizeForSearch), joined: null };
    // Where each record's text starts in the joined one, and one past the end.
    const starts = new Int32Array(split.length + 1);
    for (let i = 0; i < split.length; i++) starts[i + 1] = starts[i] + split[i].length + 1;
    return { texts: split, joined: { text: joined, starts } };
  });
}

export function recordSearchTexts() {
  return searchIndex().texts;
}

// Which records hold `q` (a byte per position in RECORDS), found with a few
// native searches through all the texts at once: a match leads straight to
// the next record's text, and a query that few records hold skips the rest.
// Null when the texts could not be joined or the query spans the separator.
export function recordsHolding(q) {
  const { joined } = searchIndex();
  if (joined === null || q.includes(SEARCH_TEXT_SEPARATOR)) return null;
  return holdingIn(joined, q);
}

// Which records hold any of `queries`, as recordsHolding.
export function recordsHoldingAny(queries) {
  let holds = null;
  for (const q of queries) {
    const some = recordsHolding(q);
    if (some === null) return null;
    if (holds === null) holds = some;
    else for (let i = 0; i < holds.length; i++) holds[i] |= some[i];
  }
  return holds;
}

function holdingIn(joined, q) {
  const { text, starts } = joined;
  const holds = new Uint8Array(RECORDS.length);
  let i = 0;
  for (let at = text.indexOf(q); at !== -1; at = text.indexOf(q, starts[i])) {
    while (starts[i + 1] <= at) i++;
    holds[i] = 1;
    i++;
  }
  return holds;
}
