// What a plate's page does with a script: the chart fitted whole into the box under the bar,
// its zoom and pan (buttons, keys, the wheel, a drag, a pinch), full screen, the colours kept
// for day and for night, what changed laid over it, the menu of a phone, and the texts a search
// found on it. The page works without it.
'use strict';
(function () {
  const $ = (selector, from) => (from || document).querySelector(selector);
  const html = document.documentElement;
  const stage = $('.stage'), chart = $('.chart'), layer = $('.plate-layer');
  if (!chart || !layer) return;
  const kept = (store, key) => { try { return store.getItem(key); } catch (e) { return null; } };
  const keep = (store, key, value) => { try { store.setItem(key, value); } catch (e) { /* not kept */ } };
  // Typing in a field or choosing in a list is not a command to the chart.
  const typing = (e) => e.ctrlKey || e.metaKey || e.altKey || e.target.closest('input, select, textarea, [contenteditable]');

  // ---- Colours ----

  // The chart's palette, kept apart for the light page and the dark one: at night the night
  // colours until the reader chooses others, by day the set's own.
  const palettes = ['screen', 'paper', 'night'];
  const setPalette = html.dataset.palette;
  const dark = () => html.dataset.theme === 'dark';
  const paletteKey = () => (dark() ? 'quorvan-palette-night' : 'quorvan-palette');
  const radios = document.querySelectorAll('input[name="palette"]');
  function showPalette(name) {
    html.dataset.palette = name;
    for (const r of radios) r.checked = r.value === name;
  }
  function showKeptPalette() {
    const chosen = kept(localStorage, paletteKey());
    showPalette(palettes.includes(chosen) ? chosen : dark() ? 'night' : setPalette);
  }
  for (const r of radios) {
    r.addEventListener('change', () => {
      showPalette(r.value);
      keep(localStorage, paletteKey(), r.value);
    });
  }
  document.addEventListener('quorvan-theme', showKeptPalette);
  showKeptPalette();

  // ---- The box under the bar ----

  const pictures = layer.querySelectorAll('img:not(.changes)');
  const plateWidth = Number(pictures[0].getAttribute('width')), plateRows = Number(pictures[0].getAttribute('height'));
  const inFullScreen = () => document.fullscreenElement === stage;
  // The box takes what the window has below the bar, so that the whole plate shows on arrival.
  function sizeBox() {
    if (inFullScreen()) return;
    const top = stage.getBoundingClientRect().top + scrollY;
    stage.style.setProperty('--box', Math.max(240, Math.floor(innerHeight - top)) + 'px');
  }

  // ---- Zoom and pan ----

  // The plate's layer: its pictures, what changed and the outline of a text found, one size,
  // at (x, y) of the box. `fitted` while it shows the whole plate as it opened, which it keeps
  // when the box changes size.
  let zoom = 1, x = 0, y = 0, fitted = true;
  const level = $('.zoom-level');
  const zoomBar = $('.zoom');
  if (zoomBar) zoomBar.hidden = false;
  const boxWidth = () => chart.clientWidth, boxHeight = () => chart.clientHeight;
  // The largest zoom that shows all the plate's rows and columns in the box.
  const fitZoom = () => Math.max(0.05, Math.min(boxWidth() / plateWidth, boxHeight() / plateRows));
  const lowest = () => Math.min(0.25, fitZoom()), highest = 16;
  function show() {
    layer.style.width = plateWidth * zoom + 'px';
    layer.style.height = plateRows * zoom + 'px';
    // On whole pixels of the window (the box itself may not be, under a bar of any height), so
    // that a whole zoom shows each pixel of the plate as a square of the screen's.
    const r = chart.getBoundingClientRect();
    const atX = r.left + chart.clientLeft, atY = r.top + chart.clientTop;
    layer.style.left = Math.round(atX + x) - atX + 'px';
    layer.style.top = Math.round(atY + y) - atY + 'px';
    // Below one, nearest-neighbour would drop rows and columns of thin lines.
    layer.classList.toggle('smooth', zoom < 1);
    if (level) level.textContent = Math.round(zoom * 100) + ' %';
    chart.dataset.zoom = String(zoom);
  }
  // A drag or a pinch may take the plate almost out of the box, but never wholly: this much of
  // it stays in view either way.
  function keepInView() {
    const w = plateWidth * zoom, h = plateRows * zoom;
    const leftX = Math.min(64, w, boxWidth()), leftY = Math.min(64, h, boxHeight());
    x = Math.min(boxWidth() - leftX, Math.max(leftX - w, x));
    y = Math.min(boxHeight() - leftY, Math.max(leftY - h, y));
  }
  // The wheel and the arrow keys move a plate larger than the box no further than its edges.
  function keepFilled() {
    const w = plateWidth * zoom, h = plateRows * zoom;
    if (w > boxWidth()) x = Math.min(0, Math.max(boxWidth() - w, x));
    if (h > boxHeight()) y = Math.min(0, Math.max(boxHeight() - h, y));
  }
  function fit() {
    zoom = fitZoom();
    x = (boxWidth() - plateWidth * zoom) / 2;
    y = (boxHeight() - plateRows * zoom) / 2;
    fitted = true;
    show();
  }
  // Zooms to `wanted`, the plate's point under (bx, by) of the box (its middle when not given)
  // staying there.
  function zoomTo(wanted, bx, by) {
    if (bx === undefined) { bx = boxWidth() / 2; by = boxHeight() / 2; }
    const u = (bx - x) / zoom, v = (by - y) / zoom;
    zoom = Math.max(lowest(), Math.min(highest, wanted));
    x = bx - u * zoom;
    y = by - v * zoom;
    fitted = false;
    keepInView();
    show();
  }
  function panBy(dx, dy, filled) {
    x += dx;
    y += dy;
    fitted = false;
    if (filled) keepFilled(); else keepInView();
    show();
  }
  const steps = [0.25, 0.5, 0.75, 1, 1.5, 2, 3, 4, 6, 8, 12, 16];
  const stepFrom = (z, up) => (up ? steps.find((s) => s > z + 1e-9) : [...steps].reverse().find((s) => s < z - 1e-9)) || z;
  // A point of the box from one of the window.
  function inBox(clientX, clientY) {
    const r = chart.getBoundingClientRect();
    return [clientX - r.left - chart.clientLeft, clientY - r.top - chart.clientTop];
  }
  // Where the mouse is over the box, for + and -; none when it is elsewhere.
  let pointerAt = null;
  const zoomStep = (up) => zoomTo(stepFrom(zoom, up), ...(pointerAt || []));

  if (zoomBar) {
    zoomBar.addEventListener('click', (e) => {
      const what = e.target.dataset && e.target.dataset.zoom;
      if (what === 'in') zoomTo(stepFrom(zoom, true));
      else if (what === 'out') zoomTo(stepFrom(zoom, false));
      else if (what === 'fit') fit();
      else if (what === '1') zoomTo(1);
    });
  }
  chart.addEventListener('wheel', (e) => {
    const unit = e.deltaMode === 1 ? 16 : e.deltaMode === 2 ? boxHeight() : 1;
    if (e.ctrlKey) {
      // Ctrl and the wheel, and a touchpad's pinch, zoom about the pointer.
      e.preventDefault();
      zoomTo(zoom * Math.exp(-e.deltaY * unit / 300), ...inBox(e.clientX, e.clientY));
      return;
    }
    // The wheel moves a plate larger than the box; else the page scrolls.
    let dx = e.deltaX * unit, dy = e.deltaY * unit;
    if (e.shiftKey && !dx) [dx, dy] = [dy, 0];
    const wider = plateWidth * zoom > boxWidth() + 0.5, taller = plateRows * zoom > boxHeight() + 0.5;
    if (!(dx && wider) && !(dy && taller)) return;
    e.preventDefault();
    panBy(wider ? -dx : 0, taller ? -dy : 0, true);
  }, { passive: false });

  // A drag and one finger move the plate by as much as they move; two fingers pinch, the point
  // between them staying under them; a double click or a double tap fits the plate again.
  const pointers = new Map();
  let pinch = null, lastTap = null;
  function startPinch() {
    const [a, b] = [...pointers.values()];
    const [mx, my] = inBox((a.x + b.x) / 2, (a.y + b.y) / 2);
    pinch = { distance: Math.max(1, Math.hypot(a.x - b.x, a.y - b.y)), zoom, u: (mx - x) / zoom, v: (my - y) / zoom };
  }
  chart.addEventListener('dragstart', (e) => e.preventDefault());
  chart.addEventListener('pointerdown', (e) => {
    if (e.pointerType === 'mouse' && e.button !== 0) return;
    chart.setPointerCapture(e.pointerId);
    chart.focus({ preventScroll: true });
    pointers.set(e.pointerId, { x: e.clientX, y: e.clientY, fromX: e.clientX, fromY: e.clientY, pinched: false });
    if (pointers.size === 2) {
      for (const p of pointers.values()) p.pinched = true;
      startPinch();
    }
    e.preventDefault();
  });
  chart.addEventListener('pointermove', (e) => {
    if (e.pointerType === 'mouse') pointerAt = inBox(e.clientX, e.clientY);
    const before = pointers.get(e.pointerId);
    if (!before) return;
    const dx = e.clientX - before.x, dy = e.clientY - before.y;
    before.x = e.clientX;
    before.y = e.clientY;
    if (pinch && pointers.size === 2) {
      const [a, b] = [...pointers.values()];
      const [mx, my] = inBox((a.x + b.x) / 2, (a.y + b.y) / 2);
      zoom = Math.max(lowest(), Math.min(highest, pinch.zoom * Math.hypot(a.x - b.x, a.y - b.y) / pinch.distance));
      x = mx - pinch.u * zoom;
      y = my - pinch.v * zoom;
      fitted = false;
      keepInView();
      show();
    } else if (pointers.size === 1 && (dx || dy)) {
      panBy(dx, dy, false);
    }
  });
  chart.addEventListener('pointerleave', (e) => { if (e.pointerType === 'mouse' && !pointers.size) pointerAt = null; });
  function lift(e) {
    const was = pointers.get(e.pointerId);
    pointers.delete(e.pointerId);
    if (pointers.size < 2) pinch = null;
    if (!was || e.type !== 'pointerup' || e.pointerType !== 'touch') return;
    if (was.pinched || Math.hypot(e.clientX - was.fromX, e.clientY - was.fromY) > 10) { lastTap = null; return; }
    if (lastTap && e.timeStamp - lastTap.at < 400 && Math.hypot(e.clientX - lastTap.x, e.clientY - lastTap.y) < 40) {
      lastTap = null;
      fit();
    } else {
      lastTap = { at: e.timeStamp, x: e.clientX, y: e.clientY };
    }
  }
  chart.addEventListener('pointerup', lift);
  chart.addEventListener('pointercancel', lift);
  chart.addEventListener('dblclick', (e) => { e.preventDefault(); fit(); });

  // ---- Full screen: the plate alone ----

  const fullScreenButton = $('button[data-view="fullscreen"]'), leave = $('.stage .leave');
  function toggleFullScreen() {
    if (inFullScreen()) document.exitFullscreen().catch(() => {});
    else if (stage.requestFullscreen) stage.requestFullscreen().catch(() => {});
  }
  if (stage.requestFullscreen && fullScreenButton) {
    fullScreenButton.hidden = false;
    fullScreenButton.addEventListener('click', toggleFullScreen);
    leave.addEventListener('click', toggleFullScreen);
  }
  document.addEventListener('fullscreenchange', () => {
    leave.hidden = !inFullScreen();
    if (fullScreenButton) fullScreenButton.setAttribute('aria-pressed', String(inFullScreen()));
    sizeBox();
    fit();
  });

  // ---- Keys ----

  // f full screen, 0 the whole plate, + and - zoom (about the mouse); on the chart, the arrows move it.
  document.addEventListener('keydown', (e) => {
    if (typing(e)) return;
    const step = 40;
    const moves = { ArrowLeft: [step, 0], ArrowRight: [-step, 0], ArrowUp: [0, step], ArrowDown: [0, -step] };
    if (e.key === 'f' || e.key === 'F') toggleFullScreen();
    else if (e.key === '0') fit();
    else if (e.key === '+' || e.key === '=') zoomStep(true);
    else if (e.key === '-') zoomStep(false);
    else if (moves[e.key] && e.target === chart) panBy(...moves[e.key], true);
    else return;
    e.preventDefault();
  });

  // ---- Print ----

  // The sheets of a SID/STAR plate's text pages are fetched once the page has come, so that
  // printing, which takes what is there when it begins, finds them (and offline too).
  const sheets = document.querySelectorAll('.sheet img[loading="lazy"]');
  const fetchSheets = () => { for (const img of sheets) img.loading = 'eager'; };
  window.addEventListener('beforeprint', fetchSheets);
  window.addEventListener('load', () => (window.requestIdleCallback || setTimeout)(fetchSheets));
  const printButton = $('button[data-view="print"]');
  if (printButton) {
    printButton.hidden = false;
    printButton.addEventListener('click', () => window.print());
  }

  // ---- A phone's menu ----

  // On a narrow screen the controls fold under the menu button, over the chart when open.
  const menu = $('.bar .menu'), controls = $('#plate-controls');
  if (menu && controls) {
    menu.hidden = false;
    const open = (yes) => {
      menu.setAttribute('aria-expanded', String(yes));
      controls.classList.toggle('open', yes);
    };
    menu.addEventListener('click', () => open(menu.getAttribute('aria-expanded') !== 'true'));
    document.addEventListener('keydown', (e) => {
      if (e.key === 'Escape' && menu.getAttribute('aria-expanded') === 'true' && !e.target.closest('input')) {
        open(false);
        menu.focus();
      }
    });
    document.addEventListener('pointerdown', (e) => {
      if (!e.target.closest('.bar')) open(false);
    });
  }

  // ---- Text pages, and what changed on them ----

  // A SID/STAR plate's text page `n` shows in place of the plate's first (there is a picture of
  // each page that holds text, in the screen's and the paper's colours; the night shows the
  // screen's). What changed shows over the page shown, when asked and where it changed.
  const first = [...pictures].map((img) => ({ src: img.getAttribute('src'), alt: img.alt }));
  // Its address ends in the version of the plate's bytes, the same for each of its pictures.
  const [, base, version] = /^(.*)\.png(\?.*)?$/.exec(first[0].src);
  let shownPage = 1;
  function showPage(n) {
    if (n !== 1 && !$('#page-' + n + ' a[href$="_p' + n + '.png"]')) return;
    shownPage = n;
    pictures.forEach((img, i) => {
      img.src = n === 1 ? first[i].src : base + '_p' + n + (img.classList.contains('paper') ? '_paper' : '') + '.png' + (version || '');
      img.alt = n === 1 ? first[i].alt : first[i].alt + ', text page ' + n;
    });
    showChanges();
  }
  const changesSwitch = $('#show-changes');
  const changeLayers = layer.querySelectorAll('img.changes');
  const changesKey = 'quorvan-show-changes';
  function showChanges() {
    const on = !!changesSwitch && changesSwitch.checked;
    for (const img of changeLayers) img.hidden = !on || Number(img.dataset.page) !== shownPage;
  }
  if (changesSwitch) {
    changesSwitch.closest('label').hidden = false;
    // Off at first, then as the reader left it while the browser's tab lives.
    changesSwitch.checked = kept(sessionStorage, changesKey) === 'on';
    changesSwitch.addEventListener('change', () => {
      keep(sessionStorage, changesKey, changesSwitch.checked ? 'on' : 'off');
      showChanges();
    });
    showChanges();
  }

  // ---- The texts a search found ----

  // A plate's page opened from a result: its address lists the places of the texts found,
  // #hit=x,y,width,height[,page];... in the plate's pixels (page, the text page whose picture
  // shows the text, when not every picture does). The page outlines one at a time, zoomed onto
  // with `showRect`; n and N, or the buttons, go to the next and the one before.
  function hitsIn(hash) {
    const hits = [];
    const field = hash.replace(/^#/, '').split('&').find((f) => f.startsWith('hit='));
    for (const place of field ? field.slice(4).split(';').slice(0, 100) : []) {
      if (!/^\d{1,5}(,\d{1,5}){3}(,[0-5])?$/.test(place)) continue;
      const [hx, hy, w, h, picture] = place.split(',').map(Number);
      // Only what lies on the picture, as far as it does.
      if (hx >= plateWidth || hy >= plateRows || !w || !h) continue;
      hits.push({ x: hx, y: hy, w: Math.min(w, plateWidth - hx), h: Math.min(h, plateRows - hy), picture: picture || 0 });
    }
    return hits;
  }
  // Zooms onto a rectangle of the plate (x, y, width, height in its pixels) and puts it in the
  // middle of the box: the largest whole zoom, up to 3 (enough to read, with the plate about it
  // in view), at which it takes at most 60 % of the box either way, but never less than pixel
  // for pixel or the zoom that shows the whole plate.
  function showRect(rx, ry, w, h) {
    const room = Math.min(boxWidth() * 0.6 / Math.max(1, w), boxHeight() * 0.6 / Math.max(1, h));
    zoom = Math.max(1, fitZoom(), Math.min(3, Math.floor(room)));
    x = boxWidth() / 2 - (rx + w / 2) * zoom;
    y = boxHeight() / 2 - (ry + h / 2) * zoom;
    fitted = false;
    keepInView();
    show();
  }
  function showHits() {
    const bar = document.createElement('div');
    bar.className = 'hits';
    bar.hidden = true;
    const say = document.createElement('span');
    say.setAttribute('role', 'status');
    const button = (text, step) => {
      const b = document.createElement('button');
      b.type = 'button';
      b.textContent = text;
      b.addEventListener('click', () => go(at + step));
      return b;
    };
    const hitSteps = [button('Previous', -1), button('Next', 1)];
    bar.append(say, ...hitSteps);
    ($('header.bar') || stage).append(bar);
    // In the plate's pixels, as parts of the layer: it follows every zoom and move.
    const outline = document.createElement('div');
    outline.className = 'hit';
    outline.hidden = true;
    layer.appendChild(outline);
    let hits = [], at = 0;
    function place() {
      const hit = hits[at];
      outline.hidden = !hit;
      if (!hit) return;
      outline.style.left = hit.x / plateWidth * 100 + '%';
      outline.style.top = hit.y / plateRows * 100 + '%';
      outline.style.width = hit.w / plateWidth * 100 + '%';
      outline.style.height = hit.h / plateRows * 100 + '%';
    }
    function go(n) {
      if (!hits.length) return;
      at = (n + hits.length) % hits.length;
      const hit = hits[at];
      if (hit.picture && hit.picture !== shownPage) showPage(hit.picture);
      say.textContent = 'Found ' + (at + 1) + ' of ' + hits.length + (shownPage > 1 ? ', text page ' + shownPage : '') +
        (hits.length > 1 ? ' (n, N)' : '');
      showRect(hit.x, hit.y, hit.w, hit.h);
      place();
    }
    function read() {
      hits = hitsIn(location.hash);
      bar.hidden = !hits.length;
      for (const b of hitSteps) b.hidden = hits.length < 2;
      if (!hits.length) {
        if (shownPage !== 1) showPage(1);
        place();
        return;
      }
      go(0);
      if (stage.getBoundingClientRect().top < 0) scrollTo(0, 0);
    }
    window.addEventListener('hashchange', read);
    document.addEventListener('keydown', (e) => {
      if (!hits.length || typing(e)) return;
      if (e.key === 'n' || e.key === 'N') {
        go(at + (e.key === 'n' ? 1 : -1));
        e.preventDefault();
      }
    });
    read();
  }

  // ---- On arrival ----

  html.classList.add('charted');
  sizeBox();
  fit();
  new ResizeObserver(() => {
    sizeBox();
    if (fitted) fit(); else { keepInView(); show(); }
  }).observe(chart);
  // The bar grows when the notice of a newer set or a search's hits show: the box gives way.
  const bar = $('header.bar');
  if (bar) new ResizeObserver(sizeBox).observe(bar);
  window.addEventListener('resize', sizeBox);
  showHits();
})();
