// The Windows build's decoders against the POSIX build's, on a recording in
// each sample coding: quellin-audio-check, run as the .exe under Wine and
// natively, must decode as many frames, agree with itself after a seek, and
// give the same samples: to the bit where both sides run the coding's exact
// arithmetic, and within rounding where their decoders round differently.
// Wine (Debian's wine64) has a codec for every sample coding, so none is
// skipped; one that stops decoding there fails.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { readFileSync, readdirSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { makeFolder, playerPath, removeFolder, samplePath, viaRunner } from '../support/program.mjs';

// Each sample coding and how the two decodes must agree. Microsoft ADPCM:
// Wine's codec and libsndfile differ by a few steps here and there (about
// -45 dB against the signal); MP3: the two decoders' last bit differs.
const codings = [
  ['pcm16', 'exact'],
  ['pcm8', 'exact'],
  ['alaw', 'exact'],
  ['ulaw', 'exact'],
  ['ima', 'exact'],
  ['msadpcm', 'close'],
  ['gsm', 'exact'],
  ['mp3', 'close'],
];
// The difference's energy against the signal's, at most: -30 dB.
const closeEnough = 1e-3;

const skip = !viaRunner && 'the Windows build under Wine only (scripts/test-windows.sh)';
const nativeCheck = join(dirname(samplePath), 'quellin-audio-check');
const windowsCheck = join(dirname(playerPath), 'quellin-audio-check.exe');

// "rec-0001.wav coding=GSM 6.10 rate=8000 ... seek=same" → its fields, or the error.
function checkLine(output, name) {
  const line = output.split('\n').find((l) => l.startsWith(`${name} `));
  assert.ok(line, `no line for ${name} in:\n${output}`);
  const rest = line.slice(name.length + 1);
  if (rest.startsWith('error: ')) return { error: rest.slice('error: '.length) };
  return Object.fromEntries(rest.match(/\w+=(?:[^=]+(?= \w+=)|\S+)/g).map((f) => f.split('=', 2)));
}

function samples(path) {
  const bytes = readFileSync(path);
  return new Int16Array(bytes.buffer, bytes.byteOffset, bytes.length / 2);
}

function differenceToSignal(expected, got) {
  let difference = 0;
  let signal = 0;
  for (let i = 0; i < expected.length; i += 1) {
    difference += (expected[i] - got[i]) ** 2;
    signal += expected[i] ** 2;
  }
  return difference / signal;
}

test('the Windows decoders give the POSIX decoders\' samples for each sample coding', { skip }, async (t) => {
  const folder = makeFolder();
  try {
    const written = spawnSync(samplePath, [folder, '--count', String(codings.length), '--seconds', '20', '--codings',
      codings.map(([name]) => name).join(',')], { encoding: 'utf8' });
    assert.equal(written.status, 0, written.stderr);
    const names = readdirSync(folder).filter((name) => /^rec-\d{4}\.(wav|mp3)$/.test(name)).sort();
    assert.equal(names.length, codings.length);

    // Names relative to the folder: the Windows build opens paths below its working folder.
    const native = spawnSync(nativeCheck, ['--samples', '.posix.s16', ...names], { cwd: folder, encoding: 'utf8' });
    assert.equal(native.status, 0, `${native.stdout}${native.stderr}`);
    const windows = spawnSync(process.env.QUELLIN_RUNNER, [windowsCheck, '--samples', '.windows.s16', ...names],
      { cwd: folder, encoding: 'utf8', timeout: 120000 });
    assert.equal(windows.error, undefined, String(windows.error));

    for (const [index, [coding, agreement]] of codings.entries()) {
      await t.test(`${coding} (${agreement})`, (st) => {
        const name = names[index];
        const expected = checkLine(native.stdout, name);
        const got = checkLine(windows.stdout, name);
        assert.equal(got.error, undefined, `${coding}: ${got.error}`);
        assert.equal(got.coding, expected.coding);
        assert.equal(got.decoded, expected.decoded, `${coding}: decoded frames`);
        assert.equal(got.seek, 'same', `${coding}: a seek against the whole decode`);
        // Before decoding an MP3, the Windows build has only the header's
        // estimate of its length; libsndfile has counted its frames.
        if (coding !== 'mp3') assert.equal(got.frames, expected.frames, `${coding}: frame count before decoding`);
        if (agreement === 'exact') {
          assert.equal(got.hash, expected.hash, `${coding}: samples`);
        } else {
          const ratio = differenceToSignal(samples(join(folder, `${name}.posix.s16`)), samples(join(folder, `${name}.windows.s16`)));
          st.diagnostic(`${coding}: the difference is ${(10 * Math.log10(ratio)).toFixed(1)} dB against the signal`);
          assert.ok(ratio <= closeEnough, `${coding}: difference ${ratio} of the signal`);
        }
      });
    }
  } finally {
    removeFolder(folder);
  }
});
