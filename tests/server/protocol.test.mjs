// What the server does with the connection and the request as written on the
// wire: Host checks, malformed requests, limits, keep-alive and concurrency.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import net from 'node:net';
import { once } from 'node:events';
import { join } from 'node:path';
import { makeFolder, removeFolder, startServer } from '../support/program.mjs';
import { connectWithin } from '../support/http_client.mjs';
import { exchange, get } from '../support/raw_http.mjs';

const record = '2024/07/25 22:00:00|Info|ServerName:SRV1|Card:2|Channel:5\n';
const bigSize = 32 * 1024 * 1024;

let dir;
let server;
let port;
let auth; // the session token as a header line

before(async () => {
  dir = makeFolder({ 'a.wav': record, 'big.wav': Buffer.alloc(bigSize, 7) });
  server = await startServer(dir);
  port = server.port;
  auth = `Authorization: Bearer ${server.token}`;
});

after(async () => {
  await server?.stop();
  if (dir) removeFolder(dir);
});

const forbidden = { status: 403, body: '403 Forbidden\n' };
const ok = { status: 200 };
const bad = { status: 400, closed: true };

test('only requests naming this listener are answered (DNS rebinding)', async () => {
  const cases = [
    [`GET / HTTP/1.1\r\nHost: 127.0.0.1:${port}`, ok],
    [`GET / HTTP/1.1\r\nHost: localhost:${port}`, ok],
    [`GET / HTTP/1.1\r\nHost: LocalHost:${port}`, ok],
    [`GET /files/a.wav HTTP/1.1\r\nHost: evil.example:${port}`, forbidden],
    [`GET /api/records HTTP/1.1\r\nHost: evil.example`, forbidden],
    [`GET / HTTP/1.1\r\nHost: 127.0.0.1`, forbidden],
    [`GET / HTTP/1.1\r\nHost: localhost:${port + 1}`, forbidden],
    [`GET / HTTP/1.1\r\nHost: `, forbidden],
    [`GET / HTTP/1.1`, bad],
    [`GET / HTTP/1.1\r\nHost: 127.0.0.1:${port}\r\nHost: 127.0.0.1:${port}`, bad],
    [`GET / HTTP/1.0`, ok],
    [`GET / HTTP/1.0\r\nHost: evil.example`, forbidden],
    // The absolute form carries the host itself, and Host is then ignored.
    [`GET http://127.0.0.1:${port}/api/records HTTP/1.1\r\nHost: evil.example`, ok],
    [`GET http://evil.example/ HTTP/1.1\r\nHost: 127.0.0.1:${port}`, forbidden],
  ];
  for (const [head, expected] of cases) {
    const { responses, closed } = await exchange(port, `${head}\r\n${auth}\r\n\r\n`);
    const label = JSON.stringify(head);
    assert.equal(responses[0]?.status, expected.status, label);
    if (expected.body) {
      assert.equal(responses[0].text, expected.body, label);
      assert.equal(responses[0].headers['content-type'], 'text/plain; charset=utf-8', label);
      assert.equal(responses[0].headers['x-content-type-options'], 'nosniff', label);
    }
    if (expected.closed) assert.ok(closed, `${label} left the connection open`);
  }
});

