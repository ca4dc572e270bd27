// A low limit on open descriptors: the connections the server keeps follow
// from it, and an accept that fails for lack of descriptors costs an idle
// connection, not a fresh request's wait for the idle deadline.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { once } from 'node:events';
import net from 'node:net';
import { readdirSync } from 'node:fs';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { makeFolder, onWindows, playerPath, removeFolder, sanitizedBuild, startServer } from '../support/program.mjs';
import { connectWithin } from '../support/http_client.mjs';

const skip = { skip: onWindows && 'descriptor limits are POSIX ones' };
// Run out of descriptors, a sanitized build fails in the sanitizers' own
// checks (they open pipes to test memory): the plain build runs this one.
const skipRunOut = {
  skip: (onWindows && 'descriptor limits are POSIX ones') ||
    (sanitizedBuild && 'the sanitizers need descriptors of their own'),
};
const limit = 64;
const idleCount = 60;
// Far below the suite's timeout, and far below the idle deadline (60 s) that
// a fresh request waited for before.
const freshTimeoutMs = 10000;

let dir;

before(() => {
  dir = makeFolder({ 'a.wav': '2024/07/25 22:00:00|Info|ServerName:SRV1|Card:2|Channel:1\n' });
});

after(() => {
  if (dir) removeFolder(dir);
});

async function freePort() {
  const probe = net.createServer();
  probe.listen(0, '127.0.0.1');
  await once(probe, 'listening');
  const { port } = probe.address();
  probe.close();
  await once(probe, 'close');
  return port;
}

// The program started by a shell that sets the limit first: {child, port, stop}.
async function startUnderLimit(cwd, descriptors) {
  const port = await freePort();
  const users = makeFolder();
  const env = {
    ...process.env,
    PATH: '/nonexistent', // no browser launcher
    PORT: String(port),
    XDG_CONFIG_HOME: join(users, 'config'),
    XDG_CACHE_HOME: join(users, 'cache'),
  };
  const child = spawn('/bin/sh', ['-c', `ulimit -n ${descriptors} && exec "$0"`, playerPath], { cwd, env });
  let stdout = '';
  let stderr = '';
  child.stdout.on('data', (d) => (stdout += d));
  child.stderr.on('data', (d) => (stderr += d));
  const stop = async () => {
    if (child.exitCode === null && child.signalCode === null) {
      child.kill('SIGKILL');
      await once(child, 'close');
    }
    removeFolder(users);
  };
  const started = new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`no server line; stdout: ${stdout} stderr: ${stderr}`)), 30000);
    child.stdout.on('data', () => {
      if (stdout.includes(`Starting server at http://127.0.0.1:${port}/`)) {
        clearTimeout(timer);
        resolve();
      }
    });
    child.on('close', (status) => {
      clearTimeout(timer);
      reject(new Error(`exited with ${status}; stdout: ${stdout} stderr: ${stderr}`));
    });
  });
  try {
    await started;
  } catch (error) {
    await stop();
    throw error;
  }
  return { child, port, stop };
}

// `count` connections that send nothing.
async function idleConnections(port, count) {
  const sockets = [];
  for (let i = 0; i < count; i += 1) {
    const socket = connectWithin(port, `idle connection ${i}`);
    sockets.push(socket);
    await once(socket, 'connect');
  }
  return { close: () => sockets.forEach((socket) => socket.destroy()) };
}

function openDescriptors(pid) {
  return readdirSync(`/proc/${pid}/fd`).length;
}

// Waits a few seconds at most for `condition`, as connections ended to make
// room close on the server's own threads.
async function until(condition, describe) {
  for (let i = 0; i < 100 && !condition(); i += 1) await sleep(50);
  assert.ok(condition(), describe());
}

// The status line of the answer to a request on a new connection, whatever
// the answer (no credentials go with it).
async function freshStatusLine(port) {
  const socket = connectWithin(port, 'a fresh request', freshTimeoutMs);
  try {
    await once(socket, 'connect');
    socket.write(`GET / HTTP/1.1\r\nHost: 127.0.0.1:${port}\r\nConnection: close\r\n\r\n`);
    const [chunk] = await once(socket, 'data');
    return chunk.toString('latin1').split('\r\n')[0];
  } finally {
    socket.destroy();
  }
}

test(`started under a limit of ${limit} descriptors, a fresh request is answered beside ${idleCount} idle connections`, skip, async () => {
  const server = await startUnderLimit(dir, limit);
  const idle = await idleConnections(server.port, idleCount);
  try {
    assert.match(await freshStatusLine(server.port), /^HTTP\/1\.1 \d{3} /);
    // It keeps fewer connections than would fill its descriptors, so it
    // did not have to run out of them first.
    await until(() => openDescriptors(server.child.pid) <= limit / 2,
      () => `${openDescriptors(server.child.pid)} descriptors open`);
  } finally {
    idle.close();
    await server.stop();
  }
});

test('descriptors that run out below the connection cap cost an idle connection, not the fresh request', skipRunOut, async () => {
  // Started with the usual limit, so its cap is far above what is left once
  // the limit is lowered under it: accepting fails before the cap is reached.
  const server = await startServer(dir);
  execFileSync('prlimit', ['--pid', String(server.child.pid), `--nofile=${limit}:${limit}`]);
  const idle = await idleConnections(server.port, idleCount);
  try {
    assert.match(await freshStatusLine(server.port), /^HTTP\/1\.1 \d{3} /);
    assert.match(await freshStatusLine(server.port), /^HTTP\/1\.1 \d{3} /);
  } finally {
    idle.close();
    await server.stop();
  }
});
