// The folder changing while the program serves: what /api/changes, /api/records
// and the page say after each kind of change, over real sockets.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { appendFileSync, mkdirSync, renameSync, symlinkSync, unlinkSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { makeFolder, onWindows, removeFolder, startServer, fetchFrom } from '../support/program.mjs';

function call(number, day = 25, card = 2) {
  return `RIFF....WAVE\n-CID: ${number}\n2024/07/${day} 22:00:00|Info|ServerName:SRV1|Card:${card}|Channel:5\n`;
}

async function json(server, path) {
  const response = await fetchFrom(server, path);
  assert.equal(response.status, 200);
  return response.json();
}

// Serves `files` (with `args`) and hands the body the server and the version
// of the start-up list.
async function serving(files, args, body) {
  const dir = makeFolder(files);
  const server = await startServer(dir, { TZ: 'UTC' }, args);
  try {
    const start = await json(server, `/api/changes`);
    assert.equal(start.reset, true);
    return await body({ dir, server, start });
  } finally {
    await server.stop();
    removeFolder(dir);
  }
}

// Asks for the changes since `since` until `accept` takes them (the changes
// of several looks add up), within a generous bound.
async function changesUntil(server, since, accept) {
  const deadline = Date.now() + 30000;
  for (;;) {
    const changes = await json(server, `/api/changes?since=${since}`);
    if (changes.version !== since && accept(changes)) return changes;
    assert.ok(Date.now() < deadline, `no such change: ${JSON.stringify(changes)}`);
    await sleep(200);
  }
}

const names = (records) => records.map((record) => record.Filename);

test('nothing new is said in a few bytes, and the same version comes back', () =>
  serving({ 'a.wav': call('0911') }, [], async ({ server, start }) => {
    const response = await fetchFrom(server, `/api/changes?since=${start.version}`);
    const text = await response.text();
    assert.equal(text, `{"version":${start.version}}`);
    assert.equal(response.headers.get('content-type'), 'application/json; charset=utf-8');
    assert.deepEqual(names(start.records), ['a.wav']);
    // Another run's version, or none that is a number: the whole list.
    for (const since of ['1', 'x', String(start.version + 5)]) {
      const whole = await json(server, `/api/changes?since=${since}`);
      assert.equal(whole.reset, true);
      assert.deepEqual(whole.records, start.records);
    }
  }));

test('an added recording appears in the changes, the records and the page, newest first', () =>
  serving({ 'a.wav': call('0911', 25) }, [], async ({ dir, server, start }) => {
    writeFileSync(join(dir, 'b.wav'), call('0922', 26));
    const changes = await changesUntil(server, start.version, (c) => c.added.length === 1);
    assert.deepEqual(names(changes.added), ['b.wav']);
    assert.equal(changes.added[0].CallerNumber, '۰۹۲۲');
    assert.deepEqual(changes.removed, []);
    assert.equal(changes.total, 2);
    assert.deepEqual(names(await json(server, `/api/records`)), ['b.wav', 'a.wav']);
    // A page opened now gets the new list, at the version of these changes.
    const columns = await json(server, '/api/record-columns');
    const filenames = Array.isArray(columns.Filename) ? columns.Filename : columns.Filename.at.map((i) => columns.Filename.values[i]);
    assert.deepEqual(filenames, ['b.wav', 'a.wav']);
    assert.equal(columns.version, changes.version);
  }));

test('a recording still being written is read only once it stops changing', () =>
  serving({ 'a.wav': call('0911') }, [], async ({ dir, server, start }) => {
    const path = join(dir, 'growing.wav');
    writeFileSync(path, 'RIFF....WAVE\n');
    // Audio without metadata for a while: a read now would find none.
    for (let i = 0; i < 25; ++i) {
      appendFileSync(path, Buffer.alloc(4096, 1));
      await sleep(200);
    }
    appendFileSync(path, call('0933', 27));
    const changes = await changesUntil(server, start.version, (c) => c.added.length === 1);
    assert.equal(changes.added[0].Filename, 'growing.wav');
    assert.equal(changes.added[0].Size, 13 + 25 * 4096 + call('0933', 27).length);
    assert.ok(!server.output.stdout.includes('Skipping growing.wav'), server.output.stdout);
  }));

test('a replaced recording is changed; one that no longer yields a record is removed with a skip line', () =>
  serving({ 'a.wav': call('0911'), 'b.wav': call('0922', 26) }, [], async ({ dir, server, start }) => {
    writeFileSync(join(dir, 'new.tmp'), call('0999'));
    renameSync(join(dir, 'new.tmp'), join(dir, 'a.wav'));
    writeFileSync(join(dir, 'b.wav'), 'no metadata any more');
    const changes = await changesUntil(
      server,
      start.version,
      (c) => c.changed.length === 1 && c.removed.length === 1,
    );
    assert.equal(changes.changed[0].CallerNumber, '۰۹۹۹');
    assert.deepEqual(changes.removed, ['b.wav']);
    assert.ok(server.output.stdout.endsWith('⚠️ Skipping b.wav: no valid metadata found\n'), server.output.stdout);
  }));

