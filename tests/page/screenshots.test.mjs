// The README's pictures of the page: the dashboard and the recordings list
// over a sample folder, taken at every run (into test-artifacts/) and written
// to docs/screenshots/ only when QUELLIN_UPDATE_SCREENSHOTS=1 asks for it,
// so that an ordinary run leaves the repository as it was.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdirSync } from 'node:fs';
import { join, dirname, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { makeFolder, removeFolder, startServer, samplePath } from '../support/program.mjs';
import { launchBrowser, openPage, screenshot, assertNoProblems, pageAddress } from './support/browser.mjs';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '..', '..');
const docs = join(root, 'docs', 'screenshots');
const update = process.env.QUELLIN_UPDATE_SCREENSHOTS === '1';

let folder;
let server;
let browser;

before(async () => {
  folder = makeFolder();
  const run = spawnSync(samplePath, [join(folder, 'calls'), '--count', '60', '--seconds', '1', '--seed', '7'], { encoding: 'utf8' });
  assert.equal(run.status, 0, run.stderr);
  server = await startServer(join(folder, 'calls'));
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await server?.stop();
  if (folder) removeFolder(folder);
});

async function picture(page, name) {
  // Fonts and charts settle before the picture.
  await page.evaluate(() => document.fonts.ready);
  await page.waitForTimeout(600);
  await screenshot(page, `guide-${name}`);
  if (update) {
    mkdirSync(docs, { recursive: true });
    await page.screenshot({ path: join(docs, `${name}.png`) });
  }
}

test('pictures of the dashboard and the recordings list', async () => {
  const { page, context, problems } = await openPage(browser, await pageAddress(server), { width: 1280, height: 860 });
  assert.ok((await page.evaluate(() => RECORDS.length)) > 50);
  await picture(page, 'dashboard');
  await page.click('nav [data-page="recordings"]');
  await page.selectOption('#rec-date-preset', 'week');
  await page.click('#page-recordings th[data-sort=duration] button');
  await page.click('#page-recordings th[data-sort=duration] button');
  assert.ok((await page.evaluate(() => filteredRecordings.length)) > 0);
  await picture(page, 'recordings');
  assertNoProblems(problems);
  await context.close();
});
