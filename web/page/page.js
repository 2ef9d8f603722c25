// The page around the program: starts plate-viewer or plate-editor in the module, gives it the
// page's keys, buttons and gestures, keeps the address on the plate shown, says why a program
// ended and starts it again in place, asks before a page holding unsaved drawing is left and
// keeps that drawing when it is, and works offline through its service worker.
'use strict';
(function () {
  const params = new URLSearchParams(location.search);
  // A published chart set's viewer has no editor (chart_set.js).
  const program = !quorvanChartSet && params.get('program') === 'editor' ? 'editor' : 'viewer';
  const programName = 'plate-' + program;
  const start = window.quorvanStart; // index.html's early fetches of the module and the plates
  // The keyboard's own repeat, as a PC keyboard starts up: after half a second, 10.9 keys a second.
  const kRepeatDelay = 500, kRepeatEvery = 1000 / 10.9;

  const $ = (id) => document.getElementById(id);
  const screen = $('screen'), statusLine = $('status'), keyboardInput = $('keyboard-input');

  let running = false;
  let parked = null;        // the program's wait: { what, wakeUp }
  let messages = [];        // what the program wrote on standard error
  let opened = null;        // the plate file the program opened last: { name, plate }
  let plateShown = false;   // the viewer shows a plate (it opened one since its file select)
  let leaving = false;
  const kWaitForKey = 0, kWaitForFrame = 1;

  function say(text, problem) {
    statusLine.textContent = text;
    statusLine.classList.toggle('problem', !!problem);
  }
  // Text from the address as the page shows it: a bidirectional control in it shown as
  // "\u202E" rather than turning what follows around.
  const plain = (text) => String(text).replace(/[\u202A-\u202E\u2066-\u2069]/g,
    (c) => '\\u' + c.charCodeAt(0).toString(16).toUpperCase());
  // The window's title: the plate shown, if any, and the program.
  function showTitle(plate) {
    document.title = (plate ? plain(plate) + ' – ' : '') + programName + ' – Quorvan';
  }

  // ---- The program's waits, keys and picture ----

  function wake() {
    const p = parked;
    parked = null;
    if (p) p.wakeUp();
  }
  Module.quorvanPark = function (what, wakeUp) {
    parked = { what, wakeUp };
    if (what === kWaitForKey) {
      showTextPage();
      if (Module.quorvanFirstKeyWait === undefined) {
        // From the request of the page to the first picture the program waits on.
        Module.quorvanFirstKeyWait = performance.now();
        setTimeout(startWorker, 0);
      }
    }
    if (what === kWaitForFrame) requestAnimationFrame(wake);
  };
  // True while the program waits for a key with none queued: what it shows is what it has.
  Module.quorvanWaitingForKey = () => running && parked !== null && parked.what === kWaitForKey;
  Module.quorvanShow = (rgba) => quorvanChart.show(rgba);

  // Strings for the module's calls, in buffers of its own. (ccall would answer with a promise
  // while the program waits.)
  const cStrings = [];
  function cString(text, which) {
    if (!cStrings.length) cStrings.push(Module._malloc(256), Module._malloc(256));
    stringToUTF8(text.slice(0, 60), cStrings[which], 256);
    return cStrings[which];
  }

  // A key by its KeyboardEvent names; true when the program took it.
  function sendKey(key, code, modifiers) {
    if (!running) return false;
    const use = Module._quorvan_key(cString(key, 0), cString(code || '', 1), modifiers || 0);
    if (use === 2) { toggleFullScreen(); return true; }
    if (use === 1 && parked && parked.what === kWaitForKey) wake();
    return use !== 0;
  }
  function modifiersOf(e) {
    return (e.shiftKey ? 1 : 0) | (e.ctrlKey ? 2 : 0) | (e.altKey ? 4 : 0) | (e.metaKey ? 8 : 0) |
      (e.getModifierState && e.getModifierState('AltGraph') ? 16 : 0);
  }
  const functionKey = /^F([1-9]|10)$/;
  // Ctrl+M is no key of either program: it leaves the chart for the first button, and comes back.
  const isWayOut = (e) => e.ctrlKey && !e.altKey && !e.metaKey && !e.shiftKey && (e.key === 'm' || e.key === 'M');
  window.addEventListener('keydown', (e) => {
    if (e.isComposing || document.querySelector('dialog[open]')) return;
    if (isWayOut(e)) {
      e.preventDefault();
      if (document.activeElement === screen) $('keys').querySelector('button').focus();
      else focusChart();
      return;
    }
    // The page's own controls keep their keys; the function keys are the program's everywhere.
    const onControl = e.target !== screen && e.target !== document.body && e.target !== keyboardInput;
    if (onControl && !functionKey.test(e.key)) return;
    if (e.target === keyboardInput && e.key.length === 1) return; // comes as input
    if (sendKey(e.key, e.code, modifiersOf(e))) e.preventDefault();
  });
  // The on-screen keyboard of a phone types into a hidden field.
  keyboardInput.addEventListener('input', () => {
    for (const c of keyboardInput.value) sendKey(c, '', 0);
    keyboardInput.value = '';
  });
  function focusChart() { screen.focus({ preventScroll: true }); }
  screen.addEventListener('pointerdown', focusChart);
  quorvanChart.scrollWith((steps) => sendKey(steps > 0 ? 'ArrowDown' : 'ArrowUp'), program === 'viewer');

  // ---- Buttons ----

  const viewerButtons = [
    ['Next file', ' '], ['Show', 'Enter'], ['Back', 'Escape'], ['Up', 'ArrowUp', { repeats: true }],
    ['Down', 'ArrowDown', { repeats: true }], ['Top', 'Home'], ['Bottom', 'End'], ['text-pages'],
  ];
  const editorButtons = [
    ['F1', 'F1'], ['F2', 'F2'], ['F3', 'F3'], ['F4', 'F4'], ['F5', 'F5'], ['F6', 'F6'], ['F7', 'F7'],
    ['F8', 'F8'], ['F9', 'F9'], ['F10', 'F10'], ['Esc', 'Escape'],
    ['←', 'ArrowLeft', { name: 'Left', repeats: true }], ['↑', 'ArrowUp', { name: 'Up', repeats: true }],
    ['↓', 'ArrowDown', { name: 'Down', repeats: true }], ['→', 'ArrowRight', { name: 'Right', repeats: true }],
    ['Enter', 'Enter'], ['Backspace', 'Backspace'], ['keyboard'],
  ];
  let repeat = null;
  function stopRepeat() {
    if (repeat) clearTimeout(repeat.timer);
    repeat = null;
  }
  function keyButton(label, key, how) {
    const b = document.createElement('button');
    b.type = 'button';
    b.textContent = label;
    b.dataset.key = key;
    if (how.name) b.setAttribute('aria-label', how.name);
    if (how.page) b.setAttribute('aria-describedby', 'text-page');
    // Pressed by a pointer, the key goes at once, and the focus stays where it was: on the
    // chart, or in the field of the on-screen keyboard, which stays up.
    b.addEventListener('pointerdown', (e) => {
      if (e.pointerType === 'mouse' && e.button !== 0) return;
      e.preventDefault();
      stopRepeat();
      sendKey(key);
      if (!how.repeats) return;
      b.setPointerCapture(e.pointerId);
      const again = () => { sendKey(key); repeat.timer = setTimeout(again, kRepeatEvery); };
      repeat = { timer: setTimeout(again, kRepeatDelay) };
    });
    for (const end of ['pointerup', 'pointercancel', 'lostpointercapture']) b.addEventListener(end, stopRepeat);
    b.addEventListener('contextmenu', (e) => e.preventDefault()); // a long press is a held key
    // Enter or Space on a focused button.
    b.addEventListener('click', (e) => { if (e.detail === 0) sendKey(key); });
    return b;
  }
  for (const row of program === 'editor' ? editorButtons : viewerButtons) {
    const label = row[0], key = row[1], how = row[2];
    if (label === 'text-pages') {
      // PgDn, the page shown, PgUp: kept together on one line.
      const pager = document.createElement('span');
      pager.className = 'pager';
      const caption = document.createElement('span');
      caption.id = 'text-page';
      caption.textContent = 'Text pages';
      pager.append(keyButton('‹', 'PageDown', { name: 'Previous text page', page: true }), caption,
        keyButton('›', 'PageUp', { name: 'Next text page', page: true }));
      $('keys').appendChild(pager);
    } else if (label === 'keyboard') {
      const b = document.createElement('button');
      b.type = 'button';
      b.textContent = 'Keyboard';
      b.setAttribute('aria-label', 'On-screen keyboard');
      b.addEventListener('pointerdown', (e) => e.preventDefault());
      b.addEventListener('click', () => {
        if (document.activeElement === keyboardInput) focusChart();
        else keyboardInput.focus({ preventScroll: true });
      });
      $('keys').appendChild(b);
    } else {
      $('keys').appendChild(keyButton(label, key, how || {}));
    }
  }
  $('program-name').textContent = programName;
  showTitle(null);
  const other = program === 'editor' ? 'viewer' : 'editor';
  $('other-program').href = '?program=' + other;
  $('other-program').textContent = 'plate-' + other;
  screen.setAttribute('aria-label', programName + "'s screen");
  quorvanChart.layout();

  function setKeysUsable(usable) {
    for (const b of $('keys').querySelectorAll('button')) b.setAttribute('aria-disabled', usable ? 'false' : 'true');
  }

  // "Text page 2 of 5" while the viewer shows a SID/STAR plate.
  function showTextPage() {
    const caption = $('text-page');
    if (!caption) return;
    const page = running && plateShown ? Module._quorvan_text_page() : 0;
    const text = page ? 'Text page ' + page + ' of ' + Module._quorvan_text_page_count() : 'Text pages';
    if (caption.textContent !== text) caption.textContent = text;
  }

  $('fit').addEventListener('click', quorvanChart.fit);
  const keysPanel = $('keys-panel');
  $(program === 'editor' ? 'keys-viewer' : 'keys-editor').remove();
  $('show-keys').addEventListener('click', () => keysPanel.showModal());
  $('close-keys').addEventListener('click', () => keysPanel.close());
  function toggleFullScreen() {
    if (document.fullscreenElement) document.exitFullscreen();
    else if (document.documentElement.requestFullscreen) document.documentElement.requestFullscreen().catch(() => {});
  }
  $('full-screen').addEventListener('click', toggleFullScreen);

  // ---- A chart set's viewer ----

  // The set's plates are its folder: no other program, no files of the reader's, and Esc at
  // the file select goes back to the set's pages.
  let firstSetPlate = null;
  if (quorvanChartSet) {
    $('other-program').remove();
    $('select-esc').textContent = 'back to the pages of the chart set';
    const files = $('files');
    const back = document.createElement('p');
    back.id = 'set-back';
    back.className = 'hint';
    const link = document.createElement('a');
    link.href = '../index.html';
    link.textContent = 'the chart set';
    back.append('The file select lists the plates of ', link, ' in the order of its index; Esc there goes back to its pages.');
    files.hidden = true;
    files.after(back);
  }
  Module.quorvanFetchSetPlate = (name, wakeUp) => (quorvanChartSet ? quorvanChartSet.fetchPlate(name, wakeUp, say) : wakeUp(1));

  // ---- Files ----

  const isShortName = (name) => Module._quorvan_is_short_name(cString(name, 0)) === 1;
  quorvanFolder.use({ say, isShortName });
  async function addFiles(files) {
    if (quorvanChartSet) return; // read-only
    const result = await quorvanFolder.add(files), added = result.added, refused = result.refused;
    const parts = [];
    if (added.length) {
      const what = added.length === 1 ? added[0] + ' added' : added.length + ' plate files added';
      let when = '';
      if (running && added.includes('user.shp')) when = ': ' + programName + ' reads user.shp when it starts again';
      else if (running) when = ': ' + programName + ' lists ' + (added.length === 1 ? 'it' : 'them') + ' from its next file select';
      parts.push(what + when + '.');
    }
    if (refused.length === 1) parts.push(refused[0]);
    else if (refused.length) parts.push(refused.length + ' files refused; the first: ' + refused[0]);
    say(parts.join(' '), refused.length > 0);
  }
  $('file-input').addEventListener('change', (e) => { addFiles(Array.from(e.target.files)); e.target.value = ''; });
  addEventListener('dragover', (e) => { e.preventDefault(); document.body.classList.add('dragging'); });
  addEventListener('dragleave', () => document.body.classList.remove('dragging'));
  addEventListener('drop', (e) => {
    e.preventDefault();
    document.body.classList.remove('dragging');
    if (e.dataTransfer && e.dataTransfer.files.length) addFiles(Array.from(e.dataTransfer.files));
  });

  // ---- The address follows the plate ----

  function showInAddress(plate) {
    // A chart set's plate by its address in the site, as its page links it.
    if (plate && quorvanChartSet) plate = quorvanChartSet.addressOf(plate) || plate;
    const query = '?program=' + program + (plate ? '&plate=' + encodeURIComponent(plate) : '');
    if (location.search !== query) history.replaceState(null, '', query);
  }
  let givenName = null;     // the name of a plate fetched from the site, which the program opens as <PLATE>
  Module.quorvanFileOpened = function (name) {
    if (name === '<PLATE>') showTitle(givenName);
    if (!/\.KDR$/i.test(name)) return; // user.shp, or the plate fetched
    opened = { name, plate: quorvanFolder.holdsPlate(name) };
    plateShown = true;
    showInAddress(name);
    showTitle(name.split('/').pop());
  };
  Module.quorvanFolderListed = function () {
    plateShown = false;
    if (program === 'viewer') showInAddress(null);
    showTitle(null);
  };
  Module.quorvanFolderChanged = function (name) {
    quorvanFolder.keep();
    quorvanFolder.show();
    if (leaving) return;
    quorvanFolder.askToKeepForGood();
    // A plate the editor saved under a name of the user's is the one it holds now.
    if (!/^UNSAVED[1-9]\.KDR$/.test(name)) showInAddress(name);
  };

  // ---- Start and end ----

  Module.instantiateWasm = function (imports, receive) {
    start.module.then((m) => WebAssembly.instantiate(m, imports)).then((instance) => receive(instance), (err) => {
      say('The program could not be loaded (' + err.message + '). Reload the page to try again.', true);
    });
    return {};
  };
  Module.print = (text) => console.log(text);
  Module.printErr = (text) => { messages.push(text); console.warn(text); };
  // The folder is read from IndexedDB while the module compiles: as soon as this script has
  // run, the file system is there, and the runtime waits for the folder.
  Promise.resolve().then(() => {
    addRunDependency('plates');
    if (quorvanChartSet) quorvanChartSet.mount(() => removeRunDependency('plates'), say);
    else quorvanFolder.mountFolder(start, () => removeRunDependency('plates'));
  });
  Module.onRuntimeInitialized = async () => {
    FS.chdir('/plates');
    quorvanFolder.show();
    focusChart();
    if (quorvanChartSet) {
      // The plate the address names, when it is one of the set's.
      const asked = params.get('plate');
      firstSetPlate = quorvanChartSet.nameOf(asked);
      run(firstSetPlate);
      if (asked && !firstSetPlate) say(plain(asked) + ' is no plate of this chart set: ' + programName + ' starts at its file select.', true);
      return;
    }
    // The plate the address names: from the folder, or published with the page. An address with
    // a '/' or a '\\' in it (a chart set plate-tool published links its plates so:
    // ../plates/QBRW/X.KDR) is fetched from this site, never another, and opened as plate-viewer
    // PLATE opens a file: of any name, and without joining the folder.
    const asked = params.get('plate');
    if (asked && /[\/\\]/.test(asked)) {
      const address = addressHere(asked);
      const given = address && await fetchGivenPlate(address);
      run(given);
      if (!address) say(plain(asked) + ' is not on this site, and ' + programName + ' opens plates of this site only: it starts at its file select.', true);
      else if (!given) say(plain(asked) + ' could not be fetched: ' + programName + ' starts at its file select.', true);
      return;
    }
    let first = asked ? quorvanFolder.nameHere(asked) : null;
    if (asked && !first && await quorvanFolder.fetchPublished(asked.toUpperCase(), start)) {
      quorvanFolder.keep();
      quorvanFolder.show();
      first = asked.toUpperCase();
    }
    run(first);
    if (asked && !first) say(asked + ' is not among the plate files here: ' + programName + ' starts at its file select.', true);
  };
  // The address `value` names, read as the browser reads a link on this page, when it is on this
  // page's own origin; else null. (The browser takes '\\' for '/' and drops tabs and line
  // ends: "/\\HOST/X.KDR" is another host's.)
  function addressHere(value) {
    try {
      const url = new URL(value, location.href);
      return url.origin === location.origin ? url : null;
    } catch (e) {
      return null;
    }
  }
  // The file at an address of this site, put outside the folder; its path there, or null.
  async function fetchGivenPlate(address) {
    try {
      const r = await fetch(address);
      if (!r.ok || addressHere(r.url) === null) return null;
      const bytes = new Uint8Array(await r.arrayBuffer());
      if (!FS.analyzePath('/given').exists) FS.mkdir('/given');
      const path = '/given/' + (decodeURIComponent(address.pathname.split('/').pop()).replace(/[^\w.-]/g, '_') || 'PLATE.KDR');
      FS.writeFile(path, bytes);
      return path;
    } catch (e) {
      return null;
    }
  }
  function run(firstPlate) {
    quorvanFolder.show();
    messages = [];
    opened = null;
    plateShown = false;
    leaving = false;
    running = true;
    $('ended').hidden = true;
    setKeysUsable(true);
    say(programName + ' is running.');
    givenName = firstPlate && firstPlate.startsWith('/given/') ? firstPlate.slice('/given/'.length) : null;
    if (!firstPlate) showInAddress(null);
    Module.callMain([program].concat(quorvanChartSet ? ['--chart-set'] : [], firstPlate ? [firstPlate] : []));
  }
  // Why the program ended, in a line.
  function endReason(status) {
    const problems = messages.filter((m) => !/ kept as /.test(m));
    if (status !== 0 && problems.length) return programName + ' ended: ' + problems[problems.length - 1].replace(/^plate-\w+: /, '') + '.';
    if (leaving) return programName + ' ended when the page was left.';
    if (program === 'viewer' && opened && !opened.plate) return programName + ' ended: ' + opened.name + ' is not a plate file.';
    if (program === 'viewer') return programName + ' ended with Esc at the file select.';
    return programName + ' ended with F10 (QUIT) at the main menu.';
  }
  Module.quorvanEnded = function (status) {
    running = false;
    parked = null;
    stopRepeat();
    setKeysUsable(false);
    showTextPage();
    const kept = messages.filter((m) => / kept as /.test(m)).map((m) => m.replace(/^plate-\w+: t/, 'T') + '.');
    $('ended-text').textContent = [endReason(status)].concat(kept).join(' ');
    $('restart').textContent = 'Start ' + programName + ' again';
    $('ended').hidden = false;
    say('');
    quorvanFolder.show();
    if (!leaving) $('restart').focus({ preventScroll: true });
    // Esc at a chart set's file select: back to its pages.
    if (quorvanChartSet && status === 0 && !leaving && !(opened && !opened.plate)) quorvanChartSet.leave(firstSetPlate);
  };
  // Again in place, with the folder as it is now.
  $('restart').addEventListener('click', () => {
    if (running) return;
    focusChart();
    run(null);
  });

  // ---- Leaving ----

  // The browser asks whether to leave while the editor holds unsaved drawing; a user who
  // stays keeps a working editor.
  addEventListener('beforeunload', (e) => {
    if (!running || Module._quorvan_holds_unsaved_drawing() !== 1) return;
    e.preventDefault();
    e.returnValue = '';
  });
  // The page is really going: the editor ends as on closing its window, keeping unsaved
  // drawing as UNSAVEDn.KDR, also in local storage, which is written at once.
  addEventListener('pagehide', () => {
    if (!running || program !== 'editor') return;
    leaving = true;
    messages = [];
    if (!Module._quorvan_request_quit()) return;
    wake(); // the program runs to its end now
    for (const m of messages) {
      const found = / kept as (UNSAVED[1-9]\.KDR)/.exec(m);
      if (found) quorvanFolder.keepInLocalStorage(found[1]);
    }
  });

  // ---- Offline ----

  // After the first picture, so that nothing it needs waits for the worker's copies.
  function startWorker() {
    // In a chart set, the set's worker keeps the viewer's files with the set's.
    if (!navigator.serviceWorker || !window.isSecureContext || quorvanChartSet) return;
    let reloadAsked = false;
    // In a chart set plate-tool published (this page in its viewer/ folder), the set's worker
    // keeps this page's files with the set's: the page has none of its own there.
    const setTop = new URL('../', location.href).href, ownFolder = new URL('./', location.href).href;
    navigator.serviceWorker.getRegistration().then((theirs) => {
      if (theirs && theirs.scope === setTop && setTop !== ownFolder) return null;
      return navigator.serviceWorker.register('sw.js');
    }).then((registration) => {
      if (!registration) return;
      const offer = (worker) => {
        // The first copy, or a page another worker holds: nothing of this page's to replace.
        const holder = navigator.serviceWorker.controller;
        if (!holder || !registration.active || holder.scriptURL !== registration.active.scriptURL) return;
        $('update').hidden = false;
        $('reload').onclick = () => { reloadAsked = true; worker.postMessage('take-over'); };
      };
      if (registration.waiting) offer(registration.waiting);
      registration.addEventListener('updatefound', () => {
        const worker = registration.installing;
        worker.addEventListener('statechange', () => { if (worker.state === 'installed') offer(worker); });
      });
      registration.update().catch(() => {});
    }).catch(() => {});
    navigator.serviceWorker.addEventListener('controllerchange', () => { if (reloadAsked) location.reload(); });
  }
})();
