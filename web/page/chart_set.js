// The viewer of a chart set that plate-tool published: this page as the site's viewer/index.html
// (chart-set.html), which names the list of the set's plates in its quorvan-chart-set meta. The
// folder is the set and nothing else: a file for each plate under the name publish gave it, in
// the index's order (the viewer's file select lists them so), its bytes fetched from the site
// when the viewer opens it. The set is read-only; Esc at the file select goes back to the set's
// pages. Null on any other page.
'use strict';
const quorvanChartSet = (function () {
  const meta = document.querySelector('meta[name="quorvan-chart-set"]');
  if (!meta || !meta.content) return null;
  const folder = '/plates';
  const here = (value) => {
    try {
      const url = new URL(value, location.href);
      return url.origin === location.origin ? url : null;
    } catch (e) {
      return null;
    }
  };
  // Asked at once, while the module loads.
  const list = fetch(meta.content, { credentials: 'same-origin' }).then((r) => {
    if (!r.ok) throw new Error(meta.content + ': ' + r.status);
    return r.json();
  });
  list.catch(() => {});
  const plates = new Map(); // name: { file, page } (URLs of this site)
  const fetched = new Set(); // the names whose bytes are in the folder
  let index = here('../index.html');
  const isPlateName = (name) => typeof name === 'string' && /^[^/\\]{1,8}\.KDR$/.test(name);

  // The folder, made before the program starts (`done`); `say` tells why it is empty.
  function mount(done, say) {
    FS.mkdir(folder);
    list.then((set) => {
      index = here(set.index) || index;
      // (Emscripten's optimiser reads no destructuring in a for-of.)
      for (const entry of Array.isArray(set.plates) ? set.plates : []) {
        const name = entry[0], fileAt = here(entry[1]), pageAt = here(entry[2]);
        if (!isPlateName(name) || !fileAt || plates.has(name)) continue;
        plates.set(name, { file: fileAt, page: pageAt });
        FS.writeFile(folder + '/' + name, new Uint8Array(0));
      }
    }).catch((e) => say('The list of the chart set\'s plates could not be read (' + e.message + ').', true))
      .then(done);
  }

  // The program opens `name`: a plate of the set comes from the site first. wakeUp(1) when the
  // folder holds it (or it is no plate of the set), wakeUp(0) when it could not come.
  function fetchPlate(name, wakeUp, say) {
    const plate = plates.get(name);
    if (!plate || fetched.has(name)) return wakeUp(1);
    fetch(plate.file, { credentials: 'same-origin' }).then((r) => {
      if (!r.ok || !here(r.url)) throw new Error(String(r.status));
      return r.arrayBuffer();
    }).then((bytes) => {
      FS.writeFile(folder + '/' + name, new Uint8Array(bytes));
      fetched.add(name);
      wakeUp(1);
    }, () => {
      say(name + ' could not be fetched from the chart set (offline?).', true);
      wakeUp(0);
    });
  }

  return {
    mount,
    fetchPlate,
    // The set's name of the plate at `address` (a plate page's link: ../plates/QBRW/X.KDR), or null.
    nameOf(address) {
      const url = address ? here(address) : null;
      if (!url) return null;
      for (const name of plates.keys()) if (plates.get(name).file.href === url.href) return name;
      return null;
    },
    // The plate's address as plate pages link it, for the page's own address.
    addressOf(name) {
      const plate = plates.get(name);
      if (!plate) return null;
      const folderAt = new URL('./', location.href).pathname;
      return plate.file.pathname.startsWith('/') ? relative(folderAt, plate.file.pathname) : null;
    },
    // Back to the set's pages: the page this one came from when it is one of the set's (the
    // viewer's own folder aside), else the page of the plate first shown, else the index.
    leave(firstName) {
      const from = document.referrer ? here(document.referrer) : null;
      const top = index ? new URL('./', index).pathname : '/';
      const viewerFolder = new URL('./', location.href).pathname;
      if (from && from.pathname.startsWith(top) && !from.pathname.startsWith(viewerFolder) && history.length > 1) {
        history.back();
        return;
      }
      const first = firstName && plates.get(firstName);
      location.assign((first && first.page) || index || '../');
    },
  };

  // `to` from the folder `from` (both paths of this site, `from` ending in '/'): "../plates/X.KDR".
  function relative(from, to) {
    const a = from.split('/').slice(0, -1), b = to.split('/');
    let common = 0;
    while (common < a.length && common < b.length - 1 && a[common] === b[common]) ++common;
    return '../'.repeat(a.length - common) + b.slice(common).join('/');
  }
})();
