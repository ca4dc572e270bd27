// The single-recording player window: one audio element at a time (through
// its audio controller), a play/stop button, a separate pause that keeps the
// position, a seek bar with both times, ten-second skips, speed, volume, the
// recording's details, its coding and its downloads (the file, and the WAV it
// is played from when browsers do not play its coding), a waveform in the
// seek bar.
//
// States: stopped (at the start after a stop, or wherever a seek put it),
// playing, and paused (the position kept). `isPlaying` is true only while
// playing.
import {
  AUDIO_REFUSED_MESSAGE,
  AUDIO_UNPLAYABLE_MESSAGE,
  SEEK_STEP_SECONDS,
  createAudioController,
  describeProgressSlider,
  fillSpeedChoices,
  listeningSettings,
} from './audio_controller.js';
import { expose, exposeVariable } from './globals.js';
import { fileURL, formatDuration, formatSize, qs, showToast } from './helpers.js';
import { signedMediaAddress } from './media_address.js';
import { claimMediaSession, releaseMediaSession, seekActions, setMediaSessionState, setPlayingRecord } from './media_session.js';
import { attachModalDialogKeys, handleListeningKeys, hideModalDialog, showModalDialog } from './modal_dialog.js';
import { checkServerNow, SERVER_LOST_MESSAGE } from './live_updates.js';
import {
  codingLine,
  fetchRecordingAudio,
  isConverted,
  knownSeconds,
  playedAddress,
  undecodableMessage,
} from './recording_audio.js';
import { createWaveform } from './waveform.js';
import { currentAddress, rewriteLocation, setOpenRecording, setRecordingOpener } from './location_state.js';
import { createNoteEditor } from './note_editor.js';
import { RECORDS, onRecords, recordIndex, recordsArrived } from './records_store.js';
import { numberWithName, statusBadge } from './templates.js';

let playerSeconds = 0;
let playerTotal = 0;
let isPlaying = false;
let currentAudio = null;
let currentFilename = '';
let playerPaused = false;
// The opened record; null before the first opening. Kept as the record, so
// its position is found again when the records change.
let playerRecord = null;
// What the server said of how the opened recording plays (null until it has
// answered, or when it could not), and why it cannot be played ('' when it can).
let playerInfo = null;
let playerUnplayable = '';
let playerWaveform = null;
// The note and flag of the opened record; made with the buttons.
let playerNotes = null;

const playerAudio = createAudioController({
  loaded(duration) {
    playerTotal = duration;
    updatePlayerUI();
  },
  time(position) {
    if (!isPlaying) return;
    playerSeconds = position;
    updatePlayerUI();
  },
  ended() {
    stopPlayback();
  },
  error(kind) {
    stopPlayback();
    if (kind === 'refused') showPlayerMessage(AUDIO_REFUSED_MESSAGE);
    else reportUnplayable();
  },
});

function setPlayerIcons(playing) {
  qs('#play-icon').classList.toggle('hidden', playing);
  qs('#pause-icon').classList.toggle('hidden', !playing);
  // While playing the button stops and rewinds: it shows a square and says so.
  const button = qs('#play-btn');
  button.setAttribute('aria-label', playing ? 'توقف' : 'پخش');
  button.title = playing ? 'توقف' : 'پخش';
  const pause = qs('#player-pause');
  pause.disabled = !playing && !playerPaused;
  pause.textContent = playerPaused ? 'ادامه' : 'مکث';
}

function showPlayerMessage(text) {
  const message = qs('#player-message');
  message.textContent = text;
  message.classList.toggle('hidden', text === '');
}

// A file that cannot be had may mean that the viewer itself has stopped.
function reportUnplayable() {
  showPlayerMessage(AUDIO_UNPLAYABLE_MESSAGE);
  checkServerNow().then((lost) => {
    if (lost) showPlayerMessage(SERVER_LOST_MESSAGE);
  });
}