test('removed and renamed recordings', () =>
  serving({ 'a.wav': call('0911'), 'b.wav': call('0922', 26), 'c.wav': call('0933', 27) }, [], async ({ dir, server, start }) => {
    unlinkSync(join(dir, 'b.wav'));
    renameSync(join(dir, 'c.wav'), join(dir, 'd.wav'));
    const changes = await changesUntil(server, start.version, (c) => c.added.length === 1 && c.removed.length === 2);
    assert.deepEqual(names(changes.added), ['d.wav']);
    assert.deepEqual(changes.removed, ['b.wav', 'c.wav']);
    assert.deepEqual(names(await json(server, `/api/records`)), ['d.wav', 'a.wav']);
  }));

test('with --recursive, a sub-folder added while serving is listed, its paths with "/"', () =>
  serving({ 'a.wav': call('0911') }, ['--recursive'], async ({ dir, server, start }) => {
    mkdirSync(join(dir, '2024', '07'), { recursive: true });
    writeFileSync(join(dir, '2024', '07', 'x.wav'), call('0944', 28));
    const changes = await changesUntil(server, start.version, (c) => c.added.length === 1);
    assert.deepEqual(names(changes.added), ['2024/07/x.wav']);
    const audio = await fetchFrom(server, `/files/2024/07/x.wav`);
    assert.equal(audio.status, 200);
    assert.equal(await audio.text(), call('0944', 28));
  }));

test('a record known only from its header tags arrives under its file name', () =>
  serving({ 'a.wav': call('0911') }, [], async ({ dir, server, start }) => {
    writeFileSync(join(dir, 'dated.wav'), '-Date : 1403\\05\\01\n');
    const changes = await changesUntil(server, start.version, (c) => c.added?.length === 1);
    assert.deepEqual(names(changes.added), ['dated.wav']);
  }));

test('with --once the start-up list stays', () =>
  serving({ 'a.wav': call('0911') }, ['--once'], async ({ dir, server, start }) => {
    writeFileSync(join(dir, 'b.wav'), call('0922', 26));
    await sleep(5000);  // more than two looks
    assert.equal(await (await fetchFrom(server, `/api/changes?since=${start.version}`)).text(),
      `{"version":${start.version}}`);
    assert.deepEqual(names(await json(server, `/api/records`)), ['a.wav']);
  }));

test('links to folders are followed once each, and a loop ends', { skip: onWindows && 'symbolic links' }, async () => {
  const dir = makeFolder({ 'real/a.wav': call('0911'), 'real/deep/b.wav': call('0922', 26), 'top.wav': call('0933', 27) });
  const other = makeFolder({ 'c.wav': call('0944', 28) });
  try {
    symlinkSync('.', join(dir, 'loop'));
    symlinkSync('real', join(dir, 'also-real'));
    symlinkSync(other, join(dir, 'linked'));
    symlinkSync(other, join(dir, 'linked-again'));
    const server = await startServer(dir, { TZ: 'UTC' }, ['-r']);
    try {
      const records = await json(server, `/api/records`);
      assert.deepEqual(names(records).sort(), ['linked/c.wav', 'real/a.wav', 'real/deep/b.wav', 'top.wav']);
    } finally {
      await server.stop();
    }
  } finally {
    removeFolder(dir);
    removeFolder(other);
  }
});

test('a call still being recorded is neither listed nor reported until it has stayed unchanged for the settle time', () =>
  serving({ 'a.wav': call('0911') }, [], async ({ dir, server, start }) => {
    // A recorder that writes every 4 s, its tags at the end: the looks every
    // 3 s see it change, then see it stay the same.
    const path = join(dir, 'slow.wav');
    writeFileSync(path, 'RIFF....WAVE\n');
    for (let i = 0; i < 3; ++i) {
      await sleep(4000);
      appendFileSync(path, Buffer.alloc(4096, 1));
      const changes = await json(server, `/api/changes?since=${start.version}`);
      assert.equal(changes.version, start.version, JSON.stringify(changes));
    }
    appendFileSync(path, call('0933', 27));
    const lastWrite = Date.now();
    const changes = await changesUntil(server, start.version, (c) => c.added.length === 1);
    assert.ok(Date.now() - lastWrite >= 10000 - 50, `read ${Date.now() - lastWrite} ms after the last write`);
    assert.equal(changes.added[0].Size, 13 + 3 * 4096 + call('0933', 27).length);
    assert.ok(!server.output.stdout.includes('Skipping slow.wav'), server.output.stdout);
  }));
