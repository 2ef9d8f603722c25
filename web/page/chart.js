// The chart on the page: the largest 4:3 box that the viewport leaves beside or below the
// page's controls, the program's picture in it, and zoom and pan. The picture is drawn pixel
// for pixel at whole scales and by the nearest pixel at others; where a chart pixel gets less
// than a pixel of the screen, each screen pixel shows the brightest of those it covers, so that
// no one-pixel line of the plate drops out.
'use strict';
const quorvanChart = (function () {
  const kWidth = 640, kHeight = 480;
  const kPad = 8, kGap = 12;
  const kSideWidth = 240;       // the narrowest column of controls beside the chart
  const kWholeScaleKeeps = 0.95; // a whole scale is taken when it keeps this much of the width
  const kMaxPixel = 8;          // the largest zoom: a chart pixel this many CSS pixels wide
  const kSwipeStep = 24;        // CSS pixels of finger travel per scroll step
  const kDoubleTap = 350, kTapSlop = 12; // milliseconds and CSS pixels

  const $ = (id) => document.getElementById(id);
  const page = $('page'), box = $('chart'), screen = $('screen'), controls = $('controls');
  const exact = $('canvas'), small = $('small');
  const exactContext = exact.getContext('2d', { alpha: false });
  const smallContext = small.getContext('2d', { alpha: false });
  const picture = exactContext.createImageData(kWidth, kHeight);
  const pixels = new Uint32Array(picture.data.buffer);
  const brightness = new Uint16Array(kWidth * kHeight);
  let reduced = null; // { picture, pixels, columns, rows } at the small canvas's size

  let fitWidth = kWidth, fitHeight = kHeight;
  let zoom = 1, left = 0, top = 0; // the picture's size over the box's, and its offset in it
  let scrollPlate = null;          // (steps): the page's Up (< 0) and Down (> 0) for a swipe or the wheel
  let wheelScrolls = false;

  // ---- The box ----

  // The box's CSS width for a width and height available, at a whole scale of the screen's
  // pixels when one is close, and always whole screen pixels of a 4:3 shape.
  function boxWidth(width, height) {
    const ratio = devicePixelRatio || 1;
    const pixelsWide = Math.max(64, Math.min(width, height * 4 / 3)) * ratio;
    const scale = pixelsWide / kWidth, whole = Math.floor(scale);
    if (whole >= 1 && whole / scale >= kWholeScaleKeeps) return whole * kWidth / ratio;
    // Sizes the layout holds exactly (it counts in 64ths of a CSS pixel), so that no edge of the
    // picture falls inside a screen pixel and is blended.
    const exact = (pixels) => Number.isInteger(pixels / ratio * 64);
    let wide = Math.floor(pixelsWide / 4) * 4;
    for (let w = wide; w > wide - 4 * 64 && w > 0; w -= 4) {
      if (exact(w) && exact(w * 3 / 4)) { wide = w; break; }
    }
    return wide / ratio;
  }

  function layout() {
    const full = !!document.fullscreenElement;
    const pad = full ? 0 : kPad;
    const width = document.documentElement.clientWidth, height = document.documentElement.clientHeight;
    page.style.setProperty('--pad', pad + 'px');
    page.classList.remove('beside');
    // Below: the controls take the whole width and their height.
    const belowWidth = boxWidth(width - 2 * pad, height - 2 * pad - kGap - controls.offsetHeight);
    const besideWidth = boxWidth(width - 2 * pad - kGap - kSideWidth, height - 2 * pad);
    const beside = besideWidth > belowWidth;
    fitWidth = beside ? besideWidth : belowWidth;
    fitHeight = fitWidth * 3 / 4;
    page.classList.toggle('beside', beside);
    page.style.setProperty('--chart-w', fitWidth + 'px');
    page.style.setProperty('--chart-h', fitHeight + 'px');
    page.style.setProperty('--chart-x', beside ? '0px' : Math.floor((width - 2 * pad - fitWidth) / 2) + 'px');
    place();
  }

  // ---- The picture ----

  function place() {
    const w = fitWidth * zoom, h = fitHeight * zoom;
    left = Math.min(0, Math.max(fitWidth - w, left));
    top = Math.min(0, Math.max(fitHeight - h, top));
    const ratio = devicePixelRatio || 1;
    const wide = Math.round(w * ratio), high = Math.round(h * ratio);
    const useSmall = wide < kWidth;
    const shown = useSmall ? small : exact;
    exact.hidden = useSmall;
    small.hidden = !useSmall;
    shown.style.width = w + 'px';
    shown.style.height = h + 'px';
    shown.style.left = Math.round(left * ratio) / ratio + 'px';
    shown.style.top = Math.round(top * ratio) / ratio + 'px';
    if (!useSmall) {
      reduced = null;
      return;
    }
    if (!reduced || small.width !== wide || small.height !== high) {
      small.width = wide;
      small.height = high;
      reduced = {
        picture: smallContext.createImageData(wide, high),
        columns: cellStarts(wide, kWidth),
        rows: cellStarts(high, kHeight),
      };
      reduced.pixels = new Uint32Array(reduced.picture.data.buffer);
    }
    drawReduced();
  }

  // Where each of `count` cells over `size` chart pixels starts, and the end: each chart pixel
  // falls in exactly one cell.
  function cellStarts(count, size) {
    const starts = new Int32Array(count + 1);
    for (let i = 0; i <= count; ++i) starts[i] = Math.floor(i * size / count);
    return starts;
  }

  function drawReduced() {
    const columns = reduced.columns, rows = reduced.rows, out = reduced.pixels;
    const wide = columns.length - 1, high = rows.length - 1;
    for (let i = 0; i < pixels.length; ++i) {
      const p = pixels[i];
      brightness[i] = (p & 0xFF) + ((p >>> 8) & 0xFF) + ((p >>> 16) & 0xFF);
    }
    for (let cy = 0; cy < high; ++cy) {
      const y0 = rows[cy], y1 = rows[cy + 1];
      for (let cx = 0; cx < wide; ++cx) {
        const x0 = columns[cx], x1 = columns[cx + 1];
        let best = y0 * kWidth + x0;
        for (let y = y0; y < y1; ++y) {
          for (let i = y * kWidth + x0, end = y * kWidth + x1; i < end; ++i) {
            if (brightness[i] > brightness[best]) best = i;
          }
        }
        out[cy * wide + cx] = pixels[best];
      }
    }
    smallContext.putImageData(reduced.picture, 0, 0);
  }

  // The program's shown window, as RGBA bytes.
  function show(rgba) {
    picture.data.set(rgba);
    exactContext.putImageData(picture, 0, 0);
    if (reduced) drawReduced();
  }

  // ---- Zoom and pan ----

  // Zoom to `to` times the fit, keeping the chart point under (x, y) (client pixels) there.
  function zoomAbout(x, y, to) {
    const most = Math.max(1, kMaxPixel * kWidth / fitWidth);
    const next = Math.min(most, Math.max(1, to));
    const r = box.getBoundingClientRect();
    const u = (x - r.left - left) / zoom, v = (y - r.top - top) / zoom;
    left = x - r.left - u * next;
    top = y - r.top - v * next;
    zoom = next;
    place();
  }
  function fit() {
    zoom = 1;
    left = top = 0;
    place();
  }
  function panBy(dx, dy) {
    left += dx;
    top += dy;
    place();
  }

  screen.addEventListener('wheel', (e) => {
    const step = e.deltaMode === 1 ? 33 : e.deltaMode === 2 ? 400 : 1; // lines, pages to pixels
    if (e.ctrlKey && !e.altKey && !e.metaKey) {
      // Ctrl+wheel, and a touchpad's pinch, which comes as one.
      e.preventDefault();
      zoomAbout(e.clientX, e.clientY, zoom * Math.exp(-e.deltaY * step / 300));
      return;
    }
    if (!wheelScrolls || e.shiftKey || e.altKey || e.metaKey || !e.deltaY) return;
    e.preventDefault();
    wheelTravel += e.deltaY * step;
    // A notch of a mouse wheel is 100 pixels: one key.
    while (wheelTravel >= 100) { scrollPlate(1); wheelTravel -= 100; }
    while (wheelTravel <= -100) { scrollPlate(-1); wheelTravel += 100; }
  }, { passive: false });
  let wheelTravel = 0;

  // Pointers on the chart: one drags (a zoomed chart moves, one at fit scrolls the plate by
  // swipes of a finger), two pinch; a double tap or click brings the fit back.
  const pointers = new Map();
  let gesture = null, lastTap = null;
  function startGesture() {
    const p = Array.from(pointers.values());
    if (p.length === 1) {
      gesture = { kind: zoom > 1 || p[0].type === 'mouse' ? 'pan' : 'swipe', x: p[0].x, y: p[0].y, travelY: 0, moved: false };
    } else {
      const a = p[0], b = p[1];
      gesture = { kind: 'pinch', distance: Math.hypot(a.x - b.x, a.y - b.y) || 1,
        x: (a.x + b.x) / 2, y: (a.y + b.y) / 2, zoom, moved: true };
    }
  }
  screen.addEventListener('pointerdown', (e) => {
    if (e.pointerType === 'mouse' && e.button !== 0) return;
    if (pointers.size >= 2) return;
    pointers.set(e.pointerId, { x: e.clientX, y: e.clientY, type: e.pointerType, down: performance.now() });
    screen.setPointerCapture(e.pointerId);
    startGesture();
  });
  screen.addEventListener('pointermove', (e) => {
    const p = pointers.get(e.pointerId);
    if (!p || !gesture) return;
    p.x = e.clientX;
    p.y = e.clientY;
    if (gesture.kind === 'pinch') {
      const p2 = Array.from(pointers.values()), a = p2[0], b = p2[1];
      const x = (a.x + b.x) / 2, y = (a.y + b.y) / 2;
      zoomAbout(gesture.x, gesture.y, gesture.zoom * Math.hypot(a.x - b.x, a.y - b.y) / gesture.distance);
      panBy(x - gesture.x, y - gesture.y);
      gesture.x = x;
      gesture.y = y;
      return;
    }
    const dx = p.x - gesture.x, dy = p.y - gesture.y;
    if (!gesture.moved && Math.hypot(dx, dy) < kTapSlop) return;
    gesture.moved = true;
    if (gesture.kind === 'pan') {
      screen.classList.add('panning');
      panBy(dx, dy);
    } else {
      // The plate follows the finger: a swipe up shows what lies below.
      gesture.travelY += dy;
      while (gesture.travelY <= -kSwipeStep) { scrollPlate(1); gesture.travelY += kSwipeStep; }
      while (gesture.travelY >= kSwipeStep) { scrollPlate(-1); gesture.travelY -= kSwipeStep; }
    }
    gesture.x = p.x;
    gesture.y = p.y;
  });
  function pointerEnd(e) {
    const p = pointers.get(e.pointerId);
    if (!p) return;
    pointers.delete(e.pointerId);
    screen.classList.remove('panning');
    const tapped = gesture && !gesture.moved && e.type === 'pointerup' && p.type !== 'mouse';
    if (tapped) {
      const now = performance.now();
      if (lastTap && now - lastTap.at < kDoubleTap && Math.hypot(p.x - lastTap.x, p.y - lastTap.y) < 3 * kTapSlop) {
        fit();
        lastTap = null;
      } else {
        lastTap = { at: now, x: p.x, y: p.y };
      }
    }
    gesture = null;
    if (pointers.size) startGesture(); // one finger of a pinch stays: it drags on
  }
  screen.addEventListener('pointerup', pointerEnd);
  screen.addEventListener('pointercancel', pointerEnd);
  screen.addEventListener('dblclick', fit);

  addEventListener('resize', layout);
  document.addEventListener('fullscreenchange', layout);

  return {
    picture,
    show,
    layout,
    fit,
    // The page's Up and Down for swipes (and for the wheel, when `wheel` is set).
    scrollWith(handler, wheel) {
      scrollPlate = handler;
      wheelScrolls = wheel;
    },
  };
})();
