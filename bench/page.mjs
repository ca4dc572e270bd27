// Page speed with a large recorder folder, against the real program in
// headless Chromium: time from navigation to a drawn dashboard, one filter run
// per typed search keystroke, and drawing the analytics page. Each is measured
// at 50,000 recordings and, in the same run, at 1,000 as the baseline; the
// ratios show how the page scales.
//
//   node bench/page.mjs [--count N] [--baseline N] [--runs N]
//   QUELLIN_BUILD=build/c2 node bench/page.mjs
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
const TARGETS = { dashboard: 1500, search: 50, analytics: 1000 };

function buildIfMissing() {
  if (existsSync(playerPath) && existsSync(samplePath)) return;
  const build = process.env.QUELLIN_BUILD;
  console.log(`building ${build}`);
  for (const command of [
    ['cmake', ['-S', root, '-B', build, '-DCMAKE_BUILD_TYPE=Release']],
    ['cmake', ['--build', build, '-j2', '--target', 'quellin-player', 'quellin-sample']],
  ]) {
    const result = spawnSync(command[0], command[1], { stdio: 'inherit' });
    if (result.status !== 0) throw new Error(`${command[0]} ${command[1].join(' ')} failed`);
  }
}

function makeRecordings(count) {
  const dir = mkdtempSync(join(tmpdir(), 'quellin-bench-'));
  const result = spawnSync(samplePath, [dir, '--count', String(count), '--seconds', '0'], { encoding: 'utf8' });
  if (result.status !== 0) throw new Error(`quellin-sample failed: ${result.stderr}`);
  return dir;
}

// The best of the runs: other work on the machine only ever adds time.
const best = (values) => Math.min(...values);

// Letters typed one at a time into the search field, as a user would.
const TYPED = ['0', '09', '091', '0912', 'r', 're', 'rec', 'rec-', 'rec-1', 'rec-12'];

async function measure(browser, url) {
  const dashboard = [];
  const search = [];
  const analyticsFirst = [];
  const analyticsAgain = [];
  let records = 0;
  for (let run = 0; run < runs; run++) {
    const context = await browser.newContext({ viewport: { width: 1280, height: 900 } });
    const page = await context.newPage();
    const errors = [];
    page.on('pageerror', (error) => errors.push(String(error)));
    // The start-up script has run by DOMContentLoaded; the frame after it is
    // the first one that shows the drawn dashboard.
    await page.addInitScript(() => {
      document.addEventListener('DOMContentLoaded', () => {
        requestAnimationFrame(() => setTimeout(() => (window.benchDrawn = performance.now())));
      });
    });
    await page.goto(url);
    await page.waitForFunction(() => window.benchDrawn !== undefined, null, { timeout: 60000 });
    dashboard.push(await page.evaluate(() => window.benchDrawn));
    records = await page.evaluate(() => RECORDS.length);
    // Let the page settle as a user would before typing.
    await page.waitForTimeout(500);

    const times = await page.evaluate(async (typed) => {
      const nextFrame = () => new Promise((done) => requestAnimationFrame(() => setTimeout(done)));
      navigate('recordings');
      await nextFrame();
      const input = document.getElementById('rec-search');
      const keystrokes = [];
      for (const text of typed) {
        input.value = text;
        const start = performance.now();
        input.dispatchEvent(new Event('input'));
        keystrokes.push(performance.now() - start);
        await nextFrame();
      }
      input.value = '';
      input.dispatchEvent(new Event('input'));
      const drawAnalytics = async () => {
        const start = performance.now();
        navigate('analytics');
        await nextFrame();
        return performance.now() - start;
      };
      const first = await drawAnalytics();
      navigate('dashboard');
      await nextFrame();
      const again = await drawAnalytics();
      return { keystrokes, first, again };
    }, TYPED);
    search.push(Math.max(...times.keystrokes));
    analyticsFirst.push(times.first);
    analyticsAgain.push(times.again);
    if (errors.length) throw new Error(`page errors: ${errors.join('\n')}`);
    await context.close();
  }
  return {
    records,
    dashboard: best(dashboard),
    search: best(search),
    analytics: best(analyticsFirst),
    analyticsAgain: best(analyticsAgain),
  };
}

async function measureFolder(browser, count) {
  const dir = makeRecordings(count);
  let server;
  try {
    server = await startServer(dir);
    return await measure(browser, server.url);
  } finally {
    await server?.stop();
    rmSync(dir, { recursive: true, force: true });
  }
}

buildIfMissing();
const browser = await launchBrowser();
try {
  const base = await measureFolder(browser, Number(args.baseline));
  const large = await measureFolder(browser, Number(args.count));
  const rows = [
    ['navigation to drawn dashboard', 'dashboard', TARGETS.dashboard],
    ['slowest search keystroke (applyFilters)', 'search', TARGETS.search],
    ['analytics page, first visit', 'analytics', TARGETS.analytics],
    ['analytics page, later visit', 'analyticsAgain', TARGETS.analytics],
  ];
  console.log(`best of ${runs} runs; baseline ${base.records} records, large ${large.records} records`);
  console.log('measure'.padEnd(42) + 'baseline ms'.padStart(12) + 'large ms'.padStart(10) + 'ratio'.padStart(8) + '  target');
  for (const [name, key, target] of rows) {
    const verdict = large[key] <= target ? 'ok' : 'OVER';
    console.log(
      name.padEnd(42) +
        base[key].toFixed(1).padStart(12) +
        large[key].toFixed(1).padStart(10) +
        (large[key] / base[key]).toFixed(1).padStart(8) +
        `  < ${target} ms ${verdict}`
    );
  }
} finally {
  await browser.close();
}
