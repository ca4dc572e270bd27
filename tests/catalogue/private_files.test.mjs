// The program's own files, the access key and the catalogue index, in the
// user's folders: what another account could have read or written is not
// used, something other than a private regular file in their place neither
// holds the start nor fills the memory, and a write cut short leaves nothing
// behind for long.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import {
  chmodSync, closeSync, existsSync, lstatSync, mkdirSync, openSync, readdirSync, readFileSync, rmSync, statSync,
  symlinkSync, utimesSync, writeFileSync, writeSync,
} from 'node:fs';
import { join } from 'node:path';
import { makeFolder, onWindows, playerPath, removeFolder, sanitizedBuild } from '../support/program.mjs';

const skip = onWindows && 'file modes, pipes and links of POSIX';
const record = `RIFF\n-CID: 0912\n2024/07/25 22:00:00|Info|Card:2|Channel:5\n`;
const planted = 'a'.repeat(64);
const prlimit = '/usr/bin/prlimit';

// One start in `dir` with its own user folders (config/ and cache/ in it),
// under an address-space limit when `megabytes` is given: it is ended once it
// serves. {served, status, signal, stdout, stderr}; a start that neither
// serves nor ends within 20 s fails the test.
function startOnce(dir, { megabytes } = {}) {
  return new Promise((resolvePromise, reject) => {
    const env = {
      ...process.env,
      PATH: '/nonexistent',
      XDG_CONFIG_HOME: join(dir, 'config'),
      XDG_CACHE_HOME: join(dir, 'cache'),
    };
    const child = megabytes
      ? spawn(prlimit, [`--as=${megabytes * 1024 * 1024}`, '--', playerPath], { cwd: dir, env })
      : spawn(playerPath, [], { cwd: dir, env });
    let stdout = '';
    let stderr = '';
    let served = false;
    const timer = setTimeout(() => {
      child.kill('SIGKILL');
      reject(new Error(`no start within 20 s; stdout: ${stdout} stderr: ${stderr}`));
    }, 20000);
    child.stdout.on('data', (d) => {
      stdout += d;
      // The address may carry a key or a ticket after the "/".
      if (!served && /Starting server at http:\/\/127\.0\.0\.1:\d+\//.test(stdout) &&
          stdout.includes('files successfully\n')) {
        served = true;
        child.kill('SIGTERM');
      }
    });
    child.stderr.on('data', (d) => (stderr += d));
    child.on('error', reject);
    child.on('close', (status, signal) => {
      clearTimeout(timer);
      resolvePromise({ served, status, signal, stdout, stderr });
    });
  });
}

const keyFolder = (dir) => join(dir, 'config', 'quellin');
const keyFile = (dir) => join(keyFolder(dir), 'access-key');
const cacheFolder = (dir) => join(dir, 'cache', 'quellin');
const mode = (path) => statSync(path).mode & 0o777;

function indexFile(dir) {
  const names = readdirSync(cacheFolder(dir)).filter((name) => name.endsWith('.index'));
  assert.equal(names.length, 1, names.join());
  return join(cacheFolder(dir), names[0]);
}

// A key in a folder of the given mode, in a file of the given mode; the
// cache folder beside it has the folder's mode too.
function plantKey(dir, folderMode, fileMode) {
  mkdirSync(keyFolder(dir), { recursive: true });
  mkdirSync(cacheFolder(dir), { recursive: true });
  writeFileSync(keyFile(dir), `${planted}\n`);
  chmodSync(keyFile(dir), fileMode);
  chmodSync(keyFolder(dir), folderMode);
  chmodSync(cacheFolder(dir), folderMode);
}

