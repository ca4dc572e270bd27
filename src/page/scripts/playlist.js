// Play-all playlist: plays the filtered recordings one after another in its
// own window, with its own audio element (through its audio controller) and
// state. An item that cannot be played (the server says its coding cannot be
// decoded, or the element fails) is marked and skipped. The seek bar shows
// the item's waveform.
import {
  AUDIO_REFUSED_MESSAGE,
  createAudioController,
  describeProgressSlider,
  fillSpeedChoices,
  listeningSettings,
} from './audio_controller.js';
import { expose, exposeVariable } from './globals.js';
import { formatDuration, qs, showToast, toFarsiGrouped } from './helpers.js';
import { claimMediaSession, releaseMediaSession, seekActions, setMediaSessionState, setPlayingRecord } from './media_session.js';
import { handleListeningKeys, hideModalDialog, showModalDialog } from './modal_dialog.js';
import { createNoteEditor } from './note_editor.js';
import { onNotesChange } from './notes_store.js';
import { filteredRecordings } from './records_store.js';
import { fetchRecordingAudio, knownSeconds, playedAddress, undecodableMessage } from './recording_audio.js';
import { createWaveform } from './waveform.js';
import { numberWithName, playlistItem as playlistItemHTML, shownNumber, statusBadge } from './templates.js';

let plList = [];
let plIndex = 0;
let plAudio = null;
let plSeconds = 0;
let plTotal = 0;
let plPlaying = false;
// Positions in plList of the items that could not be played.
let plFailed = new Set();
let plWaveform = null;
// The server's answer for the current item (recording_audio.js), or null.
let plInfo = null;
// The note and flag of the item playing; made with the handlers.
let playlistNotes = null;

const playlistAudio = createAudioController({
  loaded(duration) {
    plTotal = duration;
    updatePlaylistUI();
  },
  time(position) {
    plSeconds = position;
    updatePlaylistUI();
  },
  ended() {
    plIndex++;
    startPlaylistTrack();
  },
  error(kind) {
    if (kind === 'refused') {
      pausePlaylist();
      showPlaylistMessage(AUDIO_REFUSED_MESSAGE);
      return;
    }
    skipFailedItem(UNPLAYABLE_REASON);
  },
});

const UNPLAYABLE_REASON = 'فایل در دسترس نیست، ناقص است یا مرورگر قالب آن را پشتیبانی نمی‌کند.';

// Marks the current item, says why, and goes on to the next while playing.
function skipFailedItem(reason) {
  markPlaylistItemFailed(plIndex);
  showPlaylistMessage('ضبط ' + toFarsiGrouped(plIndex + 1) + ' پخش نشد و کنار گذاشته شد؛ ' + reason);
  if (plPlaying) {
    plIndex++;
    startPlaylistTrack();
  } else {
    pausePlaylist();
  }
}

// The list whose items playlist-items holds, how many of them are drawn, and
// the item drawn as current. A new track of the same list only moves the
// highlight; a new list is drawn anew, its first items at once and the rest
// in slices on later tasks, so that tens of thousands of items do not hold
// up the window and its sound.
let plDrawnList = null;
let plDrawnCount = 0;
let plDrawnIndex = -1;
const PLAYLIST_FIRST_ITEMS = 200;
const PLAYLIST_ITEMS_PER_SLICE = 1000;

function playlistItem(r, i) {
  return playlistItemHTML(r, i, { current: i === plIndex, failed: plFailed.has(i) });
}

function setPlaylistItemLook(item, current) {
  if (!item) return;
  if (current) {
    item.classList.remove('border-slate-200', 'hover:bg-slate-50');
    item.classList.add('border-brand-300', 'bg-brand-50');
    item.setAttribute('aria-current', 'true');
  } else {
    item.classList.remove('border-brand-300', 'bg-brand-50');
    item.classList.add('border-slate-200', 'hover:bg-slate-50');
    item.removeAttribute('aria-current');
  }
}

// Items not drawn yet take the mark from plFailed when they are.
function markPlaylistItemFailed(i) {
  plFailed.add(i);
  const item = qs('#playlist-items').children[i];
  if (item && plDrawnList === plList) item.outerHTML = playlistItem(plList[i], i);
}

function showPlaylistMessage(text) {
  const message = qs('#pl-message');
  message.textContent = text;
  message.classList.toggle('hidden', text === '');
}

