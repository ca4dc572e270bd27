// Byte ranges and conditional requests on the audio route.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { utimesSync } from 'node:fs';
import { join } from 'node:path';
import { makeFolder, removeFolder, startServer } from '../support/program.mjs';
import { get } from '../support/raw_http.mjs';

const content = Buffer.concat([
  Buffer.from('2024/07/25 22:00:00|Info|ServerName:SRV1|Card:2|Channel:5\n'),
  Buffer.from(Array.from({ length: 2000 }, (_, i) => i % 256)),
]);
const size = content.length;
const modified = new Date('2024-07-25T22:00:00Z');
const lastModified = 'Thu, 25 Jul 2024 22:00:00 GMT';

let dir;
let server;
let port;

before(async () => {
  dir = makeFolder({ 'a.wav': content, 'empty.wav': '' });
  utimesSync(join(dir, 'a.wav'), modified, modified);
  server = await startServer(dir);
  port = server.port;
});

after(async () => {
  await server?.stop();
  if (dir) removeFolder(dir);
});

const fetchRange = (range, extra = {}) => get(server, '/files/a.wav', { Range: range, ...extra });

test('single ranges: closed, open-ended, suffix, clipped', async () => {
  const cases = [
    ['bytes=0-99', 0, 100],
    ['bytes=100-', 100, size - 100],
    ['bytes=-50', size - 50, 50],
    ['bytes=-99999', 0, size],
    ['bytes=1000-999999', 1000, size - 1000],
    ['bytes=5-5', 5, 1],
    ['BYTES=0-0', 0, 1],
    ['bytes=5000-,10-19', 10, 10], // the unsatisfiable one is dropped
  ];
  for (const [range, start, length] of cases) {
    const response = await fetchRange(range);
    assert.equal(response.status, 206, range);
    assert.equal(response.headers['content-range'], `bytes ${start}-${start + length - 1}/${size}`, range);
    assert.equal(response.headers['content-type'], 'audio/wav', range);
    assert.equal(response.headers['content-length'], String(length), range);
    assert.deepEqual(response.body, content.subarray(start, start + length), range);
  }
});

test('several ranges come as multipart/byteranges with an exact length', async () => {
  const response = await fetchRange('bytes=0-9, 100-109,-5');
  assert.equal(response.status, 206);
  const boundary = response.headers['content-type'].match(/^multipart\/byteranges; boundary=(\S+)$/)?.[1];
  assert.ok(boundary, response.headers['content-type']);
  assert.equal(Number(response.headers['content-length']), response.body.length);
  const parts = response.text.split(`--${boundary}`);
  assert.equal(parts.at(-1), '--\r\n');
  const expected = [
    [0, 10],
    [100, 10],
    [size - 5, 5],
  ];
  assert.equal(parts.length, expected.length + 2);
  expected.forEach(([start, length], i) => {
    const part = parts[i + 1];
    const [head, body] = [part.slice(0, part.indexOf('\r\n\r\n')), part.slice(part.indexOf('\r\n\r\n') + 4)];
    assert.match(head, /Content-Type: audio\/wav/);
    assert.match(head, new RegExp(`Content-Range: bytes ${start}-${start + length - 1}/${size}`));
    const expectedBody = content.subarray(start, start + length).toString('latin1');
    assert.equal(body, `${expectedBody}\r\n`); // each part's data ends before the next delimiter's CRLF
  });
});

test('unsatisfiable ranges get 416 with the size', async () => {
  for (const range of [`bytes=${size}-`, 'bytes=99999-99999', 'bytes=-0']) {
    const response = await fetchRange(range);
    assert.equal(response.status, 416, range);
    assert.equal(response.headers['content-range'], `bytes */${size}`, range);
  }
  const empty = await get(server, '/files/empty.wav', { Range: 'bytes=0-' });
  assert.equal(empty.status, 416);
  assert.equal(empty.headers['content-range'], 'bytes */0');
});

test('malformed or excessive ranges send the whole file', async () => {
  for (const range of ['bytes=5-1', 'items=0-1', 'bytes=abc', 'bytes=0-1999,1-2000', 'bytes']) {
    const response = await fetchRange(range);
    assert.equal(response.status, 200, range);
    assert.equal(response.body.length, size, range);
  }
  const many = Array.from({ length: 101 }, (_, i) => `${i}-${i}`).join(',');
  assert.equal((await fetchRange(`bytes=${many}`)).status, 200);
  const post = await get(server, '/files/a.wav', { Range: 'bytes=0-9' }, 'POST');
  assert.equal(post.status, 200);
});

test('conditional requests', async () => {
  const cases = [
    [{ 'If-Modified-Since': lastModified }, 304],
    [{ 'If-Modified-Since': 'Thu, 25 Jul 2024 22:00:01 GMT' }, 304],
    [{ 'If-Modified-Since': 'Thu, 25 Jul 2024 21:59:59 GMT' }, 200],
    [{ 'If-Modified-Since': 'Thursday, 25-Jul-24 22:00:00 GMT' }, 304],
    [{ 'If-Modified-Since': 'not a date' }, 200],
    [{ 'If-Unmodified-Since': 'Thu, 25 Jul 2024 21:59:59 GMT' }, 412],
    [{ 'If-Unmodified-Since': lastModified }, 200],
    [{ 'If-None-Match': '*' }, 304],
    [{ 'If-None-Match': '"x"', 'If-Modified-Since': lastModified }, 200],
    [{ 'If-Match': '"x"' }, 412],
    [{ 'If-Match': '*' }, 200],
    [{ Range: 'bytes=0-9', 'If-Range': lastModified }, 206],
    [{ Range: 'bytes=0-9', 'If-Range': 'Thu, 25 Jul 2024 22:00:01 GMT' }, 200],
    [{ Range: 'bytes=0-9', 'If-Range': '"some-tag"' }, 200],
    [{ Range: 'bytes=99999-', 'If-Range': '"some-tag"' }, 200],
  ];
  for (const [headers, status] of cases) {
    const response = await get(server, '/files/a.wav', headers);
    const label = JSON.stringify(headers);
    assert.equal(response.status, status, label);
    if (status === 304) {
      assert.equal(response.body.length, 0, label);
      assert.equal(response.headers['last-modified'], lastModified, label);
    }
    if (status === 200) assert.equal(response.body.length, size, label);
  }
  const head = await get(server, '/files/a.wav', { 'If-Modified-Since': lastModified }, 'HEAD');
  assert.equal(head.status, 304);
  const post = await get(server, '/files/a.wav', { 'If-Modified-Since': lastModified }, 'POST');
  assert.equal(post.status, 200);
});

test('the file is read at each request', async () => {
  const { writeFileSync } = await import('node:fs');
  writeFileSync(join(dir, 'later.wav'), 'first');
  assert.equal((await get(server, '/files/later.wav')).text, 'first');
  writeFileSync(join(dir, 'later.wav'), 'second version');
  assert.equal((await get(server, '/files/later.wav')).text, 'second version');
});
