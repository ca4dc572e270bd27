// The catalogue index across runs: whatever changed in the folder between two
// starts, the second start gives exactly what a start without the index gives.
import { test as nodeTest } from 'node:test';
import assert from 'node:assert/strict';
import {
  appendFileSync, mkdtempSync, readdirSync, readFileSync, renameSync, rmSync, statSync, symlinkSync,
  truncateSync, unlinkSync, utimesSync, writeFileSync,
} from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { makeFolder, onWindows, viaRunner, removeFolder, startServer, fetchFrom } from '../support/program.mjs';

// Under Wine the program keeps its index in the %LOCALAPPDATA% that Wine
// sets itself, not in the folder these tests hand it, so they cannot look at it.
const test = viaRunner
  ? (name, ...rest) => nodeTest(name, { skip: 'Wine chooses %LOCALAPPDATA% itself' }, rest.at(-1))
  : nodeTest;

// Date and Time come from the Info line, so they depend on the zone.
function call(number, hour = '22:00:00', card = 2) {
  return `RIFF....WAVE\n-CID: ${number}\n2024/07/25 ${hour}|Info|ServerName:SRV1|Card:${card}|Channel:5\n`;
}
const tehran = '<+0330>-03:30';
const anHourAgo = new Date(Date.now() - 3600 * 1000);

function cacheFolder() {
  return mkdtempSync(join(tmpdir(), 'quellin-cache-'));
}

function indexFiles(cache) {
  const folder = join(cache, 'quellin');
  try {
    return readdirSync(folder).filter((name) => name.endsWith('.index')).map((name) => join(folder, name));
  } catch {
    return [];
  }
}

// One start: the catalogue's console lines and the records served.
async function start(dir, cache, { tz = 'UTC', args = [] } = {}) {
  const server = await startServer(dir, { XDG_CACHE_HOME: cache, TZ: tz }, args);
  try {
    const response = await fetchFrom(server, `/api/records`);
    const records = await response.json();
    // The port may differ between starts; everything else must not.
    const lines = server.output.stdout.split('\n')
      .filter((line) => !line.startsWith('🌐 Starting server') && !/^port \d+ is busy; using \d+$/.test(line));
    return { lines, records };
  } finally {
    await server.stop();
  }
}

// A file's status times are trusted only some moments after its last change.
const settle = () => sleep(250);

// FNV-1a over 64 bits, as the index's checksum.
function checksum(bytes) {
  let hash = 0xcbf29ce484222325n;
  for (const byte of bytes) {
    hash ^= BigInt(byte);
    hash = (hash * 0x100000001b3n) & 0xffffffffffffffffn;
  }
  return hash;
}

// Rewrites an index file with `edit` applied to its body, checksum and length
// made right again.
function rewriteIndex(path, edit) {
  const bytes = readFileSync(path);
  const body = edit(Buffer.from(bytes.subarray(28)));
  const header = Buffer.from(bytes.subarray(0, 28));
  header.writeBigUInt64LE(BigInt(body.length), 12);
  header.writeBigUInt64LE(checksum(body), 20);
  writeFileSync(path, Buffer.concat([header, body]));
}

