// The event files the page keeps in the browser (IndexedDB), one record a
// file. Several tabs may write at once: a tab never makes the storage match
// its own copy. Each keep reads what is stored, adds this tab's own appends
// to it and writes that back, under a Web Lock across the three steps (and
// in one transaction), so no tab's records and no file another tab stored
// are lost. A tab deletes only what it was told to delete.
'use strict';

const quavisStore = (() => {
  const kDatabase = 'quavis', kFiles = 'files', kLock = 'quavis-files';
  let db = null;  // null: nothing is kept (no IndexedDB, or it would not open)
  const loaded = new Map();  // name -> bytes stored when the page opened
  const sent = new Map();    // name -> this tab's copy as last merged into the storage

  const done = (request) => new Promise((resolve, reject) => {
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error);
  });
  // A transaction's end: an abort (a full quota aborts) is a failure too.
  const finished = (tx) => new Promise((resolve, reject) => {
    tx.oncomplete = () => resolve();
    tx.onabort = () => reject(tx.error || new DOMException('the write was given up', 'AbortError'));
    tx.onerror = () => {};  // the abort that follows says why
  });
  const locked = (body) => (navigator.locks ? navigator.locks.request(kLock, body) : body());

  function startsWith(a, b) {
    if (b.length > a.length) return false;
    for (let i = 0; i < b.length; i++) if (a[i] !== b[i]) return false;
    return true;
  }
  function equal(a, b) {
    return a && b && a.length === b.length && startsWith(a, b);
  }
  function concat(a, b) {
    const out = new Uint8Array(a.length + b.length);
    out.set(a);
    out.set(b, a.length);
    return out;
  }

  const store = {
    get available() { return db !== null; },

    // Opens the storage and reads every stored file; false when there is
    // none to keep files in.
    async open() {
      if (!self.indexedDB) return false;
      try {
        const request = indexedDB.open(kDatabase, 1);
        request.onupgradeneeded = () => request.result.createObjectStore(kFiles);
        db = await done(request);
        for (const [name, data] of await store.readAll()) loaded.set(name, data);
        return true;
      } catch (e) {
        db = null;
        return false;
      }
    },

    loaded() { return loaded; },

    async readAll() {
      const tx = db.transaction(kFiles, 'readonly');
      const files = tx.objectStore(kFiles);
      const [names, values] = await Promise.all([done(files.getAllKeys()), done(files.getAll())]);
      return names.map((name, i) => [name, values[i]]);
    },

    // Merges this tab's copy of a file (current) into the storage. bundled:
    // the copy that comes with the page, if any (a stored file equal to it
    // is forgotten). Resolves when the storage holds it; rejects with the
    // browser's error (QuotaExceededError when it is full).
    async keep(name, current, bundled) {
      if (!db) return;
      const empty = new Uint8Array(0);
      const base = sent.get(name) || loaded.get(name) || bundled || empty;
      if (equal(current, base)) return;
      await locked(async () => {
        const tx = db.transaction(kFiles, 'readwrite');
        const files = tx.objectStore(kFiles);
        const end = finished(tx);
        try {
          const stored = await done(files.get(name));
          const theirs = stored || bundled || empty;
          let merged;
          if (startsWith(current, base)) {
            merged = concat(theirs, current.subarray(base.length));
          } else {
            // This tab rewrote its copy (an unreadable end set aside): its
            // copy, and what others added since.
            merged = startsWith(theirs, base) ? concat(current, theirs.subarray(base.length)) : current;
          }
          if (bundled && equal(merged, bundled)) {
            if (stored) files.delete(name);
          } else if (!equal(merged, stored)) {
            files.put(merged, name);
          }
        } catch (e) {
          try { tx.abort(); } catch (_) { /* already over */ }
        }
        await end;
      });
      sent.set(name, current);
    },

    // Forgets a stored file (the user asked for it).
    async remove(name) {
      if (!db) return;
      await locked(async () => {
        const tx = db.transaction(kFiles, 'readwrite');
        tx.objectStore(kFiles).delete(name);
        await finished(tx);
      });
      loaded.delete(name);
      sent.delete(name);
    },

    async names() {
      if (!db) return [];
      return (await store.readAll()).map(([name]) => name);
    },
  };
  return store;
})();
