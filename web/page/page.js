// The page around the program: canvas, keys, buttons, the folder of plates kept in the
// browser, and the leave-page rescue of the editor's unsaved drawing. Runs before the module.
'use strict';
(function () {
  const params = new URLSearchParams(location.search);
  const program = params.get('program') === 'editor' ? 'editor' : 'viewer';
  const programName = 'plate-' + program;
  const folder = '/plates';
  const samples = ['BRWAPT.KDR', 'BRWILS27.KDR', 'BRWSID.KDR'];
  const samplesMarker = folder + '/.samples-added';
  const keptPrefix = 'quorvan-kept:';
  // The largest file the programs read whole: a plate, and the user symbols.
  const largestPlate = 12006, largestSymbols = 454;

  const $ = (id) => document.getElementById(id);
  const canvas = $('canvas'), screenBox = $('screen'), statusLine = $('status');
  const context = canvas.getContext('2d', { alpha: false });
  const picture = context.createImageData(640, 480);

  let running = false;
  let parked = null;        // the program's wait: { what, wakeUp }
  let messages = [];        // what the program wrote on standard error
  const kWaitForKey = 0, kWaitForFrame = 1;

  function say(text, problem) {
    statusLine.textContent = text;
    statusLine.classList.toggle('problem', !!problem);
  }

  // ---- The program's waits, keys and picture ----

  function wake() {
    const p = parked;
    parked = null;
    if (p) p.wakeUp();
  }
  Module.quorvanPark = function (what, wakeUp) {
    parked = { what, wakeUp };
    // From the request of the page to the program's first wait for a key, for the tests.
    if (what === kWaitForKey && Module.quorvanFirstKeyWait === undefined) Module.quorvanFirstKeyWait = performance.now();
    if (what === kWaitForFrame) requestAnimationFrame(wake);
  };
  // True while the program waits for a key with none queued: what it shows is what it has.
  Module.quorvanWaitingForKey = () => running && parked !== null && parked.what === kWaitForKey;
  Module.quorvanShow = function (rgba) {
    picture.data.set(rgba);
    context.putImageData(picture, 0, 0);
  };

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
  window.addEventListener('keydown', (e) => {
    if (e.isComposing) return;
    // The page's own controls keep their keys; the function keys are the program's everywhere.
    const onControl = e.target !== canvas && e.target !== document.body && e.target !== $('keyboard-input');
    if (onControl && !functionKey.test(e.key)) return;
    if (e.target === $('keyboard-input') && e.key.length === 1) return; // comes as input
    if (sendKey(e.key, e.code, modifiersOf(e))) e.preventDefault();
  });
  // The on-screen keyboard of a phone types into a hidden field.
  $('keyboard-input').addEventListener('input', (e) => {
    const field = e.target;
    for (const c of field.value) sendKey(c, '', 0);
    field.value = '';
  });

  // ---- Buttons and touch ----

  const viewerButtons = [
    ['Next file', ' '], ['Show', 'Enter'], ['Back', 'Escape'], ['Up', 'ArrowUp'], ['Down', 'ArrowDown'],
    ['Top', 'Home'], ['Bottom', 'End'], ['Page up', 'PageUp'], ['Page down', 'PageDown'],
  ];
  const editorButtons = [
    ['F1', 'F1'], ['F2', 'F2'], ['F3', 'F3'], ['F4', 'F4'], ['F5', 'F5'], ['F6', 'F6'], ['F7', 'F7'],
    ['F8', 'F8'], ['F9', 'F9'], ['F10', 'F10'], ['Esc', 'Escape'], ['←', 'ArrowLeft', 'Left'],
    ['↑', 'ArrowUp', 'Up'], ['↓', 'ArrowDown', 'Down'], ['→', 'ArrowRight', 'Right'], ['Enter', 'Enter'],
    ['Backspace', 'Backspace'],
  ];
  for (const row of program === 'editor' ? editorButtons : viewerButtons) {
    const label = row[0], key = row[1], name = row[2];
    const b = document.createElement('button');
    b.type = 'button';
    b.textContent = label;
    b.dataset.key = key;
    if (name) b.setAttribute('aria-label', name);
    b.addEventListener('click', () => { sendKey(key, '', 0); canvas.focus({ preventScroll: true }); });
    $('buttons').appendChild(b);
  }
  if (program === 'editor') {
    const b = document.createElement('button');
    b.type = 'button';
    b.textContent = 'Keyboard';
    b.addEventListener('click', () => $('keyboard-input').focus());
    $('buttons').appendChild(b);
  }
  let touchY = null;
  const swipeStep = 24; // CSS pixels of finger travel per scroll step
  canvas.addEventListener('touchstart', (e) => { touchY = e.touches[0].clientY; }, { passive: true });
  canvas.addEventListener('touchmove', (e) => {
    if (touchY === null) return;
    e.preventDefault();
    const y = e.touches[0].clientY;
    // The plate follows the finger: a swipe up shows what lies below.
    while (touchY - y >= swipeStep) { sendKey('ArrowDown'); touchY -= swipeStep; }
    while (y - touchY >= swipeStep) { sendKey('ArrowUp'); touchY += swipeStep; }
  }, { passive: false });
  canvas.addEventListener('touchend', () => { touchY = null; });
  canvas.addEventListener('pointerdown', () => canvas.focus({ preventScroll: true }));

  // ---- Size and full screen ----

  function fit() {
    const full = document.fullscreenElement === screenBox;
    const width = full ? innerWidth : document.documentElement.clientWidth - 20;
    const height = full ? innerHeight : innerHeight - 20 - $('buttons').offsetHeight - 60;
    let scale = Math.floor(Math.min(width / 640, height / 480));
    if (scale < 1) scale = Math.min(1, width / 640); // a phone: fit the width
    canvas.style.width = 640 * scale + 'px';
    canvas.style.height = 480 * scale + 'px';
  }
  function toggleFullScreen() {
    if (document.fullscreenElement) document.exitFullscreen();
    else if (screenBox.requestFullscreen) screenBox.requestFullscreen().catch(() => {});
  }
  addEventListener('resize', fit);
  document.addEventListener('fullscreenchange', () => { fit(); canvas.focus({ preventScroll: true }); });
  $('full-screen').addEventListener('click', toggleFullScreen);

  // ---- The folder of plates ----

  // The folder lives in memory and is copied to IndexedDB after every file saved or added.
  // A program's fsync does not wait for that copy (the page copies the file once it has its
  // name), so a save runs without a pause, even while the page is going away.
  let folderMount = null;
  let syncing = false, syncAgain = false;
  function keepFolder() {
    if (!folderMount) return;
    if (syncing) { syncAgain = true; return; }
    syncing = true;
    IDBFS.syncfs(folderMount, false, (err) => {
      syncing = false;
      if (err) say('The plate files could not be kept in this browser.', true);
      if (syncAgain) { syncAgain = false; keepFolder(); }
    });
  }
  const isFolderName = (name) => Module._quorvan_is_short_name(cString(name, 0)) === 1;
  function folderNames() {
    return FS.readdir(folder).filter((n) => isFolderName(n) && FS.isFile(FS.stat(folder + '/' + n).mode)).sort();
  }
  function listFiles() {
    const list = $('file-list');
    list.textContent = '';
    for (const name of folderNames()) {
      const path = folder + '/' + name;
      const li = document.createElement('li');
      const n = document.createElement('span');
      n.className = 'name';
      n.textContent = name;
      const size = document.createElement('span');
      size.className = 'size';
      size.textContent = FS.stat(path).size.toLocaleString('en') + ' bytes';
      const down = document.createElement('button');
      down.type = 'button';
      down.textContent = 'Download';
      down.setAttribute('aria-label', 'Download ' + name);
      down.addEventListener('click', () => {
        const url = URL.createObjectURL(new Blob([FS.readFile(path)], { type: 'application/octet-stream' }));
        const a = document.createElement('a');
        a.href = url;
        a.download = name;
        document.body.appendChild(a);
        a.click();
        a.remove();
        setTimeout(() => URL.revokeObjectURL(url), 10000);
      });
      const del = document.createElement('button');
      del.type = 'button';
      del.textContent = 'Delete';
      del.setAttribute('aria-label', 'Delete ' + name);
      del.addEventListener('click', () => {
        if (!confirm('Delete ' + name + ' from this browser?')) return;
        FS.unlink(path);
        keepFolder();
        listFiles();
        say(name + ' was deleted.');
      });
      li.append(n, size, down, del);
      list.appendChild(li);
    }
  }
  Module.quorvanFolderChanged = function () { keepFolder(); listFiles(); };

  // The name a given file takes in the folder, or why it cannot go there.
  function folderNameFor(file) {
    const lower = file.name.toLowerCase();
    if (lower === 'user.shp') {
      if (file.size > largestSymbols) return { problem: file.name + ' is larger than a symbol file can be (' + largestSymbols + ' bytes).' };
      return { name: 'user.shp' };
    }
    if (!lower.endsWith('.kdr')) return { problem: file.name + ' is not a plate file (.KDR) nor user.shp.' };
    if (!isFolderName(file.name)) return { problem: file.name + ' is not a DOS name: at most 8 letters or digits, then .KDR.' };
    if (file.size > largestPlate) return { problem: file.name + ' is larger than a plate can be (' + largestPlate.toLocaleString('en') + ' bytes).' };
    return { name: file.name.toUpperCase() };
  }
  async function addFiles(files) {
    const added = [], problems = [];
    for (const file of files) {
      const to = folderNameFor(file);
      if (to.problem) { problems.push(to.problem); continue; }
      const path = folder + '/' + to.name;
      if (FS.analyzePath(path).exists) { problems.push(to.name + ' is already here: delete it first to replace it.'); continue; }
      const bytes = new Uint8Array(await file.arrayBuffer());
      // Whole or not at all: written apart, then named.
      const temporary = folder + '/.adding.tmp';
      FS.writeFile(temporary, bytes);
      FS.rename(temporary, path);
      added.push(to.name);
    }
    if (added.length) { keepFolder(); listFiles(); }
    const text = [];
    if (added.length) text.push('Added ' + added.join(', ') + (program === 'viewer' ? ': the file select lists it from its next start.' : '.'));
    if (problems.length) text.push('Refused: ' + problems.join(' '));
    say(text.join(' '), problems.length > 0);
  }
  $('file-input').addEventListener('change', (e) => { addFiles(Array.from(e.target.files)); e.target.value = ''; });
  addEventListener('dragover', (e) => { e.preventDefault(); document.body.classList.add('dragging'); });
  addEventListener('dragleave', () => document.body.classList.remove('dragging'));
  addEventListener('drop', (e) => {
    e.preventDefault();
    document.body.classList.remove('dragging');
    if (e.dataTransfer && e.dataTransfer.files.length) addFiles(Array.from(e.dataTransfer.files));
  });

  // First visit: the sample plates. Any visit: plates kept while the page was going away.
  async function fillFolder() {
    if (!FS.analyzePath(samplesMarker).exists) {
      const got = await Promise.all(samples.map((name) =>
        fetch('samples/' + name).then((r) => (r.ok ? r.arrayBuffer() : null)).catch(() => null)));
      samples.forEach((name, i) => {
        const path = folder + '/' + name;
        if (got[i] && !FS.analyzePath(path).exists) FS.writeFile(path, new Uint8Array(got[i]));
      });
      FS.writeFile(samplesMarker, '');
    }
    for (let i = localStorage.length - 1; i >= 0; --i) {
      const key = localStorage.key(i);
      if (!key || !key.startsWith(keptPrefix)) continue;
      const name = key.slice(keptPrefix.length), path = folder + '/' + name;
      if (isFolderName(name) && !FS.analyzePath(path).exists) {
        const text = atob(localStorage.getItem(key));
        const bytes = new Uint8Array(text.length);
        for (let k = 0; k < text.length; ++k) bytes[k] = text.charCodeAt(k);
        FS.writeFile(path, bytes);
      }
      localStorage.removeItem(key);
    }
    keepFolder();
  }

  // ---- Start, end, leaving ----

  Module.arguments = [program];
  // &plate=ADDRESS, a relative address with a '/' in it (a published chart set links its plates
  // as ../plates/NAME.KDR): that file, fetched from this site, is the program's plate, opened as
  // plate-viewer PLATE opens one, of any name and without adding it to the folder.
  const plateParam = params.get('plate') || '';
  const givenAddress = plateParam.includes('/') && !/^[a-z][a-z0-9+.-]*:|^\/\//i.test(plateParam) ? plateParam : '';
  function fetchGivenPlate() {
    if (!givenAddress) return Promise.resolve();
    const name = '/given/' + (decodeURIComponent(givenAddress.split('/').pop()) || 'PLATE.KDR');
    return fetch(givenAddress).then((r) => (r.ok ? r.arrayBuffer() : Promise.reject(new Error(r.status))))
      .then((bytes) => {
        FS.mkdir('/given');
        FS.writeFile(name, new Uint8Array(bytes));
        Module.arguments = [program, name];
      })
      .catch(() => say(givenAddress + ' could not be fetched.', true));
  }
  Module.print = (text) => console.log(text);
  Module.printErr = (text) => { messages.push(text); console.warn(text); };
  Module.preRun = Module.preRun || [];
  Module.preRun.push(() => {
    FS.mkdir(folder);
    const keptFolder = Object.create(IDBFS);
    keptFolder.syncfs = (mount, populate, done) => done(null);
    FS.mount(keptFolder, {}, folder);
    folderMount = FS.lookupPath(folder).node.mount;
    addRunDependency('plates');
    IDBFS.syncfs(folderMount, true, (err) => {
      if (err) say('This browser does not keep files for this page; plates last until it is closed.', true);
      fillFolder().catch(() => {}).then(fetchGivenPlate).then(() => removeRunDependency('plates'));
    });
  });
  Module.onRuntimeInitialized = () => {
    FS.chdir(folder);
    listFiles();
    fit();
    running = true;
    say(programName + ' is running. Type on the picture' + (program === 'editor' ? '.' : ': Space, Enter, Esc, the arrows.'));
    canvas.focus({ preventScroll: true });
    document.title = programName + ' – Quorvan';
    Module.callMain(Module.arguments);
    if (!givenAddress) openNamedPlate();
  };
  // &plate=NAME: the keys a reader would press to open it, from the program's start: the
  // file select lists the plate files in the order of their names, and Space steps to the next.
  function openNamedPlate() {
    const wanted = (params.get('plate') || '').toUpperCase();
    if (!wanted) return;
    const plates = folderNames().filter((n) => n.toUpperCase().endsWith('.KDR'));
    const at = plates.findIndex((n) => n.toUpperCase() === wanted);
    if (at < 0) { say(params.get('plate') + ' is not among the plate files here.', true); return; }
    const keys = program === 'editor' ? [' ', 'F5'] : []; // past the title, then LOAD
    for (let i = 0; i < at; ++i) keys.push(' ');
    keys.push('Enter');
    for (const k of keys) sendKey(k, '', 0);
  }
  Module.quorvanEnded = function (status) {
    running = false;
    parked = null;
    $('ended-text').textContent = programName + ' has ended' + (status ? ' (status ' + status + ').' : '.');
    $('ended').hidden = false;
    const kept = messages.filter((m) => / kept as /.test(m));
    say(kept.length ? kept.join(' ') : '');
    listFiles();
  };
  $('restart').addEventListener('click', () => location.reload());

  // Leaving the page is a quit request: the editor keeps unsaved drawing as UNSAVEDn.KDR, as on
  // closing its window, and the browser asks whether to leave.
  // Ends the editor as a quit request does; true when it kept drawing as UNSAVEDn.KDR.
  function endEditorKeepingDrawing() {
    if (!running || program !== 'editor') return false;
    messages = [];
    if (!Module._quorvan_request_quit()) return false;
    wake(); // the program runs to its end now
    let kept = false;
    for (const m of messages) {
      const found = / kept as (UNSAVED[1-9]\.KDR)/.exec(m);
      if (!found) continue;
      // IndexedDB may not finish while the page goes; local storage does at once.
      const bytes = FS.readFile(folder + '/' + found[1]);
      let text = '';
      for (let k = 0; k < bytes.length; ++k) text += String.fromCharCode(bytes[k]);
      try { localStorage.setItem(keptPrefix + found[1], btoa(text)); } catch (err) { /* full: IndexedDB still has it */ }
      kept = true;
    }
    return kept;
  }
  addEventListener('beforeunload', (e) => {
    if (!endEditorKeepingDrawing()) return;
    e.preventDefault();
    e.returnValue = '';
  });
  // A phone's browser may drop a page without beforeunload; pagehide still comes.
  addEventListener('pagehide', endEditorKeepingDrawing);
})();
