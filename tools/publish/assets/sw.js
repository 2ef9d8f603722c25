// The chart set offline: every page, picture and search file fetched once is kept and served
// from the browser's cache afterwards, the index and the search from the first visit; on
// request, the whole set. offline.json, written by plate-tool, lists the set's files and names
// the publication; the one kept with them says which set this browser holds, so that a page
// can tell that a newer one is out.
'use strict';
const kept = 'quorvan-chart-set';

async function keepShell() {
  const response = await fetch('offline.json', { cache: 'no-store' });
  const list = await response.clone().json();
  const cache = await caches.open(kept);
  await cache.addAll(list.shell.map((f) => new Request(f, { cache: 'reload' })));
  await cache.put('offline.json', response);
  return list;
}

self.addEventListener('install', (e) => e.waitUntil(keepShell().then(() => self.skipWaiting())));
self.addEventListener('activate', (e) => e.waitUntil(self.clients.claim()));

self.addEventListener('fetch', (e) => {
  const request = e.request;
  const url = new URL(request.url);
  if (request.method !== 'GET' || url.origin !== location.origin) return;
  // The set's index too: a trip compares what it kept with the set of now.
  if (url.pathname.endsWith('/offline.json') || url.href === new URL('index.json', self.registration.scope).href) {
    // The newest list when there is a network, else the kept one; the kept one stays as it is.
    e.respondWith(fetch(request).catch(() => caches.match(url.href, { ignoreSearch: true })));
    return;
  }
  e.respondWith((async () => {
    const cache = await caches.open(kept);
    // A page's address may carry a query (the search, the viewer's plate); a folder's is its index.
    const key = url.pathname.endsWith('/') ? new Request(url.origin + url.pathname + 'index.html') : request;
    const hit = await cache.match(key, { ignoreSearch: request.mode === 'navigate' });
    if (hit) return hit;
    const response = await fetch(request);
    if (response.ok && response.type === 'basic') cache.put(key, response.clone());
    return response;
  })());
});

self.addEventListener('message', (e) => {
  const port = e.ports[0];
  const take = e.data && e.data.take;
  if (take === 'refresh') {
    // A newer set: the kept files go, the new index and search come.
    e.waitUntil(caches.delete(kept).then(keepShell).then(() => port.postMessage({ done: true }),
      () => port.postMessage({ done: true, failed: 1 })));
  } else if (take === 'everything') {
    e.waitUntil((async () => {
      const list = await (await fetch('offline.json', { cache: 'no-store' })).json();
      const cache = await caches.open(kept);
      let done = 0, failed = 0;
      for (let i = 0; i < list.files.length; i += 16) {
        await Promise.all(list.files.slice(i, i + 16).map(async (f) => {
          try {
            if (!(await cache.match(f))) await cache.add(f);
          } catch (err) { ++failed; }
          ++done;
        }));
        port.postMessage({ kept: done, of: list.files.length });
      }
      port.postMessage({ done: true, kept: done, of: list.files.length, failed });
    })());
  }
});

// A trip's plates, kept on their own without the rest of the set: the files the trip's page
// names, each fetched unless it is kept already (those in `renew`, of a plate that changed,
// fetched again). Only files of this set.
self.addEventListener('message', (e) => {
  const port = e.ports[0];
  if (!e.data || e.data.take !== 'files' || !Array.isArray(e.data.files) || !port) return;
  const scope = self.registration.scope;
  const ours = (f) => typeof f === 'string' && new URL(f, scope).href.startsWith(scope);
  const files = [...new Set(e.data.files.filter(ours))];
  const renew = new Set((Array.isArray(e.data.renew) ? e.data.renew : []).filter(ours));
  e.waitUntil((async () => {
    const cache = await caches.open(kept);
    let failed = 0;
    await Promise.all(files.map(async (f) => {
      try {
        const request = new Request(new URL(f, scope).href, { cache: 'no-cache' });
        if (renew.has(f) || !(await cache.match(request))) await cache.add(request);
      } catch (err) { ++failed; }
    }));
    port.postMessage({ done: true, of: files.length, failed });
  })());
});
