// The serving phase as a process: its console lines, the port it picks and
// the browser launch.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import net from 'node:net';
import { execFileSync } from 'node:child_process';
import { existsSync, readFileSync, readdirSync, chmodSync, mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { makeFolder, onWindows, removeFolder, startServer } from '../support/program.mjs';
import { get } from '../support/raw_http.mjs';

// Windows starts rundll32 instead (windows.test.mjs).
const xdgOpen = { skip: onWindows && 'the launcher here is xdg-open' };

const recording = (channel) => `2024/07/25 22:00:00|Info|ServerName:SRV1|Card:2|Channel:${channel}\n`;

async function withServer(files, env, check) {
  const dir = makeFolder(files);
  const server = await startServer(dir, env);
  try {
    await check(server, dir);
  } finally {
    await server.stop();
    removeFolder(dir);
  }
}

async function freePort() {
  const probe = net.createServer();
  await new Promise((resolve) => probe.listen(0, '127.0.0.1', resolve));
  const { port } = probe.address();
  await new Promise((resolve) => probe.close(resolve));
  return port;
}

async function until(condition, what) {
  for (let i = 0; i < 100; i += 1) {
    if (condition()) return;
    await sleep(50);
  }
  assert.fail(`timed out waiting for ${what}`);
}

// The lines after the catalogue's own: the start lines, in order.
function startLines(stdout) {
  const lines = stdout.split('\n');
  return lines.slice(lines.findIndex((line) => line.startsWith('🌐')));
}

test('start lines in order; a failed launch prints no success, only the warning', xdgOpen, async () => {
  const files = {
    'a.wav': recording(1),
    'b.wav': recording(2),
    'c.mp3': recording(3),
    'd.wav': 'no metadata here',
    'e.mp3': 'nor here',
  };
  await withServer(files, {}, async (server) => {
    // The ticket stands in the fragment, which no request carries.
    assert.match(server.url, new RegExp(`^http://127\\.0\\.0\\.1:${server.port}/#t=[0-9a-f]{32}$`));
    assert.deepEqual(startLines(server.output.stdout), [
      `🌐 Starting server at ${server.url}`,
      '',
      '✅ Processed 3 of 5 files successfully',
      '',
    ]);
    await until(() => server.output.stderr.includes('\n'), 'the warning');
    assert.match(server.output.stderr, /^⚠️ Could not open browser: .*xdg-open.*\n$/u);
  });
});

test('PORT picks the first port tried', async () => {
  const port = await freePort();
  for (const value of [String(port), `+${port}`, `0${port}`]) {
    await withServer({ 'a.wav': recording(1) }, { PORT: value }, async (server) => {
      assert.equal(server.port, port, `PORT=${JSON.stringify(value)}`);
    });
  }
});

test('an unusable PORT is named in a warning and 4321 is used', async (t) => {
  // Only observable while 4321 itself is free on this machine.
  const probe = net.createServer();
  const free = await new Promise((resolve) => {
    probe.once('error', () => resolve(false));
    probe.listen(4321, '127.0.0.1', () => probe.close(() => resolve(true)));
  });
  if (!free) return t.skip('port 4321 is taken on this machine');
  const silent = [undefined, ''];
  const named = ['0', '65536', '-1', 'abc', '8080x', ' 8080', '99999999999999999999'];
  for (const value of [...silent, ...named]) {
    const env = { PORT: value };  // PORT undefined: none at all, not one the harness picks
    await withServer({ 'a.wav': recording(1) }, env, async (server) => {
      const label = `PORT=${JSON.stringify(value)}`;
      assert.equal(server.port, 4321, label);
      assert.equal(server.output.stderr.includes('❌'), false, label);
      const warning = `⚠️ PORT value "${value}" is not a usable port number; using 4321\n`;
      assert.equal(server.output.stderr.includes(warning), named.includes(value), `${label}: ${server.output.stderr}`);
      assert.doesNotMatch(server.output.stdout, /is busy/, label);
    });
  }
});

test('a busy preferred port is reported in one line before the start line', async () => {
  const blocker = net.createServer();
  await new Promise((resolve) => blocker.listen(0, '127.0.0.1', resolve));
  const busy = blocker.address().port;
  try {
    await withServer({ 'a.wav': recording(1) }, { PORT: String(busy) }, async (server) => {
      assert.notEqual(server.port, busy);
      assert.ok(server.port >= 1024 && server.port <= 65535, String(server.port));
      const lines = server.output.stdout.split('\n');
      const start = lines.findIndex((line) => line.startsWith('🌐'));
      assert.equal(lines[start - 1], `port ${busy} is busy; using ${server.port}`);
      assert.equal(lines.filter((line) => line.includes('is busy')).length, 1);
      assert.equal((await get(server, '/')).status, 200);
    });
  } finally {
    blocker.close();
  }
});

// A launcher script that notes its arguments and where its standard streams go.
const launcherScript = (marker) =>
  `#!/bin/sh\nstreams=$(readlink /proc/$$/fd/0 /proc/$$/fd/1 /proc/$$/fd/2)\n` +
  `printf '%s\\n%s\\n' "$*" "$streams" > '${marker}.part'\nmv '${marker}.part' '${marker}'\n`;

test('the launcher from PATH gets a private page that forwards to the address, with its streams on /dev/null, and is reaped', xdgOpen, async () => {
  const tools = makeFolder();
  const marker = join(tools, 'launched.txt');
  mkdirSync(join(tools, 'bin'));
  writeFileSync(join(tools, 'bin', 'xdg-open'), launcherScript(marker));
  chmodSync(join(tools, 'bin', 'xdg-open'), 0o755);
  try {
    await withServer({ 'a.wav': recording(1) }, { PATH: `${join(tools, 'bin')}:/usr/bin:/bin` }, async (server) => {
      await until(() => existsSync(marker), 'the launcher');
      const [forwarding, ...streams] = readFileSync(marker, 'utf8').split('\n');
      assert.match(forwarding, /\/quellin\/open-[0-9a-f]{16}\.html$/);
      // A ticket of its own, not the printed one, which the harness has used.
      const [, ticket] = readFileSync(forwarding, 'utf8').match(/location\.replace\("http:\/\/127\.0\.0\.1:\d+\/#t=([0-9a-f]{32})"\)/);
      assert.notEqual(ticket, server.url.split('#t=')[1]);
      assert.deepEqual(streams, [
        '/dev/null',
        '/dev/null',
        '/dev/null',
        '',
      ]);
      assert.equal(server.output.stderr, '');
      assert.deepEqual(startLines(server.output.stdout).slice(0, 2), [
        `🌐 Starting server at ${server.url}`,
        '✅ Opened in browser',
      ]);
      // No zombie is left behind once the launcher has ended.
      const childrenOf = (pid) =>
        readdirSync(`/proc/${pid}/task`)
          .map((task) => readFileSync(`/proc/${pid}/task/${task}/children`, 'utf8').trim())
          .filter(Boolean);
      await until(() => childrenOf(server.child.pid).length === 0, 'the launcher to be reaped');
    });
  } finally {
    removeFolder(tools);
  }
});

test("the page is said to be opened only when the launcher did not fail", xdgOpen, async () => {
  // A launcher still running after a few seconds is taken to have opened the page.
  const cases = [
    { launcher: 'exit 0', opened: true },
    { launcher: 'exit 3', opened: false, warning: /^⚠️ Could not open browser: xdg-open failed \(exit status 3\)\n$/u },
    { launcher: 'kill -9 $$', opened: false, warning: /^⚠️ Could not open browser: xdg-open failed \(signal 9\)\n$/u },
    { launcher: 'sleep 30', opened: true },
  ];
  for (const { launcher, opened, warning } of cases) {
    const tools = makeFolder();
    mkdirSync(join(tools, 'bin'));
    writeFileSync(join(tools, 'bin', 'xdg-open'), `#!/bin/sh\n${launcher}\n`);
    chmodSync(join(tools, 'bin', 'xdg-open'), 0o755);
    try {
      await withServer({ 'a.wav': recording(1) }, { PATH: `${join(tools, 'bin')}:/usr/bin:/bin` }, async (server) => {
        assert.equal((await get(server, '/')).status, 200, launcher);
        assert.equal(startLines(server.output.stdout)[1], opened ? '✅ Opened in browser' : '', launcher);
        if (opened) assert.equal(server.output.stderr, '', launcher);
        else {
          await until(() => server.output.stderr.includes('\n'), 'the warning');
          assert.match(server.output.stderr, warning, launcher);
        }
      });
    } finally {
      removeFolder(tools);
    }
  }
});

test('a launcher in the working folder is never run', xdgOpen, async () => {
  for (const searchPath of ['.:/usr/bin:/bin', ':/usr/bin:/bin', 'WORK:/usr/bin:/bin', 'sub/..:/usr/bin:/bin']) {
    const dir = makeFolder({ 'a.wav': recording(1), 'sub/.keep': '' });
    const marker = join(dir, 'launched.txt');
    writeFileSync(join(dir, 'xdg-open'), launcherScript(marker));
    chmodSync(join(dir, 'xdg-open'), 0o755);
    const server = await startServer(dir, { PATH: searchPath.replace('WORK', dir) });
    try {
      await until(() => server.output.stderr.includes('\n'), 'the warning');
      assert.match(server.output.stderr, /^⚠️ Could not open browser: .*working folder/u, searchPath);
      await sleep(300);
      assert.equal(existsSync(marker), false, `launched with PATH=${searchPath}`);
      assert.equal((await get(server, '/')).status, 200);
    } finally {
      await server.stop();
      removeFolder(dir);
    }
  }
});

test('each line entered prints a fresh address; the end of the input leaves the server serving', async () => {
  await withServer({ 'a.wav': recording(1) }, {}, async (server) => {
    const first = await server.newTicket();
    const second = await server.newTicket();
    assert.notEqual(first, second);
    const lines = server.output.stdout.split('\n').filter((line) => line.startsWith('🔑'));
    assert.deepEqual(lines, [first, second].map((ticket) => `🔑 Open ${server.origin}/#t=${ticket}`));
    server.child.stdin.end();
    await sleep(300);
    assert.equal(server.child.exitCode, null);
    assert.equal((await get(server, '/api/records')).status, 200);
    assert.doesNotMatch(server.output.stderr, /❌|new address/u);
  });
});

test('the soft limit on open descriptors is raised to the hard limit', { skip: onWindows && 'no such limit' }, async () => {
  const limitsOf = (pid) => readFileSync(`/proc/${pid}/limits`, 'utf8').match(/^Max open files\s+(\d+)\s+(\d+)/m).slice(1);
  const [soft, hard] = limitsOf(process.pid);
  // The program inherits a low soft limit from this process for the run.
  execFileSync('prlimit', ['--pid', String(process.pid), `--nofile=256:${hard}`]);
  try {
    await withServer({ 'a.wav': recording(1) }, {}, async (server) => {
      assert.deepEqual(limitsOf(server.child.pid), [hard, hard]);
    });
  } finally {
    execFileSync('prlimit', ['--pid', String(process.pid), `--nofile=${soft}:${hard}`]);
  }
});
