#!/usr/bin/python3
"""The web edition in headless Chromium, driven by WebDriver with real key events, clicks,
touches and wheels (the DevTools protocol's input events), as a reader would use it.

Every picture the page shows is checked against the native program after the same keys
(`plate-tool play ... snap`), every file it saves against the native editor's, and what the
screen shows (a DevTools screenshot) against that picture.
  page_test.py --page build/web --plate-tool build/release/plate-tool [unittest options]
axe-core comes from tests/web/node_modules (`npm ci` in tests/web).
"""
import argparse
import base64
import functools
import gzip
import http.server
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import zlib

from selenium.common.exceptions import NoAlertPresentException
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

from browser import chromium

HERE = os.path.dirname(os.path.abspath(__file__))
PAGE = None
PLATE_TOOL = None
AXE = os.path.join(HERE, 'node_modules', 'axe-core', 'axe.min.js')
SAMPLES = ['BRWAPT.KDR', 'BRWILS27.KDR', 'BRWSID.KDR']

# Key script names as WebDriver sends them.
NAMED_KEYS = {
    **{'F%d' % n: getattr(Keys, 'F%d' % n) for n in range(1, 11)},
    'Up': Keys.ARROW_UP, 'Down': Keys.ARROW_DOWN, 'Left': Keys.ARROW_LEFT, 'Right': Keys.ARROW_RIGHT,
    'Home': Keys.HOME, 'End': Keys.END, 'PgUp': Keys.PAGE_UP, 'PgDn': Keys.PAGE_DOWN,
    'Ins': Keys.INSERT, 'Del': Keys.DELETE, 'Esc': Keys.ESCAPE, 'Enter': Keys.ENTER,
    'Backspace': Keys.BACKSPACE, 'Tab': Keys.TAB, 'Space': ' ',
}


def script_steps(script):
    """A key script as steps: ('keys', [webdriver keys]) and ('snap', name)."""
    tokens = re.findall(r'"(?:[^"\\]|\\.)*"|\S+', script)
    steps, keys = [], []
    i = 0
    while i < len(tokens):
        t = tokens[i]
        if t == 'snap':
            if keys:
                steps.append(('keys', keys))
                keys = []
            steps.append(('snap', tokens[i + 1]))
            i += 2
            continue
        if t.startswith('"'):
            keys.extend(re.sub(r'\\(.)', r'\1', t[1:-1]))
        else:
            body, _, count = t.rpartition('*') if re.search(r'.\*\d+$', t) else (t, '', '1')
            key = body if len(body) == 1 else NAMED_KEYS[body]
            keys.extend([key] * int(count))
        i += 1
    if keys:
        steps.append(('keys', keys))
    return steps


