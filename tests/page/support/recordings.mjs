// Recordings for page tests: real, short WAV files (8 kHz, 16-bit, mono tone)
// carrying the recorder's metadata text in a chunk after the audio.

// A playable WAV of `seconds` (fractions allowed) with `text` in a "note" chunk.
// `fileBytes` pads the metadata chunk so the file has exactly that size when it can.
export function wav({ seconds = 2, text = '', frequency = 440, fileBytes } = {}) {
  const rate = 8000;
  const samples = Math.round(seconds * rate);
  const audio = Buffer.alloc(samples * 2);
  for (let i = 0; i < samples; i++) {
    audio.writeInt16LE(Math.round(8000 * Math.sin((2 * Math.PI * frequency * i) / rate)), i * 2);
  }
  let note = Buffer.from(text, 'latin1');
  const headerBytes = 12 + 8 + 16 + 8 + audio.length + 8;
  if (fileBytes !== undefined) {
    const padding = fileBytes - headerBytes - note.length;
    if (padding < 0) throw new Error(`fileBytes ${fileBytes} is too small for this recording`);
    note = Buffer.concat([note, Buffer.alloc(padding, 0x20)]);
  }
  if (note.length % 2) note = Buffer.concat([note, Buffer.from(' ')]);
  const fmt = Buffer.alloc(16);
  fmt.writeUInt16LE(1, 0); // PCM
  fmt.writeUInt16LE(1, 2); // mono
  fmt.writeUInt32LE(rate, 4);
  fmt.writeUInt32LE(rate * 2, 8);
  fmt.writeUInt16LE(2, 12);
  fmt.writeUInt16LE(16, 14);
  const chunk = (id, body) => {
    const head = Buffer.alloc(8);
    head.write(id, 0, 'latin1');
    head.writeUInt32LE(body.length, 4);
    return Buffer.concat([head, body]);
  };
  const body = Buffer.concat([Buffer.from('WAVE'), chunk('fmt ', fmt), chunk('data', audio), chunk('note', note)]);
  return Buffer.concat([chunk('RIFF', body).subarray(0, 8), body]);
}

// The metadata text that makes the catalogue produce a record with these values.
// Numbers are given with ASCII digits; the server turns them into Persian digits.
//   at:       event time "yyyy/mm/dd HH:MM:SS" (UTC) of the Info line; orders the records
//   channel:  the Info line's Card value, which becomes Channel as it stands
//   date, time, caller, called ("#..." not needed), type (Incoming_Call, ...), duration (s)
export function metadata({ at, channel, date, time, caller, called, type, duration } = {}) {
  const lines = [];
  if (date !== undefined) lines.push(`-Date : ${date}`);
  if (time !== undefined) lines.push(`-Time : ${time}`);
  if (duration !== undefined) lines.push(`-Duration : ${duration} s`);
  if (type !== undefined) lines.push(`-Type : ${type}`);
  if (caller !== undefined) lines.push(`-CID : ${caller}`);
  if (at !== undefined || channel !== undefined) {
    lines.push(`${at ?? 'not-a-time'}|Info|Card:${channel ?? ''}`);
  }
  if (called !== undefined) {
    lines.push(`${at ?? 'not-a-time'}|Number|NumberType:PRI_DID|Value:${called}`);
  }
  return '\n' + lines.join('\n') + '\n';
}

// An instant as an event time for `metadata({at})`: "yyyy/mm/dd HH:MM:SS" in UTC.
export function eventTime(date = new Date()) {
  return date.toISOString().slice(0, 19).replace('T', ' ').replace(/-/g, '/');
}

// ASCII digits as the page writes them, in Persian digits.
export function persian(text) {
  return String(text).replace(/[0-9]/g, (digit) => '۰۱۲۳۴۵۶۷۸۹'[digit]);
}
