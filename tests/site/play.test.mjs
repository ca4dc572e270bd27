// "/play/": recordings browsers do not play, decoded to 16-bit PCM WAV and
// answered as a file: exact length, ranges equal to the same bytes of the
// whole, conditional requests, the file route's access checks; "/peaks/":
// the waveform; "/api/audio/": how the page plays each listed recording.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { makeFolder, removeFolder, samplePath, startServer } from '../support/program.mjs';
import { get } from '../support/raw_http.mjs';
import { metadata, wav } from '../page/support/recordings.mjs';
import { unknownCodingWav } from '../page/support/unplayable.mjs';

let dir;
let server;

before(async () => {
  dir = makeFolder();
  // rec-0001 GSM 6.10, rec-0002 IMA ADPCM, rec-0003 MS ADPCM, rec-0004 A-law, rec-0005 16-bit PCM.
  const run = spawnSync(samplePath, [dir, '--count', '5', '--seconds', '30', '--codings', 'gsm,ima,msadpcm,alaw,pcm16'], { encoding: 'utf8' });
  assert.equal(run.status, 0, run.stderr);
  // A listed recording no decoder takes, and one without the recorder's text, which is not listed.
  writeFileSync(join(dir, 'odd coding.wav'), unknownCodingWav(metadata({ at: '2024/06/01 10:00:00', channel: 'X', caller: '0912' })));
  writeFileSync(join(dir, 'stray.wav'), wav({ seconds: 1 }));
  server = await startServer(dir);
});

after(async () => {
  await server?.stop();
  if (dir) removeFolder(dir);
});

test('a converted recording is a WAV of exact length whose ranges equal the whole', async () => {
  for (const name of ['rec-0001.wav', 'rec-0002.wav', 'rec-0003.wav', 'rec-0004.wav']) {
    const whole = await get(server, `/play/${name}`);
    assert.equal(whole.status, 200, name);
    assert.equal(whole.headers['content-type'], 'audio/wav');
    assert.equal(whole.headers['accept-ranges'], 'bytes');
    assert.ok(whole.headers['last-modified'], name);
    const length = Number(whole.headers['content-length']);
    assert.equal(whole.body.length, length, name);
    // Thirty seconds, give or take a coder's last blocks; the header says the same.
    assert.ok(Math.abs(length - (44 + 30 * 8000 * 2)) <= 2 * 1024, `${name}: ${length}`);
    assert.equal(whole.body.readUInt32LE(40), length - 44, name);
    assert.equal(whole.text.slice(0, 4), 'RIFF');
    assert.equal(whole.body.readUInt16LE(20), 1, `${name}: integer PCM`);
    assert.equal(whole.body.readUInt16LE(34), 16, `${name}: 16 bits`);

    const from = Math.floor(length / 2) + 1;
    const middle = await get(server, `/play/${name}`, { Range: `bytes=${from}-${from + 9999}` });
    assert.equal(middle.status, 206, name);
    assert.equal(middle.headers['content-range'], `bytes ${from}-${from + 9999}/${length}`);
    assert.ok(middle.body.equals(whole.body.subarray(from, from + 10000)), `${name}: the middle range`);

    const multi = await get(server, `/play/${name}`, { Range: 'bytes=0-9,400001-400010' });
    assert.equal(multi.status, 206);
    assert.match(multi.headers['content-type'], /^multipart\/byteranges; boundary=/);
    assert.ok(multi.body.includes(whole.body.subarray(400001, 400011)), `${name}: second part`);

    const unchanged = await get(server, `/play/${name}`, { 'If-Modified-Since': whole.headers['last-modified'] });
    assert.equal(unchanged.status, 304);
  }
});

test('missing names, other extensions and requests without the token are refused', async () => {
  assert.equal((await get(server, '/play/missing.wav')).status, 404);
  assert.equal((await get(server, '/play/notes.txt')).status, 404);
  assert.equal((await get(server, '/peaks/missing.wav')).status, 404);
  assert.equal((await get(server.port, '/play/rec-0001.wav')).status, 403);
  assert.equal((await get(server.port, '/peaks/rec-0001.wav')).status, 403);
});

test('the waveform is 1,000 low and high pairs of the decoded audio', async () => {
  const first = await get(server, '/peaks/rec-0001.wav');
  assert.equal(first.status, 200);
  const waveform = JSON.parse(first.text);
  assert.equal(waveform.rate, 8000);
  assert.ok(Math.abs(waveform.frames - 30 * 8000) <= 1024, `${waveform.frames} frames`);
  assert.equal(waveform.peaks.length, 2000);
  assert.ok(waveform.peaks.some((value) => Math.abs(value) > 1000), 'the tones show');
  const again = await get(server, '/peaks/rec-0001.wav');
  assert.equal(again.text, first.text);
});

test('the audio route says how each listed recording plays', async () => {
  const cases = [
    ['rec-0001.wav', { coding: 'GSM 6.10', description: 'GSM 6.10 · ۸ کیلوهرتز · تک\u200Cکاناله', playsAsIs: false, decodable: true, address: '/play/rec-0001.wav' }],
    ['rec-0005.wav', { coding: 'PCM', playsAsIs: true, decodable: true, address: '/files/rec-0005.wav' }],
    ['odd%20coding.wav', { coding: 'G.729', playsAsIs: false, decodable: false }],
  ];
  for (const [name, expected] of cases) {
    const answer = await get(server, `/api/audio/${name}`);
    assert.equal(answer.status, 200, name);
    assert.equal(answer.headers['content-type'], 'application/json; charset=utf-8');
    assert.equal(answer.headers['cache-control'], 'no-cache');
    const info = JSON.parse(Buffer.from(answer.body).toString('utf8'));
    for (const [member, value] of Object.entries(expected)) assert.equal(info[member], value, `${name}: ${member}`);
    if (expected.decodable) {
      assert.ok(Math.abs(info.seconds - 30) < 0.2, `${name}: ${info.seconds} s`);
    } else {
      // Neither an address nor, with no frame count in the file, a length.
      assert.deepEqual(['address' in info, 'seconds' in info], [false, false], name);
    }
    // The address it gives is one the server plays.
    if (info.address) assert.equal((await get(server, info.address, { Range: 'bytes=0-3' })).status, 206, info.address);
  }
  // Not a listed recording, not a recording, no credential.
  for (const path of ['/api/audio/stray.wav', '/api/audio/missing.wav', '/api/audio/notes.txt']) {
    assert.equal((await get(server, path)).status, 404, path);
  }
  assert.equal((await get(server.port, '/api/audio/rec-0001.wav')).status, 403);
});
