// The single-recording player with real audio from the real program: details,
// play/stop, seeking, skipping, volume, download and closing.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import { makeFolder, removeFolder, startServer } from '../support/program.mjs';
import { launchBrowser, openPage, screenshot, assertNoProblems } from './support/browser.mjs';
import { wav, metadata, persian } from './support/recordings.mjs';

const ODD_NAME = 'call #1 50% ?.wav';
const MARKUP_CHANNEL = '<i>m</i>&';
const files = {
  'long.wav': wav({
    seconds: 60,
    text: metadata({ at: '2024/06/05 10:00:00', date: '1403/03/16', time: '13:30:00', channel: 'SRV', caller: '0912', called: '021', type: 'Incoming_Call', duration: 60 }),
  }),
  [ODD_NAME]: wav({ seconds: 1, frequency: 660, text: metadata({ at: '2024/06/04 10:00:00', channel: MARKUP_CHANNEL }) }),
  'short.wav': wav({ seconds: 1, text: metadata({ at: '2024/06/03 10:00:00', channel: 'S', caller: '0913' }) }),
  'gone.wav': wav({ seconds: 1, text: metadata({ at: '2024/06/02 10:00:00', channel: 'G', caller: '0914' }) }),
  // No Info line: the record still carries its file's name.
  'nameless.wav': wav({ seconds: 1, text: metadata({ date: '1403/01/02', caller: '0918' }) }),
};

let folder;
let server;
let browser;

before(async () => {
  folder = makeFolder(files);
  server = await startServer(folder);
  // Removed after the catalogue run: its record stays, its audio answers 404.
  rmSync(join(folder, 'gone.wav'));
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await server?.stop();
  if (folder) removeFolder(folder);
});


async function openByName(page, name) {
  await page.evaluate((filename) => openPlayer(RECORDS.findIndex((r) => r.Filename === filename)), name);
}

async function openLoaded(page, name) {
  await openByName(page, name);
  await page.waitForFunction(() => playerTotal > 0);
}

// Everything the player shows or holds that the tests compare.
function player(page) {
  return page.evaluate(() => ({
    open: !document.getElementById('player-modal').classList.contains('hidden'),
    playing: isPlaying,
    icon: document.getElementById('play-icon').classList.contains('hidden') ? 'pause' : 'play',
    paused: currentAudio ? currentAudio.paused : null,
    at: currentAudio ? Math.round(currentAudio.currentTime * 10) / 10 : null,
    current: document.getElementById('time-current').textContent,
    total: document.getElementById('time-total').textContent,
    fill: document.getElementById('progress-fill').style.width,
  }));
}

test('opening fills the details and takes the length from the audio element', async () => {
  const { page, problems, context } = await openPage(browser, server.url);
  const cells = () => page.evaluate(() =>
    ['player-title', 'player-caller', 'player-called', 'player-date', 'player-time', 'player-channel', 'player-dir', 'player-duration', 'player-size']
      .map((id) => document.getElementById(id).textContent));
  await page.click('#recent-table tr:first-child button');
  assert.deepEqual(await cells(), [
    'long.wav', '۰۹۱۲', '۰۲۱', '۱۴۰۳/۰۳/۱۶', '۱۳:۳۰:۰۰', 'SRV', 'ورودی', '۱:۰۰', `${persian(Math.round(files['long.wav'].length / 1024))} KB`,
  ]);
  await page.waitForFunction(() => playerTotal > 0);
  assert.deepEqual(await player(page), {
    open: true, playing: false, icon: 'play', paused: true, at: 0, current: '۰:۰۰', total: '۱:۰۰', fill: '0%',
  });
  await page.waitForTimeout(300);
  await screenshot(page, 'player-1280');

  // Missing values fall back; the markup channel stays text; the length
  // still comes from the audio even without a Duration.
  await openLoaded(page, ODD_NAME);
  const [date, time] = await page.evaluate((name) => {
    const rec = RECORDS.find((r) => r.Filename === name);
    return [rec.Date, rec.Time];
  }, ODD_NAME);
  assert.deepEqual(await cells(), [
    ODD_NAME, '—', '—', date, time, MARKUP_CHANNEL, 'نامشخص', '—', `${persian(Math.round(files[ODD_NAME].length / 1024))} KB`,
  ]);
  assert.equal(await page.locator('#player-modal i').count(), 0);
  assert.equal((await player(page)).total, '۰:۰۱');
  assertNoProblems(problems);
  await context.close();
});

