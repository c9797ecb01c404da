// The page in a real headless browser, against the native headless program.
//   node page_test.mjs GROUP --web BUILD_WEB --bin NATIVE_BUILD --data DATA
// GROUP: numform | screens | pause | entry
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import {
  args, canvasPixels, copyDir, differences, launch, nativeScreen, openAt, run, scratchDir, serve,
  virtualClock,
} from './harness.mjs';

const opt = args();

// The screens of the two builds for the same key script (key-script
// notation, as --keys takes it).
const kScreens = [
  ['the menu', ''],
  ['all of California', 'AC'],
  ['AC with county lines, faults, grid, towns and names', 'ACCFGTN'],
  ['a county view with its layers', 'ALCFGTN'],
  ['the county guide', 'OO'],
  ['squares over AC', 'ACS'],
  ['a zoom, then the grid', 'ACZ122.6\\r38.2\\r121.7\\r37.3\\rG'],
  ['a point and a circle', 'ACP118.225\\r34.125\\r.5\\r'],
  ['a nonstop playback of JUN92 over LN', 'LNEFJUN92\\r'],
  ['a refused month, asked again', 'ACEFJUNE\\r'],
  ['the entry program and back, in process', 'EQq\\rYAC'],
];

async function withPage(body, { virtual = true } = {}) {
  const { server, url } = await serve(opt.web);
  const browser = await launch();
  try {
    const page = await browser.newPage();
    page.on('pageerror', (e) => console.log('page error:', e.message));
    if (virtual) await virtualClock(page);
    await body(page, url);
  } finally {
    await browser.close();
    server.close();
  }
}

async function screens() {
  const scratch = scratchDir('screens');
  await withPage(async (page, url) => {
    await run(kScreens.map(([name, keys]) => [name, async () => {
      const native = nativeScreen(opt.bin, opt.data, keys, scratch);
      await openAt(page, url, keys);
      const diff = differences(await canvasPixels(page), native);
      assert.equal(diff, null, diff);
    }]));
  });
}

// A key during a pause ends it: speed 5 waits 5 s after each event.
async function pause() {
  await withPage(async (page, url) => {
    await run([
      ['a lone Shift', 'Shift'],
      ['a letter', 'x'],
      ['Enter', 'Enter'],
    ].map(([name, key]) => [`${name} ends a 5 s pause`, async () => {
      await page.goto(`${url}?keys=${encodeURIComponent('LNE5JUN92\\r')}`);
      await page.waitForFunction(() => typeof quavisPage !== 'undefined' && quavisPage.state === 'pause',
        { polling: 10, timeout: 60000 });
      const before = await canvasPixels(page);
      const pauses = await page.evaluate(() => quavisPage.pauseCount);
      const start = Date.now();
      await page.keyboard.press(key);
      await page.waitForFunction((n) => quavisPage.pauseCount > n, { polling: 10, timeout: 4000 },
        pauses);
      const waited = Date.now() - start;
      assert.ok(waited < 2500, `the next event came after ${waited} ms`);
      assert.notEqual(differences(await canvasPixels(page), before), null,
        'the next event is not on the screen');
    }]));
  }, { virtual: false });
}

// EQ, one event entered into a month file, Y, the month played back; then
// the file is still there after a reload.
async function entry() {
  const scratch = scratchDir('entry');
  const home = copyDir(opt.data, path.join(scratch, 'home'));
  const event = '01\\r1300\\r4.5\\r117\\r0\\r0\\r34\\r30\\r0\\r';
  const enter = `EQC:\\\\QUAVIS\\\\EQJAN96\\r${event}99\\rY`;
  const play = 'ACEFJAN96\\r';
  const pristine = nativeScreen(opt.bin, opt.data, play, scratch);
  const entered = nativeScreen(opt.bin, home, enter + play, scratch);
  const replayed = nativeScreen(opt.bin, home, play, scratch);
  await withPage(async (page, url) => {
    await run([
      ['the native event is on the native screen', async () => {
        assert.notEqual(differences(entered, pristine), null);
        assert.equal(differences(replayed, entered), null);
      }],
      ['EQ, an event, Y: it appears in the playback', async () => {
        await openAt(page, url, enter + play);
        const diff = differences(await canvasPixels(page), entered);
        assert.equal(diff, null, diff);
        await page.waitForFunction(() => quavisPage.syncing === 0, { timeout: 10000 });
      }],
      ['after a reload the entered file is still there', async () => {
        await openAt(page, url, play);
        const diff = differences(await canvasPixels(page), replayed);
        assert.equal(diff, null, diff);
      }],
      ['a new page in the same browser reads it too', async () => {
        const other = await page.browser().newPage();
        await virtualClock(other);
        await openAt(other, url, play);
        const diff = differences(await canvasPixels(other), replayed);
        await other.close();
        assert.equal(diff, null, diff);
      }],
    ]);
  });
}

// The number forms of the web build over a million values against the
// native ones, line for line.
async function numform() {
  await run([['a million number forms and parses equal the native ones', async () => {
    const native = spawnSync(path.join(opt.bin, 'numform_dump'), { maxBuffer: 1 << 28 });
    const web = spawnSync(process.execPath,
      ['--no-experimental-fetch', path.join(opt.web, 'numform_dump.js')], { maxBuffer: 1 << 28 });
    assert.equal(native.status, 0);
    assert.equal(web.status, 0, String(web.stderr));
    const a = native.stdout.toString().split('\n');
    const b = web.stdout.toString().split('\n');
    assert.ok(a.length > 1000000, `only ${a.length} lines`);
    const i = a.findIndex((line, k) => line !== b[k]);
    assert.equal(i, -1, `line ${i + 1}: native ${a[i]} web ${b[i]}`);
    assert.equal(a.length, b.length);
  }]]);
}

const groups = { screens, pause, entry, numform };
if (!groups[opt.group]) throw new Error(`no group ${opt.group}`);
await groups[opt.group]();
