// Runs once, at the end of the body, when every static element exists.

if (typeof Chart !== 'undefined') {
  Chart.defaults.font.family = 'Vazirmatn, system-ui, sans-serif';
}

attachShellHandlers();
attachRecordingsHandlers();
attachPlayerButtons();
attachPlaylistHandlers();
attachPlayerControls();
attachAnalyticsHandlers();

// The dashboard the page opens on is drawn at once from the served figures;
// an address that names another view shows that view when the records are in.
const dashboardDrawnEarly = SERVED_FIGURES !== null && (location.hash === '' || location.hash === '#dashboard');
if (dashboardDrawnEarly) {
  renderDashboard();
  performance.mark('figures-shown');
}

// With the records in: shows the view chosen meanwhile (the dashboard unless
// the user moved on) and draws it, once, then the address's state.
takeRecordsWhenArrived(() => {
  populateChannelFilter();
  navigate(currentPage);
  restoreLocationState();
  followRecordChanges();
}, { afterNextFrame: dashboardDrawnEarly });
