// The notes routes over real sockets: writes from the page only, a note kept
// through kill -9 right after its answer, two programs on one folder, and a
// damaged or newer database that leaves the recordings served.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { execFileSync } from 'node:child_process';
import { fetchFrom, makeFolder, onWindows, removeFolder, startServer, viaRunner } from '../support/program.mjs';

// Windows takes SQLite from the system's winsqlite3.dll, which Wine lacks.
const skip = viaRunner && 'Wine has no winsqlite3.dll: notes are off there';

const meta = (channel) => `2024/07/25 22:00:00|Info|ServerName:SRV1|Card:2|Channel:${channel}\n`;

let dir;
let data;
before(() => {
  dir = makeFolder({ 'a.wav': meta(1), 'sub/b.wav': meta(2), 'c d.mp3': meta(3) });
  data = mkdtempSync(join(tmpdir(), 'quellin-data-'));
});
after(() => {
  removeFolder(dir);
  rmSync(data, { recursive: true, force: true });
});

const start = (dataHome = data) => startServer(dir, { XDG_DATA_HOME: dataHome }, ['-r']);
const timeout = () => AbortSignal.timeout(10000);
const fromPage = { 'sec-fetch-site': 'same-origin', 'content-type': 'application/json' };
const put = (server, name, body, headers = fromPage) =>
  fetchFrom(server, `/api/notes/${name}`, { method: 'PUT', headers, body, signal: timeout() });
const pageData = async (server) => (await fetchFrom(server, '/api/page-data', { signal: timeout() })).json();
const notesOf = async (server) => {
  const response = await fetchFrom(server, '/api/notes', { signal: timeout() });
  assert.equal(response.status, 200);
  return response.json();
};

test('a note answered 200 survives kill -9 right after, and is removed on DELETE', { skip }, async () => {
  let server = await start();
  try {
    const response = await put(server, 'sub/b.wav', JSON.stringify({ text: 'تماس گرفته شود', flag: 'پیگیری' }));
    assert.equal(response.status, 200);
    const stored = await response.json();
    assert.equal(stored.text, 'تماس گرفته شود');
    assert.equal(stored.flag, 'پیگیری');
    assert.ok(Math.abs(stored.updated - Date.now() / 1000) < 60);
    server.child.kill('SIGKILL');
    await new Promise((resolve) => server.child.on('exit', resolve));
    server = await start();
    assert.deepEqual(await notesOf(server), { 'sub/b.wav': stored });
    const removed = await fetchFrom(server, '/api/notes/sub/b.wav', {
      method: 'DELETE', headers: { 'sec-fetch-site': 'same-origin' }, signal: timeout(),
    });
    assert.equal(removed.status, 200);
    assert.deepEqual(await notesOf(server), {});
  } finally {
    await server.stop();
  }
});

test('writes are taken only from the page, as JSON within 16 KiB, for listed recordings', { skip }, async () => {
  const server = await start();
  try {
    const note = JSON.stringify({ text: 'x', flag: '' });
    const cases = [
      ['another site', 'a.wav', note, { ...fromPage, 'sec-fetch-site': 'cross-site' }, 403],
      ['no fetch metadata, another origin', 'a.wav', note, { 'content-type': 'application/json', origin: 'http://evil.example' }, 403],
      ['no fetch metadata, no origin', 'a.wav', note, { 'content-type': 'application/json' }, 403],
      ['a form', 'a.wav', 'text=x', { ...fromPage, 'content-type': 'application/x-www-form-urlencoded' }, 400],
      ['over 16 KiB', 'a.wav', JSON.stringify({ text: 'x'.repeat(17000) }), fromPage, 413],
      ['not JSON', 'a.wav', '{"text": ', fromPage, 400],
      ['an unknown flag', 'a.wav', JSON.stringify({ flag: 'urgent' }), fromPage, 400],
      ['over 4,000 characters', 'a.wav', JSON.stringify({ text: 'ی'.repeat(4001) }), fromPage, 400],
      ['not a listed recording', 'nothere.wav', note, fromPage, 404],
      ['no Origin check passes for our own origin', 'c%20d.mp3', note,
        { 'content-type': 'application/json', origin: server.origin }, 200],
    ];
    for (const [what, name, body, headers, status] of cases) {
      const response = await put(server, name, body, headers);
      assert.equal(response.status, status, what);
      if (status !== 200) assert.match(response.headers.get('content-type'), /^text\/plain/, what);
      await response.arrayBuffer();
    }
    const noKey = await fetch(`${server.origin}/api/notes/a.wav`, { method: 'PUT', headers: fromPage, body: note, signal: timeout() });
    assert.equal(noKey.status, 403);
    assert.deepEqual(Object.keys(await notesOf(server)), ['c d.mp3']);
  } finally {
    await server.stop();
  }
});