test('a click on the bar seeks, the skips stay within the recording, and nothing starts playing', async () => {
  const { page, problems, context } = await openPage(browser, server.url);
  await openLoaded(page, 'long.wav');
  const bar = await page.locator('#progress-bar').boundingBox();
  // The window runs left to right: a quarter of the bar from its left end.
  await page.mouse.click(bar.x + bar.width / 4 + 0.5, bar.y + bar.height / 2);
  const seeked = await player(page);
  assert.ok(Math.abs(parseFloat(seeked.fill) - 25) < 0.3, seeked.fill);
  assert.deepEqual({ ...seeked, fill: '25%' }, {
    open: true, playing: false, icon: 'play', paused: true, at: 15, current: '۰:۱۵', total: '۱:۰۰', fill: '25%',
  });

  const skip = async (from, button) => {
    await page.evaluate((seconds) => { currentAudio.currentTime = seconds; }, from);
    await page.click(button);
    const { at, current, fill, paused } = await player(page);
    return { at, current, fill, paused };
  };
  assert.deepEqual(await skip(4, '#skip-back'), { at: 0, current: '۰:۰۰', fill: '0%', paused: true });
  assert.deepEqual(await skip(25, '#skip-back'), { at: 15, current: '۰:۱۵', fill: '25%', paused: true });
  assert.deepEqual(await skip(20, '#skip-fwd'), { at: 30, current: '۰:۳۰', fill: '50%', paused: true });
  assert.deepEqual(await skip(55, '#skip-fwd'), { at: 60, current: '۱:۰۰', fill: '100%', paused: true });
  assertNoProblems(problems);
  await context.close();
});

test('the play button plays and stops, rewinding to the start', async () => {
  const { page, problems, context } = await openPage(browser, server.url);
  await openLoaded(page, 'long.wav');
  await page.click('#play-btn');
  await page.waitForFunction(() => currentAudio.currentTime > 0.6 && document.getElementById('progress-fill').style.width !== '0%');
  const playing = await player(page);
  assert.deepEqual([playing.playing, playing.icon, playing.paused], [true, 'pause', false]);

  await page.click('#play-btn');
  // The display shows the rewound position at once.
  assert.deepEqual(await player(page), {
    open: true, playing: false, icon: 'play', paused: true, at: 0, current: '۰:۰۰', total: '۱:۰۰', fill: '0%',
  });

  // The next press plays from the beginning, and a seek while playing keeps playing.
  await page.click('#play-btn');
  await page.waitForFunction(() => currentAudio.currentTime > 0.2);
  assert.ok((await player(page)).at < 5);
  const bar = await page.locator('#progress-bar').boundingBox();
  await page.mouse.click(bar.x + bar.width / 2, bar.y + bar.height / 2);
  const seeked = await player(page);
  assert.deepEqual([seeked.playing, seeked.paused, seeked.at >= 29.9], [true, false, true]);
  await page.click('#player-close');
  assertNoProblems(problems);
  await context.close();
});

test('a recording whose name holds a space, "#", "%" and "?" plays to its end and rewinds', async () => {
  const { page, problems, context } = await openPage(browser, server.url);
  const audioRequests = [];
  page.on('request', (request) => {
    if (request.url().includes('/files/')) audioRequests.push(new URL(request.url()).pathname);
  });
  await openLoaded(page, ODD_NAME);
  await page.click('#play-btn');
  await page.waitForFunction(() => currentAudio.currentTime > 0 || !isPlaying);
  await page.waitForFunction(() => !isPlaying, null, { timeout: 10000 });
  assert.deepEqual(await player(page), {
    open: true, playing: false, icon: 'play', paused: true, at: 0, current: '۰:۰۰', total: '۰:۰۱', fill: '0%',
  });
  assert.ok(audioRequests.length > 0);
  assert.ok(audioRequests.every((path) => path === '/files/call%20%231%2050%25%20%3F.wav'), audioRequests.join(' '));
  assertNoProblems(problems);
  await context.close();
});

test('the download saves the file under its own name and shows the toast', async () => {
  const { page, problems, context } = await openPage(browser, server.url);
  await openByName(page, ODD_NAME);
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#player-download')]);
  assert.equal(new URL(download.url()).pathname, '/files/call%20%231%2050%25%20%3F.wav');
  // The browser itself replaces "?", which file systems may refuse, when it saves.
  assert.equal(download.suggestedFilename(), ODD_NAME.replace('?', '_'));
  assert.deepEqual(readFileSync(await download.path()), files[ODD_NAME]);
  assert.equal(await page.isVisible('#toast'), true);
  assert.equal(await page.textContent('#toast-msg'), `در حال دانلود: ${ODD_NAME}`);
  // The toast stands above the open window.
  const onTop = await page.evaluate(() => {
    const box = document.getElementById('toast-msg').getBoundingClientRect();
    return document.elementFromPoint(box.left + 2, box.top + 2).closest('#toast') !== null;
  });
  assert.ok(onTop);
  assertNoProblems(problems);
  await context.close();
});

