// The page around the program: the canvas and its taps, the keyboard and
// the on-screen keys, the tone, the loading and error lines, the stored
// files, and the Save PNG button.
'use strict';

const quavisPage = (() => {
  const canvas = document.getElementById('canvas');
  const status = document.getElementById('status');
  const context = canvas.getContext('2d', { alpha: false });
  const image = context.createImageData(canvas.width, canvas.height);
  const keys = [];  // character codes; 256 is a lone Shift or Alt
  const jobs = [];  // imports the program runs at its next wait
  const kJob = -2;
  let current = null;
  let waiter = null;
  let audio = null;
  let toneEnd = 0;
  let started = false;
  const downloads = {};

  const page = {
    // What the program is doing, for tests and the curious: 'loading',
    // 'running', 'pause' (waiting with a time limit) or 'idle' (waiting for
    // a key, nothing typed).
    state: 'loading',
    idleCount: 0,
    pauseCount: 0,
    tones: 0,
    syncing: 0,

    // True once a key has opened the page's audio.
    get sounding() {
      return audio !== null;
    },

    notice(text) {
      status.classList.remove('error');
      status.textContent = text;
    },

    // The first failure is the one to show: an abort comes back as the
    // rejection of the module's promise too. Before the runtime is up, one
    // that speaks of the wasm is the file that did not come, in
    // emscripten's words: the page names the file instead.
    fail(text) {
      if (page.state === 'failed') return;
      if (page.state === 'loading' && /wasm/i.test(text)) text = 'quavis.wasm could not be loaded';
      page.state = 'failed';
      status.classList.add('error');
      status.textContent = (started ? 'The program stopped: ' : 'The page could not start: ') + text;
    },

    // The loading line: the program (the wasm) and the data (the map and
    // the catalog), each as far as it has come.
    loading(what, got, total) {
      if (page.state !== 'loading') return;
      downloads[what] = [got, total];
      const kb = (n) => Math.round(n / 1024);
      const part = (name, label) => {
        const d = downloads[name];
        if (!d) return `${label} waiting`;
        return d[1] ? `${label} ${kb(d[0])} of ${kb(d[1])} KB` : `${label} ${kb(d[0])} KB`;
      };
      page.notice(`Loading: ${part('program', 'the program')}, ${part('data', 'the map and catalog')}\u2026`);
    },

    async fetchWithProgress(url, what) {
      const response = await fetch(url);
      if (!response.ok) throw new Error(`${url}: ${response.status}`);
      // A compressed download's length is not that of the bytes read.
      const total = response.headers.get('content-encoding') ? 0
        : Number(response.headers.get('content-length')) || 0;
      if (!response.body || !response.body.getReader) return new Uint8Array(await response.arrayBuffer());
      const reader = response.body.getReader();
      const parts = [];
      let got = 0;
      page.loading(what, 0, total);
      for (;;) {
        const { done, value } = await reader.read();
        if (done) break;
        parts.push(value);
        got += value.length;
        page.loading(what, got, total);
      }
      const bytes = new Uint8Array(got);
      let at = 0;
      for (const p of parts) {
        bytes.set(p, at);
        at += p.length;
      }
      return bytes;
    },

    // Rows first to first + rows - 1 of the screen, as RGBA bytes.
    show(rgba, width, first, rows) {
      image.data.set(rgba, first * width * 4);
      context.putImageData(image, 0, 0, 0, first, width, rows);
      started = true;
    },

    // Resolves with the next key, or -1 once timeoutMs have passed
    // (negative: no limit; 0: just let the page draw and take keys).
    waitKey(timeoutMs) {
      if (jobs.length) return Promise.resolve(kJob);
      if (keys.length) return Promise.resolve(keys.shift());
      return new Promise((resolve) => {
        let timer = null;
        const done = (code) => {
          if (waiter !== done) return;
          waiter = null;
          if (timer !== null) clearTimeout(timer);
          page.state = 'running';
          resolve(code);
        };
        waiter = done;
        if (timeoutMs === 0) {
          yieldToPage(() => done(-1));
        } else if (timeoutMs > 0) {
          page.state = 'pause';
          page.pauseCount++;
          timer = setTimeout(() => done(-1), timeoutMs);
        } else {
          page.state = 'idle';
          page.idleCount++;
        }
      });
    },

    tone() {
      page.tones++;
      if (!audio) return;  // no sound before the first key
      const start = Math.max(audio.currentTime, toneEnd + 0.04);
      const osc = audio.createOscillator();
      const gain = audio.createGain();
      osc.type = 'square';
      osc.frequency.value = 800;
      gain.gain.value = 0.08;
      osc.connect(gain).connect(audio.destination);
      osc.start(start);
      osc.stop(start + 0.15);
      toneEnd = start + 0.15;
    },

    // Keeps a file of the program's home in the browser: 0 when it is kept
    // (or nothing is kept at all, as the page said when it opened), 1 when
    // the storage is full, 2 when it failed otherwise. The line under the
    // canvas says what failed.
    async keepFile(path) {
      // The importer writes a month whole beside it, syncs and renames it:
      // that sync is the month's own.
      const name = path.slice(path.lastIndexOf('/') + 1).replace(/\.new$/, '');
      if (!path.startsWith('/quavis/') || !quavisStore.available) return 0;
      const FS = Module.FS;
      const bundled = FS.analyzePath('/bundle/' + name).exists ? FS.readFile('/bundle/' + name) : null;
      page.syncing++;
      try {
        await quavisStore.keep(name, FS.readFile(path), bundled);
        if (typeof quavisFiles !== 'undefined') quavisFiles.refresh();
        return 0;
      } catch (e) {
        const full = e && e.name === 'QuotaExceededError';
        page.notice(`${name} could not be kept in this browser: ` +
          (full ? 'its storage for this page is full.' : String(e && e.message || e)));
        return full ? 1 : 2;
      } finally {
        page.syncing--;
      }
    },

    // A job for the program, run at its next wait for a key: an import of
    // the catalog file at path (in the module's file system).
    // minMag: events below it are left out (null: none), as --min-mag.
    job(path, name, kind = 'import', done = null, minMag = null) {
      jobs.push({ path, name, kind, done, minMag });
      if (waiter) waiter(kJob);
    },
    nextJob() {
      current = jobs.shift() || null;
      return current ? `${current.kind}:${current.minMag ?? ''}:${current.path}` : null;
    },
    jobDone(status, report) {
      const job = current;
      const name = job ? job.name : 'the catalog';
      try { Module.FS.unlink(job.path); } catch (_) { /* gone already */ }
      current = null;
      if (job && job.done) {
        job.done(status, report);
        return;
      }
      // As seisin --import reports it, for the file's own name and C:\QUAVIS\.
      const lines = report.replace(/the file/g, name).replace(/^seisin: /gm, '').split('\n')
        .filter((l) => l.trim() && !l.startsWith('Importing '));
      document.getElementById('import-report').textContent =
        [`Importing ${name} into C:\\QUAVIS\\`, ...lines].join('\n');
      page.notice((lines[0] || `${name}: nothing to say`) +
        (lines.length > 1 ? ' (the whole report is under Files)' : ''));
      if (typeof quavisFiles !== 'undefined') quavisFiles.refresh();
      page.imports++;
    },
    imports: 0,

    // As the program reads it: the same codes as the window's keys.
    key(code) {
      keys.push(code);
      if (waiter) waiter(keys.shift());
    },
  };

  // A macrotask without the clamp of nested timers.
  const channel = new MessageChannel();
  const yields = [];
  channel.port1.onmessage = () => yields.shift()();
  function yieldToPage(fn) {
    yields.push(fn);
    channel.port2.postMessage(0);
  }

  // Keys the browser keeps (reload, full screen, its tools), and keys that
  // only lead up to a character (a dead key, an input method's).
  const browserKeys = new Set(['F5', 'F11', 'F12']);
  const composing = new Set(['Dead', 'Process', 'Compose', 'Unidentified']);

  // A character code, 256 for a modifier pressed alone, 0 for a key without
  // a character (an arrow, a function key, Delete), null for none.
  function codeOf(e) {
    switch (e.key) {
      case 'Enter': return 13;
      case 'Backspace': return 8;
      case 'Escape': return 27;
      case 'Shift':
      case 'Alt':
      case 'AltGraph':
      case 'CapsLock':
      case 'NumLock':
      case 'ScrollLock':
      case 'OS':
      case 'Fn': return e.repeat ? null : 256;
      default: break;
    }
    if ([...e.key].length === 1) {
      const c = e.key.charCodeAt(0);
      return c >= 32 && c < 127 ? c : null;
    }
    if (e.isComposing || composing.has(e.key) || browserKeys.has(e.key)) return null;
    return 0;
  }

  // The controls take Tab, Enter and Space for themselves (neither
  // program needs Tab), and a lone Shift there is Shift-Tab's; every other
  // key goes to the program.
  const controlKeys = new Set(['Tab', 'Enter', ' ']);
  function onControl(e) {
    return e.target instanceof Element && e.target !== canvas &&
      e.target.matches('button, a, input, select, textarea, summary, [contenteditable]');
  }

  function firstGesture() {
    if (!audio && window.AudioContext) audio = new AudioContext();
  }

  document.addEventListener('keydown', (e) => {
    if (e.ctrlKey || e.metaKey) return;  // the browser's own shortcuts
    if (e.key === 'Tab' || (controlKeys.has(e.key) && onControl(e))) return;
    // A field of the page's own takes what is typed into it.
    if (e.target instanceof Element && e.target.matches('input, select, textarea, [contenteditable]')) return;
    const code = codeOf(e);
    if (code === null || (code === 256 && onControl(e))) return;
    e.preventDefault();
    firstGesture();
    page.key(code);
  });

  // A tap or click on the screen: its pixel, for the program to look up the
  // label there in its text grid.
  const kPoint = 0x10000;
  canvas.addEventListener('pointerdown', (e) => {
    if (e.button !== 0) return;
    const r = canvas.getBoundingClientRect();
    const x = Math.floor((e.clientX - r.left) * canvas.width / r.width);
    const y = Math.floor((e.clientY - r.top) * canvas.height / r.height);
    if (x < 0 || y < 0 || x >= canvas.width || y >= canvas.height) return;
    firstGesture();
    page.key(kPoint + y * canvas.width + x);
  });

  // The on-screen keys, each in the key notation of the address: \r Enter,
  // \b Backspace, \e Esc, {alt} a lone Alt, a character for itself.
  const strip = document.getElementById('strip');
  const stripKeys = [
    ...'1234567890', ...'QWERTYUIOP', ...'ASDFGHJKL', ...'ZXCVBNM', '.', '-', ':', '\\', '?',
    ['\\b', 'Backspace', '\u232b'], ['\\e', 'Esc', 'Esc'], ['{alt}', 'Alt', 'Alt'],
    ['\\r', 'Enter', 'Enter'],
  ];
  const notationCodes = { '\\r': 13, '\\b': 8, '\\e': 27, '{alt}': 256 };
  for (const k of stripKeys) {
    const [key, name, face] = Array.isArray(k) ? k : [k, k, k];
    const b = document.createElement('button');
    b.type = 'button';
    b.dataset.key = key;
    b.textContent = face;
    b.setAttribute('aria-label', name);
    if (face.length > 1) b.className = 'wide';
    strip.appendChild(b);
  }
  strip.addEventListener('click', (e) => {
    const b = e.target.closest('button[data-key]');
    if (!b) return;
    firstGesture();
    const key = b.dataset.key;
    page.key(key in notationCodes ? notationCodes[key] : key.charCodeAt(0));
  });
  // No focus for a key tapped or clicked: the keyboard stays with the screen.
  strip.addEventListener('pointerdown', (e) => {
    if (e.target.closest('button[data-key]')) e.preventDefault();
  });

  const showKeys = document.getElementById('show-keys');
  function setStrip(shown) {
    strip.hidden = !shown;
    showKeys.setAttribute('aria-expanded', String(shown));
    showKeys.textContent = shown ? 'Hide keys' : 'Keys';
    fit();
  }
  showKeys.addEventListener('click', () => setStrip(strip.hidden));

  // The largest canvas, 4:3, that fits the window with the controls under it
  // or, where that gives more, beside it.
  const main = document.getElementById('main');
  const panel = document.getElementById('panel');
  function fit() {
    const W = document.documentElement.clientWidth, H = window.innerHeight;
    const aspect = canvas.width / canvas.height;
    const size = (side) => {
      main.classList.toggle('side', side);
      const room = side ? [W - panel.offsetWidth, H] : [W, H - panel.offsetHeight];
      return Math.max(1, Math.min(room[0], room[1] * aspect));
    };
    const below = size(false), beside = size(true);
    const side = beside > below * 1.05;
    main.classList.toggle('side', side);
    const w = Math.floor(side ? beside : below);
    canvas.style.width = w + 'px';
    canvas.style.height = Math.floor(w / aspect) + 'px';
  }
  window.addEventListener('resize', fit);
  if (window.matchMedia && matchMedia('(pointer: coarse)').matches) {
    setStrip(true);
  } else {
    fit();
  }
  canvas.focus();

  document.getElementById('save').addEventListener('click', () => {
    canvas.toBlob((blob) => {
      const a = document.createElement('a');
      a.href = URL.createObjectURL(blob);
      a.download = 'quavis.png';
      a.click();
      setTimeout(() => URL.revokeObjectURL(a.href), 10000);
    }, 'image/png');
    canvas.focus();
  });

  // Browsers give a page opened from disk neither its wasm nor storage.
  if (location.protocol === 'file:') {
    page.fail('it must be served, not opened from a file: run make serve and open ' +
      'http://localhost:8080/ (or put the folder on any web server)');
  }
  // Offline and installable once loaded (where the browser allows workers:
  // over http from localhost, or https).
  if (location.protocol !== 'file:' && navigator.serviceWorker) {
    navigator.serviceWorker.register('sw.js').catch(() => {});
  }
  // ?follow=URL[&every=SECONDS]: the feed polled with the browser's fetch
  // and each answer merged as seisin --follow does. A feed must allow
  // cross-origin reading; one that does not is said in one line.
  const params = new URLSearchParams(location.search);
  page.follows = 0;
  function follow(url, everySeconds, minMag) {
    let polls = 0;
    const stamp = () => new Date().toISOString().replace('T', ' ').slice(0, 19) + ' UTC';
    const poll = async () => {
      let response;
      try {
        // The browser's cache asks the feed with its validators (no header of
        // the page's own, which a cross-origin feed would first have to allow).
        response = await fetch(url, { cache: 'no-cache' });
      } catch (e) {
        page.notice(`Following ${url}: the feed cannot be read from this page (it allows no ` +
          'cross-origin reading, or it cannot be reached); seisin --follow reads any feed.');
        page.follows++;
        return;
      }
      if (!response.ok) {
        page.notice(`Following ${url}: ${stamp()} poll failed: HTTP ${response.status} ${response.statusText}`);
        page.follows++;
      } else {
        const bytes = new Uint8Array(await response.arrayBuffer());
        const FS = Module.FS;
        if (!FS.analyzePath('/catalogs').exists) FS.mkdir('/catalogs');
        const path = `/catalogs/follow-${++polls}`;
        FS.writeFile(path, bytes);
        page.job(path, url, 'follow', (status, report) => {
          const line = report.replace(/the file/g, url).trim().split('\n')[0];
          if (line) page.notice(`Following ${url}: ${stamp()} ${line}`);
          if (typeof quavisFiles !== 'undefined') quavisFiles.refresh();
          page.follows++;
        }, minMag);
      }
    };
    poll();
    setInterval(poll, everySeconds * 1000);
  }
  page.startFollowing = () => {
    const url = params.get('follow');
    if (!url) return;
    let target;
    try {
      target = new URL(url, location.href);
    } catch (_) {
      page.notice(`?follow=${url}: not a URL`);
      return;
    }
    if (!/^https?:$/.test(target.protocol)) {
      page.notice(`?follow=${url}: not an http:// or https:// URL`);
      return;
    }
    const every = Math.min(86400, Math.max(1, Number(params.get('every')) || 60));
    const minMag = params.get('min-mag');
    if (minMag !== null && !Number.isFinite(Number(minMag))) {
      page.notice(`&min-mag=${minMag}: not a number`);
      return;
    }
    follow(target.href, every, minMag === null ? null : Number(minMag));
  };
  window.addEventListener('error', (e) => page.fail(e.message || 'an error'));
  window.addEventListener('unhandledrejection', (e) => page.fail(String(e.reason)));
  return page;
})();

