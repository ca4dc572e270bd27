// What only Windows does: paths that Windows would read as drives, streams or
// devices are refused, and the page is handed to the default browser through
// rundll32, never through a program of that name among the recordings.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { makeFolder, removeFolder, onWindows, startServer } from '../support/program.mjs';
import { get } from '../support/raw_http.mjs';

const skip = !onWindows && 'Windows only';

// A Windows without winsqlite3.dll (before Windows 10, and Wine) has no notes:
// the program says so in one line, which the checks below leave aside.
const NOTES_OFF = /^⚠️ Notes are off: .*winsqlite3\.dll.*\n/mu;
const ownWarnings = (stderr) => stderr.replace(NOTES_OFF, '');
const recording = '2024/07/25 22:00:00|Info|ServerName:SRV1|Card:2|Channel:5\n';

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

async function until(condition, what) {
  for (let i = 0; i < 200; i += 1) {
    if (condition()) return;
    await sleep(50);
  }
  assert.fail(`timed out waiting for ${what}`);
}

// A file the test can see, as the Windows program names it (Wine maps the
// Unix root to drive Z:).
const windowsPath = (path) => (process.platform === 'win32' ? path : `Z:${path.replaceAll('/', '\\')}`);

test('paths naming a drive, a stream, a backslash or a device get 500', { skip }, async () => {
  await withServer({ 'a.wav': recording, 'sub/x.wav': recording }, {}, async (server) => {
    const refused = [
      '/files/C:/Windows/win.ini.wav',
      '/files/C:x.wav',
      '/files/a.wav:hidden.wav',
      '/files/sub%5Cx.wav',
      '/files/..%5Ca.wav',
      '/files/con.wav',
      '/files/CON.mp3',
      '/files/nul.wav',
      '/files/aux.wav',
      '/files/prn.wav',
      '/files/com1.wav',
      '/files/LPT9.mp3',
      '/files/sub/Com3.wav',
      '/files/con/a.wav',
      '/files/nul.tar.wav',
      '/files/CONIN$.wav',
    ];
    for (const target of refused) {
      const response = await get(server, target);
      assert.equal(response.status, 500, target);
      assert.equal(response.text, '500 Internal Server Error\n', target);
      assert.equal(response.headers['content-type'], 'text/plain; charset=utf-8', target);
      assert.equal(response.headers['x-content-type-options'], 'nosniff', target);
    }
    // Names that merely resemble devices are ordinary names.
    for (const target of ['/files/console.wav', '/files/com10.wav', '/files/nul_.wav']) {
      assert.equal((await get(server, target)).status, 404, target);
    }
    assert.equal((await get(server, '/files/sub/x.wav')).text, recording);
    assert.equal((await get(server, '/files/a.wav')).status, 200);
  });
});

test('start lines in order, then the default browser gets a private page that forwards to the address, through rundll32', { skip }, async () => {
  const notes = makeFolder();
  const opened = join(notes, 'opened.txt');
  const files = { 'a.wav': recording, 'b.wav': recording, 'c.mp3': recording, 'd.wav': 'none', 'e.mp3': 'none' };
  try {
    // The test's Wine prefix routes http addresses and HTML files to a handler
    // that writes them to QUELLIN_OPENED_FILE.
    await withServer(files, { QUELLIN_OPENED_FILE: windowsPath(opened) }, async (server) => {
      const lines = server.output.stdout.split('\n');
      assert.deepEqual(lines.slice(lines.findIndex((line) => line.startsWith('🌐'))), [
        `🌐 Starting server at ${server.url}`,
        '✅ Opened in browser',
        '',
        '✅ Processed 3 of 5 files successfully',
        '',
      ]);
      const written = () => (existsSync(opened) ? readFileSync(opened, 'utf8') : '');
      await until(() => written().endsWith('\n'), 'the forwarding page to reach the handler');
      // The page in the local application data folder, never a ticket or the key.
      const forwarding = written().trim();
      assert.match(forwarding, /\\Quellin\\open-[0-9a-f]{16}\.html$/i);
      assert.doesNotMatch(forwarding, /[0-9a-f]{32}/);
      assert.equal(ownWarnings(server.output.stderr), '');
    });
  } finally {
    removeFolder(notes);
  }
});

test('a rundll32 among the recordings is never started', { skip }, async () => {
  for (const name of ['rundll32.exe', 'RUNDLL32.EXE', 'rundll32.bat', 'rundll32.cmd', 'rundll32.com']) {
    const notes = makeFolder();
    const opened = join(notes, 'opened.txt');
    const marker = join(notes, 'ran.txt');
    const files = { 'a.wav': recording };
    // Were it run, the batch file would leave a marker; the others are no
    // programs at all and would fail with a different message.
    files[name] = name.endsWith('.exe') || name.endsWith('.EXE') || name.endsWith('.com')
      ? 'MZ not a program'
      : `@echo ran>"${windowsPath(marker)}"\r\n`;
    try {
      await withServer(files, { QUELLIN_OPENED_FILE: windowsPath(opened) }, async (server) => {
        await until(() => ownWarnings(server.output.stderr).includes('\n'), 'the warning');
        assert.match(ownWarnings(server.output.stderr), /^⚠️ Could not open browser: .*working folder.*\n$/u, name);
        await sleep(500);
        assert.equal(existsSync(marker), false, `${name} ran`);
        assert.equal(existsSync(opened), false, `${name}: the browser was opened anyway`);
        assert.equal((await get(server, '/')).status, 200);
      });
    } finally {
      removeFolder(notes);
    }
  }
});

test('a second server on a taken port moves on and says so in one line', { skip }, async () => {
  // Windows reports a taken port with its own error code; the move to a
  // random port depends on recognising it.
  await withServer({ 'a.wav': recording }, {}, async (first) => {
    await withServer({ 'a.wav': recording }, { PORT: String(first.port) }, async (second) => {
      assert.notEqual(second.port, first.port);
      assert.equal(ownWarnings(second.output.stderr), '');
      assert.match(second.output.stdout, new RegExp(`\nport ${first.port} is busy; using ${second.port}\n🌐 `, 'u'));
      assert.equal((await get(second, '/')).status, 200);
    });
  });
});
