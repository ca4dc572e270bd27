// Load and hostile clients against the real program serving a folder of sample
// recordings, on 127.0.0.1 only, for a bounded time:
//   node bench/load.mjs [--seconds 20] [--connections 100] [--count 40]
//                       [--file-bytes 1000000] [--out bench/results/load.md]
//                       [--idle 3000] [--slow 1000] [--readers 300] [--siege-seconds 30]
// The build is taken from $QUELLIN_BUILD (default build/release). First a
// clean phase measures the throughput of well-formed traffic alone, then the
// same traffic runs beside vanishing, crawling and malformed clients. Every
// answer is checked against the files on disk. Then a siege: thousands of
// connections that stay idle, send their request head a byte at a time or
// stop reading a download, each reconnecting when the server drops it, while
// a fresh request is made every 200 ms; each must be answered within a
// second, and threads, descriptors and memory must stay bounded. Prints the numbers, writes them
// as Markdown to --out, and exits 1 when a well-formed request failed, a
// malformed one was not refused, threads or descriptors were left behind, or
// the server stopped answering.
import { execFileSync } from 'node:child_process';
import { mkdirSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import net from 'node:net';
import { dirname, join, resolve } from 'node:path';
import { parseArgs } from 'node:util';
import { Worker, isMainThread, parentPort, workerData } from 'node:worker_threads';
import { makeFolder, removeFolder, samplePath, startServer } from '../tests/support/program.mjs';
import { get } from '../tests/support/raw_http.mjs';
import {
  crawlingClients,
  malformedLoad,
  processStats,
  settle,
  vanishingClients,
  wellFormedLoad,
} from '../tests/support/load_clients.mjs';

// Hostile connections that come back a second after the server drops them,
// run in a worker thread of their own so that the prober here, which times a
// fresh request every 200 ms, is not slowed by the attackers' event loop.
// Peak resident memory is the kernel's own high-water mark (VmHWM), which no
// sampling can miss; writing 5 to clear_refs starts it again from the
// current resident size, so that each phase reports its own peak.
function restartPeakMemory(pid) {
  writeFileSync(`/proc/${pid}/clear_refs`, '5');
}

async function siege({ server, path, idle, slow, readers, durationMs }) {
  const worker = new Worker(new URL(import.meta.url), {
    workerData: { port: server.port, token: server.token, path, idle, slow, readers, durationMs },
  });
  const counts = new Promise((resolveCounts, reject) => {
    worker.once('message', resolveCounts);
    worker.once('error', reject);
  });
  const end = Date.now() + durationMs;
  const probes = [];
  restartPeakMemory(server.child.pid);
  let peak = processStats(server.child.pid);
  let peakTcpPages = 0;
  const tcpPages = () => Number(readFileSync('/proc/net/sockstat', 'utf8').match(/^TCP:.* mem (\d+)/m)?.[1] ?? 0);
  await new Promise((resolveWait) => setTimeout(resolveWait, 1000)); // the attackers connect first
  while (Date.now() < end) {
    const started = performance.now();
    let status;
    try {
      status = (await get(server, '/api/records')).status ?? 'closed unanswered';
    } catch (error) {
      status = error.message.slice(0, 40);
    }
    probes.push({ status, ms: performance.now() - started });
    const now = processStats(server.child.pid);
    peak = {
      threads: Math.max(peak.threads, now.threads),
      fds: Math.max(peak.fds, now.fds),
      hwmKb: now.hwmKb,
    };
    peakTcpPages = Math.max(peakTcpPages, tcpPages());
    await new Promise((resolveWait) => setTimeout(resolveWait, 200));
  }
  const { opened, dropped } = await counts;
  const times = probes.map((probe) => probe.ms).sort((a, b) => a - b);
  return {
    opened,
    dropped,
    probes,
    peak,
    peakTcpPages,
    slowestMs: times.at(-1) ?? 0,
    medianMs: times[Math.floor(times.length / 2)] ?? 0,
  };
}

// The attackers' side of the siege, in the worker.
async function runAttackers({ port, token, path, idle, slow, readers, durationMs }) {
  const end = Date.now() + durationMs;
  const host = `Host: 127.0.0.1:${port}\r\nAuthorization: Bearer ${token}`;
  let opened = 0;
  let dropped = 0;
  const timers = new Set();
  const sockets = new Set();
  function attacker(kind) {
    if (Date.now() >= end) return;
    const socket = net.connect(port, '127.0.0.1');
    opened += 1;
    sockets.add(socket);
    socket.on('error', () => {});
    socket.on('connect', () => {
      if (kind === 'reader') {
        socket.pause();
        socket.write(`GET ${path} HTTP/1.1\r\n${host}\r\n\r\n`);
      } else if (kind === 'slow') {
        const head = `GET /api/records HTTP/1.1\r\n${host}\r\n\r\n`;
        let at = 0;
        const timer = setInterval(() => {
          if (at < head.length && !socket.destroyed) socket.write(head[at++]);
        }, 2000);
        timers.add(timer);
        socket.on('close', () => {
          clearInterval(timer);
          timers.delete(timer);
        });
      }
    });
    socket.on('close', () => {
      sockets.delete(socket);
      if (Date.now() >= end) return;
      dropped += 1;
      const timer = setTimeout(() => {
        timers.delete(timer);
        attacker(kind);
      }, 1000);
      timers.add(timer);
    });
  }
  for (const [kind, count] of [['idle', idle], ['slow', slow], ['reader', readers]]) {
    for (let i = 0; i < count; i += 1) attacker(kind);
  }
  await new Promise((resolveWait) => setTimeout(resolveWait, Math.max(0, end - Date.now())));
  for (const timer of timers) clearTimeout(timer);
  for (const socket of sockets) socket.destroy();
  return { opened, dropped };
}

if (!isMainThread) {
  parentPort.postMessage(await runAttackers(workerData));
  process.exit(0);
}

const { values } = parseArgs({
  options: {
    seconds: { type: 'string', default: '20' },
    connections: { type: 'string', default: '100' },
    count: { type: 'string', default: '40' },
    'file-bytes': { type: 'string', default: '1000000' },
    out: { type: 'string', default: 'bench/results/load.md' },
    idle: { type: 'string', default: '3000' },
    slow: { type: 'string', default: '1000' },
    readers: { type: 'string', default: '300' },
    'siege-seconds': { type: 'string', default: '30' },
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
const { token } = server;
const kb = (value) => `${(value / 1024).toFixed(1)} MiB`;
let exitStatus = 0;
const problems = [];

try {
  // Warm up (page cache, allocator, the client's JIT) so both phases start alike.
  const initial = processStats(pid);
  await wellFormedLoad({ port: server.port, token, files, connections, durationMs: 1000, seed: 3 });
  const start = await settle(pid, initial);
  const rssSeries = [];
  const seriesTimer = setInterval(() => rssSeries.push(processStats(pid).rssKb), 2000);

  // Peak memory (VmHWM, from here on) and threads while the clients run.
  const startupPeakKb = processStats(pid).hwmKb;
  restartPeakMemory(pid);
  let peak = { ...start };
  const sampler = setInterval(() => {
    const now = processStats(pid);
    peak = {
      hwmKb: now.hwmKb,
      threads: Math.max(peak.threads, now.threads),
      fds: Math.max(peak.fds, now.fds),
    };
  }, 200);

  const cleanMs = Math.max(2000, (seconds * 1000) / 2);
  const clean = await wellFormedLoad({ port: server.port, token, files, connections, durationMs: cleanMs, seed: 1 });
  const afterClean = processStats(pid);

  const hostileMs = seconds * 1000;
  const slowMs = Math.min(hostileMs, 8000);
  const [mixed, vanished, crawled, malformed] = await Promise.all([
    wellFormedLoad({ port: server.port, token, files, connections, durationMs: hostileMs, seed: 2 }),
    vanishingClients({ port: server.port, token, path: `/files/${biggest}`, durationMs: hostileMs }),
    crawlingClients({ port: server.port, token, path: `/files/${biggest}`, durationMs: slowMs, readers: 4, senders: 4 }),
    malformedLoad({ port: server.port, token, durationMs: hostileMs }),
  ]);
  clearInterval(sampler);
  clearInterval(seriesTimer);
  peak.hwmKb = processStats(pid).hwmKb;

  // A thousand connections that send half a request and wait: none may
  // delay a new client.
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
  const floodAnswer = await get(server, '/api/records');
  const floodMs = performance.now() - floodStart;
  if (floodAnswer.status !== 200) problems.push(`status ${floodAnswer.status} while 1000 connections were held`);
  for (const socket of held) socket.destroy();

  const siegeResult = await siege({
    server,
    path: `/files/${biggest}`,
    idle: Number(values.idle),
    slow: Number(values.slow),
    readers: Number(values.readers),
    durationMs: Number(values['siege-seconds']) * 1000,
  });
  for (const probe of siegeResult.probes) {
    if (probe.status !== 200 || probe.ms > 1000) {
      problems.push(`siege: a fresh request got ${probe.status} after ${probe.ms.toFixed(0)} ms`);
    }
  }

  const settled = await settle(pid, start);
  const stillServing = (await get(server, '/api/records')).status === 200;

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
    `| resident memory (VmRSS) at start / after clean phase / after the run | ${kb(start.rssKb)} / ${kb(afterClean.rssKb)} / ${kb(settled.rssKb)} |`,
    `| peak resident memory (VmHWM) during the clean and hostile phases | ${kb(peak.hwmKb)} |`,
    `| VmRSS every 2 s during both phases | ${rssSeries.map((v) => (v / 1024).toFixed(0)).join(', ')} MiB |`,
    `| peak resident memory (VmHWM) of start-up and warm-up | ${kb(startupPeakKb)} |`,
    `| threads before / peak / after | ${start.threads} / ${peak.threads} / ${settled.threads} |`,
    `| open descriptors before / peak / after | ${start.fds} / ${peak.fds} / ${settled.fds} |`,
    `| 1000 held half-requests: threads / descriptors / VmRSS; a new request's time | ${flooded.threads} / ${flooded.fds} / ${kb(flooded.rssKb)}; ${floodMs.toFixed(1)} ms |`,
    `| siege: ${values.idle} idle, ${values.slow} sending a byte every 2 s, ${values.readers} not reading a 64 MiB download, each reconnecting when dropped, for ${values['siege-seconds']} s | connections opened ${siegeResult.opened}, dropped by the server ${siegeResult.dropped} |`,
    `| siege: fresh requests every 200 ms | ${siegeResult.probes.length} made, ${siegeResult.probes.filter((p) => p.status === 200).length} answered 200 (others: ${siegeResult.probes.filter((p) => p.status !== 200).map((p) => `${p.status} after ${p.ms.toFixed(0)} ms`).join(', ') || 'none'}), slowest ${siegeResult.slowestMs.toFixed(1)} ms, median ${siegeResult.medianMs.toFixed(1)} ms |`,
    `| siege: threads / descriptors / resident memory (VmHWM), peak | ${siegeResult.peak.threads} / ${siegeResult.peak.fds} / ${kb(siegeResult.peak.hwmKb)} |`,
    `| siege: kernel TCP memory (all sockets of the machine), peak | ${siegeResult.peakTcpPages} pages of 4 KiB |`,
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