test('what cannot be parsed gets 400 and the connection is closed', async () => {
  const host = `Host: 127.0.0.1:${port}\r\n${auth}`;
  const cases = [
    'GARBAGE',
    'GET\r',
    `GET / HTTX/1.1\r\n${host}`,
    `GET /files/%zz.wav HTTP/1.1\r\n${host}`,
    `GET /files/a%2.wav HTTP/1.1\r\n${host}`,
    `GET /%00 HTTP/1.1\r\n${host}`,
    `GET /a\0b HTTP/1.1\r\n${host}`,
    `GET / HTTP/1.1\r\n${host}\r\nX-Note: a\0b`,
    `GET files/a.wav HTTP/1.1\r\n${host}`,
    `GET /a#b HTTP/1.1\r\n${host}`,
    `GET * HTTP/1.1\r\n${host}`,
    `CONNECT 127.0.0.1:${port} HTTP/1.1\r\n${host}`,
    `GET https://127.0.0.1:${port}/ HTTP/1.1\r\n${host}`,
    `GET / HTTP/1.1\r\n${host}\r\nContent-Length: 5\r\nContent-Length: 6`,
    `GET / HTTP/1.1\r\n${host}\r\nBad Header: x`,
    `POST / HTTP/1.1\r\n${host}\r\nTransfer-Encoding: gzip\r\n\r\nabc`,
    `POST / HTTP/1.1\r\n${host}\r\nTransfer-Encoding: chunked\r\nContent-Length: 3\r\n\r\n0\r\n`,
  ];
  for (const head of cases) {
    const { responses, closed } = await exchange(port, `${head}\r\n\r\n`);
    const label = JSON.stringify(head);
    assert.equal(responses[0]?.status, 400, label);
    assert.ok(closed, `${label} left the connection open`);
  }
  const version = await exchange(port, `GET / HTTP/2.0\r\n${host}\r\n\r\n`);
  assert.equal(version.responses[0].status, 505);
  const options = await exchange(port, `OPTIONS * HTTP/1.1\r\n${host}\r\n\r\n`);
  assert.equal(options.responses[0].status, 200);
  assert.equal(options.responses[0].headers['content-length'], '0');
});

test('an oversized header gets 431, an oversized body 413, and serving goes on', async () => {
  const host = `Host: 127.0.0.1:${port}\r\n${auth}`;
  const huge = await exchange(port, `GET / HTTP/1.1\r\n${host}\r\nX-Fill: ${'x'.repeat(64 * 1024)}\r\n\r\n`);
  assert.equal(huge.responses[0].status, 431);
  assert.ok(huge.closed);

  const body = await exchange(port, `POST / HTTP/1.1\r\n${host}\r\nContent-Length: ${1024 * 1024 * 1024}\r\n\r\n`);
  assert.equal(body.responses[0].status, 413);
  assert.ok(body.closed);

  const chunkedHuge = await exchange(port, [
    `POST / HTTP/1.1\r\n${host}\r\nTransfer-Encoding: chunked\r\n\r\n`,
    `100000\r\n${'y'.repeat(0x100000)}\r\n0\r\n\r\n`,
  ]);
  assert.equal(chunkedHuge.responses[0].status, 413);

  assert.equal((await get(server, '/api/records')).status, 200);
});

test('small request bodies are read and dropped, keeping the connection', async () => {
  const host = `Host: 127.0.0.1:${port}\r\n${auth}`;
  const { responses, closed } = await exchange(
    port,
    `POST /api/records HTTP/1.1\r\n${host}\r\nContent-Length: 11\r\n\r\nhello world` +
      `POST /api/records HTTP/1.1\r\n${host}\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n` +
      `GET /files/a.wav HTTP/1.1\r\n${host}\r\n\r\n`,
    { count: 3 },
  );
  assert.deepEqual(
    responses.map((r) => r.status),
    [200, 200, 200],
  );
  assert.equal(responses[2].text, record);
  assert.equal(closed, false);
});

test('Expect: 100-continue is answered before the body is sent', async () => {
  const socket = connectWithin(port, 'POST with Expect: 100-continue');
  await once(socket, 'connect');
  socket.write(`POST / HTTP/1.1\r\nHost: 127.0.0.1:${port}\r\n${auth}\r\nContent-Length: 4\r\nExpect: 100-continue\r\n\r\n`);
  const [interim] = await once(socket, 'data');
  assert.match(interim.toString(), /^HTTP\/1\.1 100 Continue\r\n\r\n/);
  socket.write('data');
  const [final] = await once(socket, 'data');
  assert.match(final.toString(), /^HTTP\/1\.1 200 OK\r\n/);
  socket.destroy();
});

