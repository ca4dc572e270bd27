// Play-all playlist: plays the filtered recordings one after another in its
// own window, with its own audio element and state.

let plList = [];
let plIndex = 0;
let plAudio = null;
let plSeconds = 0;
let plTotal = 0;
let plPlaying = false;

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

function playlistShownNumber(r) {
  if (r.CallerNumber) return r.CallerNumber;
  if (r.CalledNumber) return r.CalledNumber;
  return '—';
}

function playlistItem(r, i) {
  const look = i === plIndex ? 'border-brand-300 bg-brand-50' : 'border-slate-200 hover:bg-slate-50';
  const kind = r.CallerNumber ? 'مبدا' : 'تماس';
  const duration = r.Duration > 0 ? formatDuration(r.Duration) : '—';
  return (
    `<button type="button" onclick="jumpTo(${i})" class="w-full text-right flex items-center justify-between gap-2 px-3 py-2 rounded-lg border [content-visibility:auto] [contain-intrinsic-size:auto_54px] ${look}">` +
    '<div dir="rtl" class="min-w-0">' +
    `<div class="text-sm font-medium text-slate-900 truncate">${escapeForHTML(playlistShownNumber(r))}</div>` +
    `<div class="text-xs text-slate-500">${kind} • <bdi>${escapeForHTML(r.Channel ?? '')}</bdi></div>` +
    '</div>' +
    `<div class="shrink-0 text-xs text-slate-400">${duration}</div>` +
    '</button>'
  );
}

function setPlaylistItemLook(item, current) {
  if (!item) return;
  if (current) {
    item.classList.remove('border-slate-200', 'hover:bg-slate-50');
    item.classList.add('border-brand-300', 'bg-brand-50');
  } else {
    item.classList.remove('border-brand-300', 'bg-brand-50');
    item.classList.add('border-slate-200', 'hover:bg-slate-50');
  }
}

function renderPlaylist() {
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

function openPlaylist() {
  if (filteredRecordings.length === 0) {
    showToast('هیچ ضبطی برای پخش وجود ندارد');
    return;
  }
  plList = filteredRecordings.slice();
  plIndex = 0;
  qs('#playlist-modal').classList.remove('hidden');
  renderPlaylist();
  startPlaylistTrack();
}

function startPlaylistTrack() {
  if (plIndex >= plList.length) {
    finishPlaylist();
    return;
  }
  const record = plList[plIndex];
  if (plAudio) plAudio.pause();
  const audio = new Audio(fileURL(record.Filename));
  plAudio = audio;
  // A replaced element still reports (pausing fires "timeupdate"); only the
  // current one may move the playlist's state.
  audio.addEventListener('loadedmetadata', () => {
    if (audio !== plAudio) return;
    plTotal = audio.duration;
    updatePlaylistUI();
  });
  audio.addEventListener('timeupdate', () => {
    if (audio !== plAudio) return;
    plSeconds = audio.currentTime;
    updatePlaylistUI();
  });
  audio.addEventListener('ended', () => {
    if (audio !== plAudio) return;
    plIndex++;
    startPlaylistTrack();
  });
  qs('#pl-current').textContent = playlistShownNumber(record);
  qs('#pl-dir').innerHTML = statusBadge(record.Dir ?? '');
  qs('#pl-channel').textContent = record.Channel ?? '';
  plSeconds = 0;
  plTotal = 0;
  // Redraw now, so the new item never shows the previous item's position.
  updatePlaylistUI();
  playPlaylist();
  renderPlaylist();
  updatePlaylistStatus();
}

function playPlaylist() {
  if (!plAudio) return;
  const request = plAudio.play();
  if (request) request.catch((error) => console.warn('playlist: play request refused:', error));
  plPlaying = true;
  setPlaylistIcons();
  updatePlaylistStatus();
}

function pausePlaylist() {
  if (plAudio) plAudio.pause();
  plPlaying = false;
  setPlaylistIcons();
  updatePlaylistStatus();
}

function plToggle() {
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

function jumpTo(i) {
  plIndex = i;
  startPlaylistTrack();
}

function setPlaylistIcons() {
  qs('#pl-play-icon').classList.toggle('hidden', plPlaying);
  qs('#pl-pause-icon').classList.toggle('hidden', !plPlaying);
}

function updatePlaylistStatus() {
  const n = plList.length;
  let text;
  if (plPlaying) text = 'در حال پخش ' + toFarsi(plIndex + 1) + ' از ' + toFarsi(n);
  else if (plIndex >= n) text = 'پخش تمام شد';
  else text = 'متوقف شده';
  qs('#pl-status').textContent = text;
}

function updatePlaylistUI() {
  const percent = plTotal ? (plSeconds / plTotal) * 100 : 0;
  qs('#pl-progress-fill').style.width = percent + '%';
  qs('#pl-time-current').textContent = formatDuration(plSeconds);
  qs('#pl-time-total').textContent = formatDuration(plTotal);
}

function finishPlaylist() {
  plPlaying = false;
  setPlaylistIcons();
  qs('#pl-status').textContent = 'پخش تمام شد';
  updatePlaylistUI();
}

function closePlaylist() {
  if (plAudio) {
    plAudio.pause();
    plAudio = null;
  }
  plPlaying = false;
  plIndex = 0;
  qs('#playlist-modal').classList.add('hidden');
}

function seekPlaylist(event) {
  if (!plAudio || !plTotal) return;
  const box = event.currentTarget.getBoundingClientRect();
  const position = ((event.clientX - box.left) / box.width) * plTotal;
  plAudio.currentTime = position;
  plSeconds = position;
  updatePlaylistUI();
}

function attachPlaylistHandlers() {
  qs('#play-all-btn').addEventListener('click', openPlaylist);
  qs('#playlist-close').addEventListener('click', closePlaylist);
  qs('#pl-play-btn').addEventListener('click', plToggle);
  qs('#pl-progress-bar').addEventListener('click', seekPlaylist);
}
