// The page in a real headless browser, against the native headless program.
//   node page_test.mjs GROUP --web BUILD_WEB/page --bin NATIVE_BUILD --data DATA
// GROUP: numform | screens | pause | entry | page | touch | storage | offline | import | follow
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import zlib from 'node:zlib';
import {
  args, canvasPixels, cellOnPage, copyDir, differences, downloaded, launch, nativeScreen, nativeText,
  openAt, readIndexedPng, run, scratchDir, serve, typeKeys, virtualClock, waitIdle,
} from './harness.mjs';

const opt = args();

// The screens of the two builds for the same key script (key-script
// notation, as --keys takes it); a third item is typed on the page after the
// address's keys (the entry program takes no keys from the address).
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
  ['ALL played nonstop (the months read as they come: no threads)', 'ACEFALL\\r'],
  ['a refused month, asked again', 'ACEFJUNE\\r'],
  ['the entry program and back, in process', 'EQ', 'q\\rYAC'],
];

async function withPage(body, { virtual = true } = {}) {
  const { server, url } = await serve(opt.web);
  const browser = await launch();
  try {
    const page = await browser.newPage();
    page.on('pageerror', (e) => console.log('page error:', e.message));
    // The service worker has a test of its own; elsewhere it only races
    // the navigations of the other tabs.
    await page.setBypassServiceWorker(true);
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
    await run(kScreens.map(([name, keys, typed = '']) => [name, async () => {
      const native = nativeScreen(opt.bin, opt.data, keys + typed, scratch);
      await openAt(page, url, keys);
      if (typed) await typeKeys(page, typed);
      const diff = differences(await canvasPixels(page), native);
      assert.equal(diff, null, diff);
      assert.equal(await page.$eval('#status', (e) => e.textContent), '');
    }]));
  });
  fs.rmSync(scratch, { recursive: true, force: true });
}

