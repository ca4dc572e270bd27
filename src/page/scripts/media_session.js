// The operating system's media panel and the keyboard's media keys, through
// the Media Session API, for whichever window is playing, and the mark on the
// list's row of the recording that is playing.
import { expose, exposeVariable } from './globals.js';
import { SEEK_STEP_SECONDS, listeningSettings } from './audio_controller.js';
import { recordIndex } from './records_store.js';
import { shownNumber } from './templates.js';

// The window that set the session last; only it may clear it.
let mediaSessionOwner = null;

// The record that a window is playing or has paused; null for none. Kept as
// the record, so its row is found again when the records change.
let playingRecord = null;

function mediaSessionAvailable() {
  return typeof navigator !== 'undefined' && 'mediaSession' in navigator && typeof MediaMetadata === 'function';
}

// Title: the caller's number (else the called number) and the date and time.
function mediaSessionTitle(record) {
  const number = shownNumber(record);
  const when = [record.Date, record.Time].filter(Boolean).join(' ');
  return when ? number + ' — ' + when : number;
}

// `actions` maps the Media Session action names to handlers; actions left out
// are taken away from the panel.
export function claimMediaSession(owner, record, actions) {
  mediaSessionOwner = owner;
  if (!mediaSessionAvailable()) return;
  navigator.mediaSession.metadata = new MediaMetadata({ title: mediaSessionTitle(record), artist: 'Quellin' });
  for (const action of ['play', 'pause', 'stop', 'seekto', 'seekbackward', 'seekforward', 'previoustrack', 'nexttrack']) {
    try {
      navigator.mediaSession.setActionHandler(action, actions[action] ?? null);
    } catch {
      // This browser does not know the action.
    }
  }
}

export function setMediaSessionState(owner, playing, position, duration) {
  if (owner !== mediaSessionOwner || !mediaSessionAvailable()) return;
  navigator.mediaSession.playbackState = playing ? 'playing' : 'paused';
  if (duration > 0 && navigator.mediaSession.setPositionState) {
    try {
      navigator.mediaSession.setPositionState({ duration, position: Math.min(position, duration), playbackRate: listeningSettings.speed });
    } catch {
      // A position the browser does not accept is not shown.
    }
  }
}

export function releaseMediaSession(owner) {
  if (owner !== mediaSessionOwner) return;
  mediaSessionOwner = null;
  if (!mediaSessionAvailable()) return;
  navigator.mediaSession.metadata = null;
  navigator.mediaSession.playbackState = 'none';
  for (const action of ['play', 'pause', 'stop', 'seekto', 'seekbackward', 'seekforward', 'previoustrack', 'nexttrack']) {
    try {
      navigator.mediaSession.setActionHandler(action, null);
    } catch {
      // Unknown action.
    }
  }
}

// The handlers both windows give the panel for seeking.
export function seekActions(controller, afterSeek) {
  return {
    seekto: (details) => afterSeek(controller.seek(details.seekTime)),
    seekbackward: (details) => afterSeek(controller.skip(-(details.seekOffset || SEEK_STEP_SECONDS))),
    seekforward: (details) => afterSeek(controller.skip(details.seekOffset || SEEK_STEP_SECONDS)),
  };
}

export function setPlayingRecord(record) {
  playingRecord = record;
  markPlayingRow();
}

// Marks the rows and cards of the playing record (elements carrying
// data-record with its index in RECORDS). Views call it after each drawing.
export function markPlayingRow() {
  for (const element of document.querySelectorAll('[data-record].playing-row')) {
    element.classList.remove('playing-row');
    element.removeAttribute('aria-current');
  }
  const index = recordIndex(playingRecord);
  if (index < 0) return;
  for (const element of document.querySelectorAll(`[data-record="${index}"]`)) {
    element.classList.add('playing-row');
    element.setAttribute('aria-current', 'true');
  }
}

expose({ markPlayingRow });
exposeVariable('playingRecordIndex', () => recordIndex(playingRecord));
