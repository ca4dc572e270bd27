// Page switching, the header and the sidebar drawer on narrow screens. The
// views register how they are drawn; navigate shows one and draws it.
import { expose, exposeVariable } from './globals.js';
import { qs } from './helpers.js';
import { overlayClosed, overlayOpened } from './overlay_history.js';
import { PAGE_META } from './page_data.js';

// The tab's title names the view shown.
const VIEW_TITLES = {
  dashboard: 'Quellin – داشبورد ضبط مکالمات',
  recordings: 'Quellin – ضبط‌ها',
  analytics: 'Quellin – تحلیل',
};

export let currentPage = 'dashboard';

// View name → its drawing function.
const viewRenderers = new Map();
// Run at every navigation, before the view is left and after it is drawn.
const navigationHooks = { leaving: () => {}, shown: () => {} };

export function registerView(name, render) {
  viewRenderers.set(name, render);
}

export function setNavigationHooks(hooks) {
  Object.assign(navigationHooks, hooks);
}

// The scrolling main area: each view and each page of the list starts at its top.
export function scrollViewToTop() {
  qs('main').scrollTop = 0;
}

export function navigate(page) {
  navigationHooks.leaving();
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
    document.title = VIEW_TITLES[page] ?? document.title;
  }
  // The section is visible before it is drawn, so charts take their box's size.
  viewRenderers.get(page)?.();
  scrollViewToTop();
  navigationHooks.shown();
}

// A refused page has no drawer, while the document's key and click handlers
// stay: its form's keys and clicks must not fail here.
function isDrawerOpen() {
  return qs('#sidebar')?.classList.contains('open') ?? false;
}

// Opened, the drawer takes the focus (on its active link); Back closes it.
function setDrawerOpen(open) {
  const wasOpen = isDrawerOpen();
  qs('#sidebar').classList.toggle('open', open);
  qs('#sidebar-backdrop').classList.toggle('hidden', !open);
  qs('#menu-toggle').setAttribute('aria-expanded', String(open));
  if (open === wasOpen) return;
  if (open) {
    overlayOpened('drawer', () => setDrawerOpen(false));
    (qs('#sidebar .nav-item.active') ?? qs('#sidebar-close')).focus();
  } else {
    overlayClosed('drawer');
  }
}

export function attachShellHandlers() {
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
}

expose({ navigate });
exposeVariable('currentPage', () => currentPage);
