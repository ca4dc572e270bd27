// Contacts over real sockets: a spreadsheet's file taken whatever form its
// numbers and text come in, the contacts file of the user's configuration
// folder imported at the start only when it changed, writes from the page only.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { connect } from 'node:net';
import { fetchFrom, makeFolder, removeFolder, startServer, viaRunner } from '../support/program.mjs';

const skip = viaRunner && 'Wine has no winsqlite3.dll: notes are off there';

let dir;
let home;
before(() => {
  dir = makeFolder({ 'a.wav': '2024/07/25 22:00:00|Info|ServerName:SRV1|Card:2|Channel:1\n' });
  home = mkdtempSync(join(tmpdir(), 'quellin-home-'));
});
after(() => {
  removeFolder(dir);
  rmSync(home, { recursive: true, force: true });
});

const folders = (name) => ({ XDG_DATA_HOME: join(home, name, 'data'), XDG_CONFIG_HOME: join(home, name, 'config') });
const timeout = () => AbortSignal.timeout(10000);
const fromPage = { 'sec-fetch-site': 'same-origin', 'content-type': 'text/csv' };
const putContacts = (server, body, headers = fromPage) =>
  fetchFrom(server, '/api/contacts', { method: 'PUT', headers, body, signal: timeout() });
const contactsOf = async (server) => {
  const response = await fetchFrom(server, '/api/contacts', { signal: timeout() });
  assert.equal(response.status, 200);
  return response.json();
};

// Every form a number is written in, each to the one the recordings carry.
const forms = [
  ['09123456789', '09123456789'],
  ['0912 345 6780', '09123456780'],
  ['0912-345-6781', '09123456781'],
  ['+98 912 345 6782', '09123456782'],
  ['00989123456783', '09123456783'],
  ['989123456784', '09123456784'],
  ['۰۹۱۲۳۴۵۶۷۸۵', '09123456785'],
  ['٠٩١٢٣٤٥٦٧٨٦', '09123456786'],
  ['(021) 8888.7777', '02188887777'],
];

test('a spreadsheet\'s file replaces the list: every form of a number, UTF-8 or UTF-16, any separator', { skip }, async () => {
  const server = await startServer(dir, folders('forms'));
  try {
    const lines = forms.map(([number], i) => `"${number}";نام ${i}`);
    const csv = ['شماره;نام', ...lines, ';بی‌شماره', 'بی‌نام;'].join('\r\n');
    const answer = await putContacts(server, `\uFEFF${csv}`);
    assert.equal(answer.status, 200);
    assert.deepEqual(await answer.json(), { imported: forms.length, skipped: 2 });
    const { revision, contacts } = await contactsOf(server);
    const byNumber = Object.fromEntries(contacts.map((c) => [c.number, c.name]));
    forms.forEach(([, normalised], i) => assert.equal(byNumber[normalised], `نام ${i}`, forms[i][0]));

    // Excel's "Unicode text": UTF-16LE with its mark, tab-separated; it replaces the whole list.
    const utf16 = Buffer.concat([Buffer.from([0xff, 0xfe]), Buffer.from('name\tnumber\r\nعلی\t+98 21 1234 5678\r\n', 'utf16le')]);
    assert.equal((await putContacts(server, utf16)).status, 200);
    const replaced = await contactsOf(server);
    assert.deepEqual(replaced.contacts, [{ number: '02112345678', name: 'علی' }]);
    assert.ok(replaced.revision > revision);

    const refused = [
      ['no usable row', 'x,y\r\n,\r\n', fromPage, 400],
      ['another site', '09123456789,a', { ...fromPage, 'sec-fetch-site': 'cross-site' }, 403],
      ['no fetch metadata, no origin', '09123456789,a', { 'content-type': 'text/csv' }, 403],
      ['not CSV', '09123456789,a', { ...fromPage, 'content-type': 'application/json' }, 400],
    ];
    for (const [what, body, headers, status] of refused) {
      const response = await putContacts(server, body, headers);
      assert.equal(response.status, status, what);
      assert.match(response.headers.get('content-type'), /^text\/plain/, what);
      if (what === 'no usable row') assert.match(await response.text(), /مخاطبان/);
      else await response.arrayBuffer();
    }
    assert.deepEqual((await contactsOf(server)).contacts, replaced.contacts);

    // A list past the server's small body limit is read only for a session's
    // request (without the token its length alone is refused), up to 4 MiB.
    const rows = (count) => Array.from({ length: count }, (_, i) => `0912${String(i).padStart(7, '0')},نام ${i}`).join('\n');
    // Only the head is sent: the answer must come from it alone.
    const refusedEarly = (length, headers) => new Promise((resolve, reject) => {
      const socket = connect(Number(new URL(server.origin).port), '127.0.0.1');
      let answer = '';
      socket.setTimeout(10000, () => socket.destroy(new Error(`no answer: ${answer}`)));
      socket.on('data', (data) => {
        answer += data;
        if (answer.includes('\r\n')) {
          socket.destroy();
          resolve(Number(answer.split(' ')[1]));
        }
      });
      socket.on('error', reject);
      const fields = Object.entries({ ...headers, 'content-length': length }).map(([name, value]) => `${name}: ${value}\r\n`);
      socket.write(`PUT /api/contacts HTTP/1.1\r\nhost: ${new URL(server.origin).host}\r\n${fields.join('')}\r\n`);
    });
    const large = rows(60_000);
    assert.equal(await refusedEarly(Buffer.byteLength(large), fromPage), 413);
    const taken = await putContacts(server, large);
    assert.equal(taken.status, 200);
    assert.deepEqual(await taken.json(), { imported: 60_000, skipped: 0 });
    assert.equal(await refusedEarly(4 * 1024 * 1024 + 1, { ...fromPage, authorization: `Bearer ${server.token}` }), 413);
  } finally {
    await server.stop();
  }
});

test('the configuration folder\'s contacts.csv is imported at the start when its content changed', { skip }, async () => {
  const env = folders('config');
  mkdirSync(join(env.XDG_CONFIG_HOME, 'quellin'), { recursive: true });
  const file = join(env.XDG_CONFIG_HOME, 'quellin', 'contacts.csv');
  const imported = /📇 Imported (\d+) contacts from .*contacts\.csv/;
  writeFileSync(file, 'number,name\n0912 111 2222,مریم\n');
  let server = await startServer(dir, env);
  try {
    assert.equal(server.output.stdout.match(imported)?.[1], '1');
    assert.deepEqual((await contactsOf(server)).contacts, [{ number: '09121112222', name: 'مریم' }]);
    // A list the page imported since stays until the file itself changes.
    assert.equal((await putContacts(server, '09125556666,رضا')).status, 200);
  } finally {
    await server.stop();
  }
  server = await startServer(dir, env);
  try {
    assert.doesNotMatch(server.output.stdout, imported);
    assert.deepEqual((await contactsOf(server)).contacts, [{ number: '09125556666', name: 'رضا' }]);
  } finally {
    await server.stop();
  }
  writeFileSync(file, 'number,name\n0912 111 2222,مریم\n+98 912 333 4444,حسن\n');
  server = await startServer(dir, env);
  try {
    assert.equal(server.output.stdout.match(imported)?.[1], '2');
    assert.equal((await contactsOf(server)).contacts.length, 2);
  } finally {
    await server.stop();
  }
});