// A key during a pause ends it: speed 5 waits 5 s after each event.
async function pause() {
  await withPage(async (page, url) => {
    await run([
      ['a lone Shift', 'Shift'],
      ['a lone Alt', 'Alt'],
      ['a letter', 'x'],
      ['Enter', 'Enter'],
      ['an arrow', 'ArrowLeft'],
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

// A link that would enter an event enters nothing: the entry program waits
// for a person. Then a person enters one, Y, the month played back; the
// file is still there after a reload.
async function entry() {
  const scratch = scratchDir('entry');
  const home = copyDir(opt.data, path.join(scratch, 'home'));
  const event = '01\\r1300\\r4.5\\r117\\r0\\r0\\r34\\r30\\r0\\r';
  const enter = `C:\\\\QUAVIS\\\\EQJAN96\\r${event}99\\rY`;
  const play = 'ACEFJAN96\\r';
  const pristine = nativeScreen(opt.bin, opt.data, play, scratch);
  const asking = nativeScreen(opt.bin, opt.data, 'EQ', scratch);
  const entered = nativeScreen(opt.bin, home, 'EQ' + enter + play, scratch);
  const replayed = nativeScreen(opt.bin, home, play, scratch);
  const stored = (page) => page.evaluate(() => quavisStore.names());
  await withPage(async (page, url) => {
    await run([
      ['the native event is on the native screen', async () => {
        assert.notEqual(differences(entered, pristine), null);
        assert.equal(differences(replayed, entered), null);
      }],
      ['a link with EQ, an event and Y stores nothing and waits at the first question', async () => {
        await openAt(page, url, 'EQ' + enter + play);
        await page.waitForFunction(() => quavisPage.syncing === 0, { timeout: 10000 });
        assert.deepEqual(await stored(page), []);
        const diff = differences(await canvasPixels(page), asking);
        assert.equal(diff, null, diff);
        assert.match(await page.$eval('#status', (e) => e.textContent), /keys in the address stop here/);
      }],
      ['then a person types the event, Y: it appears in the playback', async () => {
        await typeKeys(page, enter + play);
        const diff = differences(await canvasPixels(page), entered);
        assert.equal(diff, null, diff);
        await page.waitForFunction(() => quavisPage.syncing === 0, { timeout: 10000 });
      }],
      ['after a reload the entered file is still there', async () => {
        await openAt(page, url, play);
        const diff = differences(await canvasPixels(page), replayed);
        assert.equal(diff, null, diff);
      }],
      ['the browser keeps that file alone; the bundle stays underneath', async () => {
        assert.deepEqual(await stored(page), ['EQJAN96.DAT']);
      }],
      ['a new page in the same browser reads it too', async () => {
        const other = await page.browser().newPage();
        await other.setBypassServiceWorker(true);
        await virtualClock(other);
        await openAt(other, url, play);
        const diff = differences(await canvasPixels(other), replayed);
        await other.close();
        assert.equal(diff, null, diff);
      }],
    ]);
  });
  fs.rmSync(scratch, { recursive: true, force: true });
}

// The canvas is 4:3, at least minScale times the screen, wholly in view with
// the controls, and as large as that allows: it meets the window's edge on
// one side, or the controls take the rest.
async function assertFits(page, minScale) {
  const g = await page.evaluate(() => {
    const box = (e) => { const r = e.getBoundingClientRect(); return [r.left, r.top, r.right, r.bottom]; };
    return { canvas: box(document.getElementById('canvas')), panel: box(document.getElementById('panel')),
      W: document.documentElement.clientWidth, H: window.innerHeight,
      scroll: [document.documentElement.scrollWidth, document.documentElement.scrollHeight] };
  });
  const [l, t, r, b] = g.canvas;
  const what = JSON.stringify(g);
  assert.ok(l >= 0 && t >= 0 && r <= g.W && b <= g.H, `canvas out of view: ${what}`);
  assert.ok(Math.abs((r - l) * 3 - (b - t) * 4) <= 4, `not 4:3: ${what}`);
  assert.ok(r - l >= 640 * minScale, `narrower than ${minScale}x: ${what}`);
  assert.ok(g.panel[3] <= g.H + 1 && g.panel[2] <= g.W + 1, `controls out of view: ${what}`);
  assert.ok(g.scroll[0] <= g.W, `the page scrolls sideways: ${what}`);
  const beside = g.panel[0] >= r - 1;
  const room = beside ? Math.min(g.W - (g.panel[2] - g.panel[0]), g.H * 4 / 3)
    : Math.min(g.W, (g.H - (g.panel[3] - g.panel[1])) * 4 / 3);
  assert.ok(r - l >= room - 2, `could be ${room} wide: ${what}`);
}

// The page around the canvas.
async function pageItself() {
  const scratch = scratchDir('page');
  const menu = nativeScreen(opt.bin, opt.data, '', scratch);
  await withPage(async (page, url) => {
    await page.setViewport({ width: 1400, height: 1100 });
    await run([
      ['focus on the canvas, as large as fits, crisp, with its caption', async () => {
        await openAt(page, url, '');
        const look = await page.evaluate(() => {
          const c = document.getElementById('canvas');
          return {
            focus: document.activeElement === c, width: c.style.width, height: c.style.height,
            rendering: getComputedStyle(c).imageRendering,
            caption: document.getElementById('caption').textContent,
            captionLines: Math.round(document.getElementById('caption').offsetHeight /
              parseFloat(getComputedStyle(document.getElementById('caption')).lineHeight)),
            link: document.querySelector('#caption a').getAttribute('href'),
          };
        });
        assert.equal(look.focus, true);
        await assertFits(page, 1.5);
        assert.equal(look.rendering, 'pixelated');
        assert.match(look.caption, /e\.g\. AC/);
        assert.equal(look.captionLines, 1);
        assert.equal(look.link, 'keys.html');
        // The key list is a page to read, made from the README.
        const keys = await page.evaluate(async () => (await fetch('keys.html')).text());
        assert.match(keys, /<kbd>E<\/kbd> earthquakes/);
        assert.doesNotMatch(keys, /`/);
        // What a first hour asks about: the speeds, signed longitudes, the
        // dialogue's prompts and what C:\QUAVIS\ stands for.
        for (const said of ['waits for a key after each event', '<kbd>F</kbd> nonstop',
          '<kbd>-118.225</kbd>', '<kbd>DAY:</kbd>', '<kbd>X2:</kbd>',
          '<kbd>C:\\QUAVIS\\NAME</kbd>', '<kbd>Path not found</kbd>']) {
          assert.ok(keys.includes(said), said);
        }
        assert.doesNotMatch(keys, /--record-fps/, 'the key list ends before the usage');
      }],
      ['Save PNG saves the screen on the canvas', async () => {
        const downloads = path.join(scratch, 'downloads');
        fs.mkdirSync(downloads);
        const cdp = await page.createCDPSession();
        await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
        await openAt(page, url, 'ACF');
        await page.click('#save');
        const file = path.join(downloads, 'quavis.png');
        const png = (await downloaded(file)).toString('base64');
        // The browser reads the file back; its pixels are the canvas's.
        const same = await page.evaluate(async (data) => {
          const img = new Image();
          img.src = 'data:image/png;base64,' + data;
          await img.decode();
          const c = document.createElement('canvas');
          c.width = img.width;
          c.height = img.height;
          const x = c.getContext('2d');
          x.drawImage(img, 0, 0);
          const saved = x.getImageData(0, 0, c.width, c.height).data;
          const shown = document.getElementById('canvas').getContext('2d')
            .getImageData(0, 0, 640, 480).data;
          return img.width === 640 && img.height === 480 && saved.every((v, i) => v === shown[i]);
        }, png);
        assert.equal(same, true);
        assert.equal(await page.evaluate(() => document.activeElement.id), 'canvas');
      }],
      ['a tone for each beep of the playback, sounding after the first key', async () => {
        // Class 5 beeps twice, classes 6 to 8 once for each ring drawn and
        // once for each ring taken back.
        const lines = fs.readFileSync(path.join(opt.data, 'EQJUN92.DAT'), 'latin1').split('\n');
        let beeps = 0;
        for (const line of lines) {
          const m = Number((line.split(',')[2] || '').trim().split(/\s+/)[0]);
          if (m >= 5 && m < 6) beeps += 2;
          else if (m >= 6 && m < 9) beeps += 8;
        }
        assert.ok(beeps > 0);
        await openAt(page, url, 'LNEFJUN92\\r');
        assert.equal(await page.evaluate(() => quavisPage.tones), beeps);
        // Browsers allow sound only after a gesture: silent until a key.
        assert.equal(await page.evaluate(() => quavisPage.sounding), false);
        await page.keyboard.press('Shift');
        assert.equal(await page.evaluate(() => quavisPage.sounding), true);
      }],
      ['an arrow or a function key at the command bar is refused as {key} is natively', async () => {
        const refused = nativeScreen(opt.bin, opt.data, 'AC{key}', scratch);
        assert.equal(differences(refused, nativeScreen(opt.bin, opt.data, 'ACx', scratch)), null);
        await openAt(page, url, 'AC');
        const press = async (key) => {
          const tones = await page.evaluate(() => quavisPage.tones);
          const idle = await page.evaluate(() => quavisPage.idleCount);
          await page.keyboard.press(key);
          await waitIdle(page, idle);
          return await page.evaluate(() => quavisPage.tones) - tones;
        };
        const letter = await press('x');  // a letter no command has: the refusal's beeps
        assert.ok(letter > 0);
        for (const key of ['ArrowUp', 'F2', 'Delete']) {
          assert.equal(await press(key), letter, `${key}: the beeps of a refusal`);
          const diff = differences(await canvasPixels(page), refused);
          assert.equal(diff, null, `${key}: ${diff}`);
        }
      }],
      ['a key script the page cannot read: a notice, and the menu', async () => {
        await openAt(page, url, 'AC\\q');
        assert.match(await page.$eval('#status', (e) => e.textContent), /keys in the address: .*\\q/);
        const diff = differences(await canvasPixels(page), menu);
        assert.equal(diff, null, diff);
      }],
      ['after QQ the page says so, and a key starts the viewer again', async () => {
        await openAt(page, url, 'QQ');
        assert.match(await page.$eval('#status', (e) => e.textContent), /ended/);
        const idle = await page.evaluate(() => quavisPage.idleCount);
        await page.keyboard.press('x');
        await waitIdle(page, idle);
        const diff = differences(await canvasPixels(page), menu);
        assert.equal(diff, null, diff);
        assert.equal(await page.$eval('#status', (e) => e.textContent), '');
      }],
    ]);
  });
  // Without its wasm or its data the page says it cannot start, not a
  // blank page.
  await run(['quavis.wasm', 'quavis.data'].map((missing) => [
    `a page without ${missing} shows an error`, async () => {
      const broken = path.join(scratch, `without-${missing}`);
      fs.cpSync(opt.web, broken, { recursive: true });
      fs.rmSync(path.join(broken, missing));
      const { server, url } = await serve(broken);
      const browser = await launch();
      try {
        const page = await browser.newPage();
        await page.goto(url);
        await page.waitForFunction(() => quavisPage.state === 'failed', { timeout: 20000 });
        const status = await page.$eval('#status', (e) => [e.textContent, e.className]);
        if (missing === 'quavis.wasm') {
          assert.equal(status[0], 'The page could not start: quavis.wasm could not be loaded');
        } else {
          assert.match(status[0], /^The page could not start: [^\n]*$/);
        }
        assert.equal(status[1], 'error');
      } finally {
        await browser.close();
        server.close();
      }
    }]));
  fs.rmSync(scratch, { recursive: true, force: true });
}

// A phone (390 x 844, touch, mobile) and desktop windows: taps on the
// screen's labels and on the on-screen keys give the native screens of the
// same keys; the canvas fits; the controls take Tab.
async function touch() {
  const scratch = scratchDir('touch');
  const phone = { width: 390, height: 844, isMobile: true, hasTouch: true, deviceScaleFactor: 3 };
  const same = async (page, keys, what) => {
    const diff = differences(await canvasPixels(page), nativeScreen(opt.bin, opt.data, keys, scratch));
    assert.equal(diff, null, `${what}: ${diff}`);
  };
  // Taps, each waited for: the program reads it and waits again.
  const tap = async (page, keys, text, dx = 0) => {
    const at = await cellOnPage(page, nativeText(opt.bin, opt.data, keys, scratch), text, dx);
    const idle = await page.evaluate(() => quavisPage.idleCount);
    await page.touchscreen.tap(at.x, at.y);
    await waitIdle(page, idle);
  };
  const press = async (page, keys) => {
    for (const key of keys) {
      const idle = await page.evaluate(() => quavisPage.idleCount);
      await page.tap(`#strip button[data-key="${key.replace(/\\/g, '\\\\')}"]`);
      await waitIdle(page, idle);
    }
  };
  await withPage(async (page, url) => {
    await page.setViewport(phone);
    await run([
      ['on a phone the whole canvas is in view at the full width, the keys under it', async () => {
        await openAt(page, url, '');
        await assertFits(page, 390 / 640 - 0.001);
        const strip = await page.$eval('#strip', (e) => ({ hidden: e.hidden, keys: [...e.querySelectorAll('button')]
          .map((b) => b.dataset.key) }));
        assert.equal(strip.hidden, false);
        for (const k of [...'0123456789ACEFJMNQYZ.-:\\?', '\\r', '\\b', '\\e', '{alt}']) {
          assert.ok(strip.keys.includes(k), `no key ${k}`);
        }
        await same(page, '', 'the menu');
      }],
      ['a tap on (SF), on a county name, on the command bar and on MENU: the screens of their keys', async () => {
        await openAt(page, url, '');
        await tap(page, '', '(SF)');
        await same(page, 'SF', '(SF)');
        await tap(page, 'SF', '(C)TY', 3);
        await same(page, 'SFC', '(C)TY');
        await tap(page, 'SFC', '(M)AP MENU', 7);
        await same(page, 'SFCM', 'MENU');
        await tap(page, 'SFCM', 'ALL OF CALIFORNIA', 6);
        await same(page, 'SFCMAC', 'ALL OF CALIFORNIA');
      }],
      ['a tap beside the labels does nothing', async () => {
        await openAt(page, url, 'AC');
        const tones = await page.evaluate(() => quavisPage.tones);
        const r = await page.$eval('#canvas', (c) => c.getBoundingClientRect().toJSON());
        await page.touchscreen.tap(r.left + r.width / 2, r.top + r.height / 2);
        await page.evaluate(() => new Promise((done) => setTimeout(done, 100)));
        await same(page, 'AC', 'after a tap on the map');
        assert.equal(await page.evaluate(() => quavisPage.tones), tones, 'a refusal beeped');
      }],
      ['the speed by its label, a month on the keys: the playback', async () => {
        await openAt(page, url, 'LNE');
        await tap(page, 'LNE', '(F) FOR NONSTOP', 4);
        await press(page, ['J', 'U', 'N', '9', '2', '\\r']);
        await same(page, 'LNEFJUN92\\r', 'JUN92 nonstop');
      }],
      ['an event entered on the on-screen keys alone, and Y: its playback', async () => {
        const home = copyDir(opt.data, path.join(scratch, 'home'));
        const file = 'C:\\QUAVIS\\EQFEB96\r';
        const event = '02\r1300\r4.5\r-117\r0\r0\r34\r30\r0\r99\rY';
        const play = 'ACEFFEB96\r';
        const want = nativeScreen(opt.bin, home, 'EQ' + file.replace(/\\/g, '\\\\') + event + play, scratch);
        await openAt(page, url, '');
        const keys = [];
        for (let i = 0; i < (file + event + play).length; i++) {
          const c = (file + event + play)[i];
          keys.push(c === '\r' ? '\\r' : c);
        }
        await press(page, ['E', 'Q', ...keys]);
        const diff = differences(await canvasPixels(page), want);
        assert.equal(diff, null, diff);
      }],
      ['Esc and Alt on the keys send what those keys send', async () => {
        // Alt ends the wait of key control (speed 0); Esc at the menu is a code's first key.
        await openAt(page, url, 'LNE0JUN92\\r');
        await press(page, ['{alt}', '{alt}']);
        await same(page, 'LNE0JUN92\\r{alt}{alt}', 'two events on Alt');
        await openAt(page, url, '');
        await press(page, ['\\e', 'A', '\\b']);
        await same(page, '\\eA\\b', 'Esc, A, Backspace');
      }],
      ['turned on its side the canvas fits again', async () => {
        await openAt(page, url, 'AC');
        await page.setViewport({ ...phone, width: 844, height: 390 });
        await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => done())));
        await assertFits(page, 0.75);
        await page.setViewport(phone);
      }],
    ]);
  });
  await withPage(async (page, url) => {
    await run([[1920, 960, 1.5], [1366, 657, 1.2], [1280, 720, 1.3]].map(([width, height, scale]) => [
      `on a ${width} x ${height} desktop the canvas fits at ${scale}x or more`, async () => {
        await page.setViewport({ width, height });
        await openAt(page, url, '');
        await assertFits(page, scale);
        assert.equal(await page.$eval('#strip', (e) => e.hidden), true);
      }]));
    await run([['Tab reaches the controls with a visible focus; Enter on Keys shows the keys', async () => {
      await page.setViewport({ width: 1366, height: 657 });
      await openAt(page, url, '');
      const idle = await page.evaluate(() => quavisPage.idleCount);
      const seen = [];
      for (let i = 0; i < 4; i++) {
        await page.keyboard.press('Tab');
        seen.push(await page.evaluate(() => [document.activeElement.id || document.activeElement.tagName,
          getComputedStyle(document.activeElement).outlineStyle]));
      }
      assert.deepEqual(seen.map((s) => s[0]), ['show-keys', 'save', 'show-files', 'A']);
      for (const [, outline] of seen) assert.notEqual(outline, 'none');
      await page.keyboard.down('Shift');
      for (let i = 0; i < 3; i++) await page.keyboard.press('Tab');
      await page.keyboard.up('Shift');
      await page.keyboard.press('Enter');
      assert.equal(await page.$eval('#strip', (e) => e.hidden), false);
      await assertFits(page, 0.75);
      // Neither Tab nor the Enter that worked the button reached the program.
      await page.evaluate(() => new Promise((done) => setTimeout(done, 100)));
      assert.equal(await page.evaluate(() => quavisPage.idleCount), idle);
      await same(page, '', 'the menu');
    }]]);
  });
  fs.rmSync(scratch, { recursive: true, force: true });
}

// Storage: tabs that write at once lose nothing; a full storage is told and
// nothing is claimed; without IndexedDB the viewer still opens.
async function storage() {
  const scratch = scratchDir('storage');
  const file = (name) => `C:\\\\QUAVIS\\\\${name}\\r`;
  const event = (day, lon) => `${day}\\r1300\\r4.5\\r${lon}\\r0\\r0\\r34\\r30\\r0\\r`;
  const storedText = (page, name) => page.evaluate(async (n) => {
    const hit = (await quavisStore.readAll()).find(([k]) => k === n);
    return hit ? new TextDecoder('latin1').decode(hit[1]) : null;
  }, name);
  const settled = (page) => page.waitForFunction(() => quavisPage.syncing === 0, { timeout: 10000 });
  await withPage(async (a, url) => {
    const b = await a.browser().newPage();
    const c = await a.browser().newPage();
    for (const p of [b, c]) {
      await p.setBypassServiceWorker(true);
      await virtualClock(p);
    }
    await run([
      ['two tabs entering events into one month, a third into another: every event is kept', async () => {
        // All three open before any of them stores a thing.
        for (const p of [a, b, c]) await openAt(p, url, '');
        await typeKeys(a, 'EQ' + file('EQJAN96') + event('01', 117));
        await typeKeys(b, 'EQ' + file('EQJAN96') + event('02', 118));
        await typeKeys(c, 'EQ' + file('EQMAR96') + event('04', 120));
        await typeKeys(a, event('03', 119));
        for (const p of [a, b, c]) await settled(p);
        const home = copyDir(opt.data, path.join(scratch, 'home'));
        nativeScreen(opt.bin, home, 'EQ' + file('EQJAN96') + event('01', 117) + event('02', 118) +
          event('03', 119) + '99\\rN', scratch);
        nativeScreen(opt.bin, home, 'EQ' + file('EQMAR96') + event('04', 120) + '99\\rN', scratch);
        for (const name of ['EQJAN96.DAT', 'EQMAR96.DAT']) {
          assert.equal(await storedText(a, name), fs.readFileSync(path.join(home, name), 'latin1'), name);
        }
        assert.deepEqual((await a.evaluate(() => quavisStore.names())).sort(), ['EQJAN96.DAT', 'EQMAR96.DAT']);
        // And a tab opened now plays all three.
        const play = 'ACEFJAN96\\r';
        await openAt(b, url, play);
        const diff = differences(await canvasPixels(b), nativeScreen(opt.bin, home, play, scratch));
        assert.equal(diff, null, diff);
      }],
    ]);
  });
  await withPage(async (page, url) => {
    await run([
      ['a full storage: one line, the dialogue says the event was not saved, nothing kept', async () => {
        const cdp = await page.createCDPSession();
        await cdp.send('Storage.overrideQuotaForOrigin', { origin: new URL(url).origin, quotaSize: 1000 });
        const keys = 'EQ' + file('EQJUL92') + event('01', 117);
        await openAt(page, url, '');
        await typeKeys(page, keys);
        await settled(page);
        const status = await page.$eval('#status', (e) => e.textContent);
        assert.match(status, /^EQJUL92\.DAT could not be kept in this browser: its storage for this page is full\.$/);
        assert.equal(await storedText(page, 'EQJUL92.DAT'), null);
        // The native dialogue under a file size limit: "Disk full: the event
        // was not saved". Its month is made larger than its screen's PNG, so
        // that the limit stops the event's write alone; the dialogue shows
        // nothing of a file's size.
        const home = copyDir(opt.data, path.join(scratch, 'full'));
        const big = ['EQJUL92.DAT', 'EQJUN92.DAT', 'EQAPR92.DAT']
          .map((f) => fs.readFileSync(path.join(opt.data, f), 'latin1')).join('');
        fs.writeFileSync(path.join(home, 'EQJUL92.DAT'), big, 'latin1');
        const png = path.join(scratch, 'full.png');
        const r = spawnSync('bash', ['-c', 'ulimit -f 40; trap "" XFSZ; exec "$@"', 'full',
          path.join(opt.bin, 'quavis'), '--headless', '--home', home, '--keys', keys, '--png', png]);
        assert.equal(r.status, 0, String(r.stderr));
        assert.match(String(r.stderr), /Disk full: the event was not saved/);
        const diff = differences(await canvasPixels(page), readIndexedPng(png));
        assert.equal(diff, null, diff);
        // After a reload the month is the bundled one: the playback shows no new event.
        await cdp.send('Storage.overrideQuotaForOrigin', { origin: new URL(url).origin });
        await openAt(page, url, 'LNEFJUL92\\r');
        const replay = differences(await canvasPixels(page), nativeScreen(opt.bin, opt.data, 'LNEFJUL92\\r', scratch));
        assert.equal(replay, null, replay);
      }],
    ]);
  });
  await withPage(async (page, url) => {
    await page.evaluateOnNewDocument(() => {
      Object.defineProperty(window, 'indexedDB', { value: undefined });
    });
    await run([
      ['without IndexedDB the viewer opens and the page says files will not be kept', async () => {
        await openAt(page, url, 'AC');
        assert.match(await page.$eval('#status', (e) => e.textContent), /files you write will not be kept/);
        const diff = differences(await canvasPixels(page), nativeScreen(opt.bin, opt.data, 'AC', scratch));
        assert.equal(diff, null, diff);
        // The dialogue still works for this visit.
        await typeKeys(page, 'MEQ' + file('EQJAN96') + event('01', 117) + '99\\rY' + 'ACEFJAN96\\r');
        const home = copyDir(opt.data, path.join(scratch, 'unkept'));
        const want = nativeScreen(opt.bin, home, 'EQ' + file('EQJAN96') + event('01', 117) + '99\\rYACEFJAN96\\r', scratch);
        assert.equal(differences(await canvasPixels(page), want), null);
      }],
    ]);
  });
  // The Files panel.
  await withPage(async (page, url) => {
    const downloads = path.join(scratch, 'downloads');
    fs.mkdirSync(downloads);
    const cdp = await page.createCDPSession();
    await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
    const fetched = async (name) => {
      return downloaded(path.join(downloads, name));
    };
    const rows = () => page.$$eval('#file-list tr', (trs) => trs.map((tr) =>
      [...tr.querySelectorAll('td')].slice(0, 4).map((td) => td.textContent)));
    const home = copyDir(opt.data, path.join(scratch, 'files'));
    const enter = 'EQ' + file('EQJAN96') + event('01', 117) + '99\\rY' + 'EQ' + file('EQMAR96') +
      event('04', 120) + event('05', 121) + '99\\rY';
    nativeScreen(opt.bin, home, enter, scratch);
    await run([
      ['the event files listed with size and records, each and all to download', async () => {
        await openAt(page, url, '');
        await typeKeys(page, enter);
        await settled(page);
        await page.click('#show-files');
        const listed = await rows();
        const native = fs.readdirSync(home).filter((f) => /^EQ.*\.DAT$/.test(f)).sort();
        assert.deepEqual(listed.map((r) => r[0]), native);
        for (const [name, size, records, where] of listed) {
          const text = fs.readFileSync(path.join(home, name), 'latin1');
          assert.equal(size, `${text.length.toLocaleString('en')} bytes`, name);
          assert.equal(Number(records), text.split('\n').filter((l) => l.trim()).length, name);
          const kept = ['EQJAN96.DAT', 'EQMAR96.DAT'].includes(name);
          assert.equal(where, kept ? (name === 'EQMAR96.DAT' ? 'kept here' : 'added to here')
            : 'comes with the page', name);
        }
        await page.click('#file-list tr[data-name="EQMAR96.DAT"] button[aria-label="Download EQMAR96.DAT"]');
        assert.ok((await fetched('EQMAR96.DAT')).equals(fs.readFileSync(path.join(home, 'EQMAR96.DAT'))));
        await page.click('#download-all');
        const zipped = await fetched('quavis-event-files.zip');
        // Stored entries: each file's bytes follow its name in the zip.
        for (const name of native) {
          const at = zipped.indexOf(Buffer.from(name)) + name.length;
          const bytes = fs.readFileSync(path.join(home, name));
          assert.ok(zipped.subarray(at, at + bytes.length).equals(bytes), `${name} in the zip`);
        }
      }],
      ['a delete asks first; kept, or gone after a reload, the bundled file back underneath', async () => {
        let asked = '';
        const answer = (yes) => page.once('dialog', (d) => {
          asked = d.message();
          return yes ? d.accept() : d.dismiss();
        });
        answer(false);
        await page.click('#file-list tr[data-name="EQMAR96.DAT"] button[aria-label="Delete EQMAR96.DAT"]');
        assert.match(asked, /Delete EQMAR96\.DAT/);
        assert.deepEqual((await page.evaluate(() => quavisStore.names())).sort(), ['EQJAN96.DAT', 'EQMAR96.DAT']);
        answer(true);
        await page.click('#file-list tr[data-name="EQMAR96.DAT"] button[aria-label="Delete EQMAR96.DAT"]');
        await page.waitForFunction(() => !document.querySelector('#file-list tr[data-name="EQMAR96.DAT"]'));
        answer(true);
        await page.click('#file-list tr[data-name="EQJAN96.DAT"] button[aria-label="Delete EQJAN96.DAT"]');
        assert.match(asked, /stays/);
        await page.waitForFunction(() => document.querySelector('#file-list tr[data-name="EQJAN96.DAT"] td:nth-child(4)')
          .textContent === 'comes with the page');
        assert.deepEqual(await page.evaluate(() => quavisStore.names()), []);
        const play = 'ACEFJAN96\\r';
        await openAt(page, url, play);
        const diff = differences(await canvasPixels(page), nativeScreen(opt.bin, opt.data, play, scratch));
        assert.equal(diff, null, diff);
      }],
    ]);
  });
  fs.rmSync(scratch, { recursive: true, force: true });
}

// A catalog picked or dropped onto the page is imported as seisin --import
// does it: the same report, the same month files, and it plays.
async function importing() {
  const scratch = scratchDir('import');
  const fixtures = path.join(path.dirname(fileURLToPath(import.meta.url)), '..', 'fixtures');
  const nativeImport = (file) => {
    const home = copyDir(opt.data, path.join(scratch, `home-${path.basename(file)}`));
    const r = spawnSync(path.join(opt.bin, 'seisin'), ['--import', file, '--home', home], { encoding: 'utf8' });
    return { home, status: r.status, report: r.stdout.split('\n').filter((l) => l.trim() && !l.startsWith('Importing ')) };
  };
  const reported = async (page, before) => {
    await page.waitForFunction((n) => quavisPage.imports > n, { timeout: 30000 }, before);
    await page.waitForFunction(() => quavisPage.syncing === 0, { timeout: 10000 });
    return (await page.$eval('#import-report', (e) => e.textContent)).split('\n');
  };
  const months = ['EQJUL52.DAT', 'EQOCT99.DAT', 'EQAPR10.DAT'];
  // A page whose browser keeps no files yet.
  const fresh = async (page, url) => {
    await openAt(page, url, '');
    await page.evaluate(async () => {
      for (const n of await quavisStore.names()) await quavisStore.remove(n);
    });
    await openAt(page, url, '');
  };
  const play = 'SEEFOCT99\\r';
  await withPage(async (page, url) => {
    await run([
      ...['hector-mine.csv', 'hector-mine.txt', 'hector-mine.xml'].map((name) => [`${name} picked: the native report and month files`, async () => {
        await fresh(page, url);
        await page.click('#show-files');
        const native = nativeImport(path.join(fixtures, name));
        assert.equal(native.status, 0);
        const before = await page.evaluate(() => quavisPage.imports);
        await (await page.$('#import-file')).uploadFile(path.join(fixtures, name));
        const report = await reported(page, before);
        assert.equal(report[0], `Importing ${name} into C:\\QUAVIS\\`);
        assert.deepEqual(report.slice(1), native.report);
        assert.equal(await page.$eval('#status', (e) => e.textContent), `${native.report[0]} (the whole report is under Files)`);
        for (const m of months) {
          const stored = await page.evaluate(async (n) => {
            const hit = (await quavisStore.readAll()).find(([k]) => k === n);
            return hit ? new TextDecoder('latin1').decode(hit[1]) : null;
          }, m);
          assert.equal(stored, fs.readFileSync(path.join(native.home, m), 'latin1'), m);
        }
      }]),
      ['a GeoJSON catalog dropped onto the page: the native report, and OCT99 plays', async () => {
        await fresh(page, url);
        const name = 'hector-mine.geojson';
        const native = nativeImport(path.join(fixtures, name));
        const before = await page.evaluate(() => quavisPage.imports);
        await page.evaluate((text, n) => {
          const dt = new DataTransfer();
          dt.items.add(new File([text], n, { type: 'application/geo+json' }));
          document.getElementById('canvas').dispatchEvent(new DragEvent('drop', { dataTransfer: dt, bubbles: true, cancelable: true }));
        }, fs.readFileSync(path.join(fixtures, name), 'utf8'), name);
        const report = await reported(page, before);
        assert.deepEqual(report.slice(1), native.report);
        await typeKeys(page, play);
        const diff = differences(await canvasPixels(page), nativeScreen(opt.bin, native.home, play, scratch));
        assert.equal(diff, null, diff);
        // And after a reload, from the browser's storage.
        await openAt(page, url, play);
        assert.equal(differences(await canvasPixels(page), nativeScreen(opt.bin, native.home, play, scratch)), null);
      }],
      ['a magnitude floor under Files is --min-mag', async () => {
        await fresh(page, url);
        await page.click('#show-files');
        await page.type('#min-mag', '5');
        const file = path.join(fixtures, 'hector-mine.csv');
        const home = copyDir(opt.data, path.join(scratch, 'floor'));
        const r = spawnSync(path.join(opt.bin, 'seisin'), ['--import', file, '--min-mag', '5', '--home', home], { encoding: 'utf8' });
        const before = await page.evaluate(() => quavisPage.imports);
        await (await page.$('#import-file')).uploadFile(file);
        const report = await reported(page, before);
        assert.deepEqual(report.slice(1), r.stdout.split('\n').filter((l) => l.trim() && !l.startsWith('Importing ')));
        assert.ok(report.some((l) => /below magnitude 5/.test(l)), report.join('\n'));
      }],
      ['a file in no format: the native line, nothing written', async () => {
        await openAt(page, url, '');
        const junk = path.join(scratch, 'junk.dat');
        fs.writeFileSync(junk, 'hello\nworld\n');
        const r = spawnSync(path.join(opt.bin, 'seisin'), ['--import', junk, '--home', copyDir(opt.data, path.join(scratch, 'j'))], { encoding: 'utf8' });
        assert.equal(r.status, 2);
        await page.click('#show-files');
        const before = await page.evaluate(() => quavisPage.imports);
        await (await page.$('#import-file')).uploadFile(junk);
        const report = await reported(page, before);
        assert.equal(report[1], r.stderr.trim().replace(/^seisin: /, '').replace(junk, 'junk.dat'));
      }],
    ]);
  });
  fs.rmSync(scratch, { recursive: true, force: true });
}

// ?follow=URL: a feed on a server of the test's own, of another origin.
async function following() {
  const scratch = scratchDir('follow');
  const fixtures = path.join(path.dirname(fileURLToPath(import.meta.url)), '..', 'fixtures');
  const feed = fs.readFileSync(path.join(fixtures, 'hector-mine.geojson'));
  let requests = 0;
  let liveFeed = null;
  const feeds = http.createServer((req, res) => {
    requests++;
    const cors = req.url.startsWith('/open') ? { 'access-control-allow-origin': '*' } : {};
    res.writeHead(200, { 'content-type': 'application/geo+json', ...cors })
      .end(req.url.endsWith('/live') ? liveFeed : feed);
  });
  await new Promise((resolve) => feeds.listen(0, '127.0.0.1', resolve));
  const base = `http://127.0.0.1:${feeds.address().port}`;
  const home = copyDir(opt.data, path.join(scratch, 'home'));
  spawnSync(path.join(opt.bin, 'seisin'), ['--import', path.join(fixtures, 'hector-mine.geojson'), '--home', home]);
  try {
    await withPage(async (page, url) => {
      await run([
        ['a feed that allows cross-origin reading is merged into the files while the viewer plays', async () => {
          const play = 'SEEFOCT99\\r';
          await page.goto(`${url}?follow=${encodeURIComponent(base + '/open/feed')}&every=1`);
          await page.waitForFunction(() => typeof quavisPage !== 'undefined' && quavisPage.follows >= 2,
            { timeout: 20000 });
          const status = await page.$eval('#status', (e) => e.textContent);
          assert.match(status, new RegExp(`^Following ${base}/open/feed: \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d UTC ` +
            '5 new, 0 revised, 0 already there: EQJUL52\\.DAT \\(1 new\\), EQOCT99\\.DAT \\(3 new\\), EQAPR10\\.DAT \\(1 new\\)$'));
          assert.ok(requests >= 2, `${requests} polls`);
          for (const m of ['EQJUL52.DAT', 'EQOCT99.DAT', 'EQAPR10.DAT']) {
            const stored = await page.evaluate(async (n) => {
              const hit = (await quavisStore.readAll()).find(([k]) => k === n);
              return hit ? new TextDecoder('latin1').decode(hit[1]) : null;
            }, m);
            assert.equal(stored, fs.readFileSync(path.join(home, m), 'latin1'), m);
          }
          await typeKeys(page, play);
          const diff = differences(await canvasPixels(page), nativeScreen(opt.bin, home, play, scratch));
          assert.equal(diff, null, diff);
        }],
        ['a feed that refuses cross-origin reading gets one clear line', async () => {
          await page.goto(`${url}?follow=${encodeURIComponent(base + '/closed/feed')}`);
          await page.waitForFunction(() => typeof quavisPage !== 'undefined' && quavisPage.follows >= 1,
            { timeout: 20000 });
          assert.match(await page.$eval('#status', (e) => e.textContent),
            /^Following http:\/\/127\.0\.0\.1:\d+\/closed\/feed: the feed cannot be read from this page \(it allows no cross-origin reading, or it cannot be reached\); seisin --follow reads any feed\.$/);
        }],
        ['?follow= of something that is not a URL says so', async () => {
          await openAt(page, url + '?follow=ftp%3A%2F%2Fx', undefined);
          assert.equal(await page.$eval('#status', (e) => e.textContent), '?follow=ftp://x: not an http:// or https:// URL');
        }],
      ]);
    });
    // LIVE watches the current month's file; what the follow merges into it
    // is drawn as it arrives. The real clock: the month is today's.
    await withPage(async (page, url) => {
      await run([['LIVE draws what the follow brings into the current month', async () => {
        const live = path.join(scratch, 'live.geojson');
        fs.writeFileSync(live, JSON.stringify({ type: 'FeatureCollection', features: [
          { type: 'Feature', id: 'live1', properties: { mag: 4.6, time: Date.now() - 60000, type: 'earthquake' },
            geometry: { type: 'Point', coordinates: [-117.5, 34.1, 5] } }] }));
        liveFeed = fs.readFileSync(live);
        const keys = 'ACEFLIVE\\r';
        await page.goto(`${url}?keys=${encodeURIComponent(keys)}&follow=${encodeURIComponent(base + '/open/live')}&every=1`);
        await page.waitForFunction(() => typeof quavisPage !== 'undefined' && quavisPage.follows >= 2,
          { timeout: 20000 });
        // Drawn, and LIVE watching again a few times since.
        const pauses = await page.evaluate(() => quavisPage.pauseCount);
        await page.waitForFunction((n) => quavisPage.state === 'pause' && quavisPage.pauseCount > n + 2,
          { timeout: 20000 }, pauses);
        const liveHome = copyDir(opt.data, path.join(scratch, 'live-home'));
        spawnSync(path.join(opt.bin, 'seisin'), ['--import', live, '--home', liveHome]);
        // Below the two text rows (there LIVE's waiting line stays under the
        // event's status line) the screen is the native playback of the file.
        const got = await canvasPixels(page);
        const want = nativeScreen(opt.bin, liveHome, keys, scratch);
        const rows = 640 * 34 * 3;
        assert.notEqual(differences(got, nativeScreen(opt.bin, opt.data, keys, scratch)), null, 'nothing drawn');
        got.fill(0, 0, rows);
        want.fill(0, 0, rows);
        const diff = differences(got, want);
        assert.equal(diff, null, diff);
      }]]);
    }, { virtual: false });
  } finally {
    feeds.close();
  }
  fs.rmSync(scratch, { recursive: true, force: true });
}

// Served well, opened from disk, loading, offline and installable.
async function offline() {
  const scratch = scratchDir('offline');
  const menu = nativeScreen(opt.bin, opt.data, '', scratch);
  const get = (url, headers = {}) => new Promise((resolve, reject) => {
    http.get(url, { headers }, (res) => {
      const parts = [];
      res.on('data', (d) => parts.push(d));
      res.on('end', () => resolve({ status: res.statusCode, headers: res.headers, body: Buffer.concat(parts) }));
    }).on('error', reject);
  });
  await run([
    ['make serve sends gzip and validators, and answers a revalidation with 304', async () => {
      const { server, url } = await serve(opt.web);
      try {
        for (const f of ['index.html', 'quavis.wasm', 'quavis.js']) {
          const r = await get(url + f, { 'accept-encoding': 'gzip, br' });
          assert.equal(r.status, 200);
          assert.equal(r.headers['content-encoding'], 'gzip', f);
          const body = zlib.gunzipSync(r.body);
          assert.ok(body.equals(fs.readFileSync(path.join(opt.web, f))), f);
          assert.ok(r.body.length < body.length, `${f} not smaller`);
          assert.match(r.headers.etag, /^"[^"]+"$/);
          assert.ok(r.headers['last-modified']);
          assert.equal((await get(url + f, { 'if-none-match': r.headers.etag })).status, 304);
          assert.equal((await get(url + f, { 'if-modified-since': r.headers['last-modified'] })).status, 304);
          const plain = await get(url + f);
          assert.equal(plain.headers['content-encoding'], undefined);
          assert.ok(plain.body.equals(body));
        }
        // Nothing outside the folder: a climb out stays inside it.
        assert.equal((await get(url + '..%2f..%2fREADME.md')).status, 404);
      } finally {
        server.close();
      }
    }],
    ['a busy port is one line naming PORT=', async () => {
      const { server, url } = await serve(opt.web);
      try {
        const port = new URL(url).port;
        const serveJs = path.join(path.dirname(fileURLToPath(import.meta.url)), '..', '..', 'web', 'serve.mjs');
        const r = spawnSync(process.execPath, [serveJs, opt.web, port], { encoding: 'utf8', timeout: 10000 });
        assert.equal(r.status, 1);
        assert.equal(r.stdout, '');
        assert.match(r.stderr, new RegExp(`^Port ${port} is in use: .*PORT=\\d+\n$`));
      } finally {
        server.close();
      }
    }],
  ]);
  const browser = await launch();
  try {
    const page = await browser.newPage();
    await run([
      ['opened from disk the page says in one line that it must be served, and how', async () => {
        await page.goto('file://' + path.join(opt.web, 'index.html'));
        await page.waitForFunction(() => quavisPage.state === 'failed', { timeout: 20000 });
        const status = await page.$eval('#status', (e) => e.textContent);
        assert.match(status, /^The page could not start: it must be served, not opened from a file: run make serve and open http:\/\/localhost:8080\/ [^\n]*$/);
      }],
    ]);
    const { server, url } = await serve(opt.web);
    try {
      await run([
        ['the loading line shows the download of the wasm and of the data', async () => {
          await page.evaluateOnNewDocument(() => {
            window.statusLines = [];
            document.addEventListener('DOMContentLoaded', () => {
              const s = document.getElementById('status');
              new MutationObserver(() => window.statusLines.push(s.textContent))
                .observe(s, { childList: true, characterData: true, subtree: true });
            });
          });
          await openAt(page, url, '');
          const lines = await page.evaluate(() => window.statusLines);
          assert.ok(lines.some((l) => /^Loading: the program \d+( of \d+)? KB, /.test(l)), lines.join(' | '));
          assert.ok(lines.some((l) => /the map and catalog \d+ of \d+ KB/.test(l)), lines.join(' | '));
          const wasmKb = Math.round(fs.statSync(path.join(opt.web, 'quavis.wasm')).size / 1024);
          assert.ok(lines.some((l) => l.includes(`the program ${wasmKb}`)), `${wasmKb} KB: ${lines.join(' | ')}`);
        }],
        ['installable: a manifest with icons made from the screen', async () => {
          const manifest = await page.evaluate(async () => {
            const href = document.querySelector('link[rel=manifest]').href;
            return (await fetch(href)).json();
          });
          assert.equal(manifest.display, 'standalone');
          for (const icon of manifest.icons) {
            const png = fs.readFileSync(path.join(opt.web, icon.src));
            const [w, h] = [png.readUInt32BE(16), png.readUInt32BE(20)];
            assert.equal(`${w}x${h}`, icon.sizes);
          }
          assert.ok(manifest.icons.some((i) => i.sizes === '512x512'));
        }],
        ['once loaded the page opens without a network, from the service worker', async () => {
          await page.evaluate(() => navigator.serviceWorker.ready);
          await page.reload();
          await page.waitForFunction(() => navigator.serviceWorker.controller !== null, { timeout: 20000 });
          await page.setOfflineMode(true);
          try {
            await openAt(page, url, 'AC');
            const diff = differences(await canvasPixels(page), nativeScreen(opt.bin, opt.data, 'AC', scratch));
            assert.equal(diff, null, diff);
            await openAt(page, url, '');
            assert.equal(differences(await canvasPixels(page), menu), null);
          } finally {
            await page.setOfflineMode(false);
          }
        }],
      ]);
    } finally {
      server.close();
    }
  } finally {
    await browser.close();
  }
  fs.rmSync(scratch, { recursive: true, force: true });
}

// The number forms of the web build over a million values against the
// native ones, line for line.
async function numform() {
  await run([['a million number forms and parses equal the native ones', async () => {
    const native = spawnSync(path.join(opt.bin, 'numform_dump'), { maxBuffer: 1 << 28 });
    const web = spawnSync(process.execPath,
      ['--no-experimental-fetch', path.join(opt.web, '..', 'numform_dump.js')], { maxBuffer: 1 << 28 });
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

const groups = { screens, pause, entry, numform, page: pageItself, touch, storage, offline, import: importing, follow: following };
if (!groups[opt.group]) throw new Error(`no group ${opt.group}`);
await groups[opt.group]();
