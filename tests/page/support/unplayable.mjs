// Recordings that the browser cannot play, each carrying the recorder's
// metadata text so that the catalogue still lists it.
import { wav } from './recordings.mjs';

// A WAV whose audio is in GSM 6.10, a codec that browsers do not decode.
export function foreignCodecWav(text) {
  const bytes = Buffer.from(wav({ seconds: 1, text }));
  bytes.writeUInt16LE(0x0031, 20);
  return bytes;
}

// A WAV cut short inside its header; the metadata text follows the cut.
export function cutShortWav(text) {
  return Buffer.concat([wav({ seconds: 1 }).subarray(0, 24), Buffer.from(text, 'latin1')]);
}

// A WAV in G.729 (format tag 0x0133), a coding no decoder here takes; its
// header is otherwise whole, so its coding can be named.
export function unknownCodingWav(text) {
  const bytes = Buffer.from(wav({ seconds: 1, text }));
  bytes.writeUInt16LE(0x0133, 20);
  return bytes;
}
