// The search index of the recordings list: each record's normalised search
// text, and which records hold a query. Kept by the records store, so it is
// made once for the records as they are: when the browser is first idle after
// start-up, or at first use.
import { normalizeForSearch } from './helpers.js';
import { RECORDS, derived } from './records_store.js';

// Records are normalised in one text, joined by a character that no field
// holds (checked), and split again: a few native passes over the whole
// instead of one call per record.
const SEARCH_TEXT_SEPARATOR = '\u0000';

// {texts, joined}: joined is {text, starts}, or null when the texts could not
// be joined.
function searchIndex() {
  return derived('searchIndex', () => {
    const raw = RECORDS.map(
      (r) => (r.CallerNumber ?? '') + ' ' + (r.CalledNumber ?? '') + ' ' + (r.Channel ?? '') + ' ' + (r.Filename ?? '')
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