// Marks the list's row and tells the media panel.
function announcePlayerState() {
  setPlayingRecord(isPlaying || playerPaused ? playerRecord : null);
  setMediaSessionState('player', isPlaying, playerSeconds, playerTotal);
}

// A latest recording chosen on the dashboard before the records arrived; it
// opens when they are in (records_arrival.js).
let recordChosenMeanwhile = null;

// The recording chosen before the records arrived, if any; asked once.
export function takeRecordChosenMeanwhile() {
  const chosen = recordChosenMeanwhile;
  recordChosenMeanwhile = null;
  return chosen;
}

// `adopt`: the history entry shown is already this player's (an address
// that names the recording, reached by Forward).
export function openPlayer(idx, { adopt = false } = {}) {
  if (!recordsArrived) {
    recordChosenMeanwhile = idx;
    return;
  }
  if (!Number.isInteger(idx) || idx < 0 || idx >= RECORDS.length) return;
  const rec = RECORDS[idx];

  qs('#player-title').textContent = rec.Filename ?? '';
  qs('#player-caller').innerHTML = numberWithName(rec.CallerNumber);
  qs('#player-called').innerHTML = numberWithName(rec.CalledNumber);
  qs('#player-date').textContent = rec.Date || '—';
  qs('#player-time').textContent = rec.Time || '—';
  qs('#player-channel').textContent = rec.Channel ?? '';
  qs('#player-dir').innerHTML = statusBadge(rec.Dir);
  qs('#player-duration').textContent = rec.Duration > 0 ? formatDuration(rec.Duration) : '—';
  qs('#player-size').textContent = formatSize(rec.Size ?? 0);
  playerNotes.show(rec.Filename ?? null);

  playerTotal = 0;
  playerSeconds = 0;
  isPlaying = false;
  playerPaused = false;
  playerRecord = rec;
  currentFilename = rec.Filename ?? '';
  showPlayerMessage('');

  playerInfo = null;
  playerUnplayable = '';
  showCodingLine('');
  qs('#player-download-wav').classList.add('hidden');
  const filename = currentFilename;
  const answer = fetchRecordingAudio(filename);
  const opened = playerAudio.load(answer.then((info) => playedAddress(info, filename)));
  currentAudio = opened;
  playerWaveform.clear();
  answer.then((info) => {
    if (currentAudio !== opened) return;
    showRecordingAudio(info);
    if (playerUnplayable === '') playerWaveform.show(filename);
  });
  qs('#volume').value = String(Math.round(listeningSettings.volume * 100));
  qs('#player-speed').value = String(listeningSettings.speed);

  setPlayerIcons(false);
  // Never show the previous recording's position.
  updatePlayerUI();
  claimMediaSession('player', rec, {
    play: () => { if (!isPlaying) startPlayer(); },
    pause: () => { if (isPlaying) pausePlayer(); },
    stop: stopPlayback,
    ...seekActions(playerAudio, playerMovedTo),
  });
  announcePlayerState();
  const modal = qs('#player-modal');
  const wasOpen = !modal.classList.contains('hidden');
  // The address names the recording while its player is open.
  setOpenRecording(currentFilename);
  if (wasOpen) rewriteLocation('replace');
  else {
    showModalDialog(modal, qs('#player-dialog'), qs('#play-btn'), {
      close: closePlayer,
      keys: playerKeys,
      history: { address: currentAddress(), adopt },
    });
  }
}

// Each part of the line isolated, so that a coding's Latin name ("GSM 6.10")
// does not pull the figures beside it out of their right-to-left order.
function showCodingLine(text) {
  const line = qs('#player-coding');
  const parts = text === '' ? [] : text.split(' · ');
  line.replaceChildren(...parts.flatMap((part, i) => {
    const isolated = document.createElement('bdi');
    isolated.textContent = part;
    return i === 0 ? [isolated] : [' · ', isolated];
  }));
  line.classList.toggle('hidden', text === '');
}

