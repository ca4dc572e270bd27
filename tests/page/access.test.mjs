// Access without an ambient credential: the page trades the one-time ticket of
// its address for a token kept in the tab, leaves no ticket in the address or
// the history and no cookie, so another server on 127.0.0.1 receives nothing;
// a used or missing ticket and a refused request show the Persian message and
// no data; audio comes through signed addresses, signed again as they age.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import http from 'node:http';
import { fetchWithin } from '../support/program.mjs';
import { openPage, assertNoProblems, servePage, pageAddress, reloadPage, recordsIn } from './support/browser.mjs';
import { wav, metadata } from './support/recordings.mjs';

const files = {
  'secret-call.wav': wav({ seconds: 20, text: metadata({ at: '2024/06/05 10:00:00', channel: 'SRV', caller: '0912' }) }),
  'other.wav': wav({ seconds: 1, text: metadata({ at: '2024/06/04 10:00:00', channel: 'SRV', caller: '0913' }) }),
};

let server;
let browser;
servePage(files, (made) => ({ server, browser } = made));

const REFUSAL_TITLE = 'این نشانی دیگر اعتبار ندارد';

// What a refused page shows: the message, and nothing of the records.
async function assertRefused(page) {
  await page.waitForSelector('#session-refused-message');
  const text = await page.textContent('body');
  assert.match(text, new RegExp(REFUSAL_TITLE));
  assert.match(text, /Enter/);
  assert.match(text, /برنامه را دوباره اجرا کنید/);
  assert.doesNotMatch(text, /secret-call|۰۹۱۲/);
  assert.equal(await page.locator('#main-content').count(), 0);
}

test('the ticket leaves the address and the history, no cookie is set, and a reload goes on with the tab\'s token', async () => {
  const address = await pageAddress(server, '#recordings?q=0912');
  const ticket = new URL(address).hash.match(/t=([0-9a-f]+)/)[1];
  const { page, context, problems } = await openPage(browser, address);
  assert.equal(page.url(), `${server.origin}/#recordings?q=0912`);
  // The tab's history: the blank page it was made with, then the page.
  assert.equal(await page.evaluate(() => history.length), 2);
  assert.equal(await page.evaluate(() => document.cookie), '');
  assert.deepEqual(await context.cookies(), []);
  const token = await page.evaluate(() => sessionStorage.getItem('quellin-session'));
  assert.match(token, /^[0-9a-f]{32}\.[0-9a-f]{64}$/);
  assert.equal(await page.evaluate(() => RECORDS.length), 2);
  assert.equal(await page.locator('#recordings-table tr[data-record]').count(), 1, 'the state beside the ticket is kept');

  await reloadPage(page);
  assert.equal(await page.evaluate(() => RECORDS.length), 2);
  await page.goBack();
  assert.equal(page.url(), 'about:blank');
  await page.goForward();
  await recordsIn(page);
  assert.equal(page.url().includes(ticket), false);
  assert.equal(await page.evaluate(() => RECORDS.length), 2);
  assert.equal(await page.evaluate(() => typeof TODAY_JALALI === 'string' && /^[۰-۹]{4}\/[۰-۹]{2}\/[۰-۹]{2}$/.test(TODAY_JALALI)), true);
  assertNoProblems(problems);
  await context.close();
});

test('a used, forged or missing ticket shows the message and no data', async () => {
  const used = await pageAddress(server);
  const first = await openPage(browser, used);
  await first.context.close();
  for (const address of [used, `${server.origin}/#t=${'0'.repeat(32)}`, `${server.origin}/`]) {
    const { page, context } = await openPage(browser, 'about:blank');
    await page.goto(address);
    await assertRefused(page);
    assert.equal(await page.evaluate(() => sessionStorage.getItem('quellin-session')), null, address);
    await context.close();
  }
  // A new address opened in the refused tab (only its fragment differs) works.
  const { page, context, problems } = await openPage(browser, 'about:blank');
  await page.goto(`${server.origin}/#recordings`);
  await assertRefused(page);
  await page.goto(await pageAddress(server, '#recordings'));
  await page.waitForURL(`${server.origin}/#recordings`);
  await recordsIn(page);
  assert.equal(await page.locator('#recordings-table tr[data-record]').count(), 2);
  assertNoProblems(problems);
  await context.close();
});

