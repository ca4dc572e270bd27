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

// {status, signal, stdout, stderr, served}; a run that reaches its start line
// is ended there.
function runLimited(dir, megabytes) {
  return new Promise((resolvePromise, reject) => {
    const child = spawn(prlimit, [`--as=${megabytes * 1024 * 1024}`, '--', playerPath], {
      cwd: dir,
      env: {
        ...process.env,
        PATH: '/nonexistent',
        XDG_CONFIG_HOME: join(dir, '.config'),
        XDG_CACHE_HOME: join(dir, '.cache'),
      },
    });
    let stdout = '';
    let stderr = '';
    let served = false;
    child.stdout.on('data', (d) => {
      stdout += d;
      if (!served && /Starting server at http:\/\/127\.0\.0\.1:\d+\//.test(stdout)) {
        served = true;
        child.kill('SIGTERM');
      }
    });
    child.stderr.on('data', (d) => (stderr += d));
    child.on('error', reject);
    child.on('close', (status, signal) => resolvePromise({ status, signal, stdout, stderr, served }));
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
      if (run.served) continue;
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
