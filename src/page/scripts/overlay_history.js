// Back closes an open window or the drawer instead of leaving the view: each
// opening adds one history entry (the same address), and Back takes it away
// by closing what it opened. Closed any other way, the window takes its entry
// back, unless another entry (a view change) has come after it.
let overlay = null;
let ignoredPops = 0;

// `key` names what opened ("player", "drawer"...); `close` closes it. The
// entry has `address` (the player names its recording in it), else the same
// one; `adopt`: the entry shown is already the window's (Forward into it).
export function overlayOpened(key, close, { address = location.href, adopt = false } = {}) {
  if (overlay !== null || adopt) {
    overlay = { key, close };
    return;
  }
  history.pushState({ overlay: true }, '', address);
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
