// How a recording plays, as the server says at "/api/audio/<name>": its
// coding and the Persian line describing it, whether it is decodable, the
// address the audio element plays (the file itself, or its WAV converted on
// the fly) and its length. Asked when a recording is opened.
import { AUDIO_UNPLAYABLE_MESSAGE } from './audio_controller.js';
import { fileURL } from './helpers.js';
import { authorizedFetch } from './session.js';

// The same per-segment encoding as the file's address.
export function audioInfoURL(filename) {
  return '/api/audio/' + fileURL(filename).slice('/files/'.length);
}

export function peaksURL(filename) {
  return '/peaks/' + fileURL(filename).slice('/files/'.length);
}

// The answer, or null when it could not be had (the page then plays the file
// itself, as before the question was asked).
export async function fetchRecordingAudio(filename) {
  try {
    const response = await authorizedFetch(audioInfoURL(filename));
    if (!response.ok) return null;
    const info = await response.json();
    return info && typeof info === 'object' ? info : null;
  } catch {
    return null;
  }
}

// What the audio element is given: the answer's address, the file when there
// is no answer, null when the recording cannot be played.
export function playedAddress(info, filename) {
  if (info === null) return fileURL(filename);
  return info.decodable && typeof info.address === 'string' ? info.address : null;
}

// Whether the recording is played from its converted WAV.
export function isConverted(info) {
  return info !== null && info.decodable === true && info.playsAsIs === false && typeof info.address === 'string';
}

// The coding is a name in Latin letters ("G.729"), shown as the server gives
// it; a file whose coding cannot be read at all gets the element's own message.
export function undecodableMessage(info) {
  const coding = typeof info?.coding === 'string' ? info.coding : '';
  if (coding === '') return AUDIO_UNPLAYABLE_MESSAGE;
  return 'این ضبط با کدگذاری «' + coding + '» است که پخش آن ممکن نیست.';
}

// The line under the player's title. Its figures come in Persian digits; the
// coding's own name keeps its Latin ones ("MP3", "G.711"), as names do.
export function codingLine(info) {
  return info !== null && typeof info.description === 'string' ? info.description : '';
}

// The audio's own length from the answer, 0 when it does not say.
export function knownSeconds(info) {
  const seconds = Number(info?.seconds);
  return Number.isFinite(seconds) && seconds > 0 ? seconds : 0;
}
