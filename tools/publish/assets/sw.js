// The chart set kept for offline use, and kept current. Online, every file of the set is asked
// of the network first, past the browser's HTTP cache, and the kept copy answers only when the
// network does not; a page the server no longer has is not shown from the kept copy but said
// to be gone. set.json, asked for with every page, names the set published now: a set other
// than the one kept is fetched into a cache of its own (what was kept of the old one: its
// shell, the pages visited, or every file) and takes the old one's place only when every file
// has come. The caches are named after this worker's scope, the set's address, so that sets
// on one server and the web edition leave each other's alone.
'use strict';
const scope = self.registration.scope;
const keptPrefix = 'Quorvan chart set ' + scope + ' '; // and the publication's id: a kept set
const seenName = 'Quorvan chart set seen ' + scope;    // the newest set.json and index.json the network gave
const fresh = { cache: 'no-cache' };                   // the server says whether a file changed
const together = 16;                                   // files fetched at once while keeping

// The address a file is kept under: a page's without its query, a folder's its index.html.
function addressOf(url) {
  const u = new URL(url, scope);
  return u.origin + u.pathname + (u.pathname.endsWith('/') ? 'index.html' : '');
}
const jsonOf = async (response) => (response ? response.json() : null);

// ---- What is kept ----

// The kept set: the newest of this scope's caches that holds its set.json, which is written
// last, once every file has come. Null before the first keep.
let keptNow = null;
function kept() {
  keptNow = keptNow || (async () => {
    const names = (await caches.keys()).filter((n) => n.startsWith(keptPrefix)).reverse();
    for (const name of names) {
      const cache = await caches.open(name);
      const about = await jsonOf(await cache.match(scope + 'set.json'));
      if (about) return { name, cache, about };
    }
    return null;
  })();
  return keptNow;
}

// The answer of the last set.json asked for: { online, current } (current a set.json, or null).
let lastCheck = null;
function check() {
  lastCheck = (async () => {
    try {
      const r = await fetch(scope + 'set.json', fresh);
      if (!r.ok) return { online: false, current: null };
      const current = await r.clone().json();
      await (await caches.open(seenName)).put(scope + 'set.json', r);
      return { online: true, current };
    } catch (e) {
      return { online: false, current: null };
    }
  })();
  return lastCheck;
}

let job = null;               // the keeping under way: { set, effective, kept, of, promise }
const failures = new Map();   // set id: what did not come when it was last kept

async function tell(message) {
  for (const client of await self.clients.matchAll({ type: 'window' })) client.postMessage(message);
}

// Keeps the set `about` (its set.json): `whole`, every file. Into the kept cache when it is that
// set; else into a new one, which replaces the kept one only when every file has come. What did
// not come.
async function keepSet(about, whole, progress) {
  const old = await kept();
  const name = keptPrefix + about.set;
  const same = old !== null && old.name === name;
  // What a keeping cut short (the worker stopped) left.
  for (const n of await caches.keys())
    if (n.startsWith(keptPrefix) && n !== name && (!old || n !== old.name)) await caches.delete(n);
  const cache = await caches.open(name);
  const failed = [];
  const list = await offlineList(about, old, cache, failed);
  if (!list) {
    if (!same) await caches.delete(name);
    return failed;
  }
  const before = old ? new Set((await old.cache.keys()).map((r) => r.url)) : new Set();
  const oldList = old && !same ? await jsonOf(await old.cache.match(scope + 'offline.json')) : null;
  const wasWhole = oldList !== null && oldList.files.every((f) => before.has(addressOf(f)));
  const have = new Set((await cache.keys()).map((r) => r.url));
  const wanted = new Set(list.shell.map(addressOf));
  for (const f of list.files) if (whole || wasWhole || before.has(addressOf(f))) wanted.add(addressOf(f));
  const missing = [...wanted].filter((a) => !have.has(a));
  progress.files = wanted.size;
  progress.of = missing.length;
  for (let i = 0; i < missing.length; i += together) {
    await Promise.all(missing.slice(i, i + together).map(async (address) => {
      try {
        const r = await fetch(address, fresh);
        if (!r.ok) throw new Error(String(r.status));
        // The newest index names each plate's bytes: what tells a kept plate superseded.
        if (address === scope + 'index.json') await (await caches.open(seenName)).put(address, r.clone());
        await cache.put(address, r);
      } catch (e) {
        failed.push(address.slice(scope.length) + ' (' + (/^\d+$/.test(e.message) ? e.message : 'no answer') + ')');
      }
    }));
    progress.kept = Math.min(i + together, missing.length);
    tell({ keeping: { set: about.set, effective: about.effective, kept: progress.kept, of: progress.of } });
  }
  if (failed.length) {
    if (!same) await caches.delete(name);
    return failed;
  }
  if (!same) {
    await cache.put(scope + 'set.json', new Response(JSON.stringify(about), { headers: { 'Content-Type': 'application/json' } }));
    keptNow = null;
    if (old) await caches.delete(old.name);
  }
  return [];
}

