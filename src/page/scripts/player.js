// The single-recording player window: one audio element at a time, a
// play/stop button, a seek bar with both times, ten-second skips, volume,
// the recording's details and its download.

function setPlayerIcons(playing) {
  qs('#play-icon').classList.toggle('hidden', playing);
  qs('#pause-icon').classList.toggle('hidden', !playing);
}

function openPlayer(idx) {
  if (!Number.isInteger(idx) || idx < 0 || idx >= RECORDS.length) return;
  const rec = RECORDS[idx];

  qs('#player-title').textContent = rec.Filename ?? '';
  qs('#player-caller').textContent = rec.CallerNumber || '—';
  qs('#player-called').textContent = rec.CalledNumber || '—';
  qs('#player-date').textContent = rec.Date || '—';
  qs('#player-time').textContent = rec.Time || '—';
  qs('#player-channel').textContent = rec.Channel ?? '';
  qs('#player-dir').innerHTML = statusBadge(rec.Dir);
  qs('#player-duration').textContent = rec.Duration > 0 ? formatDuration(rec.Duration) : '—';
  qs('#player-size').textContent = formatSize(rec.Size ?? 0);

  // A timer left from the previous recording would keep writing its position.
  clearInterval(playerInterval);
  playerInterval = null;
  playerTotal = 0;
  playerSeconds = 0;
  isPlaying = false;
  currentFilename = rec.Filename ?? '';

  if (currentAudio) currentAudio.pause();
  const audio = new Audio(fileURL(currentFilename));
  currentAudio = audio;
  // Events of a replaced element (metadata arriving late) must not touch the
  // display of the recording opened after it.
  audio.addEventListener('loadedmetadata', () => {
    if (audio !== currentAudio) return;
    playerTotal = audio.duration;
    updatePlayerUI();
  });
  audio.addEventListener('ended', () => {
    if (audio === currentAudio) stopPlayback();
  });

  setPlayerIcons(false);
  // Never show the previous recording's position.
  updatePlayerUI();
  qs('#player-modal').classList.remove('hidden');
}

function closePlayer() {
  qs('#player-modal').classList.add('hidden');
  stopPlayback();
}

// Play/stop, not play/pause: stopping rewinds to the start.
function togglePlay() {
  if (isPlaying) {
    stopPlayback();
    return;
  }
  isPlaying = true;
  setPlayerIcons(true);
  if (!currentAudio) return;
  const audio = currentAudio;
  const request = audio.play();
  if (request) request.catch((error) => console.warn('Playback refused:', error));
  clearInterval(playerInterval);
  playerInterval = setInterval(() => {
    playerSeconds = audio.currentTime;
    updatePlayerUI();
  }, 250);
}

function stopPlayback() {
  isPlaying = false;
  clearInterval(playerInterval);
  playerInterval = null;
  if (currentAudio) {
    currentAudio.pause();
    currentAudio.currentTime = 0;
  }
  playerSeconds = 0;
  setPlayerIcons(false);
  updatePlayerUI();
}

function updatePlayerUI() {
  const percent = playerTotal && Number.isFinite(playerTotal) ? (playerSeconds / playerTotal) * 100 : 0;
  qs('#progress-fill').style.width = percent + '%';
  qs('#time-current').textContent = formatDuration(playerSeconds);
  qs('#time-total').textContent = formatDuration(playerTotal);
}

function downloadCurrent() {
  if (!currentFilename) return;
  const link = document.createElement('a');
  link.href = fileURL(currentFilename);
  link.download = currentFilename;
  document.body.appendChild(link);
  link.click();
  link.remove();
  showToast('در حال دانلود: ' + currentFilename);
}

// Moves the current element by `delta` seconds, within 0 and the known length.
function skipPlayer(delta) {
  if (currentAudio) {
    const from = currentAudio.currentTime;
    const to = delta < 0 ? Math.max(0, from + delta) : Math.min(playerTotal, from + delta);
    currentAudio.currentTime = to;
    playerSeconds = to;
  }
  updatePlayerUI();
}

// The window is left to right, so the fraction runs from the bar's left end.
function seekPlayer(event) {
  if (currentAudio) {
    const box = qs('#progress-bar').getBoundingClientRect();
    const fraction = box.width > 0 ? Math.min(1, Math.max(0, (event.clientX - box.left) / box.width)) : 0;
    const to = Number.isFinite(playerTotal) ? fraction * playerTotal : 0;
    currentAudio.currentTime = to;
    playerSeconds = to;
  }
  updatePlayerUI();
}

function attachPlayerButtons() {
  qs('#player-close').addEventListener('click', closePlayer);
  qs('#player-backdrop').addEventListener('click', closePlayer);
  qs('#play-btn').addEventListener('click', togglePlay);
  qs('#player-download').addEventListener('click', downloadCurrent);
}

function attachPlayerControls() {
  qs('#skip-back').addEventListener('click', () => skipPlayer(-10));
  qs('#skip-fwd').addEventListener('click', () => skipPlayer(10));
  qs('#progress-bar').addEventListener('click', seekPlayer);
  // Acts only on the element current at that moment; a new one starts at full volume.
  qs('#volume').addEventListener('input', (event) => {
    if (currentAudio) currentAudio.volume = event.target.value / 100;
  });
}
