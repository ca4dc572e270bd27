// Only the holder of the access key reads the recordings: the key in the
// printed address, the cookie it is exchanged for, requests from other sites,
// and the header fields every answer carries.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fetchCookie, makeFolder, onWindows, removeFolder, startServer } from '../support/program.mjs';
import { exchange, get } from '../support/raw_http.mjs';

const record = (card) => `2024/07/25 22:00:00|Info|ServerName:SRV1|Card:${card}|Channel:5\n`;

let dir;
let server;

before(async () => {
  dir = makeFolder({ 'a.wav': record(1) });
  // A name in an old Windows code page: not valid UTF-8.
  writeFileSync(Buffer.concat([Buffer.from(`${dir}/`), Buffer.from([0xe4, 0xe1, 0x20, 0x31]), Buffer.from('.wav')]), record(2));
  server = await startServer(dir);
});

after(async () => {
  await server?.stop();
  if (dir) removeFolder(dir);
});

const anonymous = () => ({ port: server.port });
const withCookie = (cookie) => ({ port: server.port, cookie });

test('the printed address carries a 256-bit key; it is exchanged for a strict, HttpOnly cookie', async () => {
  assert.match(server.key, /^[0-9a-f]{64}$/);
  const response = await get(anonymous(), `/?key=${server.key}`);
  assert.equal(response.status, 303);
  assert.equal(response.headers.location, '/');
  assert.equal(response.headers['cache-control'], 'no-store');
  const attributes = response.headers['set-cookie'].split('; ');
  assert.equal(attributes[0], `quellin_key=${server.key}`);
  for (const attribute of ['HttpOnly', 'SameSite=Strict', 'Path=/']) assert.ok(attributes.includes(attribute), attribute);
  assert.equal(await fetchCookie(server.url), server.cookie);
  // Other parameters stay in the address the browser is sent to.
  const kept = await get(anonymous(), `/?view=list&key=${server.key}&x=1`);
  assert.equal(kept.headers.location, '/?view=list&x=1');
});

test('without the cookie or the key every route answers 403', async () => {
  const wrongKey = `${server.key.slice(0, -1)}${server.key.endsWith('0') ? '1' : '0'}`;
  const refused = [
    ['/', {}],
    ['/api/records', {}],
    ['/api/record-columns', {}],
    ['/files/a.wav', {}],
    ['/files/missing.wav', {}],
    ['/favicon.ico', {}],
    ['/assets/fonts.css', {}],
    [`/?key=${wrongKey}`, {}],
    [`/?key=${server.key.slice(0, 32)}`, {}],
    ['/?key=', {}],
    ['/', { Cookie: `quellin_key=${wrongKey}` }],
    ['/', { Cookie: `other=${server.key}` }],
    ['/', { Cookie: `quellin_key=${server.key}x` }],
  ];
  for (const [path, headers] of refused) {
    const response = await get(anonymous(), path, headers);
    assert.equal(response.status, 403, `${path} ${JSON.stringify(headers)}`);
    assert.equal(response.text, '403 Forbidden\n');
    assert.ok(response.closed, `${path}: the connection stays open after 403`);
  }
  const granted = [
    ['/', { Cookie: server.cookie }],
    ['/', { Cookie: `theme=dark; ${server.cookie}; lang=fa` }],
    ['/api/records', { Cookie: server.cookie }],
    ['/api/record-columns', { Cookie: server.cookie }],
    [`/api/records?key=${server.key}`, {}],
    [`/files/a.wav?key=${server.key}`, {}],
    ['/files/a.wav', { Cookie: server.cookie }],
  ];
  for (const [path, headers] of granted) {
    assert.equal((await get(anonymous(), path, headers)).status, 200, `${path} ${JSON.stringify(headers)}`);
  }
});

