// One audio element at a time for one window, behind one set of operations
// (load, play, pause, stop, seek, speed, volume) with one set of reports
// (loaded, time, ended, error). The player and the playlist both use it, so
// they behave alike; the volume and speed chosen in either apply to every
// element either makes, and are remembered across reloads. An element gets
// its recording through a signed address (media_address.js), signed again
// before playing once it has aged, and when loading fails on an aged one.
import { formatDuration, toFarsi } from './helpers.js';
import { mediaAddressIsStale, signedMediaAddress } from './media_address.js';
import { onSessionRefused } from './session.js';

export const PLAYBACK_SPEEDS = [0.75, 1, 1.25, 1.5, 2];
const LISTENING_STORAGE_KEY = 'quellin.listening';
export const SEEK_STEP_SECONDS = 10;

export const AUDIO_UNPLAYABLE_MESSAGE = 'این ضبط پخش نمی‌شود: فایل در دسترس نیست، ناقص است یا مرورگر قالب آن را پشتیبانی نمی‌کند.';
export const AUDIO_REFUSED_MESSAGE = 'مرورگر اجازه پخش نداد؛ دوباره دکمه پخش را بزنید.';

// The volume default is the sliders' value in the markup (80).
export const listeningSettings = readListeningSettings();

function readListeningSettings() {
  const settings = { volume: 0.8, speed: 1 };
  try {
    const saved = JSON.parse(localStorage.getItem(LISTENING_STORAGE_KEY) ?? 'null');
    if (saved && Number.isFinite(saved.volume) && saved.volume >= 0 && saved.volume <= 1) settings.volume = saved.volume;
    if (saved && PLAYBACK_SPEEDS.includes(saved.speed)) settings.speed = saved.speed;
  } catch {
    // Storage blocked or holding something else: the defaults serve.
  }
  return settings;
}

function saveListeningSettings() {
  try {
    localStorage.setItem(LISTENING_STORAGE_KEY, JSON.stringify(listeningSettings));
  } catch {
    // Not remembered; the choice still holds for this page.
  }
}

// Speed as the windows show it: "۱٫۲۵×".
function speedLabel(speed) {
  return toFarsi(String(speed)).replace('.', '٫') + '×';
}

// Fills a speed list with the five speeds, the remembered one chosen.
export function fillSpeedChoices(select) {
  select.innerHTML = PLAYBACK_SPEEDS.map((speed) => `<option value="${speed}">${speedLabel(speed)}</option>`).join('');
  select.value = String(listeningSettings.speed);
}

// `on` holds the reports, each optional: loaded(duration), time(position),
// ended(), error(kind) with kind "unplayable" (the element could not load or
// decode the recording) or "refused" (the browser refused to start playing).
// Reports come only from the element current at that moment: a replaced
// element's late events (its metadata, the "timeupdate" of its pausing, its
// error) are ignored.
export function createAudioController(on) {
  let audio = null;
  // The current element's recording (its unsigned address) and the signing
  // of its address under way or done.
  let path = '';
  let addressed = Promise.resolve();
  // An aged address whose loading failed is signed again, once until the
  // element has loaded again.
  let signedAgain = false;

  const fromCurrent = (element, report) => () => {
    if (element === audio) report();
  };

  // Gives `element` a freshly signed address, keeping its position and
  // playing on if it was playing.
  const address = (element) => {
    addressed = signedMediaAddress(path).then((signed) => {
      if (element !== audio) return;
      const position = element.currentTime;
      const playing = element.src !== '' && !element.paused;
      element.src = signed;
      if (position > 0) element.currentTime = position;
      if (playing) element.play().catch(() => {});
    });
    return addressed;
  };

  const failed = (element) => () => {
    if (element !== audio) return;
    if (!signedAgain && mediaAddressIsStale(element.src)) {
      signedAgain = true;
      address(element);
      return;
    }
    on.error?.('unplayable');
  };

  onSessionRefused(() => controller.unload());

  const controller = {
    get element() {
      return audio;
    },
    // The length once the metadata has arrived, else 0.
    get duration() {
      const d = audio ? audio.duration : 0;
      return Number.isFinite(d) && d > 0 ? d : 0;
    },
    get position() {
      return audio ? audio.currentTime : 0;
    },
    // The element failed to load or decode its recording.
    get failed() {
      return audio !== null && audio.error !== null;
    },

    // A new element for the recording at `recordingPath` (unsigned), not
    // started; the former one is paused.
    load(recordingPath) {
      if (audio) audio.pause();
      const element = new Audio();
      element.preservesPitch = true;
      element.volume = listeningSettings.volume;
      element.defaultPlaybackRate = listeningSettings.speed;
      element.playbackRate = listeningSettings.speed;
      audio = element;
      element.addEventListener('loadedmetadata', fromCurrent(element, () => {
        signedAgain = false;
        on.loaded?.(controller.duration);
      }));
      element.addEventListener('timeupdate', fromCurrent(element, () => on.time?.(element.currentTime)));
      element.addEventListener('ended', fromCurrent(element, () => on.ended?.()));
      element.addEventListener('error', failed(element));
      path = recordingPath;
      signedAgain = false;
      address(element);
      return element;
    },

    // Pauses and lets go of the element.
    unload() {
      if (audio) audio.pause();
      audio = null;
    },

    // Asks the element to play from where it stands. A recording known to be
    // unplayable is reported at once; a refusal is reported when it comes.
    play() {
      if (!audio) return;
      if (audio.error) {
        on.error?.('unplayable');
        return;
      }
      const element = audio;
      const request = addressed
        .then(() => (element === audio && mediaAddressIsStale(element.src) ? address(element) : undefined))
        .then(() => (element === audio ? element.play() : undefined));
      request.catch((error) => {
        if (element !== audio) return;
        // A pause or a new load came before playback began: nothing failed.
        if (error?.name === 'AbortError') return;
        // The element's own "error" event reports a recording that cannot play.
        if (element.error || error?.name === 'NotSupportedError') return;
        on.error?.('refused');
      });
    },

    pause() {
      if (audio) audio.pause();
    },

    // Paused and back at the start.
    stop() {
      if (!audio) return;
      audio.pause();
      audio.currentTime = 0;
    },

    // Moves within 0 and the known length (0 while the length is unknown);
    // gives the new position.
    seek(seconds) {
      if (!audio) return 0;
      const to = Math.min(controller.duration, Math.max(0, Number(seconds) || 0));
      audio.currentTime = to;
      return to;
    },

    skip(delta) {
      return controller.seek(controller.position + delta);
    },

    setSpeed(speed) {
      if (!PLAYBACK_SPEEDS.includes(speed)) return;
      listeningSettings.speed = speed;
      saveListeningSettings();
      if (audio) {
        audio.defaultPlaybackRate = speed;
        audio.playbackRate = speed;
      }
    },

    // `volume` from 0 to 1.
    setVolume(volume) {
      const v = Math.min(1, Math.max(0, Number(volume) || 0));
      listeningSettings.volume = v;
      saveListeningSettings();
      if (audio) audio.volume = v;
    },
  };
  return controller;
}

// A progress bar as a slider for assistive technology: whole seconds, and the
// position read out as "۰:۱۵ از ۱:۰۰".
export function describeProgressSlider(bar, seconds, total) {
  bar.setAttribute('aria-valuemin', '0');
  bar.setAttribute('aria-valuemax', String(Math.floor(total)));
  bar.setAttribute('aria-valuenow', String(Math.min(Math.floor(seconds), Math.floor(total))));
  bar.setAttribute('aria-valuetext', formatDuration(seconds) + ' از ' + formatDuration(total));
}