const changes = [
  { what: 'nothing', change() {} },
  {
    what: 'touched',
    change(dir) {
      utimesSync(join(dir, 'a.wav'), new Date(), new Date());
    },
  },
  {
    what: 'grown',
    change(dir) {
      appendFileSync(join(dir, 'a.wav'), '2024/07/25 22:10:00|Stop|\n');
    },
  },
  {
    what: 'shrunk',
    change(dir) {
      truncateSync(join(dir, 'a.wav'), 20);
    },
  },
  {
    what: 'replaced in place by other bytes of the same size and time',
    change(dir) {
      const path = join(dir, 'a.wav');
      const before = statSync(path);
      writeFileSync(path, call('0999999999'));
      utimesSync(path, before.atime, before.mtime);
    },
  },
  {
    what: 'replaced by another file of the same size and time',
    change(dir) {
      const path = join(dir, 'a.wav');
      const other = join(dir, 'other.tmp');
      writeFileSync(other, call('0999999999'));
      const before = statSync(path);
      utimesSync(other, before.atime, before.mtime);
      renameSync(other, path);
    },
  },
  {
    what: 'renamed',
    change(dir) {
      renameSync(join(dir, 'a.wav'), join(dir, 'c.wav'));
    },
  },
  {
    what: 'deleted',
    change(dir) {
      unlinkSync(join(dir, 'b.mp3'));
    },
  },
  {
    what: 'added',
    change(dir) {
      writeFileSync(join(dir, 'd.wav'), call('0955555555', '21:00:00'));
      writeFileSync(join(dir, 'e.wav'), 'no metadata');
    },
  },
  {
    what: 'link target changed',
    skip: onWindows && 'symbolic links',
    change(dir) {
      unlinkSync(join(dir, 'link.wav'));
      symlinkSync('target-2.bin', join(dir, 'link.wav'));
    },
  },
  {
    what: 'zone changed',
    tz: tehran,
    change() {},
  },
  {
    what: 'index cut short',
    change(dir, cache) {
      for (const path of indexFiles(cache)) truncateSync(path, statSync(path).size >> 1);
    },
  },
  {
    what: 'index with one byte changed',
    change(dir, cache) {
      for (const path of indexFiles(cache)) {
        const bytes = readFileSync(path);
        bytes[bytes.length - 3] ^= 0x20;
        writeFileSync(path, bytes);
      }
    },
  },
  {
    what: 'index of another version',
    change(dir, cache) {
      for (const path of indexFiles(cache)) {
        const bytes = readFileSync(path);
        bytes[8] += 1;
        writeFileSync(path, bytes);
      }
    },
  },
  {
    what: 'index replaced by other bytes',
    change(dir, cache) {
      for (const path of indexFiles(cache)) writeFileSync(path, '[{"Timestamp":1}]');
    },
  },
];

for (const { what, change, tz = 'UTC', skip } of changes) {
  test(`index after a change between starts: ${what}`, { skip }, async () => {
    const dir = makeFolder({
      'a.wav': call('0911111111', '22:00:00'),
      'b.mp3': call('0922222222', '23:30:00', 3),
      'empty.wav': 'nothing here',
      'target-1.bin': call('0933333333', '20:00:00'),
      'target-2.bin': call('0944444444', '20:00:01'),
    });
    const cache = cacheFolder();
    try {
      if (!onWindows) symlinkSync('target-1.bin', join(dir, 'link.wav'));
      for (const name of readdirSync(dir)) utimesSync(join(dir, name), anHourAgo, anHourAgo);
      await settle();
      await start(dir, cache);
      assert.equal(indexFiles(cache).length, 1);
      change(dir, cache);
      const indexed = await start(dir, cache, { tz });
      const full = await start(dir, cacheFolder(), { tz, args: ['--no-index'] });
      assert.deepEqual(indexed.lines, full.lines);
      assert.deepEqual(indexed.records, full.records);
      // The next start reads a sound index again.
      await settle();
      const again = await start(dir, cache, { tz });
      assert.deepEqual(again.records, full.records);
    } finally {
      removeFolder(dir);
      rmSync(cache, { recursive: true, force: true });
    }
  });
}

test('an entry whose file is unchanged is taken as it stands, without reading the file', async () => {
  const dir = makeFolder({ 'a.wav': call('0911111111') });
  const cache = cacheFolder();
  try {
    await settle();
    const first = await start(dir, cache);
    assert.equal(first.records[0].Channel, 'SRV1 2 (Channel 5)');
    const [path] = indexFiles(cache);
    rewriteIndex(path, (body) => Buffer.from(body.toString('latin1').replace('SRV1 2', 'SRV9 2'), 'latin1'));
    const second = await start(dir, cache);
    assert.equal(second.records[0].Channel, 'SRV9 2 (Channel 5)');
    // The same edit with a wrong checksum: the index is not trusted.
    const bytes = readFileSync(path);
    bytes[20] ^= 1;
    writeFileSync(path, bytes);
    const third = await start(dir, cache);
    assert.equal(third.records[0].Channel, 'SRV1 2 (Channel 5)');
  } finally {
    removeFolder(dir);
    rmSync(cache, { recursive: true, force: true });
  }
});

