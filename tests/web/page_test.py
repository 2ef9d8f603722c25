#!/usr/bin/python3
"""The web edition in headless Chromium, driven by WebDriver with real key events and clicks.

Every picture the page shows is checked against the native program after the same keys
(`plate-tool play ... snap`), and every file it saves against the native editor's.
  page_test.py --page build/web --plate-tool build/release/plate-tool [unittest options]
"""
import argparse
import base64
import functools
import http.server
import json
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

from selenium import webdriver
from selenium.common.exceptions import NoAlertPresentException, TimeoutException
from selenium.webdriver.chrome.options import Options
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

PAGE = None
PLATE_TOOL = None
VIEWER_BENCH = None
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
    """The RGB bytes of a PNG our snapshots write (8-bit palette, or RGB/RGBA)."""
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
            assert depth == 8
        elif kind == b'PLTE':
            palette = body
        elif kind == b'IDAT':
            idat += body
    channels = {3: 1, 2: 3, 6: 4}[colour]
    raw = zlib.decompress(idat)
    stride = width * channels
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
            for i in line:
                out += palette[3 * i:3 * i + 3]
        elif colour == 2:
            out += line
        else:
            for x in range(0, len(line), 4):
                out += line[x:x + 3]
    return (width, height), bytes(out)


def native_play(program, files, script):
    """Runs plate-tool play in a folder holding `files` (name: bytes); returns the pictures of
    the script's snaps (name: RGB bytes), the folder's files afterwards and the exit status."""
    with tempfile.TemporaryDirectory() as folder, tempfile.TemporaryDirectory() as shots:
        for name, data in files.items():
            with open(os.path.join(folder, name), 'wb') as f:
                f.write(data)
        native = re.sub(r'snap (\S+)', lambda m: 'snap ' + os.path.join(shots, m.group(1) + '.png'), script)
        run = subprocess.run([PLATE_TOOL, 'play', program, '--dir', folder, '--keys-text', native],
                             capture_output=True, timeout=120)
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


def sample_files():
    top = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'samples')
    files = {}
    for n in SAMPLES:
        with open(os.path.join(top, n), 'rb') as f:
            files[n] = f.read()
    return files


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


