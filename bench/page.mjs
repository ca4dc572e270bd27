// Page speed with a large recorder folder, against the real program in
// headless Chromium.
//
// Dashboard: the time from navigation (to an address with a fresh ticket,
// as the user opens it) to the first frame that shows the drawn dashboard
// (its totals, latest recordings and both charts), and to the first
// contentful paint (the shell). The page trades its ticket for a session,
// draws its dashboard from the figures of the page data and fetches its
// records in columns. Medians over --runs.
//
// Also the time until every record is in (`RECORDS` holds them all), beside
// the dashboard's first drawing. Search keystrokes, one filter run each (the
// first, the slowest and the median of a run, and each keystroke on its own),
// and drawing the analytics page are measured only once every record is in,
// at --count records and at --baseline records (1,000) in the same run; the ratios show how the page scales. Every figure is the
// median over --runs page loads.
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

const { playerPath, samplePath, startServer, fetchFrom } = await import('../tests/support/program.mjs');
const { launchBrowser } = await import('../tests/page/support/browser.mjs');

// Targets at 50,000 recordings, in milliseconds.
const TARGETS = { dashboard: 1000, search: 20, analytics: 500 };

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

// A folder whose catalogue gives exactly `records` records: the generator
// makes some files that yield none, so it makes more, and the records past
// the wanted number lose their files.
async function makeRecordings(records) {
  const dir = mkdtempSync(join(tmpdir(), 'quellin-bench-'));
  const files = Math.ceil(records * 1.1);
  const result = spawnSync(samplePath, [dir, '--count', String(files), '--seconds', '0'], { encoding: 'utf8' });
  if (result.status !== 0) throw new Error(`quellin-sample failed: ${result.stderr}`);
  const server = await startServer(dir);
  try {
    const list = await (await fetchFrom(server, '/api/records')).json();
    if (list.length < records) throw new Error(`only ${list.length} records from ${files} files`);
    for (const record of list.slice(records)) rmSync(join(dir, record.Filename));
  } finally {
    await server.stop();
  }
  return dir;
}

function median(values) {
  const sorted = values.filter((v) => v !== undefined).sort((a, b) => a - b);
  if (sorted.length === 0) return NaN;
  const mid = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
}

// Letters typed one at a time into the search field, as a user would.
const TYPED = ['0', '09', '091', '0912', 'r', 're', 'rec', 'rec-', 'rec-1', 'rec-12'];

// Loads the page at `url` and returns the first contentful paint, the first
// frame that shows the drawn dashboard and the first frame at which
// `RECORDS` holds all `expected` records, in ms after navigation.
async function loadDashboard(browser, url, expected) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 900 } });
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(String(error)));
  // Checked before every frame: once the dashboard holds its totals and both
  // charts, the frame about to be made shows it; the task after it notes the time.
  await page.addInitScript(() => {
    const check = () => {
      let drawn = false;
      try {
        drawn = charts.outcome !== undefined && charts.volume !== undefined && document.getElementById('recent-table').children.length > 0;
      } catch {
        // The page's script has not run yet.
      }
      if (drawn) setTimeout(() => (window.benchDrawn = performance.now()));
      else requestAnimationFrame(check);
    };
    requestAnimationFrame(check);
  });
  await page.addInitScript((count) => {
    const check = () => {
      let complete = false;
      try {
        complete = RECORDS.length === count;
      } catch {
        // The page's script has not run yet.
      }
      if (complete) window.benchRecordsIn = performance.now();
      else requestAnimationFrame(check);
    };
    requestAnimationFrame(check);
  }, expected);
  await page.goto(url);
  await page.waitForFunction(() => window.benchDrawn !== undefined, null, { timeout: 60000 });
  await page.waitForFunction(() => window.benchRecordsIn !== undefined, null, { timeout: 60000 });
  const times = await page.evaluate(() => ({
    drawn: window.benchDrawn,
    recordsIn: window.benchRecordsIn,
    paint: performance.getEntriesByType('paint').find((entry) => entry.name === 'first-contentful-paint')?.startTime,
    records: RECORDS.length,
    // The page's own marks: the records' text in, their answer parsed, the records built, the first view drawn.
    marks: Object.fromEntries(['records-text', 'records-received', 'records-taken', 'records-shown'].map((name) => [name, performance.getEntriesByName(name)[0]?.startTime])),
  }));
  if (errors.length) throw new Error(`page errors: ${errors.join('\n')}`);
  return { context, page, times };
}

// Run once every record is in (loadDashboard waits for it).
async function searchAndAnalytics(page) {
  // Let the page settle as a user would before typing.
  await page.waitForTimeout(500);
  return page.evaluate(async (typed) => {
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
    const sorted = [...keystrokes].sort((a, b) => a - b);
    return {
      keystrokes,
      firstKey: keystrokes[0],
      slowestKey: sorted[sorted.length - 1],
      medianKey: sorted[Math.floor(sorted.length / 2)],
      first,
      again,
    };
  }, TYPED);
}