def read_png_rgb(path):
    """The RGB bytes of a PNG our snapshots write (a palette of 4 or 8 bits a pixel, or 8-bit
    RGB/RGBA)."""
    with open(path, 'rb') as f:
        data = f.read()
    assert data[:8] == b'\x89PNG\r\n\x1a\n'
    pos, idat, palette = 8, b'', None
    while pos < len(data):
        length, kind = struct.unpack('>I4s', data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b'IHDR':
            width, height, depth, colour = struct.unpack('>IIBB', body[:10])
            assert depth == 8 or (colour == 3 and depth == 4)
        elif kind == b'PLTE':
            palette = body
        elif kind == b'IDAT':
            idat += body
    channels = {3: 1, 2: 3, 6: 4}[colour]
    raw = zlib.decompress(idat)
    stride = (width * channels * depth + 7) // 8
    rows, previous = [], bytearray(stride)
    for y in range(height):
        f = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for x in range(stride):
            a = line[x - channels] if x >= channels else 0
            b = previous[x]
            c = previous[x - channels] if x >= channels else 0
            if f == 1:
                line[x] = (line[x] + a) & 0xFF
            elif f == 2:
                line[x] = (line[x] + b) & 0xFF
            elif f == 3:
                line[x] = (line[x] + (a + b) // 2) & 0xFF
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 0xFF
        rows.append(bytes(line))
        previous = line
    out = bytearray()
    for line in rows:
        if colour == 3:
            for x in range(width):
                i = line[x] if depth == 8 else line[x // 2] >> 4 if x % 2 == 0 else line[x // 2] & 0x0F
                out += palette[3 * i:3 * i + 3]
        elif colour == 2:
            out += line
        else:
            for x in range(0, len(line), 4):
                out += line[x:x + 3]
    return (width, height), bytes(out)


def native_play(program, files, script, plate=None):
    """Runs plate-tool play in a folder holding `files` (name: bytes), on the folder's `plate`
    first when one is named; returns the pictures of the script's snaps (name: RGB bytes), the
    folder's files afterwards and the exit status."""
    with tempfile.TemporaryDirectory() as folder, tempfile.TemporaryDirectory() as shots:
        for name, data in files.items():
            with open(os.path.join(folder, name), 'wb') as f:
                f.write(data)
        native = re.sub(r'snap (\S+)', lambda m: 'snap ' + os.path.join(shots, m.group(1) + '.png'), script)
        command = [PLATE_TOOL, 'play', program, '--dir', folder] + ([os.path.join(folder, plate)] if plate else [])
        run = subprocess.run(command + ['--keys-text', native], capture_output=True, timeout=120)
        pictures = {}
        for name in os.listdir(shots):
            size, rgb = read_png_rgb(os.path.join(shots, name))
            assert size == (640, 480), size
            pictures[name[:-4]] = rgb
        after = {}
        for n in os.listdir(folder):
            with open(os.path.join(folder, n), 'rb') as f:
                after[n] = f.read()
        return pictures, after, run.returncode


def lines_plate():
    """An airport plate of one-pixel lines, four pixels apart: 40 rows and 40 columns of them."""
    def line(x1, y1, x2, y2, colour):
        return struct.pack('<BHHHHBB', 0, x1, y1, x2, y2, colour, 0)
    records = b''.join(line(60, 100 + 4 * i, 300, 100 + 4 * i, 14 if i % 2 else 11) for i in range(40))
    records += b''.join(line(340 + 4 * i, 100, 340 + 4 * i, 420, 10 if i % 2 else 15) for i in range(40))
    return b'KDR' + struct.pack('<H', 1) + records + b'\xff'


def sample_files():
    top = os.path.join(HERE, '..', '..', 'samples')
    files = {}
    for n in SAMPLES:
        with open(os.path.join(top, n), 'rb') as f:
            files[n] = f.read()
    return files


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      '.wasm': 'application/wasm', '.webmanifest': 'application/manifest+json'}

    def log_message(self, *args):
        pass


class GzipHandler(QuietHandler):
    """Serves every file but the pictures gzipped, as static hosts do."""

    def do_GET(self):
        path = self.translate_path(self.path)
        if not os.path.isfile(path) or path.endswith('.png'):
            return super().do_GET()
        with open(path, 'rb') as f:
            body = gzip.compress(f.read(), 6)
        self.send_response(200)
        self.send_header('Content-Type', self.guess_type(path))
        self.send_header('Content-Encoding', 'gzip')
        self.send_header('Content-Length', str(len(body)))
        self.end_headers()
        self.wfile.write(body)


# What the screen shows of the chart, against the program's picture (the exact canvas):
# at a whole scale every screen pixel is its chart pixel; at any other, each screen pixel is
# one of the chart pixels near where it falls, never a blend; and every one-pixel line of the
# picture (a run of 24 or more lit pixels with dark ones on both sides) shows along its length.
CHECK_SHOT = r"""
const [png, done] = [arguments[0], arguments[arguments.length - 1]];
const source = document.getElementById('canvas').getContext('2d').getImageData(0, 0, 640, 480).data;
// The screenshot decoded from its bytes: the page's policy lets no data: address load.
const bytes = Uint8Array.from(atob(png), (c) => c.charCodeAt(0));
createImageBitmap(new Blob([bytes], { type: 'image/png' })).then((image) => {
  const W = image.width, H = image.height;
  const c = document.createElement('canvas');
  c.width = W; c.height = H;
  const g = c.getContext('2d');
  g.drawImage(image, 0, 0);
  const shot = new Uint32Array(g.getImageData(0, 0, W, H).data.buffer);
  const src = new Uint32Array(source.buffer);
  const at = (x, y) => src[Math.min(479, Math.max(0, y)) * 640 + Math.min(639, Math.max(0, x))];
  const dark = (p) => ((p & 0xFF) + ((p >>> 8) & 0xFF) + ((p >>> 16) & 0xFF)) < 96;
  const k = W / 640, whole = Number.isInteger(k) && H === 480 * k;
  let wrong = 0, foreign = 0;
  for (let y = 0; y < H; ++y) {
    for (let x = 0; x < W; ++x) {
      const p = shot[y * W + x];
      if (whole) { if (p !== at(Math.floor(x / k), Math.floor(y / k))) ++wrong; continue; }
      // The chart pixels this screen pixel covers, and one more on each side.
      const x0 = Math.floor(x * 640 / W) - 1, x1 = Math.floor((x + 1) * 640 / W) + 1;
      const y0 = Math.floor(y * 480 / H) - 1, y1 = Math.floor((y + 1) * 480 / H) + 1;
      let near = false;
      for (let sy = y0; sy <= y1 && !near; ++sy) for (let sx = x0; sx <= x1 && !near; ++sx) near = at(sx, sy) === p;
      if (!near) ++foreign;
    }
  }
  const lines = [], missing = [];
  const lit = (x, y) => !dark(at(x, y));
  // Horizontal lines, then vertical ones (u along the line, v across it).
  for (const [along, across, get] of [[640, 480, (u, v) => [u, v]], [480, 640, (u, v) => [v, u]]]) {
    for (let v = 1; v < across - 1; ++v) {
      let run = 0;
      for (let u = 0; u <= along; ++u) {
        const on = u < along && lit(...get(u, v)) && !lit(...get(u, v - 1)) && !lit(...get(u, v + 1));
        if (on) { ++run; continue; }
        if (run >= 24) lines.push([along === 640 ? 'row' : 'column', v, u - run, u]);
        run = 0;
      }
    }
  }
  for (const [kind, v, u0, u1] of lines) {
    const alongSize = kind === 'row' ? W : H, acrossSize = kind === 'row' ? H : W;
    const scaleAlong = alongSize / (kind === 'row' ? 640 : 480), scaleAcross = acrossSize / (kind === 'row' ? 480 : 640);
    const a0 = Math.ceil(u0 * scaleAlong) + 1, a1 = Math.floor(u1 * scaleAlong) - 1;
    let best = 0;
    for (let b = Math.floor(v * scaleAcross) - 1; b <= Math.floor((v + 1) * scaleAcross); ++b) {
      if (b < 0 || b >= acrossSize) continue;
      let on = 0;
      for (let a = a0; a < a1; ++a) if (!dark(kind === 'row' ? shot[b * W + a] : shot[a * W + b])) ++on;
      best = Math.max(best, on / Math.max(1, a1 - a0));
    }
    if (best < 0.9) missing.push(kind + ' ' + v + ' from ' + u0 + ' to ' + u1 + ': ' + Math.round(best * 100) + '% shown');
  }
  done({ width: W, height: H, whole, wrong, foreign, lines: lines.length, missing });
});
"""

# Records every key the module takes from the page. (The module's export replaces itself on
# its first call, so the spy puts itself back.)
SPY_ON_KEYS = """
window.quorvanKeysSent = [];
let real = Module._quorvan_key;
Module._quorvan_key = function spy(key, code, modifiers) {
  const use = real(key, code, modifiers);
  if (use !== 0) window.quorvanKeysSent.push(UTF8ToString(key));
  if (Module._quorvan_key !== spy) { real = Module._quorvan_key; Module._quorvan_key = spy; }
  return use;
};
"""


class PageTest(unittest.TestCase):
    """Each test gets its own server (so its own origin, folder and service worker) and its
    own browser."""

    handler = QuietHandler

    def setUp(self):
        self.serve(PAGE)
        self.profile = tempfile.mkdtemp(prefix='quorvan-chromium-')
        self.downloads = tempfile.mkdtemp(prefix='quorvan-downloads-')
        self.driver = chromium(self.profile, downloads=self.downloads)

    def serve(self, folder):
        handler = functools.partial(self.handler, directory=folder)
        self.server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), handler)
        threading.Thread(target=self.server.serve_forever, daemon=True).start()
        self.base = 'http://127.0.0.1:%d/' % self.server.server_address[1]

    def stop_serving(self):
        if self.server:
            self.server.shutdown()
            self.server.server_close()
            self.server = None

    def tearDown(self):
        log = self.driver.get_log('browser')
        if os.environ.get('QUORVAN_WEB_TEST_LOG'):
            print('\n'.join(e['level'] + ' ' + e['message'] for e in log), file=sys.stderr)
        errors = [e['message'] for e in log
                  if e['level'] == 'SEVERE' and 'favicon' not in e['message'] and 'ERR_INTERNET_DISCONNECTED' not in e['message']]
        self.driver.quit()
        self.stop_serving()
        shutil.rmtree(self.profile, ignore_errors=True)
        shutil.rmtree(self.downloads, ignore_errors=True)
        self.assertEqual(errors, [], 'the console reported errors')

    # ---- The page ----

    def open(self, query='program=viewer', wait_for_key=True):
        self.driver.get(self.base + 'index.html?' + query)
        self.wait_until("return typeof Module !== 'undefined' && !!Module.quorvanFirstKeyWait" if wait_for_key
                        else "return typeof Module !== 'undefined' && Module.calledRun === true && Module.quorvanWaitingForKey()")

    def wait_until(self, js, timeout=30, *args):
        end = time.time() + timeout
        while time.time() < end:
            if self.driver.execute_script(js, *args):
                return
            time.sleep(0.02)
        self.fail('timed out waiting for: ' + js)

    def wait_for_program(self):
        """Until the program waits for a key with every key taken, or has ended."""
        self.wait_until("return Module.quorvanWaitingForKey() || !document.getElementById('ended').hidden")

    def viewport(self, width, height, mobile=False, ratio=1):
        self.driver.execute_cdp_cmd('Emulation.setDeviceMetricsOverride', {
            'width': width, 'height': height, 'deviceScaleFactor': ratio, 'mobile': mobile})

    def canvas_rgb(self):
        data = self.driver.execute_script("""
            const d = document.getElementById('canvas').getContext('2d').getImageData(0, 0, 640, 480).data;
            const rgb = new Uint8Array(640 * 480 * 3);
            for (let i = 0, j = 0; i < d.length; i += 4, j += 3) { rgb[j] = d[i]; rgb[j + 1] = d[i + 1]; rgb[j + 2] = d[i + 2]; }
            let s = '';
            for (let i = 0; i < rgb.length; i += 8192) s += String.fromCharCode.apply(null, rgb.subarray(i, i + 8192));
            return btoa(s);""")
        return base64.b64decode(data)

    def play(self, script):
        """Types the script's keys on the page; returns the pictures of its snaps."""
        pictures = {}
        for kind, what in script_steps(script):
            if kind == 'keys':
                for i in range(0, len(what), 200):
                    ActionChains(self.driver).send_keys(*what[i:i + 200]).perform()
            else:
                self.wait_for_program()
                pictures[what] = self.canvas_rgb()
        self.wait_for_program()
        return pictures

    def folder_file(self, name):
        data = self.driver.execute_script(
            "const b = FS.readFile('/plates/' + arguments[0]); let s = '';"
            "for (let i = 0; i < b.length; ++i) s += String.fromCharCode(b[i]); return btoa(s);", name)
        return base64.b64decode(data)

    def put_in_folder(self, name, data):
        """A file in the browser's folder as one kept there by an earlier page would be."""
        self.driver.execute_async_script("""
            const [name, data, done] = arguments;
            FS.writeFile('/plates/' + name, Uint8Array.from(atob(data), (c) => c.charCodeAt(0)));
            IDBFS.syncfs(FS.lookupPath('/plates').node.mount, false, () => done());""",
                                         name, base64.b64encode(data).decode())

    def listed(self):
        return [e.text.split('\n')[0] for e in self.driver.find_elements(By.CSS_SELECTOR, '#file-list .name')]

    def status(self):
        return self.driver.find_element(By.ID, 'status').text

    def ended_text(self):
        self.wait_until("return !document.getElementById('ended').hidden")
        return self.driver.find_element(By.ID, 'ended-text').text

    def assertSamePictures(self, page, native):
        self.assertEqual(sorted(page), sorted(native))
        for name in sorted(native):
            if page[name] != native[name]:
                if os.environ.get('QUORVAN_WEB_TEST_PICTURES'):
                    for who, rgb in (('page', page[name]), ('native', native[name])):
                        with open(os.path.join(os.environ['QUORVAN_WEB_TEST_PICTURES'], '%s-%s.ppm' % (name, who)), 'wb') as f:
                            f.write(b'P6 640 480 255\n' + rgb)
                wrong = sum(1 for i in range(0, len(native[name]), 3) if page[name][i:i + 3] != native[name][i:i + 3])
                self.fail('%s: %d of 307200 pixels differ from the native program' % (name, wrong))

    def add_files(self, paths):
        self.driver.find_element(By.ID, 'file-input').send_keys('\n'.join(paths))

    def add_file_data(self, files):
        """Adds files (name: bytes) through the page's file field; returns the status line."""
        with tempfile.TemporaryDirectory() as d:
            paths = []
            for name, data in files.items():
                paths.append(os.path.join(d, name))
                with open(paths[-1], 'wb') as f:
                    f.write(data)
            self.driver.execute_script("document.getElementById('status').textContent = ''")
            self.add_files(paths)
            self.wait_until("return document.getElementById('status').textContent !== ''")
        return self.status()

    def spy_on_keys(self):
        self.driver.execute_script(SPY_ON_KEYS)

    def keys_sent(self):
        return self.driver.execute_script('return window.quorvanKeysSent')

    def rect(self, selector):
        return self.driver.execute_script(
            'const r = document.querySelector(arguments[0]).getBoundingClientRect();'
            'return {x: r.left, y: r.top, width: r.width, height: r.height};', selector)

    def centre(self, selector):
        r = self.rect(selector)
        return r['x'] + r['width'] / 2, r['y'] + r['height'] / 2

    def touch(self, kind, points):
        self.driver.execute_cdp_cmd('Input.dispatchTouchEvent', {
            'type': kind, 'touchPoints': [{'x': x, 'y': y, 'id': i} for i, (x, y) in enumerate(points)]})

    def wheel(self, x, y, delta, ctrl=False):
        self.driver.execute_cdp_cmd('Input.dispatchMouseEvent', {
            'type': 'mouseWheel', 'x': x, 'y': y, 'deltaX': 0, 'deltaY': delta, 'modifiers': 2 if ctrl else 0})

    def shown_picture(self):
        """Where the shown canvas lies: its client rectangle."""
        return self.rect('#screen canvas:not([hidden])')

    def axe_findings(self):
        with open(AXE, encoding='utf-8') as f:
            self.driver.execute_script(f.read())
        found = self.driver.execute_async_script("""
            const done = arguments[arguments.length - 1];
            axe.run(document, { resultTypes: ['violations'] }).then((r) => done(r.violations.map(
              (v) => ({ id: v.id, impact: v.impact, help: v.help, nodes: v.nodes.map((n) => n.target.join(' ')) }))));""")
        return [f for f in found if f['impact'] in ('serious', 'critical')]

    # ---- The programs, as the native ones ----

    def test_viewer_shows_the_samples_as_the_native_viewer(self):
        script = ('snap select Enter snap apt Down snap aptDown Down*3 snap aptDown4 End snap aptEnd '
                  'Home snap aptHome Esc '
                  'Space snap select2 Enter snap ils Down*2 snap ilsDown End snap ilsEnd Esc '
                  'Space Space Enter snap sid PgUp snap sid2 PgUp snap sid3 PgUp snap sid4 PgUp snap sid5 '
                  'PgUp snap sid6 PgDn snap sidBack Down snap sidDown Esc')
        self.open()
        print('\nfile select on screen %.0f ms after the request'
              % self.driver.execute_script('return Module.quorvanFirstKeyWait'), file=sys.stderr)
        native, _, _ = native_play('viewer', sample_files(), script)
        self.assertSamePictures(self.play(script), native)

    def test_viewer_shows_generated_plates_of_every_record_type_as_the_native_viewer(self):
        corpus = os.path.join(HERE, '..', 'fuzz', 'corpus', 'plate_file')
        plates = {'ELLIPSES.KDR': 'big_ellipses.kdr', 'EVERY.KDR': 'every_record.kdr', 'FILLS.KDR': 'edge_fills.kdr',
                  'FULL.KDR': 'exactly_12006.kdr', 'PAGES.KDR': 'pages.kdr', 'WRAPPING.KDR': 'wrapping_lines.kdr'}
        files = sample_files()
        added = {}
        for name, source in plates.items():
            with open(os.path.join(corpus, source), 'rb') as f:
                added[name] = files[name] = f.read()
        self.open()
        # Added while the file select runs: it lists them once it starts over, after its last name.
        self.assertEqual(self.add_file_data(added),
                         '6 plate files added: plate-viewer lists them from its next file select.')
        self.assertEqual(self.listed(), sorted(files))
        script = ''
        for i, name in enumerate(sorted(files)):
            if name in SAMPLES:
                continue
            tag = name[:-4].lower()
            script += 'Space*%d Enter snap %s Down*3 snap %sDown End snap %sEnd ' % (i, tag, tag, tag)
            if name == 'PAGES.KDR':
                script += ' '.join('PgUp snap page%d' % p for p in range(2, 6)) + ' '
            script += 'Esc '
        native, _, _ = native_play('viewer', files, script)
        self.assertGreaterEqual(len(native), 22)
        self.play('Space*%d' % len(SAMPLES))
        self.assertSamePictures(self.play(script), native)

    def test_browser_keys_stay_on_the_page(self):
        self.open()
        self.driver.execute_script('window.quorvanMarker = 17')
        url = self.driver.current_url
        script = 'F5 F6 F10 Backspace Tab snap after Space snap next'
        page = self.play(script)
        self.assertEqual(self.driver.execute_script('return window.quorvanMarker'), 17, 'the page was reloaded')
        self.assertEqual(self.driver.current_url, url)
        self.assertEqual(self.driver.execute_script('return document.activeElement.id'), 'screen')
        native, _, _ = native_play('viewer', sample_files(), script)
        self.assertSamePictures(page, native)

    EDITOR_SCRIPT = ('Space F3 F1*5 Left*100 Up*40 s Right*90 e Down*30 s Left*60 Down*25 e '
                     'Right*120 c Right*25 r Left*25 f F1*3 Right*60 Up*20 s Right*30 Down*30 e '
                     'F4*3 Right*40 F3 F2 Right*10 "WEB 27" F2 Esc F6 "WEBTEST" Enter')

    def test_editor_saves_the_native_editors_bytes(self):
        self.open('program=editor', wait_for_key=False)
        page = self.play(self.EDITOR_SCRIPT + ' snap saved F10')
        _, native_files, _ = native_play('editor', sample_files(), self.EDITOR_SCRIPT + ' snap saved F10')
        self.assertIn('WEBTEST.KDR', native_files)
        self.assertGreater(len(native_files['WEBTEST.KDR']), 60)
        self.assertEqual(self.folder_file('WEBTEST.KDR'), native_files['WEBTEST.KDR'])
        self.assertEqual(self.ended_text(), 'plate-editor ended with F10 (QUIT) at the main menu.')
        # The address names the plate saved.
        self.assertTrue(self.driver.current_url.endswith('?program=editor&plate=WEBTEST.KDR'), self.driver.current_url)
        # Kept in the browser: after a reload the viewer lists and shows it.
        self.open()
        self.assertIn('WEBTEST.KDR', self.listed())
        self.assertEqual(self.folder_file('WEBTEST.KDR'), native_files['WEBTEST.KDR'])
        view = 'Space*3 snap name Enter snap plate'
        files = dict(sample_files(), **{'WEBTEST.KDR': native_files['WEBTEST.KDR']})
        native, _, _ = native_play('viewer', files, view)
        self.assertSamePictures(self.play(view), native)
        # Download gives the same bytes.
        self.driver.find_element(By.CSS_SELECTOR, 'button[aria-label="Download WEBTEST.KDR"]').click()
        path = os.path.join(self.downloads, 'WEBTEST.KDR')
        end = time.time() + 20
        while not os.path.exists(path) and time.time() < end:
            time.sleep(0.1)
        self.assertTrue(os.path.exists(path), 'nothing was downloaded')
        with open(path, 'rb') as f:
            self.assertEqual(f.read(), native_files['WEBTEST.KDR'])

    def test_damaged_plates_get_the_native_answer(self):
        sid = sample_files()['BRWSID.KDR']
        self.open()
        # A cut plate still begins as a plate: it is taken, and shown as the native viewer does.
        self.assertIn('CUT.KDR added', self.add_file_data({'CUT.KDR': sid[:1001]}))
        # A file left in the folder before the page checked what it is given: the viewer ends
        # there, as the native one does, and the page says why.
        magic = b'XX' + sid[2:]
        self.put_in_folder('MAGIC.KDR', magic)
        self.open()
        self.assertEqual(self.listed(), ['BRWAPT.KDR', 'BRWILS27.KDR', 'BRWSID.KDR', 'CUT.KDR', 'MAGIC.KDR'])
        files = dict(sample_files(), **{'CUT.KDR': sid[:1001], 'MAGIC.KDR': magic})
        script = 'Space*3 snap cutName Enter snap cut Esc Space*4 snap magicName Enter'
        native, _, status = native_play('viewer', files, script)
        self.assertEqual(status, 0, 'the native viewer ends at a file without the mark')
        self.assertSamePictures(self.play(script), native)
        self.assertEqual(self.ended_text(), 'plate-viewer ended: MAGIC.KDR is not a plate file.')
        # It starts again in place, with the folder as it is.
        self.driver.find_element(By.ID, 'restart').click()
        self.wait_for_program()
        native, _, _ = native_play('viewer', files, 'snap select')
        self.assertSamePictures(self.play('snap select'), native)
        self.assertIn('CUT.KDR', self.listed())

    def test_buttons_on_a_phone_give_the_pictures_of_their_keys(self):
        self.viewport(390, 844, mobile=True)
        self.open()
        script = ('Space snap a Enter snap b Down snap c Down snap d End snap e Home snap f Up snap g '
                  'Esc Space Space Enter PgUp snap h PgUp snap i PgDn snap j Esc snap k')
        labels = {'Space': 'Next file', 'Enter': 'Show', 'Esc': 'Back', 'Up': 'Up', 'Down': 'Down',
                  'Home': 'Top', 'End': 'Bottom', 'PgUp': 'Next text page', 'PgDn': 'Previous text page'}
        buttons = {b.get_attribute('aria-label') or b.text: b for b in self.driver.find_elements(By.CSS_SELECTOR, '#keys button')}
        page = {}
        tokens = script.split()
        i = 0
        while i < len(tokens):
            if tokens[i] == 'snap':
                self.wait_for_program()
                page[tokens[i + 1]] = self.canvas_rgb()
                i += 2
                continue
            buttons[labels[tokens[i]]].click()
            self.wait_for_program()
            i += 1
        native, _, _ = native_play('viewer', sample_files(), script)
        self.assertSamePictures(page, native)

    def test_a_named_plate_opens_first(self):
        self.open('program=viewer&plate=brwils27.kdr')
        native, _, _ = native_play('viewer', sample_files(), 'snap ils Esc snap select', plate='BRWILS27.KDR')
        self.assertSamePictures(self.play('snap ils Esc snap select'), native)

    # ---- The chart fills the screen ----

    SIZES = [  # width, height, a phone's or tablet's (overlay scroll bars, the viewport's meta
        # tag), screen pixels per CSS pixel
        (320, 568, True, 1), (390, 844, True, 1), (844, 390, True, 1), (820, 1180, True, 1),
        (1366, 625, False, 1), (1920, 1080, False, 1), (1600, 1000, False, 1), (390, 844, True, 3)]

    def test_the_chart_fills_the_screen_at_every_size(self):
        files = dict(sample_files(), **{'LINES.KDR': lines_plate()})
        native, _, _ = native_play('viewer', files, 'snap lines', plate='LINES.KDR')
        self.open()
        self.add_file_data({'LINES.KDR': files['LINES.KDR']})
        scales = []
        for width, height, mobile, ratio in self.SIZES:
            with self.subTest(size='%dx%d at %d' % (width, height, ratio)):
                self.viewport(width, height, mobile, ratio)
                self.open('program=viewer&plate=LINES.KDR')
                self.assertSamePictures({'lines': self.canvas_rgb()}, native)
                box = self.rect('#screen')
                overflow = self.driver.execute_script('return document.documentElement.scrollWidth - innerWidth')
                self.assertLessEqual(overflow, 0, 'the page scrolls sideways')
                # The largest 4:3 box the viewport holds, and the controls beside or below the chart.
                largest = min(width, height * 4 / 3)
                self.assertAlmostEqual(box['width'] * 3, box['height'] * 4, delta=4)
                self.assertGreaterEqual((box['width'] / largest) ** 2, 0.90, 'the chart takes %.0f of %.0f' % (box['width'], largest))
                keys = self.rect('#keys')
                self.assertLessEqual(self.rect('#controls')['y'] + self.rect('#controls')['height'], height, 'the controls are off the screen')
                self.assertTrue(keys['x'] >= box['x'] + box['width'] or keys['y'] >= box['y'] + box['height'])
                small = self.driver.execute_script("""
                    return Array.from(document.querySelectorAll('button, a, label.open, #filter')).filter((e) => {
                      const r = e.getBoundingClientRect();
                      return r.width > 0 && (r.width < 44 || r.height < 44);
                    }).map((e) => e.textContent);""")
                self.assertEqual(small, [], 'targets smaller than 44 x 44 pixels')
                if width > height and height < 500:
                    self.assertGreaterEqual(keys['x'], box['x'] + box['width'], 'on a landscape phone the controls sit beside the chart')
                shot = self.driver.execute_cdp_cmd('Page.captureScreenshot', {'format': 'png', 'clip': {
                    'x': box['x'], 'y': box['y'], 'width': box['width'], 'height': box['height'], 'scale': 1}})
                seen = self.driver.execute_async_script(CHECK_SHOT, shot['data'])
                scale = seen['width'] / 640  # screen pixels per chart pixel
                scales.append('%dx%d at %d: %.0fx%.0f, scale %.3f%s' % (width, height, ratio, box['width'], box['height'],
                                                                          scale, ' (whole)' if seen['whole'] else ''))
                self.assertGreaterEqual(seen['lines'], 80, 'the plate has thin lines to look for')
                self.assertEqual(seen['missing'], [], 'one-pixel lines missing at scale %.3f' % scale)
                if seen['whole']:
                    self.assertEqual(seen['wrong'], 0, 'pixels differ at the whole scale %g' % scale)
                else:
                    self.assertEqual(seen['foreign'], 0, 'pixels of colours not drawn near them (blurred)')
                self.assertEqual(self.axe_findings(), [])
        print('\n' + '\n'.join(scales), file=sys.stderr)
        self.assertTrue(any('whole' in s for s in scales))
        self.assertTrue(any(float(s.split('scale ')[1].split()[0]) < 1 for s in scales))

    def test_the_editor_and_the_keys_panel_pass_axe(self):
        self.viewport(390, 844, mobile=True)
        self.open('program=editor', wait_for_key=False)
        self.assertEqual(self.axe_findings(), [])
        self.driver.find_element(By.ID, 'show-keys').click()
        self.assertIn('plate-editor: editing a plate', self.driver.find_element(By.ID, 'keys-panel').text)
        self.assertEqual(self.axe_findings(), [])

    def test_full_screen_fills_the_screens_height(self):
        self.viewport(1366, 768)
        self.open('program=viewer&plate=BRWAPT.KDR')
        self.driver.find_element(By.ID, 'full-screen').click()
        self.wait_until('return !!document.fullscreenElement')
        self.wait_until('return document.getElementById("screen").getBoundingClientRect().height >= innerHeight - 1')
        box = self.rect('#screen')
        self.assertEqual((box['y'], box['height'], box['width']), (0, 768, 1024))
        native, _, _ = native_play('viewer', sample_files(), 'snap apt', plate='BRWAPT.KDR')
        self.assertSamePictures({'apt': self.canvas_rgb()}, native)

    # ---- Zoom and pan ----

    def test_pinch_and_ctrl_wheel_zoom_about_the_point_and_send_no_key(self):
        self.open('program=viewer&plate=BRWAPT.KDR')
        before = self.canvas_rgb()
        self.spy_on_keys()
        fit = self.shown_picture()
        x, y = fit['x'] + fit['width'] * 0.3, fit['y'] + fit['height'] * 0.6

        def chart_point(px, py):  # the chart pixel under a client point
            r = self.shown_picture()
            return (px - r['x']) * 640 / r['width'], (py - r['y']) * 480 / r['height']
        under = chart_point(x, y)
        self.wheel(x, y, -300, ctrl=True)
        self.wait_until('return document.querySelector("#screen canvas:not([hidden])").getBoundingClientRect().width > arguments[0] * 1.5',
                        10, fit['width'])
        for a, b in zip(chart_point(x, y), under):
            self.assertAlmostEqual(a, b, delta=1, msg='Ctrl+wheel zooms about the mouse')
        # A drag moves the zoomed chart.
        zoomed = self.shown_picture()
        self.driver.execute_cdp_cmd('Input.dispatchMouseEvent', {'type': 'mousePressed', 'x': x, 'y': y, 'button': 'left', 'clickCount': 1})
        for step in range(1, 6):
            self.driver.execute_cdp_cmd('Input.dispatchMouseEvent', {'type': 'mouseMoved', 'x': x + 10 * step, 'y': y + 6 * step, 'button': 'left'})
        self.driver.execute_cdp_cmd('Input.dispatchMouseEvent', {'type': 'mouseReleased', 'x': x + 50, 'y': y + 30, 'button': 'left', 'clickCount': 1})
        moved = self.shown_picture()
        self.assertAlmostEqual(moved['x'] - zoomed['x'], 50, delta=1)
        self.assertAlmostEqual(moved['y'] - zoomed['y'], 30, delta=1)
        # Fit, then two fingers spread apart about a point.
        self.driver.find_element(By.ID, 'fit').click()
        self.assertEqual(self.shown_picture(), fit)
        cx, cy = fit['x'] + fit['width'] * 0.7, fit['y'] + fit['height'] * 0.4
        under = chart_point(cx, cy)
        self.touch('touchStart', [(cx - 40, cy), (cx + 40, cy)])
        for step in range(1, 11):
            self.touch('touchMove', [(cx - 40 - 8 * step, cy), (cx + 40 + 8 * step, cy)])
        self.touch('touchEnd', [])
        pinched = self.shown_picture()
        self.assertAlmostEqual(pinched['width'] / fit['width'], 3, delta=0.05, msg='fingers 80 then 240 pixels apart')
        for a, b in zip(chart_point(cx, cy), under):
            self.assertAlmostEqual(a, b, delta=1, msg='a pinch zooms about the fingers')
        # A double tap goes back to the fit.
        for _ in range(2):
            self.touch('touchStart', [(cx, cy)])
            self.touch('touchEnd', [])
        self.wait_until('return document.querySelector("#screen canvas:not([hidden])").getBoundingClientRect().width === arguments[0]',
                        10, fit['width'])
        self.assertEqual(self.keys_sent(), [], 'zooming sent keys to the program')
        self.assertEqual(self.canvas_rgb(), before)

    def test_the_wheel_and_a_swipe_scroll_the_plate(self):
        self.open('program=viewer&plate=BRWAPT.KDR')
        x, y = self.centre('#screen')
        self.wheel(x, y, 100)
        self.wheel(x, y, 200)
        self.wheel(x, y, -100)
        native, _, _ = native_play('viewer', sample_files(), 'Down*3 Up snap wheel', plate='BRWAPT.KDR')
        self.assertSamePictures(self.play('snap wheel'), native)
        self.assertEqual(self.driver.execute_script('return scrollY'), 0, 'the wheel scrolled the page')
        # A finger's swipe up by 50 pixels is two steps of 24: Down twice.
        self.touch('touchStart', [(x, y)])
        for step in range(1, 11):
            self.touch('touchMove', [(x, y - 5 * step)])
        self.touch('touchEnd', [])
        native, _, _ = native_play('viewer', sample_files(), 'Down*3 Up Down*2 snap swiped', plate='BRWAPT.KDR')
        self.assertSamePictures(self.play('snap swiped'), native)

    # ---- Touch ----

    def test_held_arrow_buttons_repeat_and_keep_the_keyboard_up(self):
        self.viewport(390, 844, mobile=True)
        self.open('program=editor', wait_for_key=False)
        self.play('Space F3 F2')  # an approach plate in text mode: the arrows move the text cursor
        # The on-screen keyboard is up; the arrow buttons leave it there.
        self.driver.find_element(By.CSS_SELECTOR, 'button[aria-label="On-screen keyboard"]').click()
        self.assertEqual(self.driver.execute_script('return document.activeElement.id'), 'keyboard-input')
        self.spy_on_keys()
        x, y = self.centre('button[aria-label="Right"]')
        pressed = time.monotonic()
        self.touch('touchStart', [(x, y)])
        time.sleep(1.0)
        self.touch('touchEnd', [])
        released = time.monotonic()
        held = len(self.keys_sent())
        # At once, then after half a second 10.9 a second: 7 in a second. A busy machine may
        # run the page's timers late, never early.
        most = 1 + int((released - pressed - 0.5) * 10.9) + 1
        self.assertTrue(3 <= held <= most, '%d keys in %.2f s held, at most %d' % (held, released - pressed, most))
        self.assertEqual(set(self.keys_sent()), {'ArrowRight'})
        self.assertEqual(self.driver.execute_script('return document.activeElement.id'), 'keyboard-input')
        x, y = self.centre('button[aria-label="Down"]')
        self.touch('touchStart', [(x, y)])
        self.touch('touchEnd', [])
        self.assertEqual(self.driver.execute_script('return document.activeElement.id'), 'keyboard-input')
        # Typing goes on into the plate through the field.
        ActionChains(self.driver).send_keys('AB').perform()
        script = 'Space F3 F2 ' + 'Right*%d Down "AB" snap typed' % held
        native, _, _ = native_play('editor', sample_files(), script)
        self.assertSamePictures(self.play('snap typed'), native)

    def test_the_page_buttons_say_which_text_page_is_shown(self):
        self.open('program=viewer&plate=BRWSID.KDR')
        caption = lambda: self.driver.find_element(By.ID, 'text-page').text
        self.assertEqual(caption(), 'Text page 1 of 5')
        self.driver.find_element(By.CSS_SELECTOR, 'button[aria-label="Next text page"]').click()
        self.wait_for_program()
        self.assertEqual(caption(), 'Text page 2 of 5')
        for _ in range(2):
            self.driver.find_element(By.CSS_SELECTOR, 'button[aria-label="Previous text page"]').click()
            self.wait_for_program()
        self.assertEqual(caption(), 'Text page 5 of 5')
        native, _, _ = native_play('viewer', sample_files(), 'PgUp PgDn PgDn snap page5', plate='BRWSID.KDR')
        self.assertSamePictures(self.play('snap page5'), native)
        self.play('Esc')
        self.assertEqual(caption(), 'Text pages')
        self.play('Enter')  # BRWAPT.KDR: an airport plate has none
        self.assertEqual(caption(), 'Text pages')

    # ---- Keyboard ----

    def test_the_keyboard_way_out_reaches_the_first_button_and_back(self):
        self.open()
        self.assertIn('Ctrl+M', self.driver.find_element(By.ID, 'way-out').text)
        self.spy_on_keys()
        active = lambda: self.driver.execute_script(
            'const e = document.activeElement; if (e === document.body) return "body";'
            'return e.id === "screen" || e.id === "file-input" ? e.id : e.getAttribute("aria-label") || e.textContent || e.id')
        # The field of the file chooser is hidden in its label, which shows the focus.
        outline = lambda: self.driver.execute_script(
            'let e = document.activeElement; if (e.id === "file-input") e = e.parentElement;'
            'const s = getComputedStyle(e); return [s.outlineStyle, parseFloat(s.outlineWidth)]')
        self.assertEqual(active(), 'screen')
        ActionChains(self.driver).key_down(Keys.CONTROL).send_keys('m').key_up(Keys.CONTROL).perform()
        self.assertEqual(active(), 'Next file')
        # Every control shows where the focus is.
        seen = []
        for _ in range(30):
            style, width = outline()
            self.assertEqual(style, 'solid', 'no visible focus on ' + active())
            self.assertGreaterEqual(width, 2)
            seen.append(active())
            ActionChains(self.driver).send_keys(Keys.TAB).perform()
            if active() in seen or active() in ('body', 'screen'):
                break
        for control in ('Next file', 'Previous text page', 'Fit', 'Keys…', 'Full screen', 'plate-editor', 'Download BRWAPT.KDR'):
            self.assertIn(control, seen)
        ActionChains(self.driver).key_down(Keys.CONTROL).send_keys('m').key_up(Keys.CONTROL).perform()
        self.assertEqual(active(), 'screen')
        self.assertEqual(self.keys_sent(), [], 'keys reached the program')
        # The Keys panel, and Esc closes it without reaching the program.
        self.driver.find_element(By.ID, 'show-keys').click()
        panel = self.driver.find_element(By.ID, 'keys-panel')
        self.assertTrue(panel.is_displayed())
        self.assertIn('plate-viewer: the file select', panel.text)
        self.assertNotIn('plate-editor: editing a plate', panel.text)
        ActionChains(self.driver).send_keys(Keys.ESCAPE).perform()
        self.assertFalse(panel.is_displayed())
        self.assertEqual(self.keys_sent(), [])

    # ---- Files ----

    def test_added_files_are_checked_and_many_are_summed_up(self):
        self.open()
        # What the page asks of the browser's storage, which would answer as it likes.
        self.driver.execute_script(
            'window.quorvanPersistAsked = 0;'
            'navigator.storage.persisted = () => Promise.resolve(false);'
            'navigator.storage.persist = () => { ++window.quorvanPersistAsked; return Promise.resolve(true); };')
        apt = sample_files()['BRWAPT.KDR']
        cases = [  # the file, and the one line that refuses it
            ('NOTES.KDR', b'These are my notes about BRWAPT.\n', 'NOTES.KDR is not a plate file: it does not begin with KDR.'),
            ('EMPTY.KDR', b'', 'EMPTY.KDR is not a plate file: it is empty.'),
            ('SHORT.KDR', b'KDR\0\0', 'SHORT.KDR is not a plate file: 5 bytes is too short for one.'),
            ('BIG.KDR', apt + b'\0' * (12007 - len(apt)), 'BIG.KDR is not a plate file: 12,007 bytes is more than a plate holds (12,006).'),
            ('long name.kdr', apt, 'long name.kdr is not a DOS name: at most 8 letters or digits, then .KDR.'),
            ('BRWAPT.KDR', apt, 'BRWAPT.KDR is already here: delete it first to replace it.'),
            ('notes.txt', apt, 'notes.txt is not a plate file (.KDR) nor user.shp.'),
            ('user.shp', b'SHP' + b'\0' * 40, 'user.shp is not a symbol file: it does not begin with KDR.'),
        ]
        for name, data, line in cases:
            with self.subTest(file=name):
                self.assertEqual(self.add_file_data({name: data}), line)
        self.assertEqual(self.listed(), SAMPLES)
        self.assertEqual(self.driver.execute_script('return window.quorvanPersistAsked'), 0)
        many = {'P%03d.KDR' % i: apt for i in range(1, 151)}
        self.assertEqual(self.add_file_data(many), '150 plate files added: plate-viewer lists them from its next file select.')
        self.wait_until('return window.quorvanPersistAsked === 1', 5)
        self.assertEqual(self.add_file_data({'NOTES.KDR': b'notes', 'P200.KDR': apt, 'EMPTY.KDR': b''}),
                         'P200.KDR added: plate-viewer lists it from its next file select. '
                         '2 files refused; the first: NOTES.KDR is not a plate file: 5 bytes is too short for one.')
        # The list scrolls in its own box, and a filter finds names.
        self.assertEqual(len(self.listed()), 154)
        box = self.driver.execute_script('const l = document.getElementById("file-list"); return [l.clientHeight, l.scrollHeight]')
        self.assertLess(box[0], box[1])
        self.assertLess(self.driver.execute_script('return document.documentElement.scrollHeight'), 1600)
        self.driver.find_element(By.ID, 'filter').send_keys('p01')
        self.assertEqual(self.listed(), ['P%03d.KDR' % i for i in range(10, 20)])

    def test_a_program_that_ends_says_why_and_starts_again_in_place(self):
        self.open()
        self.play('Esc')
        self.assertEqual(self.ended_text(), 'plate-viewer ended with Esc at the file select.')
        self.assertEqual(self.driver.execute_script('return document.activeElement.id'), 'restart')
        self.put_in_folder('NOTES.KDR', b'These are my notes about BRWAPT.\n')
        ActionChains(self.driver).send_keys(Keys.ENTER).perform()  # the focused button
        self.wait_for_program()
        self.assertIn('NOTES.KDR', self.listed())
        self.assertEqual(self.driver.execute_script('return document.activeElement.id'), 'screen')
        files = dict(sample_files(), **{'NOTES.KDR': b'These are my notes about BRWAPT.\n'})
        native, _, status = native_play('viewer', files, 'Space*3 snap notes Enter')
        self.assertEqual(status, 0)
        self.assertSamePictures(self.play('Space*3 snap notes Enter'), native)
        self.assertEqual(self.ended_text(), 'plate-viewer ended: NOTES.KDR is not a plate file.')

    # ---- The address ----

    def test_the_address_follows_the_plate(self):
        self.open()
        query = lambda: self.driver.current_url.split('?', 1)[1]
        self.assertEqual(query(), 'program=viewer')
        self.play('Space Enter')
        self.assertEqual(query(), 'program=viewer&plate=BRWILS27.KDR')
        self.play('Esc')
        self.assertEqual(query(), 'program=viewer')
        # A sample deleted from the folder still opens from its link: it comes with the page.
        self.driver.find_element(By.CSS_SELECTOR, 'button[aria-label="Delete BRWSID.KDR"]').click()
        self.driver.switch_to.alert.accept()
        self.assertNotIn('BRWSID.KDR', self.listed())
        self.open()
        self.assertNotIn('BRWSID.KDR', self.listed(), 'a published plate the user deleted came back by itself')
        self.open('program=viewer&plate=BRWSID.KDR')
        self.assertIn('BRWSID.KDR', self.listed())
        native, _, _ = native_play('viewer', sample_files(), 'snap sid', plate='BRWSID.KDR')
        self.assertSamePictures(self.play('snap sid'), native)
        # One that is nowhere: the file select, and a line that says so.
        self.open('program=viewer&plate=NOSUCH.KDR')
        self.assertEqual(self.status(), 'NOSUCH.KDR is not among the plate files here: plate-viewer starts at its file select.')
        self.assertEqual(query(), 'program=viewer')

    # ---- Leaving ----

    def test_leaving_the_page_keeps_the_unsaved_plate(self):
        keys = 'Space F3 F1*5 Left*100 Up*40 s Right*90 e c Right*20 r'
        self.open('program=editor', wait_for_key=False)
        self.play(keys)
        # The browser's own event: the page asks (WebDriver answers "leave" for the user).
        self.driver.execute_script(
            "addEventListener('beforeunload', (e) => { sessionStorage.quorvanAsked = String(e.defaultPrevented); })")
        self.driver.get(self.base + 'index.html?program=viewer')
        try:
            self.driver.switch_to.alert.accept()   # "Leave site?"
        except NoAlertPresentException:
            pass
        self.wait_until("return typeof Module !== 'undefined' && !!Module.quorvanFirstKeyWait")
        self.assertEqual(self.driver.execute_script('return sessionStorage.quorvanAsked'), 'true')
        self.assertIn('UNSAVED1.KDR', self.listed())
        _, native_files, _ = native_play('editor', sample_files(), keys + ' Esc F6 "UNSAVED1" Enter F10')
        self.assertEqual(self.folder_file('UNSAVED1.KDR'), native_files['UNSAVED1.KDR'])

    def test_staying_on_the_page_keeps_a_working_editor(self):
        keys = 'Space F3 F1*5 Left*100 Up*40 s Right*90 e'
        more = 'c Right*20 r Esc F6 "STAYED" Enter snap saved'
        self.open('program=editor', wait_for_key=False)
        self.play(keys)
        url = self.driver.current_url
        # The browser asks whether to leave (WebDriver would answer for the user, so the event
        # comes from here) and the user stays: nothing more happens to the page.
        asked = self.driver.execute_script(
            "const e = new Event('beforeunload', { cancelable: true }); dispatchEvent(e); return e.defaultPrevented;")
        self.assertTrue(asked, 'the page did not ask before leaving unsaved drawing')
        self.assertEqual(self.driver.current_url, url)
        self.assertTrue(self.driver.find_element(By.ID, 'ended').get_attribute('hidden'))
        page = self.play(more)
        native, native_files, _ = native_play('editor', sample_files(), keys + ' ' + more)
        self.assertSamePictures(page, native)
        self.assertEqual(self.folder_file('STAYED.KDR'), native_files['STAYED.KDR'])
        self.assertNotIn('UNSAVED1.KDR', self.listed())

    # ---- What the page may load ----

    def test_the_page_says_what_it_may_load_and_breaks_none_of_it(self):
        # Its own site's files, the module compiled from them, its one script and style by their
        # hashes; nothing from elsewhere, no plugin, no <base>. (The console, which tearDown
        # reads, would show a refusal as an error too.)
        self.driver.execute_cdp_cmd('Page.addScriptToEvaluateOnNewDocument', {'source': """
            window.quorvanViolations = [];
            document.addEventListener('securitypolicyviolation',
              (e) => window.quorvanViolations.push(e.violatedDirective + ' ' + e.blockedURI));"""})
        for query in ('program=viewer&plate=BRWSID.KDR', 'program=editor'):
            self.open(query)
            self.play('Space' if query == 'program=editor' else 'PgUp')
            policy = dict((d.split(' ', 1) + [''])[:2] for d in self.driver.execute_script(
                "return document.querySelector('meta[http-equiv=\"Content-Security-Policy\"]').content;").split('; '))
            self.assertEqual(sorted(policy), ['base-uri', 'default-src', 'object-src', 'script-src', 'style-src'])
            self.assertEqual((policy['default-src'], policy['object-src'], policy['base-uri']), ("'self'", "'none'", "'none'"))
            self.assertEqual(policy['script-src'].split()[:2], ["'self'", "'wasm-unsafe-eval'"])
            self.assertEqual(self.driver.execute_script('return window.quorvanViolations'), [], query)

    # ---- Offline and the network ----

    def wait_for_worker(self):
        self.wait_until('return !!navigator.serviceWorker.controller', 30)

    def test_after_one_visit_both_programs_work_offline(self):
        self.open()
        self.wait_for_worker()
        self.driver.execute_cdp_cmd('Network.enable', {})
        self.driver.execute_cdp_cmd('Network.setCacheDisabled', {'cacheDisabled': True})
        self.driver.execute_cdp_cmd('Network.emulateNetworkConditions', {
            'offline': True, 'latency': 0, 'downloadThroughput': -1, 'uploadThroughput': -1})
        self.stop_serving()  # and no server either
        self.driver.refresh()
        self.wait_until("return typeof Module !== 'undefined' && !!Module.quorvanFirstKeyWait")
        native, _, _ = native_play('viewer', sample_files(), 'Space Enter snap ils')
        self.assertSamePictures(self.play('Space Enter snap ils'), native)
        self.driver.get(self.base + 'index.html?program=editor')
        self.wait_until("return typeof Module !== 'undefined' && Module.calledRun === true && Module.quorvanWaitingForKey()")
        self.play(self.EDITOR_SCRIPT)
        _, native_files, _ = native_play('editor', sample_files(), self.EDITOR_SCRIPT)
        self.assertEqual(self.folder_file('WEBTEST.KDR'), native_files['WEBTEST.KDR'])

    def test_a_new_version_is_fetched_and_offered(self):
        with tempfile.TemporaryDirectory() as copy:
            shutil.copytree(PAGE, copy, dirs_exist_ok=True)
            self.stop_serving()
            self.serve(copy)
            self.open()
            self.wait_for_worker()
            # What others keep on the same server: a chart set's, another page's.
            others = ['Quorvan chart set %scharts/ 0123456789abcdef' % self.base, 'Quorvan web edition %sother/ 1' % self.base]
            self.driver.execute_async_script(
                "Promise.all(arguments[0].map((n) => caches.open(n).then((c) => c.put('/kept', new Response('kept')))))"
                ".then(() => arguments[1]());", others)
            own = self.driver.execute_async_script("caches.keys().then(arguments[0]);")
            self.assertEqual([n for n in own if n not in others], ['Quorvan web edition %s %s' % (self.base, self.version(copy))])
            before = self.version(copy)
            with open(os.path.join(copy, 'sw.js'), encoding='utf-8') as f:
                worker = f.read()
            with open(os.path.join(copy, 'sw.js'), 'w', encoding='utf-8') as f:
                f.write(worker.replace("const version = '%s'" % before, "const version = '%s-next'" % before))
            self.open()
            self.wait_until("return !document.getElementById('update').hidden")
            self.assertEqual(self.driver.find_element(By.ID, 'update').text, 'A new version is ready: Reload')
            self.driver.execute_script('window.quorvanMarker = 1')
            self.driver.find_element(By.ID, 'reload').click()
            self.wait_until("return window.quorvanMarker === undefined && typeof Module !== 'undefined' && !!Module.quorvanFirstKeyWait")
            self.assertTrue(self.driver.find_element(By.ID, 'update').get_attribute('hidden'))
            # The new version's cache in place of the old one's, and the others' as they were.
            self.assertEqual(sorted(self.driver.execute_async_script("caches.keys().then(arguments[0]);")),
                             sorted(others + ['Quorvan web edition %s %s' % (self.base, self.version(copy))]))
            self.stop_serving()

    def version(self, page):
        """The version web/build.sh wrote into the page's service worker."""
        with open(os.path.join(page, 'sw.js'), encoding='utf-8') as f:
            return re.search(r"const version = '([^']*)'", f.read()).group(1)

    def test_on_a_slow_link_the_module_and_the_plate_are_fetched_beside_the_script(self):
        # What keeps the first plate quick on a slow link: little to send, and nothing that
        # waits for another. The time itself is bench/first_plate_slow_link.py's to measure.
        sizes = gzipped_sizes(PAGE)
        total = sum(sizes.values())
        print('\nthe page compressed: %d bytes (%s)' % (total, ', '.join('%s %d' % kv for kv in sorted(sizes.items()))), file=sys.stderr)
        self.assertLessEqual(total, 120 * 1024)
        slow_link(self.driver)
        native, _, _ = native_play('viewer', sample_files(), 'snap apt', plate='BRWAPT.KDR')
        self.stop_serving()
        self.handler = GzipHandler
        self.serve(PAGE)
        self.open('program=viewer&plate=BRWAPT.KDR')
        self.assertSamePictures({'apt': self.canvas_rgb()}, native)
        timing = self.driver.execute_script("""
            const t = {};
            for (const e of performance.getEntriesByType('resource'))
              t[new URL(e.name).pathname.split('/').pop()] = [e.startTime, e.responseEnd];
            return t;""")
        script_end = timing['quorvan.js'][1]
        for name in ('quorvan.wasm', 'BRWAPT.KDR'):
            self.assertIn(name, timing)
            self.assertLess(timing[name][0], script_end, name + ' waited for the page\'s script')
        print('first plate on a 1.6 Mb/s link with 150 ms latency, gzipped: %.0f ms'
              % self.driver.execute_script('return Module.quorvanFirstKeyWait'), file=sys.stderr)


