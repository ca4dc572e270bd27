// Recordings that arrive or go while the page is open, against the real
// program in a folder that changes while it serves: the list, the totals and
// the notice follow, a playing recording keeps playing with its row marked,
// and a user past page one stays on that page.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { openPage, assertNoProblems, servePage, pageAddress } from './support/browser.mjs';
import { fetchFrom } from '../support/program.mjs';
import { wav, metadata, persian } from './support/recordings.mjs';

// A new file is read after two equal looks some seconds apart.
const ARRIVAL_MS = 30000;

// Fifteen short calls on consecutive days of June 2024 and one long call,
// the newest, that plays through the test.
const files = { 'long.wav': wav({ seconds: 60, text: metadata({ at: '2024/06/28 10:00:00', channel: 'L', caller: '0900' }) }) };
for (let day = 1; day <= 15; day++) {
  const name = `call-${String(day).padStart(2, '0')}.wav`;
  files[name] = wav({ seconds: 0.2, text: metadata({ at: `2024/06/${String(day).padStart(2, '0')} 10:00:00`, channel: 'C', caller: `09${day}` }) });
}

let folder;
let server;
let browser;
servePage(files, (made) => ({ folder, server, browser } = made));

function addRecording(name, at, channel = 'N') {
  writeFileSync(join(folder, name), wav({ seconds: 0.2, text: metadata({ at, channel, caller: '0999' }) }));
}

// Every notice the page shows, kept even after it has hidden again.
async function collectNotices(page) {
  await page.evaluate(() => {
    window.noticesSeen = [];
    new MutationObserver(() => window.noticesSeen.push(document.getElementById('toast-msg').textContent))
      .observe(document.getElementById('toast-msg'), { childList: true, characterData: true, subtree: true });
  });
}

const hasRecord = (page, name) => page.evaluate((n) => RECORDS.some((r) => r.Filename === n), name);

// The file names of the rows a container shows, by their data-record.
function shownNames(page, selector) {
  return page.evaluate((s) => [...document.querySelectorAll(s + ' [data-record]')].map((e) => RECORDS[Number(e.dataset.record)]?.Filename), selector);
}

test('a new recording appears and a removed one goes while another plays on', async () => {
  const { page, problems } = await openPage(browser, await pageAddress(server));
  await collectNotices(page);
  await page.evaluate(() => openPlayer(RECORDS.findIndex((r) => r.Filename === 'long.wav')));
  await page.waitForFunction(() => playerTotal > 0);
  await page.click('#play-btn');
  await page.waitForFunction(() => currentAudio.currentTime > 0.3);
  assert.equal(await page.textContent('#stat-total'), persian(16));

  addRecording('new.wav', '2024/06/29 10:00:00', 'NEW');
  rmSync(join(folder, 'call-01.wav'));
  await page.waitForFunction(() => RECORDS.some((r) => r.Filename === 'new.wav') && !RECORDS.some((r) => r.Filename === 'call-01.wav'), null, { timeout: ARRIVAL_MS });

  // The dashboard, shown, follows: totals, latest recordings, channels.
  assert.equal(await page.textContent('#stat-total'), persian(16));
  assert.equal(await page.textContent('#stat-channels'), persian(3));
  assert.deepEqual((await shownNames(page, '#recent-table')).slice(0, 2), ['new.wav', 'long.wav']);
  assert.ok((await page.evaluate(() => window.noticesSeen)).includes('۱ ضبط جدید رسید؛ در ابتدای فهرست ضبط‌ها (جدیدترین اول)'));

  // The playing recording plays on from where it was, its row still marked.
  const before = await page.evaluate(() => currentAudio.currentTime);
  await page.waitForFunction((t) => currentAudio.currentTime > t + 0.3, before);
  const state = await page.evaluate(() => ({
    playing: isPlaying,
    paused: currentAudio.paused,
    opened: RECORDS[playerRecordIndex]?.Filename,
    title: document.getElementById('player-title').textContent,
    marked: [...document.querySelectorAll('.playing-row')].map((e) => RECORDS[Number(e.dataset.record)].Filename),
  }));
  assert.ok(state.marked.length > 0);
  assert.deepEqual(state, { playing: true, paused: false, opened: 'long.wav', title: 'long.wav', marked: state.marked.map(() => 'long.wav') });

  // The list, drawn afresh on its first showing, has the new row on top and
  // the removed one gone; the channel filter offers the new channel.
  await page.click('#player-close');
  await page.click('.nav-item[data-page="recordings"]');
  const names = await shownNames(page, '#recordings-table');
  assert.deepEqual(names.slice(0, 2), ['new.wav', 'long.wav']);
  assert.match(await page.textContent('#rec-count'), new RegExp(`از ${persian(16)}$`));
  assert.ok(!(await hasRecord(page, 'call-01.wav')));
  assert.ok((await page.$$eval('#rec-channel option', (o) => o.map((x) => x.value))).includes('NEW'));
  assertNoProblems(problems);
  await page.close();
});

