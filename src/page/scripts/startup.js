// Runs once, at the end of the body, when every static element exists.

if (typeof Chart !== 'undefined') {
  Chart.defaults.font.family = 'Vazirmatn, system-ui, sans-serif';
}

attachShellHandlers();
attachRecordingsHandlers();
attachPlayerButtons();
attachPlaylistHandlers();
attachPlayerControls();

populateChannelFilter();
// Shows the dashboard and draws it, once.
navigate('dashboard');
restoreLocationState();
followRecordChanges();
