// quellin-sample: the folders it writes are deterministic, playable and
// catalogue as intended.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { readdirSync, readFileSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { makeFolder, removeFolder, samplePath } from '../support/program.mjs';
import { runCatalogueLines } from './catalogue_lines.mjs';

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
    for (const name of wavs) {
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
