// Recording names beyond ASCII (Persian, emoji, accents) survive the whole
// road: listing in byte order of their UTF-8 text, the console, the records
// and the audio route. On Windows they pass through the system's UTF-16 names.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { fetchFrom, makeFolder, removeFolder, runToEnd, startServer } from '../support/program.mjs';

const infoLine = (channel) => `2024/07/25 22:00:00|Info|ServerName:SRV1|Card:2|Channel:${channel}\n`;

test('names beyond ASCII are listed in UTF-8 byte order, recorded and served', async () => {
  const names = ['تماس ۱.wav', 'z.mp3', 'é.wav', '📞 call.mp3', 'Ab.wav', 'پیام.wav'];
  const files = {};
  names.forEach((name, index) => (files[name] = infoLine(index + 1)));
  files['خالی.wav'] = 'no metadata';
  const dir = makeFolder(files);
  const server = await startServer(dir);
  try {
    const byBytes = (a, b) => Buffer.compare(Buffer.from(a), Buffer.from(b));
    const skipped = server.output.stdout.split('\n').filter((line) => line.startsWith('⚠️ Skipping'));
    assert.deepEqual(skipped, ['⚠️ Skipping خالی.wav: no valid metadata found']);

    const response = await fetchFrom(server, '/api/records');
    const records = await response.json();
    // Equal timestamps: the catalogue's order among them is free, so compare sets.
    assert.deepEqual(records.map((record) => record.Filename).sort(byBytes), [...names].sort(byBytes));
    for (const name of names) {
      const audio = await fetchFrom(server, `/files/${encodeURIComponent(name)}`);
      assert.equal(audio.status, 200, name);
      assert.equal(await audio.text(), files[name], name);
    }
  } finally {
    await server.stop();
    removeFolder(dir);
  }
});

test('the skip lines follow the byte order of the UTF-8 names', async () => {
  const names = ['ب.wav', 'a.wav', 'ا.wav', 'Z.wav', '😀.wav', 'é.mp3'];
  const dir = makeFolder(Object.fromEntries(names.map((name) => [name, 'no metadata'])));
  try {
    const run = await runToEnd(dir);
    const skipped = run.stdout
      .split('\n')
      .filter((line) => line.startsWith('⚠️ Skipping'))
      .map((line) => line.slice('⚠️ Skipping '.length, line.indexOf(': ')));
    assert.deepEqual(skipped, ['Z.wav', 'a.wav', 'é.mp3', 'ا.wav', 'ب.wav', '😀.wav']);
    assert.equal(run.status, 0);
  } finally {
    removeFolder(dir);
  }
});