test('the slider sets the volume of the current element only; a new one starts at full volume', async () => {
  const { page, problems, context } = await openPage(browser, server.url);
  await openByName(page, 'long.wav');
  assert.equal(await page.evaluate(() => [currentAudio.volume, document.getElementById('volume').value].join()), '1,80');
  await page.locator('#volume').fill('40');
  await page.evaluate(() => { window.first = currentAudio; });
  assert.equal(await page.evaluate(() => currentAudio.volume), 0.4);
  await openByName(page, 'short.wav');
  assert.deepEqual(await page.evaluate(() => [currentAudio.volume, document.getElementById('volume').value, window.first.volume]), [1, '40', 0.4]);
  await page.locator('#volume').fill('60');
  assert.deepEqual(await page.evaluate(() => [currentAudio.volume, window.first.volume]), [0.6, 0.4]);
  assertNoProblems(problems);
  await context.close();
});

test('the backdrop and the close button close the window and rewind; the panel does not', async () => {
  const { page, problems, context } = await openPage(browser, server.url);
  await openLoaded(page, 'long.wav');
  await page.click('#play-btn');
  await page.waitForFunction(() => currentAudio.currentTime > 0.3);
  await page.click('#player-date');
  await page.click('#player-title');
  assert.equal((await player(page)).open, true);
  assert.equal((await player(page)).playing, true);

  await page.mouse.click(10, 10);
  assert.deepEqual(await player(page), {
    open: false, playing: false, icon: 'play', paused: true, at: 0, current: '۰:۰۰', total: '۱:۰۰', fill: '0%',
  });

  await openLoaded(page, 'short.wav');
  await page.click('#play-btn');
  await page.click('#player-close');
  const closed = await player(page);
  assert.deepEqual([closed.open, closed.playing, closed.paused, closed.at], [false, false, true, 0]);
  assertNoProblems(problems);
  await context.close();
});

test('opening another recording pauses the former and never shows its position', async () => {
  const { page, problems, context } = await openPage(browser, server.url);
  await openLoaded(page, 'long.wav');
  await page.click('#play-btn');
  await page.waitForFunction(() => document.getElementById('progress-fill').style.width !== '0%');
  const switched = await page.evaluate(() => {
    const former = currentAudio;
    openPlayer(RECORDS.findIndex((r) => r.Filename === 'short.wav'));
    return {
      formerPaused: former.paused,
      title: document.getElementById('player-title').textContent,
      icon: document.getElementById('pause-icon').classList.contains('hidden') ? 'play' : 'pause',
      current: document.getElementById('time-current').textContent,
      total: document.getElementById('time-total').textContent,
      fill: document.getElementById('progress-fill').style.width,
      state: [isPlaying, playerSeconds, playerTotal],
    };
  });
  assert.deepEqual(switched, {
    formerPaused: true, title: 'short.wav', icon: 'play', current: '۰:۰۰', total: '۰:۰۰', fill: '0%', state: [false, 0, 0],
  });
  await page.waitForFunction(() => playerTotal > 0);
  // The former recording's position timer is gone: the display stays at the start.
  await page.waitForTimeout(600);
  assert.deepEqual(await player(page), {
    open: true, playing: false, icon: 'play', paused: true, at: 0, current: '۰:۰۰', total: '۰:۰۱', fill: '0%',
  });
  assertNoProblems(problems);
  await context.close();
});

test('no record and a missing file open or play nothing; a record without an Info line plays and downloads', async () => {
  const { page, problems, context } = await openPage(browser, server.url);
  await page.evaluate(() => {
    openPlayer(RECORDS.length);
    openPlayer(-1);
  });
  assert.equal((await player(page)).open, false);
  assert.equal(await page.textContent('#player-title'), 'ضبط مکالمه');

  await openByName(page, 'gone.wav');
  await page.click('#skip-fwd');
  assert.deepEqual((await player(page)).at, 0);
  await page.click('#play-btn');
  await page.waitForTimeout(300);
  const refused = await player(page);
  assert.deepEqual([refused.playing, refused.icon, refused.at, refused.current], [true, 'pause', 0, '۰:۰۰']);
  await page.click('#play-btn');
  assert.deepEqual((await player(page)).icon, 'play');

  await openByName(page, 'nameless.wav');
  assert.equal(await page.textContent('#player-title'), 'nameless.wav');
  assert.equal(await page.textContent('#player-caller'), '۰۹۱۸');
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#player-download')]);
  assert.equal(new URL(download.url()).pathname, '/files/nameless.wav');
  assert.deepEqual(readFileSync(await download.path()), files['nameless.wav']);

  // Only the two refused audio loads may reach the console.
  assert.ok(problems.errors.every((text) => /404/.test(text)), problems.errors.join('\n'));
  assert.deepEqual(problems.outside, []);
  await context.close();
});
