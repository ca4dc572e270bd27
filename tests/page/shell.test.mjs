// The page frame: head and libraries, start-up, page switching, the drawer,
// and the shared formatting helpers and toast, in a real browser against the
// real program.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { makeFolder, removeFolder, startServer } from '../support/program.mjs';
import { launchBrowser, openPage, assertNoProblems, pageAddress } from './support/browser.mjs';
import { wav, metadata } from './support/recordings.mjs';

let folder;
let server;
let browser;

before(async () => {
  folder = makeFolder({
    'one.wav': wav({ seconds: 1, text: metadata({ at: '2024/03/01 10:00:00', channel: '1', caller: '0912', type: 'Incoming_Call' }) }),
    'two.wav': wav({ seconds: 1, text: metadata({ at: '2024/03/02 10:00:00', channel: '2', called: '021', type: 'Missed_Call' }) }),
  });
  server = await startServer(folder);
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await server?.stop();
  if (folder) removeFolder(folder);
});


// What the frame shows right now: the visible section, the active links,
// the header and the charts bound to canvases.
function frameState(page) {
  return page.evaluate(() => ({
    currentPage,
    sections: [...document.querySelectorAll('.page.active')].map((s) => s.id),
    visible: [...document.querySelectorAll('.page')].filter((s) => s.offsetParent !== null).map((s) => s.id),
    links: [...document.querySelectorAll('.nav-item.active')].map((b) => b.dataset.page),
    title: document.getElementById('page-title').textContent,
    subtitle: document.getElementById('page-subtitle').textContent,
    liveCharts: Object.keys(Chart.instances).length,
    chartsOnCanvases: Object.entries(charts).every(([, chart]) => Chart.getChart(chart.canvas) === chart),
  }));
}

test('the head loads the font, style sheet and chart library from the program itself', async () => {
  const { page, problems, context } = await openPage(browser, await pageAddress(server));
  await page.evaluate(() => document.fonts.ready);
  const head = await page.evaluate(() => ({
    lang: document.documentElement.lang,
    dir: document.documentElement.dir,
    charset: document.characterSet,
    viewport: document.querySelector('meta[name=viewport]').content,
    title: document.title,
    styles: [...document.querySelectorAll('link[rel=stylesheet]')].map((l) => l.getAttribute('href')),
    scripts: [...document.querySelectorAll('script[src]')].map((s) => s.getAttribute('src')),
    lastInHead: document.head.lastElementChild.tagName,
    chartVersion: Chart.version,
    chartFont: Chart.defaults.font.family,
    bodyFont: getComputedStyle(document.body).fontFamily,
    vazirmatnLoaded: document.fonts.check('600 16px Vazirmatn'),
    brand: getComputedStyle(document.querySelector('.bg-brand-500')).backgroundColor,
  }));
  assert.deepEqual(head, {
    lang: 'fa',
    dir: 'rtl',
    charset: 'UTF-8',
    viewport: 'width=device-width, initial-scale=1.0',
    title: 'Quellin – داشبورد ضبط مکالمات',
    styles: ['/assets/fonts.css', '/assets/tailwind.css', '/assets/jalalidatepicker.min.css'],
    scripts: ['/assets/chart.umd.js', '/assets/jalalidatepicker.min.js'],
    lastInHead: 'STYLE',
    chartVersion: '4.4.1',
    chartFont: 'Vazirmatn, system-ui, sans-serif',
    bodyFont: 'Vazirmatn, system-ui, sans-serif',
    vazirmatnLoaded: true,
    brand: 'rgb(12, 140, 233)',
  });
  assertNoProblems(problems);
  await context.close();
});

test('start-up shows the dashboard, its header and link, with one chart per canvas', async () => {
  const { page, problems, context } = await openPage(browser, await pageAddress(server));
  assert.deepEqual(await frameState(page), {
    currentPage: 'dashboard',
    sections: ['page-dashboard'],
    visible: ['page-dashboard'],
    links: ['dashboard'],
    title: 'داشبورد',
    subtitle: 'نمای کلی فعالیت مکالمات',
    // The dashboard is drawn twice at start-up; the first pair is destroyed.
    liveCharts: 2,
    chartsOnCanvases: true,
  });
  assert.deepEqual(await page.evaluate(() => Object.keys(charts).sort()), ['outcome', 'volume']);
  assertNoProblems(problems);
  await context.close();
});

