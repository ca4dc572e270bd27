// Links in the recordings folder: one that stays inside is served like any
// file there; one that leads out is served only when the catalogue listed
// that recording (it read a record from it), and is otherwise missing
// however it is asked for, by every route that opens recordings.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { symlinkSync } from 'node:fs';
import { fetchFrom, makeFolder, onWindows, removeFolder, startServer } from '../support/program.mjs';

const recording = (channel) => `2024/07/25 22:00:00|Info|ServerName:SRV1|Card:2|Channel:${channel}\n${'-'.repeat(200)}`;

let dir;
const skip = { skip: onWindows && 'links need privileges on Windows' };

before(() => {
  dir = makeFolder({
    'work/a.wav': recording(1),
    'work/unlisted.wav': 'inside, but no record',
    'work/sub/inner.wav': 'inside a sub-folder, no record',
    'outside/far.wav': recording(2),
    'outside/secret.txt': 'not a recording',
    'outside/deep/linked.wav': recording(3),
    'outside/other/note.txt': 'no recording here',
  });
  if (onWindows) return;
  const work = join(dir, 'work');
  symlinkSync('a.wav', join(work, 'near.wav'));
  symlinkSync('../unlisted.wav', join(work, 'sub', 'up.wav'));
  symlinkSync(join(dir, 'outside', 'far.wav'), join(work, 'far.wav'));
  symlinkSync(join(dir, 'outside', 'secret.txt'), join(work, 'secret.wav'));
  symlinkSync(join(dir, 'outside', 'deep'), join(work, 'linked'));
  symlinkSync(join(dir, 'outside', 'other'), join(work, 'folder.wav'));
});

after(() => {
  if (dir) removeFolder(dir);
});

async function statusesOf(server, routes, name) {
  const statuses = [];
  for (const route of routes) {
    const response = await fetchFrom(server, `/${route}/${encodeURI(name)}`, { redirect: 'manual' });
    await response.arrayBuffer();
    statuses.push(response.status);
  }
  return statuses;
}

// [name, without -r, with -r]: the statuses of /files/, then of /play/ and
// /peaks/ (415: the route got as far as decoding the text these files hold).
const cases = [
  ['a.wav', [200, 415], [200, 415]],
  ['near.wav', [200, 415], [200, 415]], // a link that stays inside
  ['unlisted.wav', [200, 415], [200, 415]], // inside the folder: no record needed
  ['sub/up.wav', [200, 415], [200, 415]],
  ['far.wav', [200, 415], [200, 415]], // a recording out of the folder that the catalogue listed
  ['secret.wav', [404, 404], [404, 404]], // listed, but no record: never read through the link
  ['linked/linked.wav', [404, 404], [200, 415]], // a linked folder is followed with -r only
  ['folder.wav', [404, 404], [404, 404]], // a folder out of the folder: no redirect that tells it is there
];

for (const [args, column] of [[[], 1], [['-r'], 2]]) {
  test(`links out of the folder are served only as the catalogue listed them (${args.join(' ') || 'no options'})`, skip, async () => {
    const server = await startServer(join(dir, 'work'), {}, args);
    try {
      for (const row of cases) {
        const [name] = row;
        const [files, decoded] = row[column];
        assert.deepEqual(await statusesOf(server, ['files', 'play', 'peaks'], name), [files, decoded, decoded], name);
      }
      const served = await fetchFrom(server, '/files/far.wav');
      assert.equal(await served.text(), recording(2));
      const refused = await fetchFrom(server, '/files/secret.wav');
      assert.equal(await refused.text(), '404 page not found\n');
    } finally {
      await server.stop();
    }
  });
}
