// The page's entry: runs once, at the end of the body, when every static
// element exists. The build bundles it and the modules it imports into the
// page's one script.
import { attachAnalyticsHandlers } from './analytics.js';
import { attachDashboardHandlers, renderDashboard } from './dashboard.js';
import { startDatePicker, updateDatePickerToday } from './list_dates.js';
import { populateChannelFilter } from './list_filter.js';
import { attachRecordingsHandlers } from './list_view.js';
import { followRecordChanges } from './live_updates.js';
import { attachLocationHandlers, restoreLocationState } from './location_state.js';
import { SERVED_FIGURES, takePageData } from './page_data.js';
import { attachPlayerButtons, attachPlayerControls } from './player.js';
import { attachPlaylistHandlers } from './playlist.js';
import { askForRecordColumns, takeRecordsWhenArrived } from './records_arrival.js';
import { sessionRefused, startSession, watchForTickets } from './session.js';
import { attachToastHandlers } from './helpers.js';
import { attachContactsImport, loadContacts } from './contacts_store.js';
import { loadNotes } from './notes_store.js';
import { attachOverlayHistory } from './overlay_history.js';
import { attachShellHandlers, currentPage, navigate } from './shell.js';
import { onTodayChange, watchToday } from './today.js';

if (typeof Chart !== 'undefined') {
  Chart.defaults.font.family = 'Vazirmatn, system-ui, sans-serif';
}

// The date picker's script runs after this one, before the document's end.
const documentReady = new Promise((resolve) => window.addEventListener('DOMContentLoaded', resolve));

watchForTickets();
attachShellHandlers();
attachToastHandlers();
// Before the address's handler, which must not see the windows' entries.
attachOverlayHistory();
attachLocationHandlers();
attachDashboardHandlers();
attachRecordingsHandlers();
onTodayChange(updateDatePickerToday);
attachPlayerButtons();
attachPlaylistHandlers();
attachPlayerControls();
attachAnalyticsHandlers();
attachContactsImport();

// Nothing is drawn before the session is in and the server has sent the
// page data; the records are asked for beside the page data.
async function start() {
  if ((await startSession()) === null) return;
  askForRecordColumns();
  // Without page data (the server away) the page still starts, from the
  // browser's date and the records alone.
  await takePageData();
  if (sessionRefused()) return;
  loadNotes();
  loadContacts();
  watchToday();
  documentReady.then(startDatePicker);

  // The dashboard the page opens on is drawn at once from the served
  // figures; an address that names another view shows that view when the
  // records are in.
  const dashboardDrawnEarly = SERVED_FIGURES !== null && (location.hash === '' || location.hash === '#dashboard');
  if (dashboardDrawnEarly) {
    renderDashboard();
    performance.mark('figures-shown');
  }

  // With the records in: shows the view chosen meanwhile (the dashboard
  // unless the user moved on) and draws it, once, then the address's state.
  takeRecordsWhenArrived(() => {
    populateChannelFilter();
    navigate(currentPage);
    restoreLocationState();
    followRecordChanges();
  }, { afterNextFrame: dashboardDrawnEarly });
}

start();
