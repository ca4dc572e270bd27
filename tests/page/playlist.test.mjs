// The play-all playlist with real, short recordings from the real program:
// running through to the end, pause and resume, jumping, seeking, closing and
// opening again over a new filtered list.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { makeFolder, removeFolder, startServer } from '../support/program.mjs';
import { launchBrowser, openPage, screenshot, assertNoProblems } from './support/browser.mjs';
import { wav, metadata, persian } from './support/recordings.mjs';

const ODD_NAME = 'call #2 50% ?.wav';
const MARKUP_CHANNEL = `<b>x</b>&"'`;
const files = {
  'p1.wav': wav({ seconds: 1, text: metadata({ at: '2024/06/05 10:05:00', channel: 'Run', caller: '0911', called: '0211', type: 'Incoming_Call', duration: 75 }) }),
  [ODD_NAME]: wav({ seconds: 1, frequency: 660, text: metadata({ at: '2024/06/05 10:04:00', channel: 'Run', called: '0222', type: 'Outgoing_Call' }) }),
  'p3.wav': wav({ seconds: 1, frequency: 550, text: metadata({ at: '2024/06/05 10:03:00', channel: 'Run' }) }),
  'long.wav': wav({ seconds: 3, text: metadata({ at: '2024/06/05 10:02:00', channel: 'Long', caller: '0914', duration: 3 }) }),
  'markup.wav': wav({ seconds: 1, text: metadata({ at: '2024/06/05 10:01:00', channel: MARKUP_CHANNEL, caller: '0915', type: 'Missed_Call' }) }),
};

let folder;
let server;
let browser;

before(async () => {
  folder = makeFolder(files);
  server = await startServer(folder);
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await server?.stop();
  if (folder) removeFolder(folder);
});


// The recordings view with its channel filter set, and the audio answers seen.
async function openRecordings(channel = '', options) {
  const opened = await openPage(browser, server.url, options);
  opened.audio = [];
  opened.page.on('response', (response) => {
    const path = new URL(response.url()).pathname;
    if (path.startsWith('/files/')) opened.audio.push([decodeURIComponent(path.slice(7)), response.status()]);
  });
  if ((options?.width ?? 1280) < 1024) await opened.page.click('#menu-toggle');
  await opened.page.click('nav [data-page="recordings"]');
  await opened.page.selectOption('#rec-channel', channel);
  return opened;
}

function playlist(page) {
  return page.evaluate(() => ({
    open: !document.getElementById('playlist-modal').classList.contains('hidden'),
    status: document.getElementById('pl-status').textContent,
    index: plIndex,
    playing: plPlaying,
    list: plList.map((r) => r.Filename),
    highlighted: [...document.querySelectorAll('#playlist-items > button')].flatMap((b, i) =>
      b.classList.contains('bg-brand-50') ? [i] : []
    ),
    playIcon: !document.getElementById('pl-play-icon').classList.contains('hidden'),
    pauseIcon: !document.getElementById('pl-pause-icon').classList.contains('hidden'),
    current: document.getElementById('pl-current').textContent,
    channel: document.getElementById('pl-channel').textContent,
    dir: document.getElementById('pl-dir').textContent,
    hasAudio: plAudio !== null,
  }));
}

const waitForStatus = (page, status) =>
  page.waitForFunction((text) => document.getElementById('pl-status').textContent === text, status, { timeout: 15000 });