test('two programs on one folder see each other\'s notes', { skip }, async () => {
  const first = await start();
  const second = await start();
  try {
    const changes = async (server, notes) =>
      (await (await fetchFrom(server, `/api/changes?since=1&notes=${notes}`, { signal: timeout() })).json()).notes;
    const before = (await changes(second, 0)).revision;
    // Without "notes" in the query the answer is the records' alone.
    assert.equal((await (await fetchFrom(second, '/api/changes?since=1', { signal: timeout() })).json()).notes, undefined);
    assert.equal((await put(first, 'a.wav', JSON.stringify({ text: 'from the first' }))).status, 200);
    assert.equal((await notesOf(second))['a.wav'].text, 'from the first');
    // The page's live updates carry it: only what changed since its revision.
    const seen = await changes(second, before);
    assert.deepEqual(Object.keys(seen.changed), ['a.wav']);
    assert.equal(seen.changed['a.wav'].text, 'from the first');
    assert.deepEqual(await changes(second, seen.revision), { revision: seen.revision, changed: {} });
    assert.equal((await (await fetchFrom(second, '/api/page-data', { signal: timeout() })).json()).notesRevision, seen.revision);
    assert.equal((await put(second, 'a.wav', JSON.stringify({ text: 'from the second' }))).status, 200);
    assert.equal((await notesOf(first))['a.wav'].text, 'from the second');
  } finally {
    await first.stop();
    await second.stop();
  }
});

test('a damaged or newer database is said on the console and the recordings are still served', { skip: skip || (onWindows && 'uses the sqlite3 shell') }, async () => {
  const damaged = mkdtempSync(join(tmpdir(), 'quellin-data-'));
  const newer = mkdtempSync(join(tmpdir(), 'quellin-data-'));
  try {
    mkdirSync(join(damaged, 'quellin'));
    writeFileSync(join(damaged, 'quellin', 'notes.db'), 'x'.repeat(8192));
    let server = await start(damaged);
    try {
      assert.match(server.output.stderr, /Notes are off: .*damaged/);
      assert.equal((await fetchFrom(server, '/files/a.wav', { signal: timeout() })).status, 200);
      assert.equal((await fetchFrom(server, '/api/notes', { signal: timeout() })).status, 503);
      const { notes } = await pageData(server);
      assert.equal(notes.state, 'off');
      assert.match(notes.reason, /آسیب/);
    } finally {
      await server.stop();
    }
    server = await start(newer);
    assert.deepEqual((await pageData(server)).notes, { state: 'on', reason: '' });
    assert.equal((await put(server, 'a.wav', JSON.stringify({ text: 'old' }))).status, 200);
    await server.stop();
    execFileSync('sqlite3', [join(newer, 'quellin', 'notes.db'), 'PRAGMA user_version = 99']);
    server = await start(newer);
    try {
      assert.match(server.output.stderr, /newer version .*read-only/);
      assert.equal((await notesOf(server))['a.wav'].text, 'old');
      assert.equal((await pageData(server)).notes.state, 'read-only');
      const refused = await put(server, 'a.wav', JSON.stringify({ text: 'new' }));
      assert.equal(refused.status, 503);
      assert.match(await refused.text(), /فقط خواندنی/);
    } finally {
      await server.stop();
    }
  } finally {
    rmSync(damaged, { recursive: true, force: true });
    rmSync(newer, { recursive: true, force: true });
  }
});
