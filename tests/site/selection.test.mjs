// Several recordings as one ZIP over real sockets: the archive holds each
// recording's own bytes under its name and records.csv with the notes, as
// unzip and Python read it; only the page may choose, only listed names.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { execFileSync } from 'node:child_process';
import { fetchFrom, fetchWithin, makeFolder, onWindows, removeFolder, signedPath, startServer, viaRunner } from '../support/program.mjs';

const skip = (viaRunner && 'Wine has no winsqlite3.dll: notes are off there') || (onWindows && 'uses unzip and python3');

const meta = (channel) => `2024/07/25 22:00:0${channel}|Info|ServerName:SRV1|Card:2|Channel:${channel}\n`;
// Recordings with bytes past their text, so the archive must carry them all.
const files = {
  'a.wav': Buffer.concat([Buffer.from(meta(1)), Buffer.from(Array.from({ length: 150_000 }, (_, i) => i % 251))]),
  'sub/تماس ب.wav': meta(2),
  'c d.mp3': Buffer.concat([Buffer.from(meta(3)), Buffer.from([0, 255, 1, 254])]),
};

let dir;
let work;
let server;
before(async () => {
  dir = makeFolder(files);
  work = mkdtempSync(join(tmpdir(), 'quellin-zip-'));
  server = await startServer(dir, { XDG_DATA_HOME: join(work, 'data') }, ['-r']);
});
after(async () => {
  await server?.stop();
  removeFolder(dir);
  rmSync(work, { recursive: true, force: true });
});

const timeout = () => AbortSignal.timeout(10000);
const fromPage = { 'sec-fetch-site': 'same-origin', 'content-type': 'application/json' };
const select = (names, headers = fromPage) =>
  fetchFrom(server, '/api/selection', { method: 'POST', headers, body: JSON.stringify({ names }), signal: timeout() });

test('the ZIP holds the chosen recordings\' bytes and records.csv with their notes', { skip }, async () => {
  const note = await fetchFrom(server, '/api/notes/c%20d.mp3', {
    method: 'PUT', headers: fromPage, body: JSON.stringify({ text: 'دوباره "تماس"', flag: 'مهم' }), signal: timeout(),
  });
  assert.equal(note.status, 200);
  const names = ['sub/تماس ب.wav', 'a.wav', 'c d.mp3'];
  const chosen = await select(names);
  assert.equal(chosen.status, 200);
  const { address, count } = await chosen.json();
  assert.equal(count, 3);
  assert.match(address, /^\/zip\/[0-9a-f]{32}\/[^/]+\.zip$/);

  // Signed as the page signs a download, with no Authorization header.
  const response = await fetchWithin(`${server.origin}${signedPath(server, decodeURIComponent(address))}`, { signal: timeout() });
  assert.equal(response.status, 200);
  assert.equal(response.headers.get('content-type'), 'application/zip');
  assert.match(response.headers.get('content-disposition'), /^attachment; filename=".+\.zip"$/);
  const bytes = Buffer.from(await response.arrayBuffer());
  assert.equal(bytes.length, Number(response.headers.get('content-length')));
  const archive = join(work, 'out.zip');
  writeFileSync(archive, bytes);
  execFileSync('unzip', ['-tq', archive]);

  const listing = JSON.parse(execFileSync('python3', ['-c', `
import json, sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z:
    assert z.testzip() is None
    print(json.dumps({i.filename: [z.read(i).hex(), bool(i.flag_bits & 0x800), i.compress_type] for i in z.infolist()}))
`, archive]).toString());
  assert.deepEqual(Object.keys(listing), [...names, 'records.csv']);
  for (const name of names) {
    assert.deepEqual(listing[name], [readFileSync(join(dir, name)).toString('hex'), true, 0], name);
  }
  const csv = Buffer.from(listing['records.csv'][0], 'hex').toString('utf8');
  const lines = csv.split('\r\n');
  assert.equal(lines.length, 4);
  assert.ok(lines[0].startsWith('\uFEFF"نام فایل"') && lines[0].endsWith(',"نشان","یادداشت"'), lines[0]);
  assert.ok(lines[1].startsWith('"sub/تماس ب.wav"') && lines[1].endsWith(',"",""'), lines[1]);
  assert.ok(lines[3].startsWith('"c d.mp3"') && lines[3].endsWith(',"مهم","دوباره ""تماس"""'), lines[3]);
});

test('only listed names, only from the page, only a held selection', { skip }, async () => {
  const refused = [
    ['a name not listed', ['a.wav', 'gone.wav', 'x.wav'], fromPage, 400, /^2 /],
    ['no names', [], fromPage, 400, /names/],
    ['another site', ['a.wav'], { ...fromPage, 'sec-fetch-site': 'cross-site' }, 403, /./],
    ['no fetch metadata, no origin', ['a.wav'], { 'content-type': 'application/json' }, 403, /./],
    ['a form', ['a.wav'], { ...fromPage, 'content-type': 'application/x-www-form-urlencoded' }, 400, /./],
  ];
  for (const [what, names, headers, status, message] of refused) {
    const response = await select(names, headers);
    assert.equal(response.status, status, what);
    assert.match(response.headers.get('content-type'), /^text\/plain/, what);
    assert.match(await response.text(), message, what);
  }
  const { address } = await (await select(['a.wav'])).json();
  assert.equal((await fetchWithin(`${server.origin}${address}`, { signal: timeout() })).status, 403);
  const unknown = address.replace(/\/zip\/[0-9a-f]{32}\//, `/zip/${'0'.repeat(32)}/`);
  assert.equal((await fetchFrom(server, unknown, { signal: timeout() })).status, 404);
  const whole = await fetchFrom(server, address, { signal: timeout() });
  assert.equal(whole.status, 200);
  await whole.arrayBuffer();
});
