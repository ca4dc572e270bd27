// The program under address-space limits from tiny to ample: whatever
// allocation fails first, it either serves or ends with one "❌" line and
// status 1, never with the runtime's "terminate called" and an abort.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { existsSync } from 'node:fs';
import { join } from 'node:path';
import { makeFolder, onWindows, playerPath, removeFolder, sanitizedBuild } from '../support/program.mjs';

const prlimit = '/usr/bin/prlimit';
// AddressSanitizer reserves terabytes of address space and cannot start under
// such a limit; scripts/test.sh runs this file with the plain build too.
const skip = (onWindows && 'POSIX address-space limits') || (!existsSync(prlimit) && 'no prlimit') ||
  (sanitizedBuild && 'a sanitized build cannot run under an address-space limit');

// {status, signal, stdout, stderr, served}; a run is ended once its output
// (standard output and error together) matches `until`, by default once it
// reaches its start line.
const startLine = /Starting server at http:\/\/127\.0\.0\.1:\d+\//;
function runLimited(dir, megabytes, { until = startLine, env = {} } = {}) {
  return new Promise((resolvePromise, reject) => {
    const child = spawn(prlimit, [`--as=${megabytes * 1024 * 1024}`, '--', playerPath], {
      cwd: dir,
      env: {
        ...process.env,
        PATH: '/nonexistent',
        XDG_CONFIG_HOME: join(dir, '.config'),
        XDG_CACHE_HOME: join(dir, '.cache'),
        ...env,
      },
    });
    let stdout = '';
    let stderr = '';
    let ended = false;
    const timer = setTimeout(() => {
      child.kill('SIGKILL');
      reject(new Error(`neither ended nor matched ${until} within 60 s; stdout: ${stdout} stderr: ${stderr}`));
    }, 60000);
    const endOnce = () => {
      if (!ended && until.test(stdout + stderr)) {
        ended = true;
        child.kill('SIGTERM');
      }
    };
    child.stdout.on('data', (d) => {
      stdout += d;
      endOnce();
    });
    child.stderr.on('data', (d) => {
      stderr += d;
      endOnce();
    });
    child.on('error', reject);
    child.on('close', (status, signal) => {
      clearTimeout(timer);
      resolvePromise({ status, signal, stdout, stderr, served: startLine.test(stdout), ended });
    });
  });
}

test('under any address-space limit the program serves or ends with one clear line', { skip }, async () => {
  // Recordings are read in small pieces, so what outgrows the small limits is
  // the record list: thousands of records with long values.
  const files = {};
  for (let i = 0; i < 3000; i += 1) {
    files[`r${String(i).padStart(5, '0')}.wav`] = `RIFF\n-CID: ${'9'.repeat(1000)}\n` +
      `2024/07/25 22:00:00|Info|Card:2|Channel:${'c'.repeat(1000)}\n`;
  }
  const dir = makeFolder(files);
  try {
    let ended = 0;
    for (const megabytes of [8, 16, 24, 32, 48, 64, 96, 128, 256, 512]) {
      const run = await runLimited(dir, megabytes);
      const what = `${megabytes} MB: ${JSON.stringify(run)}`;
      assert.doesNotMatch(run.stderr, /terminate called/, what);
      if (run.ended) continue;
      ended += 1;
      assert.equal(run.signal, null, what);
      assert.equal(run.status, 1, what);
      assert.match(run.stderr, /^(.*\n)*❌ [^\n]+\n$/, what);
    }
    // The smallest limits do stop it: the case above was met.
    assert.ok(ended > 0);
  } finally {
    removeFolder(dir);
  }
});

test('memory running out beside serving, where the page and its columns are made, ends with the same line', { skip }, async () => {
  // Every record different, so that the columns (texts listed once) are as
  // large as the record list: they are made after the start line, on a thread
  // of their own, as the page is. A run is ended once it says they are made
  // (or left to the first requests, when it got no thread for them).
  const files = {};
  for (let i = 0; i < 6000; i += 1) {
    const unique = String(i).padStart(5, '0');
    files[`r${unique}.wav`] = `RIFF\n-CID: ${unique}${'9'.repeat(1000)}\n` +
      `2024/07/25 22:00:00|Info|Card:2|Channel:${unique}${'c'.repeat(1000)}\n`;
  }
  const dir = makeFolder(files);
  try {
    const endedServing = [];
    for (let megabytes = 64; megabytes <= 320; megabytes += 16) {
      const run = await runLimited(dir, megabytes, {
        until: /page and columns (made|left)/,
        env: { QUELLIN_DEBUG: 'preparation' },
      });
      const what = `${megabytes} MB: ${JSON.stringify({ ...run, stdout: run.stdout.slice(-300) })}`;
      assert.doesNotMatch(run.stderr, /terminate called|must be installed for unwinding/, what);
      // Larger limits make them too.
      if (/page and columns made/.test(run.stderr)) break;
      if (run.ended) continue;
      assert.equal(run.signal, null, what);
      assert.equal(run.status, 1, what);
      assert.match(run.stderr, /^(.*\n)*❌ [^\n]+\n$/, what);
      if (run.served && /❌ out of memory\n$/.test(run.stderr)) endedServing.push(megabytes);
    }
    // Some limits let the start serve and then stop the page's thread.
    assert.ok(endedServing.length > 0);
  } finally {
    removeFolder(dir);
  }
});
