// Finding speed of the recordings list with a large recorder folder, against
// the real program in headless Chromium: the first search keystroke after
// start-up (the page idle, as a user would find it) against the later ones, a
// date preset, a sort, a page change, and the analytics page. Each is
// measured at 50,000 recordings and, in the same run, at 1,000 as the
// baseline; the ratios show how the list scales.
//
//   node bench/page-search.mjs [--count N] [--baseline N] [--runs N]
import { spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { parseArgs } from 'node:util';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '..');
process.env.QUELLIN_BUILD = resolve(root, process.env.QUELLIN_BUILD ?? 'build/release');
const { values: args } = parseArgs({
  options: {
    count: { type: 'string', default: '50000' },
    baseline: { type: 'string', default: '1000' },
    runs: { type: 'string', default: '5' },
  },
});
const runs = Number(args.runs);

const { playerPath, samplePath, startServer } = await import('../tests/support/program.mjs');
const { launchBrowser } = await import('../tests/page/support/browser.mjs');

// Targets at 50,000 recordings, in milliseconds.
const TARGETS = { firstKey: 20, laterKey: 20, medianKey: 20, preset: 20, sort: 100, pageChange: 20, analytics: 500, analyticsAgain: 500 };

if (!existsSync(playerPath) || !existsSync(samplePath)) {
  throw new Error(`build quellin-player and quellin-sample in ${process.env.QUELLIN_BUILD} first`);
}

function makeRecordings(count) {
  const dir = mkdtempSync(join(tmpdir(), 'quellin-bench-'));
  const result = spawnSync(samplePath, [dir, '--count', String(count), '--seconds', '0'], { encoding: 'utf8' });
  if (result.status !== 0) throw new Error(`quellin-sample failed: ${result.stderr}`);
  return dir;
}

// The median of the runs.
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

// Typed one letter at a time, with Latin digits as a numeric keypad gives them.
const TYPED = ['0', '09', '091', '0912', '09121', 'r', 're', 'rec', 'rec-', 'rec-1'];

async function measureOnce(browser, url) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 900 } });
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(String(error)));
  await page.goto(url);
  await page.waitForSelector('#main-content:not([aria-busy])', { state: 'attached', timeout: 60000 });
  // Let the page settle as a user would before typing: the idle work is done.
  await page.waitForTimeout(1500);
  const times = await page.evaluate(async (typed) => {
    const nextFrame = () => new Promise((done) => requestAnimationFrame(() => setTimeout(done)));
    const timed = async (action) => {
      const start = performance.now();
      action();
      const spent = performance.now() - start;
      await nextFrame();
      return spent;
    };
    navigate('recordings');
    await nextFrame();
    const input = document.getElementById('rec-search');
    const keys = [];
    for (const text of typed) {
      input.value = text;
      keys.push(await timed(() => input.dispatchEvent(new Event('input'))));
    }
    input.value = '';
    input.dispatchEvent(new Event('input'));
    const preset = document.getElementById('rec-date-preset');
    preset.value = 'month';
    const presetTime = await timed(() => preset.dispatchEvent(new Event('change')));
    preset.value = '';
    preset.dispatchEvent(new Event('change'));
    const sortTime = await timed(() => document.querySelector('th[data-sort=duration] button').click());
    const pageTime = await timed(() => document.getElementById('last-page').click());
    // The analytics page counts until its charts are on screen.
    const drawn = async (action) => {
      const start = performance.now();
      action();
      await nextFrame();
      return performance.now() - start;
    };
    const analytics = await drawn(() => navigate('analytics'));
    navigate('dashboard');
    await nextFrame();
    const analyticsAgain = await drawn(() => navigate('analytics'));
    return {
      records: RECORDS.length,
      firstKey: keys[0],
      laterKey: Math.max(...keys.slice(1)),
      medianKey: [...keys].sort((a, b) => a - b)[Math.floor(keys.length / 2)],
      preset: presetTime,
      sort: sortTime,
      pageChange: pageTime,
      analytics,
      analyticsAgain,
    };
  }, TYPED);
  await context.close();
  if (errors.length) throw new Error(`page errors: ${errors.join('\n')}`);
  return times;
}

async function measureFolder(browser, count) {
  const dir = makeRecordings(count);
  let server;
  try {
    server = await startServer(dir);
    const all = [];
    // A fresh one-time address for each load.
    for (let run = 0; run < runs; run++) all.push(await measureOnce(browser, await server.pageAddress()));
    const result = { records: all[0].records };
    for (const key of Object.keys(TARGETS)) result[key] = median(all.map((times) => times[key]));
    return result;
  } finally {
    await server?.stop();
    rmSync(dir, { recursive: true, force: true });
  }
}

const browser = await launchBrowser();
try {
  const base = await measureFolder(browser, Number(args.baseline));
  const large = await measureFolder(browser, Number(args.count));
  const rows = [
    ['first search keystroke', 'firstKey'],
    ['slowest later keystroke', 'laterKey'],
    ['median keystroke', 'medianKey'],
    ['date preset "this month"', 'preset'],
    ['sort by duration (header click)', 'sort'],
    ['jump to the last page', 'pageChange'],
    ['analytics page, first visit', 'analytics'],
    ['analytics page, later visit', 'analyticsAgain'],
  ];
  console.log(`median of ${runs} runs; baseline ${base.records} records, large ${large.records} records`);
  console.log('measure'.padEnd(34) + 'baseline ms'.padStart(12) + 'large ms'.padStart(10) + 'ratio'.padStart(8) + '  target');
  for (const [name, key] of rows) {
    const verdict = large[key] <= TARGETS[key] ? 'ok' : 'OVER';
    console.log(
      name.padEnd(34) +
        base[key].toFixed(1).padStart(12) +
        large[key].toFixed(1).padStart(10) +
        (large[key] / base[key]).toFixed(1).padStart(8) +
        `  < ${TARGETS[key]} ms ${verdict}`
    );
  }
} finally {
  await browser.close();
}
