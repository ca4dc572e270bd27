// Converted streams against files over real HTTP on 127.0.0.1, the program
// running as a process in a temporary folder:
//   node bench/audio-streams.mjs [--streams 20] [--seconds 600] [--rounds 5]
//                                [--seek-seconds 3600] [--seeks 11]
// Streams: `streams` clients at once each read a whole `/play/` answer of a
// GSM 6.10 call (decoded on the fly), against the same number reading whole
// `/files/` answers of 16-bit PCM calls of the same length (served from the
// file as it is), in alternating rounds. For each side: wall time until the
// last client is done, bytes per second over all clients, the server's
// processor time (user + system, from /proc) and its peak resident memory
// (VmHWM, restarted before each round) and how far it rose above the
// resident size at the round's start, and the slowest client's time to its
// first byte. Seeks: on a call of `seek-seconds` (one hour), the time to the
// first byte of a whole answer and of a range starting at minute 50, each on
// a new connection, alternating converted GSM and PCM file. Every answer's length is checked against its Content-Length.
// Prints the median of each figure with the lowest and highest beside it.
// The build is taken from $QUELLIN_BUILD (default build/release).
import { spawnSync } from 'node:child_process';
import { readFileSync, writeFileSync } from 'node:fs';
import http from 'node:http';
import { parseArgs } from 'node:util';
import { makeFolder, removeFolder, samplePath, startServer } from '../tests/support/program.mjs';

const { values } = parseArgs({
  options: {
    streams: { type: 'string', default: '20' },
    seconds: { type: 'string', default: '600' },
    rounds: { type: 'string', default: '5' },
    'seek-seconds': { type: 'string', default: '3600' },
    seeks: { type: 'string', default: '11' },
  },
});
const streams = Number(values.streams);
const seconds = Number(values.seconds);
const rounds = Number(values.rounds);
const seekSeconds = Number(values['seek-seconds']);
const seeks = Number(values.seeks);
const clockTicks = Number(spawnSync('getconf', ['CLK_TCK'], { encoding: 'utf8' }).stdout.trim()) || 100;

// Writes `count` calls alternating GSM 6.10 (odd numbers) and 16-bit PCM (even).
function sampleCalls(count, length) {
  const folder = makeFolder();
  const run = spawnSync(samplePath, [folder, '--count', String(count), '--seconds', String(length), '--codings', 'gsm,pcm16'],
    { encoding: 'utf8' });
  if (run.status !== 0) throw new Error(`quellin-sample failed: ${run.stderr}`);
  return folder;
}

const callName = (n) => `rec-${String(n).padStart(4, '0')}.wav`;

function processorSeconds(pid) {
  // utime and stime are the 14th and 15th fields, counted after the name's ")".
  const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
  const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
  return (Number(fields[11]) + Number(fields[12])) / clockTicks;
}

const statusField = (pid, name) => Number(readFileSync(`/proc/${pid}/status`, 'utf8').match(new RegExp(`^${name}:\\s+(\\d+)`, 'm'))[1]);
const peakMemoryKb = (pid) => statusField(pid, 'VmHWM');
const residentKb = (pid) => statusField(pid, 'VmRSS');

// Writing 5 to clear_refs starts the high-water mark again from the current size.
function restartPeakMemory(pid) {
  writeFileSync(`/proc/${pid}/clear_refs`, '5');
}

// One GET on a connection of its own; resolves with the time to the first
// byte of the body and to its end (ms from the start) and the bytes read.
function fetchWhole(server, path, headers = {}) {
  return new Promise((resolve, reject) => {
    const started = performance.now();
    let firstByte;
    let bytes = 0;
    const request = http.get({
      host: '127.0.0.1',
      port: server.port,
      path,
      agent: false,
      headers: { Authorization: `Bearer ${server.token}`, ...headers },
    }, (response) => {
      if (response.statusCode !== 200 && response.statusCode !== 206) {
        response.resume();
        reject(new Error(`${path}: status ${response.statusCode}`));
        return;
      }
      const length = Number(response.headers['content-length']);
      response.on('data', (chunk) => {
        firstByte ??= performance.now() - started;
        bytes += chunk.length;
      });
      response.on('end', () => {
        if (bytes !== length) reject(new Error(`${path}: ${bytes} bytes of ${length}`));
        else resolve({ firstByte, total: performance.now() - started, bytes });
      });
      response.on('error', reject);
    });
    request.on('error', reject);
  });
}

async function streamRound(server, side, names) {
  const pid = server.child.pid;
  restartPeakMemory(pid);
  const residentBefore = residentKb(pid);
  const cpuBefore = processorSeconds(pid);
  const started = performance.now();
  const answers = await Promise.all(names.map((name) => fetchWhole(server, `/${side}/${name}`)));
  const wallMs = performance.now() - started;
  const bytes = answers.reduce((sum, a) => sum + a.bytes, 0);
  return {
    wallS: wallMs / 1000,
    mbPerS: bytes / 1e6 / (wallMs / 1000),
    cpuS: processorSeconds(pid) - cpuBefore,
    peakMb: peakMemoryKb(pid) / 1024,
    // The kernel raises the mark lazily, so it can lag the resident size read after it.
    growthMb: Math.max(0, peakMemoryKb(pid) - residentBefore) / 1024,
    firstByteMs: Math.max(...answers.map((a) => a.firstByte)),
  };
}

