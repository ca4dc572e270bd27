// Page switching, the header, the sidebar drawer on narrow screens, and the
// day that counts as today.

// The scrolling main area: each view and each page of the list starts at its top.
function scrollViewToTop() {
  qs('main').scrollTop = 0;
}

function navigate(page) {
  // An address still to be written belongs to the view being left.
  flushLocationWrite();
  currentPage = page;
  document.querySelectorAll('.page').forEach((section) => section.classList.remove('active'));
  const section = document.getElementById('page-' + page);
  if (section) section.classList.add('active');
  document.querySelectorAll('.nav-item').forEach((item) => item.classList.remove('active'));
  document.querySelectorAll('.nav-item').forEach((item) => {
    if (item.dataset.page === page) item.classList.add('active');
  });
  const meta = PAGE_META[page];
  if (meta) {
    qs('#page-title').textContent = meta.title;
    qs('#page-subtitle').textContent = meta.subtitle;
  }
  // The section is visible before it is drawn, so charts take their box's size.
  if (page === 'recordings') renderRecordingsTable();
  else if (page === 'analytics') renderAnalyticsCharts();
  else if (page === 'dashboard') renderDashboard();
  scrollViewToTop();
  noteViewChange();
}

function isDrawerOpen() {
  return qs('#sidebar').classList.contains('open');
}

function setDrawerOpen(open) {
  qs('#sidebar').classList.toggle('open', open);
  qs('#sidebar-backdrop').classList.toggle('hidden', !open);
  qs('#menu-toggle').setAttribute('aria-expanded', String(open));
}

function attachShellHandlers() {
  const sidebar = qs('#sidebar');
  const menuToggle = qs('#menu-toggle');
  document.querySelectorAll('[data-page]').forEach((link) => {
    link.addEventListener('click', () => {
      const page = link.dataset.page;
      if (page) navigate(page);
      setDrawerOpen(false);
    });
  });
  menuToggle.addEventListener('click', () => setDrawerOpen(!isDrawerOpen()));
  // The open drawer covers the menu button on a phone: it carries its own
  // close button, and the darkened page beside it closes it on a tap.
  qs('#sidebar-close').addEventListener('click', () => {
    setDrawerOpen(false);
    menuToggle.focus();
  });
  qs('#sidebar-backdrop').addEventListener('click', () => setDrawerOpen(false));
  document.addEventListener('keydown', (event) => {
    if (event.key === 'Escape' && isDrawerOpen()) setDrawerOpen(false);
  });
  // Runs after the clicked element's own handlers: any click outside the open
  // drawer and outside the menu button closes it.
  document.addEventListener('click', (event) => {
    if (!isDrawerOpen()) return;
    if (sidebar.contains(event.target)) return;
    if (menuToggle.contains(event.target)) return;
    setDrawerOpen(false);
  });
  window.addEventListener('popstate', applyLocationHash);
  window.addEventListener('DOMContentLoaded', startDatePicker);
  watchToday();
}

// ---- Today ------------------------------------------------------------------

// The server's date of its start serves the first drawing; from then on today
// is the browser's own date, so a page left open past midnight moves on.
let pageToday = TODAY_JALALI;

function currentToday() {
  return pageToday;
}

function checkToday() {
  const today = jalaliDateText(new Date());
  if (today === pageToday) return;
  pageToday = today;
  refreshTodayTotal();
  refreshRelativeDateRange();
  updateDatePickerToday();
}

function watchToday() {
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
