// Every coding plays in the page: a recording browsers play is given as it
// is, any other as the WAV the program converts it to; the player names the
// coding, shows the audio's own length and offers the converted WAV for
// download; a coding no decoder takes gets a message and is skipped by the
// playlist; the seek bar draws the waveform and seeks by it.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { makeFolder, removeFolder, samplePath, startServer } from '../support/program.mjs';
import { launchBrowser, openPage, pageAddress, screenshot, showView } from './support/browser.mjs';
import { eventTime, metadata } from './support/recordings.mjs';
import { unknownCodingWav } from './support/unplayable.mjs';

const SECONDS = 3;
// The sample writer's seventh file carries no record, so a coding stands
// there twice; the eighth is 16-bit PCM.
const CODINGS = 'gsm,ima,msadpcm,alaw,ulaw,pcm8,gsm,pcm16,mp3';
const TABLE = [
  // file, the coding line (names keep their Latin digits, figures are Persian), converted
  ['rec-0001.wav', 'GSM 6.10 · ۸ کیلوهرتز · تک\u200Cکاناله', true],
  ['rec-0002.wav', 'IMA ADPCM · ۸ کیلوهرتز · تک\u200Cکاناله', true],
  ['rec-0003.wav', 'Microsoft ADPCM · ۸ کیلوهرتز · تک\u200Cکاناله', true],
  ['rec-0004.wav', 'G.711 A-law · ۸ کیلوهرتز · تک\u200Cکاناله', true],
  ['rec-0005.wav', 'G.711 μ-law · ۸ کیلوهرتز · تک\u200Cکاناله', true],
  ['rec-0006.wav', 'PCM ۸ بیتی · ۸ کیلوهرتز · تک\u200Cکاناله', false],
  ['rec-0008.wav', 'PCM ۱۶ بیتی · ۸ کیلوهرتز · تک\u200Cکاناله', false],
  ['rec-0009.mp3', 'MP3 · ۱۶ کیلوبیت بر ثانیه · ۸ کیلوهرتز · تک\u200Cکاناله', false],
];
const UNDECODABLE = 'odd.wav';
const UNDECODABLE_MESSAGE = 'این ضبط با کدگذاری «G.729» است که پخش آن ممکن نیست.';

let folder;
let server;
let browser;

before(async () => {
  // The newest recording, so the playlist meets it first.
  folder = makeFolder({ [UNDECODABLE]: unknownCodingWav(metadata({ at: eventTime(new Date(Date.now() + 60_000)), channel: 'X', caller: '0999' })) });
  const run = spawnSync(samplePath, [folder, '--count', '9', '--seconds', String(SECONDS), '--codings', CODINGS], { encoding: 'utf8' });
  assert.equal(run.status, 0, run.stderr);
  server = await startServer(folder);
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await server?.stop();
  if (folder) removeFolder(folder);
});

async function openByName(page, name) {
  await page.evaluate((filename) => {
    const index = RECORDS.findIndex((r) => r.Filename === filename);
    if (index < 0) throw new Error('not listed: ' + filename);
    openPlayer(index);
  }, name);
}

const visible = (page, selector) => page.evaluate((s) => !document.querySelector(s).classList.contains('hidden'), selector);

test('each coding plays past one second, with its coding line, its own length and the right downloads', async () => {
  const { page, context, problems } = await openPage(browser, await pageAddress(server));
  for (const [name, coding, converted] of TABLE) {
    await openByName(page, name);
    await page.waitForFunction(() => playerInfo !== null);
    assert.equal(await page.textContent('#player-coding'), coding, name);
    assert.equal(await visible(page, '#player-download-wav'), converted, name);
    await page.click('#play-btn');
    await page.waitForFunction(() => currentAudio.currentTime > 1, null, { timeout: 10_000 });
    const state = await page.evaluate(() => ({
      path: new URL(currentAudio.src).pathname,
      total: document.getElementById('time-total').textContent,
      message: document.getElementById('player-message').textContent,
    }));
    assert.deepEqual(state, { path: `${converted ? '/play/' : '/files/'}${name}`, total: '۰:۰۳', message: '' }, name);
    await page.evaluate(() => stopPlayback());
  }
  assert.deepEqual(problems.errors, []);
  await context.close();
});

