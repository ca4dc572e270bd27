// A seek bar's waveform: the recording's low and high peaks ("/peaks/<name>")
// drawn on a canvas inside the bar, the played part in the brand colour. The
// bar itself stays the slider (its keys, clicks and aria values): the plain
// bar shows at once and the waveform fills it in when the peaks arrive; a
// failed answer (or a 415, audio that cannot be decoded) keeps the plain bar.
// Time runs left to right, as the bar does.
import { peaksURL } from './recording_audio.js';
import { authorizedFetch } from './session.js';

const PLAYED_COLOUR = '#36a7f6'; // brand-400, the bar's own fill
const AHEAD_COLOUR = '#64748b'; // slate-500

export function createWaveform(bar) {
  let peaks = null;
  let loudest = 1;
  let played = 0;
  let canvas = null;
  // Each request counts; an answer for an earlier one is dropped.
  let asked = 0;

  const draw = () => {
    if (peaks === null || canvas === null) return;
    const ratio = window.devicePixelRatio || 1;
    const width = Math.round(bar.clientWidth * ratio);
    const height = Math.round(bar.clientHeight * ratio);
    if (width === 0 || height === 0) return;
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
    }
    const context = canvas.getContext('2d');
    context.clearRect(0, 0, width, height);
    const pairs = peaks.length / 2;
    const middle = height / 2;
    const scale = (height / 2 - ratio) / loudest;
    const playedUpTo = played * width;
    // One whole-pixel column at a time, from the pairs it covers, so no edge
    // is blended and the colours stay exact.
    for (let x = 0; x < width; x++) {
      const from = Math.floor((x * pairs) / width);
      const to = Math.max(from + 1, Math.floor(((x + 1) * pairs) / width));
      let low = 0;
      let high = 0;
      for (let i = from; i < to; i++) {
        low = Math.min(low, peaks[2 * i]);
        high = Math.max(high, peaks[2 * i + 1]);
      }
      // At least a line, so silence still shows where the audio runs.
      const top = Math.floor(Math.min(middle - high * scale, middle - ratio));
      const bottom = Math.ceil(Math.max(middle - low * scale, middle + ratio));
      context.fillStyle = x < playedUpTo ? PLAYED_COLOUR : AHEAD_COLOUR;
      context.fillRect(x, top, 1, bottom - top);
    }
  };

  const clear = () => {
    asked++;
    peaks = null;
    canvas?.remove();
    canvas = null;
    bar.classList.remove('has-waveform');
  };

  return {
    // Asks for the recording's peaks and draws them when they come.
    async show(filename) {
      clear();
      const request = asked;
      let answer;
      try {
        const response = await authorizedFetch(peaksURL(filename));
        if (!response.ok || request !== asked) return;
        answer = await response.json();
      } catch {
        return;
      }
      const values = answer?.peaks;
      if (request !== asked || !Array.isArray(values) || values.length < 2 || values.some((v) => !Number.isFinite(v))) return;
      peaks = values;
      loudest = Math.max(1, ...values.map(Math.abs));
      canvas = document.createElement('canvas');
      canvas.className = 'waveform';
      canvas.setAttribute('aria-hidden', 'true');
      bar.classList.add('has-waveform');
      bar.appendChild(canvas);
      draw();
    },
    clear,
    // `fraction` of the length played, from 0 to 1.
    progress(fraction) {
      played = Math.min(1, Math.max(0, Number(fraction) || 0));
      draw();
    },
    get drawn() {
      return peaks !== null;
    },
  };
}
