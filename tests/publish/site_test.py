#!/usr/bin/python3
"""A chart set made by plate-tool publish, in headless Chromium driven by WebDriver.

The samples are published once (and a revised sample against them); each test serves a site
the way a static host does (gzip, any path prefix) and looks at it as a reader would: the index,
the search, a plate page's picture against plate-tool render, zoom and pan, the paper colours,
printing, offline use, the changes, the web edition. Every page is parsed with an HTML5 parser
for markup injected from plates with hostile texts and file names.
  site_test.py --plate-tool build/release/plate-tool --samples samples [unittest options]
"""
import argparse
import base64
import calendar
import gzip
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
import urllib.parse
import xml.etree.ElementTree as ElementTree
import zlib

import html5lib
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'web'))
from browser import chromium  # noqa: E402  the web page's tests' Chromium
from page_test import AXE, read_png_rgb  # noqa: E402  the PNG reader and axe-core of the web page's tests

PLATE_TOOL = None
SAMPLES = None
EPOCH = '1801353600'  # 2027-01-31 00:00 UTC
COMPRESSED = ('.html', '.js', '.css', '.json', '.webmanifest', '.atom', '.svg')
# The samples' files in a site are named by what their header strips name them.
SLUG = {'BRWAPT': 'airport-diagram', 'BRWILS27': 'ils-or-loc-rwy-27', 'BRWSID': 'tovak2-departure'}


def run(args, **kw):
    env = dict(os.environ, SOURCE_DATE_EPOCH=EPOCH)
    return subprocess.run(args, capture_output=True, timeout=300, env=env, **kw)


# The six windows a pilot reads a plate in: a phone, a tablet either way up, two laptops, two desktops.
SIZES = [(320, 568), (768, 1024), (1024, 768), (1366, 768), (1920, 1080), (2560, 1440)]

# The night palette, as the guide's table of palettes gives it: the screen's black, and its inks
# lifted where they are too dark on it.
NIGHT = tuple(bytes.fromhex(c) for c in (
    '000000', '3838ff', '00aa00', '00aaaa', 'd21810', '617900', 'aa5500', 'aaaaaa',
    '656565', '7979ff', '55ff55', '2061aa', 'ff5555', '855959', 'c2c220', 'ffffff'))


def luminance(rgb):
    """WCAG 2's relative luminance of 8-bit red, green and blue."""
    def linear(c):
        c /= 255
        return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4
    return 0.2126 * linear(rgb[0]) + 0.7152 * linear(rgb[1]) + 0.0722 * linear(rgb[2])


def contrast(one, two):
    a, b = luminance(one), luminance(two)
    return (max(a, b) + 0.05) / (min(a, b) + 0.05)


def png_chunks(path):
    """A PNG's chunks by type (the IDATs joined)."""
    with open(path, 'rb') as f:
        data = f.read()
    chunks, pos = {}, 8
    while pos < len(data):
        length, kind = struct.unpack('>I4s', data[pos:pos + 8])
        chunks[kind.decode()] = chunks.get(kind.decode(), b'') + data[pos + 8:pos + 8 + length]
        pos += 12 + length
    return chunks


def render_indices(plate, *options):
    """The size and the colour index of each pixel of plate-tool render's 4-bit picture."""
    with tempfile.TemporaryDirectory() as d:
        out = os.path.join(d, 'p.png')
        r = run([PLATE_TOOL, 'render', plate, '-o', out, *options])
        assert r.returncode == 0, r.stderr
        chunks = png_chunks(out)
    width, height, depth, colour = struct.unpack('>IIBB', chunks['IHDR'][:10])
    assert (depth, colour) == (4, 3)
    raw, stride, indices = zlib.decompress(chunks['IDAT']), (width + 1) // 2, []
    for y in range(height):
        assert raw[y * (stride + 1)] == 0, 'rows without filters'
        for byte in raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)]:
            indices += [byte >> 4, byte & 15]
    return (width, height), indices


def publish(plates, site, *more):
    r = run([PLATE_TOOL, 'publish', plates, '-o', site, '--title', 'Hartwick Valley charts',
             '--effective', '2027-01-28', '-j', '4', *more])
    return r.returncode, r.stderr.decode('utf-8', 'replace')


def render_rgb(plate, *options):
    with tempfile.TemporaryDirectory() as d:
        out = os.path.join(d, 'p.png')
        r = run([PLATE_TOOL, 'render', plate, '-o', out, *options])
        assert r.returncode == 0, r.stderr
        return read_png_rgb(out)


class Server:
    """A site served as static hosts serve it: under `prefix`, gzip for text when asked; the
    bytes sent for each path are counted. The paths `missing` are answered 404."""

    def __init__(self, folder, prefix='/', missing=()):
        self.folder, self.prefix, self.sent, self.missing = folder, prefix, [], set(missing)
        outer = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def do_GET(self):
                path = urllib.parse.urlsplit(self.path).path
                if not path.startswith(outer.prefix):
                    return self.send_error(404)
                relative = urllib.parse.unquote(path[len(outer.prefix):])
                if relative == '' or relative.endswith('/'):
                    relative += 'index.html'
                if relative in outer.missing:
                    return self.send_error(404)
                file = os.path.normpath(os.path.join(outer.folder, relative))
                if not file.startswith(os.path.normpath(outer.folder) + os.sep) or not os.path.isfile(file):
                    return self.send_error(404)
                with open(file, 'rb') as f:
                    body = f.read()
                types = {'.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.css': 'text/css',
                         '.json': 'application/json', '.webmanifest': 'application/manifest+json',
                         '.png': 'image/png', '.pdf': 'application/pdf', '.atom': 'application/atom+xml',
                         '.wasm': 'application/wasm'}
                ending = os.path.splitext(file)[1].lower()
                self.send_response(200)
                self.send_header('Content-Type', types.get(ending, 'application/octet-stream'))
                if ending in COMPRESSED and 'gzip' in self.headers.get('Accept-Encoding', ''):
                    body = gzip.compress(body, 9, mtime=0)
                    self.send_header('Content-Encoding', 'gzip')
                self.send_header('Content-Length', str(len(body)))
                self.end_headers()
                self.wfile.write(body)
                outer.sent.append((relative, len(body)))

        self.httpd = http.server.ThreadingHTTPServer(('127.0.0.1', 0), Handler)
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()
        self.base = 'http://127.0.0.1:%d%s' % (self.httpd.server_address[1], prefix)

    def stop(self):
        self.httpd.shutdown()
        self.httpd.server_close()


def browser(javascript=True, size='1280,1000'):
    """Chromium with a profile of its own, which close() removes."""
    profile = tempfile.mkdtemp(prefix='quorvan-site-chromium-')
    driver = chromium(profile, size, javascript)
    driver.quorvan_profile = profile
    return driver


def close(driver):
    driver.quit()
    shutil.rmtree(driver.quorvan_profile, ignore_errors=True)


# The page's clock on a given day (the service worker's stays the machine's: it tells no dates).
CLOCK = """(() => {
  const shift = %d - Date.now(), RealDate = Date;
  class ShiftedDate extends RealDate {
    constructor(...a) { super(...(a.length ? a : [RealDate.now() + shift])); }
    static now() { return RealDate.now() + shift; }
  }
  window.Date = ShiftedDate;
})();"""


def set_clock(driver, day):
    """The page's clock at noon (UTC) of `day`, YYYY-MM-DD, from the next page on."""
    if getattr(driver, 'quorvan_clock', None):
        driver.execute_cdp_cmd('Page.removeScriptToEvaluateOnNewDocument', {'identifier': driver.quorvan_clock})
    ms = calendar.timegm(time.strptime(day + ' 12', '%Y-%m-%d %H')) * 1000
    driver.quorvan_clock = driver.execute_cdp_cmd('Page.addScriptToEvaluateOnNewDocument', {'source': CLOCK % ms})['identifier']


def revised_brwapt():
    """BRWAPT.KDR with the ATIS frequency typed again: 127.35 becomes 127.40."""
    with open(os.path.join(SAMPLES, 'BRWAPT.KDR'), 'rb') as f:
        data = f.read()
    assert data.count(b'ATIS 127.35') == 1
    return data.replace(b'ATIS 127.35', b'ATIS 127.40')


def wait_until(test, driver, js, *args, timeout=20):
    """What the script `js` returns in the page (given `args`) once it is true; `test` fails when
    it is not within `timeout` seconds."""
    end = time.time() + timeout
    while time.time() < end:
        value = driver.execute_script(js, *args)
        if value:
            return value
        time.sleep(0.05)
    test.fail('timed out waiting for: ' + js)


