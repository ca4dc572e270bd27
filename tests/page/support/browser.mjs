// Headless Chromium, driven by playwright-core, against the real program.
import assert from 'node:assert/strict';
import { before, after } from 'node:test';
import { makeFolder, removeFolder, startServer } from '../../support/program.mjs';
import { chromium } from 'playwright-core';
import { mkdirSync } from 'node:fs';
import { join, dirname, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '..', '..', '..');
// Screenshots and downloads of a test run; not committed.
export const artifactsDir = join(root, 'test-artifacts');

export function launchBrowser() {
  return chromium.launch({
    executablePath: '/usr/bin/chromium',
    args: [
      '--headless',
      '--no-sandbox',
      '--disable-gpu',
      '--disable-background-networking',
      '--disable-component-update',
      '--no-first-run',
    ],
  });
}

// Opens the page at `url` in a new context. `problems` collects console
// errors, uncaught exceptions and every request to a host other than 127.0.0.1.
export async function openPage(browser, url, { width = 1280, height = 900 } = {}) {
  const context = await browser.newContext({ viewport: { width, height }, acceptDownloads: true });
  const page = await context.newPage();
  const problems = { errors: [], outside: [] };
  page.on('console', (message) => {
    if (message.type() === 'error') problems.errors.push(message.text());
  });
  page.on('pageerror', (error) => problems.errors.push(String(error)));
  page.on('request', (request) => {
    const address = new URL(request.url());
    if (/^https?:$/.test(address.protocol) && address.hostname !== '127.0.0.1') problems.outside.push(request.url());
  });
  if (url === 'about:blank') await page.goto(url);
  else await goToPage(page, url);
  return { context, page, problems };
}

// The page's address with a fresh one-time ticket in its fragment (the
// program prints one each time Enter is pressed in its window); `state` is
// the page's own fragment ("#recordings?page=2"), which the ticket joins.
export async function pageAddress(server, state = '') {
  const address = await server.pageAddress();
  const view = state.replace(/^#/, '');
  if (view === '') return address;
  const ticket = new URL(address).hash.slice(1);
  return `${server.origin}/#${view}${view.includes('?') ? '&' : '?'}${ticket}`;
}

// The page's records travel after the document: a view is ready once they
// are in and drawn.
export async function recordsIn(page) {
  await page.waitForSelector('#main-content:not([aria-busy])', { state: 'attached' });
}

export async function goToPage(page, url) {
  await page.goto(url);
  await recordsIn(page);
}

export async function reloadPage(page) {
  await page.reload();
  await recordsIn(page);
}

// Goes to the view `name` by the navigation, opening the menu first where
// the window is too narrow to show it.
export async function showView(page, name) {
  if (page.viewportSize().width < 1024) await page.click('#menu-toggle');
  await page.click(`nav [data-page="${name}"]`);
}

// openPage, then the recordings view.
export async function openRecordingsView(browser, url, options) {
  const opened = await openPage(browser, url, options);
  await showView(opened.page, 'recordings');
  return opened;
}

export async function screenshot(page, name) {
  mkdirSync(artifactsDir, { recursive: true });
  await page.screenshot({ path: join(artifactsDir, `${name}.png`), fullPage: true });
}

// The page logged no error and asked no host but the listener.
export function assertNoProblems(problems) {
  assert.deepEqual(problems.errors, [], 'the page logged errors');
  assert.deepEqual(problems.outside, [], 'the page asked a host other than 127.0.0.1');
}

// One test file's set-up: `files` served from a temporary folder by the
// program (started with `args`) and a browser, made before the file's tests
// and removed after them. `use` receives {folder, server, browser} once made.
export function servePage(files, use, { args = [] } = {}) {
  const made = {};
  before(async () => {
    made.folder = makeFolder(files);
    made.server = await startServer(made.folder, {}, args);
    made.browser = await launchBrowser();
    use(made);
  });
  after(async () => {
    await made.browser?.close();
    await made.server?.stop();
    if (made.folder) removeFolder(made.folder);
  });
}
