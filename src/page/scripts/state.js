// Data written into the page by the server, and the page-level state.
// The records, newest first; filled in place when they arrive (records_arrival.js).
const RECORDS = [];
// Whether the records have arrived; until then RECORDS is empty.
let recordsArrived = false;
const TODAY_JALALI = "%TODAY_JALALI%";
// The version of RECORDS: the page asks for the changes made since it.
const RECORDS_VERSION = "%RECORDS_VERSION%";

// Header text of each page.
const PAGE_META = {
  dashboard: { title: 'داشبورد', subtitle: 'نمای کلی فعالیت مکالمات' },
  recordings: { title: 'ضبط‌ها', subtitle: 'مرور و مدیریت ضبط‌ها' },
  analytics: { title: 'تحلیل', subtitle: 'بینش‌ها و روندها' },
};

// Page switching.
let currentPage = 'dashboard';

// Recordings list.
let currentRecPage = 0;
const PAGE_SIZE = 12;
let filteredRecordings = RECORDS.slice();

// Live chart of each chart key (volume, outcome, channelPerf, dir, weekly, size).
const charts = {};

// Single-recording player.
let playerSeconds = 0;
let playerTotal = 0;
let isPlaying = false;
let currentAudio = null;
let currentFilename = '';
