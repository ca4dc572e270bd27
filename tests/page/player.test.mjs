// The single-recording player with real audio from the real program: details,
// play/stop and pause, seeking, skipping, speed and volume, download, closing,
// recordings that cannot play, the keyboard and the media panel.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import { makeFolder, removeFolder, startServer } from '../support/program.mjs';
import { launchBrowser, openPage, screenshot, assertNoProblems, goToPage, reloadPage, pageAddress } from './support/browser.mjs';
import { wav, metadata, persian } from './support/recordings.mjs';
import { foreignCodecWav, cutShortWav } from './support/unplayable.mjs';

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
  'cut.wav': cutShortWav(metadata({ at: '2024/06/01 10:00:00', channel: 'C', caller: '0915' })),
  'gsm.wav': foreignCodecWav(metadata({ at: '2024/05/31 10:00:00', channel: 'F', caller: '0916' })),
};
const UNPLAYABLE = 'این ضبط پخش نمی‌شود: فایل در دسترس نیست، ناقص است یا مرورگر قالب آن را پشتیبانی نمی‌کند.';
const REFUSED = 'مرورگر اجازه پخش نداد؛ دوباره دکمه پخش را بزنید.';

let folder;
let server;
let browser;

before(async () => {
  folder = makeFolder(files);
  // Serving the start-up list only, a file removed after the catalogue run
  // keeps its record, and its audio answers 404.
  server = await startServer(folder, {}, ['--once']);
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
  const { page, problems, context } = await openPage(browser, await pageAddress(server));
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
  const { page, problems, context } = await openPage(browser, await pageAddress(server));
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
  const { page, problems, context } = await openPage(browser, await pageAddress(server));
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
  const { page, problems, context } = await openPage(browser, await pageAddress(server));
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

test('a recording in a sub-folder shows its path and downloads under its own name', async () => {
  const nested = makeFolder({ '2024/07/deep.wav': files['short.wav'] });
  const nestedServer = await startServer(nested, {}, ['--recursive', '--once']);
  try {
    const { page, problems, context } = await openPage(browser, await pageAddress(nestedServer));
    await openByName(page, '2024/07/deep.wav');
    assert.match(await page.textContent('#player-dialog'), /2024\/07\/deep\.wav/);
    const [download] = await Promise.all([page.waitForEvent('download'), page.click('#player-download')]);
    assert.equal(new URL(download.url()).pathname, '/files/2024/07/deep.wav');
    assert.equal(download.suggestedFilename(), 'deep.wav');
    assert.deepEqual(readFileSync(await download.path()), files['short.wav']);
    assertNoProblems(problems);
    await context.close();
  } finally {
    await nestedServer.stop();
    removeFolder(nested);
  }
});

test('the download saves the file under its own name and shows the toast', async () => {
  const { page, problems, context } = await openPage(browser, await pageAddress(server));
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

test('the volume slider applies to every new element, and volume and speed are remembered', async () => {
  const { page, problems, context } = await openPage(browser, await pageAddress(server));
  await openByName(page, 'long.wav');
  assert.deepEqual(await page.evaluate(() => [currentAudio.volume, document.getElementById('volume').value]), [0.8, '80']);
  await page.locator('#volume').fill('40');
  await page.evaluate(() => { window.first = currentAudio; });
  assert.equal(await page.evaluate(() => currentAudio.volume), 0.4);
  await openByName(page, 'short.wav');
  assert.deepEqual(await page.evaluate(() => [currentAudio.volume, document.getElementById('volume').value, window.first.volume]), [0.4, '40', 0.4]);
  await page.locator('#volume').fill('60');
  assert.deepEqual(await page.evaluate(() => [currentAudio.volume, window.first.volume]), [0.6, 0.4]);
  await page.selectOption('#player-speed', '1.5');

  // After a reload, in the player and in the playlist.
  await reloadPage(page);
  await openByName(page, 'long.wav');
  assert.deepEqual(
    await page.evaluate(() => [currentAudio.volume, currentAudio.playbackRate, document.getElementById('volume').value, document.getElementById('player-speed').value]),
    [0.6, 1.5, '60', '1.5']
  );
  await page.keyboard.press('Escape');
  await page.click('nav [data-page="recordings"]');
  await page.selectOption('#rec-channel', 'SRV');
  await page.click('#play-all-btn');
  assert.deepEqual(
    await page.evaluate(() => [plAudio.volume, plAudio.playbackRate, document.getElementById('pl-volume').value, document.getElementById('pl-speed').value]),
    [0.6, 1.5, '60', '1.5']
  );
  assertNoProblems(problems);
  await context.close();
});

test('each speed plays at that rate with the pitch kept, and a new element keeps it', async () => {
  const { page, problems, context } = await openPage(browser, await pageAddress(server));
  await openLoaded(page, 'long.wav');
  const labels = await page.$$eval('#player-speed option', (options) => options.map((o) => [o.value, o.textContent]));
  assert.deepEqual(labels, [['0.75', '۰٫۷۵×'], ['1', '۱×'], ['1.25', '۱٫۲۵×'], ['1.5', '۱٫۵×'], ['2', '۲×']]);
  await page.click('#play-btn');
  for (const [speed] of labels) {
    await page.selectOption('#player-speed', speed);
    const start = await page.evaluate(() => currentAudio.currentTime);
    await page.waitForFunction((t) => currentAudio.currentTime > t + 0.3, start);
    assert.deepEqual(
      await page.evaluate(() => [currentAudio.playbackRate, currentAudio.preservesPitch, currentAudio.paused]),
      [Number(speed), true, false],
      `speed ${speed}`
    );
  }
  await openByName(page, 'short.wav');
  assert.equal(await page.evaluate(() => currentAudio.playbackRate), 2);
  assertNoProblems(problems);
  await context.close();
});

test('the backdrop and the close button close the window and rewind; the panel does not', async () => {
  const { page, problems, context } = await openPage(browser, await pageAddress(server));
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
  const { page, problems, context } = await openPage(browser, await pageAddress(server));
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
  const { page, problems, context } = await openPage(browser, await pageAddress(server));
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
  await page.waitForFunction(() => !document.getElementById('player-message').classList.contains('hidden'));
  const refused = await player(page);
  assert.deepEqual([refused.playing, refused.icon, refused.at, refused.current], [false, 'play', 0, '۰:۰۰']);

  await openByName(page, 'nameless.wav');
  assert.equal(await page.textContent('#player-title'), 'nameless.wav');
  assert.equal(await page.textContent('#player-caller'), '۰۹۱۸');
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#player-download')]);
  assert.equal(new URL(download.url()).pathname, '/files/nameless.wav');
  assert.deepEqual(readFileSync(await download.path()), files['nameless.wav']);

  // Only the refused audio loads may reach the console.
  assert.ok(problems.errors.every((text) => /404/.test(text)), problems.errors.join('\n'));
  assert.deepEqual(problems.outside, []);
  await context.close();
});

// Each kind of recording that cannot play, opened and then played, and
// played at once before its failure is known: a short message, the stopped
// state with the play icon, and nothing playing.
const UNPLAYABLE_CASES = [
  ['a file missing from the folder', 'gone.wav'],
  ['a file cut short inside its header', 'cut.wav'],
  ['a codec the browser lacks', 'gsm.wav'],
];
for (const [name, file] of UNPLAYABLE_CASES) {
  test(`${name}: a message and the stopped state`, async () => {
    const { page, problems, context } = await openPage(browser, await pageAddress(server));
    const message = () => page.evaluate(() => {
      const element = document.getElementById('player-message');
      return element.classList.contains('hidden') ? '' : element.textContent;
    });
    await openByName(page, file);
    await page.waitForFunction(() => !document.getElementById('player-message').classList.contains('hidden'));
    assert.equal(await message(), UNPLAYABLE);
    await page.click('#play-btn');
    assert.deepEqual(await player(page), {
      open: true, playing: false, icon: 'play', paused: true, at: 0, current: '۰:۰۰', total: '۰:۰۰', fill: '0%',
    });
    assert.equal(await message(), UNPLAYABLE);

    // Play pressed before the failure is known: it ends stopped all the same.
    // The message is looked at in the same task, before the new failure can arrive.
    const cleared = await page.evaluate((filename) => {
      openPlayer(RECORDS.findIndex((r) => r.Filename === filename));
      togglePlay();
      const element = document.getElementById('player-message');
      return element.classList.contains('hidden') ? '' : element.textContent;
    }, file);
    assert.equal(cleared, '', 'the message belongs to the recording it was shown for');
    await page.waitForFunction(() => !document.getElementById('player-message').classList.contains('hidden'));
    const state = await player(page);
    assert.deepEqual([state.playing, state.icon, state.paused], [false, 'play', true]);
    // A playable recording opened next plays, and clears the message.
    await openLoaded(page, 'short.wav');
    assert.equal(await message(), '');
    await page.click('#play-btn');
    await page.waitForFunction(() => currentAudio.currentTime > 0.2);
    assert.equal((await player(page)).playing, true);
    assert.ok(problems.errors.every((text) => /404|Failed to load/.test(text)), problems.errors.join('\n'));
    await context.close();
  });
}

test('a refused play request ends in the stopped state with a message', async () => {
  const { page, problems, context } = await openPage(browser, 'about:blank');
  await page.addInitScript(() => {
    HTMLMediaElement.prototype.play = function play() {
      return Promise.reject(new DOMException('Playback needs a user gesture', 'NotAllowedError'));
    };
  });
  await goToPage(page, await pageAddress(server));
  await openLoaded(page, 'long.wav');
  await page.click('#play-btn');
  await page.waitForFunction(() => !document.getElementById('player-message').classList.contains('hidden'));
  assert.equal(await page.textContent('#player-message'), REFUSED);
  assert.deepEqual(await player(page), {
    open: true, playing: false, icon: 'play', paused: true, at: 0, current: '۰:۰۰', total: '۱:۰۰', fill: '0%',
  });
  assertNoProblems(problems);
  await context.close();
});

test('the separate pause keeps the position, as does Space; the play button still stops and rewinds', async () => {
  const { page, problems, context } = await openPage(browser, await pageAddress(server));
  await openLoaded(page, 'long.wav');
  assert.equal(await page.isDisabled('#player-pause'), true, 'nothing to pause while stopped');
  await page.click('#play-btn');
  await page.waitForFunction(() => currentAudio.currentTime > 0.6);
  await page.click('#player-pause');
  const paused = await player(page);
  assert.deepEqual([paused.playing, paused.icon, paused.paused, paused.at > 0.5], [false, 'play', true, true]);
  assert.equal(await page.textContent('#player-pause'), 'ادامه');
  const at = await page.evaluate(() => currentAudio.currentTime);
  await page.waitForTimeout(300);
  assert.equal(await page.evaluate(() => currentAudio.currentTime), at);

  await page.click('#player-pause');
  await page.waitForFunction((t) => currentAudio.currentTime > t + 0.2, at);
  assert.equal(await page.textContent('#player-pause'), 'مکث');

  // Space with the play button focused pauses rather than stopping.
  await page.focus('#play-btn');
  await page.keyboard.press('Space');
  const spaced = await player(page);
  assert.deepEqual([spaced.playing, spaced.paused, spaced.at > 0.5], [false, true, true]);
  await page.keyboard.press('Space');
  assert.equal((await player(page)).playing, true);

  // The play button in the playing state stops and rewinds.
  await page.click('#play-btn');
  const stopped = await player(page);
  assert.deepEqual([stopped.playing, stopped.icon, stopped.at], [false, 'play', 0]);
  assert.equal(await page.isDisabled('#player-pause'), true);
  assertNoProblems(problems);
  await context.close();
});

test('the window is a dialog: focus moves in, Tab stays inside, Esc closes and focus goes back', async () => {
  const { page, problems, context } = await openPage(browser, await pageAddress(server));
  const dialog = await page.evaluate(() => {
    const panel = document.getElementById('player-dialog');
    return [panel.getAttribute('role'), panel.getAttribute('aria-modal'), document.getElementById(panel.getAttribute('aria-labelledby')).id];
  });
  assert.deepEqual(dialog, ['dialog', 'true', 'player-title']);
  const opener = page.locator('#recent-table tr:first-child button');
  await opener.focus();
  await page.keyboard.press('Enter');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'play-btn');

  const focusInside = () => page.evaluate(() => document.getElementById('player-dialog').contains(document.activeElement));
  const seen = new Set();
  for (let i = 0; i < 14; i++) {
    await page.keyboard.press('Tab');
    assert.equal(await focusInside(), true, `Tab ${i + 1}`);
    seen.add(await page.evaluate(() => document.activeElement.id));
  }
  for (const id of ['player-close', 'play-btn', 'progress-bar', 'skip-back', 'skip-fwd', 'player-speed', 'volume', 'player-download']) {
    assert.ok(seen.has(id), `${id} is reached by Tab`);
  }
  await page.focus('#player-close');
  await page.keyboard.press('Shift+Tab');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'player-download');

  // The controls are named for assistive technology.
  for (const [label, id] of [['سرعت پخش', 'player-speed'], ['بلندی صدا', 'volume'], ['موقعیت پخش', 'progress-bar']]) {
    assert.equal(await page.locator('#player-dialog').getByLabel(label, { exact: true }).getAttribute('id'), id);
  }

  await page.keyboard.press('Escape');
  assert.equal((await player(page)).open, false);
  assert.equal(await opener.evaluate((button) => button === document.activeElement), true);
  assertNoProblems(problems);
  await context.close();
});

test('the progress bar is a slider: the arrow keys seek by ten seconds, Home and End to the ends', async () => {
  const { page, problems, context } = await openPage(browser, await pageAddress(server));
  await openLoaded(page, 'long.wav');
  await page.focus('#progress-bar');
  const slider = () => page.evaluate(() => {
    const bar = document.getElementById('progress-bar');
    return ['aria-valuemin', 'aria-valuemax', 'aria-valuenow', 'aria-valuetext'].map((name) => bar.getAttribute(name)).join(' | ')
      + ' | ' + Math.round(currentAudio.currentTime);
  });
  const KEYS = [
    ['ArrowRight', '0 | 60 | 10 | ۰:۱۰ از ۱:۰۰ | 10'],
    ['ArrowRight', '0 | 60 | 20 | ۰:۲۰ از ۱:۰۰ | 20'],
    ['ArrowLeft', '0 | 60 | 10 | ۰:۱۰ از ۱:۰۰ | 10'],
    ['End', '0 | 60 | 60 | ۱:۰۰ از ۱:۰۰ | 60'],
    ['ArrowRight', '0 | 60 | 60 | ۱:۰۰ از ۱:۰۰ | 60'],
    ['Home', '0 | 60 | 0 | ۰:۰۰ از ۱:۰۰ | 0'],
    ['ArrowLeft', '0 | 60 | 0 | ۰:۰۰ از ۱:۰۰ | 0'],
  ];
  for (const [key, expected] of KEYS) {
    await page.keyboard.press(key);
    assert.equal(await slider(), expected, key);
  }
  // The arrows seek from anywhere in the window but the sliders and lists,
  // which keep their own.
  await page.focus('#skip-fwd');
  await page.keyboard.press('ArrowRight');
  assert.equal(await slider(), '0 | 60 | 10 | ۰:۱۰ از ۱:۰۰ | 10');
  await page.focus('#volume');
  await page.keyboard.press('ArrowRight');
  assert.equal(await slider(), '0 | 60 | 10 | ۰:۱۰ از ۱:۰۰ | 10');
  assert.equal((await player(page)).playing, false);
  assertNoProblems(problems);
  await context.close();
});

test('the media panel gets the caller and date and drives play, pause and seeking', async () => {
  const { page, problems, context } = await openPage(browser, 'about:blank');
  await page.addInitScript(() => {
    window.mediaActions = {};
    const set = MediaSession.prototype.setActionHandler;
    MediaSession.prototype.setActionHandler = function setActionHandler(action, handler) {
      window.mediaActions[action] = handler;
      return set.call(this, action, handler);
    };
  });
  await goToPage(page, await pageAddress(server));
  await openLoaded(page, 'long.wav');
  assert.equal(await page.evaluate(() => navigator.mediaSession.metadata.title), '۰۹۱۲ — ۱۴۰۳/۰۳/۱۶ ۱۳:۳۰:۰۰');
  assert.deepEqual(await page.evaluate(() => [Boolean(mediaActions.nexttrack), Boolean(mediaActions.previoustrack)]), [false, false]);
  await page.evaluate(() => mediaActions.play({ action: 'play' }));
  await page.waitForFunction(() => currentAudio.currentTime > 0.2);
  assert.equal(await page.evaluate(() => navigator.mediaSession.playbackState), 'playing');
  await page.evaluate(() => mediaActions.pause({ action: 'pause' }));
  assert.deepEqual([(await player(page)).playing, await page.evaluate(() => navigator.mediaSession.playbackState)], [false, 'paused']);
  await page.evaluate(() => mediaActions.seekto({ action: 'seekto', seekTime: 30 }));
  assert.equal((await player(page)).current, '۰:۳۰');
  await page.evaluate(() => mediaActions.seekforward({ action: 'seekforward' }));
  assert.equal((await player(page)).at, 40);
  await page.evaluate(() => mediaActions.seekbackward({ action: 'seekbackward', seekOffset: 25 }));
  assert.equal((await player(page)).at, 15);
  await page.click('#player-close');
  assert.equal(await page.evaluate(() => navigator.mediaSession.metadata), null);
  assertNoProblems(problems);
  await context.close();
});

test('the row of the recording that plays is marked in the list', async () => {
  const { page, problems, context } = await openPage(browser, await pageAddress(server));
  await page.click('nav [data-page="recordings"]');
  // The dashboard's latest rows are marked too; this looks at the list's.
  const marked = () => page.$$eval('#page-recordings [data-record].playing-row', (list) => list.map((e) => [e.tagName, e.dataset.record, e.getAttribute('aria-current')]));
  const index = await page.evaluate(() => RECORDS.findIndex((r) => r.Filename === 'long.wav'));
  await page.click(`#recordings-table tr[data-record="${index}"] button`);
  assert.deepEqual(await marked(), [], 'opened, not yet playing');
  await page.click('#play-btn');
  assert.deepEqual(await marked(), [['TR', String(index), 'true'], ['DIV', String(index), 'true']]);
  await page.click('#player-pause');
  assert.equal((await marked()).length, 2, 'a paused recording stays marked');
  await page.click('#player-close');
  assert.deepEqual(await marked(), []);
  assertNoProblems(problems);
  await context.close();
});

test('both windows read right to left: the heading at the right, the close button at the left', async () => {
  const { page, problems, context } = await openPage(browser, await pageAddress(server));
  const sides = async (heading, close) => {
    const [h, c] = [await page.locator(heading).boundingBox(), await page.locator(close).boundingBox()];
    return h.x + h.width > c.x + c.width && h.x > c.x ? 'heading right' : 'heading left';
  };
  await openByName(page, 'long.wav');
  assert.equal(await sides('#player-title', '#player-close'), 'heading right');
  await page.click('#player-close');
  await page.click('nav [data-page="recordings"]');
  await page.selectOption('#rec-channel', 'SRV');
  await page.click('#play-all-btn');
  assert.equal(await sides('#playlist-title', '#playlist-close'), 'heading right');
  const item = page.locator('#playlist-items > button').first();
  const [number, when] = [await item.locator('div').first().boundingBox(), await item.locator('div.shrink-0').boundingBox()];
  assert.ok(number.x > when.x, 'the number at the item\'s right, the date and duration at its left');
  await page.click('#playlist-close');
  assertNoProblems(problems);
  await context.close();
});