class PageTest(unittest.TestCase):
    """Each test gets its own server (so its own origin and folder) and its own browser."""

    def setUp(self):
        handler = functools.partial(QuietHandler, directory=PAGE)
        self.server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), handler)
        threading.Thread(target=self.server.serve_forever, daemon=True).start()
        self.base = 'http://127.0.0.1:%d/' % self.server.server_address[1]
        self.profile = tempfile.mkdtemp(prefix='quorvan-chromium-')
        self.downloads = tempfile.mkdtemp(prefix='quorvan-downloads-')
        options = Options()
        options.binary_location = shutil.which('chromium') or '/usr/bin/chromium'
        for a in ['--headless=new', '--no-sandbox', '--disable-gpu', '--window-size=1400,1100',
                  '--user-data-dir=' + self.profile, '--no-first-run', '--disable-extensions']:
            options.add_argument(a)
        options.add_experimental_option('prefs', {'download.default_directory': self.downloads,
                                                  'download.prompt_for_download': False})
        options.set_capability('unhandledPromptBehavior', 'ignore')
        self.driver = webdriver.Chrome(service=Service(shutil.which('chromedriver') or '/usr/bin/chromedriver'),
                                       options=options)
        self.driver.set_script_timeout(30)

    def tearDown(self):
        self.driver.quit()
        self.server.shutdown()
        self.server.server_close()
        shutil.rmtree(self.profile, ignore_errors=True)
        shutil.rmtree(self.downloads, ignore_errors=True)

    # ---- The page ----

    def open(self, query='program=viewer', wait_for_key=True):
        self.driver.get(self.base + 'index.html?' + query)
        self.wait_until("return typeof Module !== 'undefined' && !!Module.quorvanFirstKeyWait" if wait_for_key
                        else "return typeof Module !== 'undefined' && Module.calledRun === true")

    def wait_until(self, js, timeout=30):
        end = time.time() + timeout
        while time.time() < end:
            if self.driver.execute_script(js):
                return
            time.sleep(0.02)
        self.fail('timed out waiting for: ' + js)

    def wait_for_program(self):
        """Until the program waits for a key with every key taken, or has ended."""
        self.wait_until("return Module.quorvanWaitingForKey() || !document.getElementById('ended').hidden")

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

    def listed(self):
        return [e.text for e in self.driver.find_elements(By.CSS_SELECTOR, '#file-list .name')]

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

    # ---- Tests ----

    def test_viewer_shows_the_samples_as_the_native_viewer(self):
        script = ('snap select Enter snap apt Down snap aptDown Down*3 snap aptDown4 End snap aptEnd '
                  'Home snap aptHome Esc '
                  'Space snap select2 Enter snap ils Down*2 snap ilsDown End snap ilsEnd Esc '
                  'Space Space Enter snap sid PgUp snap sid2 PgUp snap sid3 PgUp snap sid4 PgUp snap sid5 '
                  'PgUp snap sid6 PgDn snap sidBack Down snap sidDown Esc')
        start = time.time()
        self.open()
        to_select = self.driver.execute_script('return Module.quorvanFirstKeyWait')
        print('\nfile select on screen %.0f ms after the request (%.0f ms in the test)'
              % (to_select, (time.time() - start) * 1000), file=sys.stderr)
        native, _, _ = native_play('viewer', sample_files(), script)
        self.assertSamePictures(self.play(script), native)

    def test_viewer_shows_generated_plates_of_every_record_type_as_the_native_viewer(self):
        corpus = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'fuzz', 'corpus', 'plate_file')
        plates = {'ELLIPSES.KDR': 'big_ellipses.kdr', 'EVERY.KDR': 'every_record.kdr', 'FILLS.KDR': 'edge_fills.kdr',
                  'FULL.KDR': 'exactly_12006.kdr', 'PAGES.KDR': 'pages.kdr', 'WRAPPING.KDR': 'wrapping_lines.kdr'}
        files = sample_files()
        with tempfile.TemporaryDirectory() as d:
            for name, source in plates.items():
                with open(os.path.join(corpus, source), 'rb') as f:
                    files[name] = f.read()
                with open(os.path.join(d, name), 'wb') as f:
                    f.write(files[name])
            self.open()
            self.add_files([os.path.join(d, n) for n in plates])
            self.wait_until("return /Added/.test(document.getElementById('status').textContent)")
        self.open()   # the file select lists the folder as it starts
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
        self.assertSamePictures(self.play(script), native)

    def test_browser_keys_stay_on_the_page(self):
        self.open()
        self.driver.execute_script('window.quorvanMarker = 17')
        url = self.driver.current_url
        script = 'F5 F6 F10 Backspace Tab snap after Space snap next'
        page = self.play(script)
        self.assertEqual(self.driver.execute_script('return window.quorvanMarker'), 17, 'the page was reloaded')
        self.assertEqual(self.driver.current_url, url)
        self.assertEqual(self.driver.execute_script('return document.activeElement.id'), 'canvas')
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
        self.wait_until("return !document.getElementById('ended').hidden")
        self.assertIn('has ended', self.driver.find_element(By.ID, 'ended').text)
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
        damaged = {'CUT.KDR': sid[:1001], 'MAGIC.KDR': b'XX' + sid[2:], 'BIG.KDR': sid + b'\0' * (12007 - len(sid))}
        with tempfile.TemporaryDirectory() as d:
            paths = []
            for name, data in damaged.items():
                paths.append(os.path.join(d, name))
                with open(paths[-1], 'wb') as f:
                    f.write(data)
            with open(os.path.join(d, 'long name.kdr'), 'wb') as f:
                f.write(sid)
            paths.append(os.path.join(d, 'long name.kdr'))
            self.open()
            self.add_files(paths)
            self.wait_until("return /Refused/.test(document.getElementById('status').textContent)")
        # The viewer lists a folder when its file select starts: start it again, which also
        # shows that the added files are kept.
        status = self.driver.find_element(By.ID, 'status').text
        self.open()
        self.assertIn('BIG.KDR is larger than a plate can be', status)
        self.assertIn('long name.kdr is not a DOS name', status)
        self.assertEqual(self.listed(), ['BRWAPT.KDR', 'BRWILS27.KDR', 'BRWSID.KDR', 'CUT.KDR', 'MAGIC.KDR'])
        files = dict(sample_files(), **{'CUT.KDR': damaged['CUT.KDR'], 'MAGIC.KDR': damaged['MAGIC.KDR']})
        script = 'Space*3 snap cutName Enter snap cut Esc Space*4 snap magicName Enter'
        native, _, status = native_play('viewer', files, script)
        self.assertEqual(status, 0, 'the native viewer ends at a file without the mark')
        self.assertSamePictures(self.play(script), native)
        self.wait_until("return !document.getElementById('ended').hidden")
        # The page goes on working: start the viewer again.
        self.driver.find_element(By.ID, 'restart').click()
        self.wait_until("return typeof Module !== 'undefined' && !!Module.quorvanFirstKeyWait")
        self.assertIn('CUT.KDR', self.listed())

    def test_buttons_on_a_phone_give_the_pictures_of_their_keys(self):
        self.driver.set_window_size(390, 844)
        self.open()
        width = self.driver.execute_script('return document.getElementById("canvas").getBoundingClientRect().width')
        self.assertLessEqual(width, 390)
        script = ('Space snap a Enter snap b Down snap c Down snap d End snap e Home snap f Up snap g '
                  'Esc Space Space Enter PgUp snap h PgUp snap i PgDn snap j Esc snap k')
        labels = {'Space': 'Next file', 'Enter': 'Show', 'Esc': 'Back', 'Up': 'Up', 'Down': 'Down',
                  'Home': 'Top', 'End': 'Bottom', 'PgUp': 'Page up', 'PgDn': 'Page down'}
        buttons = {b.text: b for b in self.driver.find_elements(By.CSS_SELECTOR, '#buttons button')}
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

    def test_a_swipe_up_scrolls_as_down_does(self):
        self.driver.set_window_size(390, 844)
        self.open()
        self.play('Enter')
        box = self.driver.execute_script('const r = document.getElementById("canvas").getBoundingClientRect();'
                                         'return [r.left + r.width / 2, r.top + r.height / 2];')
        touch = lambda kind, y: self.driver.execute_cdp_cmd('Input.dispatchTouchEvent', {
            'type': kind, 'touchPoints': [] if kind == 'touchEnd' else [{'x': box[0], 'y': y}]})
        touch('touchStart', box[1])
        for step in range(1, 11):
            touch('touchMove', box[1] - 5 * step)   # 50 pixels up: two steps of 24
        touch('touchEnd', 0)
        native, _, _ = native_play('viewer', sample_files(), 'Enter Down Down snap swiped')
        self.assertSamePictures(self.play('snap swiped'), native)

    def test_leaving_the_page_keeps_the_unsaved_plate(self):
        keys = 'Space F3 F1*5 Left*100 Up*40 s Right*90 e c Right*20 r'
        self.open('program=editor', wait_for_key=False)
        self.play(keys)
        self.driver.get(self.base + 'index.html?program=viewer')
        try:
            self.driver.switch_to.alert.accept()   # "Leave site?"
        except NoAlertPresentException:
            pass
        self.wait_until("return typeof Module !== 'undefined' && !!Module.quorvanFirstKeyWait")
        self.assertIn('UNSAVED1.KDR', self.listed())
        _, native_files, _ = native_play('editor', sample_files(), keys + ' Esc F6 "UNSAVED1" Enter F10')
        self.assertEqual(self.folder_file('UNSAVED1.KDR'), native_files['UNSAVED1.KDR'])

    def test_a_named_plate_opens_first(self):
        self.open('program=viewer&plate=brwils27.kdr')
        native, _, _ = native_play('viewer', sample_files(), 'Space Enter snap ils')
        self.assertSamePictures(self.play('snap ils'), native)


def main():
    global PAGE, PLATE_TOOL
    parser = argparse.ArgumentParser()
    parser.add_argument('--page', required=True)
    parser.add_argument('--plate-tool', required=True)
    args, rest = parser.parse_known_args()
    PAGE = os.path.abspath(args.page)
    PLATE_TOOL = os.path.abspath(args.plate_tool)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == '__main__':
    main()
