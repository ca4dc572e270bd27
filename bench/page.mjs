// Page speed with a large recorder folder, against the real program in
// headless Chromium.
//
// Dashboard: the time from navigation to the first frame that shows the drawn
// dashboard (its totals, latest recordings and both charts), and to the first
// contentful paint (the shell). The page as the program serves it draws its
// dashboard from the figures it holds and fetches its records in columns. It
// is compared in the same run with the same shell holding the records in the
// document (and no figures), as a JSON data block or as a script literal
// (`const RECORDS = [...]`, the literal layout), all three also served by one
// small mirror server in this process (which passes every other request on
// to the program), so that only the layout differs between
// them. Medians over --runs.
//
// Search keystrokes, one filter run each (the first, the slowest and the
// median of a run, and each keystroke on its own), and drawing the analytics
// page are measured at --count records and at --baseline records (1,000) in
// the same run; the ratios show how the page scales. Every figure is the
// median over --runs page loads.
//
//   node bench/page.mjs [--count N] [--baseline N] [--runs N]
//   QUELLIN_BUILD=build/c2 node bench/page.mjs
import { spawnSync } from 'node:child_process';
import { createServer } from 'node:http';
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

// Serves `documents` at "/?layout=<name>" and passes every other request on
// to the program (with its access cookie), keeping its answers for the next
// page load.
async function startMirror(program, documents) {
  const kept = new Map();
  const server = createServer(async (request, response) => {
    const address = new URL(request.url, 'http://127.0.0.1');
    if (address.pathname === '/' && documents[address.searchParams.get('layout')] !== undefined) {
      response.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' });
      response.end(documents[address.searchParams.get('layout')]);
      return;
    }
    if (!kept.has(request.url)) {
      const answer = await fetchFrom(program, request.url);
      kept.set(request.url, {
        status: answer.status,
        type: answer.headers.get('content-type') ?? 'application/octet-stream',
        body: Buffer.from(await answer.arrayBuffer()),
      });
    }
    const { status, type, body } = kept.get(request.url);
    response.writeHead(status, { 'Content-Type': type, 'Content-Length': body.length });
    response.end(body);
  });
  await new Promise((done) => server.listen(0, '127.0.0.1', done));
  return { url: `http://127.0.0.1:${server.address().port}/`, close: () => new Promise((done) => server.close(done)) };
}

function median(values) {
  const sorted = values.filter((v) => v !== undefined).sort((a, b) => a - b);
  if (sorted.length === 0) return NaN;
  const mid = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
}

// The page as the program serves it asks for its records apart, in columns
// (/api/record-columns). The earlier layouts, for comparison: the same shell
// with the records in the document, as a JSON data block read with
// JSON.parse, or as a script literal compiled with the page's script. There
// the page finds no records arriving and keeps the ones it holds (it asks
// for the whole list again only after the dashboard is drawn).
const FETCH_SCRIPT = /<script>\s*const recordsText = fetch\([\s\S]*?<\/script>\n?/;
// The served page also holds the dashboard's figures, drawn before the
// records arrive; the in-document layouts draw everything from their records.
const FIGURES_BLOCK = /<script id="dashboard-figures" type="application\/json">[\s\S]*?<\/script>\n?/;
// The page's script declares its records empty; bundled, with var.
const EMPTY_RECORDS_DECLARATION = /\b(const|var) RECORDS = \[\];/;
function inDocumentLayouts(html, records) {
  const declaration = html.match(EMPTY_RECORDS_DECLARATION);
  if (!FETCH_SCRIPT.test(html) || !FIGURES_BLOCK.test(html) || declaration === null) {
    throw new Error('the page does not fetch its records as expected');
  }
  const [EMPTY_RECORDS, keyword] = declaration;
  // Escaped as the program escapes record text inside the page.
  const json = JSON.stringify(records).replace(/[<>&\u2028\u2029]/g, (c) => '\\u' + c.charCodeAt(0).toString(16).padStart(4, '0'));
  const shell = html
    .replace(FETCH_SCRIPT, () => '<script>const recordsText = Promise.resolve(null);</script>\n')
    .replace(FIGURES_BLOCK, '');
  // The data block goes just before the page's script, which reads it at once.
  const pageScript = shell.lastIndexOf('<script>', shell.indexOf(EMPTY_RECORDS));
  const withBlock = shell.slice(0, pageScript) + `<script type="application/json" id="records-data">${json}</script>\n` + shell.slice(pageScript);
  return {
    json: withBlock.replace(EMPTY_RECORDS, () => `${keyword} RECORDS = JSON.parse(document.getElementById('records-data').textContent);`),
    literal: shell.replace(EMPTY_RECORDS, () => `${keyword} RECORDS = ${json};`),
  };
}


// Letters typed one at a time into the search field, as a user would.
const TYPED = ['0', '09', '091', '0912', 'r', 're', 'rec', 'rec-', 'rec-1', 'rec-12'];

// Loads the page at `url` and returns the first contentful paint and the
// first frame that shows the drawn dashboard, in ms after navigation.
async function loadDashboard(browser, url, program) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 900 } });
  const [name, value] = program.cookie.split('=');
  await context.addCookies([{ name, value, url: program.origin }]);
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
  await page.goto(url);
  await page.waitForFunction(() => window.benchDrawn !== undefined, null, { timeout: 60000 });
  const times = await page.evaluate(() => ({
    drawn: window.benchDrawn,
    paint: performance.getEntriesByType('paint').find((entry) => entry.name === 'first-contentful-paint')?.startTime,
    records: RECORDS.length,
    // The page's own marks: the records' text in, their answer parsed, the records built, the first view drawn.
    marks: Object.fromEntries(['records-text', 'records-received', 'records-taken', 'records-shown'].map((name) => [name, performance.getEntriesByName(name)[0]?.startTime])),
  }));
  if (errors.length) throw new Error(`page errors: ${errors.join('\n')}`);
  return { context, page, times };
}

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