test('with sub-folders, each file takes its own entry, in a top-only start as in a recursive one', async () => {
  // "a.wav" < "a/b.wav" < "a0.wav" in byte order: the top folder's names and
  // the sub-folders' interleave in the index.
  const dir = makeFolder({
    'a.wav': call('0911111111', '20:00:00'),
    'a/b.wav': call('0922222222', '21:00:00'),
    'a0.wav': call('0933333333', '22:00:00'),
    'sub/z.wav': call('0944444444', '23:00:00'),
    'zz.wav': 'no metadata',
  });
  const cache = cacheFolder();
  const channels = ({ records }) => records.map((record) => `${record.Filename} ${record.Channel}`);
  try {
    for (const name of ['a.wav', 'a/b.wav', 'a0.wav', 'sub/z.wav', 'zz.wav']) {
      utimesSync(join(dir, name), anHourAgo, anHourAgo);
    }
    await settle();
    await start(dir, cache, { args: ['--recursive'] });
    const [path] = indexFiles(cache);
    rewriteIndex(path, (body) => Buffer.from(body.toString('latin1').replaceAll('SRV1', 'SRV9'), 'latin1'));
    for (const args of [[], ['--recursive']]) {
      const indexed = await start(dir, cache, { args });
      const full = await start(dir, cacheFolder(), { args: [...args, '--no-index'] });
      assert.deepEqual(indexed.lines, full.lines, args.join(' '));
      assert.deepEqual(channels(indexed), channels(full).map((line) => line.replace('SRV1', 'SRV9')), args.join(' '));
    }
  } finally {
    removeFolder(dir);
    rmSync(cache, { recursive: true, force: true });
  }
});

test('an index from another folder is not used', async () => {
  const one = makeFolder({ 'a.wav': call('0911111111') });
  const two = makeFolder({ 'a.wav': call('0922222222') });
  const cache = cacheFolder();
  try {
    for (const dir of [one, two]) utimesSync(join(dir, 'a.wav'), anHourAgo, anHourAgo);
    await settle();
    await start(one, cache);
    await start(two, cache);
    const [first, second] = indexFiles(cache);
    // Each folder's index under the other's name.
    const bytes = readFileSync(first);
    writeFileSync(first, readFileSync(second));
    writeFileSync(second, bytes);
    assert.equal((await start(one, cache)).records[0].CallerNumber, '۰۹۱۱۱۱۱۱۱۱');
    assert.equal((await start(two, cache)).records[0].CallerNumber, '۰۹۲۲۲۲۲۲۲۲');
  } finally {
    removeFolder(one);
    removeFolder(two);
    rmSync(cache, { recursive: true, force: true });
  }
});

test('the index is private, and written only when something changed', { skip: onWindows && 'file modes' }, async () => {
  const dir = makeFolder({ 'a.wav': call('0911111111'), 'b.wav': 'no metadata' });
  const cache = cacheFolder();
  try {
    await settle();
    await start(dir, cache);
    const [path] = indexFiles(cache);
    assert.equal(statSync(path).mode & 0o777, 0o600);
    const written = statSync(path, { bigint: true });
    await start(dir, cache);
    const after = statSync(path, { bigint: true });
    assert.equal(after.mtimeNs, written.mtimeNs);
    assert.equal(after.ino, written.ino);
    writeFileSync(join(dir, 'c.wav'), call('0933333333'));
    await settle();
    await start(dir, cache);
    assert.notEqual(statSync(path, { bigint: true }).ino, written.ino);
  } finally {
    removeFolder(dir);
    rmSync(cache, { recursive: true, force: true });
  }
});

test('--no-index reads every file and writes nothing', async () => {
  const dir = makeFolder({ 'a.wav': call('0911111111') });
  const cache = cacheFolder();
  try {
    await settle();
    const run = await start(dir, cache, { args: ['--no-index'] });
    assert.equal(run.records.length, 1);
    assert.deepEqual(indexFiles(cache), []);
  } finally {
    removeFolder(dir);
    rmSync(cache, { recursive: true, force: true });
  }
});

test('without a usable cache folder every record is still there', async () => {
  const dir = makeFolder({ 'a.wav': call('0911111111') });
  const cache = cacheFolder();
  const file = join(cache, 'not-a-folder');
  writeFileSync(file, '');
  try {
    const run = await start(dir, file);
    assert.equal(run.records.length, 1);
  } finally {
    removeFolder(dir);
    rmSync(cache, { recursive: true, force: true });
  }
});