// Loads the page --runs times, each with a fresh ticket.
async function measure(browser, program, { expected }) {
  const samples = { drawn: [], paint: [], recordsIn: [] };
  for (const key of ['firstKey', 'slowestKey', 'medianKey', 'analytics', 'analyticsAgain']) samples[key] = [];
  // Each keystroke's time in every run, in the order typed.
  const keystrokes = TYPED.map(() => []);
  let records = 0;
  for (let run = 0; run < runs; run++) {
    const { context, page, times } = await loadDashboard(browser, await program.pageAddress(), expected);
    records = times.records;
    samples.drawn.push(times.drawn);
    samples.paint.push(times.paint);
    samples.recordsIn.push(times.recordsIn);
    for (const [name, time] of Object.entries(times.marks)) (samples[name] ??= []).push(time);
    const later = await searchAndAnalytics(page);
    samples.firstKey.push(later.firstKey);
    samples.slowestKey.push(later.slowestKey);
    samples.medianKey.push(later.medianKey);
    later.keystrokes.forEach((time, k) => keystrokes[k].push(time));
    samples.analytics.push(later.first);
    samples.analyticsAgain.push(later.again);
    await context.close();
  }
  const result = { records, keystrokes: keystrokes.map(median) };
  for (const [key, values] of Object.entries(samples)) result[key] = median(values);
  return result;
}

async function measureFolder(browser, records) {
  const dir = await makeRecordings(records);
  let server;
  try {
    server = await startServer(dir);
    return await measure(browser, server, { expected: records });
  } finally {
    await server?.stop();
    rmSync(dir, { recursive: true, force: true });
  }
}

const ms = (value) => (Number.isFinite(value) ? value.toFixed(1) : '—');
const verdict = (value, target) => (target === undefined ? '' : `< ${target} ms ${value <= target ? 'ok' : 'OVER'}`);

buildIfMissing();
const browser = await launchBrowser();
try {
  const base = await measureFolder(browser, Number(args.baseline));
  const large = await measureFolder(browser, Number(args.count));
  console.log(`median of ${runs} runs; baseline ${base.records} records, large ${large.records} records`);
  console.log('');
  console.log(`dashboard at ${large.records} records: first paint ${ms(large.paint)}, drawn ${ms(large.drawn)}, records in ${ms(large.recordsIn)}`);
  console.log(`  drawn ${verdict(large.drawn, TARGETS.dashboard)}`);
  console.log(
    `  its steps: text in ${ms(large['records-text'])}, answer parsed ${ms(large['records-received'])}, records built ${ms(large['records-taken'])}, ` +
      `view drawn ${ms(large['records-shown'])} (ms after navigation)`
  );
  console.log('');
  console.log('searches and analytics below are timed once every record is in');
  const rows = [
    ['navigation to drawn dashboard', base.drawn, large.drawn, TARGETS.dashboard],
    ['navigation to every record in', base.recordsIn, large.recordsIn, undefined],
    ['first search keystroke (one filter run)', base.firstKey, large.firstKey, TARGETS.search],
    ['slowest search keystroke', base.slowestKey, large.slowestKey, TARGETS.search],
    ['median search keystroke', base.medianKey, large.medianKey, TARGETS.search],
    ['analytics page, first visit', base.analytics, large.analytics, TARGETS.analytics],
    ['analytics page, later visit', base.analyticsAgain, large.analyticsAgain, TARGETS.analytics],
  ];
  console.log('measure'.padEnd(42) + 'baseline ms'.padStart(12) + 'large ms'.padStart(10) + 'ratio'.padStart(8) + '  target');
  for (const [name, baseValue, largeValue, target] of rows) {
    console.log(
      name.padEnd(42) +
        ms(baseValue).padStart(12) +
        ms(largeValue).padStart(10) +
        (largeValue / baseValue).toFixed(1).padStart(8) +
        `  ${verdict(largeValue, target)}`
    );
  }
  console.log('');
  console.log('each search keystroke (typed in turn)'.padEnd(42) + 'baseline ms'.padStart(12) + 'large ms'.padStart(10) + 'ratio'.padStart(8) + '  target');
  TYPED.forEach((text, k) => {
    const [baseValue, largeValue] = [base.keystrokes[k], large.keystrokes[k]];
    console.log(
      `  "${text}"`.padEnd(42) +
        ms(baseValue).padStart(12) +
        ms(largeValue).padStart(10) +
        (largeValue / baseValue).toFixed(1).padStart(8) +
        `  ${verdict(largeValue, TARGETS.search)}`
    );
  });
} finally {
  await browser.close();
}
