// The server under hostile and heavy use, briefly: concurrent checked traffic
// mixed with vanishing, crawling and malformed clients, recordings that change
// while they stream, and no threads or descriptors left behind.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { once } from 'node:events';
import { join } from 'node:path';
import { renameSync, rmSync, symlinkSync, truncateSync, unlinkSync, writeFileSync, chmodSync } from 'node:fs';
import { makeFolder, removeFolder, startServer, viaRunner } from '../support/program.mjs';
import { connectWithin } from '../support/http_client.mjs';
import { get } from '../support/raw_http.mjs';
import {
  crawlingClients,
  malformedLoad,
  malformedRequests,
  processStats,
  randomSource,
  sendMalformed,
  settle,
  vanishingClients,
  wellFormedLoad,
} from '../support/load_clients.mjs';

const info = '2024/07/25 22:00:00|Info|ServerName:SRV1|Card:2|Channel:5\n';
const big = 24 * 1024 * 1024;

function fileOf(size, seed) {
  const random = randomSource(seed);
  const bytes = Buffer.alloc(size);
  for (let i = 0; i < size; i += 1) bytes[i] = random.below(256);
  bytes.write(info, 0);
  return bytes;
}

let dir;
let server;
let port;
let baseline;
const files = {
  'a.wav': fileOf(70 * 1024, 1),
  'b.mp3': fileOf(300 * 1024, 2),
  'c d.wav': fileOf(5 * 1024, 3),
  'e%f.wav': fileOf(1000, 4),
};

before(async () => {
  dir = makeFolder({ ...files, 'big.wav': Buffer.alloc(big, 1) });
  writeFileSync(join(dir, 'big.wav'), info, { flag: 'r+' });
  server = await startServer(dir);
  port = server.port;
  // Warm up once, so the baseline counts the threads that stay.
  await get(server, '/');
  baseline = processStats(server.child.pid);
});

after(async () => {
  await server?.stop();
  if (dir) removeFolder(dir);
});

// Wine answers a new connection seconds late while other clients connect and
// vanish in quick succession (a bare Asio server there does the same).
const churnSkip = { skip: viaRunner && 'Wine is slow to answer new connections under connection churn' };

test('100 connections of checked traffic beside vanishing, crawling and malformed clients', churnSkip, async () => {
  const durationMs = 3000;
  const [load, vanished, crawled, malformed] = await Promise.all([
    wellFormedLoad({ port, token: server.token, files, connections: 100, durationMs }),
    vanishingClients({ port, token: server.token, path: '/files/big.wav', durationMs }),
    crawlingClients({ port, token: server.token, path: '/files/big.wav', durationMs, readers: 2, senders: 2 }),
    malformedLoad({ port, token: server.token, durationMs }),
  ]);
  assert.deepEqual(load.failures, []);
  for (const kind of ['page', 'records', 'whole', 'range', 'multirange']) assert.ok(load.counts[kind] > 0, kind);
  assert.deepEqual(malformed.failures, []);
  assert.ok(vanished > 0 && crawled.bytesRead > 0);

  // Everything the clients opened is gone again on the server's side.
  const after = await settle(server.child.pid, baseline);
  assert.ok(after.threads <= baseline.threads, `threads ${baseline.threads} -> ${after.threads}`);
  assert.ok(after.fds <= baseline.fds, `descriptors ${baseline.fds} -> ${after.fds}`);
  assert.equal((await get(server, '/files/a.wav')).body.length, files['a.wav'].length);
});

test('every malformed request is refused on its own connection', async () => {
  for (const text of malformedRequests(port, server.token)) {
    const outcome = await sendMalformed(port, text);
    assert.ok(outcome === 'closed' || outcome >= 400, JSON.stringify(text.slice(0, 60)));
  }
  // A malformed request after a good one on the same connection ends only that connection.
  const socket = connectWithin(port, 'a good request, then a malformed one');
  await once(socket, 'connect');
  let received = '';
  socket.on('data', (chunk) => (received += chunk.toString('latin1')));
  socket.write(`GET /files/e%25f.wav HTTP/1.1\r\nHost: 127.0.0.1:${port}\r\nAuthorization: Bearer ${server.token}\r\n\r\nGET /%zz HTTP/1.1\r\nHost: 127.0.0.1:${port}\r\nAuthorization: Bearer ${server.token}\r\n\r\n`);
  await once(socket, 'close');
  assert.match(received, /^HTTP\/1\.1 200 OK\r\n[\s\S]*HTTP\/1\.1 400 Bad Request\r\n/);
});