function spread(list, digits) {
  const sorted = [...list].sort((a, b) => a - b);
  const at = (i) => sorted[i].toFixed(digits);
  return `${at(Math.floor((sorted.length - 1) / 2))} [${at(0)}–${at(sorted.length - 1)}]`;
}

function report(label, results, measures) {
  const parts = measures.map(([key, digits]) => `${key}=${spread(results.map((r) => r[key]), digits)}`);
  console.log(`${label}: ${parts.join(' ')}`);
}

// --- 20 streams: converted GSM against PCM files of the same length ---
// The sample writer leaves calls 7 and 13 of every twenty unlisted or
// unplayable, on purpose; they are left out.
const playable = (n) => n % 20 !== 7 && n % 20 !== 13;
const streamFolder = sampleCalls(3 * streams, seconds);
let server = await startServer(streamFolder);
const numbers = Array.from({ length: 3 * streams }, (_, i) => i + 1).filter(playable);
const gsmNames = numbers.filter((n) => n % 2 === 1).slice(0, streams).map(callName);
const pcmNames = numbers.filter((n) => n % 2 === 0).slice(0, streams).map(callName);
if (gsmNames.length < streams) throw new Error('too few GSM calls written');
const results = { play: [], files: [] };
try {
  // A first pass of each reads the files into the page cache for both alike.
  await streamRound(server, 'play', gsmNames);
  await streamRound(server, 'files', pcmNames);
  for (let round = 0; round < rounds; ++round) {
    const order = round % 2 === 0 ? ['play', 'files'] : ['files', 'play'];
    for (const side of order) results[side].push(await streamRound(server, side, side === 'play' ? gsmNames : pcmNames));
  }
} finally {
  await server.stop();
  removeFolder(streamFolder);
}
const measures = [['wallS', 2], ['mbPerS', 1], ['cpuS', 2], ['peakMb', 1], ['growthMb', 1], ['firstByteMs', 1]];
console.log(`${streams} streams of ${seconds} s calls (8 kHz mono, ${(44 + seconds * 16000) / 1e6} MB each as 16-bit WAV), ${rounds} rounds:`);
report(`  /play/ GSM 6.10 converted`, results.play, measures);
report(`  /files/ 16-bit PCM       `, results.files, measures);
const ratio = (key) => {
  const median = (list) => [...list].sort((a, b) => a - b)[Math.floor((list.length - 1) / 2)];
  const base = median(results.files.map((r) => r[key]));
  return base > 0 ? (median(results.play.map((r) => r[key])) / base).toFixed(2) : 'n/a';
};
console.log(`  play/files ratio of medians: wall ${ratio('wallS')}, processor ${ratio('cpuS')}, peak memory ${ratio('peakMb')}`);

// --- first byte and a seek to minute 50 of a one-hour call ---
const seekFolder = sampleCalls(2, seekSeconds);
server = await startServer(seekFolder);
const seekFrom = 44 + Math.min(50 * 60, Math.floor(seekSeconds * 5 / 6)) * 8000 * 2;
const timings = { playWhole: [], playSeek: [], filesWhole: [], filesSeek: [] };
try {
  const headOnly = async (path, headers) => {
    // The first byte only: the connection is dropped once it arrives.
    return new Promise((resolve, reject) => {
      const started = performance.now();
      const request = http.get({
        host: '127.0.0.1', port: server.port, path, agent: false,
        headers: { Authorization: `Bearer ${server.token}`, ...headers },
      }, (response) => {
        if (response.statusCode !== 200 && response.statusCode !== 206) {
          reject(new Error(`${path}: status ${response.statusCode}`));
          request.destroy();
          return;
        }
        response.once('data', () => {
          resolve(performance.now() - started);
          request.destroy();
        });
      });
      request.on('error', (error) => { if (error.code !== 'ECONNRESET') reject(error); });
    });
  };
  const range = { Range: `bytes=${seekFrom}-` };
  for (let i = 0; i < seeks; ++i) {
    const order = i % 2 === 0 ? ['play', 'files'] : ['files', 'play'];
    for (const side of order) {
      const name = side === 'play' ? callName(1) : callName(2);
      timings[`${side}Whole`].push(await headOnly(`/${side}/${name}`, {}));
      timings[`${side}Seek`].push(await headOnly(`/${side}/${name}`, range));
    }
  }
  // A range from there is whole (its bytes against a whole answer are the tests' job).
  const check = await fetchWhole(server, `/play/${callName(1)}`, { Range: `bytes=${seekFrom}-${seekFrom + 65535}` });
  if (check.bytes !== 65536) throw new Error(`the seek's range gave ${check.bytes} bytes`);
} finally {
  await server.stop();
  removeFolder(seekFolder);
}
console.log(`Time to the first byte on a ${seekSeconds} s call, ${seeks} times each, ms:`);
console.log(`  /play/ GSM 6.10 converted: whole=${spread(timings.playWhole, 1)} seek to byte ${seekFrom}=${spread(timings.playSeek, 1)}`);
console.log(`  /files/ 16-bit PCM       : whole=${spread(timings.filesWhole, 1)} seek to byte ${seekFrom}=${spread(timings.filesSeek, 1)}`);