var Module = {
  arguments: [new URLSearchParams(window.location.search).get('keys') || ''],
  // The stored files are read before the program starts; viewing needs no
  // storage, so without one the page opens all the same.
  preRun: [() => {
    const FS = Module.FS;
    FS.mkdir('/store');
    Module.addRunDependency('store');
    quavisStore.open().then((kept) => {
      quavisPage.unkept = !kept;
      for (const [name, data] of quavisStore.loaded()) FS.writeFile('/store/' + name, data);
      Module.removeRunDependency('store');
    });
  }],
  setStatus(text) {
    const m = /\((\d+)\/(\d+)\)/.exec(text || '');
    if (m) quavisPage.loading('data', Number(m[1]), Number(m[2]));
  },
  // The wasm fetched here rather than by the runtime, so that the loading
  // line can show its download.
  instantiateWasm(imports, receive) {
    quavisPage.fetchWithProgress('quavis.wasm', 'program')
      .then((bytes) => WebAssembly.instantiate(bytes, imports))
      .then((r) => receive(r.instance, r.module))
      .catch((e) => quavisPage.fail(e && e.name === 'CompileError' ? String(e) : 'quavis.wasm could not be loaded'));
    return {};
  },
  onRuntimeInitialized() {
    quavisPage.state = 'running';
    quavisPage.notice(quavisPage.unkept ? 'This browser keeps no files for this page: the ' +
      'viewer works, but files you write will not be kept.' : '');
    quavisPage.startFollowing();
  },
  onAbort(what) {
    quavisPage.fail(String(what));
  },
  print: (text) => console.log(text),
  printErr: (text) => console.warn(text),
};