export function renderPlaylist() {
  const container = qs('#playlist-items');
  if (plDrawnList === plList) {
    // Items not drawn yet take the highlight from plIndex when they are.
    setPlaylistItemLook(container.children[plDrawnIndex], false);
    setPlaylistItemLook(container.children[plIndex], true);
  } else {
    const list = plList;
    plDrawnCount = Math.min(PLAYLIST_FIRST_ITEMS, list.length);
    container.innerHTML = list.slice(0, plDrawnCount).map(playlistItem).join('');
    const drawMore = () => {
      if (plDrawnList !== list) return; // another list has been drawn since
      const from = plDrawnCount;
      const to = Math.min(from + PLAYLIST_ITEMS_PER_SLICE, list.length);
      container.insertAdjacentHTML('beforeend', list.slice(from, to).map((r, k) => playlistItem(r, from + k)).join(''));
      plDrawnCount = to;
      if (to < list.length) setTimeout(drawMore, 0);
    };
    if (plDrawnCount < list.length) setTimeout(drawMore, 0);
  }
  plDrawnList = plList;
  plDrawnIndex = plIndex;
}

export function openPlaylist() {
  if (filteredRecordings.length === 0) {
    showToast('هیچ ضبطی برای پخش وجود ندارد');
    return;
  }
  plList = filteredRecordings.slice();
  plIndex = 0;
  plFailed = new Set();
  showPlaylistMessage('');
  qs('#pl-volume').value = String(Math.round(listeningSettings.volume * 100));
  qs('#pl-speed').value = String(listeningSettings.speed);
  showModalDialog(qs('#playlist-modal'), qs('#playlist-dialog'), qs('#pl-play-btn'), { close: closePlaylist, keys: playlistKeys });
  renderPlaylist();
  startPlaylistTrack();
}

export function startPlaylistTrack() {
  if (plIndex >= plList.length) {
    finishPlaylist();
    return;
  }
  const record = plList[plIndex];
  const filename = record.Filename ?? '';
  const answer = fetchRecordingAudio(filename);
  const loaded = playlistAudio.load(answer.then((info) => playedAddress(info, filename)));
  plAudio = loaded;
  plInfo = null;
  answer.then((info) => {
    if (plAudio !== loaded) return;
    plInfo = info;
    if (info !== null && !info.decodable) {
      skipFailedItem(info.coding ? undecodableMessage(info) : UNPLAYABLE_REASON);
    } else {
      updatePlaylistUI();
      plWaveform.show(filename);
    }
  });
  plWaveform.clear();
  qs('#pl-current').innerHTML = numberWithName(shownNumber(record));
  qs('#pl-dir').innerHTML = statusBadge(record.Dir ?? '');
  qs('#pl-channel').textContent = record.Channel ?? '';
  playlistNotes.show(record.Filename ?? null);
  plSeconds = 0;
  plTotal = 0;
  // Redraw now, so the new item never shows the previous item's position.
  updatePlaylistUI();
  claimMediaSession('playlist', record, {
    play: () => { if (!plPlaying) plToggle(); },
    pause: () => { if (plPlaying) pausePlaylist(); },
    stop: closePlaylist,
    previoustrack: playlistPrevious,
    nexttrack: playlistNext,
    ...seekActions(playlistAudio, playlistMovedTo),
  });
  playPlaylist();
  renderPlaylist();
  updatePlaylistStatus();
}

export function playPlaylist() {
  if (!plAudio) return;
  plPlaying = true;
  playlistAudio.play();
  setPlaylistIcons();
  updatePlaylistStatus();
}

export function pausePlaylist() {
  playlistAudio.pause();
  plPlaying = false;
  setPlaylistIcons();
  updatePlaylistStatus();
}

export function plToggle() {
  if (plPlaying) {
    pausePlaylist();
  } else if (plIndex >= plList.length) {
    // Finished: the button plays the list again from its first item.
    plIndex = 0;
    startPlaylistTrack();
  } else if (plAudio) {
    playPlaylist();
  } else {
    startPlaylistTrack();
  }
}

export function jumpTo(i) {
  plIndex = i;
  startPlaylistTrack();
}

function playlistPrevious() {
  if (plIndex > 0) jumpTo(Math.min(plIndex, plList.length) - 1);
}

function playlistNext() {
  if (plIndex < plList.length - 1) jumpTo(plIndex + 1);
}

export function setPlaylistIcons() {
  qs('#pl-play-icon').classList.toggle('hidden', plPlaying);
  qs('#pl-pause-icon').classList.toggle('hidden', !plPlaying);
  qs('#pl-play-btn').setAttribute('aria-label', plPlaying ? 'مکث' : 'پخش');
}

// Also marks the list's row, moves the previous and next buttons, and tells
// the media panel: it runs at every change of item or state.
function announcePlaylistState() {
  const open = !qs('#playlist-modal').classList.contains('hidden');
  setPlayingRecord(open && plIndex < plList.length ? plList[plIndex] : null);
  qs('#pl-prev').disabled = plIndex <= 0;
  qs('#pl-next').disabled = plIndex >= plList.length - 1;
  setMediaSessionState('playlist', plPlaying, plSeconds, plTotal);
}