// The server's answer for the opened recording: its coding, the length until
// the element knows it, the second download, or why it cannot be played.
function showRecordingAudio(info) {
  playerInfo = info;
  showCodingLine(codingLine(info));
  qs('#player-download-wav').classList.toggle('hidden', !isConverted(info));
  if (info !== null && !info.decodable) {
    playerUnplayable = undecodableMessage(info);
    stopPlayback();
    showPlayerMessage(playerUnplayable);
    return;
  }
  updatePlayerUI();
}

export function closePlayer() {
  stopPlayback();
  setOpenRecording(null);
  hideModalDialog(qs('#player-modal'));
  releaseMediaSession('player');
}

// Plays from where the element stands: the start after a stop, the kept
// position after a pause.
export function startPlayer() {
  if (!currentAudio) return;
  if (playerUnplayable !== '') {
    showPlayerMessage(playerUnplayable);
    return;
  }
  if (playerAudio.failed) {
    reportUnplayable();
    return;
  }
  isPlaying = true;
  playerPaused = false;
  showPlayerMessage('');
  setPlayerIcons(true);
  playerAudio.play();
  announcePlayerState();
}

export function pausePlayer() {
  playerAudio.pause();
  isPlaying = false;
  playerPaused = true;
  playerSeconds = playerAudio.position;
  setPlayerIcons(false);
  updatePlayerUI();
  announcePlayerState();
}

// Play/stop, not play/pause: stopping rewinds to the start.
export function togglePlay() {
  if (isPlaying) stopPlayback();
  else startPlayer();
}

// The separate pause, also Space: pauses, and resumes where it paused.
export function togglePause() {
  if (isPlaying) pausePlayer();
  else startPlayer();
}

export function stopPlayback() {
  isPlaying = false;
  playerPaused = false;
  playerAudio.stop();
  playerSeconds = 0;
  setPlayerIcons(false);
  updatePlayerUI();
  announcePlayerState();
}

// The length shown is the element's once it knows it, the server's before.
export function updatePlayerUI() {
  const percent = playerTotal && Number.isFinite(playerTotal) ? (playerSeconds / playerTotal) * 100 : 0;
  const shownTotal = playerTotal || knownSeconds(playerInfo);
  qs('#progress-fill').style.width = percent + '%';
  qs('#time-current').textContent = formatDuration(playerSeconds);
  qs('#time-total').textContent = formatDuration(shownTotal);
  describeProgressSlider(qs('#progress-bar'), playerSeconds, shownTotal);
  playerWaveform?.progress(percent / 100);
}

async function download(address, savedAs, shown) {
  const link = document.createElement('a');
  link.href = await signedMediaAddress(address);
  link.download = savedAs;
  document.body.appendChild(link);
  link.click();
  link.remove();
  showToast('در حال دانلود: ' + shown);
}

// A recording in a sub-folder ("2024/07/call.wav") is saved as call.wav.
const baseName = (filename) => filename.slice(filename.lastIndexOf('/') + 1);

// The original bytes.
export async function downloadCurrent() {
  if (!currentFilename) return;
  await download(fileURL(currentFilename), baseName(currentFilename), currentFilename);
}

// The 16-bit PCM WAV a converted recording is played from, saved beside the
// original under another name: "call.wav" as "call-pcm.wav".
export async function downloadConverted() {
  if (!currentFilename || !isConverted(playerInfo)) return;
  const name = baseName(currentFilename);
  const dot = name.lastIndexOf('.');
  const savedAs = (dot > 0 ? name.slice(0, dot) : name) + '-pcm.wav';
  await download(playerInfo.address, savedAs, savedAs);
}

// After a skip or a seek: the display shows the new position at once.
function playerMovedTo(position) {
  playerSeconds = position;
  updatePlayerUI();
  setMediaSessionState('player', isPlaying, playerSeconds, playerTotal);
}