test('a request refused while the page is open puts the message in place of the data', async () => {
  const { page, context } = await openPage(browser, await pageAddress(server));
  await page.route('**/api/changes*', (route) => route.fulfill({ status: 403, body: 'Forbidden' }));
  await page.evaluate(() => document.dispatchEvent(new Event('visibilitychange')));
  await assertRefused(page);
  await context.close();
});

test('another server on 127.0.0.1 visited from the same browser receives no credential', async () => {
  const seen = [];
  const other = http.createServer((request, response) => {
    seen.push({ url: request.url, cookie: request.headers.cookie, authorization: request.headers.authorization });
    response.writeHead(200, { 'content-type': 'text/html' });
    response.end('<img src="/pixel.png"><script>fetch("/probe", { credentials: "include" })</script>');
  });
  await new Promise((resolve) => other.listen(0, '127.0.0.1', resolve));
  try {
    const { page, context } = await openPage(browser, await pageAddress(server));
    await page.goto(`http://127.0.0.1:${other.address().port}/`);
    await page.waitForFunction(() => performance.getEntriesByType('resource').length >= 2);
    assert.ok(seen.length >= 2, JSON.stringify(seen));
    for (const request of seen) assert.deepEqual([request.cookie, request.authorization], [undefined, undefined], request.url);
    await context.close();
  } finally {
    other.closeAllConnections();
    await new Promise((resolve) => other.close(resolve));
  }
});

// The status of a GET without credentials, its body read.
async function statusOf(address) {
  const response = await fetchWithin(address, {}, { pool: server.pool });
  await response.arrayBuffer();
  return response.status;
}

// The expiry (Unix seconds) signed into a media address.
const expiryOf = (address) => Number(new URL(address).searchParams.get('s').split('.')[1]);

test('audio plays from a signed address, which is signed again once it has aged or failed', async () => {
  const { page, context, problems } = await openPage(browser, await pageAddress(server));
  await page.evaluate(() => openPlayer(RECORDS.findIndex((r) => r.Filename === 'secret-call.wav')));
  await page.waitForFunction(() => playerTotal > 0);
  const first = await page.evaluate(() => currentAudio.src);
  assert.equal(new URL(first).pathname, '/files/secret-call.wav');
  const now = Math.floor(Date.now() / 1000);
  assert.ok(Math.abs(expiryOf(first) - (now + 600)) <= 30, first);
  // The address works without any other credential; the bare path does not.
  assert.equal(await statusOf(first), 200);
  assert.equal(await statusOf(`${server.origin}/files/secret-call.wav`), 403);

  await page.click('#play-btn');
  await page.waitForFunction(() => currentAudio.currentTime > 0.2);
  await page.evaluate(() => stopPlayback());
  // Five minutes and a little more later for the page's clock.
  await page.evaluate(() => {
    const realNow = Date.now;
    Date.now = () => realNow() + 301_000;
  });
  await page.click('#play-btn');
  await page.waitForFunction((old) => currentAudio.src !== old, first);
  const again = await page.evaluate(() => currentAudio.src);
  assert.ok(expiryOf(again) >= expiryOf(first) + 300, again);
  await page.waitForFunction(() => isPlaying && currentAudio.currentTime > 0.2 && !currentAudio.paused);

  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#player-download')]);
  assert.ok(new URL(download.url()).searchParams.has('s'), download.url());
  assertNoProblems(problems);

  // An aged address whose loading fails is signed again, and the recording loads.
  await page.evaluate(() => stopPlayback());
  await page.evaluate(() => {
    const earlierNow = Date.now;
    Date.now = () => earlierNow() + 301_000;
  });
  await page.route('**/files/**', (route) => route.abort(), { times: 1 });
  await page.evaluate(() => currentAudio.load());
  await page.waitForFunction((old) => currentAudio.src !== old && currentAudio.readyState >= 1, again);
  assert.equal(await page.textContent('#player-message'), '');
  // The aborted request is the browser's own console error.
  assert.deepEqual(problems.errors.filter((e) => !/Failed to load resource|net::ERR_FAILED/.test(e)), []);
  await context.close();
});

test('the shell holds no records data', async () => {
  const shell = await (await fetchWithin(`${server.origin}/`, {}, { pool: server.pool })).text();
  assert.doesNotMatch(shell, /secret-call|%TODAY_JALALI%|%RECORDS_VERSION%|%DASHBOARD_FIGURES%/);
});
