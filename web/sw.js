// The page's service worker: every file of the page is kept in a cache when
// the page is installed, and each request is answered from the network when
// there is one (keeping the cache up to date), from the cache when there is
// not. So a loaded page opens again offline, and a rebuilt one is seen at
// once online.
'use strict';

const kCache = 'quavis-page';
const kFiles = ['./', 'index.html', 'page.js', 'store.js', 'files.js', 'catalogs.js', 'page.css', 'keys.html', 'quavis.js',
  'quavis.wasm', 'quavis.data', 'manifest.webmanifest', 'icons/icon-192.png', 'icons/icon-512.png'];

self.addEventListener('install', (e) => {
  e.waitUntil(caches.open(kCache).then((c) => c.addAll(kFiles)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (e) => e.waitUntil(self.clients.claim()));

self.addEventListener('fetch', (e) => {
  const request = e.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  e.respondWith((async () => {
    const cache = await caches.open(kCache);
    try {
      const response = await fetch(request);
      if (response.ok) await cache.put(request.url.split('?')[0], response.clone());
      return response;
    } catch (err) {
      // The address's keys (?keys=...) do not change the file.
      const kept = await cache.match(request, { ignoreSearch: true });
      if (kept) return kept;
      throw err;
    }
  })());
});
