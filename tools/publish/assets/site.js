// What the chart set's pages do with a script: the light or dark page kept, the search, the set
// kept for offline use, and a word at the top when the copy shown is not, or may not be, the set
// in force (a plate's page adds chart.js). Every page works without it.
'use strict';
(function () {
  const root = document.documentElement.dataset.root || '';
  const $ = (selector, from) => (from || document).querySelector(selector);
  // Names from the set's JSON (and a query from the address) as text, a bidirectional control
  // in them shown as "\u202E" rather than turning what follows around.
  const plain = (text) => String(text).replace(/[\u202A-\u202E\u2066-\u2069]/g,
    (c) => '\\u' + c.charCodeAt(0).toString(16).toUpperCase());

  // ---- Light and dark ----

  // The page is dark when the system is (at night), unless the reader chose with the switch,
  // which is kept. A plate's chart takes its colours from it (chart.js).
  const html = document.documentElement;
  const night = matchMedia('(prefers-color-scheme: dark)');
  const themes = document.querySelectorAll('button.theme');
  function showTheme() {
    let chosen = null;
    try { chosen = localStorage.getItem('quorvan-theme'); } catch (e) { /* no storage: the system's */ }
    const dark = chosen === 'dark' || (chosen !== 'light' && night.matches);
    html.dataset.theme = dark ? 'dark' : 'light';
    for (const b of themes) {
      b.hidden = false;
      b.setAttribute('aria-pressed', String(dark));
    }
    document.dispatchEvent(new Event('quorvan-theme'));
  }
  for (const b of themes) {
    b.addEventListener('click', () => {
      try { localStorage.setItem('quorvan-theme', html.dataset.theme === 'dark' ? 'light' : 'dark'); } catch (e) { /* not kept */ }
      showTheme();
    });
  }
  night.addEventListener('change', showTheme);
  showTheme();

  // ---- The search ----

  // A text's terms as plate-tool indexes them, each with where it starts: its runs of letters,
  // digits and dots in capitals, without dots at their ends, and the parts of a run with dots.
  // Only a to z become capitals, as in plate-tool, so that every term stands where it is.
  function termsOf(text) {
    const terms = [];
    for (const m of text.replace(/[a-z]+/g, (s) => s.toUpperCase()).matchAll(/[A-Z0-9.]+/g)) {
      const whole = m[0].replace(/^\.+|\.+$/g, '');
      if (!whole) continue;
      const at = m.index + m[0].indexOf(whole);
      terms.push({ term: whole, at, part: false });
      if (!whole.includes('.')) continue;
      let from = 0;
      for (const part of whole.split('.')) {
        if (part) terms.push({ term: part, at: at + from, part: true });
        from += part.length + 1;
      }
    }
    return terms;
  }
  // A query's runs: the whole terms of what was typed, each once.
  const runsOf = (query) => [...new Set(termsOf(query).filter((t) => !t.part).map((t) => t.term))];

  // How a run finds a term: 0 as the whole term, 1 as its beginning, -1 not at all. A number of
  // one or two digits is too short to begin others by: "12" finds 12 and a runway's 12L, not
  // 121.85; "121" finds 121.85.
  const shortNumber = (run) => /^[0-9][0-9.]*$/.test(run) && run.replace(/\./g, '').length < 3;
  function matcherOf(run, exactOnly) {
    const short = shortNumber(run);
    return (term) => {
      if (term === run) return 0;
      if (exactOnly || !term.startsWith(run)) return -1;
      return short && !/^[A-Z]+$/.test(term.slice(run.length)) ? -1 : 1;
    };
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
  // The plates that hold terms `run` finds, each with the rank of its best: 0 the whole term in
  // its names (airport, identifier, procedure, file), 1 the beginning of one there, 2 a whole
  // term of its texts, 3 the beginning of one. And whether only the whole term was looked for.
  async function platesFor(run, directory) {
    const plates = new Map();
    let deepest = directory.shards[0];
    for (const s of directory.shards) if (run.startsWith(s[0]) && s[0].length > deepest[0].length) deepest = s;
    let shards = [deepest], exactOnly = false;
    if (deepest[3] === 1) {
      if (deepest[0] !== run) return { plates, exactOnly };
      // The shards below hold the longer terms, by their next character; a short number
      // needs only those of the letters.
      const short = shortNumber(run);
      const below = directory.shards.filter((s) => s[0].startsWith(run) && s[1] &&
        (!short || s[0] === run || /[A-Z]/.test(s[0][run.length])));
      if (below.reduce((sum, s) => sum + s[2], 0) <= shardBudget) shards = below;
      else exactOnly = true;
    }
    const finds = matcherOf(run, exactOnly);
    for (const shard of await Promise.all(shards.filter((s) => s[1]).map((s) => json('search/' + s[1])))) {
      for (const term in shard) {
        const how = finds(term);
        if (how < 0) continue;
        // Steps from -1; negative where the plate's names hold the term.
        let plate = -1;
        for (const step of shard[term]) {
          plate += Math.abs(step);
          const rank = (step < 0 ? 0 : 2) + how;
          if (!plates.has(plate) || plates.get(plate) > rank) plates.set(plate, rank);
        }
      }
    }
    return { plates, exactOnly };
  }
  // The kinds of the filter, as kinds.json writes them, and their names by kind.
  const kindCodes = { apt: '1', sid: '0', apr: '2' };
  const kindNames = ['SID/STAR', 'airport diagram', 'approach'];
  // The plates every run finds, best first: by the sum of the runs' ranks, then in the search's
  // order; `most` of them with their files.
  async function search(query, kind, most) {
    const runs = runsOf(query);
    const none = { found: [], total: 0, exactOnly: false, finders: [] };
    if (!runs.length) return none;
    const directory = await json('search/index.json');
    if (!directory.shards.length) return none;
    const [each, kinds] = await Promise.all([Promise.all(runs.map((run) => platesFor(run, directory))),
      kindCodes[kind] ? json('search/kinds.json') : null]);
    const ranked = [];
    for (const [plate, rank] of each[0].plates) {
      if (kinds && kinds[plate] !== kindCodes[kind]) continue;
      let sum = rank;
      for (const other of each.slice(1)) sum += other.plates.has(plate) ? other.plates.get(plate) : Infinity;
      if (sum < Infinity) ranked.push([sum, plate]);
    }
    ranked.sort((a, b) => a[0] - b[0] || a[1] - b[1]);
    return {
      // Each result's plate, from the file of a few plates that holds it (fetched once for
      // all of them), fetched side by side and shown in order as they come.
      found: ranked.slice(0, most).map(([, plate]) => {
        const file = json('search/p-' + Math.floor(plate / directory.perFile) + '.json')
          .then((plates) => plates[plate % directory.perFile]);
        file.catch(() => {}); // a later query may leave it unread; the one that reads it says why
        return file;
      }),
      total: ranked.length,
      exactOnly: each.some((e) => e.exactOnly),
      finders: runs.map((run, i) => ({ run, finds: matcherOf(run, each[i].exactOnly) })),
    };
  }

  // What a query's runs find in a text: the stretches to mark, [from, to), and how many of the
  // runs it holds.
  function foundIn(text, finders) {
    const marks = [], held = new Set();
    for (const { term, at } of termsOf(text)) {
      finders.forEach(({ run, finds }, i) => {
        const how = finds(term);
        if (how < 0) return;
        held.add(i);
        marks.push([at, at + (how === 0 ? term.length : run.length)]);
      });
    }
    return { marks: marks.sort((a, b) => a[0] - b[0]), held: held.size };
  }
  // The text as nodes, its stretches in <mark>.
  function marked(text, marks) {
    const out = document.createDocumentFragment();
    let at = 0;
    for (const [from, to] of marks) {
      if (to <= at) continue;
      out.append(plain(text.slice(at, Math.max(at, from))));
      const m = document.createElement('mark');
      m.textContent = plain(text.slice(Math.max(at, from), to));
      out.append(m);
      at = to;
    }
    out.append(plain(text.slice(at)));
    return out;
  }
  // The rows of the header strip, whose texts the title and the airport already show.
  const headerLastRow = 18;
  // A plate's texts that hold what was found, those that hold most runs first, then by picture
  // and in reading order; and its page's address with their places (see showHits).
  function spotsOn(plate, finders) {
    const spots = [];
    for (const [x, y, picture, reading] of plate[5]) {
      const found = foundIn(reading, finders);
      if (found.held) spots.push({ x, y, picture, reading, ...found });
    }
    spots.sort((a, b) => b.held - a.held || (a.picture || 1) - (b.picture || 1) || a.y - b.y || a.x - b.x);
    const places = spots.slice(0, 50).map((s) => [s.x, s.y, [...s.reading].length * 6, 7].concat(s.picture ? [s.picture] : []).join(','));
    return { spots, address: root + plate[0] + (places.length ? '#hit=' + places.join(';') : '') };
  }
  // The search page lists this many at a time, the box under the field fewer.
  const pageStep = 20, boxMost = 10;
  // Shows a search's results, each as soon as it and those before it are there, while it is the
  // last one asked; the time the first was shown.
  async function showResults(box, query, kind, result, more, onMore, current) {
    box.textContent = '';
    if (!query.trim()) return performance.now();
    if (!result.total) {
      const p = document.createElement('p');
      p.className = 'more';
      p.textContent = 'No ' + (kindCodes[kind] ? kindNames[kindCodes[kind]] + ' ' : '') + 'plate holds ' + plain(query.trim()) + '.';
      box.appendChild(p);
      return performance.now();
    }
    const list = document.createElement('ol');
    let first = 0;
    for (const coming of result.found) {
      const plate = await coming;
      if (!current()) return first;
      const [, title, airport, file, plateKind] = plate;
      const { spots, address } = spotsOn(plate, result.finders);
      const li = document.createElement('li');
      const a = document.createElement('a');
      a.href = address;
      a.append(marked(title, foundIn(title, result.finders).marks));
      const about = document.createElement('span');
      about.className = 'file';
      about.append(' ', marked(airport, foundIn(airport, result.finders).marks), ' · ' + (kindNames[plateKind] || 'plate') + ' · ',
        marked(file, foundIn(file, result.finders).marks));
      li.append(a, about);
      const texts = spots.filter((s) => s.y > headerLastRow).slice(0, 2);
      if (texts.length) {
        const found = document.createElement('span');
        found.className = 'found';
        texts.forEach((s, i) => {
          const q = document.createElement('q');
          q.append(marked(s.reading, s.marks));
          found.append(i ? ' · ' : '', s.picture > 1 ? 'page ' + s.picture + ': ' : '', q);
        });
        li.append(found);
      }
      list.appendChild(li);
      if (!first) {
        box.appendChild(list);
        first = performance.now();
      }
    }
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
        a.href = root + 'search.html?' + new URLSearchParams(kindCodes[kind] ? { q: query, kind } : { q: query });
        a.textContent = 'show them all';
        p.insertBefore(a, p.firstChild.nextSibling);
      }
      box.appendChild(p);
    }
    return first;
  }
  let asked = 0;
  async function answer(box, query, kind, most, more) {
    const mine = ++asked;
    const start = performance.now();
    try {
      const result = await search(query, kind, most);
      if (mine !== asked) return;
      const onMore = box === page ? () => answer(box, query, kind, most + pageStep, false) : null;
      const first = await showResults(box, query, kind, result, more, onMore, () => mine === asked);
      if (mine !== asked) return;
      // How long the answer took: to its first result shown, and to all.
      window.quorvanLastSearch = { query, kind, first: first - start, ms: performance.now() - start, total: result.total };
    } catch (e) {
      if (mine !== asked) return;
      box.textContent = 'The search could not be read (' + e.message + ').';
    }
  }
  const input = $('#q'), results = $('#search-results'), page = $('#search-page');
  const params = new URLSearchParams(location.search);
  // The filter by kind: the search page's buttons, or a list beside the box on the other pages.
  const kindFilter = $('#kind-filter');
  let kindList = null;
  if (input && !kindFilter) {
    kindList = document.createElement('select');
    kindList.name = 'kind';
    kindList.setAttribute('aria-label', 'Kind of plate');
    for (const [value, text] of [['all', 'All plates'], ['apt', 'Airport diagrams'], ['sid', 'SID/STAR'], ['apr', 'Approaches']]) {
      kindList.append(new Option(text, value));
    }
    input.after(kindList);
  }
  const kindNow = () => (kindList ? kindList.value : (($('input[name="kind"]:checked', kindFilter) || {}).value || 'all'));
  function searchNow() {
    if (page) {
      const address = new URLSearchParams({ q: input.value });
      if (kindNow() !== 'all') address.set('kind', kindNow());
      history.replaceState(null, '', '?' + address);
    }
    answer(page || results, input.value, kindNow(), page ? pageStep : boxMost, !page);
  }
  if (page) {
    for (const p of document.querySelectorAll('.nojs')) p.hidden = true;
    kindFilter.hidden = false;
    const kind = params.get('kind');
    for (const r of kindFilter.querySelectorAll('input')) r.checked = r.value === (kindCodes[kind] ? kind : 'all');
    kindFilter.addEventListener('change', searchNow);
    input.value = params.get('q') || '';
    if (input.value) searchNow();
    // The search page answers in place.
    input.form.addEventListener('submit', (e) => { e.preventDefault(); searchNow(); });
  }
  if (input) {
    let timer = 0;
    input.addEventListener('input', () => {
      clearTimeout(timer);
      timer = setTimeout(searchNow, 120);
    });
    // Escape closes the box's results, also those still coming.
    input.addEventListener('keydown', (e) => {
      if (e.key !== 'Escape') return;
      clearTimeout(timer);
      ++asked;
      results.textContent = '';
    });
    if (kindList) kindList.addEventListener('change', () => { if (input.value.trim()) searchNow(); });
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