test('plays the filtered recordings one after another to the finished state', async () => {
  const { page, context, problems, audio } = await openRecordings('Run');
  await page.click('#play-all-btn');
  let state = await playlist(page);
  assert.equal(state.open, true);
  assert.deepEqual(state.list, ['p1.wav', ODD_NAME, 'p3.wav']);
  assert.equal(state.status, 'در حال پخش ۱ از ۳');
  assert.deepEqual(state.highlighted, [0]);
  assert.deepEqual([state.playIcon, state.pauseIcon], [false, true]);
  assert.deepEqual([state.current, state.channel, state.dir], [persian('0911'), 'Run', 'ورودی']);

  // The items: shown number, type label, channel and duration.
  const items = await page.$$eval('#playlist-items > button', (list) => list.map((b) => b.innerText.replace(/\s+/g, ' ').trim()));
  assert.deepEqual(items, [
    `${persian('0911')} مبدا • Run ${persian('1:15')}`,
    `${persian('0222')} تماس • Run —`,
    '— تماس • Run —',
  ]);

  await waitForStatus(page, 'در حال پخش ۲ از ۳');
  state = await playlist(page);
  assert.deepEqual(state.highlighted, [1]);
  assert.deepEqual([state.current, state.dir], [persian('0222'), 'خروجی']);
  await waitForStatus(page, 'در حال پخش ۳ از ۳');
  assert.deepEqual((await playlist(page)).highlighted, [2]);
  assert.equal((await playlist(page)).dir, 'نامشخص');

  await waitForStatus(page, 'پخش تمام شد');
  state = await playlist(page);
  assert.equal(state.index, 3);
  assert.equal(state.playing, false);
  assert.deepEqual([state.playIcon, state.pauseIcon], [true, false]);
  assert.deepEqual(state.highlighted, [2], 'the last item stays highlighted');
  assert.equal(state.hasAudio, true);
  const display = await page.evaluate(() => [
    document.getElementById('pl-time-current').textContent,
    document.getElementById('pl-time-total').textContent,
  ]);
  assert.deepEqual(display, [persian('0:01'), persian('0:01')]);

  // Every item came from the audio route, the odd file name included.
  for (const name of ['p1.wav', ODD_NAME, 'p3.wav']) {
    assert.ok(audio.some(([path, status]) => path === name && status < 300), `${name} in ${JSON.stringify(audio)}`);
  }

  // The play button in the finished state plays the list again from the top.
  await page.click('#pl-play-btn');
  state = await playlist(page);
  assert.equal(state.status, 'در حال پخش ۱ از ۳');
  assert.deepEqual(state.highlighted, [0]);
  await page.waitForFunction(() => plSeconds > 0);
  assertNoProblems(problems);
  await context.close();
});

test('pause keeps the position, play resumes there; an item click restarts it', async () => {
  const { page, context, problems } = await openRecordings('Long');
  await page.click('#play-all-btn');
  await page.waitForFunction(() => plSeconds > 0.6);
  await page.click('#pl-play-btn');
  let state = await playlist(page);
  assert.equal(state.status, 'متوقف شده');
  assert.deepEqual([state.playing, state.playIcon, state.pauseIcon], [false, true, false]);
  const pausedAt = await page.evaluate(() => plAudio.currentTime);
  await page.waitForTimeout(500);
  assert.equal(await page.evaluate(() => plAudio.currentTime), pausedAt);

  const element = await page.evaluateHandle(() => plAudio);
  await page.click('#pl-play-btn');
  state = await playlist(page);
  assert.equal(state.status, 'در حال پخش ۱ از ۱');
  assert.equal(await page.evaluate((e) => e === plAudio, element), true, 'resumes the same element');
  await page.waitForFunction((t) => plAudio.currentTime > t, pausedAt);

  // A click on the current item plays it again from its beginning, on a new
  // element; the replaced element's late events leave the display alone.
  await page.waitForFunction(() => plSeconds > 1.2);
  await page.click('#playlist-items > button');
  assert.equal(await page.evaluate((e) => e !== plAudio && e.paused, element), true);
  const restarted = await page.evaluate(() => [plSeconds, parseFloat(document.getElementById('pl-progress-fill').style.width)]);
  assert.ok(restarted[0] < 0.3 && restarted[1] < 10, `a new item starts with a cleared display: ${restarted}`);
  await page.waitForTimeout(300);
  assert.ok((await page.evaluate(() => plSeconds)) < 1, 'position from the new element only');
  assert.equal((await playlist(page)).status, 'در حال پخش ۱ از ۱');

  // A click on an item while paused plays it.
  await page.click('#pl-play-btn');
  await page.click('#playlist-items > button');
  assert.equal((await playlist(page)).playing, true);
  assertNoProblems(problems);
  await context.close();
});

test('a click on the progress bar seeks within the current item', async () => {
  const { page, context, problems } = await openRecordings('Long');
  await page.click('#play-all-btn');
  await page.waitForFunction(() => plTotal > 0);
  await page.click('#pl-play-btn');
  const box = await page.locator('#pl-progress-bar').boundingBox();
  await page.mouse.click(box.x + box.width / 4, box.y + box.height / 2);
  const [seconds, total, width, current, playing] = await page.evaluate(() => [
    plSeconds,
    plTotal,
    document.getElementById('pl-progress-fill').style.width,
    document.getElementById('pl-time-current').textContent,
    plPlaying,
  ]);
  assert.ok(Math.abs(seconds - total / 4) < 0.05, `${seconds} of ${total}`);
  assert.ok(Math.abs(parseFloat(width) - 25) < 2, width);
  assert.equal(current, persian('0:00'));
  assert.equal(playing, false, 'seeking keeps the paused state');
  assertNoProblems(problems);
  await context.close();
});

