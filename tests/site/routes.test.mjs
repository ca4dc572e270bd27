// The route table and the audio route over real sockets: each request, as
// written on the wire, against the status, header fields and body it gets.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { chmodSync, symlinkSync } from 'node:fs';
import { execFileSync } from 'node:child_process';
import { makeFolder, onWindows, removeFolder, startServer } from '../support/program.mjs';
import { exchange, get } from '../support/raw_http.mjs';

const meta = (channel) => `2024/07/25 22:00:00|Info|ServerName:SRV1|Card:2|Channel:${channel}\n`;
// 1000 bytes: the metadata line, then a counting pattern.
const audio = (channel) => {
  const head = Buffer.from(meta(channel));
  const tail = Buffer.alloc(1000 - head.length, 0);
  for (let i = 0; i < tail.length; i += 1) tail[i] = i % 251;
  return Buffer.concat([head, tail]);
};

let dir;
let server;
let port;

before(async () => {
  dir = makeFolder({
    'work/a.wav': audio(1),
    'work/b.mp3': audio(2),
    'work/sub/x.wav': 'subfolder file',
    'work/a b.wav': 'with a space',
    'work/100%.wav': 'with a percent sign',
    'work/a#b.wav': 'with a hash',
    'work/a?b.wav': 'with a question mark',
    'work/c.MP3': 'upper-case extension',
    'work/notes.txt': 'not a recording',
    'work/dir.wav/inner.wav': 'in a folder named like a recording',
    'work/a:b.wav/inner.wav': 'in a folder with a colon',
    'secret.wav': 'outside the working folder',
  });
  if (!onWindows) {
    symlinkSync('loop.wav', join(dir, 'work', 'loop.wav')); // opening it fails with ELOOP
    execFileSync('mkfifo', [join(dir, 'work', 'pipe.wav')]);
  }
  server = await startServer(join(dir, 'work'));
  port = server.port;
});

after(async () => {
  await server?.stop();
  if (dir) removeFolder(dir);
});

const notFound = { status: 404, type: 'text/plain; charset=utf-8', body: '404 page not found\n' };
const page = { status: 200, type: 'text/html; charset=utf-8', includes: 'id="page-dashboard"' };
const json = { status: 200, type: 'application/json; charset=utf-8', includes: '"Filename": "a.wav"' };
const columns = { status: 200, type: 'application/json; charset=utf-8', includes: '"count":2,' };
const wav = (body) => ({ status: 200, type: 'audio/wav', body });
const moved = (location) => ({ status: 301, location });
const serverError = { status: 500, type: 'text/plain; charset=utf-8', body: '500 Internal Server Error\n' };
// Windows names hold no "?" or ":" and compare without case.
const unlessWindows = (entry) => (onWindows ? [] : [entry]);

const cases = [
  ['/', page],
  ['/favicon.ico', page],
  ['/api/records/', page],
  ['/API/records', page],
  ['/assets', page],
  ['/api/records', json],
  ['/api/records?x=1', json],
  ['/api/record-columns', columns],
  ['/api/record-columns?x=1', columns],
  ['/api/record-columns/', page],
  ['/files', moved('/files/')],
  ['/files?x=1', moved('/files/?x=1')],
  ['/files/', notFound],
  ['/files/a.wav', { status: 200, type: 'audio/wav', length: 1000 }],
  ['/files/b.mp3', { status: 200, type: 'audio/mpeg', length: 1000 }],
  ['/files/a.wav?download=1', { status: 200, type: 'audio/wav', length: 1000 }],
  ['/files/sub/x.wav', wav('subfolder file')],
  ['/files/sub%2Fx.wav', wav('subfolder file')],
  ['/files/a%20b.wav', wav('with a space')],
  ['/files/100%25.wav', wav('with a percent sign')],
  ['/files/a%23b.wav', wav('with a hash')],
  ...unlessWindows(['/files/a%3Fb.wav', wav('with a question mark')]),
  ['/files/a?b.wav', notFound], // "?" starts the query: the path is /files/a
  ['/files/c.MP3', notFound],
  ['/files/A.wav', onWindows ? { status: 200, type: 'audio/wav', length: 1000 } : notFound],
  ['/files/notes.txt', notFound],
  ['/files/missing.wav', notFound],
  ['/files/sub/', notFound],
  ['/files/dir.wav', moved('dir.wav/')],
  ['/files/dir.wav?x=1', moved('dir.wav/?x=1')],
  // A credential never goes back in Location.
  ['/files/dir.wav?t=1&x=2&s=3&key=4', moved('dir.wav/?x=2')],
  ['/files/dir.wav/', notFound],
  ['/files/dir.wav/inner.wav', wav('in a folder named like a recording')],
  ['/files/a:b.wav', onWindows ? serverError : moved('./a:b.wav/')],
  ['/files%2Fa.wav', notFound],
  ['/fil%65s/a.wav', notFound],
  ['/files/../secret.wav', moved('/secret.wav')],
  ['/files/%2e%2e/secret.wav', moved('/secret.wav')],
  ['/files/..%2Fsecret.wav', moved('/secret.wav')],
  ['/files/sub/..%2f..%2f..%2fsecret.wav', moved('/secret.wav')],
  ['/secret.wav', page],
  ['/files/./a.wav', moved('/files/a.wav')],
  ['//files/a.wav?x=1', moved('/files/a.wav?x=1')],
  ['/files//a.wav', moved('/files/a.wav')],
  ['/.', moved('/')],
  ['/assets/chart.umd.js', { status: 200, type: 'text/javascript; charset=utf-8', includes: 'Chart' }],
  ['/assets/missing.js', notFound],
  ['/assets/', notFound],
];

