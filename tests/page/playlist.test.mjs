// The play-all playlist with real, short recordings from the real program:
// running through to the end, pause and resume, jumping, previous and next,
// seeking, closing and opening again over a new filtered list, items that
// cannot play, the keyboard and the media panel.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { rmSync } from 'node:fs';
import { join } from 'node:path';
import { makeFolder, removeFolder, startServer } from '../support/program.mjs';
import { launchBrowser, openPage, showView, screenshot, assertNoProblems, goToPage, pageAddress } from './support/browser.mjs';
import { wav, metadata, persian } from './support/recordings.mjs';
import { foreignCodecWav, cutShortWav } from './support/unplayable.mjs';

const ODD_NAME = 'call #2 50% ?.wav';
const MARKUP_CHANNEL = `<b>x</b>&"'`;
const files = {
  'p1.wav': wav({ seconds: 1, text: metadata({ at: '2024/06/05 10:05:00', channel: 'Run', caller: '0911', called: '0211', type: 'Incoming_Call', duration: 75 }) }),
  [ODD_NAME]: wav({ seconds: 1, frequency: 660, text: metadata({ at: '2024/06/05 10:04:00', channel: 'Run', called: '0222', type: 'Outgoing_Call' }) }),
  'p3.wav': wav({ seconds: 1, frequency: 550, text: metadata({ at: '2024/06/05 10:03:00', channel: 'Run' }) }),
  'long.wav': wav({ seconds: 3, text: metadata({ at: '2024/06/05 10:02:00', channel: 'Long', caller: '0914', duration: 3 }) }),
  'markup.wav': wav({ seconds: 1, text: metadata({ at: '2024/06/05 10:01:00', channel: MARKUP_CHANNEL, caller: '0915', type: 'Missed_Call' }) }),
  // Between two that play: a file removed after the start, one cut short
  // inside its header, and one in a codec browsers lack.
  'b1.wav': wav({ seconds: 1, text: metadata({ at: '2024/06/04 10:05:00', channel: 'Bad', caller: '0931' }) }),
  'b2.wav': wav({ seconds: 1, text: metadata({ at: '2024/06/04 10:04:00', channel: 'Bad', caller: '0932' }) }),
  'b3.wav': cutShortWav(metadata({ at: '2024/06/04 10:03:00', channel: 'Bad', caller: '0933' })),
  'b4.wav': foreignCodecWav(metadata({ at: '2024/06/04 10:02:00', channel: 'Bad', caller: '0934' })),
  'b5.wav': wav({ seconds: 1, text: metadata({ at: '2024/06/04 10:01:00', channel: 'Bad', caller: '0935' }) }),
  'k1.wav': wav({ seconds: 25, text: metadata({ at: '2024/06/03 10:02:00', date: '1403/03/14', time: '13:32:00', channel: 'Keys', caller: '0941' }) }),
  'k2.wav': wav({ seconds: 25, text: metadata({ at: '2024/06/03 10:01:00', channel: 'Keys', caller: '0942' }) }),
  'k3.wav': wav({ seconds: 25, text: metadata({ at: '2024/06/03 10:00:00', channel: 'Keys', called: '0943' }) }),
};

let folder;
let server;
let browser;

before(async () => {
  folder = makeFolder(files);
  // The start-up list only: b2.wav keeps its record, its audio answers 404.
  server = await startServer(folder, {}, ['--once']);
  rmSync(join(folder, 'b2.wav'));
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await server?.stop();
  if (folder) removeFolder(folder);
});


