// The player and the playlist windows as modal dialogs: focus moves into the
// window when it opens, Tab and Shift+Tab stay inside it, Esc closes it, and
// focus goes back where it was when it closes. The window's other keys are
// handed to its own handler.
import { SEEK_STEP_SECONDS } from './audio_controller.js';
import { overlayClosed, overlayOpened } from './overlay_history.js';

let openDialog = null;

const FOCUSABLE = 'button:not([disabled]), [href], input:not([disabled]), select:not([disabled]), [tabindex]:not([tabindex="-1"])';

function focusableIn(panel) {
  return [...panel.querySelectorAll(FOCUSABLE)].filter((element) => element.getClientRects().length > 0);
}

// `modal` is the overlay, `panel` the element with role="dialog"; `close`
// closes the window (by its own function, which calls hideModalDialog);
// `keys(event)` gets every other key pressed while it is open; `history`
// is what overlayOpened takes.
export function showModalDialog(modal, panel, focusFirst, { close, keys, history }) {
  const returnTo = openDialog ? openDialog.returnTo : document.activeElement;
  openDialog = { modal, panel, close, keys, returnTo };
  overlayOpened(modal.id, close, history);
  modal.classList.remove('hidden');
  (focusFirst ?? panel).focus();
}

export function hideModalDialog(modal) {
  modal.classList.add('hidden');
  overlayClosed(modal.id);
  if (!openDialog || openDialog.modal !== modal) return;
  const { returnTo } = openDialog;
  openDialog = null;
  if (returnTo && returnTo !== document.body && returnTo.isConnected) returnTo.focus();
}

function keepFocusInside(event, panel) {
  const focusable = focusableIn(panel);
  if (focusable.length === 0) {
    event.preventDefault();
    panel.focus();
    return;
  }
  const first = focusable[0];
  const last = focusable[focusable.length - 1];
  const inside = panel.contains(document.activeElement);
  if (event.shiftKey && (!inside || document.activeElement === first || document.activeElement === panel)) {
    event.preventDefault();
    last.focus();
  } else if (!event.shiftKey && (!inside || document.activeElement === last)) {
    event.preventDefault();
    first.focus();
  }
}

export function attachModalDialogKeys() {
  document.addEventListener('keydown', (event) => {
    if (!openDialog || event.defaultPrevented) return;
    if (event.key === 'Escape') {
      event.preventDefault();
      openDialog.close();
    } else if (event.key === 'Tab') {
      keepFocusInside(event, openDialog.panel);
    } else if (!event.altKey && !event.ctrlKey && !event.metaKey) {
      openDialog.keys(event);
    }
  });
}

// The keys both windows share. Space pauses and resumes, except on a list
// (where it opens the list). The arrow keys seek: the progress bars run left
// to right in both windows, as media controls do in right-to-left pages too,
// so ArrowRight goes forward and ArrowLeft back, by ten seconds. Home and End
// go to the start and the end while a progress bar has the focus. Sliders
// and lists keep their own arrow keys.
export function handleListeningKeys(event, { toggle, skip, seek }) {
  const target = event.target;
  const tag = target?.tagName;
  if (event.key === ' ' || event.key === 'Spacebar') {
    if (tag === 'SELECT' || tag === 'TEXTAREA' || (tag === 'INPUT' && target.type !== 'range')) return;
    // Also keeps a focused button from taking Space as a click.
    event.preventDefault();
    if (!event.repeat) toggle();
    return;
  }
  if (tag === 'SELECT' || tag === 'TEXTAREA' || tag === 'INPUT') return;
  if (event.key === 'ArrowRight' || event.key === 'ArrowLeft') {
    event.preventDefault();
    skip(event.key === 'ArrowRight' ? SEEK_STEP_SECONDS : -SEEK_STEP_SECONDS);
  } else if ((event.key === 'Home' || event.key === 'End') && target?.getAttribute?.('role') === 'slider') {
    event.preventDefault();
    seek(event.key === 'Home' ? 0 : Infinity);
  }
}