test('page links switch the section, the header and the active link, and redraw the page', async () => {
  const { page, problems, context } = await openPage(browser, await pageAddress(server));
  const steps = [
    { click: '.nav-item[data-page=recordings]', page: 'recordings', title: 'ضبط‌ها', subtitle: 'مرور و مدیریت ضبط‌ها', liveCharts: 2 },
    { click: '.nav-item[data-page=analytics]', page: 'analytics', title: 'تحلیل', subtitle: 'بینش‌ها و روندها', liveCharts: 7 },
    { click: '.nav-item[data-page=analytics]', page: 'analytics', title: 'تحلیل', subtitle: 'بینش‌ها و روندها', liveCharts: 7 },
    { click: '.nav-item[data-page=dashboard]', page: 'dashboard', title: 'داشبورد', subtitle: 'نمای کلی فعالیت مکالمات', liveCharts: 7 },
    { click: '.nav-item[data-page=dashboard]', page: 'dashboard', title: 'داشبورد', subtitle: 'نمای کلی فعالیت مکالمات', liveCharts: 7 },
    { click: '#page-dashboard [data-page=recordings]', page: 'recordings', title: 'ضبط‌ها', subtitle: 'مرور و مدیریت ضبط‌ها', liveCharts: 7 },
  ];
  for (const step of steps) {
    await page.evaluate(() => {
      window.chartsBefore = { ...charts };
    });
    await page.click(step.click);
    assert.deepEqual(await frameState(page), {
      currentPage: step.page,
      sections: [`page-${step.page}`],
      visible: [`page-${step.page}`],
      links: [step.page],
      title: step.title,
      subtitle: step.subtitle,
      liveCharts: step.liveCharts,
      chartsOnCanvases: true,
    }, `after clicking ${step.click}`);
    // Every chart of the page shown is new, also when the page was shown already.
    const rebuilt = await page.evaluate((shown) => {
      const keys = { dashboard: ['volume', 'outcome'], analytics: ['daily', 'channelPerf', 'dir', 'weekly', 'size'], recordings: [] }[shown];
      return keys.every((key) => charts[key] && charts[key] !== window.chartsBefore[key]);
    }, step.page);
    assert.ok(rebuilt, `charts of ${step.page} rebuilt`);
    if (step.page === 'recordings') {
      assert.match(await page.textContent('#rec-count'), /از ۲$/);
    }
  }
  assertNoProblems(problems);
  await context.close();
});

test('the drawer opens and closes at a narrow viewport', async () => {
  const { page, problems, context } = await openPage(browser, await pageAddress(server), { width: 390, height: 844 });
  const drawer = async () => {
    // Let the 300 ms slide finish before measuring where the sidebar stands.
    await page.waitForTimeout(350);
    return page.evaluate(() => {
      const box = document.getElementById('sidebar').getBoundingClientRect();
      return { open: document.getElementById('sidebar').classList.contains('open'), left: Math.round(box.left), page: currentPage };
    });
  };
  assert.ok(await page.isVisible('#menu-toggle'));
  assert.deepEqual(await drawer(), { open: false, left: 390, page: 'dashboard' });

  await page.click('#menu-toggle');
  assert.deepEqual(await drawer(), { open: true, left: 390 - 256, page: 'dashboard' });
  // The open drawer covers the menu button, which stands at the same edge:
  // its second press is dispatched to it directly.
  await page.dispatchEvent('#menu-toggle', 'click');
  assert.deepEqual(await drawer(), { open: false, left: 390, page: 'dashboard' });

  await page.click('#menu-toggle');
  await page.waitForTimeout(350);
  // Empty space of the drawer's navigation, below its links.
  await page.mouse.click(300, 600);
  assert.deepEqual(await drawer(), { open: true, left: 390 - 256, page: 'dashboard' });
  await page.click('.nav-item[data-page=analytics]');
  assert.deepEqual(await drawer(), { open: false, left: 390, page: 'analytics' });

  await page.click('#menu-toggle');
  await page.waitForTimeout(350);
  await page.mouse.click(60, 400);
  assert.deepEqual(await drawer(), { open: false, left: 390, page: 'analytics' });
  assertNoProblems(problems);
  await context.close();

  const wide = await openPage(browser, await pageAddress(server), { width: 1280 });
  assert.equal(await wide.page.isVisible('#menu-toggle'), false);
  const box = await wide.page.locator('#sidebar').boundingBox();
  assert.deepEqual([box.x, box.width], [1280 - 256, 256]);
  await wide.context.close();
});

test('the open drawer has a close button and a backdrop; the backdrop and Esc close it', async () => {
  const { page, problems, context } = await openPage(browser, await pageAddress(server), { width: 390, height: 844 });
  const open = async () => {
    await page.click('#menu-toggle');
    await page.waitForTimeout(350);
    assert.equal(await page.isVisible('#sidebar-backdrop'), true);
    assert.equal(await page.getAttribute('#menu-toggle', 'aria-expanded'), 'true');
  };
  const closed = async (how) => {
    await page.waitForTimeout(350);
    const state = await page.evaluate(() => ({
      open: document.getElementById('sidebar').classList.contains('open'),
      left: Math.round(document.getElementById('sidebar').getBoundingClientRect().left),
    }));
    assert.deepEqual(state, { open: false, left: 390 }, how);
    assert.equal(await page.isVisible('#sidebar-backdrop'), false, how);
  };
  await open();
  // The close button stands inside the drawer, reachable while it covers the menu button.
  await page.click('#sidebar-close');
  await closed('close button');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'menu-toggle');
  await open();
  await page.mouse.click(60, 400);
  await closed('tap on the backdrop');
  await open();
  await page.keyboard.press('Escape');
  await closed('Esc');
  assert.equal(await page.evaluate(() => currentPage), 'dashboard');
  assertNoProblems(problems);
  await context.close();
});

