// A very large selection downloaded as one ZIP over HTTP, against reading the
// same files with cat, in alternating rounds:
//   node bench/zip-large.mjs [--files 10] [--gib 1] [--rounds 3]
// The recordings are sparse files (a hole up to the size asked, then the
// metadata, as recorders append it), so ten of a GiB need no disk; reading them costs the
// kernel's zero pages, as a warm page cache would. For each round it prints
// the time to the archive's first byte, the whole download's time and rate,
// and the server's peak resident memory (VmHWM) before the selection and
// during the download, so a memory that grows with the archive shows at once.
// The build is taken from $QUELLIN_BUILD (default build/release).
import { execFileSync } from 'node:child_process';
import { closeSync, ftruncateSync, mkdtempSync, openSync, rmSync, writeFileSync, writeSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { parseArgs } from 'node:util';
import { fetchFrom, signedPath, startServer } from '../tests/support/program.mjs';
import { processStats } from '../tests/support/load_clients.mjs';

const { values } = parseArgs({
  options: {
    files: { type: 'string', default: '10' },
    gib: { type: 'string', default: '1' },
    rounds: { type: 'string', default: '3' },
  },
});
const fileCount = Number(values.files);
const fileBytes = Math.round(Number(values.gib) * 2 ** 30);
const rounds = Number(values.rounds);

const work = mkdtempSync(join(tmpdir(), 'quellin-zip-large-'));
const folder = join(work, 'recordings');
execFileSync('mkdir', ['-p', folder]);
const names = [];
for (let i = 1; i <= fileCount; i++) {
  const name = `call-${String(i).padStart(3, '0')}.wav`;
  const fd = openSync(join(folder, name), 'w');
  const text = Buffer.from(`\n2024/07/25 22:${String(i % 60).padStart(2, '0')}:00|Info|ServerName:SRV1|Card:1|Channel:${i}\n`);
  ftruncateSync(fd, fileBytes - text.length);
  writeSync(fd, text, 0, text.length, fileBytes - text.length);
  closeSync(fd);
  names.push(name);
}

const median = (list) => [...list].sort((a, b) => a - b)[Math.floor(list.length / 2)];
const spread = (list) => `${Math.min(...list).toFixed(2)}–${Math.max(...list).toFixed(2)}`;

// Reads a whole answer with curl (a client far faster than the server, so
// the server's rate is what is timed): the time to its first body byte and
// to its end, in seconds, and its length, checked against Content-Length.
function download(port, path) {
  const out = execFileSync('curl', ['-sS', '--max-time', '3600', '-o', '/dev/null', '-D', '-', '-w',
    '\n%{time_starttransfer} %{time_total} %{size_download} %{http_code}', `http://127.0.0.1:${port}${path}`]).toString();
  const [first, whole, bytes, status] = out.trim().split('\n').at(-1).split(' ');
  const length = Number(out.match(/^content-length: (\d+)/im)?.[1]);
  if (status !== '200' || Number(bytes) !== length) throw new Error(`${path}: ${status}, ${bytes} bytes of ${length}`);
  return { first: Number(first), whole: Number(whole), bytes: Number(bytes) };
}

function catAll() {
  const started = performance.now();
  execFileSync('sh', ['-c', 'cat -- "$@" >/dev/null', 'cat', ...names], { cwd: folder });
  return (performance.now() - started) / 1000;
}

// The first start reads every byte of the recordings.
const server = await startServer(folder, { XDG_DATA_HOME: join(work, 'data') }, [], { startWithinMs: 600000 });
try {
  const before = processStats(server.child.pid).hwmKb;
  const chosen = await fetchFrom(server, '/api/selection', {
    method: 'POST',
    headers: { 'sec-fetch-site': 'same-origin', 'content-type': 'application/json' },
    body: JSON.stringify({ names }),
  });
  if (chosen.status !== 200) throw new Error(`selection: ${chosen.status} ${await chosen.text()}`);
  const { address } = await chosen.json();
  const ours = [];
  const cats = [];
  for (let round = 0; round < rounds; round++) {
    const got = download(server.port, signedPath(server, decodeURIComponent(address)));
    ours.push(got);
    cats.push(catAll());
    console.log(`round ${round + 1}: first byte ${(got.first * 1000).toFixed(1)} ms, ${(got.bytes / 2 ** 30).toFixed(2)} GiB in ` +
      `${got.whole.toFixed(2)} s; cat ${cats.at(-1).toFixed(2)} s; server VmHWM ${(processStats(server.child.pid).hwmKb / 1024).toFixed(1)} MiB`);
  }
  const after = processStats(server.child.pid).hwmKb;
  const wholes = ours.map((o) => o.whole);
  const report = [
    `${fileCount} recordings of ${values.gib} GiB, ${rounds} rounds (medians, spread in brackets)`,
    `ZIP download: first byte ${(median(ours.map((o) => o.first)) * 1000).toFixed(1)} ms, whole ${median(wholes).toFixed(2)} s ` +
      `(${spread(wholes)}), ${(ours[0].bytes / 2 ** 30 / median(wholes)).toFixed(2)} GiB/s`,
    `cat of the same files: ${median(cats).toFixed(2)} s (${spread(cats)}); ratio ${(median(wholes) / median(cats)).toFixed(2)}`,
    `server peak resident memory (VmHWM): ${(before / 1024).toFixed(1)} MiB before the selection, ${(after / 1024).toFixed(1)} MiB after every download`,
  ];
  console.log(report.join('\n'));
  writeFileSync(join(work, 'report.txt'), report.join('\n'));
} finally {
  await server.stop();
  rmSync(work, { recursive: true, force: true });
}