test('routes answer each request as the table says', async () => {
  for (const [target, expected] of cases) {
    const response = await get(server, target);
    const label = `GET ${target}`;
    assert.equal(response.status, expected.status, label);
    if (expected.type) assert.equal(response.headers['content-type'], expected.type, label);
    if (expected.body !== undefined) assert.equal(response.text, expected.body, label);
    if (expected.includes) assert.ok(response.text.includes(expected.includes), label);
    if (expected.length !== undefined) assert.equal(response.body.length, expected.length, label);
    if (expected.location) assert.equal(response.headers.location, expected.location, label);
    if (expected.status === 404) assert.equal(response.headers['x-content-type-options'], 'nosniff', label);
    assert.equal(response.headers['access-control-allow-origin'], undefined, label);
    assert.ok(response.headers.date, label);
  }
});

test('files that cannot be served get 403 or 500 as plain text', { skip: onWindows && 'links and pipes' }, async () => {
  const cases = [
    ['/files/loop.wav', 500, '500 Internal Server Error\n'],
    ['/files/pipe.wav', 403, '403 Forbidden\n'], // not a regular file: never opened for reading
  ];
  for (const [target, status, body] of cases) {
    const response = await get(server, target);
    assert.equal(response.status, status, target);
    assert.equal(response.text, body, target);
    assert.equal(response.headers['content-type'], 'text/plain; charset=utf-8', target);
    assert.equal(response.headers['x-content-type-options'], 'nosniff', target);
  }
});

test('an unreadable file gets 403', { skip: process.getuid?.() === 0 && 'root reads files whatever their mode' }, async () => {
  chmodSync(join(dir, 'work', 'b.mp3'), 0o000);
  try {
    const response = await get(server, '/files/b.mp3');
    assert.equal(response.status, 403);
    assert.equal(response.text, '403 Forbidden\n');
  } finally {
    chmodSync(join(dir, 'work', 'b.mp3'), 0o644);
  }
});

test('an audio file carries its validators and the file bytes', async () => {
  const response = await get(server, '/files/a.wav');
  assert.equal(response.headers['accept-ranges'], 'bytes');
  assert.equal(response.headers['content-length'], '1000');
  assert.match(response.headers['last-modified'], /^\w{3}, \d\d \w{3} \d{4} \d\d:\d\d:\d\d GMT$/);
  assert.deepEqual(response.body, audio(1));
});

test('assets are cached for good', async () => {
  const response = await get(server, '/assets/fonts.css');
  assert.equal(response.status, 200);
  assert.equal(response.headers['content-type'], 'text/css; charset=utf-8');
  assert.equal(response.headers['cache-control'], 'public, max-age=31536000, immutable');
});

test('every method is answered alike, HEAD without a body', async () => {
  const pageBody = (await get(server, '/')).body;
  for (const method of ['POST', 'PUT', 'DELETE', 'PATCH', 'BREW']) {
    const response = await get(server, '/', {}, method);
    assert.equal(response.status, 200, method);
    assert.deepEqual(response.body, pageBody, method);
  }
  const records = await get(server, '/api/records', {}, 'POST');
  assert.equal(records.headers['content-type'], 'application/json; charset=utf-8');

  for (const [target, length] of [['/', pageBody.length], ['/files/a.wav', 1000], ['/files/missing.wav', 19]]) {
    const { responses, raw } = await exchange(
      port,
      `HEAD ${target} HTTP/1.1\r\nHost: 127.0.0.1:${port}\r\nAuthorization: Bearer ${server.token}\r\nConnection: close\r\n\r\n`,
      { heads: [0] },
    );
    assert.equal(responses[0].headers['content-length'], String(length), target);
    assert.ok(raw.toString('latin1').endsWith('\r\n\r\n'), `HEAD ${target} sent a body`);
  }
});

test('the page and the records are the same bytes on every request', async () => {
  const first = await get(server, '/api/records');
  const second = await get(server, '/api/records?again');
  assert.deepEqual(first.body, second.body);
  const records = JSON.parse(first.text);
  assert.deepEqual(records.map((r) => r.Filename).sort(), ['a.wav', 'b.mp3']);
  assert.match(first.text, /^\[\n {4}\{\n {8}"Timestamp"/);
});
