// Runs once, at the end of the body, when every static element exists.

if (typeof Chart !== 'undefined') {
  Chart.defaults.font.family = 'Vazirmatn, system-ui, sans-serif';
}

attachShellHandlers();
attachRecordingsHandlers();
attachPlayerButtons();
attachPlaylistHandlers();
attachPlayerControls();

// With the records in: shows the view chosen meanwhile (the dashboard unless
// the user moved on) and draws it, once, then the address's state.
takeRecordsWhenArrived(() => {
  populateChannelFilter();
  navigate(currentPage);
  restoreLocationState();
  followRecordChanges();
});