test('a key that other accounts may have read or written is not used: said, made private, replaced', { skip }, async () => {
  const folderLine = (dir) => `⚠️ Other accounts had access to ${keyFolder(dir)} (mode 0755); it is private now\n`;
  const cacheLine = (dir) => `⚠️ Other accounts had access to ${cacheFolder(dir)} (mode 0755); it is private now\n`;
  const notUsed = '⚠️ The kept access key is not used, and a new key replaces it: ';
  const cases = [
    { what: 'file 644 in a folder 755', folderMode: 0o755, fileMode: 0o644,
      lines: (dir) => [cacheLine(dir), folderLine(dir), `${notUsed}its folder was open to other accounts\n`] },
    { what: 'file 600 in a folder 755', folderMode: 0o755, fileMode: 0o600,
      lines: (dir) => [folderLine(dir), `${notUsed}its folder was open to other accounts\n`] },
    { what: 'file 644 in a folder 700', folderMode: 0o700, fileMode: 0o644,
      lines: (dir) => [`${notUsed}other accounts may use ${keyFile(dir)} (mode 0644)\n`] },
    { what: 'file 620 in a folder 700', folderMode: 0o700, fileMode: 0o620,
      lines: (dir) => [`${notUsed}other accounts may use ${keyFile(dir)} (mode 0620)\n`] },
  ];
  for (const { what, folderMode, fileMode, lines } of cases) {
    const dir = makeFolder({ 'a.wav': record });
    try {
      plantKey(dir, folderMode, fileMode);
      const run = await startOnce(dir);
      assert.ok(run.served, `${what}: ${JSON.stringify(run)}`);
      for (const line of lines(dir)) assert.ok(run.stderr.includes(line), `${what}: ${run.stderr}`);
      assert.doesNotMatch(run.stdout, new RegExp(planted), what);
      const key = readFileSync(keyFile(dir), 'utf8');
      assert.match(key, /^[0-9a-f]{64}\n$/, what);
      assert.notEqual(key, `${planted}\n`, what);
      assert.equal(mode(keyFile(dir)), 0o600, what);
      assert.equal(mode(keyFolder(dir)), 0o700, what);
      assert.equal(mode(cacheFolder(dir)), 0o700, what);
      // The new key is private and kept: the next start uses it and says nothing of it.
      const next = await startOnce(dir);
      assert.doesNotMatch(next.stderr, /access key|Other accounts/, what);
      assert.equal(readFileSync(keyFile(dir), 'utf8'), key, what);
    } finally {
      removeFolder(dir);
    }
  }
});

test('a pipe, a device link or a huge file in place of the key or the index neither holds nor fills the start', {
  skip: skip || (!existsSync(prlimit) && 'no prlimit') ||
    (sanitizedBuild && 'a sanitized build cannot run under an address-space limit'),
}, async () => {
  const fifo = (path) => assert.equal(spawnSync('mkfifo', [path]).status, 0, 'mkfifo');
  const zero = (path) => symlinkSync('/dev/zero', path);
  const huge = (path) => {
    const fd = openSync(path, 'w', 0o600);
    writeSync(fd, 'x', 4 * 1024 ** 3);
    closeSync(fd);
  };
  for (const [what, make] of [['a pipe', fifo], ['a link to /dev/zero', zero], ['a sparse file of 4 GiB', huge]]) {
    const dir = makeFolder({ 'a.wav': record });
    try {
      assert.ok((await startOnce(dir)).served, what);
      const index = indexFile(dir);
      for (const path of [keyFile(dir), index]) rmSync(path);
      make(keyFile(dir));
      make(index);
      // Far less than the file in place of the index, and than what the old
      // program grew to reading /dev/zero.
      const run = await startOnce(dir, { megabytes: 1024 });
      assert.ok(run.served, `${what}: ${JSON.stringify(run)}`);
      const why = /(is a symbolic link|is not a regular file|is larger than 1024 bytes)/.source;
      const notUsed = '⚠️ The kept access key is not used, and a new key replaces it: ';
      assert.match(run.stderr, new RegExp(`${notUsed}.*access-key ${why}\n`), what);
      // Both are private regular files again.
      for (const path of [keyFile(dir), index]) {
        assert.ok(lstatSync(path).isFile(), `${what}: ${path}`);
        assert.equal(mode(path), 0o600, what);
        assert.ok(lstatSync(path).size < 4096, what);
      }
    } finally {
      removeFolder(dir);
    }
  }
});

test('the temporaries of writes cut short are gone at the next start; one being written stays', { skip }, async () => {
  const dir = makeFolder({ 'a.wav': record });
  try {
    assert.ok((await startOnce(dir)).served);
    const index = indexFile(dir);
    const anHourAgo = new Date(Date.now() - 3600 * 1000);
    const stale = [`${index}.tmp-12345`, `${index}.tmp-2`, `${keyFile(dir)}.tmp-777`];
    const current = `${index}.tmp-999`;
    const other = join(cacheFolder(dir), 'another.index.tmp-1');  // another folder's index
    for (const path of [...stale, current, other]) writeFileSync(path, 'part of a write', { mode: 0o600 });
    for (const path of [...stale, other]) utimesSync(path, anHourAgo, anHourAgo);
    assert.ok((await startOnce(dir)).served);
    for (const path of stale) assert.equal(existsSync(path), false, path);
    assert.equal(existsSync(current), true);
    assert.equal(existsSync(other), true);
  } finally {
    removeFolder(dir);
  }
});
