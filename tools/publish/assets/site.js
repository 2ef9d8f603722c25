// What the chart set's pages do with a script: the search, the zoom and pan of a plate, the
// colours remembered, the set kept for offline use, and a word at the top when the copy shown
// is not, or may not be, the set in force. Every page works without it.
'use strict';
(function () {
  const root = document.documentElement.dataset.root || '';
  const $ = (selector, from) => (from || document).querySelector(selector);
  // Names from the set's JSON (and a query from the address) as text, a bidirectional control
  // in them shown as "\u202E" rather than turning what follows around.
  const plain = (text) => String(text).replace(/[\u202A-\u202E\u2066-\u2069]/g,
    (c) => '\\u' + c.charCodeAt(0).toString(16).toUpperCase());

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
      p.textContent = 'No plate holds ' + plain(query.trim()) + '.';
      box.appendChild(p);
      return;
    }
    const list = document.createElement('ol');
    for (const [page, title, airport, file] of result.found) {
      const li = document.createElement('li');
      const a = document.createElement('a');
      a.href = root + page;
      a.textContent = plain(title);
      const about = document.createElement('span');
      about.className = 'file';
      about.textContent = ' ' + plain(airport) + ' · ' + plain(file);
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
    const level = $('.zoom-level');
    const zoomBar = $('.zoom');
    zoomBar.hidden = false;
    let zoom = 1;
    // The plate across the box's width; at first, the largest whole zoom that fits, where every
    // pixel is a square of whole screen pixels.
    const fitZoom = () => Math.max(0.25, Math.min(16, (chart.clientWidth || 640) / 640));
    const wholeZoom = () => (fitZoom() >= 1 ? Math.floor(fitZoom()) : fitZoom());
    // Zooms to `wanted`, keeping the plate's point under (x, y) of the box where it was.
    function zoomTo(wanted, x, y) {
      const next = Math.max(0.25, Math.min(16, wanted));
      if (x === undefined) { x = chart.clientWidth / 2; y = chart.clientHeight / 2; }
      const px = (chart.scrollLeft + x) / zoom, py = (chart.scrollTop + y) / zoom;
      zoom = next;
      for (const img of pictures) {
        img.style.width = 640 * zoom + 'px';
        img.style.height = 751 * zoom + 'px';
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

  // ---- Whether the copy shown is in force ----

  // Each page names its set's dates (and, but for a plate's page, its publication); a plate's
  // page names its plate's bytes. The service worker knows the newest set published and
  // what it kept; from both, the notice at the top says when the copy shown is not the plate
  // in force, or may not be.
  const notice = $('#set-notice'), footerLine = $('#offline');
  const top = new URL(root || './', location.href);
  const shownSet = { set: html.dataset.set, effective: html.dataset.effective, until: html.dataset.until };
  const shaLine = $('.sha[data-sha256]');
  const plateSha = shaLine ? shaLine.dataset.sha256 : null;
  const pagePath = location.pathname.slice(top.pathname.length);
  const dayStarts = (day) => Date.parse(day + 'T00:00:00Z');
  // The day a set stops being in force: its own "until" where it names one, else four weeks
  // after its effective date.
  if (shownSet.effective && !shownSet.until)
    shownSet.until = new Date(dayStarts(shownSet.effective) + 28 * 864e5).toISOString().slice(0, 10);
  let known = null; // the service worker's last answer
  function say(where, words) { where.textContent = words; where.hidden = !words; }

  function line(kind, words, button) {
    const p = document.createElement('p');
    p.className = kind;
    p.textContent = words;
    if (button) {
      const b = document.createElement('button');
      b.type = 'button';
      b.textContent = button[0];
      b.addEventListener('click', button[1]);
      p.append(' ', b);
    }
    return p;
  }
  const reload = ['Reload', () => location.reload()];
  function showNotice() {
    const lines = [], now = Date.now(), s = known, latest = s && s.latest;
    if (shownSet.effective && now < dayStarts(shownSet.effective))
      lines.push(line('warn', 'Not yet in force: this set takes effect on ' + shownSet.effective + '.'));
    if (latest && shownSet.effective) {
      const copy = 'this copy is of the set effective ' + shownSet.effective;
      const away = s.online ? reload : null;
      if (shownSet.set && shownSet.set !== latest.set)
        lines.push(line('warn', 'Superseded: the set effective ' + latest.effective + ' is out; ' + copy + '.', away));
      else if (plateSha && s.plate === 'changed')
        lines.push(line('warn', 'Superseded: this plate has changed in the set effective ' + latest.effective + '; ' + copy + '.', away));
      else if (plateSha && s.plate === 'removed')
        lines.push(line('warn', 'Withdrawn: the set effective ' + latest.effective + ' no longer holds this plate; ' + copy + '.', away));
      else if (plateSha && s.plate === 'same' && latest.effective !== shownSet.effective)
        lines.push(line('note', 'This plate is the same in the set effective ' + latest.effective + ', published since this copy.'));
      else if (plateSha && !s.plate && latest.effective !== shownSet.effective)
        lines.push(line('warn', 'May be superseded: the set effective ' + latest.effective + ' is out; ' + copy + '.', away));
    }
    if (shownSet.until && now >= dayStarts(shownSet.until))
      lines.push(line('warn', 'Expired: the set effective ' + shownSet.effective + ' was in force until ' + shownSet.until +
        ' and may have been superseded' + (s && !s.online ? '; this browser is offline and cannot tell.' : '.')));
    // Said while a second try can be made: online.
    if (s && s.online && s.failed && latest) {
      const what = s.failed.length + (s.failed.length === 1 ? ' file' : ' files') + ' did not come (' +
        s.failed.slice(0, 3).join(', ') + (s.failed.length > 3 ? ', …' : '') + ')';
      // Of the set kept, some files the button asked for; else the set that is to replace it.
      const partly = s.kept && s.kept.set === latest.set;
      const again = ['Try again', () => {
        known.failed = null;
        showNotice();
        ask(navigator.serviceWorker.controller, { take: partly ? 'everything' : 'refresh' }).then(update);
      }];
      if (partly) lines.push(line('note', 'Not all of the set could be kept for offline use: ' + what + '.', again));
      else lines.push(line('warn', 'The set effective ' + latest.effective + ' could not be kept for offline use: ' + what + '. ' +
        (s.kept ? 'The set kept is still the set effective ' + s.kept.effective + '.' : 'Nothing is kept for offline use.'), again));
    }
    notice.replaceChildren(...lines);
    notice.hidden = lines.length === 0;
  }
  // In a list of a set that a newer one replaced, the plates that it changed or no longer holds.
  function markPlates() {
    for (const old of document.querySelectorAll('.mark.superseded')) old.remove();
    if (!known.marks) return;
    for (const a of document.querySelectorAll('ul.plates a')) {
      const mark = known.marks[new URL(a.href).pathname.slice(top.pathname.length)];
      if (!mark) continue;
      const m = document.createElement('strong');
      m.className = 'mark superseded';
      m.textContent = mark === 'changed' ? 'Superseded' : 'Withdrawn';
      a.after(' ', m);
    }
  }
  // The footer says which set this browser keeps for offline use, or how far keeping one has come.
  function showKeeping(keeping) {
    say(footerLine, 'Keeping the set effective ' + keeping.effective + ' for offline use: ' + keeping.kept + ' of ' +
      keeping.of + ' files…');
  }
  function showKept() {
    if (known.keeping) showKeeping(known.keeping);
    else say(footerLine, known.kept ? 'This browser keeps the set effective ' + known.kept.effective + ' for offline use.' : '');
  }
  function update() {
    const worker = navigator.serviceWorker.controller;
    if (!worker) return showNotice();
    return ask(worker, { take: 'state', page: pagePath, sha: plateSha, effective: shownSet.effective, set: shownSet.set })
      .then((state) => { known = state; showNotice(); showKept(); markPlates(); });
  }
  showNotice();

  // ---- Offline ----

  if ('serviceWorker' in navigator && location.protocol !== 'file:') {
    navigator.serviceWorker.register(root + 'sw.js').catch(() => null);
    // The set's worker keeps the viewer's files: a worker the viewer registered for itself
    // before would take its pages.
    navigator.serviceWorker.getRegistration(top.href + 'viewer/').then((r) => {
      if (r && r.scope === top.href + 'viewer/') r.unregister();
    }).catch(() => {});
    update();
    navigator.serviceWorker.addEventListener('controllerchange', update);
    const keep = $('#keep-offline'), keepStatus = $('#keep-status');
    let keepAsked = false;
    navigator.serviceWorker.addEventListener('message', (e) => {
      const m = e.data || {};
      if (m.keeping && keepAsked) say(keepStatus, 'Keeping the set: ' + m.keeping.kept + ' of ' + m.keeping.of + ' files…');
      else if (m.keeping) showKeeping(m.keeping);
      if (m.kept) update();
    });
    if (keep) {
      keep.parentElement.hidden = false;
      keep.addEventListener('click', async () => {
        // Kept for good: the browser then does not clear it to make room for other sites.
        if (navigator.storage && navigator.storage.persist) navigator.storage.persist().catch(() => false);
        const reg = await navigator.serviceWorker.ready;
        keepAsked = true;
        say(keepStatus, 'Keeping the set…');
        const done = await ask(reg.active, { take: 'everything' });
        keepAsked = false;
        say(keepStatus, done.failed.length ? done.failed.length + ' files could not be kept (' + done.failed.slice(0, 3).join(', ') +
          (done.failed.length > 3 ? ', …' : '') + '); try again when online.' : 'The whole set (' + done.files + ' files) is kept for offline use.');
        update();
      });
    }
  }
  // A request to the service worker: the promise of its answer.
  function ask(worker, message) {
    return new Promise((resolve) => {
      const channel = new MessageChannel();
      channel.port1.onmessage = (e) => resolve(e.data);
      worker.postMessage(message, [channel.port2]);
    });
  }
})();
