// Load and hostile clients against the real program serving a folder of sample
// recordings, on 127.0.0.1 only, for a bounded time:
//   node bench/load.mjs [--seconds 20] [--connections 100] [--count 40]
//                       [--file-bytes 1000000] [--out bench/results/load.md]
// The build is taken from $QUELLIN_BUILD (default build/release). First a
// clean phase measures the throughput of well-formed traffic alone, then the
// same traffic runs beside vanishing, crawling and malformed clients. Every
// answer is checked against the files on disk. Prints the numbers, writes them
// as Markdown to --out, and exits 1 when a well-formed request failed, a
// malformed one was not refused, threads or descriptors were left behind, or
// the server stopped answering.
import { execFileSync } from 'node:child_process';
import { mkdirSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import net from 'node:net';
import { dirname, join, resolve } from 'node:path';
import { parseArgs } from 'node:util';
import { makeFolder, removeFolder, samplePath, startServer } from '../tests/support/program.mjs';
import { get } from '../tests/web/raw_http.mjs';
import {
  crawlingClients,
  malformedLoad,
  processStats,
  settle,
  vanishingClients,
  wellFormedLoad,
} from '../tests/web/load_clients.mjs';

const { values } = parseArgs({
  options: {
    seconds: { type: 'string', default: '20' },
    connections: { type: 'string', default: '100' },
    count: { type: 'string', default: '40' },
    'file-bytes': { type: 'string', default: '1000000' },
    out: { type: 'string', default: 'bench/results/load.md' },
  },
});
const seconds = Number(values.seconds);
const connections = Number(values.connections);
const root = resolve(dirname(new URL(import.meta.url).pathname), '..');

const dir = makeFolder();
execFileSync(samplePath, [dir, '--count', values.count, '--file-bytes', values['file-bytes']]);
const files = {};
for (const name of readdirSync(dir)) {
  if (name.endsWith('.wav') || name.endsWith('.mp3')) files[name] = readFileSync(join(dir, name));
}
// Larger than the socket buffers, so crawling readers really hold a sender.
const biggest = 'crawl-target.wav';
writeFileSync(join(dir, biggest), Buffer.concat([Buffer.from('2024/07/25 22:00:00|Info|Card:9\n'), Buffer.alloc(64 << 20)]));

const server = await startServer(dir);
const pid = server.child.pid;
const kb = (value) => `${(value / 1024).toFixed(1)} MiB`;
let exitStatus = 0;
const problems = [];

try {
  // Warm up (page cache, allocator, the client's JIT) so both phases start alike.
  const initial = processStats(pid);
  await wellFormedLoad({ port: server.port, files, connections, durationMs: 1000, seed: 3 });
  const start = await settle(pid, initial);
  const rssSeries = [];
  const seriesTimer = setInterval(() => rssSeries.push(processStats(pid).rssKb), 2000);

  // Peak memory and threads while the clients run.
  let peak = { ...start };
  const sampler = setInterval(() => {
    const now = processStats(pid);
    peak = {
      rssKb: Math.max(peak.rssKb, now.rssKb),
      hwmKb: now.hwmKb,
      threads: Math.max(peak.threads, now.threads),
      fds: Math.max(peak.fds, now.fds),
    };
  }, 200);

  const cleanMs = Math.max(2000, (seconds * 1000) / 2);
  const clean = await wellFormedLoad({ port: server.port, files, connections, durationMs: cleanMs, seed: 1 });
  const afterClean = processStats(pid);

  const hostileMs = seconds * 1000;
  const slowMs = Math.min(hostileMs, 8000);
  const [mixed, vanished, crawled, malformed] = await Promise.all([
    wellFormedLoad({ port: server.port, files, connections, durationMs: hostileMs, seed: 2 }),
    vanishingClients({ port: server.port, path: `/files/${biggest}`, durationMs: hostileMs }),
    crawlingClients({ port: server.port, path: `/files/${biggest}`, durationMs: slowMs, readers: 4, senders: 4 }),
    malformedLoad({ port: server.port, durationMs: hostileMs }),
  ]);
  clearInterval(sampler);
  clearInterval(seriesTimer);

  // A thousand connections that send half a request and wait: each holds a
  // thread, none may delay a new client.
  const held = [];
  for (let i = 0; i < 1000; i += 1) {
    const socket = net.connect(server.port, '127.0.0.1');
    socket.on('error', () => {});
    socket.write(`GET / HTTP/1.1\r\nHost: 127.0.0.1:${server.port}\r\n`);
    held.push(socket);
  }
  await new Promise((resolveWait) => setTimeout(resolveWait, 2000));
  const flooded = processStats(pid);
  const floodStart = performance.now();
  const floodAnswer = await get(server.port, '/api/records');
  const floodMs = performance.now() - floodStart;
  if (floodAnswer.status !== 200) problems.push(`status ${floodAnswer.status} while 1000 connections were held`);
  for (const socket of held) socket.destroy();

  const settled = await settle(pid, start);
  const stillServing = (await get(server.port, '/api/records')).status === 200;

  const cleanRate = clean.requests / (cleanMs / 1000);
  const mixedRate = mixed.requests / (hostileMs / 1000);
  const failures = [...clean.failures, ...mixed.failures];
  if (failures.length > 0) problems.push(`${failures.length} well-formed requests failed, e.g. ${failures[0]}`);
  if (malformed.failures.length > 0) problems.push(`malformed requests not refused: ${malformed.failures[0]}`);
  if (settled.threads > start.threads) problems.push(`threads ${start.threads} -> ${settled.threads}`);
  if (settled.fds > start.fds) problems.push(`descriptors ${start.fds} -> ${settled.fds}`);
  if (!stillServing) problems.push('not serving after the run');

  const totalBytes = Object.values(files).reduce((sum, bytes) => sum + bytes.length, 0);
  const lines = [
    `# Load and hostile clients, ${new Date().toISOString().slice(0, 10)}`,
    '',
    `Build ${process.env.QUELLIN_BUILD ?? 'build/release'}; ${Object.keys(files).length} sample recordings ` +
      `(${kb(totalBytes / 1024)} in all); ${connections} kept-alive connections; 127.0.0.1 only.`,
    '',
    '| measure | value |',
    '|---|---|',
    `| clean phase: well-formed requests | ${clean.requests} in ${(cleanMs / 1000).toFixed(1)} s (${cleanRate.toFixed(0)}/s), p50 ${clean.p50.toFixed(1)} ms, p99 ${clean.p99.toFixed(1)} ms |`,
    `| hostile phase: well-formed requests | ${mixed.requests} in ${seconds} s (${mixedRate.toFixed(0)}/s), p50 ${mixed.p50.toFixed(1)} ms, p99 ${mixed.p99.toFixed(1)} ms |`,
    `| throughput beside hostile clients / clean | ${(mixedRate / cleanRate).toFixed(2)} |`,
    `| mix (hostile phase) | ${Object.entries(mixed.counts).map(([k, v]) => `${k} ${v}`).join(', ')} |`,
    `| failed well-formed requests | ${failures.length} |`,
    `| 64 MiB downloads abandoned at the first bytes or before | ${vanished} |`,
    `| crawling clients (64 MiB download) | ${crawled.readers} reading 1 byte/s, ${crawled.senders} sending 1 byte/s, for ${slowMs / 1000} s |`,
    `| malformed requests | ${Object.entries(malformed.outcomes).map(([k, v]) => `${k}: ${v}`).join(', ')}; not refused: ${malformed.failures.length} |`,
    `| VmRSS at start / after clean phase / peak / after the run | ${kb(start.rssKb)} / ${kb(afterClean.rssKb)} / ${kb(peak.rssKb)} / ${kb(settled.rssKb)} |`,
    `| VmRSS every 2 s during both phases | ${rssSeries.map((v) => (v / 1024).toFixed(0)).join(', ')} MiB |`,
    `| VmHWM at the end (the kernel updates it lazily) | ${kb(settled.hwmKb)} |`,
    `| threads before / peak / after | ${start.threads} / ${peak.threads} / ${settled.threads} |`,
    `| open descriptors before / peak / after | ${start.fds} / ${peak.fds} / ${settled.fds} |`,
    `| 1000 held half-requests: threads / descriptors / VmRSS; a new request's time | ${flooded.threads} / ${flooded.fds} / ${kb(flooded.rssKb)}; ${floodMs.toFixed(1)} ms |`,
    `| still serving after the run | ${stillServing ? 'yes' : 'NO'} |`,
  ];
  const text = `${lines.join('\n')}\n`;
  process.stdout.write(text);
  if (problems.length > 0) {
    process.stdout.write(`\nPROBLEMS:\n${problems.join('\n')}\n`);
    exitStatus = 1;
  }
  const out = resolve(root, values.out);
  mkdirSync(dirname(out), { recursive: true });
  writeFileSync(out, text);
} finally {
  await server.stop();
  removeFolder(dir);
}
process.exit(exitStatus);
