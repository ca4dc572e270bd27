// quellin-sample: the folders it writes are deterministic, playable and
// catalogue as intended.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { readdirSync, readFileSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { makeFolder, removeFolder, samplePath, startServer } from '../support/program.mjs';
import { runCatalogueLines } from './catalogue_lines.mjs';
import { get } from '../support/raw_http.mjs';

function generate(args) {
  const dir = makeFolder();
  const run = spawnSync(samplePath, [join(dir, 'out'), ...args], { encoding: 'utf8' });
  assert.equal(run.status, 0, run.stderr);
  return { dir, out: join(dir, 'out') };
}

// Walks the RIFF chunks; returns the format fields and the chunk ids.
function readWav(bytes) {
  assert.equal(bytes.toString('latin1', 0, 4), 'RIFF');
  assert.equal(bytes.readUInt32LE(4), bytes.length - 8);
  assert.equal(bytes.toString('latin1', 8, 12), 'WAVE');
  const chunks = [];
  let format = null;
  let at = 12;
  while (at < bytes.length) {
    const id = bytes.toString('latin1', at, at + 4);
    const size = bytes.readUInt32LE(at + 4);
    if (id === 'fmt ') {
      format = {
        encoding: bytes.readUInt16LE(at + 8),
        channels: bytes.readUInt16LE(at + 10),
        rate: bytes.readUInt32LE(at + 12),
        bits: bytes.readUInt16LE(at + 22),
      };
    }
    chunks.push({ id, size });
    at += 8 + size + (size % 2);
  }
  assert.equal(at, bytes.length, 'chunks end exactly at the end of the file');
  return { format, chunks };
}

test('the same seed and time give the same folder', () => {
  const args = ['--count', '12', '--seed', '9', '--now', '1721944800'];
  const first = generate(args);
  const second = generate(args);
  try {
    const names = readdirSync(first.out).sort();
    assert.deepEqual(readdirSync(second.out).sort(), names);
    for (const name of names) assert.ok(readFileSync(join(first.out, name)).equals(readFileSync(join(second.out, name))), name);
  } finally {
    removeFolder(first.dir);
    removeFolder(second.dir);
  }
});

test('recordings are valid 8 kHz 16-bit mono WAV with the metadata after the audio', () => {
  const { dir, out } = generate(['--count', '20', '--seconds', '2']);
  try {
    const wavs = readdirSync(out).filter((name) => name.endsWith('.wav'));
    assert.ok(wavs.length >= 15);
    // One in twenty is meant not to play: a codec browsers do not decode.
    const unplayable = wavs.filter((name) => readWav(readFileSync(join(out, name))).format.encoding !== 1);
    assert.equal(unplayable.length, 1, unplayable.join());
    for (const name of wavs.filter((wav) => !unplayable.includes(wav))) {
      const { format, chunks } = readWav(readFileSync(join(out, name)));
      assert.deepEqual(format, { encoding: 1, channels: 1, rate: 8000, bits: 16 }, name);
      const data = chunks.findIndex((chunk) => chunk.id === 'data');
      assert.equal(chunks[data].size, 2 * 8000 * 2, name);
      assert.ok(chunks.slice(data + 1).length === 1, `${name}: one metadata chunk after the audio`);
    }
  } finally {
    removeFolder(dir);
  }
});

test('the viewer accepts about 95 percent of a default folder', async () => {
  const { dir, out } = generate(['--seed', '4']);
  try {
    const names = readdirSync(out);
    assert.equal(names.length, 40);
    assert.ok(names.some((name) => name.endsWith('.mp3')));
    const lines = await runCatalogueLines(out);
    assert.ok(lines.includes('📁 Found 40 audio files'), lines.join('\n'));
    const skipped = lines.filter((line) => line.startsWith('⚠️ Skipping'));
    assert.ok(skipped.length >= 1 && skipped.length <= 4, lines.join('\n'));
    for (const line of skipped) assert.match(line, /: no valid metadata found$/);
  } finally {
    removeFolder(dir);
  }
});

test('--seconds 0 gives tiny files and --file-bytes pads them', () => {
  const tiny = generate(['--count', '10', '--seconds', '0']);
  const padded = generate(['--count', '10', '--file-bytes', '200000']);
  try {
    for (const name of readdirSync(tiny.out)) assert.ok(statSync(join(tiny.out, name)).size < 2000, name);
    for (const name of readdirSync(padded.out)) {
      const size = statSync(join(padded.out, name)).size;
      assert.ok(Math.abs(size - 200000) < 200, `${name}: ${size}`);
    }
  } finally {
    removeFolder(tiny.dir);
    removeFolder(padded.dir);
  }
});