def gzipped_sizes(folder):
    """The page's files as a static host sends them: every one gzipped but the pictures."""
    sizes = {}
    for parent, _, names in os.walk(folder):
        for name in names:
            with open(os.path.join(parent, name), 'rb') as f:
                data = f.read()
            sizes[os.path.relpath(os.path.join(parent, name), folder)] = len(data) if name.endswith('.png') else len(gzip.compress(data, 6))
    return sizes


def slow_link(driver):
    """A 1.6 Mb/s link with 150 ms latency and no cache."""
    driver.execute_cdp_cmd('Network.enable', {})
    driver.execute_cdp_cmd('Network.setCacheDisabled', {'cacheDisabled': True})
    driver.execute_cdp_cmd('Network.emulateNetworkConditions', {
        'offline': False, 'latency': 150, 'downloadThroughput': 200000, 'uploadThroughput': 200000})


def main():
    global PAGE, PLATE_TOOL
    parser = argparse.ArgumentParser()
    parser.add_argument('--page', required=True)
    parser.add_argument('--plate-tool', required=True)
    args, rest = parser.parse_known_args()
    PAGE = os.path.abspath(args.page)
    PLATE_TOOL = os.path.abspath(args.plate_tool)
    if not os.path.exists(AXE):
        sys.exit('page_test.py: axe-core is missing: run npm ci in ' + HERE)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == '__main__':
    main()