test('closing stops the sound; opening again takes the filtered list of that moment', async () => {
  const { page, context, problems } = await openRecordings('Run');
  await page.click('#play-all-btn');
  await page.waitForFunction(() => plSeconds > 0);

  // A click inside the panel keeps the window; the darkened area closes it.
  await page.click('#pl-current');
  assert.equal((await playlist(page)).open, true);
  const element = await page.evaluateHandle(() => plAudio);
  await page.mouse.click(10, 880);
  let state = await playlist(page);
  assert.deepEqual([state.open, state.hasAudio, state.index, state.playing], [false, false, 0, false]);
  assert.equal(await element.evaluate((e) => e.paused), true);

  await page.selectOption('#rec-channel', '');
  // The list, too, shows record values as text.
  assert.equal(await page.$$eval('#recordings-table b, #recordings-cards b', (list) => list.length), 0);
  assert.equal(await page.$eval('#recordings-table tr:nth-child(5) td:nth-child(4)', (td) => td.textContent), MARKUP_CHANNEL);
  await page.click('#play-all-btn');
  state = await playlist(page);
  assert.deepEqual(state.list, ['p1.wav', ODD_NAME, 'p3.wav', 'long.wav', 'markup.wav']);
  assert.equal(await page.evaluate(() => plList !== filteredRecordings), true, 'a copy');
  assert.equal(state.status, 'در حال پخش ۱ از ۵');
  assert.deepEqual(state.highlighted, [0]);

  // Record values are text, in the items and in the now-playing box.
  await page.evaluate(() => jumpTo(4));
  state = await playlist(page);
  assert.equal(state.channel, MARKUP_CHANNEL);
  assert.equal(await page.$eval('#playlist-items > button:nth-child(5) bdi', (e) => e.textContent), MARKUP_CHANNEL);
  assert.equal(await page.$$eval('#playlist-items b', (list) => list.length), 0);

  await page.click('#playlist-close');
  assert.equal((await playlist(page)).open, false);

  // Nothing to play: a toast, and the window stays shut.
  await page.fill('#rec-search', 'no such recording');
  await page.click('#play-all-btn');
  assert.equal((await playlist(page)).open, false);
  assert.equal(await page.textContent('#toast-msg'), 'هیچ ضبطی برای پخش وجود ندارد');
  assert.equal(await page.isVisible('#toast'), true);
  assertNoProblems(problems);
  await context.close();
});

test('a long list is drawn in slices and keeps one highlighted item', async () => {
  const { page, context, problems } = await openRecordings('Run');
  // 2,500 entries: the same three recordings over and over.
  await page.evaluate(() => {
    filteredRecordings = Array.from({ length: 2500 }, (_, i) => filteredRecordings[i % 3]);
  });
  // Opened and moved on to the third item before the later slices are drawn.
  const first = await page.evaluate(() => {
    openPlaylist();
    jumpTo(2);
    return document.querySelectorAll('#playlist-items > button').length;
  });
  assert.ok(first < 2500, `${first} items drawn at once`);
  await page.waitForFunction(() => document.querySelectorAll('#playlist-items > button').length === 2500);
  let state = await playlist(page);
  assert.deepEqual(state.highlighted, [2]);
  assert.equal(state.status, 'در حال پخش ۳ از ۲۵۰۰');
  await page.click('#playlist-items > button:nth-child(2400)');
  state = await playlist(page);
  assert.deepEqual(state.highlighted, [2399]);
  assert.equal(state.index, 2399);
  const onclick = await page.$$eval('#playlist-items > button', (list) => list.every((b, i) => b.getAttribute('onclick') === `jumpTo(${i})`));
  assert.equal(onclick, true);
  assertNoProblems(problems);
  await context.close();
});

test('screenshots of the playlist', async () => {
  for (const width of [1280, 390]) {
    const { page, context, problems } = await openRecordings('', { width, height: 900 });
    await page.click('#play-all-btn');
    await page.waitForFunction(() => plTotal > 0);
    await page.click('#pl-play-btn');
    await screenshot(page, `playlist-${width}`);
    assertNoProblems(problems);
    await context.close();
  }
});
