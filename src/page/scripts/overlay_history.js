// Back closes an open window or the drawer instead of leaving the view: each
// opening adds one history entry (the same address), and Back takes it away
// by closing what it opened. Closed any other way, the window takes its entry
// back, unless another entry (a view change) has come after it.
let overlay = null;
let ignoredPops = 0;

// `key` names what opened ("player", "drawer"...); `close` closes it.
export function overlayOpened(key, close) {
  if (overlay !== null) {
    overlay = { key, close };
    return;
  }
  history.pushState({ overlay: true }, '', location.href);
  overlay = { key, close };
}

export function overlayClosed(key) {
  if (overlay === null || overlay.key !== key) return;
  overlay = null;
  if (history.state?.overlay === true) {
    ignoredPops++;
    history.back();
  }
}

// Runs before the address's own popstate handler (location_state.js), which
// it keeps from seeing the entries it handles.
export function attachOverlayHistory() {
  window.addEventListener('popstate', (event) => {
    if (ignoredPops > 0) {
      ignoredPops--;
      event.stopImmediatePropagation();
      return;
    }
    if (overlay === null) return;
    const { close } = overlay;
    overlay = null;
    event.stopImmediatePropagation();
    close();
  });
}