test('a default folder looks like a recorder\'s: complete records, audio as long as the call, a few that do not play', async () => {
  const { dir, out } = generate(['--seed', '4', '--now', '1721944800']);
  const server = await startServer(out);
  try {
    const records = JSON.parse((await get(server, '/api/records')).text);
    assert.equal(records.length, 38);
    const complete = records.filter((r) => r.Date && r.Time && r.Channel && r.CallerNumber && r.CalledNumber && r.Dir);
    assert.ok(complete.length >= 36, `${complete.length} complete records`);
    const playable = [];
    const broken = [];
    for (const record of records) {
      const bytes = readFileSync(join(out, record.Filename));
      assert.ok(record.Duration >= 20 && record.Duration <= 90, `${record.Filename}: ${record.Duration} s`);
      if (!record.Filename.endsWith('.wav')) continue;
      let wav;
      try {
        wav = readWav(bytes);
      } catch {
        broken.push(record.Filename); // cut short: listed, but it does not play
        continue;
      }
      if (wav.format.encoding !== 1) {
        broken.push(record.Filename);
        continue;
      }
      const data = wav.chunks.find((chunk) => chunk.id === 'data');
      assert.equal(data.size / (2 * 8000), record.Duration, record.Filename);
      playable.push(record.Filename);
    }
    assert.equal(broken.length, 2, broken.join());
    assert.ok(playable.length >= 30);
  } finally {
    await server.stop();
    removeFolder(dir);
  }
});

test('--help prints the usage and bad options say what is wrong', () => {
  const help = spawnSync(samplePath, ['--help'], { encoding: 'utf8' });
  assert.equal(help.status, 0);
  assert.match(help.stdout, /^usage: quellin-sample DIR/);
  for (const option of ['--count', '--seconds', '--file-bytes', '--random-bytes', '--seed', '--now', '--codings']) assert.ok(help.stdout.includes(option), option);
  const bad = spawnSync(samplePath, ['--count', 'x'], { encoding: 'utf8' });
  assert.equal(bad.status, 2);
  assert.match(bad.stderr, /--count needs a number/);
});

test('--random-bytes gives files of random bytes with the metadata at the end', async () => {
  const { dir, out } = generate(['--count', '20', '--file-bytes', '100000', '--random-bytes', '--seed', '3']);
  try {
    const names = readdirSync(out);
    for (const name of names) {
      const bytes = readFileSync(join(out, name));
      assert.ok(Math.abs(bytes.length - 100000) < 200, name);
      assert.notEqual(bytes.toString('latin1', 0, 4), 'RIFF', name);
    }
    const lines = await runCatalogueLines(out);
    const skipped = lines.filter((line) => line.startsWith('⚠️ Skipping'));
    assert.ok(skipped.length >= 1 && skipped.length <= 2, lines.join('\n'));
  } finally {
    removeFolder(dir);
  }
});

test('--codings writes each coding in turn, with the metadata around the audio', async () => {
  const { dir, out } = generate(['--count', '16', '--seconds', '2', '--codings', 'all', '--seed', '4']);
  try {
    // Format tags: PCM 16 and 8 bits, A-law, mu-law, IMA ADPCM, MS ADPCM, GSM 6.10; then MP3.
    const expected = [[1, 16], [1, 8], [6, 8], [7, 8], [0x11, 4], [2, 4], [0x31, 0], 'mp3'];
    const names = readdirSync(out).sort();
    for (const [i, name] of names.entries()) {
      if (i + 1 === 13) continue; // listed but not meant to play, as in every folder
      const want = expected[i % expected.length];
      const bytes = readFileSync(join(out, name));
      if (want === 'mp3') {
        assert.ok(name.endsWith('.mp3'), name);
        assert.ok(bytes.includes(Buffer.from([0xff])), name);
        continue;
      }
      const { format, chunks } = readWav(bytes);
      assert.deepEqual([format.encoding, format.bits], want, name);
      assert.equal(format.rate, 8000, name);
      assert.equal(chunks.filter((chunk) => chunk.id === 'data').length, 1, name);
    }
    const lines = await runCatalogueLines(out);
    assert.ok(lines.includes('📁 Found 16 audio files'), lines.join('\n'));
    const bad = spawnSync(samplePath, [join(dir, 'x'), '--codings', 'g729'], { encoding: 'utf8' });
    assert.equal(bad.status, 2);
    assert.match(bad.stderr, /unknown coding g729/);
  } finally {
    removeFolder(dir);
  }
});
