// The records and everything worked out from them. RECORDS is one array for
// the page's whole life, filled in place; what is derived from it (the search
// index, positions, orders, the views' figures) is kept here by name and
// dropped in one step whenever the records change. The filtered list of the
// recordings view lives here too, as the playlist and the export read it.
//
// Events, on `recordsEvents`:
//   "forget":  derived data was dropped (views drop what they drew from it);
//   "arrive":  the first records are in (detail.sameAsFigures: they are the
//              records whose figures the page was served with);
//   "change":  the records changed while the page was open (live updates):
//              what holds state over them (the filtered list) follows;
//   "redraw":  right after "change": the views draw what changed.
import { expose, exposeVariable } from './globals.js';

// The records, newest first; filled in place when they arrive (records_arrival.js).
export const RECORDS = [];
// Whether the records have arrived; until then RECORDS is empty.
export let recordsArrived = false;

// The records that pass the recordings view's filters, in that view's order.
export let filteredRecordings = RECORDS.slice();

export function setFilteredRecordings(list) {
  filteredRecordings = list;
}

export const recordsEvents = new EventTarget();

function announce(type, detail) {
  recordsEvents.dispatchEvent(new CustomEvent(type, { detail }));
}

export function onRecords(type, listener) {
  recordsEvents.addEventListener(type, (event) => listener(event.detail));
}

// ---- Derived data -------------------------------------------------------------

const derivedData = new Map();

// The value that `compute` gives for the records as they are, worked out on
// first use and kept until they change.
export function derived(name, compute) {
  if (!derivedData.has(name)) derivedData.set(name, compute());
  return derivedData.get(name);
}

// Whether `name` has been worked out for the records as they are.
export function hasDerived(name) {
  return derivedData.has(name);
}

// Sets `name` for the records as they are, when it is known without working
// it out (the dashboard's figures served with these very records).
export function keepDerived(name, value) {
  derivedData.set(name, value);
}

export function forgetRecordsDerivedData() {
  derivedData.clear();
  announce('forget');
}

// Each record's position in RECORDS.
export function recordPositions() {
  return derived('positions', () => {
    const positions = new Map();
    RECORDS.forEach((r, i) => positions.set(r, i));
    return positions;
  });
}

// The position in RECORDS of a record object; -1 for none.
export function recordIndex(record) {
  if (record === null || record === undefined) return -1;
  return recordPositions().get(record) ?? -1;
}

// ---- Changes ------------------------------------------------------------------

// Element by element: a spread of tens of thousands of arguments can
// overflow the stack.
function fillRecords(next) {
  RECORDS.length = next.length;
  for (let i = 0; i < next.length; i++) RECORDS[i] = next[i];
}

// The first records, or none (null) when they could not be had.
export function takeArrivedRecords(records, { sameAsFigures }) {
  if (records !== null) fillRecords(records);
  forgetRecordsDerivedData();
  recordsArrived = true;
  filteredRecordings = RECORDS.slice();
  // What was drawn from the figures alone lacks details that came since.
  announce('arrive', { sameAsFigures: sameAsFigures && !detailsCameEarly });
}

// The records as they are now, newest first.
export function replaceRecords(next) {
  fillRecords(next);
  forgetRecordsDerivedData();
  announce('change');
  announce('redraw');
}

// What the page knows of the records besides them (notes, names) changed:
// what is derived from it (the search index) goes, the list runs its
// filters again and the views draw.
let detailsCameEarly = false;

export function recordsDetailsChanged() {
  if (!recordsArrived) {
    detailsCameEarly = true;
    return;
  }
  forgetRecordsDerivedData();
  announce('change');
  announce('redraw');
}

expose({ RECORDS, forgetRecordsDerivedData });
exposeVariable('recordsArrived', () => recordsArrived);
exposeVariable('filteredRecordings', () => filteredRecordings, (list) => {
  filteredRecordings = list;
});