test('keep-alive: pipelined requests on one connection, closed when asked', async () => {
  const host = `Host: 127.0.0.1:${port}\r\n${auth}`;
  const pipelined = await exchange(
    port,
    `GET /api/records HTTP/1.1\r\n${host}\r\n\r\nHEAD /files/a.wav HTTP/1.1\r\n${host}\r\n\r\nGET /files/a.wav HTTP/1.1\r\n${host}\r\n\r\n`,
    { count: 3, heads: [1] },
  );
  assert.deepEqual(
    pipelined.responses.map((r) => r.status),
    [200, 200, 200],
  );
  assert.equal(pipelined.responses[2].text, record);
  assert.equal(pipelined.closed, false);

  const close = await exchange(port, `GET /api/records HTTP/1.1\r\n${host}\r\nConnection: close\r\n\r\n`);
  assert.equal(close.responses[0].headers.connection, 'close');
  assert.ok(close.closed);

  const old = await exchange(port, `GET /api/records HTTP/1.0\r\n${auth}\r\n\r\n`);
  assert.ok(old.closed);
  const oldKept = await exchange(port, `GET /api/records HTTP/1.0\r\n${auth}\r\nConnection: keep-alive\r\n\r\n`);
  assert.equal(oldKept.responses[0].headers.connection, 'keep-alive');
  assert.equal(oldKept.closed, false);
});

test('a held-open or stalled connection does not delay another client', async () => {
  // One client asks for a large file and does not read it; another sends half
  // a request and waits; a third idles on a kept-alive connection.
  const stalledDownload = connectWithin(port, 'GET /files/big.wav, not read');
  stalledDownload.write(`GET /files/big.wav HTTP/1.1\r\nHost: 127.0.0.1:${port}\r\n${auth}\r\n\r\n`);
  await once(stalledDownload, 'data');
  stalledDownload.pause();
  const halfRequest = net.connect(port, '127.0.0.1');
  halfRequest.write('GET /api/records HTTP/1.1\r\nHost: 127.0.');
  const idle = await exchange(port, `GET / HTTP/1.1\r\nHost: 127.0.0.1:${port}\r\n${auth}\r\n\r\n`, { keepOpen: true });
  try {
    for (let i = 0; i < 3; i += 1) {
      const response = await get(server, '/files/a.wav');
      assert.equal(response.status, 200);
      assert.equal(response.text, record);
    }
  } finally {
    stalledDownload.destroy();
    halfRequest.destroy();
    idle.socket.destroy();
  }
});

test('clients that vanish mid-request or mid-download do not disturb the server', async () => {
  for (let i = 0; i < 5; i += 1) {
    const download = connectWithin(port, 'GET /files/big.wav, dropped');
    download.write(`GET /files/big.wav HTTP/1.1\r\nHost: 127.0.0.1:${port}\r\n${auth}\r\n\r\n`);
    await once(download, 'data');
    download.destroy();
    const upload = connectWithin(port, 'POST /, dropped');
    upload.write(`POST / HTTP/1.1\r\nHost: 127.0.0.1:${port}\r\n${auth}\r\nContent-Length: 1000\r\n\r\npartial`);
    await once(upload, 'connect');
    upload.destroy();
  }
  const whole = await get(server, '/files/big.wav');
  assert.equal(whole.status, 200);
  assert.equal(whole.body.length, bigSize);
  assert.equal(server.child.exitCode, null);
});

test('a file removed between requests is simply not found', async () => {
  const { writeFileSync, rmSync } = await import('node:fs');
  writeFileSync(join(dir, 'gone.wav'), 'soon gone');
  assert.equal((await get(server, '/files/gone.wav')).status, 200);
  rmSync(join(dir, 'gone.wav'));
  assert.equal((await get(server, '/files/gone.wav')).status, 404);
});
