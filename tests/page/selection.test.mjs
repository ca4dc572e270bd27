// Several recordings at once: check boxes on rows and cards, the page's and
// the results' "select all", the count, and the ZIP whose entries are the
// files themselves (read back with Python's zipfile).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { openRecordingsView, assertNoProblems, servePage, pageAddress } from './support/browser.mjs';
import { wav, metadata, eventTime } from './support/recordings.mjs';

const COUNT = 15;
const start = Date.now() - 3600 * 1000;
const recordings = Array.from({ length: COUNT }, (_, i) => ({
  name: i === 2 ? 'زیرپوشه/تماس ۲.wav' : `call-${String(i).padStart(2, '0')}.wav`,
  at: eventTime(new Date(start - i * 60 * 1000)),
  channel: i % 2 === 0 ? 'North' : 'South',
  caller: `0912000${String(1000 + i)}`,
  called: '02188887777',
  type: 'Incoming_Call',
  duration: 1,
}));
const files = Object.fromEntries(recordings.map((r, i) => [r.name, wav({ seconds: 0.5 + i / 10, text: metadata(r) })]));

let server;
let browser;
servePage(files, (made) => ({ server, browser } = made), { args: ['-r'] });

// {name: sha256} of every entry of the ZIP at `path`, by Python's zipfile.
function zipEntries(path) {
  const script = 'import hashlib,json,sys,zipfile\n'
    + 'z=zipfile.ZipFile(sys.argv[1])\n'
    + 'assert z.testzip() is None\n'
    + 'print(json.dumps({i.filename: hashlib.sha256(z.read(i)).hexdigest() for i in z.infolist()}))';
  return JSON.parse(execFileSync('python3', ['-c', script, path], { encoding: 'utf8', timeout: 20000 }));
}
const sha = (buffer) => execFileSync('python3', ['-c', 'import hashlib,sys;print(hashlib.sha256(sys.stdin.buffer.read()).hexdigest())'], { input: buffer, encoding: 'utf8' }).trim();

test('choosing on rows, cards, the page and all results, and the ZIP of the chosen files', async () => {
  const { page, context, problems } = await openRecordingsView(browser, await pageAddress(server));
  const chosen = () => page.evaluate(() => selectedNames.slice().sort());
  assert.equal(await page.isDisabled('#selection-zip'), true);

  await page.check('#recordings-table tr:nth-child(3) [data-select]');
  await page.check('#recordings-table tr:nth-child(4) [data-select]');
  assert.deepEqual(await chosen(), [recordings[3].name, recordings[2].name].sort());
  assert.equal(await page.textContent('#selection-count'), '۲ ضبط انتخاب شده');
  // The card of the same record shows the same choice.
  assert.equal(await page.isChecked('#recordings-cards > div:nth-child(3) [data-select]'), true);
  await page.uncheck('#recordings-table tr:nth-child(4) [data-select]');
  assert.deepEqual(await chosen(), [recordings[2].name]);

  // The whole page, then every result of the filter (over more than one page).
  await page.click('#select-page');
  assert.equal((await chosen()).length, 12);
  await page.click('#selection-clear');
  assert.deepEqual(await chosen(), []);
  await page.selectOption('#rec-channel', 'North');
  await page.click('#select-all');
  const north = recordings.filter((r) => r.channel === 'North').map((r) => r.name).sort();
  assert.deepEqual(await chosen(), north);
  assert.equal(await page.textContent('#selection-count'), '۸ ضبط انتخاب شده');

  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#selection-zip')]);
  assert.match(download.suggestedFilename(), /\.zip$/);
  const entries = zipEntries(await download.path());
  const expected = Object.fromEntries(north.map((name) => [name, sha(files[name])]));
  const { 'records.csv': csv, ...recordingsInZip } = entries;
  assert.ok(csv, 'the ZIP holds records.csv');
  assert.deepEqual(recordingsInZip, expected);
  assertNoProblems(problems);
  await context.close();
});
