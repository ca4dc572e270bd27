// The records reach the page in a JSON data block: the page's RECORDS equal
// the records of /api/records, values that look like markup included, and
// the dashboard is drawn once at start-up.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { fetchFrom } from '../support/program.mjs';
import { openPage, assertNoProblems, servePage } from './support/browser.mjs';
import { wav, metadata } from './support/recordings.mjs';

const HOSTILE = ['</script><script>window.ran = 1</script>', '<!--<script>', '</SCRIPT >&amp;'];
const files = Object.fromEntries(
  HOSTILE.map((channel, i) => [`h${i}.wav`, wav({ seconds: 0.2, text: metadata({ at: `2024/06/0${i + 1} 10:00:00`, channel, caller: `091${i}` }) })])
);

let folder;
let server;
let browser;
servePage(files, (made) => ({ folder, server, browser } = made));

test('RECORDS holds the records of /api/records, markup-like values as text', async () => {
  const expected = await (await fetchFrom(server, '/api/records')).json();
  const { page, problems, context } = await openPage(browser, server.url);
  assert.deepEqual(await page.evaluate(() => RECORDS), expected);
  assert.deepEqual((await page.evaluate(() => RECORDS.map((r) => r.Channel))).sort(), [...HOSTILE].sort());
  assert.equal(await page.evaluate(() => window.ran), undefined);
  assert.equal(await page.evaluate(() => document.querySelectorAll('script').length), 4,
    'the chart library, the date picker, the data block and the page script');
  assertNoProblems(problems);
  await context.close();
});

test('the dashboard is drawn once at start-up', async () => {
  const { page, problems, context } = await openPage(browser, 'about:blank');
  // Counts the charts made, by wrapping the library as it defines itself.
  await page.addInitScript(() => {
    window.chartsMade = 0;
    let library;
    Object.defineProperty(window, 'Chart', {
      configurable: true,
      get: () => library,
      set: (value) => {
        library = new Proxy(value, {
          construct(target, args, newTarget) {
            window.chartsMade++;
            return Reflect.construct(target, args, newTarget);
          },
        });
      },
    });
  });
  await page.goto(server.url);
  await page.waitForFunction(() => typeof charts !== 'undefined' && charts.outcome !== undefined);
  await page.waitForTimeout(200);
  assert.equal(await page.evaluate(() => window.chartsMade), 2, 'one volume chart and one outcome chart');
  assert.equal(await page.textContent('#stat-total'), '۳');
  assertNoProblems(problems);
  await context.close();
});
