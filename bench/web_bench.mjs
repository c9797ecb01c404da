// The page in headless chromium: the time from opening the page to the menu
// on the canvas, and nonstop playback of ALL in events per second, the
// page's timers on a virtual clock as the native headless run's are (so
// pauses cost nothing there either). Medians of RUNS page loads. With
// "real", ALL plays on the real clock, as a person watches it: the pauses
// of the large events (a second each) then take most of the time.
//   node bench/web_bench.mjs BUILD_WEB/page [RUNS] [real]
import fs from 'node:fs';
import path from 'node:path';
import {
  launch, openAt, serve, virtualClock, waitIdle,
} from '../tests/web/harness.mjs';

const web = path.resolve(process.argv[2] || 'build-web/page');
const runs = Number(process.argv[3] || 7);
const real = process.argv[4] === 'real';
const data = new URL('../data/', import.meta.url).pathname;
// The records ALL plays: every line of the monthly files.
const events = fs.readdirSync(data).filter((f) => /^EQ.*\.DAT$/i.test(f))
  .map((f) => fs.readFileSync(path.join(data, f), 'latin1').split('\n').filter((l) => l.trim()).length)
  .reduce((a, b) => a + b, 0);

function median(values) {
  const v = [...values].sort((a, b) => a - b);
  return v[Math.floor(v.length / 2)];
}

const { server, url } = await serve(web);
const browser = await launch();
const load = [], play = [];
for (let i = 0; i < runs; i++) {
  // A fresh page each time, so nothing is cached in its memory.
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  const start = Date.now();
  await openAt(page, url, '');
  load.push(Date.now() - start);

  if (!real) await virtualClock(page);
  await page.goto(`${url}?keys=${encodeURIComponent('ACEF')}`);
  await waitIdle(page, 0);
  // The first key opens the page's audio, once; a lone Shift, which the
  // month question ignores, does it before the clock starts.
  await page.keyboard.press('Shift');
  await waitIdle(page, 1);
  const idle = await page.evaluate(() => quavisPage.idleCount);
  const t0 = process.hrtime.bigint();
  await page.keyboard.type('ALL');
  await page.keyboard.press('Enter');
  await waitIdle(page, idle, 600000);
  play.push(Number(process.hrtime.bigint() - t0) / 1e6);
  await context.close();
}
await browser.close();
server.close();
console.log(`page load to the menu: median ${median(load)} ms (min ${Math.min(...load)}, max ${Math.max(...load)}, ${runs} loads)`);
const ms = median(play);
console.log(`ALL nonstop (${events} events, ${real ? 'real' : 'virtual'} clock), Enter to the command bar: median ${ms.toFixed(0)} ms ` +
  `(min ${Math.min(...play).toFixed(0)}, max ${Math.max(...play).toFixed(0)}): ${(events / ms * 1000).toFixed(0)} events/s`);