test('requests from other sites are refused, except the navigation that brings the key', async () => {
  const navigation = { 'Sec-Fetch-Mode': 'navigate', 'Sec-Fetch-Dest': 'document' };
  const cases = [
    // [site, path, other fields, status]
    ['cross-site', '/files/a.wav', { 'Sec-Fetch-Mode': 'no-cors', 'Sec-Fetch-Dest': 'audio' }, 403],
    ['same-site', '/files/a.wav', { 'Sec-Fetch-Mode': 'no-cors', 'Sec-Fetch-Dest': 'audio' }, 403],
    ['cross-site', '/api/records', { 'Sec-Fetch-Mode': 'cors' }, 403],
    ['cross-site', '/api/record-columns', { 'Sec-Fetch-Mode': 'cors' }, 403],
    ['cross-site', '/', { 'Sec-Fetch-Mode': 'navigate', 'Sec-Fetch-Dest': 'iframe' }, 403],
    ['cross-site', '/', navigation, 403],
    ['Cross-Site', '/', navigation, 403],
    ['cross-site', `/?key=${server.key}`, { 'Sec-Fetch-Mode': 'navigate', 'Sec-Fetch-Dest': 'iframe' }, 403],
    ['cross-site', `/api/records?key=${server.key}`, navigation, 403],
    ['cross-site', `/files/a.wav?key=${server.key}`, navigation, 403],
    ['cross-site', `/?key=${server.key}`, navigation, 303],
    ['same-site', `/?key=${server.key}`, navigation, 303],
    ['same-origin', '/files/a.wav', { 'Sec-Fetch-Mode': 'no-cors', 'Sec-Fetch-Dest': 'audio' }, 200],
    ['none', '/', navigation, 200],
  ];
  for (const [site, path, fields, status] of cases) {
    const response = await get(withCookie(server.cookie), path, { 'Sec-Fetch-Site': site, ...fields });
    assert.equal(response.status, status, `${site} ${path} ${JSON.stringify(fields)}`);
  }
});

test('every answer forbids framing and type guessing; the records are never stored by the browser', async () => {
  const client = withCookie(server.cookie);
  const answers = [
    ['/', 200, 'no-store'],
    ['/api/records', 200, 'no-store'],
    ['/api/records?x=1', 200, 'no-store'],
    ['/api/record-columns', 200, 'no-store'],
    ['/files/a.wav', 200, undefined],
    ['/files/missing.wav', 404, undefined],
    ['/files', 301, undefined],
  ];
  for (const [path, status, cache] of answers) {
    const response = await get(client, path);
    assert.equal(response.status, status, path);
    assert.equal(response.headers['content-security-policy'], "frame-ancestors 'none'", path);
    assert.equal(response.headers['x-content-type-options'], 'nosniff', path);
    assert.equal(response.headers['cache-control'], cache, path);
  }
  for (const response of [await get(anonymous(), '/'), (await exchange(server.port, 'GARBAGE\r\n\r\n')).responses[0]]) {
    assert.equal(response.headers['content-security-policy'], "frame-ancestors 'none'");
    assert.equal(response.headers['x-content-type-options'], 'nosniff');
  }
});

test('blank lines before a request line are skipped; an error answer closes the connection', async () => {
  const host = `Host: 127.0.0.1:${server.port}\r\nCookie: ${server.cookie}`;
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
  const client = withCookie(server.cookie);
  const records = JSON.parse((await get(client, '/api/records')).text);
  const listed = records.map((entry) => entry.Filename).find((name) => name !== 'a.wav');
  assert.equal(listed, '\uFFFD\uFFFD 1.wav');
  const response = await get(client, `/files/${encodeURIComponent(listed)}`);
  assert.equal(response.status, 200);
  assert.equal(response.text, record(2));
  // The real bytes, percent-encoded, still name the file.
  assert.equal((await get(client, '/files/%E4%E1%201.wav')).text, record(2));
});

test('the key is kept owner-only in the configuration folder, reused, and renewed by --new-key', { skip: onWindows && 'file modes' }, async () => {
  const config = mkdtempSync(join(tmpdir(), 'quellin-config-'));
  const folder = makeFolder({ 'a.wav': record(1) });
  const run = async (args = []) => {
    const started = await startServer(folder, { XDG_CONFIG_HOME: config }, args);
    await started.stop();
    return started.key;
  };
  try {
    const first = await run();
    const keyFile = join(config, 'quellin', 'access-key');
    assert.equal(readFileSync(keyFile, 'utf8'), `${first}\n`);
    assert.equal(statSync(keyFile).mode & 0o777, 0o600);
    assert.equal(statSync(join(config, 'quellin')).mode & 0o777, 0o700);
    assert.equal(await run(), first);
    const renewed = await run(['--new-key']);
    assert.notEqual(renewed, first);
    assert.equal(await run(), renewed);
    // A damaged key file is replaced rather than trusted.
    writeFileSync(keyFile, 'short\n');
    const replaced = await run();
    assert.match(replaced, /^[0-9a-f]{64}$/);
    assert.equal(readFileSync(keyFile, 'utf8'), `${replaced}\n`);
  } finally {
    removeFolder(folder);
    removeFolder(config);
  }
});
