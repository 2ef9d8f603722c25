// What the chart set's pages do with a script: the search, the zoom and pan of a plate, the
// colours remembered, and the set kept for offline use. Every page works without it.
'use strict';
(function () {
  const root = document.documentElement.dataset.root || '';
  const $ = (selector, from) => (from || document).querySelector(selector);

  // ---- The search ----

  // A query's runs of letters, digits and dots, in capitals, as plate-tool indexes them.
  function runsOf(text) {
    return (text.toUpperCase().match(/[A-Z0-9.]+/g) || [])
      .map((run) => run.replace(/^\.+|\.+$/g, '')).filter((run) => run.length > 0);
  }
  const fetched = new Map(); // address: promise of its JSON
  function json(path) {
    if (!fetched.has(path)) {
      fetched.set(path, fetch(root + path).then((r) => {
        if (!r.ok) throw new Error(path + ': ' + r.status);
        return r.json();
      }).catch((e) => { fetched.delete(path); throw e; }));
    }
    return fetched.get(path);
  }
  // No more than this is fetched for the shards of one word.
  const shardBudget = 200 * 1024;
  // The plates holding terms that begin with `run`, and whether only the exact term was looked at.
  async function platesFor(run, directory) {
    let deepest = directory.shards[0];
    for (const s of directory.shards) if (run.startsWith(s[0]) && s[0].length > deepest[0].length) deepest = s;
    let shards = [deepest], exactOnly = false;
    if (deepest[3] === 1) {
      if (deepest[0] !== run) return { plates: new Set(), exactOnly };
      const below = directory.shards.filter((s) => s[0].startsWith(run) && s[1]);
      if (below.reduce((sum, s) => sum + s[2], 0) <= shardBudget) shards = below;
      else exactOnly = true;
    }
    const plates = new Set();
    for (const shard of await Promise.all(shards.filter((s) => s[1]).map((s) => json('search/' + s[1])))) {
      for (const term in shard) {
        if (exactOnly ? term !== run : !term.startsWith(run)) continue;
        let doc = 0;
        for (const step of shard[term]) { doc += step; plates.add(doc); }
      }
    }
    return { plates, exactOnly };
  }
  async function search(query, most) {
    const runs = runsOf(query);
    if (!runs.length) return { found: [], total: 0, exactOnly: false };
    const directory = await json('search/index.json');
    if (!directory.shards.length) return { found: [], total: 0, exactOnly: false };
    const each = await Promise.all(runs.map((run) => platesFor(run, directory)));
    let found = [...each[0].plates];
    for (const other of each.slice(1)) found = found.filter((d) => other.plates.has(d));
    found.sort((a, b) => a - b);
    const shown = found.slice(0, most);
    const files = [...new Set(shown.map((d) => Math.floor(d / directory.docsPerFile)))];
    const lists = await Promise.all(files.map((f) => json('search/d-' + f + '.json')));
    const docs = new Map(files.map((f, i) => [f, lists[i]]));
    return {
      found: shown.map((d) => docs.get(Math.floor(d / directory.docsPerFile))[d % directory.docsPerFile]),
      total: found.length,
      exactOnly: each.some((e) => e.exactOnly),
    };
  }
  // The search page lists this many at a time, the box under the field fewer.
  const pageStep = 50, boxMost = 20;
  function showResults(box, query, result, more, onMore) {
    box.textContent = '';
    if (!query.trim()) return;
    if (!result.total) {
      const p = document.createElement('p');
      p.className = 'more';
      p.textContent = 'No plate holds ' + query.trim() + '.';
      box.appendChild(p);
      return;
    }
    const list = document.createElement('ol');
    for (const [page, title, airport, file] of result.found) {
      const li = document.createElement('li');
      const a = document.createElement('a');
      a.href = root + page;
      a.textContent = title;
      const about = document.createElement('span');
      about.className = 'file';
      about.textContent = ' ' + airport + ' · ' + file;
      li.append(a, about);
      list.appendChild(li);
    }
    box.appendChild(list);
    if (onMore && result.total > result.found.length) {
      const button = document.createElement('button');
      button.type = 'button';
      button.textContent = 'Show ' + Math.min(pageStep, result.total - result.found.length) + ' more';
      button.addEventListener('click', onMore);
      box.appendChild(button);
    }
    const notes = [];
    if (result.total > result.found.length) notes.push(result.total + ' plates in all' + (more ? ': ' : '.'));
    if (result.exactOnly) notes.push('Only whole words for the shortest: type more letters to find the words that begin with them.');
    if (notes.length) {
      const p = document.createElement('p');
      p.className = 'more';
      p.textContent = notes.join(' ');
      if (more && result.total > result.found.length) {
        const a = document.createElement('a');
        a.href = root + 'search.html?q=' + encodeURIComponent(query);
        a.textContent = 'show them all';
        p.insertBefore(a, p.firstChild.nextSibling);
      }
      box.appendChild(p);
    }
  }
  let asked = 0;
  async function answer(box, query, most, more) {
    const mine = ++asked;
    const start = performance.now();
    try {
      const result = await search(query, most);
      if (mine !== asked) return;
      const onMore = box === page ? () => answer(box, query, most + pageStep, false) : null;
      showResults(box, query, result, more, onMore);
      window.quorvanLastSearch = { query, ms: performance.now() - start, total: result.total };
    } catch (e) {
      if (mine !== asked) return;
      box.textContent = 'The search could not be read (' + e.message + ').';
    }
  }
  const input = $('#q'), results = $('#search-results'), page = $('#search-page');
  const params = new URLSearchParams(location.search);
  if (page) {
    for (const p of document.querySelectorAll('.nojs')) p.hidden = true;
    input.value = params.get('q') || '';
    if (input.value) answer(page, input.value, pageStep, false);
  }
  if (input) {
    let timer = 0;
    input.addEventListener('input', () => {
      clearTimeout(timer);
      timer = setTimeout(() => answer(page || results, input.value, page ? pageStep : boxMost, !page), 120);
    });
    input.addEventListener('keydown', (e) => { if (e.key === 'Escape') { results.textContent = ''; } });
  }

  // ---- Colours ----

  const html = document.documentElement;
  function showPalette(name) {
    html.dataset.palette = name;
    for (const r of document.querySelectorAll('input[name="palette"]')) r.checked = r.value === name;
  }
  try {
    const kept = localStorage.getItem('quorvan-palette');
    if (kept === 'screen' || kept === 'paper') showPalette(kept);
  } catch (e) { /* no storage: the set's own choice */ }
  for (const r of document.querySelectorAll('input[name="palette"]')) {
    r.addEventListener('change', () => {
      showPalette(r.value);
      try { localStorage.setItem('quorvan-palette', r.value); } catch (e) { /* not kept */ }
    });
  }

  // ---- Zoom and pan of the plate ----

  const chart = $('.chart');
  if (chart) {
    const pictures = chart.querySelectorAll('img');
    // The plate's size in its pixels, as the page gives it.
    const plateWidth = Number(pictures[0].getAttribute('width')), plateRows = Number(pictures[0].getAttribute('height'));
    const level = $('.zoom-level');
    const zoomBar = $('.zoom');
    zoomBar.hidden = false;
    let zoom = 1;
    // The plate across the box's width; at first, the largest whole zoom that fits, where every
    // pixel is a square of whole screen pixels.
    const fitZoom = () => Math.max(0.25, Math.min(16, (chart.clientWidth || plateWidth) / plateWidth));
    const wholeZoom = () => (fitZoom() >= 1 ? Math.floor(fitZoom()) : fitZoom());
    // Zooms to `wanted`, keeping the plate's point under (x, y) of the box where it was.
    function zoomTo(wanted, x, y) {
      const next = Math.max(0.25, Math.min(16, wanted));
      if (x === undefined) { x = chart.clientWidth / 2; y = chart.clientHeight / 2; }
      const px = (chart.scrollLeft + x) / zoom, py = (chart.scrollTop + y) / zoom;
      zoom = next;
      for (const img of pictures) {
        img.style.width = plateWidth * zoom + 'px';
        img.style.height = plateRows * zoom + 'px';
        // Below one, nearest-neighbour would drop rows and columns of thin lines.
        img.classList.toggle('smooth', zoom < 1);
      }
      chart.scrollLeft = px * zoom - x;
      chart.scrollTop = py * zoom - y;
      level.textContent = Math.round(zoom * 100) + ' %';
      chart.dataset.zoom = String(zoom);
    }
    const steps = [0.25, 0.5, 0.75, 1, 1.5, 2, 3, 4, 6, 8, 12, 16];
    const stepFrom = (z, up) => (up ? steps.find((s) => s > z + 1e-9) : [...steps].reverse().find((s) => s < z - 1e-9)) || z;
    zoomBar.addEventListener('click', (e) => {
      const what = e.target.dataset && e.target.dataset.zoom;
      if (what === 'in') zoomTo(stepFrom(zoom, true));
      else if (what === 'out') zoomTo(stepFrom(zoom, false));
      else if (what === 'fit') zoomTo(fitZoom(), 0, 0);
      else if (what === '1') zoomTo(1);
    });
    chart.addEventListener('wheel', (e) => {
      if (!e.ctrlKey) return;
      e.preventDefault();
      const box = chart.getBoundingClientRect();
      zoomTo(zoom * Math.exp(-e.deltaY / 300), e.clientX - box.left, e.clientY - box.top);
    }, { passive: false });
    // A drag pans; two fingers pinch.
    const pointers = new Map();
    let pinch = null;
    chart.addEventListener('pointerdown', (e) => {
      pointers.set(e.pointerId, { x: e.clientX, y: e.clientY });
      chart.setPointerCapture(e.pointerId);
      if (pointers.size === 2) {
        const [a, b] = [...pointers.values()];
        pinch = { distance: Math.hypot(a.x - b.x, a.y - b.y), zoom };
      }
    });
    chart.addEventListener('pointermove', (e) => {
      const before = pointers.get(e.pointerId);
      if (!before) return;
      const now = { x: e.clientX, y: e.clientY };
      pointers.set(e.pointerId, now);
      if (pinch && pointers.size === 2) {
        const [a, b] = [...pointers.values()];
        const box = chart.getBoundingClientRect();
        zoomTo(pinch.zoom * Math.hypot(a.x - b.x, a.y - b.y) / pinch.distance,
          (a.x + b.x) / 2 - box.left, (a.y + b.y) / 2 - box.top);
      } else if (e.pointerType === 'mouse' || pointers.size === 1) {
        chart.scrollLeft -= now.x - before.x;
        chart.scrollTop -= now.y - before.y;
      }
    });
    const lift = (e) => { pointers.delete(e.pointerId); if (pointers.size < 2) pinch = null; };
    chart.addEventListener('pointerup', lift);
    chart.addEventListener('pointercancel', lift);
    chart.addEventListener('keydown', (e) => {
      const step = 40;
      const moves = { ArrowLeft: [-step, 0], ArrowRight: [step, 0], ArrowUp: [0, -step], ArrowDown: [0, step] };
      if (moves[e.key]) { chart.scrollLeft += moves[e.key][0]; chart.scrollTop += moves[e.key][1]; e.preventDefault(); }
      else if (e.key === '+' || e.key === '=') { zoomTo(stepFrom(zoom, true)); e.preventDefault(); }
      else if (e.key === '-') { zoomTo(stepFrom(zoom, false)); e.preventDefault(); }
    });
    zoomTo(wholeZoom(), 0, 0);
  }

  // ---- Offline ----

  const notice = $('#set-notice');
  function say(where, text) { where.textContent = text; where.hidden = !text; }
  if ('serviceWorker' in navigator && location.protocol !== 'file:') {
    const registered = navigator.serviceWorker.register(root + 'sw.js').catch(() => null);
    // A set published since the one this browser keeps: say so, and take it on request.
    const listAddress = new URL(root + 'offline.json', location.href).href;
    Promise.all([
      fetch(listAddress, { cache: 'no-store' }).then((r) => (r.ok ? r.json() : null)),
      caches.open('quorvan-chart-set').then((c) => c.match(listAddress)).then((r) => (r ? r.json() : null)),
    ]).then(([now, kept]) => {
      if (!now || !kept || now.set === kept.set) return;
      notice.textContent = 'Set of ' + now.effective + ' is out: ';
      const button = document.createElement('button');
      button.type = 'button';
      button.textContent = 'reload';
      button.addEventListener('click', async () => {
        const reg = await registered;
        if (reg && reg.active) await ask(reg.active, { take: 'refresh' });
        location.reload();
      });
      notice.appendChild(button);
      notice.hidden = false;
    }).catch(() => { /* offline: the kept set it is */ });
    const keep = $('#keep-offline');
    if (keep) {
      keep.parentElement.hidden = false;
      keep.addEventListener('click', async () => {
        const status = $('#keep-status');
        const reg = await navigator.serviceWorker.ready;
        say(status, 'Keeping the set…');
        const done = await ask(reg.active, { take: 'everything' }, (m) => say(status, 'Keeping the set: ' + m.kept + ' of ' + m.of + ' files…'));
        say(status, done.failed ? done.failed + ' files could not be kept; try again when online.' :
          'The whole set (' + done.of + ' files) is kept for offline use.');
      });
    }
  }
  // A request to the service worker, with its progress; the promise of its last answer.
  function ask(worker, message, progress) {
    return new Promise((resolve) => {
      const channel = new MessageChannel();
      channel.port1.onmessage = (e) => { if (e.data.done) resolve(e.data); else if (progress) progress(e.data); };
      worker.postMessage(message, [channel.port2]);
    });
  }
})();