test('the formatting helpers write Persian digits, sizes, durations and badges', async () => {
  const { page, problems, context } = await openPage(browser, await pageAddress(server));
  const cases = [
    ['toFarsi', 2024, '۲۰۲۴'],
    ['toFarsi', 12.5, '۱۲.۵'],
    ['toFarsi', 'no digits', 'no digits'],
    ['toFarsi', 'a1b9', 'a۱b۹'],
    ['formatSize', 0, '۰ B'],
    ['formatSize', 1023, '۱۰۲۳ B'],
    ['formatSize', 1024, '۱ KB'],
    ['formatSize', 1535, '۱ KB'],
    ['formatSize', 1536, '۲ KB'],
    ['formatSize', 1048575, '۱۰۲۴ KB'],
    ['formatSize', 1048576, '۱٫۰ MB'],
    ['formatSize', 1310720, '۱٫۳ MB'],
    ['formatSize', 3 * 1048576, '۳٫۰ MB'],
    ['formatDuration', undefined, '۰:۰۰'],
    ['formatDuration', 0, '۰:۰۰'],
    ['formatDuration', 'not a number', '۰:۰۰'],
    ['formatDuration', 59.9, '۰:۵۹'],
    ['formatDuration', 65, '۱:۰۵'],
    ['formatDuration', 3661, '۶۱:۰۱'],
    ['formatDuration', -5, '۰:۰۰'],
    ['escapeForHTML', `<a href="x">&'`, '&lt;a href=&quot;x&quot;&gt;&amp;&#39;'],
  ];
  const results = await page.evaluate(
    (list) => list.map(([name, input]) => window[name](input)),
    cases.map(([name, input]) => [name, input]),
  );
  assert.deepEqual(results, cases.map(([, , expected]) => expected));
  assert.equal(await page.evaluate(() => formatDuration(Infinity)), '۰:۰۰');

  const badges = await page.evaluate(() =>
    ['🔵', '🟢', '🔴', '⚪', '', 'Transfer', undefined].map((dir) => {
      const box = document.createElement('div');
      box.innerHTML = statusBadge(dir);
      const span = box.firstElementChild;
      return [box.childNodes.length, span.tagName, span.className, span.textContent];
    }),
  );
  assert.deepEqual(badges, [
    [1, 'SPAN', 'badge badge-incoming', 'ورودی'],
    [1, 'SPAN', 'badge badge-outgoing', 'خروجی'],
    [1, 'SPAN', 'badge badge-missed', 'رد شده'],
    [1, 'SPAN', 'badge badge-unknown', 'نامشخص'],
    [1, 'SPAN', 'badge badge-unknown', 'نامشخص'],
    [1, 'SPAN', 'badge badge-unknown', 'نامشخص'],
    [1, 'SPAN', 'badge badge-unknown', 'نامشخص'],
  ]);
  const colours = await page.evaluate(() => {
    const box = document.createElement('div');
    box.innerHTML = statusBadge('🔴');
    document.body.appendChild(box);
    const style = getComputedStyle(box.firstElementChild);
    const result = [style.backgroundColor, style.color, style.display, style.fontWeight];
    box.remove();
    return result;
  });
  assert.deepEqual(colours, ['rgb(254, 226, 226)', 'rgb(153, 27, 27)', 'inline-flex', '600']);
  assertNoProblems(problems);
  await context.close();
});

test('each toast call shows its message; the toast hides 6000 ms after the latest call', async () => {
  const { page, problems, context } = await openPage(browser, await pageAddress(server));
  await page.clock.install({ time: new Date('2024-01-01T00:00:00Z') });
  await page.clock.pauseAt(new Date('2024-01-01T00:00:10Z'));
  const toast = () => page.evaluate(() => [document.getElementById('toast').classList.contains('hidden'), document.getElementById('toast-msg').textContent]);
  assert.deepEqual(await toast(), [true, '']);
  await page.evaluate(() => showToast('<b>one</b>'));
  assert.deepEqual(await toast(), [false, '<b>one</b>']);
  await page.clock.runFor(1000);
  await page.evaluate(() => showToast('two'));
  assert.deepEqual(await toast(), [false, 'two']);
  // The first call's time has passed; the newer message keeps its own.
  await page.clock.runFor(5990);
  assert.deepEqual(await toast(), [false, 'two']);
  await page.clock.runFor(20);
  assert.deepEqual(await toast(), [true, 'two']);
  await page.evaluate(() => showToast('three'));
  await page.clock.runFor(1000);
  assert.deepEqual(await toast(), [false, 'three']);
  assertNoProblems(problems);
  await context.close();
});
