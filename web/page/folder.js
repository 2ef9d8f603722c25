// The folder of plates in the browser: a folder of Emscripten's file system at /plates, copied
// to IndexedDB after every change; its list on the page, with download, delete and a filter;
// and the files the user adds, each checked as it comes.
'use strict';
const quorvanFolder = (function () {
  const folder = '/plates';
  const samplesMarker = folder + '/.samples-added';
  const keptPrefix = 'quorvan-kept:';
  // A plate is its 5-byte header and an end byte at least, and at most what the programs'
  // buffer holds; user.shp is read up to its 25 symbols.
  const smallestPlate = 6, largestPlate = 12006, largestSymbols = 454;
  const kFilterFrom = 9; // files listed before the list gets a filter field

  const $ = (id) => document.getElementById(id);
  const list = $('file-list'), filter = $('filter'), title = $('files-title');
  let mount = null, syncing = false, syncAgain = false, persistAsked = false;
  let say = () => {}, isShortName = () => false;

  const path = (name) => folder + '/' + name;
  // 12,006: written here, as the first use of the browser's number formats costs the start.
  const byteCount = (n) => String(n).replace(/\B(?=(\d{3})+(?!\d))/g, ',') + ' bytes';
  const exists = (name) => FS.analyzePath(path(name)).exists;
  const startsWithMagic = (b) => b.length >= 3 && b[0] === 0x4B && b[1] === 0x44 && b[2] === 0x52; // "KDR"

  // The folder lives in memory and is copied to IndexedDB after every file saved or added.
  // A program's fsync does not wait for that copy (the page copies the file once it has its
  // name), so a save runs without a pause, even while the page is going away.
  function keep() {
    if (!mount) return;
    if (syncing) { syncAgain = true; return; }
    syncing = true;
    IDBFS.syncfs(mount, false, (err) => {
      syncing = false;
      if (err) say('The plate files could not be kept in this browser.', true);
      if (syncAgain) { syncAgain = false; keep(); }
    });
  }

  // Asked once, when the user first adds or saves a plate, so that the browser does not
  // clear the folder to make room.
  function askToKeepForGood() {
    if (persistAsked || !navigator.storage || !navigator.storage.persist) return;
    persistAsked = true;
    navigator.storage.persisted().then((kept) => kept || navigator.storage.persist()).catch(() => {});
  }

  function names() {
    return FS.readdir(folder).filter((n) => isShortName(n) && FS.isFile(FS.stat(path(n)).mode)).sort();
  }
  function nameHere(name) {
    const upper = name.toUpperCase();
    return names().find((n) => n.toUpperCase() === upper) || null;
  }

  function download(name) {
    const url = URL.createObjectURL(new Blob([FS.readFile(path(name))], { type: 'application/octet-stream' }));
    const a = document.createElement('a');
    a.href = url;
    a.download = name;
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(url), 10000);
  }

  function button(label, name, action) {
    const b = document.createElement('button');
    b.type = 'button';
    b.textContent = label;
    b.setAttribute('aria-label', label + ' ' + name);
    b.addEventListener('click', action);
    return b;
  }

  function show() {
    if (list.closest('[hidden]')) return; // the page shows no folder of its own: a chart set's viewer
    const all = names();
    const wanted = filter.value.trim().toUpperCase();
    filter.hidden = all.length < kFilterFrom && !wanted;
    title.textContent = 'Plate files in this browser' + (all.length ? ' (' + all.length + ')' : '');
    list.textContent = '';
    for (const name of all) {
      if (wanted && !name.toUpperCase().includes(wanted)) continue;
      const li = document.createElement('li');
      const n = document.createElement('span');
      n.className = 'name';
      n.textContent = name;
      const size = document.createElement('span');
      size.className = 'size';
      size.textContent = byteCount(FS.stat(path(name)).size);
      n.appendChild(size);
      li.append(n, button('Download', name, () => download(name)), button('Delete', name, () => {
        if (!confirm('Delete ' + name + ' from this browser?')) return;
        FS.unlink(path(name));
        keep();
        show();
        say(name + ' was deleted.');
      }));
      list.appendChild(li);
    }
  }
  filter.addEventListener('input', show);

  // Why a file of this name and these bytes cannot join the folder, or '' when it can.
  function refusal(fileName, size, content) {
    const lower = fileName.toLowerCase();
    const length = byteCount(size);
    if (lower === 'user.shp') {
      if (size > largestSymbols) return fileName + ' is larger than a symbol file can be (' + largestSymbols + ' bytes).';
      if (content && !startsWithMagic(content)) return fileName + ' is not a symbol file: it does not begin with KDR.';
      return '';
    }
    if (!lower.endsWith('.kdr')) return fileName + ' is not a plate file (.KDR) nor user.shp.';
    if (!isShortName(fileName)) return fileName + ' is not a DOS name: at most 8 letters or digits, then .KDR.';
    if (size === 0) return fileName + ' is not a plate file: it is empty.';
    if (size < smallestPlate) return fileName + ' is not a plate file: ' + length + ' is too short for one.';
    if (size > largestPlate) return fileName + ' is not a plate file: ' + length + ' is more than a plate holds (12,006).';
    if (content && !startsWithMagic(content)) return fileName + ' is not a plate file: it does not begin with KDR.';
    return '';
  }

  // Whole or not at all: written apart, then named.
  function write(name, bytes) {
    const temporary = path('.adding.tmp');
    FS.writeFile(temporary, bytes);
    FS.rename(temporary, path(name));
  }

  // Adds the files that are plates (or user.shp); answers { added: [names], refused: [reasons] }.
  async function add(files) {
    const added = [], refused = [];
    for (const file of files) {
      let why = refusal(file.name, file.size, null);
      const name = file.name.toLowerCase() === 'user.shp' ? 'user.shp' : file.name.toUpperCase();
      if (!why && exists(name)) why = name + ' is already here: delete it first to replace it.';
      let bytes = null;
      if (!why) {
        bytes = new Uint8Array(await file.arrayBuffer());
        why = refusal(file.name, bytes.length, bytes);
      }
      if (why) { refused.push(why); continue; }
      write(name, bytes);
      added.push(name);
    }
    if (added.length) { keep(); show(); askToKeepForGood(); }
    return { added, refused };
  }

  // A plate published with the page that the folder lacks (a link names it, or a first
  // visit), from the page's early fetch.
  async function fetchPublished(name, start) {
    const got = start.plates[name] ? await start.plates[name] : null;
    if (!got) return false;
    const bytes = new Uint8Array(got);
    if (refusal(name, bytes.length, bytes) || exists(name)) return false;
    write(name, bytes);
    return true;
  }

  // The folder from IndexedDB (`done` when it is there), with the plates published with the
  // page that it has not had yet, and the plates kept while the page was going away.
  function mountFolder(start, done) {
    FS.mkdir(folder);
    const keptFolder = Object.create(IDBFS);
    keptFolder.syncfs = (m, populate, callback) => callback(null);
    FS.mount(keptFolder, {}, folder);
    mount = FS.lookupPath(folder).node.mount;
    IDBFS.syncfs(mount, true, async (err) => {
      if (err) say('This browser does not keep files for this page; plates last until it is closed.', true);
      try {
        // Each published plate joins the folder once: one the user deleted stays deleted.
        const offered = exists('.samples-added') ? FS.readFile(samplesMarker, { encoding: 'utf8' }).split('\n') : [];
        const fresh = start.published.filter((name) => !offered.includes(name));
        if (fresh.length) {
          await Promise.all(fresh.map((name) => fetchPublished(name, start)));
          FS.writeFile(samplesMarker, offered.concat(fresh).filter((n) => n).join('\n'));
        }
        takeKeptPlates();
      } catch (e) { /* the folder is what it is */ }
      keep();
      done();
    });
  }

  function takeKeptPlates() {
    for (let i = localStorage.length - 1; i >= 0; --i) {
      const key = localStorage.key(i);
      if (!key || !key.startsWith(keptPrefix)) continue;
      const name = key.slice(keptPrefix.length);
      if (isShortName(name) && !exists(name)) {
        const text = atob(localStorage.getItem(key));
        const bytes = new Uint8Array(text.length);
        for (let k = 0; k < text.length; ++k) bytes[k] = text.charCodeAt(k);
        FS.writeFile(path(name), bytes);
      }
      localStorage.removeItem(key);
    }
  }

  // IndexedDB may not finish while the page goes; local storage does at once.
  function keepInLocalStorage(name) {
    const bytes = FS.readFile(path(name));
    let text = '';
    for (let k = 0; k < bytes.length; ++k) text += String.fromCharCode(bytes[k]);
    try { localStorage.setItem(keptPrefix + name, btoa(text)); } catch (err) { /* full: IndexedDB still has it */ }
  }

  return {
    path,
    names,
    nameHere,
    show,
    keep,
    add,
    fetchPublished,
    mountFolder,
    keepInLocalStorage,
    askToKeepForGood,
    // A plate file for the viewer: 5 bytes or more that begin with "KDR".
    holdsPlate(name) {
      try {
        const b = FS.readFile(path(name));
        return b.length >= 5 && startsWithMagic(b);
      } catch (e) {
        return false;
      }
    },
    use(options) {
      say = options.say;
      isShortName = options.isShortName;
    },
  };
})();