// Starts a download of `name`, reads its head and then a little at a time.
async function startDownload(name) {
  const socket = connectWithin(port, `GET /files/${name}`);
  await once(socket, 'connect');
  socket.write(`GET /files/${name} HTTP/1.1\r\nHost: 127.0.0.1:${port}\r\nAuthorization: Bearer ${server.token}\r\nConnection: close\r\n\r\n`);
  const chunks = [];
  socket.on('data', (chunk) => chunks.push(chunk));
  const closed = once(socket, 'close');
  await once(socket, 'data');
  socket.pause();
  return {
    resume: () => socket.resume(),
    finish: async () => {
      socket.resume();
      await closed;
      const raw = Buffer.concat(chunks);
      const headEnd = raw.indexOf('\r\n\r\n');
      const head = raw.toString('latin1', 0, headEnd);
      return { head, length: Number(head.match(/Content-Length: (\d+)/)?.[1]), body: raw.subarray(headEnd + 4) };
    },
  };
}

test('a recording removed while it streams is still sent whole; later requests see it gone', async () => {
  writeFileSync(join(dir, 'gone.wav'), Buffer.alloc(big, 2));
  const download = await startDownload('gone.wav');
  unlinkSync(join(dir, 'gone.wav'));
  const { head, length, body } = await download.finish();
  assert.match(head, /^HTTP\/1\.1 200 OK/);
  assert.equal(length, big);
  assert.equal(body.length, big);
  assert.equal((await get(server, '/files/gone.wav')).status, 404);
});

test('a recording cut short while it streams ends that response early and only that one', async () => {
  writeFileSync(join(dir, 'cut.wav'), Buffer.alloc(big, 3));
  const download = await startDownload('cut.wav');
  truncateSync(join(dir, 'cut.wav'), 1000);
  const { head, length, body } = await download.finish();
  // The head promised the old length; the connection closes before it is met.
  assert.match(head, /^HTTP\/1\.1 200 OK/);
  assert.equal(length, big);
  assert.ok(body.length < big, `${body.length} bytes`);
  const later = await get(server, '/files/cut.wav');
  assert.equal(later.status, 200);
  assert.equal(later.headers['content-length'], '1000');
  assert.deepEqual(later.body, Buffer.alloc(1000, 3));
});

test('a recording replaced between requests is served as it is now', async () => {
  const path = join(dir, 'swap.wav');
  writeFileSync(path, 'first version');
  const first = await get(server, '/files/swap.wav');
  writeFileSync(`${path}.new`, 'the second, longer version');
  renameSync(`${path}.new`, path);
  const second = await get(server, '/files/swap.wav');
  assert.equal(first.text, 'first version');
  assert.equal(second.text, 'the second, longer version');
  // A range asked against the old version is answered from the new one.
  const range = await get(server, '/files/swap.wav', { Range: 'bytes=4-9' });
  assert.equal(range.text, 'second');
});

test('recordings that cannot be opened get 404, 403 or 500 and serving goes on', async () => {
  symlinkSync('nowhere.wav', join(dir, 'dangling.wav'));
  symlinkSync('loop2.wav', join(dir, 'loop1.wav'));
  symlinkSync('loop1.wav', join(dir, 'loop2.wav'));
  assert.equal((await get(server, '/files/dangling.wav')).status, 404);
  const loop = await get(server, '/files/loop1.wav');
  assert.equal(loop.status, 500);
  assert.equal(loop.text, '500 Internal Server Error\n');
  if (process.getuid?.() !== 0) {
    // Permissions bind only other users than root.
    writeFileSync(join(dir, 'locked.wav'), info);
    chmodSync(join(dir, 'locked.wav'), 0);
    assert.equal((await get(server, '/files/locked.wav')).status, 403);
  }
  // A recording streaming while its name turns into a dangling link is sent whole.
  writeFileSync(join(dir, 'relinked.wav'), Buffer.alloc(big, 4));
  const download = await startDownload('relinked.wav');
  rmSync(join(dir, 'relinked.wav'));
  symlinkSync('nowhere.wav', join(dir, 'relinked.wav'));
  const { body } = await download.finish();
  assert.equal(body.length, big);
  assert.equal((await get(server, '/files/relinked.wav')).status, 404);
  assert.equal((await get(server, '/')).status, 200);
});
