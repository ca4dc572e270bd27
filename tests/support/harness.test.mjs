// The test harness itself: servers of one run never share a port, a stopped
// server's client connections are gone, and a request that gets no answer
// fails fast, naming itself.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import http from 'node:http';
import net from 'node:net';
import { once } from 'node:events';
import { setTimeout as sleep } from 'node:timers/promises';
import { connectionPool, fetchWithin } from './http_client.mjs';
import { fetchFrom, makeFolder, removeFolder, startServer } from './program.mjs';

const recording = '2024/07/25 22:00:00|Info|ServerName:SRV1|Card:2|Channel:1\n';

test('servers started in turn get ports of their own and answer over fresh connections', async () => {
  const dir = makeFolder({ 'a.wav': recording });
  const ports = [];
  try {
    for (let i = 0; i < 3; i += 1) {
      const server = await startServer(dir);
      try {
        ports.push(server.port);
        // The port was free and no other server of the run had it.
        assert.doesNotMatch(server.output.stdout, /is busy/);
        assert.equal((await fetchFrom(server, '/api/records')).status, 200);
      } finally {
        await server.stop();
      }
      // The stopped server's connections went with it.
      await assert.rejects(fetchFrom(server, '/api/records', {}, { timeoutMs: 5000 }), /GET http:\/\/127\.0\.0\.1:\d+\/api\/records failed/);
    }
  } finally {
    removeFolder(dir);
  }
  assert.equal(new Set(ports).size, ports.length, `ports ${ports}`);
});

// A server that answers one request on a kept-alive connection and then, once
// "stopped", stops listening but leaves that connection open and silent: what
// Wine does with an ended program's connections.
async function halfOpenServer() {
  const held = [];
  const server = net.createServer((socket) => {
    held.push(socket);
    socket.once('data', () =>
      socket.write('HTTP/1.1 200 OK\r\nContent-Length: 5\r\nConnection: keep-alive\r\n\r\nfirst'));
  });
  server.listen(0, '127.0.0.1');
  await once(server, 'listening');
  return {
    port: server.address().port,
    stop: () => server.close(), // the connections stay
    end: () => held.forEach((socket) => socket.destroy()),
  };
}

test("the next server on a port is not asked over the last one's kept-alive connection", async () => {
  const first = await halfOpenServer();
  const pool = await connectionPool();
  const url = `http://127.0.0.1:${first.port}/`;
  assert.equal(await (await fetchWithin(url, {}, { pool })).text(), 'first');
  await sleep(100); // the connection is back in its pool, kept alive
  first.stop();
  await pool.close();
  const second = http.createServer((request, response) => response.end('second'));
  second.listen(first.port, '127.0.0.1');
  await once(second, 'listening');
  try {
    const fresh = await connectionPool();
    assert.equal(await (await fetchWithin(url, {}, { pool: fresh, timeoutMs: 5000 })).text(), 'second');
    await fresh.close();
  } finally {
    first.end();
    second.closeAllConnections();
    second.close();
  }
});

test('a request that gets no answer fails within its bound and names itself', async () => {
  const silent = net.createServer(() => {}); // accepts, never answers
  silent.listen(0, '127.0.0.1');
  await once(silent, 'listening');
  const { port } = silent.address();
  const started = Date.now();
  try {
    await assert.rejects(
      fetchWithin(`http://127.0.0.1:${port}/api/records`, { method: 'HEAD' }, { timeoutMs: 500 }),
      new RegExp(`^Error: HEAD http://127\\.0\\.0\\.1:${port}/api/records: no answer within 0\\.5 s$`),
    );
    assert.ok(Date.now() - started < 5000, `${Date.now() - started} ms`);
  } finally {
    silent.close();
  }
});