test('a converted recording downloads as it is and as its WAV; its waveform is drawn and a click on it seeks', async () => {
  const { page, context, problems } = await openPage(browser, await pageAddress(server));
  const peaks = [];
  page.on('response', (response) => {
    if (new URL(response.url()).pathname.startsWith('/peaks/')) peaks.push(response.status());
  });
  await openByName(page, 'rec-0001.wav');
  await page.waitForFunction(() => playerTotal > 0);
  const [original] = await Promise.all([page.waitForEvent('download'), page.click('#player-download')]);
  assert.equal(new URL(original.url()).pathname, '/files/rec-0001.wav');
  assert.equal(original.suggestedFilename(), 'rec-0001.wav');
  const [converted] = await Promise.all([page.waitForEvent('download'), page.click('#player-download-wav')]);
  assert.equal(new URL(converted.url()).pathname, '/play/rec-0001.wav');
  assert.ok(new URL(converted.url()).searchParams.has('s'));
  assert.equal(converted.suggestedFilename(), 'rec-0001-pcm.wav');

  await page.waitForSelector('#progress-bar canvas.waveform');
  assert.deepEqual(peaks, [200]);
  const inked = await page.evaluate(() => {
    const canvas = document.querySelector('#progress-bar canvas.waveform');
    const pixels = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    let count = 0;
    for (let i = 3; i < pixels.length; i += 4) if (pixels[i] > 0) count++;
    return count / (canvas.width * canvas.height);
  });
  assert.ok(inked > 0.05 && inked < 1, `inked ${inked}`);
  // Time runs left to right: three quarters from the left end.
  const box = await page.locator('#progress-bar').boundingBox();
  assert.ok(box.height >= 40, `the bar grew to ${box.height} px`);
  await page.mouse.click(box.x + box.width * 0.75, box.y + box.height / 2);
  const position = await page.evaluate(() => currentAudio.currentTime);
  assert.ok(Math.abs(position - SECONDS * 0.75) < 0.1, `at ${position}`);
  assert.equal(await page.getAttribute('#progress-bar', 'aria-valuenow'), '2');
  // The part played is in the bar's colour, the rest grey, along the middle line.
  const colours = await page.evaluate(() => {
    const canvas = document.querySelector('#progress-bar canvas.waveform');
    const at = (fraction) => [...canvas.getContext('2d').getImageData(Math.floor(canvas.width * fraction), Math.floor(canvas.height / 2), 1, 1).data];
    return [at(0.5), at(0.9)];
  });
  assert.deepEqual(colours, [[0x36, 0xa7, 0xf6, 255], [0x64, 0x74, 0x8b, 255]]);
  await screenshot(page, 'player-waveform');
  // The keys of the bar still move it.
  await page.focus('#progress-bar');
  await page.keyboard.press('Home');
  assert.equal(await page.evaluate(() => currentAudio.currentTime), 0);
  assert.deepEqual(problems.errors, []);
  await context.close();
});

test('a coding no decoder takes gets a message naming it, keeps the plain bar, and the playlist skips it', async () => {
  const { page, context, problems } = await openPage(browser, await pageAddress(server));
  await openByName(page, UNDECODABLE);
  await page.waitForFunction(() => !document.getElementById('player-message').classList.contains('hidden'));
  assert.equal(await page.textContent('#player-message'), UNDECODABLE_MESSAGE);
  assert.equal(await page.textContent('#player-coding'), 'G.729 · ۸ کیلوهرتز · تک\u200Cکاناله');
  assert.equal(await visible(page, '#player-download-wav'), false);
  await page.click('#play-btn');
  assert.deepEqual(await page.evaluate(() => [isPlaying, currentAudio.src, document.getElementById('player-message').textContent]),
    [false, '', UNDECODABLE_MESSAGE]);
  assert.equal(await page.locator('#progress-bar canvas').count(), 0);
  await page.evaluate(() => closePlayer());

  await showView(page, 'recordings');
  await page.click('#play-all-btn');
  assert.equal(await page.evaluate(() => plList[0].Filename), UNDECODABLE);
  await page.waitForFunction(() => plIndex === 1 && plPlaying && plAudio.currentTime > 0.3, null, { timeout: 10_000 });
  assert.equal(await page.textContent('#playlist-items > button:nth-child(1) .pl-failed'), 'پخش نشد');
  assert.equal(await page.textContent('#pl-message'), 'ضبط ۱ پخش نشد و کنار گذاشته شد؛ ' + UNDECODABLE_MESSAGE);
  // The next item's waveform fills its bar.
  await page.waitForSelector('#pl-progress-bar canvas.waveform');
  assert.deepEqual(problems.errors, []);
  await context.close();
});
