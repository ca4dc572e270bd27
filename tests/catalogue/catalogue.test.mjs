// The catalogue run as a process: console lines, streams and exit statuses.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { chmodSync, copyFileSync, mkdirSync, symlinkSync } from 'node:fs';
import { join } from 'node:path';
import { makeFolder, onWindows, removeFolder, runToEnd, playerPath } from '../support/program.mjs';
import { runCatalogueLines } from './catalogue_lines.mjs';

const banner = '🎵 QuellinOfflinePlayer - Vantro Edition\n================================\n';
const infoLine = '2024/07/25 22:00:00|Info|ServerName:SRV1|Card:2|Channel:5\n';

async function inFolder(files, body) {
  const dir = makeFolder(files);
  try {
    return await body(dir);
  } finally {
    removeFolder(dir);
  }
}

test('a folder without qualifying names ends after the banner with status 0', () =>
  inFolder({ 'song.WAV': infoLine, 'call.MP3': infoLine, 'x.wav.bak': infoLine, 'notes.txt': '' }, async (dir) => {
    mkdirSync(join(dir, 'archive.wav'));
    const run = await runToEnd(dir);
    assert.equal(run.stdout, `${banner}⚠️ No audio files (.wav, .mp3) found in current directory.\n`);
    assert.equal(run.stderr, '');
    assert.equal(run.status, 0);
  }));

test('when no file yields a record, every file gets a skip line in byte order and the status is 0', { skip: onWindows && 'symbolic links' }, () =>
  inFolder({ 'a.wav': 'RIFF', 'B.wav': '-Type : Incoming_Call\n', '.mp3': '' }, async (dir) => {
    symlinkSync('nowhere', join(dir, 'c.wav'));
    mkdirSync(join(dir, 'sub'));
    symlinkSync('sub', join(dir, 'd.mp3'));
    const run = await runToEnd(dir);
    assert.equal(
      run.stdout,
      banner +
        '📁 Found 5 audio files\n' +
        '⚠️ Skipping .mp3: no valid metadata found\n' +
        '⚠️ Skipping B.wav: no valid metadata found\n' +
        '⚠️ Skipping a.wav: no valid metadata found\n' +
        '⚠️ Skipping c.wav: failed to read file: open c.wav: No such file or directory\n' +
        '⚠️ Skipping d.mp3: failed to read file: read d.mp3: Is a directory\n' +
        '⚠️ No valid records found.\n',
    );
    assert.equal(run.stderr, '');
    assert.equal(run.status, 0);
  }));

// Root lists any folder, so the run drops to an unprivileged user for it,
// with a copy of the program that this user can surely reach.
function runAsNobody(cwd, programDir) {
  const options = { cwd };
  let program = playerPath;
  if (process.getuid() === 0) {
    Object.assign(options, { uid: 65534, gid: 65534 });
    program = join(programDir, 'quellin-player');
    copyFileSync(playerPath, program);
    chmodSync(programDir, 0o755);
    chmodSync(program, 0o755);
  }
  return new Promise((resolvePromise, reject) => {
    const child = spawn(program, [], options);
    let stdout = '';
    let stderr = '';
    child.stdout.on('data', (d) => (stdout += d));
    child.stderr.on('data', (d) => (stderr += d));
    child.on('error', reject);
    child.on('close', (status) => resolvePromise({ status, stdout, stderr }));
  });
}

test('a folder that cannot be listed ends with the error on standard error and status 1', { skip: onWindows && 'file modes and user ids' }, () =>
  inFolder({ 'a.wav': infoLine }, async (dir) => {
    const programDir = makeFolder();
    chmodSync(dir, 0o311); // searchable, not readable
    try {
      const run = await runAsNobody(dir, programDir);
      assert.equal(run.stdout, banner);
      assert.equal(run.stderr, '❌ Error scanning files: open .: Permission denied\n');
      assert.equal(run.status, 1);
    } finally {
      chmodSync(dir, 0o700);
      removeFolder(programDir);
    }
  }));

test('records found: count and skip lines come before the serving phase', () =>
  inFolder(
    {
      'good.wav': `RIFF....WAVE${infoLine}`,
      'bad.wav': 'nothing here',
      'dated.mp3': '-Date : 1403\\05\\01\n',
      'Z.wav': '',
      'upper.WAV': infoLine,
    },
    async (dir) => {
      const lines = await runCatalogueLines(dir);
      assert.deepEqual(lines.slice(0, 5), [
        '🎵 QuellinOfflinePlayer - Vantro Edition',
        '================================',
        '📁 Found 4 audio files',
        '⚠️ Skipping Z.wav: no valid metadata found',
        '⚠️ Skipping bad.wav: no valid metadata found',
      ]);
      assert.ok(!(lines[5] ?? '').startsWith('⚠️'), lines[5]);
    },
  ));

test('a start in a folder whose recordings sit in sub-folders names the option that lists them', () =>
  inFolder({ '2024/07/25/a.wav': infoLine, 'notes.txt': '' }, async (dir) => {
    const run = await runToEnd(dir);
    assert.equal(
      run.stdout,
      `${banner}⚠️ No audio files (.wav, .mp3) found in current directory.\n` +
        '⚠️ Sub-folders hold recordings: start with --recursive (-r) to list them too.\n',
    );
    assert.equal(run.status, 0);
  }));

test('a folder with recordings on top names the option when the sub-folders one level down hold more', async () => {
  const hint = '⚠️ Sub-folders hold recordings: start with --recursive (-r) to list them too.';
  const cases = [
    [{ 'top.wav': infoLine, '2024/a.wav': infoLine, '2024/b.mp3': infoLine }, true],
    [{ 'top.wav': infoLine, 'bad.wav': 'x', 'old/c.wav': infoLine }, true],
    // Two levels down is not looked at: the hint stays cheap.
    [{ 'top.wav': infoLine, '2024/07/a.wav': infoLine }, false],
    [{ 'top.wav': infoLine, 'notes/readme.txt': '' }, false],
  ];
  for (const [files, hinted] of cases) {
    await inFolder(files, async (dir) => {
      const lines = await runCatalogueLines(dir);
      const afterCount = lines.slice(lines.findIndex((line) => line.startsWith('📁 Found')) + 1).filter((line) => !line.startsWith('⚠️ Skipping'));
      assert.equal(afterCount[0] === hint, hinted, JSON.stringify(Object.keys(files)));
    });
  }
});

test('with --recursive, paths below the folder are listed in byte order with "/" between the parts', () =>
  inFolder({ 'a-b.wav': 'x', 'a/b.wav': 'x', 'a.wav': 'x', 'a/a/z.mp3': 'x', 'B/c.wav': 'x' }, async (dir) => {
    const run = await runToEnd(dir, {}, ['--recursive']);
    assert.equal(
      run.stdout,
      banner +
        '📁 Found 5 audio files\n' +
        '⚠️ Skipping B/c.wav: no valid metadata found\n' +
        '⚠️ Skipping a-b.wav: no valid metadata found\n' +
        '⚠️ Skipping a.wav: no valid metadata found\n' +
        '⚠️ Skipping a/a/z.mp3: no valid metadata found\n' +
        '⚠️ Skipping a/b.wav: no valid metadata found\n' +
        '⚠️ No valid records found.\n',
    );
    // Without the option only the folder's own files count.
    const top = await runToEnd(dir);
    assert.match(top.stdout, /Found 2 audio files\n/);
  }));