export function updatePlaylistStatus() {
  const n = plList.length;
  let text;
  if (plPlaying) text = 'در حال پخش ' + toFarsiGrouped(plIndex + 1) + ' از ' + toFarsiGrouped(n);
  else if (plIndex >= n) text = 'پخش تمام شد';
  else text = 'متوقف شده';
  qs('#pl-status').textContent = text;
  announcePlaylistState();
}

// The length shown is the element's once it knows it, the server's before.
export function updatePlaylistUI() {
  const percent = plTotal ? (plSeconds / plTotal) * 100 : 0;
  const shownTotal = plTotal || knownSeconds(plInfo);
  qs('#pl-progress-fill').style.width = percent + '%';
  qs('#pl-time-current').textContent = formatDuration(plSeconds);
  qs('#pl-time-total').textContent = formatDuration(shownTotal);
  describeProgressSlider(qs('#pl-progress-bar'), plSeconds, shownTotal);
  plWaveform?.progress(percent / 100);
}

export function finishPlaylist() {
  plPlaying = false;
  setPlaylistIcons();
  qs('#pl-status').textContent = 'پخش تمام شد';
  updatePlaylistUI();
  announcePlaylistState();
}

export function closePlaylist() {
  playlistAudio.unload();
  plWaveform.clear();
  plAudio = null;
  plPlaying = false;
  plIndex = 0;
  hideModalDialog(qs('#playlist-modal'));
  setPlayingRecord(null);
  releaseMediaSession('playlist');
}

// After a seek: the display shows the new position at once.
function playlistMovedTo(position) {
  plSeconds = position;
  updatePlaylistUI();
  setMediaSessionState('playlist', plPlaying, plSeconds, plTotal);
}

// Ignored until the item's length is known.
function seekPlaylist(event) {
  if (!plAudio || !plTotal) return;
  const box = event.currentTarget.getBoundingClientRect();
  const fraction = box.width > 0 ? Math.min(1, Math.max(0, (event.clientX - box.left) / box.width)) : 0;
  playlistMovedTo(playlistAudio.seek(fraction * plTotal));
}

function playlistKeys(event) {
  handleListeningKeys(event, {
    toggle: plToggle,
    skip: (delta) => {
      if (plAudio && plTotal) playlistMovedTo(playlistAudio.skip(delta));
    },
    seek: (seconds) => {
      if (plAudio && plTotal) playlistMovedTo(playlistAudio.seek(seconds));
    },
  });
}

// Drawn items whose note or flag changed show their new marks.
function redrawNoteMarks(names) {
  if (plDrawnList !== plList || qs('#playlist-modal').classList.contains('hidden')) return;
  const changed = names === null ? null : new Set(names);
  const items = qs('#playlist-items').children;
  for (let i = 0; i < plDrawnCount && i < items.length; i++) {
    if (changed === null || changed.has(plList[i].Filename)) items[i].outerHTML = playlistItem(plList[i], i);
  }
}

export function attachPlaylistHandlers() {
  playlistNotes = createNoteEditor('pl');
  onNotesChange(redrawNoteMarks);
  qs('#play-all-btn').addEventListener('click', openPlaylist);
  qs('#playlist-close').addEventListener('click', closePlaylist);
  qs('#pl-play-btn').addEventListener('click', plToggle);
  qs('#pl-prev').addEventListener('click', playlistPrevious);
  qs('#pl-next').addEventListener('click', playlistNext);
  qs('#pl-progress-bar').addEventListener('click', seekPlaylist);
  plWaveform = createWaveform(qs('#pl-progress-bar'));
  const volume = qs('#pl-volume');
  volume.value = String(Math.round(listeningSettings.volume * 100));
  volume.addEventListener('input', () => playlistAudio.setVolume(volume.value / 100));
  const speed = qs('#pl-speed');
  fillSpeedChoices(speed);
  speed.addEventListener('change', () => playlistAudio.setSpeed(Number(speed.value)));
}

expose({
  openPlaylist,
  renderPlaylist,
  startPlaylistTrack,
  playPlaylist,
  pausePlaylist,
  plToggle,
  jumpTo,
  setPlaylistIcons,
  updatePlaylistStatus,
  updatePlaylistUI,
  finishPlaylist,
  closePlaylist,
});
exposeVariable('plList', () => plList);
exposeVariable('plIndex', () => plIndex, (i) => {
  plIndex = i;
});
exposeVariable('plAudio', () => plAudio);
exposeVariable('plSeconds', () => plSeconds);
exposeVariable('plTotal', () => plTotal);
exposeVariable('plPlaying', () => plPlaying);
