// The catalogue run on folders no recorder would write: many files, names
// with every byte, links that lead nowhere or in circles, devices and pipes.
// The run always finishes, gives each bad file one skip line and serves the
// rest. (A 4 GiB sparse recording takes too long here: bench/catalogue-faults.mjs.)
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import { closeSync, mkdirSync, openSync, symlinkSync, writeFileSync, writeSync } from 'node:fs';
import { join } from 'node:path';
import { makeFolder, onWindows, playerPath, redeemTicket, removeFolder, sanitizedBuild, startServer } from '../support/program.mjs';
import { get } from '../support/raw_http.mjs';

const infoLine = (card, seconds = 0) =>
  `${new Date(Date.UTC(2024, 6, 25, 22, 0, seconds)).toISOString().slice(0, 19).replace('T', ' ').replaceAll('-', '/')}` +
  `|Info|Card:${card}\n`;

async function serving(dir, body) {
  const server = await startServer(dir);
  try {
    return await body(server);
  } finally {
    await server.stop();
    removeFolder(dir);
  }
}

function skipLines(stdout) {
  return stdout.split('\n').filter((line) => line.startsWith('⚠️ Skipping'));
}

// Console output stays valid UTF-8 with one line per message.
function assertCleanConsole(stdout) {
  assert.doesNotMatch(stdout, /\uFFFD/);
  assert.doesNotMatch(stdout, /[\x00-\x09\x0b-\x1f\x7f]/);
}

test('a folder of 10,000 recordings is catalogued in full and served', async () => {
  const dir = makeFolder();
  for (let i = 0; i < 10000; i += 1) {
    const name = `rec-${String(i).padStart(5, '0')}.wav`;
    writeFileSync(join(dir, name), i % 20 === 7 ? 'RIFF' : `RIFF\n${infoLine(i % 8, i % 60)}`);
  }
  await serving(dir, async ({ output, ...server }) => {
    assert.match(output.stdout, /📁 Found 10000 audio files\n/);
    assert.equal(skipLines(output.stdout).length, 500);
    assert.match(output.stdout, /✅ Processed 9500 of 10000 files successfully\n/);
    const records = JSON.parse((await get(server, '/api/records')).text);
    assert.equal(records.length, 9500);
    assert.ok(records.every((r, i) => i === 0 || records[i - 1].Timestamp >= r.Timestamp));
    assert.equal((await get(server, '/files/rec-09999.wav')).status, 200);
  });
});

test('names with every byte a file name can hold: one skip line each, the rest served', { skip: onWindows && 'Windows names are UTF-16 text' }, async () => {
  const dir = makeFolder();
  const bad = new Set([0x0a, 0x0d, 0x1b, 0x20, 0x25, 0x7f, 0x80, 0x9b, 0xc2, 0xff]);
  const names = [];
  for (let byte = 1; byte < 256; byte += 1) {
    if (byte === 0x2f) continue; // "/" separates folder names
    const name = Buffer.concat([Buffer.from('n'), Buffer.from([byte]), Buffer.from('.wav')]);
    const path = Buffer.concat([Buffer.from(`${dir}/`), name]);
    writeFileSync(path, bad.has(byte) ? 'no metadata' : `x\n${infoLine(byte)}`);
    names.push(name);
  }
  await serving(dir, async ({ output, ...server }) => {
    assertCleanConsole(output.stdout);
    const skips = skipLines(output.stdout);
    assert.equal(skips.length, bad.size);
    for (const line of skips) assert.match(line, /^⚠️ Skipping n.*\.wav: no valid metadata found$/);
    assert.ok(skips.includes('⚠️ Skipping n\\x0a.wav: no valid metadata found'), skips.join('\n'));
    assert.match(output.stdout, new RegExp(`Processed ${names.length - bad.size} of ${names.length} files`));
    for (const name of names) {
      const encoded = [...name].map((b) => `%${b.toString(16).padStart(2, '0')}`).join('');
      const response = await get(server, `/files/${encoded}`);
      assert.equal(response.status, 200, encoded);
      assert.equal(response.text, bad.has(name[1]) ? 'no metadata' : `x\n${infoLine(name[1])}`, encoded);
    }
  });
});

