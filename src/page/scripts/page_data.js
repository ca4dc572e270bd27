// What the server tells the page about its records apart from the records
// (/api/page-data, with the session's credential): today's date as the
// server counts it, the version of its records and the dashboard's figures.
// The page's document holds none of it. Also the header text of each view.
import { expose, exposeVariable } from './globals.js';
import { takeNotesPageData } from './notes_store.js';
import { authorizedFetch } from './session.js';

export let TODAY_JALALI = '';
// The version of the records the figures were made from: the page asks for
// the changes made since it.
export let RECORDS_VERSION = '';
// The dashboard's figures (catalogue/dashboard_figures.hpp), or null.
export let SERVED_FIGURES = null;

export const PAGE_META = {
  dashboard: { title: 'داشبورد', subtitle: 'نمای کلی فعالیت مکالمات' },
  recordings: { title: 'ضبط‌ها', subtitle: 'مرور و مدیریت ضبط‌ها' },
  analytics: { title: 'تحلیل', subtitle: 'بینش‌ها و روندها' },
};

function dashboardFigures(figures) {
  const pairs = (list) => Array.isArray(list)
    && list.every((pair) => Array.isArray(pair) && typeof pair[0] === 'string' && Number.isInteger(pair[1]));
  if (figures === null || typeof figures !== 'object') return null;
  const counts = [figures.version, figures.total, figures.storage, figures.channels];
  const fits = counts.every(Number.isInteger) && pairs(figures.dates) && pairs(figures.dirs) && Array.isArray(figures.recent);
  return fits ? figures : null;
}

// Asks for the page data and takes it. Without an answer (the server away,
// or refused: then the refusal is shown) it stays empty.
export async function takePageData() {
  try {
    const response = await authorizedFetch('/api/page-data', { cache: 'no-store' });
    if (!response.ok) return;
    const answer = await response.json();
    TODAY_JALALI = typeof answer.today === 'string' ? answer.today : '';
    RECORDS_VERSION = typeof answer.version === 'string' ? answer.version : String(answer.version ?? '');
    SERVED_FIGURES = dashboardFigures(answer.dashboard);
    takeNotesPageData(answer);
  } catch {
    // Nothing taken: the page starts from the browser's date and the records.
  }
}

expose({ PAGE_META });
exposeVariable('TODAY_JALALI', () => TODAY_JALALI);
exposeVariable('RECORDS_VERSION', () => RECORDS_VERSION);
