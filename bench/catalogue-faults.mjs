// The catalogue run on the large folders that are too slow for the test
// suite, timed, with the process's peak memory:
//   node bench/catalogue-faults.mjs [--files 50000] [--out bench/results/catalogue-faults.md]
// A 4 GiB sparse recording with its metadata at the very end (offsets and
// sizes past 32 bits), and a folder of many small recordings, a twentieth of
// them without metadata. The build is taken from $QUELLIN_BUILD (default
// build/release). Exits 1 when a result is wrong.
import assert from 'node:assert/strict';
import { closeSync, mkdirSync, openSync, writeFileSync, writeSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { parseArgs } from 'node:util';
import { once } from 'node:events';
import { makeFolder, redeemTicket, removeFolder, spawnPlayer } from '../tests/support/program.mjs';
import { get } from '../tests/support/raw_http.mjs';
import { processStats } from '../tests/support/load_clients.mjs';

const { values } = parseArgs({
  options: {
    files: { type: 'string', default: '50000' },
    out: { type: 'string', default: 'bench/results/catalogue-faults.md' },
  },
});
const root = resolve(dirname(new URL(import.meta.url).pathname), '..');
const info = (card, second = 0) => `2024/07/25 22:00:${String(second).padStart(2, '0')}|Info|Card:${card}\n`;

// Starts the program in `dir` (no browser: no launcher on the search path)
// and times it until it serves; gives up after five minutes.
async function timedRun(dir, check) {
  const started = performance.now();
  const child = spawnPlayer({ cwd: dir, env: { ...process.env, PATH: '/nonexistent' } });
  const output = { stdout: '' };
  const timer = setTimeout(() => child.kill('SIGKILL'), 300000);
  try {
    const port = await new Promise((resolvePort, reject) => {
      child.stdout.on('data', (d) => {
        output.stdout += d;
        const match = output.stdout.match(/Starting server at http:\/\/127\.0\.0\.1:(\d+)\/#t=([0-9a-f]+)/);
        if (match && output.stdout.includes('files successfully\n')) {
          const address = { port: Number(match[1]), origin: `http://127.0.0.1:${match[1]}` };
          redeemTicket(address, match[2]).then((token) => resolvePort({ ...address, token }), reject);
        }
      });
      child.on('close', (status) => reject(new Error(`exited with ${status}: ${output.stdout}`)));
    });
    const seconds = (performance.now() - started) / 1000;
    const stats = processStats(child.pid);
    await check({ port, output });
    return { seconds, stats };
  } finally {
    clearTimeout(timer);
    child.removeAllListeners('close');
    if (child.exitCode === null && child.signalCode === null) {
      child.kill('SIGTERM');
      await once(child, 'close');
    }
    removeFolder(dir);
  }
}

const rows = [];

{
  const dir = makeFolder();
  const size = 4 * 1024 ** 3;
  const tail = `\n${info(4)}`;
  const fd = openSync(join(dir, 'huge.wav'), 'w');
  writeSync(fd, tail, size - tail.length);
  closeSync(fd);
  const { seconds, stats } = await timedRun(dir, async ({ port }) => {
    const [record] = JSON.parse((await get(port, '/api/records')).text);
    assert.equal(record.Size, size);
    assert.equal(record.Channel, '4');
    const end = await get(port, '/files/huge.wav', { Range: `bytes=-${tail.length}` });
    assert.equal(end.status, 206);
    assert.equal(end.headers['content-range'], `bytes ${size - tail.length}-${size - 1}/${size}`);
    assert.equal(end.text, tail);
  });
  rows.push(`| one 4 GiB sparse recording, metadata at the end | ${seconds.toFixed(1)} s | ${(stats.hwmKb / 1024).toFixed(0)} MiB / ${(stats.rssKb / 1024).toFixed(1)} MiB |`);
}

{
  const count = Number(values.files);
  const dir = makeFolder();
  for (let i = 0; i < count; i += 1) {
    const name = `rec-${String(i).padStart(6, '0')}.wav`;
    writeFileSync(join(dir, name), i % 20 === 7 ? 'RIFF' : `RIFF\n${info(i % 8, i % 60)}`);
  }
  const usable = count - Math.floor((count + 12) / 20);
  const { seconds, stats } = await timedRun(dir, async ({ port, output }) => {
    assert.match(output.stdout, new RegExp(`Processed ${usable} of ${count} files successfully`));
    const records = JSON.parse((await get(port, '/api/records')).text);
    assert.equal(records.length, usable);
  });
  rows.push(`| ${count} small recordings, ${count - usable} without metadata | ${seconds.toFixed(1)} s | ${(stats.hwmKb / 1024).toFixed(0)} MiB / ${(stats.rssKb / 1024).toFixed(1)} MiB |`);
}

const text = [
  `# Catalogue on large folders, ${new Date().toISOString().slice(0, 10)}`,
  '',
  `Build ${process.env.QUELLIN_BUILD ?? 'build/release'}. Time from start until the server listens (catalogue run,`,
  'page filling and both JSON encodings); memory of the serving process afterwards.',
  '',
  '| folder | start to serving | VmHWM / VmRSS |',
  '|---|---|---|',
  ...rows,
  '',
].join('\n');
process.stdout.write(text);
const out = resolve(root, values.out);
mkdirSync(dirname(out), { recursive: true });
writeFileSync(out, text);
