// The game's service worker: it keeps every file of one build in a cache named after that build,
// so the game starts and plays with no network, and answers the page from there.
//
// Updates: a new build's worker fetches its files whole in the background while the old build
// plays, and takes over as soon as it has them, so the next start, whenever it comes, is of the
// new build. A page reads only its own build's files: the page names its build in the address of
// every file it loads (?build=, written in by make_worker.mjs), and a worker answers that from the
// build's cache, whichever worker is in charge by then; a page that starts while the new build
// takes over thus loads all of one build. The old cache is removed once a page of the new build
// has started. The player's progress is not here but in IndexedDB, which no update touches.
//
// make_worker.mjs writes the build's version and its files in place of the two names below.
'use strict';
const VERSION = QV_BUILD_VERSION;
const FILES = QV_BUILD_FILES;
const CACHE = `quorvane-${VERSION}`;

self.addEventListener('install', (event) => {
  // Past the browser's own cache: the files of this build, not older copies of them. Once they
  // are all here, nothing is gained by waiting for the old build's page to go.
  event.waitUntil(caches.open(CACHE)
    .then((cache) => cache.addAll(FILES.map((f) => new Request(f, { cache: 'reload' }))))
    .then(() => self.skipWaiting()));
});

// A first visit's page, loaded before there was a worker, is answered from here at once.
self.addEventListener('activate', (event) => event.waitUntil(self.clients.claim()));

// A page of this build has loaded all it needs: older builds' caches are of no more use.
self.addEventListener('message', (event) => {
  if (!event.data || event.data.started !== VERSION) return;
  event.waitUntil(caches.keys().then((keys) => Promise.all(keys
    .filter((key) => key.startsWith('quorvane-') && key !== CACHE)
    .map((key) => caches.delete(key)))));
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  const url = new URL(request.url);
  if (request.method !== 'GET' || url.origin !== location.origin) return;
  // The page's options are in its address (?arg=...): the same file whatever they are. A build
  // whose cache is gone (a newer one has started) is answered by the network.
  const build = url.searchParams.get('build');
  const cacheName = build ? `quorvane-${build}` : CACHE;
  event.respondWith(caches.match(request, { cacheName, ignoreSearch: true })
    .then((hit) => hit || fetch(request)));
});
