// The day that counts as today. The server's date of its start serves the
// first drawing; from then on today is the browser's own date, so a page left
// open past midnight moves on, and what counts from today follows it.
import { expose } from './globals.js';
import { jalaliDateText } from './helpers.js';
import { TODAY_JALALI } from './page_data.js';

let pageToday = '';
const todayListeners = [];

export function currentToday() {
  return pageToday;
}

// `listener` runs each time today changes.
export function onTodayChange(listener) {
  todayListeners.push(listener);
}

function checkToday() {
  const today = jalaliDateText(new Date());
  if (today === pageToday) return;
  pageToday = today;
  for (const listener of todayListeners) listener();
}

// Starts from the server's today (the page data must be in).
export function watchToday() {
  pageToday = TODAY_JALALI;
  const later = (fn) => (typeof requestIdleCallback === 'function' ? requestIdleCallback(fn) : setTimeout(fn, 0));
  later(checkToday);
  // Timers sleep with a hidden tab and a suspended machine: a page shown
  // again checks the date at once.
  const atMidnight = () => {
    const now = new Date();
    const next = new Date(now.getFullYear(), now.getMonth(), now.getDate() + 1, 0, 0, 1);
    setTimeout(() => {
      checkToday();
      atMidnight();
    }, next - now);
  };
  atMidnight();
  document.addEventListener('visibilitychange', () => {
    if (!document.hidden) checkToday();
  });
}

expose({ currentToday });
