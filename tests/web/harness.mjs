// What the page tests share: the headless chromium, the native program run headless, and PNG and
// canvas pictures compared pixel by pixel.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import puppeteer from 'puppeteer-core';

export { serve } from '../../web/serve.mjs';

export const WIDTH = 640;
export const HEIGHT = 480;

export async function launch() {
  return puppeteer.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: true,
    // The sandbox needs a user namespace, which a CI container running as
    // root does not give; the page is our own.
    args: ['--no-sandbox', '--disable-dev-shm-usage', '--mute-audio'],
  });
}

export function pageUrl(base, keys) {
  return keys === undefined ? base : `${base}?keys=${encodeURIComponent(keys)}`;
}

// Lets the page's timers run in virtual time from now on, as the native
// headless clock does: a pause costs nothing, drawing costs what it costs.
// The budget is spent by waits only and is far beyond any test.
export async function virtualClock(page) {
  const cdp = await page.createCDPSession();
  await cdp.send('Emulation.setVirtualTimePolicy', { policy: 'pauseIfNetworkFetchesPending', budget: 1e12 });
}

// Opens the page with a key script and waits until the program waits for a
// person with nothing typed.
export async function openAt(page, base, keys, timeout = 120000) {
  await page.goto(pageUrl(base, keys));
  await waitIdle(page, 0, timeout);
}

export async function waitIdle(page, after, timeout = 120000) {
  await page.waitForFunction(
    (n) => typeof quavisPage !== 'undefined' && (quavisPage.state === 'failed' ||
      (quavisPage.state === 'idle' && quavisPage.idleCount > n)),
    { timeout, polling: 20 }, after);
  const state = await page.evaluate(() => quavisPage.state);
  if (state === 'failed') {
    throw new Error('page failed: ' + await page.$eval('#status', (e) => e.textContent));
  }
}

// Types a key script (\r and \\ the only escapes) on the page's keyboard, as a
// person would, and waits until the program has read it all and waits again.
export async function typeKeys(page, keys, timeout = 120000) {
  for (let i = 0; i < keys.length; i++) {
    if (keys[i] !== '\\') {
      await page.keyboard.press(keys[i]);
    } else if (keys[++i] === 'r') {
      await page.keyboard.press('Enter');
    } else if (keys[i] === '\\') {
      await page.keyboard.press('\\');
    } else {
      throw new Error(`typeKeys: no key for \\${keys[i]}`);
    }
  }
  // A key handed to a waiting program makes it run at once, so idle now
  // means every key has been read.
  await waitIdle(page, -1, timeout);
}

// A download's bytes once the browser has it whole: it gives the file its
// name only then. However long a loaded machine takes; the limit only ends
// a download that never comes.
export async function downloaded(file, timeout = 60000) {
  for (const until = Date.now() + timeout; !fs.existsSync(file) && Date.now() < until;) {
    await new Promise((done) => setTimeout(done, 20));
  }
  return fs.readFileSync(file);
}

// The canvas as RGB triples.
export async function canvasPixels(page) {
  const b64 = await page.evaluate(() => {
    const c = document.getElementById('canvas');
    const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    let s = '';
    for (let i = 0; i < d.length; i += 0x8000) {
      s += String.fromCharCode.apply(null, d.subarray(i, i + 0x8000));
    }
    return btoa(s);
  });
  const rgba = Buffer.from(b64, 'base64');
  const rgb = Buffer.alloc(WIDTH * HEIGHT * 3);
  for (let i = 0; i < WIDTH * HEIGHT; i++) rgba.copy(rgb, i * 3, i * 4, i * 4 + 3);
  return rgb;
}

// An 8-bit indexed PNG as the native program writes it, as RGB triples.
export function readIndexedPng(file) {
  const png = fs.readFileSync(file);
  let pos = 8, width = 0, height = 0, palette = null;
  const idat = [];
  while (pos < png.length) {
    const len = png.readUInt32BE(pos);
    const type = png.toString('latin1', pos + 4, pos + 8);
    const body = png.subarray(pos + 8, pos + 8 + len);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      if (body[8] !== 8 || body[9] !== 3) throw new Error(file + ': not 8-bit indexed');
    } else if (type === 'PLTE') {
      palette = body;
    } else if (type === 'IDAT') {
      idat.push(body);
    }
    pos += 12 + len;
  }
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const rgb = Buffer.alloc(width * height * 3);
  for (let y = 0; y < height; y++) {
    if (raw[y * (width + 1)] !== 0) throw new Error(file + ': filtered row');
    for (let x = 0; x < width; x++) {
      const i = raw[y * (width + 1) + 1 + x];
      palette.copy(rgb, (y * width + x) * 3, i * 3, i * 3 + 3);
    }
  }
  return rgb;
}

