// The game's service worker: it keeps every file of one build in a cache named after that build,
// so the game starts and plays with no network, and answers the page from there. A new build is
// fetched whole in the background (installed) while the old one plays; the page takes it up at its
// next start, before the game loads (quorvane-page.js), and only then is the old cache removed.
// The player's progress is not here but in IndexedDB, which no update touches.
//
// make_worker.mjs writes the build's version and its files in place of the two names below.
'use strict';
const VERSION = QV_BUILD_VERSION;
const FILES = QV_BUILD_FILES;
const CACHE = `quorvane-${VERSION}`;

self.addEventListener('install', (event) => {
  // Past the browser's own cache: the files of this build, not older copies of them.
  event.waitUntil(caches.open(CACHE).then((cache) =>
    cache.addAll(FILES.map((f) => new Request(f, { cache: 'reload' })))));
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const key of await caches.keys())
      if (key.startsWith('quorvane-') && key !== CACHE) await caches.delete(key);
    // A first visit's page, loaded before there was a worker, is answered from here at once.
    await self.clients.claim();
  })());
});

// The page's word that it is starting and may switch to this build now.
self.addEventListener('message', (event) => {
  if (event.data === 'take-over') self.skipWaiting();
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== location.origin) return;
  // The page's options are in its address (?arg=...): the same file whatever they are. Once a
  // newer build has removed this one's cache, its last page is answered by the network.
  event.respondWith(caches.match(request, { cacheName: CACHE, ignoreSearch: true })
    .then((hit) => hit || fetch(request)));
});
