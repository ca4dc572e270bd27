// Page switching, the header, and the sidebar drawer on narrow screens.

function navigate(page) {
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
}

function attachShellHandlers() {
  const sidebar = qs('#sidebar');
  const menuToggle = qs('#menu-toggle');
  document.querySelectorAll('[data-page]').forEach((link) => {
    link.addEventListener('click', () => {
      const page = link.dataset.page;
      if (page) navigate(page);
      sidebar.classList.remove('open');
    });
  });
  menuToggle.addEventListener('click', () => sidebar.classList.toggle('open'));
  // Runs after the clicked element's own handlers: any click outside the open
  // drawer and outside the menu button closes it.
  document.addEventListener('click', (event) => {
    if (!sidebar.classList.contains('open')) return;
    if (sidebar.contains(event.target)) return;
    if (menuToggle.contains(event.target)) return;
    sidebar.classList.remove('open');
  });
}
