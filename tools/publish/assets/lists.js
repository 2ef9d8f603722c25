// The reader's own lists in a chart set: the index's airports narrowed as one types, "My
// airports" (starred on an airport's page or in the list), the last plates opened, and the
// trip: the plates of one flight in their order, printed as one document and kept offline on
// their own. All of it lives in this browser (localStorage) under the set's address, so that it
// outlasts a new cycle published there. Every page works without it.
'use strict';
(function () {
  const root = document.documentElement.dataset.root || '';
  const top = new URL(root || './', location.href); // the set's address
  const $ = (selector, from) => (from || document).querySelector(selector);
  const all = (selector, from) => [...(from || document).querySelectorAll(selector)];
  const body = document.body;

  function element(tag, text, className) {
    const e = document.createElement(tag);
    if (text) e.textContent = text;
    if (className) e.className = className;
    return e;
  }
  function button(text, onClick, className) {
    const b = element('button', text, className);
    b.type = 'button';
    b.addEventListener('click', onClick);
    return b;
  }

  // ---- Kept in this browser ----

  const storeKey = (what) => 'quorvan-' + what + ':' + top.pathname;
  // What was kept, as far as it is what this script keeps: strings where strings belong.
  function load(what, isItem) {
    try {
      const kept = JSON.parse(localStorage.getItem(storeKey(what)) || '[]');
      return Array.isArray(kept) ? kept.filter(isItem) : [];
    } catch (e) {
      return [];
    }
  }
  function save(what, list) {
    try { localStorage.setItem(storeKey(what), JSON.stringify(list)); } catch (e) { /* full or refused: not kept */ }
  }
  const isText = (v) => typeof v === 'string';
  // A plate as the lists keep it: its page (its path in the set), its bytes' SHA-256 when it was
  // chosen (a trip's), its title, airport and file as its page named them.
  const isPlate = (p) => p && isText(p.page) && isText(p.title) && isText(p.airport) && isText(p.file) &&
    (p.sha256 === undefined || isText(p.sha256)) && /^[\w-]+(\/[\w-]+)*\.html$/.test(p.page);
  const loadTrip = () => load('trip', isPlate);
  const loadRecent = () => load('recent', isPlate);
  const loadStarred = () => load('airports', (i) => isText(i) && /^[A-Z0-9]{4}$/.test(i));

  // The set's path of a link of this site, or null.
  function pageOf(href) {
    const url = new URL(href, location.href);
    if (url.origin !== top.origin || !url.pathname.startsWith(top.pathname)) return null;
    return decodeURIComponent(url.pathname.slice(top.pathname.length));
  }
  const address = (page) => root + page;
  // A plate's pictures by the version of its bytes, as its pages name them: no cache shows older ones.
  const version = (plate) => (plate.sha256 ? '?v=' + encodeURIComponent(plate.sha256.slice(0, 16)) : '');

  // index.json, once a page, for what a search result does not say of its plate.
  let indexAsked = null;
  function setIndex() {
    if (!indexAsked) {
      indexAsked = fetch(root + 'index.json', { cache: 'no-cache' }).then((r) => {
        if (!r.ok) throw new Error('index.json: ' + r.status);
        return r.json();
      });
      indexAsked.catch(() => { indexAsked = null; });
    }
    return indexAsked;
  }
  // A plate of index.json as the lists keep it.
  function fromIndex(p) {
    return { page: p.page, sha256: p.sha256, title: p.procedure || p.file, file: p.file,
      airport: p.ident ? p.airport + ' (' + p.ident + ')' : 'Other plates' };
  }

  // ---- The trip: its link at the top of every page, "Add to trip" ----

  function tripLink() {
    const header = $('header.site');
    if (!header) return;
    let a = $('a.trip-link', header);
    if (!a) {
      a = element('a', '', 'trip-link');
      a.href = root + 'trip.html';
      if (body.classList.contains('trip')) a.setAttribute('aria-current', 'page');
      const set = $('.set', header);
      if (set) set.after(a); else header.prepend(a);
    }
    const n = loadTrip().length;
    a.textContent = n ? 'Trip (' + n + ')' : 'Trip';
  }

  // A button's words for a plate in the trip or not.
  function showTripButton(b) {
    const chosen = loadTrip().some((p) => p.page === b.dataset.page);
    b.textContent = chosen ? 'Remove from trip' : 'Add to trip';
    b.setAttribute('aria-label', b.textContent + ': ' + (b.dataset.title || ''));
    b.classList.toggle('chosen', chosen);
  }
  function toggleTrip(b, plate) {
    const trip = loadTrip();
    const at = trip.findIndex((p) => p.page === plate.page);
    if (at >= 0) trip.splice(at, 1);
    else trip.push(plate);
    save('trip', trip);
    changed();
  }
  // The buttons the pages carry: a plate's page, an airport's.
  function wirePageButtons() {
    for (const b of all('button.add-trip[data-page]')) {
      if (b.dataset.wired) continue;
      b.dataset.wired = '1';
      b.hidden = false;
      const d = b.dataset;
      b.addEventListener('click', () => toggleTrip(b, { page: d.page, sha256: d.sha256, title: d.title, airport: d.airport, file: d.file }));
      showTripButton(b);
    }
  }
  // A search result's: what it does not say of its plate comes from index.json.
  function wireResult(li) {
    const a = $('a', li);
    const page = a && pageOf(a.href);
    if (!page || $('button.add-trip', li)) return;
    const b = element('button', '', 'add-trip');
    b.type = 'button';
    b.dataset.page = page;
    b.dataset.title = a.textContent;
    b.addEventListener('click', async () => {
      if (loadTrip().some((p) => p.page === page)) return toggleTrip(b, { page });
      try {
        const found = (await setIndex()).plates.find((p) => p.page === page);
        if (found) toggleTrip(b, fromIndex(found));
      } catch (e) {
        b.textContent = 'Not added: the index could not be read';
      }
    });
    // Beside the result's first lines, before the texts found.
    ($(':scope > .file', li) || a).after(b);
    showTripButton(b);
  }
  for (const box of all('#search-results, #search-page')) {
    new MutationObserver(() => all('li', box).forEach(wireResult)).observe(box, { childList: true, subtree: true });
  }

  // Everything that shows the lists, again: after a change here or in another tab.
  function changed() {
    tripLink();
    all('button.add-trip[data-page]').forEach(showTripButton);
    showStars();
    if (body.classList.contains('index')) showMine();
    if (body.classList.contains('trip')) showTrip();
  }
  addEventListener('storage', (e) => { if (e.key && e.key.startsWith('quorvan-')) changed(); });

  // ---- Recent plates ----

  if (body.classList.contains('plate')) {
    const b = $('button.add-trip[data-page]');
    if (b) {
      const d = b.dataset;
      const recent = loadRecent().filter((p) => p.page !== d.page);
      recent.unshift({ page: d.page, title: d.title, airport: d.airport, file: d.file });
      save('recent', recent.slice(0, 10));
    }
  }

  // ---- My airports ----

  function toggleStar(ident) {
    const starred = loadStarred();
    const at = starred.indexOf(ident);
    if (at >= 0) starred.splice(at, 1);
    else starred.push(ident);
    save('airports', starred);
    changed();
  }
  function showStars() {
    const starred = loadStarred();
    for (const b of all('button.star[data-ident]')) b.setAttribute('aria-pressed', String(starred.includes(b.dataset.ident)));
  }
  // The airport's page: its star.
  for (const b of all('button.star[data-ident]')) {
    b.hidden = false;
    b.addEventListener('click', () => toggleStar(b.dataset.ident));
  }

  // ---- The index: the airports' filter, my airports, recent plates ----

  const rows = all('#airports .airport-list > li');
  const identOf = (li) => li.id.replace(/^a-/, '');
  function showMine() {
    const starred = loadStarred();
    const mine = $('#mine'), list = $('ul', mine);
    list.textContent = '';
    for (const li of rows) {
      if (!starred.includes(identOf(li))) continue;
      const item = element('li');
      item.append($('a', li).cloneNode(true));
      list.append(item);
    }
    mine.hidden = !list.children.length;
    const recent = $('#recent'), shown = $('ol', recent);
    shown.textContent = '';
    for (const p of loadRecent()) {
      const a = element('a', p.title);
      a.href = address(p.page);
      const item = element('li');
      item.append(a, element('span', ' · ' + p.airport, 'file'));
      shown.append(item);
    }
    recent.hidden = !shown.children.length;
  }
  if (body.classList.contains('index') && rows.length) {
    for (const li of rows) {
      const label = $('.name', li).textContent + ' (' + identOf(li) + ')';
      const star = button('', () => toggleStar(identOf(li)), 'star');
      star.dataset.ident = identOf(li);
      star.setAttribute('aria-label', 'My airport: ' + label);
      li.append(star);
      // What the filter looks in: identifier, name and city.
      li.dataset.find = [...li.querySelectorAll('.ident, .name, .city')].map((s) => s.textContent).join(' ').toUpperCase();
    }
    const filter = $('#airport-filter'), count = $('#airport-count');
    filter.parentElement.hidden = false;
    // Every word typed begins or lies within the identifier, the name or the city.
    const narrow = () => {
      const words = filter.value.toUpperCase().split(/\s+/).filter(Boolean);
      let shown = 0;
      for (const li of rows) {
        li.hidden = !words.every((w) => li.dataset.find.includes(w));
        shown += !li.hidden;
      }
      count.textContent = !words.length ? '' : shown ? shown + ' of ' + rows.length + ' airports' : 'No airport holds "' + filter.value.trim() + '".';
    };
    filter.addEventListener('input', narrow);
    narrow();
    showMine();
  }

  // ---- The trip's page ----

  // Asks the set's service worker to keep the files of the trip's plates (those whose plate
  // changed since they were kept fetched again): the trip opens offline without the rest of
  // the set. Answers what it kept, or null without a worker.
  async function keepOffline(files, renew) {
    if (!('serviceWorker' in navigator) || location.protocol === 'file:' || !files.length) return null;
    const worker = (await navigator.serviceWorker.ready).active;
    if (!worker) return null;
    return new Promise((resolve) => {
      const channel = new MessageChannel();
      channel.port1.onmessage = (e) => { if (e.data && e.data.done) resolve(e.data); };
      worker.postMessage({ take: 'files', files, renew }, [channel.port2]);
    });
  }

  let shownIndex = null; // index.json as the trip's page last read it
  let keeping = 0;
  function move(at, by) {
    const trip = loadTrip();
    if (at + by < 0 || at + by >= trip.length) return;
    trip.splice(at + by, 0, trip.splice(at, 1)[0]);
    save('trip', trip);
    return at + by;
  }
  function showTrip(focus) {
    const box = $('#trip'), sheets = $('#trip-sheets');
    const index = shownIndex;
    const trip = loadTrip();
    box.textContent = '';
    sheets.textContent = '';
    const byPage = new Map(), byFile = new Map();
    for (const p of index ? index.plates : []) {
      if (p.damaged) continue;
      byPage.set(p.page, p);
      byFile.set(p.file, p);
    }
    const about = element('p', '', 'trip-about');
    box.append(about);
    if (!trip.length) {
      about.textContent = 'No plates yet: "Add to trip" on a plate\'s page, an airport\'s page or a search result puts the plate here.';
      tripLink();
      return;
    }
    const list = element('ol', '', 'trip-list');
    box.append(list);
    const printed = [];
    trip.forEach((p, at) => {
      // The plate as the set now has it: by its page, or by its file where its page moved.
      const now = index ? byPage.get(p.page) || byFile.get(p.file) : null;
      const li = element('li');
      li.dataset.page = p.page;
      const title = element('span', p.title, 'procedure');
      if (now || !index) {
        const a = element('a');
        a.href = address(now ? now.page : p.page);
        const thumb = now && now.files.find((f) => f.endsWith('_thumb.png'));
        if (thumb) {
          const img = element('img');
          img.src = address(thumb) + version(now);
          img.alt = '';
          img.width = 55;
          img.height = 64;
          a.append(img);
        }
        a.append(title);
        li.append(a);
      } else {
        li.append(title);
      }
      li.append(element('span', p.airport + ' · ' + p.file, 'file'));
      if (index && !now) {
        li.append(element('p', 'No longer in the set (effective ' + index.effective + '): this plate was removed.', 'trip-note removed'));
        li.classList.add('removed');
      } else if (now && p.sha256 && now.sha256 !== p.sha256) {
        const note = element('p', 'Changed in the set of ' + index.effective + ' since it was added to the trip. ', 'trip-note changed');
        note.append(button('Seen', () => {
          const kept = loadTrip();
          const it = kept.find((k) => k.page === p.page);
          if (it) Object.assign(it, fromIndex(now));
          save('trip', kept);
          showTrip();
        }));
        li.append(note);
        li.classList.add('changed');
      }
      const moves = element('span', '', 'moves');
      const up = button('Up', () => showTrip(['up', move(at, -1)]));
      const down = button('Down', () => showTrip(['down', move(at, 1)]));
      const remove = button('Remove', () => {
        const kept = loadTrip();
        kept.splice(at, 1);
        save('trip', kept);
        showTrip(['remove', Math.min(at, kept.length - 1)]);
      });
      up.setAttribute('aria-label', 'Up: ' + p.title);
      down.setAttribute('aria-label', 'Down: ' + p.title);
      remove.setAttribute('aria-label', 'Remove: ' + p.title);
      up.disabled = at === 0;
      down.disabled = at === trip.length - 1;
      moves.append(up, down, remove);
      li.append(moves);
      list.append(li);
      if (now) printed.push({ plate: p, now });
    });
    // Alt+Up and Alt+Down move the plate whose buttons have the focus.
    list.addEventListener('keydown', (e) => {
      if (!e.altKey || (e.key !== 'ArrowUp' && e.key !== 'ArrowDown')) return;
      const li = e.target.closest('li');
      const at = [...list.children].indexOf(li);
      if (at < 0) return;
      e.preventDefault();
      const to = move(at, e.key === 'ArrowUp' ? -1 : 1);
      if (to !== undefined) showTrip([e.target.textContent.toLowerCase(), to]);
    });
    about.textContent = trip.length + (trip.length === 1 ? ' plate' : ' plates') + ' in the order of the flight' +
      (index ? ', as the set of ' + index.effective + ' has them.' : '.') +
      ' Alt+↑ and Alt+↓ move the plate whose buttons have the focus.';
    const actions = element('p', '', 'trip-actions');
    actions.append(button('Print the trip', () => print()), ' ', button('Empty the trip', () => {
      save('trip', []);
      showTrip();
    }), ' ', element('span', '', 'trip-status'));
    $('.trip-status', actions).setAttribute('role', 'status');
    box.append(actions);
    // The sheets to print: one a plate, each with what it is and where it stands.
    printed.forEach(({ plate, now }, i) => {
      const sheet = element('section', '', 'sheet');
      // The days in force as every page of the set says them.
      const dates = 'effective ' + index.effective + (index.until ? ' until ' + index.until : '') +
        (index.cycle ? ' (cycle ' + index.cycle + ')' : '');
      sheet.append(element('p', [plate.title, now.ident ? now.airport + ' (' + now.ident + ')' : 'Other plates', now.file, dates,
        'page ' + (i + 1) + ' of ' + printed.length].join(' · '), 'sheet-head'));
      const paper = now.files.find((f) => f.endsWith('_paper.png') && !/_p\d_paper\.png$/.test(f));
      if (paper) {
        const img = element('img');
        img.src = address(paper) + version(now);
        img.alt = 'The plate ' + plate.title + ' (paper colours)';
        sheet.append(img);
      }
      sheets.append(sheet);
    });
    if (focus && focus[1] !== undefined && focus[1] >= 0) {
      const li = list.children[focus[1]];
      const b = li && (moveButton(li, focus[0]) || $('button:not([disabled])', li));
      if (b) b.focus();
    }
    tripLink();
    keepTrip(printed);
  }
  const moveButton = (li, word) => [...li.querySelectorAll('.moves button')].find((b) => !b.disabled && b.textContent.toLowerCase() === word);

  // The trip's plates kept offline: each plate's page and files, those that changed since they
  // were kept fetched again.
  async function keepTrip(printed) {
    if (!printed.length || !shownIndex) return;
    const mine = ++keeping;
    const files = [], renew = [];
    for (const { plate, now } of printed) {
      const its = [now.page].concat(now.files);
      files.push(...its);
      if (plate.kept !== now.sha256) renew.push(...its);
    }
    const done = await keepOffline(files, renew).catch(() => null);
    if (mine !== keeping) return;
    const status = $('.trip-status');
    if (!done) return;
    if (!done.failed) {
      const kept = loadTrip();
      for (const { now } of printed) {
        const it = kept.find((k) => k.page === now.page);
        if (it) it.kept = now.sha256;
      }
      save('trip', kept);
    }
    if (status) status.textContent = done.failed ? done.failed + ' of the trip\'s files could not be kept for offline use.' :
      'The trip is kept for offline use.';
  }
  if (body.classList.contains('trip')) {
    for (const p of all('.nojs')) p.hidden = true;
    $('#trip').hidden = false;
    setIndex().then((index) => { shownIndex = index; }, () => {
      const note = element('p', 'The set\'s index could not be read: the trip is shown as it was kept.', 'notice');
      $('#trip').before(note);
    }).then(() => showTrip());
  }

  tripLink();
  wirePageButtons();
  showStars();
})();
