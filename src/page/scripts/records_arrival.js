// The records arrive apart from the page, in columns (/api/record-columns):
// one array per member, a repeated text listed once with an index per record.
// Tens of thousands of records parse far faster this way than as objects.
import { expose } from './globals.js';
import { qs } from './helpers.js';
import { prepareAnalyticsWhenIdle } from './analytics.js';
import { prepareSearchWhenIdle } from './list_filter.js';
import { scheduleChangesLook, setLiveVersion } from './live_updates.js';
import { SERVED_FIGURES } from './page_data.js';
import { openPlayer, takeRecordChosenMeanwhile } from './player.js';
import { takeArrivedRecords } from './records_store.js';
import { authorizedFetch, sessionRefused } from './session.js';

// A text column as {values, at}: the text of record i is values[at[i]], or
// values[i] where `at` is null. Null when the column does not fit.
function textColumn(column, count) {
  if (Array.isArray(column)) return column.length === count ? { values: column, at: null } : null;
  if (column === null || typeof column !== 'object' || !Array.isArray(column.values) || !Array.isArray(column.at)) return null;
  if (column.at.length !== count) return null;
  return { values: column.values, at: column.at };
}

const textAt = (column, i) => (column.at === null ? column.values[i] : column.values[column.at[i]]);

function numberColumn(column, count) {
  return Array.isArray(column) && column.length === count ? column : null;
}

// The record objects of a columns answer, members in the order of the
// server's record JSON, which leaves out an empty CallerNumber, CalledNumber
// or CallType and a Duration of 0; null when the answer is not one.
export function recordsFromColumns(answer) {
  if (answer === null || typeof answer !== 'object' || !Number.isInteger(answer.count) || answer.count < 0) return null;
  const count = answer.count;
  const timestamp = numberColumn(answer.Timestamp, count);
  const date = textColumn(answer.Date, count);
  const time = textColumn(answer.Time, count);
  const channel = textColumn(answer.Channel, count);
  const filename = textColumn(answer.Filename, count);
  const caller = textColumn(answer.CallerNumber, count);
  const called = textColumn(answer.CalledNumber, count);
  const callType = textColumn(answer.CallType, count);
  const dir = textColumn(answer.Dir, count);
  const size = numberColumn(answer.Size, count);
  const duration = numberColumn(answer.Duration, count);
  const columns = [timestamp, date, time, channel, filename, caller, called, callType, dir, size, duration];
  if (columns.includes(null)) return null;
  const records = new Array(count);
  for (let i = 0; i < count; i++) {
    const r = {
      Timestamp: timestamp[i],
      Date: textAt(date, i),
      Time: textAt(time, i),
      Channel: textAt(channel, i),
      Filename: textAt(filename, i),
    };
    const callerNumber = textAt(caller, i);
    if (callerNumber !== '') r.CallerNumber = callerNumber;
    const calledNumber = textAt(called, i);
    if (calledNumber !== '') r.CalledNumber = calledNumber;
    const type = textAt(callType, i);
    if (type !== '') r.CallType = type;
    r.Dir = textAt(dir, i);
    r.Size = size[i];
    if (duration[i] !== 0) r.Duration = duration[i];
    records[i] = r;
  }
  return records;
}

// After the next frame is painted; a hidden page, which paints none, does not
// wait for it.
function nextFrame() {
  if (document.visibilityState !== 'visible') return Promise.resolve();
  return new Promise((resolve) => {
    requestAnimationFrame(() => setTimeout(resolve));
    setTimeout(resolve, 200);
  });
}

// The text of the columns answer, asked for as soon as the session is in,
// beside the page data, and read as it arrives while the shell is painted.
// A body left unread would stop flowing once the browser's buffer is full.
// Read piece by piece, a body of megabytes takes half the time of
// response.json(), which gathers it into one buffer first. Null without an
// answer.
let recordsText = Promise.resolve(null);

export function askForRecordColumns() {
  recordsText = authorizedFetch('/api/record-columns', { cache: 'no-store' })
    .then(async (response) => {
      if (!response.ok) return null;
      const reader = response.body.getReader();
      const decoder = new TextDecoder();
      const pieces = [];
      for (;;) {
        const { done, value } = await reader.read();
        if (done) break;
        pieces.push(decoder.decode(value, { stream: true }));
      }
      pieces.push(decoder.decode());
      performance.mark('records-text');
      return pieces.join('');
    })
    .catch(() => null);
}

// The columns answer, or null when there is none (the server away, an
// answer cut short or refused).
async function recordColumnsAnswer() {
  const text = await recordsText;
  if (text === null) return null;
  try {
    return JSON.parse(text);
  } catch {
    return null;
  }
}

// Puts the arrived records in RECORDS, then `start`s the views (after the
// next frame when `afterNextFrame`). Without them
// the page starts with what RECORDS holds and asks at once for the whole
// list, as live updates do. A large answer arrives after the shell is
// painted; a small one may come before, and then both are painted at once.
export async function takeRecordsWhenArrived(start, { afterNextFrame = false } = {}) {
  // A view drawn before the records arrived reaches the screen before their
  // work holds the page.
  if (afterNextFrame) await nextFrame();
  const answer = await recordColumnsAnswer();
  if (sessionRefused()) return;
  performance.mark('records-received');
  const records = recordsFromColumns(answer);
  setLiveVersion(records !== null ? String(answer.version) : '');
  // Views shown while the records travelled worked from an empty list, except
  // a dashboard drawn from the served figures of these very records.
  const sameAsFigures = records !== null && SERVED_FIGURES !== null && answer.version === SERVED_FIGURES.version;
  takeArrivedRecords(records, { sameAsFigures });
  performance.mark('records-taken');
  start();
  performance.mark('records-shown');
  // A latest recording chosen meanwhile is one of these records only if the
  // figures were theirs.
  const chosen = takeRecordChosenMeanwhile();
  if (chosen !== null && sameAsFigures) openPlayer(chosen);
  qs('#main-content').removeAttribute('aria-busy');
  if (records === null) scheduleChangesLook(0);
  // Work for later views waits for idle time after the drawn view's frame.
  requestAnimationFrame(() => {
    prepareSearchWhenIdle();
    prepareAnalyticsWhenIdle();
  });
}

expose({ recordsFromColumns });
