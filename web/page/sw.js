// The page's service worker: keeps the page, the module and the published plates, so that
// after one visit both programs start with no network. A new version (this file with another
// version, which web/build.sh writes) copies them all again beside the old ones and takes over
// when the page asks. Its caches are named after its scope and version: it removes only its
// own older versions, never what another page on the server keeps.
'use strict';
const version = '/*version*/';
const files = [/*files*/];
const ownPrefix = 'Quorvan web edition ' + self.registration.scope + ' ';
const cacheName = ownPrefix + version;

self.addEventListener('install', (e) => {
  e.waitUntil(caches.open(cacheName).then((cache) =>
    cache.addAll(files.map((f) => new Request(f, { cache: 'no-cache' })))));
});

self.addEventListener('activate', (e) => {
  e.waitUntil(caches.keys()
    .then((keys) => Promise.all(keys.filter((k) => k.startsWith(ownPrefix) && k !== cacheName).map((k) => caches.delete(k))))
    .then(() => self.clients.claim()));
});

self.addEventListener('message', (e) => {
  if (e.data === 'take-over') self.skipWaiting();
});

self.addEventListener('fetch', (e) => {
  const request = e.request;
  const url = new URL(request.url);
  if (request.method !== 'GET' || url.origin !== location.origin) return;
  // Every address of the page (?program=…&plate=…) is the one page.
  const page = request.mode === 'navigate' && /\/(index\.html)?$/.test(url.pathname);
  e.respondWith(caches.open(cacheName)
    .then((cache) => (page ? cache.match('index.html') : cache.match(request)))
    .then((kept) => kept || fetch(request)));
});