// The recordings view with its channel filter set, and the audio answers seen.
async function openRecordings(channel = '', options) {
  const opened = await openPage(browser, await pageAddress(server), options);
  opened.audio = [];
  opened.page.on('response', (response) => {
    const path = new URL(response.url()).pathname;
    if (path.startsWith('/files/')) opened.audio.push([decodeURIComponent(path.slice(7)), response.status()]);
  });
  await showView(opened.page, 'recordings');
  // On a phone the filters are folded until opened.
  if (opened.page.viewportSize().width < 640) await opened.page.click('#rec-filters-toggle');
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

  // The items: shown number, type label and channel; date and time, and duration.
  const items = await page.$$eval('#playlist-items > button', (list) => list.map((b) => b.innerText.replace(/\s+/g, ' ').trim()));
  const when = await page.evaluate(() => plList.map((r) => `${r.Date} ${r.Time}`));
  assert.deepEqual(items, [
    `${persian('0911')} مبدا • Run ${when[0]} ${persian('1:15')}`,
    `${persian('0222')} تماس • Run ${when[1]} —`,
    `— تماس • Run ${when[2]} —`,
  ]);
  assert.ok(when.every((text) => /^[۰-۹]{4}\/[۰-۹]{2}\/[۰-۹]{2} [۰-۹]{2}:[۰-۹]{2}:[۰-۹]{2}$/.test(text)), when.join());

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
  assert.deepEqual(state.list, await page.evaluate(() => RECORDS.map((r) => r.Filename)));
  assert.deepEqual(state.list.slice(0, 5), ['p1.wav', ODD_NAME, 'p3.wav', 'long.wav', 'markup.wav']);
  assert.equal(await page.evaluate(() => plList !== filteredRecordings), true, 'a copy');
  assert.equal(state.status, `در حال پخش ۱ از ${persian(state.list.length)}`);
  assert.deepEqual(state.highlighted, [0]);

  // Record values are text, in the items and in the now-playing box.
  // Paused there, so that the list does not run on into the items that fail.
  await page.evaluate(() => {
    jumpTo(4);
    pausePlaylist();
  });
  state = await playlist(page);
  assert.equal(state.channel, MARKUP_CHANNEL);
  assert.equal(await page.$eval('#playlist-items > button:nth-child(5) div.text-xs > bdi', (e) => e.textContent), MARKUP_CHANNEL);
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
  assert.equal(state.status, 'در حال پخش ۳ از ۲٬۵۰۰');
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

test('items that cannot play are marked and skipped, with a message, to the end of the list', async () => {
  const { page, context, problems, audio } = await openRecordings('Bad');
  await page.click('#play-all-btn');
  await waitForStatus(page, 'پخش تمام شد');
  const failed = await page.$$eval('#playlist-items > button', (list) => list.flatMap((b, i) => (b.querySelector('.pl-failed') ? [i] : [])));
  assert.deepEqual(failed, [1, 2, 3]);
  assert.equal(await page.textContent('#playlist-items > button:nth-child(4) .pl-failed'), 'پخش نشد');
  assert.equal(await page.isVisible('#pl-message'), true);
  assert.match(await page.textContent('#pl-message'), /^ضبط ۴ پخش نشد/);
  const state = await playlist(page);
  assert.deepEqual([state.playing, state.playIcon, state.highlighted], [false, true, [4]]);
  for (const name of ['b1.wav', 'b5.wav']) {
    assert.ok(audio.some(([path, status]) => path === name && status < 300), name);
  }
  // A failed item clicked again is reported again and skipped again.
  await page.click('#playlist-items > button:nth-child(3)');
  await page.waitForFunction(() => plIndex >= 3);
  assert.ok(problems.errors.every((text) => /404|Failed to load/.test(text)), problems.errors.join('\n'));
  await context.close();
});

test('a refused play request leaves the playlist stopped with a message', async () => {
  const opened = await openPage(browser, 'about:blank');
  await opened.page.addInitScript(() => {
    HTMLMediaElement.prototype.play = function play() {
      return Promise.reject(new DOMException('Playback needs a user gesture', 'NotAllowedError'));
    };
  });
  await goToPage(opened.page, await pageAddress(server));
  const { page, context, problems } = opened;
  await page.click('nav [data-page="recordings"]');
  await page.selectOption('#rec-channel', 'Run');
  await page.click('#play-all-btn');
  await page.waitForFunction(() => !document.getElementById('pl-message').classList.contains('hidden'));
  const state = await playlist(page);
  assert.deepEqual([state.status, state.playing, state.playIcon, state.pauseIcon, state.index], ['متوقف شده', false, true, false, 0]);
  assert.equal(await page.textContent('#pl-message'), 'مرورگر اجازه پخش نداد؛ دوباره دکمه پخش را بزنید.');
  assertNoProblems(problems);
  await context.close();
});

test('previous and next move through the list, from the buttons and from the media panel', async () => {
  const opened = await openPage(browser, 'about:blank');
  await opened.page.addInitScript(() => {
    window.mediaActions = {};
    const set = MediaSession.prototype.setActionHandler;
    MediaSession.prototype.setActionHandler = function setActionHandler(action, handler) {
      window.mediaActions[action] = handler;
      return set.call(this, action, handler);
    };
  });
  await goToPage(opened.page, await pageAddress(server));
  const { page, context, problems } = opened;
  await page.click('nav [data-page="recordings"]');
  await page.selectOption('#rec-channel', 'Keys');
  await page.click('#play-all-btn');
  const where = () => page.evaluate(() => [
    plIndex,
    document.getElementById('pl-prev').disabled,
    document.getElementById('pl-next').disabled,
    navigator.mediaSession.metadata ? navigator.mediaSession.metadata.title : null,
    [...document.querySelectorAll('[data-record].playing-row')].map((e) => RECORDS[e.dataset.record].Filename).join(),
  ]);
  const title2 = persian('0942') + ' — ' + (await page.evaluate(() => `${RECORDS.find((r) => r.Filename === 'k2.wav').Date} ${RECORDS.find((r) => r.Filename === 'k2.wav').Time}`));
  const STEPS = [
    [null, [0, true, false, persian('0941') + ' — ۱۴۰۳/۰۳/۱۴ ۱۳:۳۲:۰۰', 'k1.wav,k1.wav']],
    ['#pl-next', [1, false, false, title2, 'k2.wav,k2.wav']],
    ['#pl-next', [2, false, true, persian('0943') + ' — ' + (await page.evaluate(() => { const r = RECORDS.find((x) => x.Filename === 'k3.wav'); return `${r.Date} ${r.Time}`; })), 'k3.wav,k3.wav']],
    ['#pl-next', null],
    ['#pl-prev', [1, false, false, title2, 'k2.wav,k2.wav']],
    ['previoustrack', [0, true, false, persian('0941') + ' — ۱۴۰۳/۰۳/۱۴ ۱۳:۳۲:۰۰', 'k1.wav,k1.wav']],
    ['nexttrack', [1, false, false, title2, 'k2.wav,k2.wav']],
  ];
  let last;
  for (const [step, expected] of STEPS) {
    if (step?.startsWith('#')) await page.evaluate((id) => document.querySelector(id).click(), step);
    else if (step) await page.evaluate((action) => mediaActions[action]({ action }), step);
    last = expected ?? last;
    assert.deepEqual(await where(), last, String(step));
    assert.equal((await playlist(page)).playing, true);
  }
  // Finished: previous plays the last item.
  await page.evaluate(() => { plIndex = plList.length; finishPlaylist(); });
  await page.click('#pl-prev');
  assert.equal((await where())[0], 2);
  await page.click('#playlist-close');
  assert.deepEqual((await where()).slice(3), [null, '']);
  assertNoProblems(problems);
  await context.close();
});

test('the playlist is a dialog: Space pauses and resumes, the arrows seek, Esc closes and focus goes back', async () => {
  const { page, context, problems } = await openRecordings('Keys');
  await page.focus('#play-all-btn');
  await page.keyboard.press('Enter');
  const dialog = await page.evaluate(() => {
    const panel = document.getElementById('playlist-dialog');
    return [panel.getAttribute('role'), panel.getAttribute('aria-modal'), panel.getAttribute('aria-labelledby'), document.activeElement.id];
  });
  assert.deepEqual(dialog, ['dialog', 'true', 'playlist-title', 'pl-play-btn']);
  assert.equal(await page.textContent('#playlist-title'), 'پخش همه ضبط‌ها');
  await page.waitForFunction(() => plTotal > 0 && plAudio.currentTime > 0.2);

  await page.keyboard.press('Space');
  let state = await playlist(page);
  assert.deepEqual([state.playing, state.status], [false, 'متوقف شده']);
  const at = await page.evaluate(() => plAudio.currentTime);
  await page.keyboard.press('ArrowRight');
  const seeked = await page.evaluate(() => [plAudio.currentTime, document.getElementById('pl-progress-bar').getAttribute('aria-valuetext')]);
  assert.ok(Math.abs(seeked[0] - (at + 10)) < 0.01, String(seeked[0]));
  assert.equal(seeked[1], `${persian('0:' + String(Math.floor(at + 10)).padStart(2, '0'))} از ${persian('0:25')}`);
  await page.keyboard.press('ArrowLeft');
  assert.ok(Math.abs((await page.evaluate(() => plAudio.currentTime)) - at) < 0.01);
  await page.keyboard.press('Space');
  state = await playlist(page);
  assert.deepEqual([state.playing, state.status], [true, 'در حال پخش ۱ از ۳']);

  for (let i = 0; i < 12; i++) {
    await page.keyboard.press(i % 3 ? 'Tab' : 'Shift+Tab');
    assert.equal(await page.evaluate(() => document.getElementById('playlist-dialog').contains(document.activeElement)), true);
  }
  for (const [label, id] of [['سرعت پخش', 'pl-speed'], ['بلندی صدا', 'pl-volume'], ['موقعیت پخش', 'pl-progress-bar']]) {
    assert.equal(await page.locator('#playlist-dialog').getByLabel(label, { exact: true }).getAttribute('id'), id);
  }
  await page.selectOption('#pl-speed', '1.25');
  await page.click('#pl-next');
  assert.deepEqual(await page.evaluate(() => [plAudio.playbackRate, plAudio.preservesPitch]), [1.25, true]);

  await page.keyboard.press('Escape');
  state = await playlist(page);
  assert.deepEqual([state.open, state.hasAudio], [false, false]);
  assert.equal(await page.evaluate(() => document.activeElement.id), 'play-all-btn');
  assertNoProblems(problems);
  await context.close();
});