test('links in a circle or to nowhere, devices, pipes and folders do not stop the run', { skip: onWindows && 'symbolic links, devices and pipes' }, async () => {
  const dir = makeFolder({ 'good.wav': infoLine(1) });
  symlinkSync('loop2.wav', join(dir, 'loop1.wav'));
  symlinkSync('loop1.wav', join(dir, 'loop2.wav'));
  symlinkSync('nowhere', join(dir, 'dangling.wav'));
  symlinkSync('/dev/zero', join(dir, 'zero.wav'));
  mkdirSync(join(dir, 'folder.wav'));
  symlinkSync('folder.wav', join(dir, 'folderlink.mp3'));
  const fifo = spawnSync('mkfifo', [join(dir, 'pipe.wav')]);
  assert.equal(fifo.status, 0, 'mkfifo');
  await serving(dir, async ({ output, ...server }) => {
    assertCleanConsole(output.stdout);
    assert.deepEqual(skipLines(output.stdout), [
      '⚠️ Skipping dangling.wav: failed to read file: open dangling.wav: No such file or directory',
      '⚠️ Skipping folderlink.mp3: failed to read file: read folderlink.mp3: Is a directory',
      '⚠️ Skipping loop1.wav: failed to read file: open loop1.wav: Too many levels of symbolic links',
      '⚠️ Skipping loop2.wav: failed to read file: open loop2.wav: Too many levels of symbolic links',
      '⚠️ Skipping pipe.wav: no valid metadata found',
      '⚠️ Skipping zero.wav: failed to read file: read zero.wav: not a regular file',
    ]);
    assert.match(output.stdout, /Processed 1 of 7 files successfully/);
    assert.equal((await get(server, '/files/good.wav')).text, infoLine(1));
  });
});

test('a recording larger than the memory the program may use is read in pieces', {
  skip: (onWindows && 'ulimit') || (sanitizedBuild && 'a sanitized build cannot run under an address-space limit'),
}, async () => {
  const dir = makeFolder({ 'small.wav': infoLine(1) });
  const size = 512 * 1024 ** 2;
  const tail = `\n${infoLine(4)}`;
  const fd = openSync(join(dir, 'huge.wav'), 'w');
  writeSync(fd, tail, size - tail.length);
  closeSync(fd);
  try {
    // 300 MB of address space: neither mapping the file nor holding it fits.
    const child = spawn('/bin/sh', ['-c', 'ulimit -v 300000 && exec "$0"', playerPath], {
      cwd: dir,
      env: { ...process.env, PATH: '/nonexistent', XDG_CONFIG_HOME: join(dir, 'config'), XDG_CACHE_HOME: join(dir, 'cache') },
    });
    let stdout = '';
    let stderr = '';
    child.stderr.on('data', (d) => (stderr += d));
    const server = await new Promise((resolveServer, reject) => {
      child.stdout.on('data', (d) => {
        stdout += d;
        const match = stdout.match(/Starting server at http:\/\/127\.0\.0\.1:(\d+)\/#t=([0-9a-f]+)/);
        if (match && stdout.includes('files successfully\n')) {
          const address = { port: Number(match[1]), origin: `http://127.0.0.1:${match[1]}` };
          redeemTicket(address, match[2]).then((token) => resolveServer({ ...address, token }), reject);
        }
      });
      child.on('close', (status) => reject(new Error(`exited with ${status}: ${stdout} ${stderr}`)));
    });
    try {
      assert.match(stdout, /Processed 2 of 2 files successfully/);
      const records = JSON.parse((await get(server, '/api/records')).text);
      const huge = records.find((r) => r.Filename === 'huge.wav');
      assert.equal(huge.Size, size);
      assert.equal(huge.Channel, '4');
    } finally {
      child.removeAllListeners('close');
      child.kill('SIGKILL');
    }
  } finally {
    removeFolder(dir);
  }
});