function skipPlayer(delta) {
  playerMovedTo(playerAudio.skip(delta));
}

// The bar runs left to right, so the fraction runs from the bar's left end.
function seekPlayer(event) {
  const box = qs('#progress-bar').getBoundingClientRect();
  const fraction = box.width > 0 ? Math.min(1, Math.max(0, (event.clientX - box.left) / box.width)) : 0;
  playerMovedTo(playerAudio.seek(fraction * playerTotal));
}

function playerKeys(event) {
  handleListeningKeys(event, {
    toggle: togglePause,
    skip: skipPlayer,
    seek: (seconds) => playerMovedTo(playerAudio.seek(seconds)),
  });
}

// The address of the open recording, to the clipboard; where the browser
// keeps the clipboard from the page, through a selected text field, and
// failing that the address is shown to be copied by hand.
async function copyRecordingLink() {
  const address = location.href;
  if (await copyText(address)) showToast('پیوند این ضبط کپی شد');
  else showToast('کپی نشد؛ پیوند: ' + address);
}

async function copyText(text) {
  try {
    await navigator.clipboard.writeText(text);
    return true;
  } catch {
    const field = document.createElement('textarea');
    field.value = text;
    field.setAttribute('readonly', '');
    field.style.position = 'fixed';
    field.style.opacity = '0';
    qs('#player-dialog').appendChild(field);
    field.select();
    let copied = false;
    try {
      copied = document.execCommand('copy');
    } catch {
      copied = false;
    }
    field.remove();
    return copied;
  }
}

const RECORD_DELETED_MESSAGE = 'این ضبط از پوشه حذف شده است.';

export function attachPlayerButtons() {
  playerNotes = createNoteEditor('player');
  // The open recording's file went from the folder while the window was open.
  onRecords('change', () => {
    if (playerRecord !== null && !qs('#player-modal').classList.contains('hidden') && recordIndex(playerRecord) < 0) {
      showPlayerMessage(RECORD_DELETED_MESSAGE);
    }
  });
  qs('#player-close').addEventListener('click', closePlayer);
  qs('#player-backdrop').addEventListener('click', closePlayer);
  qs('#play-btn').addEventListener('click', togglePlay);
  qs('#player-pause').addEventListener('click', togglePause);
  qs('#player-download').addEventListener('click', downloadCurrent);
  qs('#player-download-wav').addEventListener('click', downloadConverted);
  qs('#player-copy-link').addEventListener('click', copyRecordingLink);
  setRecordingOpener(openPlayer);
}

export function attachPlayerControls() {
  qs('#skip-back').addEventListener('click', () => skipPlayer(-SEEK_STEP_SECONDS));
  qs('#skip-fwd').addEventListener('click', () => skipPlayer(SEEK_STEP_SECONDS));
  qs('#progress-bar').addEventListener('click', seekPlayer);
  playerWaveform = createWaveform(qs('#progress-bar'));
  const volume = qs('#volume');
  volume.value = String(Math.round(listeningSettings.volume * 100));
  volume.addEventListener('input', () => playerAudio.setVolume(volume.value / 100));
  const speed = qs('#player-speed');
  fillSpeedChoices(speed);
  speed.addEventListener('change', () => playerAudio.setSpeed(Number(speed.value)));
  // The keys of both windows (Esc, Tab, Space, arrows) go through one listener.
  attachModalDialogKeys();
}

expose({ openPlayer, closePlayer, togglePlay, togglePause, stopPlayback, updatePlayerUI, downloadCurrent, downloadConverted });
exposeVariable('playerSeconds', () => playerSeconds);
exposeVariable('playerTotal', () => playerTotal);
exposeVariable('isPlaying', () => isPlaying);
exposeVariable('currentAudio', () => currentAudio);
exposeVariable('currentFilename', () => currentFilename);
exposeVariable('playerInfo', () => playerInfo);
exposeVariable('playerRecordIndex', () => recordIndex(playerRecord));
