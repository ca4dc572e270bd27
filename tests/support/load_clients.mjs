// Traffic against a running server, for the hardening test and bench/load.mjs:
// well-formed requests whose answers are checked byte for byte, clients that
// vanish or crawl, and malformed requests. Every loop is bounded in time.
import http from 'node:http';
import net from 'node:net';
import { readFileSync, readdirSync } from 'node:fs';

// A small seeded generator, so a failing run can be repeated.
export function randomSource(seed = 1) {
  let state = seed >>> 0;
  const next = () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
  return { next, below: (n) => Math.floor(next() * n), pick: (list) => list[Math.floor(next() * list.length)] };
}

// Memory, threads and descriptors of a process, from /proc.
export function processStats(pid) {
  const status = readFileSync(`/proc/${pid}/status`, 'utf8');
  const field = (name) => Number(status.match(new RegExp(`^${name}:\\s+(\\d+)`, 'm'))?.[1] ?? NaN);
  return {
    rssKb: field('VmRSS'),
    hwmKb: field('VmHWM'),
    threads: field('Threads'),
    fds: readdirSync(`/proc/${pid}/fd`).length,
  };
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Waits until the server's threads and descriptors are back to `baseline`
// (connection threads end a moment after their clients close).
export async function settle(pid, baseline, limitMs = 10000) {
  const end = Date.now() + limitMs;
  let stats = processStats(pid);
  while (Date.now() < end && (stats.threads > baseline.threads || stats.fds > baseline.fds)) {
    await sleep(100);
    stats = processStats(pid);
  }
  return stats;
}

function request(agent, port, path, { method = 'GET', headers = {} } = {}) {
  return new Promise((resolve, reject) => {
    const withToken = agent.token ? { ...headers, authorization: `Bearer ${agent.token}` } : headers;
    const req = http.request({ host: '127.0.0.1', port, path, method, headers: withToken, agent }, (res) => {
      const chunks = [];
      res.on('data', (chunk) => chunks.push(chunk));
      res.on('end', () => resolve({ status: res.statusCode, headers: res.headers, body: Buffer.concat(chunks) }));
      res.on('error', reject);
    });
    req.setTimeout(30000, () => req.destroy(new Error(`${method} ${path} on port ${port}: no answer in 30 s`)));
    req.on('error', reject);
    req.end();
  });
}

// The parts of a multipart/byteranges body: [{first, last, size, bytes}].
export function parseByteranges(body, contentType) {
  const boundary = contentType.match(/boundary=(\S+)/)?.[1];
  if (!boundary) throw new Error(`no boundary in ${contentType}`);
  const parts = [];
  let at = 0;
  for (;;) {
    const delimiter = `${parts.length === 0 ? '' : '\r\n'}--${boundary}`;
    if (body.toString('latin1', at, at + delimiter.length) !== delimiter) throw new Error(`no delimiter at ${at}`);
    at += delimiter.length;
    if (body.toString('latin1', at, at + 4) === '--\r\n') {
      if (at + 4 !== body.length) throw new Error('bytes after the closing delimiter');
      return parts;
    }
    const headEnd = body.indexOf('\r\n\r\n', at);
    const head = body.toString('latin1', at, headEnd);
    const [, first, last, size] = head.match(/Content-Range: bytes (\d+)-(\d+)\/(\d+)/) ?? [];
    if (first === undefined) throw new Error(`part without Content-Range: ${head}`);
    const start = headEnd + 4;
    const length = Number(last) - Number(first) + 1;
    parts.push({ first: Number(first), last: Number(last), size: Number(size), bytes: body.subarray(start, start + length) });
    at = start + length;
  }
}

function randomRanges(random, size, count) {
  // Ascending, disjoint and together well under the file's size, so the
  // server answers them as asked instead of sending the whole file.
  const ranges = [];
  let from = 0;
  const step = Math.floor(size / count);
  for (let i = 0; i < count && step > 2; i += 1) {
    const first = from + random.below(Math.floor(step / 2));
    const last = first + random.below(Math.floor(step / 4)) + 1;
    ranges.push([first, Math.min(last, size - 1)]);
    from += step;
  }
  return ranges;
}

// Well-formed traffic on `connections` kept-alive connections for `durationMs`.
// `files` maps each audio file's name to its bytes; every answer is compared
// with them. Returns counts per kind and the list of failures.
export async function wellFormedLoad({ port, token, files, connections = 100, durationMs = 5000, seed = 1 }) {
  const agent = new http.Agent({ keepAlive: true, maxSockets: connections });
  agent.token = token;
  const names = Object.keys(files);
  const page = await request(agent, port, '/');
  const records = await request(agent, port, '/api/records');
  const counts = { page: 0, records: 0, whole: 0, head: 0, range: 0, multirange: 0 };
  const failures = [];
  const latencies = [];
  const end = Date.now() + durationMs;

  const check = (label, condition, detail = '') => {
    if (!condition) failures.push(`${label}: ${detail}`);
    return condition;
  };

  async function worker(index) {
    const random = randomSource(seed * 1000 + index);
    while (Date.now() < end) {
      const name = random.pick(names);
      const bytes = files[name];
      const path = `/files/${encodeURIComponent(name)}`;
      const kind = random.pick(['page', 'records', 'whole', 'whole', 'head', 'range', 'range', 'multirange']);
      const started = performance.now();
      try {
        if (kind === 'page' || kind === 'records') {
          const expected = kind === 'page' ? page : records;
          const res = await request(agent, port, kind === 'page' ? '/' : '/api/records');
          check(kind, res.status === 200 && res.body.equals(expected.body), `status ${res.status}`);
        } else if (kind === 'whole') {
          const res = await request(agent, port, path);
          check(`GET ${name}`, res.status === 200 && res.body.equals(bytes), `status ${res.status}, ${res.body.length} bytes`);
        } else if (kind === 'head') {
          const res = await request(agent, port, path, { method: 'HEAD' });
          check(`HEAD ${name}`, res.status === 200 && res.headers['content-length'] === String(bytes.length), `status ${res.status}`);
        } else if (kind === 'range') {
          const first = random.below(bytes.length);
          const last = Math.min(bytes.length - 1, first + random.below(64 * 1024));
          const res = await request(agent, port, path, { headers: { Range: `bytes=${first}-${last}` } });
          check(
            `range ${first}-${last} of ${name}`,
            res.status === 206 &&
              res.headers['content-range'] === `bytes ${first}-${last}/${bytes.length}` &&
              res.body.equals(bytes.subarray(first, last + 1)),
            `status ${res.status} ${res.headers['content-range']}`,
          );
        } else {
          const ranges = randomRanges(random, bytes.length, 2 + random.below(3));
          const header = `bytes=${ranges.map(([a, b]) => `${a}-${b}`).join(',')}`;
          const res = await request(agent, port, path, { headers: { Range: header } });
          if (check(`${header} of ${name}`, res.status === 206, `status ${res.status}`)) {
            const parts = parseByteranges(res.body, res.headers['content-type']);
            check(`${header} of ${name}`, parts.length === ranges.length, `${parts.length} parts`);
            parts.forEach((part, i) => {
              const [a, b] = ranges[i] ?? [];
              check(
                `${header} part ${i}`,
                part.first === a && part.last === b && part.size === bytes.length && part.bytes.equals(bytes.subarray(a, b + 1)),
                `${part.first}-${part.last}/${part.size}`,
              );
            });
          }
        }
        counts[kind] += 1;
        latencies.push(performance.now() - started);
      } catch (error) {
        failures.push(`${kind} ${name}: ${error.message}`);
      }
    }
  }

  await Promise.all(Array.from({ length: connections }, (_, i) => worker(i)));
  agent.destroy();
  latencies.sort((a, b) => a - b);
  const quantile = (q) => latencies[Math.min(latencies.length - 1, Math.floor(q * latencies.length))] ?? 0;
  return { counts, failures, requests: latencies.length, p50: quantile(0.5), p99: quantile(0.99) };
}

function connect(port) {
  return new Promise((resolve, reject) => {
    const socket = net.connect(port, '127.0.0.1', () => resolve(socket));
    socket.on('error', reject);
  });
}

// Downloads that the client abandons after the first bytes, or before any.
export async function vanishingClients({ port, token, path, durationMs, concurrency = 4 }) {
  const end = Date.now() + durationMs;
  let count = 0;
  async function one(readFirst) {
    const socket = await connect(port);
    socket.on('error', () => {});
    socket.write(`GET ${path} HTTP/1.1\r\nHost: 127.0.0.1:${port}\r\nAuthorization: Bearer ${token}\r\n\r\n`);
    if (readFirst) await new Promise((resolve) => socket.once('data', resolve).once('close', resolve));
    socket.destroy();
    count += 1;
  }
  await Promise.all(
    Array.from({ length: concurrency }, async (_, i) => {
      while (Date.now() < end) await one(i % 2 === 0);
    }),
  );
  return count;
}

// Clients that take one byte of the body per second, and clients that send
// their request one byte per second; closed after `durationMs`.
export async function crawlingClients({ port, token, path, durationMs, readers = 3, senders = 3 }) {
  const sockets = [];
  let bytesRead = 0;
  for (let i = 0; i < readers; i += 1) {
    const socket = await connect(port);
    socket.on('error', () => {});
    socket.pause();
    socket.write(`GET ${path} HTTP/1.1\r\nHost: 127.0.0.1:${port}\r\nAuthorization: Bearer ${token}\r\n\r\n`);
    sockets.push(socket);
  }
  const request = `GET /api/records HTTP/1.1\r\nHost: 127.0.0.1:${port}\r\nAuthorization: Bearer ${token}\r\n\r\n`;
  const senderSockets = [];
  for (let i = 0; i < senders; i += 1) {
    const socket = await connect(port);
    socket.on('error', () => {});
    senderSockets.push(socket);
  }
  const timer = setInterval(() => {
    for (const socket of sockets) {
      const byte = socket.read(1);
      if (byte) bytesRead += byte.length;
    }
  }, 1000);
  let sent = 0;
  const sendTimer = setInterval(() => {
    if (sent < request.length) for (const socket of senderSockets) socket.write(request[sent]);
    sent += 1;
  }, 1000);
  await sleep(durationMs);
  clearInterval(timer);
  clearInterval(sendTimer);
  for (const socket of [...sockets, ...senderSockets]) socket.destroy();
  return { readers, senders, bytesRead, bytesSent: sent * senders };
}

// Requests no server should serve. Each must get 400, 413, 431 or 505, or the
// connection closed without an answer.
// `token` grants access, so what is refused is refused for its form alone.
export function malformedRequests(port, token) {
  const host = `Host: 127.0.0.1:${port}\r\nAuthorization: Bearer ${token}`;
  return [
    `GET / HTTP/1.1\r\n${host}\r\nX-Fill: ${'x'.repeat(40 * 1024)}\r\n\r\n`,
    `GET / HTTP/1.1\r\n${host}\r\n${Array.from({ length: 2000 }, (_, i) => `X-${i}: y`).join('\r\n')}\r\n\r\n`,
    `GET /${'a'.repeat(20 * 1024)} HTTP/1.1\r\n${host}\r\n\r\n`,
    'GARBAGE\r\n\r\n',
    'GET\r\n\r\n',
    `GET / HTTP/1.1 extra\r\n${host}\r\n\r\n`,
    `GET / HTTX/1.1\r\n${host}\r\n\r\n`,
    `\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03${'\x00'.repeat(40)}`,
    `GET /files/%zz.wav HTTP/1.1\r\n${host}\r\n\r\n`,
    `GET /files/a%2.wav HTTP/1.1\r\n${host}\r\n\r\n`,
    `GET /% HTTP/1.1\r\n${host}\r\n\r\n`,
    `GET /files/a%00.wav HTTP/1.1\r\n${host}\r\n\r\n`,
    `GET /fi\0les/a.wav HTTP/1.1\r\n${host}\r\n\r\n`,
    `GET / HTTP/1.1\r\n${host}\r\nX-Nul: a\0b\r\n\r\n`,
    `GET\0/ HTTP/1.1\r\n${host}\r\n\r\n`,
    `POST / HTTP/1.1\r\n${host}\r\nContent-Length: 99999999999\r\n\r\n`,
    `POST / HTTP/1.1\r\n${host}\r\nContent-Length: -1\r\n\r\n`,
    `POST / HTTP/1.1\r\n${host}\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n`,
    `GET / HTTP/1.1\r\n${host}\r\n${host}\r\n\r\n`,
  ];
}

// Sends one malformed request on a connection of its own; resolves to the
// status line's code, or 'closed' when the server closed without answering.
// Rejects when the server answers anything else or leaves the connection open.
export function sendMalformed(port, text, waitMs = 5000) {
  return new Promise((resolve, reject) => {
    const socket = net.connect(port, '127.0.0.1');
    let received = Buffer.alloc(0);
    const timer = setTimeout(() => {
      socket.destroy();
      reject(new Error(`connection left open after ${JSON.stringify(text.slice(0, 60))}`));
    }, waitMs);
    socket.on('data', (chunk) => (received = Buffer.concat([received, chunk])));
    const finish = () => {
      clearTimeout(timer);
      const status = received.toString('latin1').match(/^HTTP\/1\.1 (\d{3}) /)?.[1];
      if (!status) return resolve('closed');
      if (['400', '413', '431', '505'].includes(status)) return resolve(Number(status));
      reject(new Error(`${status} for ${JSON.stringify(text.slice(0, 60))}`));
    };
    socket.on('close', finish);
    socket.on('error', () => {});
    socket.write(Buffer.from(text, 'latin1'));
    socket.end();
  });
}

// The malformed requests over and over, `concurrency` at a time.
export async function malformedLoad({ port, token, durationMs, concurrency = 2 }) {
  const end = Date.now() + durationMs;
  const list = malformedRequests(port, token);
  const outcomes = {};
  const failures = [];
  await Promise.all(
    Array.from({ length: concurrency }, async (_, worker) => {
      for (let i = worker; Date.now() < end; i += concurrency) {
        try {
          const outcome = await sendMalformed(port, list[i % list.length]);
          outcomes[outcome] = (outcomes[outcome] ?? 0) + 1;
        } catch (error) {
          failures.push(error.message);
        }
      }
    }),
  );
  return { outcomes, failures };
}
