// What a plate's page does with a script: the zoom and pan of its chart, the colours
// remembered, and the texts a search found on it. The page works without it.
'use strict';
(function () {
  const $ = (selector, from) => (from || document).querySelector(selector);

  // A plate's page opened from a result: its address lists the places of the texts found,
  // #hit=x,y,width,height[,page];... in the plate's pixels (page, the text page whose picture
  // shows the text, when not every picture does). The page outlines one at a time, zoomed onto
  // with `showRect`; n and N, or the buttons, go to the next and the one before.
  function hitsIn(hash) {
    const hits = [];
    const field = hash.replace(/^#/, '').split('&').find((f) => f.startsWith('hit='));
    for (const place of field ? field.slice(4).split(';').slice(0, 100) : []) {
      if (!/^\d{1,5}(,\d{1,5}){3}(,[0-5])?$/.test(place)) continue;
      const [x, y, w, h, picture] = place.split(',').map(Number);
      // Only what lies on the picture, as far as it does.
      if (x >= 640 || y >= 751 || !w || !h) continue;
      hits.push({ x, y, w: Math.min(w, 640 - x), h: Math.min(h, 751 - y), picture: picture || 0 });
    }
    return hits;
  }
  function showHits(chart, pictures, showRect) {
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
    const steps = [button('Previous', -1), button('Next', 1)];
    bar.append(say, ...steps);
    chart.before(bar);
    const outline = document.createElement('div');
    outline.className = 'hit';
    outline.hidden = true;
    chart.appendChild(outline);
    const first = [...pictures].map((img) => ({ src: img.getAttribute('src'), alt: img.alt }));
    let hits = [], at = 0, shownPage = 1;
    // Text page `n`'s picture in place of the plate's (there is one in screen colours for each
    // page that holds text, linked from its section).
    function showPage(n) {
      const link = n > 1 && $('#page-' + n + ' a[href$="-p' + n + '.png"]');
      if (n > 1 && !link) return;
      shownPage = n;
      pictures.forEach((img, i) => {
        img.src = link ? link.getAttribute('href') : first[i].src;
        img.alt = link ? first[0].alt + ', text page ' + n : first[i].alt;
      });
    }
    function place() {
      const hit = hits[at];
      const img = [...pictures].find((i) => i.offsetWidth > 0);
      outline.hidden = !hit || !img;
      if (outline.hidden) return;
      const scale = img.offsetWidth / 640, box = chart.getBoundingClientRect(), pic = img.getBoundingClientRect();
      outline.style.left = pic.left - box.left - chart.clientLeft + chart.scrollLeft + hit.x * scale + 'px';
      outline.style.top = pic.top - box.top - chart.clientTop + chart.scrollTop + hit.y * scale + 'px';
      outline.style.width = hit.w * scale + 'px';
      outline.style.height = hit.h * scale + 'px';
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
      for (const b of steps) b.hidden = hits.length < 2;
      if (!hits.length) {
        if (shownPage !== 1) showPage(1);
        place();
        return;
      }
      go(0);
      const view = bar.getBoundingClientRect();
      if (view.top < 0 || chart.getBoundingClientRect().bottom > innerHeight) scrollBy(0, view.top);
    }
    new ResizeObserver(place).observe(chart);
    for (const img of pictures) new ResizeObserver(place).observe(img);
    window.addEventListener('hashchange', read);
    document.addEventListener('keydown', (e) => {
      if (!hits.length || e.ctrlKey || e.metaKey || e.altKey || e.target.closest('input, select, textarea, [contenteditable]')) return;
      if (e.key === 'n' || e.key === 'N') {
        go(at + (e.key === 'n' ? 1 : -1));
        e.preventDefault();
      }
    });
    read();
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
    // Zooms onto a rectangle of the plate (x, y, width, height in its pixels) and scrolls it to
    // the middle of the box: the largest whole zoom, up to 3 (enough to read, with the plate
    // about it in view), at which it takes at most 60 % of the box either way, but never less
    // than pixel for pixel or the zoom the page opened at.
    function showRect(x, y, w, h) {
      const room = Math.min(chart.clientWidth * 0.6 / Math.max(1, w), chart.clientHeight * 0.6 / Math.max(1, h));
      zoomTo(Math.max(1, wholeZoom(), Math.min(3, Math.floor(room))), 0, 0);
      const shown = [...pictures].find((img) => img.offsetWidth > 0) || pictures[0];
      const box = chart.getBoundingClientRect(), at = shown.getBoundingClientRect();
      chart.scrollLeft += at.left - box.left + (x + w / 2) * zoom - chart.clientWidth / 2;
      chart.scrollTop += at.top - box.top + (y + h / 2) * zoom - chart.clientHeight / 2;
    }
    zoomTo(wholeZoom(), 0, 0);
    showHits(chart, pictures, showRect);
  }
})();
