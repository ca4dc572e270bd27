// What the server writes into the page, and the header text of each view.
import { expose } from './globals.js';

export const TODAY_JALALI = "%TODAY_JALALI%";
// The version of the records the page was made with: the page asks for the
// changes made since it.
export const RECORDS_VERSION = "%RECORDS_VERSION%";

export const PAGE_META = {
  dashboard: { title: 'داشبورد', subtitle: 'نمای کلی فعالیت مکالمات' },
  recordings: { title: 'ضبط‌ها', subtitle: 'مرور و مدیریت ضبط‌ها' },
  analytics: { title: 'تحلیل', subtitle: 'بینش‌ها و روندها' },
};

expose({ TODAY_JALALI, RECORDS_VERSION, PAGE_META });