// Nothing when equal; else how many pixels differ and where the first do.
export function differences(a, b) {
  let count = 0;
  const first = [];
  for (let i = 0; i < WIDTH * HEIGHT; i++) {
    if (a[i * 3] !== b[i * 3] || a[i * 3 + 1] !== b[i * 3 + 1] || a[i * 3 + 2] !== b[i * 3 + 2]) {
      if (first.length < 5) first.push(`(${i % WIDTH},${Math.floor(i / WIDTH)})`);
      count++;
    }
  }
  return count === 0 ? null : `${count} pixels differ, first at ${first.join(' ')}`;
}

export function scratchDir(name) {
  return fs.mkdtempSync(path.join(os.tmpdir(), `quavis-web-${name}-`));
}

export function copyDir(from, to) {
  fs.mkdirSync(to, { recursive: true });
  for (const f of fs.readdirSync(from)) fs.copyFileSync(path.join(from, f), path.join(to, f));
  return to;
}

// The native viewer, headless, with a key script; its screen as RGB.
export function nativeScreen(bin, home, keys, scratch) {
  const png = path.join(scratch, `native-${Math.random().toString(36).slice(2)}.png`);
  const r = spawnSync(path.join(bin, 'quavis'),
    ['--headless', '--home', home, '--keys', keys, '--png', png], { encoding: 'utf8' });
  if (r.status !== 0) throw new Error(`native quavis ${JSON.stringify(keys)}: ${r.status} ${r.stderr}`);
  return readIndexedPng(png);
}

// The native viewer's text grid after a key script: 30 rows of 80 characters.
export function nativeText(bin, home, keys, scratch, program = 'quavis') {
  const file = path.join(scratch, `native-${Math.random().toString(36).slice(2)}.txt`);
  const r = spawnSync(path.join(bin, program),
    ['--headless', '--home', home, '--keys', keys, '--text', file], { encoding: 'utf8' });
  if (r.status !== 0) throw new Error(`native ${program} ${JSON.stringify(keys)}: ${r.status} ${r.stderr}`);
  return fs.readFileSync(file, 'utf8').split('\n').slice(0, 30);
}

// The page's pixel, in the window, of the cell dx cells right of where text
// first shows in a text grid.
export async function cellOnPage(page, rows, text, dx = 0) {
  const row = rows.findIndex((r) => r.includes(text));
  if (row < 0) throw new Error(`no "${text}" on the screen`);
  const col = rows[row].indexOf(text) + dx;
  const r = await page.$eval('#canvas', (c) => {
    const b = c.getBoundingClientRect();
    return { left: b.left, top: b.top, width: b.width, height: b.height };
  });
  return { x: r.left + (col * 8 + 4) * r.width / WIDTH, y: r.top + (row * 16 + 8) * r.height / HEIGHT };
}

// A small runner: named checks, each reported, a failed one does not stop
// the others; the exit status says whether all passed.
export async function run(checks) {
  let failed = 0;
  for (const [name, check] of checks) {
    const start = Date.now();
    try {
      await check();
      console.log(`ok   ${name} (${Date.now() - start} ms)`);
    } catch (e) {
      failed++;
      console.log(`FAIL ${name}: ${e.message}`);
    }
  }
  console.log(failed ? `${failed} of ${checks.length} failed` : `all ${checks.length} passed`);
  // Several runs in one process: one failed run fails the process.
  if (failed) process.exitCode = 1;
}

export function args() {
  const out = { group: process.argv[2] };
  for (let i = 3; i + 1 < process.argv.length; i += 2) out[process.argv[i].replace(/^--/, '')] = process.argv[i + 1];
  for (const k of ['web', 'bin', 'data']) {
    if (!out[k]) throw new Error(`--${k} DIR is needed`);
    out[k] = path.resolve(out[k]);
  }
  if (!fs.existsSync(path.join(out.web, 'quavis.wasm'))) {
    throw new Error(`no page in ${out.web}: run make web`);
  }
  return out;
}