// offline.json of the set `about`, put into `cache`: the kept one when set.json says it is the
// same, else the network's. Null when it did not come.
async function offlineList(about, old, cache, failed) {
  if (old && old.about.offline && about.offline && old.about.offline.sha256 === about.offline.sha256) {
    const r = await old.cache.match(scope + 'offline.json');
    if (r) {
      if (old.cache !== cache) await cache.put(scope + 'offline.json', r.clone());
      return r.json();
    }
  }
  try {
    const r = await fetch(scope + 'offline.json', fresh);
    if (!r.ok) throw new Error(String(r.status));
    const list = await r.clone().json();
    if (list.set !== about.set) throw new Error('of another set');
    await cache.put(scope + 'offline.json', r);
    return list;
  } catch (e) {
    failed.push('offline.json (' + (/^(\d+|of another set)$/.test(e.message) ? e.message : 'no answer') + ')');
    return null;
  }
}

// One keeping at a time; its outcome is told to every page of the set.
function startKeeping(about, whole) {
  if (job) return job.promise;
  const j = { set: about.set, effective: about.effective, kept: 0, of: 0, files: 0 };
  j.promise = keepSet(about, whole, j).catch((e) => ['the browser would not keep it (' + e.message + ')']).then((failed) => {
    if (failed.length) failures.set(about.set, failed);
    else failures.delete(about.set);
    job = null;
    const outcome = { set: about.set, effective: about.effective, failed, files: j.files };
    tell({ kept: outcome });
    return outcome;
  });
  job = j;
  return j.promise;
}

// After a page's set.json: a set published since the one kept is kept in its place (once in
// this worker's life, unless a page asks again).
async function keepCurrent(answer) {
  const { online, current } = await answer;
  if (!online || !current || job || failures.has(current.set)) return;
  const k = await kept();
  if (!k || k.about.set !== current.set) await startKeeping(current, false);
}

// ---- Answers ----

self.addEventListener('install', (e) => {
  // A first visit keeps the shell before the worker takes the pages, so that once it does they
  // work offline. What did not come is told when a page asks.
  e.waitUntil((async () => {
    if (!(await kept())) await keepCurrent(check());
    await self.skipWaiting();
  })());
});
self.addEventListener('activate', (e) => e.waitUntil(self.clients.claim()));

self.addEventListener('fetch', (e) => {
  const request = e.request;
  if (request.method !== 'GET' || !request.url.startsWith(scope)) return;
  const navigate = request.mode === 'navigate';
  if (navigate) e.waitUntil(keepCurrent(check()));
  e.respondWith(answer(e, request, addressOf(request.url), navigate));
});

async function answer(e, request, address, navigate) {
  let response;
  try {
    response = await fetch(request.cache === 'default' ? new Request(request, fresh) : request);
  } catch (err) {
    const copy = await keptCopy(address);
    if (copy) return copy;
    throw err;
  }
  if (response.status >= 500) return (await keptCopy(address)) || response;
  if (response.status === 404 && navigate) return gonePage(address);
  if (response.status === 200 && response.type === 'basic' && !response.redirected)
    e.waitUntil(keepCopy(address, response.clone()));
  return response;
}

async function keptCopy(address) {
  const k = await kept();
  return k ? k.cache.match(address) : undefined;
}

// A file the network gave, kept with the set it belongs to: the kept one, or the one being
// kept in its place. A kept set stays as it was while a newer one is out.
async function keepCopy(address, response) {
  const { current } = await (lastCheck || { current: null });
  if (!current || address === scope + 'set.json') return;
  const name = keptPrefix + current.set;
  const k = await kept();
  if ((k && k.name === name) || (job && job.set === current.set)) await (await caches.open(name)).put(address, response);
}

// The page for an address of the set that the server has no page for: a plate removed says
// which it was, by the kept index (that holds it, or that lists it as removed with its page).
async function gonePage(address) {
  const k = await kept();
  const index = k && (await jsonOf(await k.cache.match(scope + 'index.json')));
  const path = address.slice(scope.length);
  const plate = index && (index.plates.find((p) => p.page === path) || (index.removed || []).find((r) => r.page === path));
  const { current } = await (lastCheck || { current: null });
  const set = 'The chart set published here' + (current ? ' (effective ' + text(current.effective) + ')' : '');
  const words = !plate ? set + ' has no page at this address (' + text(path) + ').'
    : set + ' no longer holds <strong>' + text(plate.procedure || plate.file) + '</strong>' +
      // An index's plate names its airport and identifier apart; a removed one by its label.
      (plate.ident ? ' of ' + text(plate.airport + ' (' + plate.ident + ')') : plate.airport ? ' of ' + text(plate.airport) : '') +
      ' (' + text(plate.file) +
      '): do not use a copy of it kept or printed before.';
  const page = '<!doctype html>\n<html lang="en">\n<head>\n<meta charset="utf-8">\n' +
    '<meta http-equiv="Content-Security-Policy" content="default-src \'self\'; object-src \'none\'; base-uri \'none\'">\n' +
    '<meta name="viewport" content="width=device-width, initial-scale=1">\n<title>Not in the chart set</title>\n' +
    '<link rel="stylesheet" href="' + text(scope + 'style.css') + '">\n<link rel="icon" href="' + text(scope + 'icon-192.png') +
    '">\n</head>\n<body class="gone">\n<main>\n' +
    '<h1>Not in the chart set</h1>\n<p class="warning">' + words + '</p>\n<p><a href="' + text(scope + 'index.html') +
    '">The current index</a> · <a href="' + text(scope + 'changes.html') + '">What changed</a></p>\n</main>\n</body>\n</html>\n';
  return new Response(page, { status: 404, statusText: 'Not Found', headers: { 'Content-Type': 'text/html; charset=utf-8' } });
}

