// The page's entry: runs once, at the end of the body, when every static
// element exists. The build bundles it and the modules it imports into the
// page's one script.
import { attachAnalyticsHandlers } from './analytics.js';
import { attachDashboardHandlers, renderDashboard, SERVED_FIGURES } from './dashboard.js';
import { startDatePicker, updateDatePickerToday } from './list_dates.js';
import { populateChannelFilter } from './list_filter.js';
import { attachRecordingsHandlers } from './list_view.js';
import { followRecordChanges } from './live_updates.js';
import { attachLocationHandlers, restoreLocationState } from './location_state.js';
import { attachPlayerButtons, attachPlayerControls } from './player.js';
import { attachPlaylistHandlers } from './playlist.js';
import { takeRecordsWhenArrived } from './records_arrival.js';
import { attachShellHandlers, currentPage, navigate } from './shell.js';
import { onTodayChange, watchToday } from './today.js';

if (typeof Chart !== 'undefined') {
  Chart.defaults.font.family = 'Vazirmatn, system-ui, sans-serif';
}

attachShellHandlers();
attachLocationHandlers();
window.addEventListener('DOMContentLoaded', startDatePicker);
attachDashboardHandlers();
attachRecordingsHandlers();
onTodayChange(updateDatePickerToday);
watchToday();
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