class SiteTest(unittest.TestCase):
    work = None

    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix='quorvan-site-test-')
        cls.site = os.path.join(cls.work, 'site')
        status, errors = publish(SAMPLES, cls.site)
        assert status == 0, errors
        # The next cycle: BRWAPT revised, against the first.
        cls.revised = os.path.join(cls.work, 'revised')
        os.mkdir(cls.revised)
        for name in ('BRWSID.KDR', 'BRWILS27.KDR'):
            shutil.copy(os.path.join(SAMPLES, name), cls.revised)
        with open(os.path.join(cls.revised, 'BRWAPT.KDR'), 'wb') as f:
            f.write(revised_brwapt())
        cls.next_site = os.path.join(cls.work, 'next')
        r = run([PLATE_TOOL, 'publish', cls.revised, '-o', cls.next_site, '--previous', cls.site, '--title',
                 'Hartwick Valley charts', '--effective', '2027-02-25'])
        assert r.returncode == 0, r.stderr

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work, ignore_errors=True)

    def setUp(self):
        self.servers, self.drivers = [], []

    def tearDown(self):
        for d in self.drivers:
            close(d)
        for s in self.servers:
            s.stop()

    def serve(self, folder=None, prefix='/'):
        s = Server(folder or self.site, prefix)
        self.servers.append(s)
        return s

    def open_browser(self, **kw):
        d = browser(**kw)
        self.drivers.append(d)
        return d

    def wait_until(self, driver, js, timeout=20, *args):
        return wait_until(self, driver, js, *args, timeout=timeout)

    def image_rgb(self, driver, selector):
        """The pixels of an image of the page, as loaded (its natural size), in RGB."""
        size, rgba = SiteTest.image_rgba(self, driver, selector)
        rgb = bytearray(len(rgba) // 4 * 3)
        for channel in range(3):
            rgb[channel::3] = rgba[channel::4]
        return size, bytes(rgb)

    def search(self, driver, query):
        box = driver.find_element(By.ID, 'q')
        box.clear()
        box.send_keys(query)
        self.wait_until(driver, "return window.quorvanLastSearch && window.quorvanLastSearch.query === arguments[0];", 20,
                        query)
        # The pages found, without the places of the texts found on them.
        return [urllib.parse.urldefrag(a.get_attribute('href')).url
                for a in driver.find_elements(By.CSS_SELECTOR, '#search-results a')]

    # ---- The index ----

    def test_the_index_lists_branwell_and_its_page_its_three_plates_with_javascript_off(self):
        server = self.serve()
        for javascript in (False, True):
            driver = self.open_browser(javascript=javascript)
            driver.get(server.base + 'index.html')
            row = driver.find_element(By.ID, 'a-QBRW')
            self.assertEqual([row.find_element(By.CLASS_NAME, c).text for c in ('ident', 'name', 'count')],
                             ['QBRW', 'BRANWELL', '3 plates'])
            row.find_element(By.TAG_NAME, 'a').click()
            self.assertEqual(driver.find_element(By.TAG_NAME, 'h1').text, 'BRANWELL (QBRW)')
            airport = driver.find_element(By.TAG_NAME, 'main')
            plates = [(a.find_element(By.CLASS_NAME, 'procedure').text, a.find_element(By.CLASS_NAME, 'file').text)
                      for a in airport.find_elements(By.CSS_SELECTOR, 'ul.plates a')]
            self.assertEqual(plates, [('AIRPORT DIAGRAM', 'BRWAPT.KDR'), ('TOVAK2 DEPARTURE', 'BRWSID.KDR'),
                                      ('ILS OR LOC RWY 27', 'BRWILS27.KDR')])
            kinds = [h.text for h in airport.find_elements(By.TAG_NAME, 'h2')]
            self.assertEqual(kinds, ['Airport diagrams', 'Departures and arrivals (SID/STAR)', 'Approaches'])
            for img in airport.find_elements(By.CSS_SELECTOR, 'ul.plates img'):
                self.wait_until(driver, 'return arguments[0].complete && arguments[0].naturalWidth === 109;', 20, img)
            # Each plate's link leads to its page.
            links = [a.get_attribute('href') for a in airport.find_elements(By.CSS_SELECTOR, 'ul.plates a')]
            for link in links:
                driver.get(link)
                self.assertEqual(driver.find_element(By.TAG_NAME, 'h1').text.split('\n')[0] in
                                 ('AIRPORT DIAGRAM', 'TOVAK2 DEPARTURE', 'ILS OR LOC RWY 27'), True)

    # ---- The search ----

    def test_the_search_finds_a_frequency_a_fix_and_an_airport(self):
        server = self.serve()
        driver = self.open_browser()
        driver.get(server.base + 'plates/QBRW/tovak2-departure.html')
        cases = [('121.85', {'BRWAPT'}, True), ('PELKO', {'BRWILS27'}, False), ('pelk', {'BRWILS27'}, False),
                 ('qbrw', {'BRWAPT', 'BRWSID', 'BRWILS27'}, False), ('tovak2', {'BRWSID'}, False),
                 ('RWY 27 PELKO', {'BRWILS27'}, False), ('no such fix', set(), False)]
        for query, wanted, among in cases:
            found = {re.sub(r'.*/|\.html$', '', h) for h in self.search(driver, query)}
            wanted = {SLUG[name] for name in wanted}
            if among:
                self.assertTrue(wanted <= found, (query, found))
            else:
                self.assertEqual(found, wanted, query)
        # Enter shows every result on the search page.
        driver.find_element(By.ID, 'q').submit()
        self.wait_until(driver, "return location.pathname.endsWith('/search.html')")
        self.wait_until(driver, "return document.querySelector('#search-page .more') !== null;")

    # ---- A plate page ----

    def test_a_plate_pages_picture_is_the_render_pixel_for_pixel_in_each_palette(self):
        server = self.serve()
        driver = self.open_browser(size='1280,1200')
        for name in ('BRWAPT', 'BRWILS27', 'BRWSID'):
            driver.get(server.base + 'plates/QBRW/%s.html' % SLUG[name])
            plate = os.path.join(SAMPLES, name + '.KDR')
            self.assertEqual(self.image_rgb(driver, '.chart img.screen'), render_rgb(plate), name)
            self.assertEqual(self.image_rgb(driver, '.chart img.paper'), render_rgb(plate, '--palette', 'paper'), name)
            # At night, the screen's pixels in the night's colours.
            driver.find_element(By.CSS_SELECTOR, 'input[name="palette"][value="night"]').click()
            (size, rgb), night = render_indices(plate), self.image_rgb(driver, '.chart img.night')
            self.assertEqual(night, (size, b''.join(NIGHT[i] for i in rgb)), name)
            driver.find_element(By.CSS_SELECTOR, 'input[name="palette"][value="screen"]').click()
        # Pixel for pixel, each pixel of the plate is a square of the screen's.
        driver.get(server.base + 'plates/QBRW/airport-diagram.html')
        driver.find_element(By.CSS_SELECTOR, 'button[data-zoom="1"]').click()
        self.wait_until(driver, "return document.querySelector('.chart').dataset.zoom === '1';")
        (width, height), want = render_rgb(os.path.join(SAMPLES, 'BRWAPT.KDR'))
        png = driver.find_element(By.CSS_SELECTOR, '.chart img.screen').screenshot_as_png
        with tempfile.NamedTemporaryFile(suffix='.png') as f:
            f.write(png)
            f.flush()
            size, shown = read_png_rgb(f.name)
        self.assertEqual(size[0], 640)
        rows = min(size[1], 751)
        self.assertEqual(shown[:640 * 3 * rows], want[:640 * 3 * rows])

    def test_the_night_pictures_share_the_screens_rows_and_each_ink_is_3_to_1_on_black(self):
        for name in ('BRWAPT', 'BRWILS27', 'BRWSID'):
            chunks = {palette: png_chunks(os.path.join(self.site, 'plates', 'QBRW', SLUG[name] + suffix + '.png'))
                      for palette, suffix in (('screen', ''), ('paper', '_paper'), ('night', '_night'))}
            self.assertEqual(chunks['night']['IDAT'], chunks['screen']['IDAT'], 'one compression for the three')
            self.assertEqual(chunks['paper']['IDAT'], chunks['screen']['IDAT'])
            colours = [chunks['night']['PLTE'][3 * i:3 * i + 3] for i in range(16)]
            self.assertEqual(colours, list(NIGHT), name)
            self.assertEqual(colours[0], b'\0\0\0')
            for ink in range(1, 16):
                self.assertGreaterEqual(contrast(colours[ink], colours[0]), 3.0, 'colour %d' % ink)

    # ---- The chart at six sizes ----

    def open_plate(self, server, size, page='plates/QBRW/ils-or-loc-rwy-27.html', dark=False):
        """A plate page in a window of `size` (a phone's as a phone shows it), once its chart is placed."""
        driver = self.open_browser(size='2600,1600')
        width, height = size
        driver.execute_cdp_cmd('Emulation.setDeviceMetricsOverride', {'width': width, 'height': height,
                                                                      'deviceScaleFactor': 1, 'mobile': width < 700})
        if dark:
            driver.execute_cdp_cmd('Emulation.setEmulatedMedia', {'features': [{'name': 'prefers-color-scheme', 'value': 'dark'}]})
        driver.get(server.base + page)
        self.wait_until(driver, "return document.querySelector('.chart').dataset.zoom !== undefined;")
        return driver

    def plate_rect(self, driver):
        return driver.execute_script("""
            const i = [...document.querySelectorAll('.chart img')].find((i) => i.offsetWidth > 0);
            const r = i.getBoundingClientRect();
            return [r.left, r.top, r.width, r.height];""")

    def box_rect(self, driver, selector='.chart'):
        return driver.execute_script("const r = document.querySelector(arguments[0]).getBoundingClientRect();"
                                     "return [r.left, r.top, r.width, r.height];", selector)

    def plate_point(self, driver, x, y):
        """The plate's pixel under a point of the window."""
        left, top, width, height = self.plate_rect(driver)
        return (x - left) * 640 / width, (y - top) * 751 / height

    def assert_whole_plate_in(self, driver, box, what):
        """The whole plate in `box` (left, top, width, height), at 90 % of the largest that fits at least."""
        left, top, width, height = self.plate_rect(driver)
        self.assertGreaterEqual(left, box[0] - 0.5, what)
        self.assertGreaterEqual(top, box[1] - 0.5, what)
        self.assertLessEqual(left + width, box[0] + box[2] + 0.5, what)
        self.assertLessEqual(top + height, box[1] + box[3] + 0.5, what)
        largest = min(box[2] / 640, box[3] / 751) * 640
        self.assertGreaterEqual(width, 0.9 * largest, what)
        self.assertAlmostEqual(height / width, 751 / 640, delta=0.01, msg=what)

    def test_on_arrival_the_whole_plate_is_in_view_under_the_bar_at_six_sizes(self):
        server = self.serve()
        for size in SIZES:
            with self.subTest(size=size):
                driver = self.open_plate(server, size)
                bar = driver.execute_script("return document.querySelector('header.bar').getBoundingClientRect().bottom;")
                view = driver.execute_script('return [document.documentElement.clientWidth, innerHeight];')
                self.assertLess(bar, view[1] / 3, 'a compact bar')
                self.assert_whole_plate_in(driver, (0, bar, view[0], view[1] - bar), 'on arrival')
                # The bar names the plate, its airport and the set's dates.
                about = driver.find_element(By.CSS_SELECTOR, 'header.bar').text
                for words in ('ILS OR LOC RWY 27', 'BRANWELL (QBRW)', 'effective 2027-01-28'):
                    self.assertIn(words, about)
                # On a phone the controls fold under the menu.
                menu = driver.find_element(By.CSS_SELECTOR, 'header.bar .menu')
                fit = driver.find_element(By.CSS_SELECTOR, 'button[data-zoom="fit"]')
                if size[0] < 700:
                    self.assertEqual((menu.is_displayed(), fit.is_displayed()), (True, False))
                    menu.click()
                    self.assertEqual(menu.get_attribute('aria-expanded'), 'true')
                    self.assertTrue(fit.is_displayed())
                    menu.click()
                    self.assertFalse(fit.is_displayed())
                elif size[0] >= 900:
                    self.assertEqual((menu.is_displayed(), fit.is_displayed()), (False, True))
                close(driver)
                self.drivers.remove(driver)

    def test_full_screen_shows_the_plate_alone_and_zero_fits_it_again(self):
        server = self.serve()
        for size in SIZES:
            with self.subTest(size=size):
                driver = self.open_plate(server, size)
                arrived = self.plate_rect(driver)
                driver.find_element(By.TAG_NAME, 'body').send_keys('f')
                self.wait_until(driver, "return document.fullscreenElement === document.querySelector('.stage');")
                self.wait_until(driver, "return document.querySelector('.stage .leave').offsetWidth > 0;")
                self.assert_whole_plate_in(driver, self.box_rect(driver, '.stage'), 'in full screen')
                driver.find_element(By.TAG_NAME, 'body').send_keys('f')
                self.wait_until(driver, 'return document.fullscreenElement === null;')
                self.wait_until(driver, 'const r = arguments[0], i = [...document.querySelectorAll(".chart img")].find((i) => i.offsetWidth > 0)'
                                '.getBoundingClientRect(); return Math.abs(i.width - r[2]) < 0.5 && Math.abs(i.top - r[1]) < 0.5;',
                                20, arrived)
                # Zoomed in, then 0, or a double click, shows the whole plate again.
                for _ in range(2):
                    driver.find_element(By.TAG_NAME, 'body').send_keys('+')
                self.assertGreater(self.plate_rect(driver)[2], arrived[2] * 1.2)
                driver.find_element(By.TAG_NAME, 'body').send_keys('0')
                self.assertEqual(self.plate_rect(driver), arrived)
                driver.find_element(By.TAG_NAME, 'body').send_keys('+')
                ActionChains(driver).double_click(driver.find_element(By.CLASS_NAME, 'chart')).perform()
                self.assertEqual(self.plate_rect(driver), arrived)
                close(driver)
                self.drivers.remove(driver)

    def test_a_drag_pans_by_the_distance_moved_and_a_pinch_and_ctrl_wheel_keep_the_point_under_the_pointer(self):
        server = self.serve()
        for size in SIZES:
            with self.subTest(size=size):
                driver = self.open_plate(server, size)
                box = self.box_rect(driver)
                before = self.plate_rect(driver)
                # Fifteen moves of the mouse, its button held: the browser does not drag the picture away.
                driver.execute_script("window.quorvanDragStarts = 0; document.addEventListener('dragstart', "
                                      "() => ++window.quorvanDragStarts);")
                chart = driver.find_element(By.CLASS_NAME, 'chart')
                drag = ActionChains(driver, duration=10).move_to_element(chart).click_and_hold()
                for _ in range(15):
                    drag.move_by_offset(-10, -8)
                drag.release().perform()
                after = self.plate_rect(driver)
                self.assertAlmostEqual(after[0] - before[0], -150, delta=2)
                self.assertAlmostEqual(after[1] - before[1], -120, delta=2)
                self.assertEqual(after[2:], before[2:])
                self.assertEqual(driver.execute_script('return window.quorvanDragStarts'), 0)
                driver.find_element(By.TAG_NAME, 'body').send_keys('0')
                # Ctrl and the wheel about a point a third of the way into the plate.
                fit = self.plate_rect(driver)
                x, y = fit[0] + fit[2] / 3, fit[1] + fit[3] / 3
                under = self.plate_point(driver, x, y)
                driver.execute_cdp_cmd('Input.dispatchMouseEvent', {'type': 'mouseWheel', 'x': x, 'y': y, 'deltaX': 0,
                                                                    'deltaY': -300, 'modifiers': 2})
                self.wait_until(driver, 'return Number(document.querySelector(".chart").dataset.zoom) > arguments[0] * 2;', 10,
                                fit[2] / 640)
                for a, b in zip(self.plate_point(driver, x, y), under):
                    self.assertAlmostEqual(a, b, delta=1, msg='Ctrl and the wheel zoom about the pointer')
                driver.find_element(By.TAG_NAME, 'body').send_keys('0')
                # Two fingers spread about a point two thirds of the way in: 80, then 200 pixels apart.
                cx, cy = box[0] + box[2] * 2 / 3, box[1] + box[3] * 0.6
                under = self.plate_point(driver, cx, cy)
                self.touch(driver, 'touchStart', [(cx - 40, cy), (cx + 40, cy)])
                for step in range(1, 11):
                    self.touch(driver, 'touchMove', [(cx - 40 - 6 * step, cy), (cx + 40 + 6 * step, cy)])
                self.touch(driver, 'touchEnd', [])
                self.assertAlmostEqual(self.plate_rect(driver)[2] / fit[2], 2.5, delta=0.02)
                for a, b in zip(self.plate_point(driver, cx, cy), under):
                    self.assertAlmostEqual(a, b, delta=1, msg='a pinch zooms about the fingers')
                # One finger pans; a double tap fits the plate again.
                pinched = self.plate_rect(driver)
                self.touch(driver, 'touchStart', [(cx, cy)])
                for step in range(1, 6):
                    self.touch(driver, 'touchMove', [(cx + 6 * step, cy + 4 * step)])
                self.touch(driver, 'touchEnd', [])
                moved = self.plate_rect(driver)
                self.assertAlmostEqual(moved[0] - pinched[0], 30, delta=1)
                self.assertAlmostEqual(moved[1] - pinched[1], 20, delta=1)
                for _ in range(2):
                    self.touch(driver, 'touchStart', [(cx, cy)])
                    self.touch(driver, 'touchEnd', [])
                self.assertEqual(self.plate_rect(driver), fit)
                self.assertEqual(driver.execute_script('return scrollY'), 0, 'the page did not scroll')
                close(driver)
                self.drivers.remove(driver)

    def touch(self, driver, kind, points):
        driver.execute_cdp_cmd('Input.dispatchTouchEvent', {
            'type': kind, 'touchPoints': [{'x': x, 'y': y, 'id': i} for i, (x, y) in enumerate(points)]})

    def test_the_buttons_zoom_in_steps_and_the_arrow_keys_pan(self):
        server = self.serve()
        driver = self.open_browser()
        driver.get(server.base + 'plates/QBRW/ils-or-loc-rwy-27.html')
        img = driver.find_element(By.CSS_SELECTOR, '.chart img.screen')
        driver.find_element(By.CSS_SELECTOR, 'button[data-zoom="1"]').click()
        self.assertEqual(img.size['width'], 640)
        for _ in range(3):
            driver.find_element(By.CSS_SELECTOR, 'button[data-zoom="in"]').click()
        self.assertEqual(img.size['width'], 1920)
        self.assertEqual(driver.find_element(By.CLASS_NAME, 'zoom-level').text, '300 %')
        before = self.plate_rect(driver)
        driver.find_element(By.CLASS_NAME, 'chart').send_keys(Keys.ARROW_RIGHT, Keys.ARROW_DOWN)
        after = self.plate_rect(driver)
        self.assertEqual((after[0] - before[0], after[1] - before[1]), (-40, -40))
        driver.find_element(By.CSS_SELECTOR, 'button[data-zoom="fit"]').click()
        self.assertLess(img.size['width'], 1920)

    def test_the_colours_switch_and_are_remembered_by_day_and_at_night(self):
        server = self.serve()
        driver = self.open_browser()
        driver.get(server.base + 'plates/QBRW/airport-diagram.html')
        shown = ("return [...document.querySelectorAll('.chart img')].filter(i => getComputedStyle(i).display !== 'none')"
                 ".map(i => i.className).join();")
        self.assertEqual(driver.execute_script(shown), 'screen')
        driver.find_element(By.CSS_SELECTOR, 'input[name="palette"][value="paper"]').click()
        self.assertEqual(driver.execute_script(shown), 'paper')
        driver.get(server.base + 'plates/QBRW/tovak2-departure.html')
        self.assertEqual(driver.execute_script(shown), 'paper', 'the choice is kept')
        driver.find_element(By.CSS_SELECTOR, 'input[name="palette"][value="screen"]').click()
        self.assertEqual(driver.execute_script(shown), 'screen')
        # At night the page is dark and the chart in the night's colours, until chosen otherwise.
        driver.execute_cdp_cmd('Emulation.setEmulatedMedia', {'features': [{'name': 'prefers-color-scheme', 'value': 'dark'}]})
        driver.get(server.base + 'plates/QBRW/tovak2-departure.html')
        self.assertEqual(driver.execute_script(shown), 'night')
        self.assertLess(self.background_luminance(driver), 0.05)
        driver.find_element(By.CSS_SELECTOR, 'input[name="palette"][value="paper"]').click()
        driver.get(server.base + 'plates/QBRW/airport-diagram.html')
        self.assertEqual(driver.execute_script(shown), 'paper', 'the night\'s choice is kept')
        # The switch makes the page light, and is kept; the day's choice of colours comes back.
        theme = driver.find_element(By.CSS_SELECTOR, 'header.bar button.theme')
        self.assertEqual(theme.get_attribute('aria-pressed'), 'true')
        theme.click()
        self.assertGreater(self.background_luminance(driver), 0.9)
        self.assertEqual(driver.execute_script(shown), 'screen')
        driver.get(server.base + 'index.html')
        self.assertGreater(self.background_luminance(driver), 0.9, 'the switch is kept')
        driver.find_element(By.CSS_SELECTOR, 'header.site button.theme').click()
        self.assertLess(self.background_luminance(driver), 0.05)
        # Without the script the switch of colours still works.
        plain = self.open_browser(javascript=False)
        plain.get(server.base + 'plates/QBRW/airport-diagram.html')
        plain.find_element(By.CSS_SELECTOR, 'input[name="palette"][value="paper"]').click()
        self.assertEqual(plain.execute_script(shown), 'paper')
        # And it shows the whole plate in the box, as large as it fits.
        self.assertEqual(self.plate_rect(plain), self.box_rect(plain))
        self.assertEqual(plain.execute_script("return getComputedStyle(document.querySelector('.chart img.paper')).objectFit;"),
                         'contain')

    def background_luminance(self, driver):
        colour = driver.execute_script('return getComputedStyle(document.documentElement).backgroundColor;')
        return luminance(bytes(int(v) for v in re.findall(r'[\d.]+', colour)[:3]))

    def test_at_night_every_page_is_dark(self):
        server = self.serve(self.next_site)
        driver = self.open_browser()
        driver.execute_cdp_cmd('Emulation.setEmulatedMedia', {'features': [{'name': 'prefers-color-scheme', 'value': 'dark'}]})
        for page in ('index.html', 'search.html?q=pelko', 'changes.html', 'plates/QBRW/ils-or-loc-rwy-27.html'):
            driver.get(server.base + page)
            self.assertLess(self.background_luminance(driver), 0.05, page)
            colour = driver.execute_script('return getComputedStyle(document.body).color;')
            self.assertGreater(luminance(bytes(int(v) for v in re.findall(r'[\d.]+', colour)[:3])), 0.6, page)
        # 86 % of a phone's screen was near-white around the dark chart; now none of it is.
        phone = self.open_plate(server, (320, 568), dark=True)
        png = phone.get_screenshot_as_png()
        with tempfile.NamedTemporaryFile(suffix='.png') as f:
            f.write(png)
            f.flush()
            (width, height), rgb = read_png_rgb(f.name)
        white = sum(1 for i in range(0, len(rgb), 3) if min(rgb[i:i + 3]) > 200)
        self.assertLess(white / (width * height), 0.02)

    def test_printing_a_plate_page_prints_a_sheet_for_each_picture_with_its_names_dates_and_number(self):
        server = self.serve()
        driver = self.open_browser()
        for name, pages in (('BRWILS27', [None]), ('BRWSID', [1, 2, 3, 4, 5])):
            driver.get(server.base + 'plates/QBRW/%s.html' % SLUG[name])
            self.wait_until(driver, "return [...document.querySelectorAll('.sheet img')].every((i) => i.complete && i.naturalWidth);")
            pdf = base64.b64decode(driver.execute_cdp_cmd('Page.printToPDF', {'printBackground': True})['data'])
            with tempfile.TemporaryDirectory() as d:
                with open(os.path.join(d, 'printed.pdf'), 'wb') as f:
                    f.write(pdf)
                self.check_sheets(d, 'printed.pdf', name, pages)

    def test_each_plate_has_a_pdf_to_print_beside_its_page_linked_from_the_bar(self):
        server = self.serve()
        driver = self.open_browser()
        driver.get(server.base + 'plates/QBRW/tovak2-departure.html')
        self.assertEqual(driver.find_element(By.CSS_SELECTOR, 'header.bar a.pdf').get_attribute('href'),
                         server.base + 'plates/QBRW/tovak2-departure.pdf')
        for name, pages in (('BRWILS27', [None]), ('BRWSID', [1, 2, 3, 4, 5]), ('BRWAPT', [None])):
            with tempfile.TemporaryDirectory() as d:
                shutil.copy(os.path.join(self.site, 'plates', 'QBRW', SLUG[name] + '.pdf'), d)
                self.check_sheets(d, SLUG[name] + '.pdf', name, pages)

    def check_sheets(self, folder, pdf, name, pages):
        """A sheet for each page given: its procedure, airport, file, the set and its days in force, its
        number, and its picture the paper render of that text page (None: of the plate)."""
        names = {'BRWILS27': ('ILS OR LOC RWY 27', 'BRWILS27.KDR'), 'BRWSID': ('TOVAK2 DEPARTURE', 'BRWSID.KDR'),
                 'BRWAPT': ('AIRPORT DIAGRAM', 'BRWAPT.KDR')}[name]
        info = subprocess.run(['pdfinfo', pdf], cwd=folder, capture_output=True, text=True).stdout
        self.assertIn('Pages:           %d\n' % len(pages), info, (name, pdf))
        for n, page in enumerate(pages, 1):
            text = ' '.join(subprocess.run(['pdftotext', '-f', str(n), '-l', str(n), pdf, '-'], cwd=folder,
                                           capture_output=True, text=True).stdout.split())
            for words in names + ('BRANWELL (QBRW)', 'Hartwick Valley charts', 'page %d of %d' % (n, len(pages))):
                self.assertIn(words, text, (name, pdf, n))
            # (a page printed says "effective", a plate's PDF begins its header with it)
            self.assertIn('effective 2027-01-28 until 2027-02-25', text.lower(), (name, pdf, n))
        subprocess.run(['pdfimages', '-png', pdf, 'img'], cwd=folder, check=True)
        images = sorted(f for f in os.listdir(folder) if f.startswith('img'))
        self.assertEqual(len(images), len(pages), images)
        for image, page in zip(images, pages):
            plate = os.path.join(SAMPLES, names[1])
            want = render_rgb(plate, '--palette', 'paper', *(['--page', str(page)] if page else []))
            self.assertEqual(read_png_rgb(os.path.join(folder, image)), want, (name, pdf, page))

    # ---- Offline ----

    def test_after_one_visit_the_index_the_search_and_an_opened_plate_work_offline(self):
        server = self.serve()
        driver = self.open_browser()
        driver.get(server.base + 'index.html')
        self.wait_until(driver, 'return navigator.serviceWorker.controller !== null || (location.reload(), false);', 30)
        driver.get(server.base + 'plates/QBRW/tovak2-departure.html')
        self.image_rgb(driver, '.chart img.paper')
        driver.execute_cdp_cmd('Network.enable', {})
        driver.execute_cdp_cmd('Network.setCacheDisabled', {'cacheDisabled': True})
        driver.execute_cdp_cmd('Network.emulateNetworkConditions', {'offline': True, 'latency': 0, 'downloadThroughput': -1,
                                                                    'uploadThroughput': -1})
        server.stop()
        self.servers.remove(server)
        driver.get(server.base + 'index.html')
        self.assertEqual(driver.find_element(By.CSS_SELECTOR, '#a-QBRW .name').text, 'BRANWELL')
        found = self.search(driver, 'PELKO')
        self.assertEqual([re.sub(r'.*/', '', h) for h in found], ['ils-or-loc-rwy-27.html'])
        driver.get(server.base + 'plates/QBRW/tovak2-departure.html')
        self.assertEqual(driver.find_element(By.TAG_NAME, 'h1').text, 'TOVAK2 DEPARTURE')
        self.image_rgb(driver, '.chart img.screen')

    def test_the_button_keeps_the_whole_set_for_offline_use(self):
        server = self.serve()
        driver = self.open_browser()
        driver.get(server.base + 'index.html')
        self.wait_until(driver, 'return navigator.serviceWorker.controller !== null || (location.reload(), false);', 30)
        driver.find_element(By.ID, 'keep-offline').click()
        self.wait_until(driver, "return document.getElementById('keep-status').textContent.includes('is kept');", 60)
        server.stop()
        self.servers.remove(server)
        driver.execute_cdp_cmd('Network.enable', {})
        driver.execute_cdp_cmd('Network.emulateNetworkConditions', {'offline': True, 'latency': 0, 'downloadThroughput': -1,
                                                                    'uploadThroughput': -1})
        # A page never opened, its pictures and its booklet's neighbours: all there.
        driver.get(server.base + 'plates/QBRW/ils-or-loc-rwy-27.html')
        self.assertEqual(driver.find_element(By.TAG_NAME, 'h1').text, 'ILS OR LOC RWY 27')
        self.assertEqual(self.image_rgb(driver, '.chart img.paper'),
                         render_rgb(os.path.join(SAMPLES, 'BRWILS27.KDR'), '--palette', 'paper'))
        driver.find_element(By.CSS_SELECTOR, 'a[rel="prev"]').click()
        self.assertEqual(driver.find_element(By.TAG_NAME, 'h1').text, 'TOVAK2 DEPARTURE')

    def test_a_newer_set_is_shown_at_once_and_kept_in_the_old_ones_place(self):
        folder = os.path.join(self.work, 'newer')
        shutil.copytree(self.site, folder)
        server = self.serve(folder)
        driver = self.open_browser()
        set_clock(driver, '2027-02-01')
        driver.get(server.base + 'index.html')
        self.wait_until(driver, 'return navigator.serviceWorker.controller !== null || (location.reload(), false);', 30)
        driver.get(server.base + 'plates/QBRW/airport-diagram.html')
        self.wait_until(driver, "return document.getElementById('offline').textContent.includes('2027-01-28');")
        r = run([PLATE_TOOL, 'publish', self.revised, '-o', folder, '--title', 'Hartwick Valley charts',
                 '--effective', '2027-02-25'])
        self.assertEqual(r.returncode, 0, r.stderr)
        set_clock(driver, '2027-03-01')
        driver.get(server.base + 'plates/QBRW/airport-diagram.html')
        self.assertIn('effective 2027-02-25', driver.find_element(By.CSS_SELECTOR, 'header.bar .dates').text)
        self.assertIn('ATIS 127.40', driver.find_element(By.CSS_SELECTOR, 'details.records').get_attribute('textContent'))
        self.wait_until(driver, "return document.getElementById('offline').textContent === "
                                "'This browser keeps the set effective 2027-02-25 for offline use.';")
        self.assertTrue(driver.find_element(By.ID, 'set-notice').get_attribute('hidden'))

    # ---- What changed ----

    def test_the_changes_page_shows_the_diff_picture_and_the_text_change(self):
        server = self.serve(self.next_site)
        driver = self.open_browser()
        driver.get(server.base + 'index.html')
        self.assertIn('Changes', driver.find_element(By.ID, 'a-QBRW').text)
        driver.get(server.base + 'airports/QBRW.html')
        marks = {a.find_element(By.CLASS_NAME, 'file').text: a.find_element(By.XPATH, '..').text
                 for a in driver.find_elements(By.CSS_SELECTOR, 'ul.plates a')}
        self.assertIn('Changed', marks['BRWAPT.KDR'])
        self.assertNotIn('Changed', marks['BRWSID.KDR'])
        driver.get(server.base + 'changes.html')
        change = driver.find_element(By.ID, 'c-QBRW-airport-diagram')
        self.assertIn('"ATIS 127.35" -> "ATIS 127.40"', change.find_element(By.CLASS_NAME, 'texts').text)
        with tempfile.TemporaryDirectory() as d:
            with open(os.path.join(d, 'NEW.KDR'), 'wb') as f:
                f.write(revised_brwapt())
            run([PLATE_TOOL, 'diff', os.path.join(SAMPLES, 'BRWAPT.KDR'), os.path.join(d, 'NEW.KDR'), '-o',
                 os.path.join(d, 'diff.png')])
            self.assertEqual(self.image_rgb(driver, '#c-QBRW-airport-diagram figure img'), read_png_rgb(os.path.join(d, 'diff.png')))
        self.assertEqual(driver.find_elements(By.CSS_SELECTOR, '#added li') + driver.find_elements(By.CSS_SELECTOR, '#removed li'), [])
        check_feed(self, os.path.join(self.next_site, 'changes.atom'))
        with open(os.path.join(self.next_site, 'changes.atom'), 'rb') as f:
            feed = ElementTree.fromstring(f.read())
        ns = {'a': 'http://www.w3.org/2005/Atom'}
        entries = feed.findall('a:entry', ns)
        self.assertEqual([e.find('a:title', ns).text for e in entries], ['Changed: AIRPORT DIAGRAM, BRANWELL (QBRW)'])
        self.assertIn('"ATIS 127.35" -> "ATIS 127.40"', entries[0].find('a:content', ns).text)
        with open(os.path.join(self.next_site, 'index.json')) as f:
            index = json.load(f)
        self.assertEqual({p['file']: p['change'] for p in index['plates']},
                         {'BRWAPT.KDR': 'changed', 'BRWSID.KDR': 'unchanged', 'BRWILS27.KDR': 'unchanged'})

    def test_show_changes_lays_the_diff_pictures_pixels_over_the_plate_and_is_kept_for_the_session(self):
        server = self.serve(self.next_site)
        driver = self.open_browser()
        driver.get(server.base + 'plates/QBRW/tovak2-departure.html')
        self.assertEqual(driver.find_elements(By.ID, 'show-changes'), [], 'nothing changed on it')
        driver.get(server.base + 'plates/QBRW/airport-diagram.html')
        switch = driver.find_element(By.ID, 'show-changes')
        layer = driver.find_element(By.CSS_SELECTOR, '.chart img.changes')
        self.assertEqual((switch.is_selected(), layer.is_displayed()), (False, False), 'off at first')
        switch.click()
        self.assertTrue(layer.is_displayed())
        # Its pixels: where the diff picture shows a change, its colour; elsewhere nothing.
        with tempfile.TemporaryDirectory() as d:
            with open(os.path.join(d, 'NEW.KDR'), 'wb') as f:
                f.write(revised_brwapt())
            run([PLATE_TOOL, 'diff', os.path.join(SAMPLES, 'BRWAPT.KDR'), os.path.join(d, 'NEW.KDR'), '-o',
                 os.path.join(d, 'diff.png')])
            (width, height), diff = read_png_rgb(os.path.join(d, 'diff.png'))
        (size, rgba) = self.image_rgba(driver, '.chart img.changes')
        self.assertEqual(size, (width, height))
        changed, wrong = 0, 0
        for i in range(width * height):
            colour, alpha = diff[3 * i:3 * i + 3], rgba[4 * i + 3]
            background = colour in (b'\0\0\0', bytes.fromhex('555555'))  # colour 0, and ink the same in both
            changed += not background and i < width * 751
            wrong += alpha != (0 if background else 255) or (alpha and rgba[4 * i:4 * i + 3] != colour)
        self.assertEqual(wrong, 0)
        self.assertGreater(changed, 20, 'the frequency typed again')
        # It lines up with the plate at every zoom, its legend under the plate's edge.
        for zoom in ('1', 'in', 'in', 'fit'):
            driver.find_element(By.CSS_SELECTOR, 'button[data-zoom="%s"]' % zoom).click()
            plate, over, shown = driver.execute_script("""
                const r = (e) => { const b = e.getBoundingClientRect(); return [b.left, b.top, b.width, b.height]; };
                return [r(document.querySelector('.chart img.screen')), r(document.querySelector('.chart img.changes')),
                        r(document.querySelector('.plate-layer'))];""")
            self.assertEqual(over[:3], plate[:3], zoom)
            self.assertAlmostEqual(over[3], plate[3] * 765 / 751, delta=0.5, msg=zoom)
            self.assertEqual(shown, plate, 'the layer clips it to the plate')
        # Kept while the tab lives, not in a new one.
        driver.get(server.base + 'plates/QBRW/airport-diagram.html')
        self.assertTrue(driver.find_element(By.ID, 'show-changes').is_selected())
        self.assertTrue(driver.find_element(By.CSS_SELECTOR, '.chart img.changes').is_displayed())
        other = self.open_browser()
        other.get(server.base + 'plates/QBRW/airport-diagram.html')
        self.assertFalse(other.find_element(By.ID, 'show-changes').is_selected())

    def image_rgba(self, driver, selector):
        """The pixels of an image of the page, as loaded (its natural size), in RGBA."""
        self.wait_until(driver, "const i = document.querySelector(arguments[0]); return i && i.complete && i.naturalWidth > 0;",
                        20, selector)
        data = driver.execute_script("""
            const img = document.querySelector(arguments[0]);
            const c = document.createElement('canvas');
            c.width = img.naturalWidth; c.height = img.naturalHeight;
            const g = c.getContext('2d');
            g.drawImage(img, 0, 0);
            const d = g.getImageData(0, 0, c.width, c.height).data;
            let s = '';
            for (let i = 0; i < d.length; i += 8192) s += String.fromCharCode.apply(null, d.subarray(i, i + 8192));
            return [c.width, c.height, btoa(s)];""", selector)
        return (data[0], data[1]), base64.b64decode(data[2])

    # ---- For every reader ----

    def axe_findings(self, driver):
        with open(AXE, encoding='utf-8') as f:
            driver.execute_script(f.read())
        found = driver.execute_async_script("""
            const done = arguments[arguments.length - 1];
            axe.run(document, { resultTypes: ['violations'] }).then((r) => done(r.violations.map(
              (v) => ({ id: v.id, impact: v.impact, help: v.help, nodes: v.nodes.map((n) => n.target.join(' ')) }))));""")
        return found

    def test_axe_finds_no_violation_on_the_pages_by_day_and_at_night(self):
        if not os.path.exists(AXE):
            self.skipTest('axe-core is missing: run npm ci in tests/web')
        server = self.serve(self.next_site)
        for dark in (False, True):
            for size in ((1366, 768), (320, 568)):
                driver = self.open_plate(server, size, dark=dark)
                for page in ('index.html', 'plates/QBRW/airport-diagram.html', 'plates/QBRW/tovak2-departure.html#hit=10,547,210,7,1',
                             'search.html?q=pelko', 'changes.html'):
                    driver.get(server.base + page)
                    if page.startswith('search'):
                        self.wait_until(driver, "return window.quorvanLastSearch !== undefined;")
                    self.assertEqual(self.axe_findings(driver), [], (page, size, 'dark' if dark else 'light'))
                close(driver)
                self.drivers.remove(driver)

    def test_the_pages_speak_to_the_reader(self):
        """A damaged plate says it is shown as far as it goes, where it stops is for the publisher;
        a plate that names no airport is among the other plates by its file's name."""
        work = tempfile.mkdtemp(prefix='quorvan-words-')
        try:
            plates = os.path.join(work, 'plates')
            os.mkdir(plates)
            with open(os.path.join(SAMPLES, 'BRWILS27.KDR'), 'rb') as f:
                whole = f.read()
            with open(os.path.join(plates, 'CUT.KDR'), 'wb') as f:
                f.write(whole[:2000])
            with open(os.path.join(plates, 'NONAME.KDR'), 'wb') as f:
                f.write(plate_with_texts(2, [(40, 300, 0, b'A NOTE')]))
            site = os.path.join(work, 'site')
            status, errors = publish(plates, site)
            self.assertEqual(status, 1)
            self.assertIn('damaged at stream position 1994', errors, 'publish tells the publisher')
            for top, _, names in os.walk(site):
                for name in names:
                    if name.endswith('.html') and os.path.relpath(top, site) != 'viewer':
                        with open(os.path.join(top, name), encoding='utf-8') as f:
                            page = f.read()
                        for publisher in ('stream position', 'offset', 'docs/guide', 'header strip'):
                            self.assertNotIn(publisher, page, name)
            with open(os.path.join(site, 'plates', 'damaged', 'cut.html'), encoding='utf-8') as f:
                self.assertIn('This plate could not be drawn whole; it is shown as far as it goes.', f.read())
            server = self.serve(site)
            driver = self.open_browser()
            driver.get(server.base + 'airports/other-plates.html')
            self.assertEqual([a.find_element(By.CLASS_NAME, 'file').text for a in driver.find_elements(By.CSS_SELECTOR, 'ul.plates a')],
                             ['NONAME.KDR'])
            driver.get(server.base + 'index.html')
            self.assertIn('CUT.KDR: could not be drawn whole', driver.find_element(By.ID, 'unread').text)
        finally:
            shutil.rmtree(work, ignore_errors=True)

    # ---- The web edition ----

    def test_open_in_the_viewer_shows_the_plate_as_plate_viewer_does(self):
        if not os.path.isdir(os.path.join(self.site, 'viewer')) or not os.listdir(os.path.join(self.site, 'viewer')):
            self.skipTest('plate-tool found no web edition beside it (configure with -DQUORVAN_WEB_PAGE=build/web)')
        server = self.serve()
        driver = self.open_browser()
        driver.get(server.base + 'plates/QBRW/ils-or-loc-rwy-27.html')
        driver.find_element(By.LINK_TEXT, 'Open in the viewer').click()
        self.wait_until(driver, "return typeof Module !== 'undefined' && Module.quorvanWaitingForKey && Module.quorvanWaitingForKey();", 60)
        data = driver.execute_script("""
            const d = document.getElementById('canvas').getContext('2d').getImageData(0, 0, 640, 480).data;
            const rgb = new Uint8Array(640 * 480 * 3);
            for (let i = 0, j = 0; i < d.length; i += 4, j += 3) { rgb[j] = d[i]; rgb[j + 1] = d[i + 1]; rgb[j + 2] = d[i + 2]; }
            let s = '';
            for (let i = 0; i < rgb.length; i += 8192) s += String.fromCharCode.apply(null, rgb.subarray(i, i + 8192));
            return btoa(s);""")
        with tempfile.TemporaryDirectory() as d:
            r = run([PLATE_TOOL, 'play', 'viewer', os.path.join(SAMPLES, 'BRWILS27.KDR'), '--keys-text',
                     'snap ' + os.path.join(d, 'shown.png')])
            self.assertEqual(r.returncode, 3, r.stderr)
            self.assertEqual(base64.b64decode(data), read_png_rgb(os.path.join(d, 'shown.png'))[1])

    # ---- Anywhere, and nowhere else ----

    def test_every_page_says_what_it_may_load_and_breaks_none_of_it(self):
        server = self.serve(self.next_site)
        driver = self.open_browser()
        driver.execute_cdp_cmd('Page.addScriptToEvaluateOnNewDocument', {'source': """
            window.quorvanViolations = [];
            document.addEventListener('securitypolicyviolation',
              (e) => window.quorvanViolations.push(e.violatedDirective + ' ' + e.blockedURI));"""})
        site_policy = "default-src 'self'; object-src 'none'; base-uri 'none'"
        pages = ['index.html', 'search.html?q=PELKO', 'changes.html', 'plates/QBRW/airport-diagram.html',
                 'plates/QBRW/tovak2-departure.html', 'plates/QBRW/ils-or-loc-rwy-27.html', 'plates/QBRW/NOSUCH.html']
        driver.get(server.base + 'index.html')
        self.wait_until(driver, 'return navigator.serviceWorker.controller !== null || (location.reload(), false);', 30)
        for page in pages:
            driver.get(server.base + page)
            self.wait_until(driver, "return document.readyState === 'complete';")
            policy = driver.execute_script(
                "const m = document.querySelector('meta[http-equiv=\"Content-Security-Policy\"]'); return m && m.content;")
            self.assertEqual(policy, site_policy, page)
            if page.startswith('search'):
                self.wait_until(driver, "return document.querySelector('#search-page li') !== null;")
            self.assertEqual(driver.execute_script('return window.quorvanViolations'), [], page)
        if os.listdir(os.path.join(self.next_site, 'viewer')):
            driver.get(server.base + 'plates/QBRW/ils-or-loc-rwy-27.html')
            driver.find_element(By.LINK_TEXT, 'Open in the viewer').click()
            self.wait_until(driver, "return typeof Module !== 'undefined' && Module.quorvanWaitingForKey && "
                                    "Module.quorvanWaitingForKey();", 60)
            policy = driver.execute_script(
                "return document.querySelector('meta[http-equiv=\"Content-Security-Policy\"]').content;").split('; ')
            self.assertEqual([d for d in policy if not d.startswith(('script-src', 'style-src'))],
                             ["default-src 'self'", "object-src 'none'", "base-uri 'none'"])
            self.assertIn("'wasm-unsafe-eval'", [d for d in policy if d.startswith('script-src')][0].split())
            self.assertEqual(driver.execute_script('return window.quorvanViolations'), [], 'the viewer')
        # The browser's own word on them: no error at all.
        errors = [e['message'] for e in driver.get_log('browser') if e['level'] == 'SEVERE' and 'NOSUCH' not in e['message']]
        self.assertEqual(errors, [])

    def test_the_viewer_opens_plates_of_its_own_site_and_refuses_another_hosts(self):
        if not os.listdir(os.path.join(self.site, 'viewer')):
            self.skipTest('plate-tool found no web edition beside it (configure with -DQUORVAN_WEB_PAGE=build/web)')
        server = self.serve()
        # Another host, which answers anyone (CORS *) with a plate of its own.
        elsewhere = os.path.join(self.work, 'elsewhere')
        os.makedirs(elsewhere, exist_ok=True)
        shutil.copy(os.path.join(SAMPLES, 'BRWAPT.KDR'), os.path.join(elsewhere, 'X.KDR'))
        asked = []

        class Anyone(http.server.SimpleHTTPRequestHandler):
            def __init__(self, *a, **kw):
                super().__init__(*a, directory=elsewhere, **kw)

            def end_headers(self):
                self.send_header('Access-Control-Allow-Origin', '*')
                super().end_headers()

            def log_message(self, *args):
                asked.append(self.path)

        other = http.server.ThreadingHTTPServer(('127.0.0.1', 0), Anyone)
        threading.Thread(target=other.serve_forever, daemon=True).start()
        try:
            host = '127.0.0.1:%d' % other.server_address[1]
            driver = self.open_browser()
            viewer = server.base + 'viewer/index.html?program=viewer&plate='
            for forged in ('/\\%s/X.KDR', '\\\\%s/X.KDR', '/\t/%s/X.KDR', '//%s/X.KDR', 'http://%s/X.KDR',
                           '/\\%s/\u202eRDK.X'):
                value = forged % host
                driver.get(viewer + urllib.parse.quote(value, safe=''))
                self.wait_until(driver, "return typeof Module !== 'undefined' && Module.quorvanWaitingForKey && "
                                        "Module.quorvanWaitingForKey();", 60)
                # The site's viewer is the set's: a plate of another host is none of its plates.
                self.assertTrue(driver.find_element(By.ID, 'status').get_attribute('textContent').endswith(
                    ' is no plate of this chart set: plate-viewer starts at its file select.'), value)
                self.assertEqual(driver.title, 'plate-viewer – Quorvan', value)
                # A bidirectional override in the address is shown, not obeyed.
                self.assertIsNone(BIDI_CONTROLS.search(driver.find_element(By.ID, 'status').get_attribute('textContent')))
            self.assertIn('/\\u202ERDK.X is no plate of this chart set', driver.find_element(By.ID, 'status').text)
            self.assertEqual(asked, [], 'the viewer asked another host')
            # This site's own plate, by a path from the top or from the viewer's folder.
            for mine in ('/plates/QBRW/ils-or-loc-rwy-27.KDR', '../plates/QBRW/ils-or-loc-rwy-27.KDR'):
                driver.get(viewer + urllib.parse.quote(mine, safe=''))
                self.wait_until(driver, "return typeof Module !== 'undefined' && Module.quorvanWaitingForKey && "
                                        "Module.quorvanWaitingForKey();", 60)
                self.assertEqual(driver.title, 'BRWILS27.KDR – plate-viewer – Quorvan', mine)
        finally:
            other.shutdown()
            other.server_close()

    def test_the_set_works_under_any_path_prefix_and_asks_no_other_host(self):
        server = self.serve(prefix='/charts/2027-01/hartwick/')
        driver = self.open_browser()
        driver.execute_cdp_cmd('Network.enable', {})
        driver.get(server.base)
        self.assertEqual(driver.find_element(By.CSS_SELECTOR, '#a-QBRW .name').text, 'BRANWELL')
        self.assertEqual(len(self.search(driver, 'ZANDO')), 2)
        driver.find_element(By.CSS_SELECTOR, '#a-QBRW a').click()
        driver.find_element(By.CSS_SELECTOR, 'ul.plates a').click()
        self.image_rgb(driver, '.chart img.screen')
        driver.find_element(By.CSS_SELECTOR, 'a[rel="next"]').click()
        self.image_rgb(driver, '.chart img.screen')
        asked = driver.execute_script("return performance.getEntriesByType('resource').map(e => e.name);")
        for url in asked + [driver.current_url]:
            self.assertTrue(url.startswith(server.base), url)
        self.assertFalse([p for p, _ in server.sent if p.endswith('index.html') and p != 'index.html'])

    # The time a cold query takes on a national set is bench/search_cold.py's to measure.
    def test_a_cold_search_transfers_little(self):
        server = self.serve()
        driver = self.open_browser()
        driver.execute_cdp_cmd('Network.enable', {})
        driver.execute_cdp_cmd('Network.setCacheDisabled', {'cacheDisabled': True})
        driver.get(server.base + 'search.html?q=121.85')
        self.wait_until(driver, "return window.quorvanLastSearch && window.quorvanLastSearch.query === '121.85';")
        searched = sum(n for p, n in server.sent if p.startswith('search/'))
        took = driver.execute_script('return window.quorvanLastSearch.ms')
        print('\ncold search of the samples: %d bytes of search files, %.1f ms' % (searched, took), file=sys.stderr)
        self.assertLess(searched, 300 * 1024)

    def test_a_plate_page_is_at_most_60_kb_compressed(self):
        for name in ('BRWAPT', 'BRWILS27', 'BRWSID'):
            total = 0
            for part in ('%s.html', '%s.png', '%s_paper.png'):
                with open(os.path.join(self.site, 'plates', 'QBRW', part % SLUG[name]), 'rb') as f:
                    data = f.read()
                total += len(gzip.compress(data, 9)) if part.endswith('.html') else len(data)
            self.assertLessEqual(total, 60 * 1024, name)


# ---- Nothing from a plate becomes markup ----

def plate_with_texts(kind, texts):
    """A plate file: the header, a line, and text records (x, y, page, bytes)."""
    out = b'KDR' + struct.pack('<H', kind) + struct.pack('<BHHHHBB', 0, 10, 100, 600, 100, 2, 0)
    for x, y, page, chars in texts:
        out += struct.pack('<BHHHHB', 4, x, y, len(chars), page, 14) + chars
    return out + b'\xff'


HOSTILE = b'<script>alert(1)</script> " \' & ]]> <!-- --> \x01\x02\x1b[2J \x00 %41 #x'
EVERY_CODE = bytes(range(256))
HOSTILE_NAMES = [b'A "B" <C> #1 %41 \'q\' &amp; \xff\xfe.KDR', b'<img src=x onerror=alert(1)>.kdr',
                 b'space and %2e.Kdr', b'#.kdr', b'..kdr', b'\xc3\xa9t\xc3\xa9 caf\xc3\xa9.KDR',
                 b'\xe2\x80\xaeRDK.EXE \xe2\x81\xa6\xe2\x81\xa9.KDR']  # U+202E, U+2066, U+2069
# The bidirectional embeddings, overrides and isolates: shown as text, never as themselves.
BIDI_CONTROLS = re.compile('[\u202a-\u202e\u2066-\u2069]')

# The elements and attributes the site's pages are made of; anything else was injected.
ELEMENTS = {'html', 'head', 'meta', 'title', 'link', 'script', 'body', 'header', 'p', 'a', 'span', 'form', 'label',
            'input', 'button', 'div', 'main', 'footer', 'h1', 'h2', 'h3', 'nav', 'ul', 'li', 'img', 'strong',
            'section', 'details', 'summary', 'pre', 'fieldset', 'legend', 'output', 'article', 'figure', 'figcaption', 'ol'}
ATTRIBUTES = {'lang', 'charset', 'http-equiv', 'name', 'content', 'rel', 'href', 'src', 'defer', 'class', 'id', 'action', 'method',
              'role', 'for', 'type', 'autocomplete', 'spellcheck', 'placeholder', 'aria-live', 'aria-label', 'hidden',
              'width', 'height', 'alt', 'loading', 'value', 'checked', 'tabindex', 'data-zoom', 'download', 'title',
              'data-root', 'data-set', 'data-palette', 'data-effective', 'data-until', 'data-sha256',
              'aria-labelledby', 'aria-describedby', 'data-page', 'data-title', 'data-airport', 'data-file', 'data-ident',
              'data-label', 'aria-pressed', 'aria-expanded', 'aria-controls', 'draggable', 'data-view'}


def check_feed(test, path):
    """The feed against RFC 4287's schema (tests/publish/atom.rnc, by jing) and its Schematron rules,
    which jing does not run; every entry with content and an alternate link to a page of the site."""
    r = subprocess.run(['jing', '-c', os.path.join(os.path.dirname(os.path.abspath(__file__)), 'atom.rnc'), path],
                       capture_output=True, text=True)
    test.assertEqual(r.returncode, 0, r.stdout + r.stderr)
    with open(path, 'rb') as f:
        data = f.read()
    test.assertIsNone(BIDI_CONTROLS.search(data.decode('utf-8')))
    feed = ElementTree.fromstring(data)
    ns = {'a': 'http://www.w3.org/2005/Atom'}
    entries = feed.findall('a:entry', ns)
    test.assertTrue(feed.findall('a:author', ns) or all(e.findall('a:author', ns) for e in entries), 'a feed needs an author')
    site = os.path.dirname(path)
    for e in entries:
        title = e.find('a:title', ns).text
        test.assertTrue((e.find('a:content', ns).text or '').strip(), title)
        links = [link.get('href') for link in e.findall('a:link', ns) if link.get('rel', 'alternate') == 'alternate']
        test.assertEqual(len(links), 1, title)
        target, _, fragment = links[0].partition('#')
        test.assertTrue(os.path.isfile(os.path.join(site, urllib.parse.unquote(target))), links[0])
        if fragment:
            with open(os.path.join(site, urllib.parse.unquote(target)), encoding='utf-8') as f:
                test.assertIn('id="%s"' % fragment, f.read(), links[0])


class InjectionTest(unittest.TestCase):
    """Plates whose texts hold markup and every code value, named with quotes, <, #, % and bytes
    that are not UTF-8: every page parses as HTML5 without an error and holds only the site's own
    elements and attributes, every link resolves, and the JSON, the feed and the booklets read."""

    def test_hostile_texts_and_names_reach_every_output_only_as_text(self):
        work = tempfile.mkdtemp(prefix='quorvan-injection-')
        try:
            old, new = os.path.join(work, 'old'), os.path.join(work, 'new')
            os.mkdir(old)
            os.mkdir(new)
            # Each plate its own procedure, of the one airport: a set holds each plate once.
            def header(procedure):
                return [(532, 1, 0, HOSTILE[:14] + procedure), (532, 10, 0, b'<B>"&\' (QZZZ)')]
            for i, name in enumerate(HOSTILE_NAMES):
                texts = header(b' %d' % i) + [(40, 300, 0, HOSTILE), (40, 320, 0, EVERY_CODE), (10, 600, 2, HOSTILE),
                                              (10, 620, 3, EVERY_CODE)]
                for folder, extra in ((old, b'OLD'), (new, b'NEW')):
                    if folder == old and i == 1:
                        continue  # added in the new set
                    data = plate_with_texts(0 if i % 2 == 0 else 2, texts + [(40, 400, 0, extra + HOSTILE[:20])])
                    with open(os.path.join(os.fsencode(folder), name), 'wb') as f:
                        f.write(data)
            with open(os.path.join(os.fsencode(old), b'gone "<x>" \xfe.KDR'), 'wb') as f:
                f.write(plate_with_texts(1, header(b' G')))
            with open(os.path.join(os.fsencode(new), b'damaged <b>.KDR'), 'wb') as f:
                f.write(plate_with_texts(1, header(b' D'))[:-30])
            with open(os.path.join(os.fsencode(new), b'notes "<i>".kdr'), 'wb') as f:
                f.write(b'no plate at all\n')
            title = '<b>Charts</b> & "co" \' ]]> \u2067'
            status, errors = publish(old, os.path.join(work, 'old-site'), '--title', title)
            self.assertEqual(status, 0, errors)
            site = os.path.join(work, 'site')
            status, errors = publish(new, site, '--title', title, '--previous', os.path.join(work, 'old-site'))
            self.assertEqual(status, 1, errors)
            self.assertEqual(len(errors.splitlines()), 3 + ('web edition' in errors), errors)
            self.assertIn('notes', errors)
            self.assertIn('skipped', errors)
            self.assertIn('damaged', errors)
            # Last, what was published: the hostile plates and the damaged one, of the one airport
            # they name; the one added and the damaged are new, the others changed, one is gone.
            self.assertEqual(errors.splitlines()[-1],
                             "plate-tool: published %d plates of 1 airport into '%s': 2 added, %d changed, 1 removed"
                             % (len(HOSTILE_NAMES) + 1, site, len(HOSTILE_NAMES) - 1))
            pages = []
            for top, _, names in os.walk(site):
                # The web edition's own page holds nothing of the plates.
                if os.path.relpath(top, site) != 'viewer':
                    pages += [os.path.join(top, n) for n in names if n.endswith('.html')]
            self.assertGreaterEqual(len(pages), 10)
            for page in pages:
                self.check_page(site, page)
            with open(os.path.join(site, 'index.html'), encoding='utf-8') as f:
                index_page = f.read()
            with open(os.path.join(site, 'airports', 'QZZZ.html'), encoding='utf-8') as f:
                airport_page = f.read()
            self.assertIn('\\u202ERDK.EXE \\u2066\\u2069.KDR', airport_page)
            self.assertIn('<title>&lt;b&gt;Charts&lt;/b&gt; &amp; &quot;co&quot; &#39; ]]&gt; \\u2067</title>', index_page)
            with open(os.path.join(site, 'index.json'), encoding='utf-8') as f:
                index = json.load(f)
            files = sorted(p['file'] for p in index['plates'])
            self.assertEqual(files, sorted([n.decode('utf-8', 'replace') for n in HOSTILE_NAMES] + ['damaged <b>.KDR']))
            self.assertEqual(index['removed'][0]['file'], 'gone "<x>" \ufffd.KDR')
            self.assertEqual({p['ident'] for p in index['plates'] if 'damaged' not in p}, {'QZZZ'})
            self.assertEqual(sum(p.get('change') == 'added' for p in index['plates']), 2, 'the new and the damaged')
            self.assertEqual(sum(p.get('change') == 'changed' for p in index['plates']), len(HOSTILE_NAMES) - 1)
            for name in os.listdir(os.path.join(site, 'search')):
                with open(os.path.join(site, 'search', name), encoding='utf-8') as f:
                    json.load(f)
            check_feed(self, os.path.join(site, 'changes.atom'))
            with open(os.path.join(site, 'changes.atom'), 'rb') as f:
                feed = ElementTree.fromstring(f.read())
            atom = '{http://www.w3.org/2005/Atom}'
            for e in feed.iter():
                self.assertIn(e.tag[len(atom):], {'feed', 'title', 'subtitle', 'id', 'updated', 'author', 'name', 'link',
                                                  'entry', 'content'}, 'an element of the feed only')
            titles = [t.text for t in feed.iter(atom + 'title')]
            self.assertIn('<b>Charts</b> & "co" \' ]]> \\u2067: what changed', titles)
            for pdf in os.listdir(os.path.join(site, 'booklets')):
                r = subprocess.run(['pdftotext', os.path.join(site, 'booklets', pdf), '-'], capture_output=True)
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertNotIn(b'Syntax', r.stderr)
        finally:
            shutil.rmtree(work, ignore_errors=True)

    def check_page(self, site, page):
        with open(page, 'rb') as f:
            data = f.read()
        where = os.path.relpath(page, site)
        self.assertIsNone(BIDI_CONTROLS.search(data.decode('utf-8')), where)
        parser = html5lib.HTMLParser(strict=False, namespaceHTMLElements=False)
        tree = parser.parse(data)
        self.assertEqual(parser.errors, [], where)
        ids = {e.get('id') for e in tree.iter() if e.get('id')}
        for e in tree.iter():
            if not isinstance(e.tag, str):
                continue  # a comment: the site writes none
            self.assertIn(e.tag, ELEMENTS, '%s: <%s> was injected' % (where, e.tag))
            for attribute in e.attrib:
                self.assertIn(attribute, ATTRIBUTES, '%s: <%s %s> was injected' % (where, e.tag, attribute))
            if e.tag == 'script':
                self.assertTrue(e.get('src', '').endswith(('site.js', 'lists.js', 'chart.js')) and not (e.text or '').strip(), where)
            for attribute in ('href', 'src', 'action'):
                link = e.get(attribute)
                if link is None:
                    continue
                parts = urllib.parse.urlsplit(link)
                self.assertEqual(parts.scheme + parts.netloc, '', '%s: %s leaves the site' % (where, link))
                target = os.path.normpath(os.path.join(os.path.dirname(page), urllib.parse.unquote(parts.path)))
                self.assertTrue(os.path.isfile(target) if parts.path else True, '%s: %s does not resolve' % (where, link))
                if parts.path.endswith('viewer/index.html'):
                    plate = urllib.parse.parse_qs(parts.query)['plate'][0]
                    self.assertTrue(os.path.isfile(os.path.normpath(os.path.join(os.path.dirname(target), plate))), link)
                if parts.fragment and not parts.path:
                    self.assertIn(parts.fragment, ids, '%s: #%s is not on the page' % (where, parts.fragment))


def run_tests():
    """The test cases of the script run (this one's or one that imports it), with the plate-tool
    and the samples its command line names."""
    global PLATE_TOOL, SAMPLES
    parser = argparse.ArgumentParser()
    parser.add_argument('--plate-tool', required=True)
    parser.add_argument('--samples', required=True)
    args, rest = parser.parse_known_args()
    PLATE_TOOL = os.path.abspath(args.plate_tool)
    SAMPLES = os.path.abspath(args.samples)
    unittest.main(module='__main__', argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == '__main__':
    run_tests()