// Text from the index into the page above: markup as references, the bidirectional controls
// shown as "\u202E".
function text(s) {
  return String(s).replace(/[&<>"']/g, (c) => '&#' + c.charCodeAt(0) + ';')
    .replace(/[\u202A-\u202E\u2066-\u2069]/g, (c) => '\\u' + c.charCodeAt(0).toString(16).toUpperCase());
}

// ---- A page's questions ----

// What a page needs to say whether its copy is in force: the newest set known, the set kept;
// for a plate's page (its path and its bytes' SHA-256), whether the newest set holds it the
// same; for a page of the kept set (its publication) that a newer one replaced, the plates it
// lists that the newer set changed or no longer holds.
async function stateFor({ page, sha, effective, set }) {
  const { online, current } = await (lastCheck || check());
  const k = await kept();
  const latest = current || (await jsonOf(await caches.match(scope + 'set.json', { cacheName: seenName })));
  let plate = null, marks = null, newest;
  const newestIndex = async () => {
    if (newest === undefined) {
      newest = k && k.about.set === latest.set ? await jsonOf(await k.cache.match(scope + 'index.json'))
        : await jsonOf(await caches.match(scope + 'index.json', { cacheName: seenName }));
      if (newest && newest.set !== latest.set) newest = null;
    }
    return newest;
  };
  if (sha && latest && (!k || k.about.set !== latest.set || effective !== latest.effective) && (await newestIndex())) {
    const p = newest.plates.find((x) => x.page === page);
    plate = !p ? 'removed' : p.sha256 === sha ? 'same' : 'changed';
  }
  if (set && latest && set !== latest.set && k && k.about.set === set && (await newestIndex())) {
    const now = new Map(newest.plates.map((p) => [p.page, p.sha256]));
    const listed = await jsonOf(await k.cache.match(scope + 'index.json'));
    marks = {};
    for (const p of (listed && listed.plates) || [])
      if (now.get(p.page) !== p.sha256) marks[p.page] = now.has(p.page) ? 'changed' : 'removed';
  }
  return {
    online, latest, kept: k && k.about, plate, marks,
    keeping: job && { set: job.set, effective: job.effective, kept: job.kept, of: job.of },
    failed: (latest && failures.get(latest.set)) || null,
  };
}

self.addEventListener('message', (e) => {
  const port = e.ports[0], take = e.data && e.data.take;
  if (!port) return;
  if (take === 'state') {
    e.waitUntil(stateFor(e.data).then((s) => port.postMessage(s)));
  } else if (take === 'everything' || take === 'refresh') {
    e.waitUntil((async () => {
      const { current } = await check();
      if (!current) return port.postMessage({ done: true, failed: ['set.json (no answer)'], files: 0 });
      while (job) await job.promise;
      port.postMessage(Object.assign({ done: true }, await startKeeping(current, take === 'everything')));
    })());
  }
});

// A trip's plates, kept without the rest of the set: the files the trip's page names, each
// fetched unless it is kept already (those in `renew`, of a plate that changed, fetched again).
// Only files of this set. They go with the kept set, so that keeping a newer set carries over
// those it still holds.
self.addEventListener('message', (e) => {
  const port = e.ports[0];
  if (!e.data || e.data.take !== 'files' || !Array.isArray(e.data.files) || !port) return;
  const ours = (f) => typeof f === 'string' && new URL(f, scope).href.startsWith(scope);
  const files = [...new Set(e.data.files.filter(ours).map(addressOf))];
  const renew = new Set((Array.isArray(e.data.renew) ? e.data.renew : []).filter(ours).map(addressOf));
  e.waitUntil((async () => {
    if (!(await kept())) await keepCurrent(lastCheck || check());
    const k = await kept();
    if (!k) return port.postMessage({ done: true, of: files.length, failed: files.length });
    let failed = 0;
    await Promise.all(files.map(async (address) => {
      try {
        if (!renew.has(address) && (await k.cache.match(address))) return;
        const r = await fetch(address, fresh);
        if (!r.ok) throw new Error(String(r.status));
        await k.cache.put(address, r);
      } catch (err) { ++failed; }
    }));
    port.postMessage({ done: true, of: files.length, failed });
  })());
});
