// Only the page that was given a ticket reads the recordings: the one-time
// ticket of a printed or opened address, the session token it is traded for,
// signed media addresses, requests from other sites, no secret on the
// launcher's command line, and the header fields every answer carries.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { createHmac, randomBytes } from 'node:crypto';
import { chmodSync, existsSync, mkdirSync, mkdtempSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { makeFolder, onWindows, redeemTicket, removeFolder, signedPath, startServer } from '../support/program.mjs';
import { exchange, get } from '../support/raw_http.mjs';

const record = (card) => `2024/07/25 22:00:00|Info|ServerName:SRV1|Card:${card}|Channel:5\n`;

let dir;
let server;

before(async () => {
  dir = makeFolder({ 'a.wav': record(1), 'c d.wav': record(4) });
  // A name in an old Windows code page: not valid UTF-8.
  writeFileSync(Buffer.concat([Buffer.from(`${dir}/`), Buffer.from([0xe4, 0xe1, 0x20, 0x31]), Buffer.from('.wav')]), record(2));
  server = await startServer(dir);
});

after(async () => {
  await server?.stop();
  if (dir) removeFolder(dir);
});

const anonymous = () => ({ port: server.port });
const bearing = (token) => ({ port: server.port, token });
const withToken = () => bearing(server.token);

// `text` with its hex digit at `at` changed.
const altered = (text, at) => `${text.slice(0, at)}${text[at] === '0' ? '1' : '0'}${text.slice(at + 1)}`;
// A token made as the server makes them, under a key that is not the server's.
const tokenOfAnotherKey = () => {
  const id = randomBytes(16).toString('hex');
  return `${id}.${createHmac('sha256', randomBytes(32).toString('hex')).update(`quellin-session\n${id}`).digest('hex')}`;
};

test('the printed address holds a one-time ticket in its fragment, traded once for a session token', async () => {
  assert.match(server.url, /^http:\/\/127\.0\.0\.1:\d+\/#t=[0-9a-f]{32}$/);
  assert.match(server.token, /^[0-9a-f]{32}\.[0-9a-f]{64}$/);
  const printed = server.url.split('#t=')[1];
  assert.equal(await redeemTicket(server, printed), undefined, 'the printed ticket, used by the harness, works again');

  const ticket = await server.newTicket();
  const answer = await get(anonymous(), '/api/session', { Authorization: `Ticket ${ticket}`, Origin: server.origin }, 'POST');
  assert.equal(answer.status, 200);
  assert.equal(answer.headers['cache-control'], 'no-store');
  assert.match(answer.headers['content-type'], /^application\/json/);
  assert.equal(answer.headers['set-cookie'], undefined);
  const { token } = JSON.parse(answer.text);
  assert.match(token, /^[0-9a-f]{32}\.[0-9a-f]{64}$/);
  assert.notEqual(token, server.token);
  assert.equal((await get(bearing(token), '/api/records')).status, 200);
  assert.equal(await redeemTicket(server, ticket), undefined, 'a ticket works once');
  assert.equal((await get(anonymous(), '/api/session', { Authorization: `Ticket ${ticket}` }, 'GET')).status, 405);
});

test('forged, used and misdirected tickets get 403', async () => {
  const fresh = await server.newTicket();
  const cases = [
    // [authorization, other fields]
    [`Ticket ${altered(fresh, 7)}`, {}],
    [`Ticket ${fresh.slice(0, 31)}`, {}],
    [`Ticket ${fresh}0`, {}],
    ['Ticket ', {}],
    [`Bearer ${fresh}`, {}],
    [fresh, {}],
    [`Ticket ${server.url.split('#t=')[1]}`, {}],
    [`Ticket ${server.token}`, {}],
    // A fresh ticket, but not from the page itself.
    [`Ticket ${fresh}`, { Origin: `http://127.0.0.1:${server.port + 1}` }],
    [`Ticket ${fresh}`, { Origin: 'null' }],
    [`Ticket ${fresh}`, { Origin: `https://127.0.0.1:${server.port}` }],
    [`Ticket ${fresh}`, { 'Sec-Fetch-Site': 'cross-site' }],
    [`Ticket ${fresh}`, { 'Sec-Fetch-Site': 'same-site' }],
    [`Ticket ${fresh}`, { 'Sec-Fetch-Site': 'none' }],
  ];
  for (const [authorization, fields] of cases) {
    const response = await get(anonymous(), '/api/session', { Authorization: authorization, ...fields }, 'POST');
    assert.equal(response.status, 403, `${authorization} ${JSON.stringify(fields)}`);
    assert.equal(response.text, '403 Forbidden\n');
  }
  // A ticket older than its minute is refused too (the store's own test moves
  // the clock; waiting a minute here would only slow the suite).
  assert.match(await redeemTicket(server, fresh, { 'Sec-Fetch-Site': 'same-origin' }), /^[0-9a-f]{32}\./);
});

test('without the token only the shell and its assets answer; cookies and ?key= give nothing', async () => {
  // Under Wine the key lies in the prefix's own application-data folder: a
  // well-formed key stands in for it there.
  const key = onWindows ? randomBytes(32).toString('hex') : server.accessKey();
  assert.match(key, /^[0-9a-f]{64}$/);
  const guarded = ['/api/records', '/api/record-columns', '/api/page-data', '/api/changes', '/files/a.wav',
    '/files/missing.wav', '/play/a.wav', '/peaks/a.wav', '/files'];
  const credentials = [
    {},
    { Cookie: `quellin_key=${key}` },
    { Authorization: `Bearer ${altered(server.token, 40)}` },
    { Authorization: `Bearer ${altered(server.token, 3)}` },
    { Authorization: `Bearer ${tokenOfAnotherKey()}` },
    { Authorization: `Bearer ${key}` },
    { Authorization: `Ticket ${await server.newTicket()}` },
    { Authorization: server.token },
    { Authorization: `Basic ${server.token}` },
  ];
  for (const path of guarded) {
    for (const headers of credentials) {
      const response = await get(anonymous(), path, headers);
      assert.equal(response.status, 403, `${path} ${JSON.stringify(headers)}`);
      assert.equal(response.text, '403 Forbidden\n');
      assert.ok(response.closed, `${path}: the connection stays open after 403`);
    }
    const withKey = await get(anonymous(), `${path}${path.includes('?') ? '&' : '?'}key=${key}`);
    assert.equal(withKey.status, 403, `${path}?key=`);
  }
  for (const path of ['/', `/?key=${key}`, '/assets/fonts.css']) {
    const response = await get(anonymous(), path, { Cookie: `quellin_key=${key}` });
    assert.equal(response.status, 200, path);
    assert.equal(response.headers['set-cookie'], undefined, path);
  }
  // The recordings here are text, which no decoder reads: 415 is an answer past the check.
  const granted = [['/api/records', 200], ['/api/record-columns', 200], ['/api/page-data', 200], ['/files/a.wav', 200],
    ['/play/a.wav', 415], ['/peaks/a.wav', 415], ['/files', 301]];
  for (const [path, status] of granted) assert.equal((await get(withToken(), path)).status, status, path);
});

test('the shell holds no records; the page data does, for the token only', async () => {
  const shell = await get(anonymous(), '/');
  assert.equal(shell.status, 200);
  const text = Buffer.from(shell.text, 'latin1').toString('utf8');
  for (const recorded of ['SRV1', 'a.wav', 'c d.wav']) assert.equal(text.includes(recorded), false, recorded);
  assert.doesNotMatch(text, /%PROGRAM_VERSION%/);

  const answer = await get(withToken(), '/api/page-data');
  assert.equal(answer.status, 200);
  assert.equal(answer.headers['cache-control'], 'no-store');
  const data = JSON.parse(Buffer.from(answer.text, 'latin1').toString('utf8'));
  assert.deepEqual(Object.keys(data), ['today', 'version', 'dashboard', 'notes', 'notesRevision']);
  assert.match(data.today, /^[۰-۹]{4}\/[۰-۹]{2}\/[۰-۹]{2}$/u);
  assert.match(data.version, /^\d+$/);
  assert.equal(data.dashboard.total, 3);
  assert.ok(JSON.stringify(data.dashboard.recent).includes('c d.wav'));
});

test('a signed media address works for its own path until its expiry', async () => {
  const now = Math.floor(Date.now() / 1000);
  const good = signedPath(server, '/files/c d.wav');
  assert.match(good, /^\/files\/c%20d\.wav\?s=[0-9a-f]{32}\.\d+\.[0-9a-f]{64}$/);
  const signature = good.slice(good.indexOf('?'));
  const response = await get(anonymous(), good);
  assert.equal(response.status, 200);
  assert.equal(response.text, record(4));
  // Past the check to the decoder, which reads no text.
  assert.equal((await get(anonymous(), signedPath(server, '/play/c d.wav'))).status, 415);
  assert.equal((await get(anonymous(), signedPath(server, '/files/c d.wav', now + 600, 'download=1'))).status, 200);
  const stranger = { token: tokenOfAnotherKey() };
  const refused = [
    `/files/a.wav${signature}`,
    `/play/c%20d.wav${signature}`,
    `/peaks/c%20d.wav${signature}`,
    `/api/records${signature}`,
    signedPath(server, '/files/c d.wav', now - 1),
    signedPath(server, '/files/c d.wav', now + 3600 + 60),
    signedPath(stranger, '/files/c d.wav'),
    `/files/c%20d.wav${altered(signature, signature.length - 1)}`,
    `/files/c%20d.wav?s=${server.token}`,
  ];
  for (const path of refused) {
    const refusal = await get(anonymous(), path);
    assert.equal(refusal.status, 403, path);
    assert.equal(refusal.text, '403 Forbidden\n');
  }
  // The decoded path is what is signed, however the request escapes it.
  assert.equal((await get(anonymous(), `/files/c%20%64.wav${signature}`)).status, 200);
});

test('a redirect carries no credential in Location and is never stored', async () => {
  const signature = signedPath(server, '/files').split('?')[1];
  const cases = [
    // [target, Location]
    [`/files?${signature}&download=1`, '/files/?download=1'],
    ['/files?key=0123&t=abc&x=1', '/files/?x=1'],
    [`/files/../files/a.wav?${signature}`, '/files/a.wav'],
    [`//files/a.wav?download=1&${signature}`, '/files/a.wav?download=1'],
  ];
  for (const [target, location] of cases) {
    const response = await get(withToken(), target);
    assert.equal(response.status, 301, target);
    assert.equal(response.headers.location, location, target);
    assert.equal(response.headers['cache-control'], 'no-store', target);
  }
});

test('requests from other sites are refused, except the navigation to "/"', async () => {
  const navigation = { 'Sec-Fetch-Mode': 'navigate', 'Sec-Fetch-Dest': 'document' };
  const audio = { 'Sec-Fetch-Mode': 'no-cors', 'Sec-Fetch-Dest': 'audio' };
  const cases = [
    // [site, path, other fields, status]
    ['cross-site', '/files/a.wav', audio, 403],
    ['same-site', '/files/a.wav', audio, 403],
    ['cross-site', signedPath(server, '/files/a.wav'), audio, 403],
    ['cross-site', '/api/records', { 'Sec-Fetch-Mode': 'cors' }, 403],
    ['cross-site', '/api/page-data', { 'Sec-Fetch-Mode': 'cors' }, 403],
    ['cross-site', '/', { 'Sec-Fetch-Mode': 'navigate', 'Sec-Fetch-Dest': 'iframe' }, 403],
    ['cross-site', '/assets/fonts.css', { 'Sec-Fetch-Mode': 'no-cors', 'Sec-Fetch-Dest': 'style' }, 403],
    ['cross-site', '/favicon.ico', navigation, 403],
    ['cross-site', '/api/records', navigation, 403],
    ['cross-site', '/', navigation, 200],
    ['Cross-Site', '/', navigation, 200],
    ['same-site', '/', navigation, 200],
    ['same-origin', '/files/a.wav', audio, 200],
    ['none', '/', navigation, 200],
  ];
  for (const [site, path, fields, status] of cases) {
    const response = await get(withToken(), path, { 'Sec-Fetch-Site': site, ...fields });
    assert.equal(response.status, status, `${site} ${path} ${JSON.stringify(fields)}`);
  }
});

test('every answer forbids framing and type guessing; the records are never stored by the browser', async () => {
  const client = withToken();
  const answers = [
    ['/', 200, 'no-store'],
    ['/api/records', 200, 'no-store'],
    ['/api/records?x=1', 200, 'no-store'],
    ['/api/record-columns', 200, 'no-store'],
    ['/api/page-data', 200, 'no-store'],
    ['/files/a.wav', 200, undefined],
    ['/files/missing.wav', 404, undefined],
    ['/files', 301, 'no-store'],
  ];
  for (const [path, status, cache] of answers) {
    const response = await get(client, path);
    assert.equal(response.status, status, path);
    assert.equal(response.headers['content-security-policy'], "frame-ancestors 'none'", path);
    assert.equal(response.headers['x-content-type-options'], 'nosniff', path);
    assert.equal(response.headers['cache-control'], cache, path);
  }
  for (const response of [await get(anonymous(), '/api/records'), (await exchange(server.port, 'GARBAGE\r\n\r\n')).responses[0]]) {
    assert.equal(response.headers['content-security-policy'], "frame-ancestors 'none'");
    assert.equal(response.headers['x-content-type-options'], 'nosniff');
  }
});

test('blank lines before a request line are skipped; an error answer closes the connection', async () => {
  const host = `Host: 127.0.0.1:${server.port}\r\nAuthorization: Bearer ${server.token}`;
  const blank = await exchange(server.port, `\r\n\r\nGET /files/a.wav HTTP/1.1\r\n${host}\r\n\r\n\r\nGET /files/a.wav HTTP/1.1\r\n${host}\r\n\r\n`, {
    count: 2,
  });
  assert.deepEqual(
    blank.responses.map((response) => [response.status, response.text]),
    [
      [200, record(1)],
      [200, record(1)],
    ],
  );
  assert.equal(blank.closed, false);
  for (const path of ['/files/missing.wav', '/files/a.txt']) {
    const { responses, closed } = await exchange(server.port, `GET ${path} HTTP/1.1\r\n${host}\r\n\r\nGET / HTTP/1.1\r\n${host}\r\n\r\n`, {
      count: 2,
    });
    assert.deepEqual(
      responses.map((response) => response.status),
      [404],
      path,
    );
    assert.equal(responses[0].headers.connection, 'close', path);
    assert.ok(closed, path);
  }
});

test('a name that is not valid UTF-8 is listed with U+FFFD and served under that name', { skip: onWindows && 'names are UTF-16 there' }, async () => {
  const client = withToken();
  const records = JSON.parse((await get(client, '/api/records')).text);
  const listed = records.map((entry) => entry.Filename).find((name) => !['a.wav', 'c d.wav'].includes(name));
  assert.equal(listed, '\uFFFD\uFFFD 1.wav');
  const response = await get(client, `/files/${encodeURIComponent(listed)}`);
  assert.equal(response.status, 200);
  assert.equal(response.text, record(2));
  // The real bytes, percent-encoded, still name the file.
  assert.equal((await get(client, '/files/%E4%E1%201.wav')).text, record(2));
  // A signature covers the listed name.
  assert.equal((await get(anonymous(), signedPath(server, `/files/${listed}`))).text, record(2));
});

// The name map follows the folder as the list does.
test('a name that is not valid UTF-8, added while serving, is served under its listed name', { skip: onWindows && 'names are UTF-16 there' }, async () => {
  const client = withToken();
  writeFileSync(Buffer.concat([Buffer.from(`${dir}/`), Buffer.from([0xe4, 0xe1, 0x20, 0x32]), Buffer.from('.wav')]), record(3));
  const listed = '\uFFFD\uFFFD 2.wav';
  const deadline = Date.now() + 60000;
  const isListed = async () => JSON.parse((await get(client, '/api/records')).text).some((entry) => entry.Filename === listed);
  while (!(await isListed())) {
    assert.ok(Date.now() < deadline, 'the added recording was never listed');
    await sleep(200);
  }
  const response = await get(client, `/files/${encodeURIComponent(listed)}`);
  assert.equal(response.status, 200);
  assert.equal(response.text, record(3));
});

test('the launcher gets the path of an owner-only page, never the key or a ticket', { skip: onWindows && 'xdg-open' }, async () => {
  const tools = makeFolder();
  const marker = join(tools, 'arguments.txt');
  mkdirSync(join(tools, 'bin'));
  writeFileSync(join(tools, 'bin', 'xdg-open'), `#!/bin/sh\nprintf '%s\\n' "$@" > '${marker}.part'\nmv '${marker}.part' '${marker}'\n`);
  chmodSync(join(tools, 'bin', 'xdg-open'), 0o755);
  const folder = makeFolder({ 'a.wav': record(1) });
  const started = await startServer(folder, { PATH: `${join(tools, 'bin')}:/usr/bin:/bin` });
  try {
    for (let i = 0; i < 100 && !existsSync(marker); i += 1) await sleep(50);
    const [forwarding, ...rest] = readFileSync(marker, 'utf8').split('\n');
    assert.deepEqual(rest, ['']);
    assert.doesNotMatch(forwarding, /[0-9a-f]{32}/);
    assert.equal(forwarding.includes(started.accessKey()), false);
    assert.equal(statSync(forwarding).mode & 0o777, 0o600);
    // The page it names sends the browser on with a ticket of its own, good once.
    const [, ticket] = readFileSync(forwarding, 'utf8').match(/#t=([0-9a-f]{32})/);
    assert.match(await redeemTicket(started, ticket), /^[0-9a-f]{32}\./);
    assert.equal(await redeemTicket(started, ticket), undefined);
  } finally {
    await started.stop();
    removeFolder(folder);
    removeFolder(tools);
  }
});

test('tokens outlive a restart while the key is kept, and --new-key revokes them all', { skip: onWindows && 'file modes' }, async () => {
  const config = mkdtempSync(join(tmpdir(), 'quellin-config-'));
  const folder = makeFolder({ 'a.wav': record(1) });
  try {
    const first = await runWith(folder, config);
    const keyFile = join(config, 'quellin', 'access-key');
    assert.equal(readFileSync(keyFile, 'utf8'), `${first.key}\n`);
    assert.equal(statSync(keyFile).mode & 0o777, 0o600);
    assert.equal(statSync(join(config, 'quellin')).mode & 0o777, 0o700);
    const second = await runWith(folder, config, first.token);
    assert.equal(second.key, first.key);
    assert.equal(second.status, 200, 'a token of the same key');
    const renewed = await runWith(folder, config, first.token, ['--new-key']);
    assert.notEqual(renewed.key, first.key);
    assert.equal(renewed.status, 403, 'a token of the old key');
    // A damaged key file is replaced rather than trusted.
    writeFileSync(keyFile, 'short\n');
    const replaced = await runWith(folder, config);
    assert.match(replaced.key, /^[0-9a-f]{64}$/);
    assert.equal(readFileSync(keyFile, 'utf8'), `${replaced.key}\n`);
  } finally {
    removeFolder(folder);
    removeFolder(config);
  }
});

// Runs the program on `folder` with its key in `config`, asks for the records
// with `token` (if any), and gives its key, its own token and that status.
async function runWith(folder, config, token, args = []) {
  const started = await startServer(folder, { XDG_CONFIG_HOME: config }, args);
  try {
    const status = token ? (await get({ port: started.port, token }, '/api/records')).status : undefined;
    return { key: started.accessKey(), token: started.token, status };
  } finally {
    await started.stop();
  }
}