test('the playlist plays on, and a user on page two stays on it', async () => {
  const { page, problems } = await openPage(browser, await pageAddress(server, '#recordings?page=2'));
  await collectNotices(page);
  assert.equal(await page.evaluate(() => currentRecPage), 1);
  const firstBefore = (await shownNames(page, '#recordings-table'))[0];
  await page.click('#play-all-btn');
  await page.evaluate(() => jumpTo(plList.findIndex((r) => r.Filename === 'long.wav')));
  await page.waitForFunction(() => plPlaying && plAudio.currentTime > 0.3);
  const playlistBefore = await page.evaluate(() => plList.map((r) => r.Filename));

  addRecording('newer-1.wav', '2024/06/30 10:00:00');
  addRecording('newer-2.wav', '2024/06/30 11:00:00');
  await page.waitForFunction(() => RECORDS.filter((r) => r.Filename.startsWith('newer-')).length === 2, null, { timeout: ARRIVAL_MS });

  const state = await page.evaluate(() => ({
    page: currentRecPage,
    hash: location.hash,
    current: document.querySelector('#rec-page-numbers [aria-current="page"]').textContent,
    playlist: plList.map((r) => r.Filename),
    open: !document.getElementById('playlist-modal').classList.contains('hidden'),
  }));
  assert.deepEqual(state, { page: 1, hash: '#recordings?page=2', current: persian(2), playlist: playlistBefore, open: true });
  // The page's rows moved on by the two new ones above them.
  const names = await shownNames(page, '#recordings-table');
  assert.equal(names.indexOf(firstBefore), 2);
  assert.match(await page.textContent('#rec-count'), new RegExp(`^نمایش ${persian(13)}–${persian(18)} از ${persian(18)}$`));
  assert.ok((await page.evaluate(() => window.noticesSeen)).includes('۲ ضبط جدید رسید؛ در ابتدای فهرست ضبط‌ها (جدیدترین اول)'));
  // The playlist plays on, and its item is the record marked as playing.
  const before = await page.evaluate(() => plAudio.currentTime);
  await page.waitForFunction((t) => plAudio.currentTime > t + 0.3, before);
  const playing = await page.evaluate(() => ({
    item: plList[plIndex].Filename,
    playing: plPlaying,
    marked: RECORDS[playingRecordIndex]?.Filename,
  }));
  assert.deepEqual(playing, { item: 'long.wav', playing: true, marked: 'long.wav' });
  assertNoProblems(problems);
  await page.close();
});

test('recordings of the same time that arrive stand in the order the server gives them', async () => {
  const { page, problems } = await openPage(browser, await pageAddress(server));
  // U+FF5E comes before U+1F600 in the byte order of UTF-8, which the server
  // orders names by, and after it in the order of UTF-16 units.
  const names = ['tie-\u{1F600}.wav', 'tie-\uFF5E.wav'];
  for (const name of names) addRecording(name, '2024/06/20 12:00:00');
  await page.waitForFunction((n) => n.every((name) => RECORDS.some((r) => r.Filename === name)), names, { timeout: ARRIVAL_MS });
  const served = (await (await fetchFrom(server, '/api/records')).json()).map((r) => r.Filename);
  const shown = await page.evaluate(() => RECORDS.map((r) => r.Filename));
  assert.deepEqual(shown, served);
  assert.ok(shown.indexOf(names[1]) < shown.indexOf(names[0]));
  assertNoProblems(problems);
  await page.close();
});