// Every layout once per run, in turn, so that other work on the machine falls
// on all of them alike.
async function measure(browser, program, { compareLayouts }) {
  // The browser holds the access cookie already, as after the first visit:
  // the page loads without the key's redirect.
  const layouts = { served: program.origin + '/' };
  let mirror;
  if (compareLayouts) {
    const served = await (await fetchFrom(program, '/')).text();
    const { records } = await (await fetchFrom(program, '/api/changes')).json();
    const documents = { served, ...inDocumentLayouts(served, records) };
    mirror = await startMirror(program, documents);
    layouts.mirrored = mirror.url + '?layout=served';
    layouts.json = mirror.url + '?layout=json';
    layouts.literal = mirror.url + '?layout=literal';
  }
  const samples = {};
  for (const key of ['firstKey', 'slowestKey', 'medianKey', 'analytics', 'analyticsAgain']) samples[key] = [];
  // Each keystroke's time in every run, in the order typed.
  const keystrokes = TYPED.map(() => []);
  for (const layout of Object.keys(layouts)) samples[layout] = { drawn: [], paint: [] };
  let records = 0;
  try {
    for (let run = 0; run < runs; run++) {
      for (const [layout, url] of Object.entries(layouts)) {
        const { context, page, times } = await loadDashboard(browser, url, program);
        records = times.records;
        samples[layout].drawn.push(times.drawn);
        samples[layout].paint.push(times.paint);
        if (layout === 'served') for (const [name, time] of Object.entries(times.marks)) (samples[name] ??= []).push(time);
        if (layout === 'served') {
          const later = await searchAndAnalytics(page);
          samples.firstKey.push(later.firstKey);
          samples.slowestKey.push(later.slowestKey);
          samples.medianKey.push(later.medianKey);
          later.keystrokes.forEach((time, k) => keystrokes[k].push(time));
          samples.analytics.push(later.first);
          samples.analyticsAgain.push(later.again);
        }
        await context.close();
      }
    }
  } finally {
    await mirror?.close();
  }
  const result = { records, keystrokes: keystrokes.map(median) };
  for (const [key, values] of Object.entries(samples)) {
    result[key] = Array.isArray(values) ? median(values) : { drawn: median(values.drawn), paint: median(values.paint) };
  }
  return result;
}

async function measureFolder(browser, records, options) {
  const dir = await makeRecordings(records);
  let server;
  try {
    server = await startServer(dir);
    return await measure(browser, server, options);
  } finally {
    await server?.stop();
    rmSync(dir, { recursive: true, force: true });
  }
}

const ms = (value) => (Number.isFinite(value) ? value.toFixed(1) : '—');
const verdict = (value, target) => `< ${target} ms ${value <= target ? 'ok' : 'OVER'}`;

buildIfMissing();
const browser = await launchBrowser();
try {
  const base = await measureFolder(browser, Number(args.baseline), { compareLayouts: false });
  const large = await measureFolder(browser, Number(args.count), { compareLayouts: true });
  console.log(`median of ${runs} runs; baseline ${base.records} records, large ${large.records} records`);
  console.log('');
  console.log(`dashboard at ${large.records} records`.padEnd(58) + 'first paint'.padStart(12) + 'drawn'.padStart(10));
  const layoutRows = [
    ['records fetched in columns, served by the program', large.served],
    ['records fetched in columns, from the mirror', large.mirrored],
    ['records in a JSON data block, from the mirror', large.json],
    ['records as a script literal, from the mirror (baseline)', large.literal],
  ];
  for (const [name, times] of layoutRows) {
    console.log(('  ' + name).padEnd(58) + ms(times.paint).padStart(12) + ms(times.drawn).padStart(10));
  }
  for (const [name, times] of [['columns', large.mirrored], ['JSON block', large.json]]) {
    console.log(
      `  ratio ${name} / literal`.padEnd(58) +
        (times.paint / large.literal.paint).toFixed(2).padStart(12) +
        (times.drawn / large.literal.drawn).toFixed(2).padStart(10)
    );
  }
  console.log(`  served by the program: drawn ${verdict(large.served.drawn, TARGETS.dashboard)}`);
  console.log(
    `  its steps: text in ${ms(large['records-text'])}, answer parsed ${ms(large['records-received'])}, records built ${ms(large['records-taken'])}, ` +
      `view drawn ${ms(large['records-shown'])} (ms after navigation)`
  );
  console.log('');
  const rows = [
    ['navigation to drawn dashboard', base.served.drawn, large.served.drawn, TARGETS.dashboard],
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
