// The Files panel: the event files of the program's home with their size
// and records, each to download or (when this browser keeps it) to delete,
// and all of them at once as a zip file.
'use strict';

const quavisFiles = (() => {
  const panel = document.getElementById('files');
  const list = document.getElementById('file-list');
  const button = document.getElementById('show-files');
  const home = '/quavis/', bundle = '/bundle/';

  const exists = (path) => Module.FS.analyzePath(path).exists;

  // Records: the lines before an end-of-file mark that hold anything.
  function records(bytes) {
    let n = 0, filled = false;
    for (const b of bytes) {
      if (b === 0x1a) break;
      if (b === 0x0a) {
        if (filled) n++;
        filled = false;
      } else if (b !== 0x0d && b !== 0x20) {
        filled = true;
      }
    }
    return n + (filled ? 1 : 0);
  }

  function eventFiles() {
    if (typeof Module === 'undefined' || !Module.FS || !exists(home)) return [];
    return Module.FS.readdir(home).filter((f) => /^EQ.*\.DAT$/i.test(f)).sort().map((name) => {
      const data = Module.FS.readFile(home + name);
      const bundled = exists(bundle + name) ? Module.FS.readFile(bundle + name) : null;
      const same = bundled && bundled.length === data.length && bundled.every((b, i) => b === data[i]);
      return { name, data, kept: !same, bundled: bundled !== null };
    });
  }

  function save(blob, name) {
    const a = document.createElement('a');
    a.href = URL.createObjectURL(blob);
    a.download = name;
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(a.href), 10000);
  }

  // A zip file of stored (uncompressed) entries.
  const crcTable = Array.from({ length: 256 }, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
  });
  function crc32(bytes) {
    let c = 0xffffffff;
    for (const b of bytes) c = crcTable[(c ^ b) & 0xff] ^ (c >>> 8);
    return (c ^ 0xffffffff) >>> 0;
  }
  function zip(files) {
    const parts = [], central = [];
    let offset = 0;
    for (const { name, data } of files) {
      const n = new TextEncoder().encode(name);
      const crc = crc32(data);
      // From the version needed on, both headers hold the same fields; the
      // central one has the version made by before them.
      const header = (signature, size, at) => {
        const view = new DataView(new ArrayBuffer(size));
        view.setUint32(0, signature, true);
        view.setUint16(at, 10, true);
        view.setUint32(at + 10, crc, true);
        view.setUint32(at + 14, data.length, true);
        view.setUint32(at + 18, data.length, true);
        view.setUint16(at + 22, n.length, true);
        return view;
      };
      const local = header(0x04034b50, 30, 4);
      const entry = header(0x02014b50, 46, 6);
      entry.setUint16(4, 10, true);
      entry.setUint32(42, offset, true);
      parts.push(local, n, data);
      central.push(entry, n);
      offset += 30 + n.length + data.length;
    }
    const size = central.reduce((s, p) => s + p.byteLength, 0);
    const end = new DataView(new ArrayBuffer(22));
    end.setUint32(0, 0x06054b50, true);
    end.setUint16(8, files.length, true);
    end.setUint16(10, files.length, true);
    end.setUint32(12, size, true);
    end.setUint32(16, offset, true);
    return new Blob([...parts, ...central, end], { type: 'application/zip' });
  }

  async function remove(name) {
    const bundled = exists(bundle + name);
    const what = bundled ? `Delete the events you added to ${name}? The file as it comes with ` +
      'the page stays.' : `Delete ${name} from this browser? Its events are gone for good.`;
    if (!window.confirm(what)) return;
    try {
      await quavisStore.remove(name);
      if (bundled) {
        Module.FS.writeFile(home + name, Module.FS.readFile(bundle + name));
      } else {
        Module.FS.unlink(home + name);
      }
      quavisPage.notice(`${name} deleted.`);
    } catch (e) {
      quavisPage.notice(`${name} could not be deleted: ${e && e.message || e}`);
    }
    files.refresh();
  }

  function cell(row, text) {
    const td = document.createElement('td');
    td.textContent = text;
    row.appendChild(td);
    return td;
  }
  function action(td, text, label, act) {
    const b = document.createElement('button');
    b.type = 'button';
    b.textContent = text;
    b.setAttribute('aria-label', label);
    b.addEventListener('click', act);
    td.appendChild(b);
  }

  const files = {
    refresh() {
      if (panel.hidden) return;
      list.textContent = '';
      for (const f of eventFiles()) {
        const row = document.createElement('tr');
        row.dataset.name = f.name;
        cell(row, f.name);
        cell(row, f.data.length.toLocaleString('en') + ' bytes').className = 'number';
        cell(row, String(records(f.data))).className = 'number';
        cell(row, f.kept ? (f.bundled ? 'added to here' : 'kept here') : 'comes with the page');
        const acts = cell(row, '');
        action(acts, 'Download', `Download ${f.name}`,
          () => save(new Blob([f.data], { type: 'text/plain' }), f.name));
        if (f.kept && quavisStore.available) action(acts, 'Delete', `Delete ${f.name}`, () => remove(f.name));
        list.appendChild(row);
      }
    },
    downloadAll() {
      save(zip(eventFiles()), 'quavis-event-files.zip');
    },
    toggle() {
      panel.hidden = !panel.hidden;
      button.setAttribute('aria-expanded', String(!panel.hidden));
      files.refresh();
    },
  };
  // A catalog picked or dropped: imported as seisin --import does it.
  async function importFile(file) {
    const bytes = new Uint8Array(await file.arrayBuffer());
    const FS = Module.FS;
    if (!exists('/catalogs')) FS.mkdir('/catalogs');
    const path = `/catalogs/${Date.now()}-${file.name.replace(/[^A-Za-z0-9._-]/g, '_')}`;
    FS.writeFile(path, bytes);
    quavisPage.notice(`Importing ${file.name}\u2026`);
    const floor = document.getElementById('min-mag').value.trim();
    quavisPage.job(path, file.name, 'import', null, floor === '' ? null : Number(floor));
  }
  const picker = document.getElementById('import-file');
  picker.addEventListener('change', () => {
    for (const f of picker.files) importFile(f);
    picker.value = '';
  });
  document.addEventListener('dragover', (e) => {
    if ([...e.dataTransfer.types].includes('Files')) e.preventDefault();
  });
  document.addEventListener('drop', (e) => {
    if (!e.dataTransfer.files.length) return;
    e.preventDefault();
    for (const f of e.dataTransfer.files) importFile(f);
  });
  button.addEventListener('click', () => files.toggle());
  document.getElementById('download-all').addEventListener('click', () => files.downloadAll());
  return files;
})();
