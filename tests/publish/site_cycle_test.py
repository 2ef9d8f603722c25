#!/usr/bin/python3
"""A chart set published cycle after cycle into one folder, read in headless Chromium as a pilot
reads it: served by `python3 -m http.server` with its default headers (which let a browser take
files from its HTTP cache without asking), stopped to be offline, with the page's clock set to a
day of a cycle.

Cycle 1 holds 40 plates made from the samples, one airport each; cycle 2, published into the
same folder, changes 30 of them (their ATIS frequency), removes 3 and adds 2. Online, a page
shows the set published now; a kept set is replaced only whole; offline, the kept set opens and
every page says when it is past its dates, or superseded.
  site_cycle_test.py --plate-tool build/release/plate-tool --samples samples [unittest options]
"""
import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import unittest

from selenium.webdriver.common.by import By

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import site_test  # noqa: E402  the chart set's other tests: its browser, its publish and its pictures

CYCLE_1, UNTIL_1 = '2027-01-28', '2027-02-25'
CYCLE_2, UNTIL_2 = '2027-02-25', '2027-03-25'
KINDS = ('APT', 'ILS', 'SID')
SAMPLES_OF_KIND = ('BRWAPT.KDR', 'BRWILS27.KDR', 'BRWSID.KDR')
CHANGED, KEPT_AS_IT_WAS, REMOVED, ADDED = range(0, 30), range(30, 37), range(37, 40), range(40, 42)


def plate_name(n):
    return 'P%03d%s.KDR' % (n, KINDS[n % 3])


def plate_bytes(n, revised):
    """Plate n: a sample of its kind at an airport of its own; revised, its ATIS frequency typed
    again, as a new cycle changes it."""
    with open(os.path.join(site_test.SAMPLES, SAMPLES_OF_KIND[n % 3]), 'rb') as f:
        data = f.read().replace(b'QBRW', b'Q%03d' % n)
    return data.replace(b'ATIS 127.35', b'ATIS 127.40') if revised else data


def write_cycle(folder, cycle):
    os.makedirs(folder)
    numbers = range(40) if cycle == 1 else [*CHANGED, *KEPT_AS_IT_WAS, *ADDED]
    for n in numbers:
        with open(os.path.join(folder, plate_name(n)), 'wb') as f:
            f.write(plate_bytes(n, cycle == 2 and n in CHANGED))


# The caches of the set at `arguments[0]`: { name: [its files' paths from the set's top] }.
SET_CACHES = """
const top = arguments[0], done = arguments[arguments.length - 1];
caches.keys().then(async (names) => {
  const found = {};
  for (const name of names.filter((n) => n.startsWith('Quorvan chart set ' + top + ' ')))
    found[name.slice(('Quorvan chart set ' + top + ' ').length)] =
      (await (await caches.open(name)).keys()).map((r) => r.url.slice(top.length)).sort();
  done(found);
});"""


class StaticServer:
    """`python3 -m http.server` serving `folder` on a port of its own, stopped and started again on it."""

    def __init__(self, folder):
        self.folder = folder
        with socket.socket() as s:
            s.bind(('127.0.0.1', 0))
            self.port = s.getsockname()[1]
        self.base = 'http://127.0.0.1:%d/' % self.port
        self.process = None
        self.start()

    def start(self):
        self.process = subprocess.Popen(['/usr/bin/python3', '-m', 'http.server', str(self.port), '--bind', '127.0.0.1',
                                         '--directory', self.folder], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        end = time.time() + 20
        while time.time() < end and self.process.poll() is None:
            try:
                socket.create_connection(('127.0.0.1', self.port), timeout=1).close()
                return
            except OSError:
                time.sleep(0.05)
        raise RuntimeError('python3 -m http.server did not start on port %d' % self.port)

    def stop(self):
        if self.process:
            self.process.terminate()
            self.process.wait()
            self.process = None


class CycleTest(unittest.TestCase):
    work = None

    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix='quorvan-cycle-test-')
        cls.cycles = {c: os.path.join(cls.work, 'cycle-%d' % c) for c in (1, 2)}
        for c, folder in cls.cycles.items():
            write_cycle(folder, c)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work, ignore_errors=True)

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix='site-', dir=self.work)
        self.servers, self.drivers = [], []
        self.plates = {}  # of every set published, by file name: its page and files, as index.json names them

    def tearDown(self):
        for d in self.drivers:
            site_test.close(d)
        for s in self.servers:
            s.stop()

    def publish(self, cycle, site=None, title='Hartwick Valley charts'):
        site = site or os.path.join(self.folder, 'site')
        more = ['--previous', site] if cycle == 2 else []
        status, errors = site_test.publish(self.cycles[cycle], site, '--title', title,
                                           '--effective', CYCLE_1 if cycle == 1 else CYCLE_2, *more)
        self.assertEqual(status, 0, errors)
        with open(os.path.join(site, 'index.json')) as f:
            self.plates.update({p['file']: p for p in json.load(f)['plates']})
        return site

    def plate_page(self, n):
        """Plate n's page in the site (of the set that last held it)."""
        return self.plates[plate_name(n)]['page']

    def serve(self, folder):
        s = StaticServer(folder)
        self.servers.append(s)
        return s

    def open_browser(self, day, size='1280,1000'):
        d = site_test.browser(size=size)
        self.drivers.append(d)
        self.set_clock(d, day)
        return d

    def set_clock(self, driver, day):
        site_test.set_clock(driver, day)

    def wait_until(self, driver, js, timeout=30, *args):
        return site_test.wait_until(self, driver, js, *args, timeout=timeout)

    def visit(self, driver, address):
        """A page, once its worker has told it what is kept: the notice is then what it says."""
        driver.get(address)
        self.wait_until(driver, "return !navigator.serviceWorker.controller || "
                                "document.getElementById('offline').textContent !== '';")
        return driver.find_element(By.ID, 'set-notice').text

    def first_visit(self, driver, server, path=''):
        driver.get(server.base + path + 'index.html')
        self.wait_until(driver, 'return navigator.serviceWorker.controller !== null || (location.reload(), false);')

    def set_caches(self, driver, server, path=''):
        return driver.execute_async_script(SET_CACHES, server.base + path)

    def set_id(self, site):
        with open(os.path.join(site, 'set.json')) as f:
            return json.load(f)['set']

    def set_files(self, site):
        """Every file the set keeps when the reader asks for all of it, by offline.json."""
        with open(os.path.join(site, 'offline.json')) as f:
            listed = json.load(f)
        return sorted({*(f for f in listed['shell'] if f != './'), *listed['files'], 'offline.json', 'set.json'})

    def keep_everything(self, driver, server, path=''):
        driver.get(server.base + path + 'index.html')
        driver.find_element(By.ID, 'keep-offline').click()
        self.wait_until(driver, "return document.getElementById('keep-status').textContent.includes('is kept');", 120)

    def wait_for_kept(self, driver, server, site, path=''):
        """Until the browser keeps the set published in `site` (and only that one)."""
        wanted = self.set_id(site)
        end = time.time() + 120
        while time.time() < end:
            kept = self.set_caches(driver, server, path)
            if list(kept) == [wanted] and 'set.json' in kept[wanted]:
                return kept[wanted]
            time.sleep(0.1)
        self.fail('the set %s was not kept: %s' % (wanted, self.set_caches(driver, server, path)))

    def text_of_page(self, driver):
        return driver.find_element(By.TAG_NAME, 'main').get_attribute('textContent')

    # ---- Online: the set published now ----

    def test_online_a_changed_plate_is_new_at_once_and_a_removed_ones_page_says_it_is_gone(self):
        site = self.publish(1)
        server = self.serve(site)
        driver = self.open_browser('2027-02-01')
        self.first_visit(driver, server)
        # (a plate's page is named by its header: its airport's folder, its procedure)
        self.assertEqual([self.plate_page(n) for n in (0, 37)], ['plates/Q000/airport-diagram.html',
                                                                 'plates/Q037/ils-or-loc-rwy-27.html'])
        for n in (0, 30, 37):
            self.assertEqual(self.visit(driver, server.base + self.plate_page(n)), '', plate_name(n))
        self.assertIn('ATIS 127.35', self.text_of_page(driver))
        # A host may say a file is not modified when its time is the same to the second (this
        # one does): the new set's pictures of the changed plate get the old ones' times, and
        # must still be shown new.
        pictures = [f for f in self.plates[plate_name(0)]['files'] if f.endswith('.png')]
        times = {f: os.stat(os.path.join(site, f)).st_mtime for f in pictures}
        self.publish(2, site)
        for f, t in times.items():
            os.utime(os.path.join(site, f), (t, t))
        self.set_clock(driver, '2027-03-01')

        # A changed plate: its new picture, text and dates, with nothing to say.
        self.assertEqual(self.visit(driver, server.base + self.plate_page(0)), '')
        self.assertTrue(driver.find_element(By.CSS_SELECTOR, 'header.bar .dates').text.startswith('effective ' + CYCLE_2))
        self.assertIn('effective ' + CYCLE_2, driver.find_element(By.CSS_SELECTOR, 'p.about').text)
        self.assertIn('ATIS 127.40', self.text_of_page(driver))
        self.assertNotIn('ATIS 127.35', self.text_of_page(driver))
        with tempfile.TemporaryDirectory() as d:
            revised = os.path.join(d, plate_name(0))
            with open(revised, 'wb') as f:
                f.write(plate_bytes(0, True))
            self.assertEqual(self.image_rgb(driver, '.chart img.screen'), site_test.render_rgb(revised))
        # One that did not change: the page of the new set.
        self.assertEqual(self.visit(driver, server.base + self.plate_page(30)), '')
        self.assertIn('effective ' + CYCLE_2, driver.find_element(By.CSS_SELECTOR, 'p.about').text)
        # A removed plate's page, which the browser kept: not shown, and said to be gone, in
        # words that name it.
        driver.get(server.base + self.plate_page(37))
        self.assertEqual(driver.find_element(By.TAG_NAME, 'h1').text, 'Not in the chart set')
        self.assertEqual(driver.find_element(By.CSS_SELECTOR, 'p.warning').text,
                         'The chart set published here (effective %s) no longer holds ILS OR LOC RWY 27 of BRANWELL '
                         '(Q037) (%s): do not use a copy of it kept or printed before.' % (CYCLE_2, plate_name(37)))
        # An added one.
        self.assertEqual(self.visit(driver, server.base + self.plate_page(40)), '')
        self.assertEqual(driver.find_element(By.TAG_NAME, 'h1').text, 'ILS OR LOC RWY 27 New')
        # The kept set is now cycle 2's, the pages visited with it, and cycle 1's is gone.
        kept = self.wait_for_kept(driver, server, site)
        for n in (0, 30, 40):
            self.assertIn(self.plate_page(n), kept)
        self.assertNotIn(self.plate_page(37), kept)
        self.assertEqual(self.visit(driver, server.base + 'index.html'), '')
        self.assertEqual(driver.find_element(By.ID, 'offline').text,
                         'This browser keeps the set effective %s for offline use.' % CYCLE_2)

    def image_rgb(self, driver, selector):
        return site_test.SiteTest.image_rgb(self, driver, selector)

    # ---- Offline: the kept set, and its dates ----

    def test_offline_the_kept_set_opens_and_after_its_until_every_page_says_it_expired(self):
        site = self.publish(1)
        server = self.serve(site)
        driver = self.open_browser('2027-02-01')
        self.first_visit(driver, server)
        self.keep_everything(driver, server)
        server.stop()
        pages = [f for f in self.set_files(site) if f.endswith('.html') and not f.startswith('viewer/')]
        # The plates' pages, the index, the search, the trip and a page for each airport.
        self.assertEqual(len([p for p in pages if p.startswith('plates/')]), 40)
        self.assertEqual(len([p for p in pages if p.startswith('airports/')]) + 43, len(pages))
        for page in ('index.html', 'search.html', self.plate_page(11)):
            self.assertEqual(self.visit(driver, server.base + page), '', page)
        self.assertEqual(driver.find_element(By.TAG_NAME, 'h1').text, 'TOVAK2 DEPARTURE')
        self.image_rgb(driver, '.chart img.screen')
        # Past the until date, every page says so, with the dates.
        self.set_clock(driver, UNTIL_1)
        for page in pages:
            self.assertEqual(self.visit(driver, server.base + page),
                             'Expired: the set effective %s was in force until %s and may have been superseded; '
                             'this browser is offline and cannot tell.' % (CYCLE_1, UNTIL_1), page)
        # Online again with the same set: still past its dates, and said so.
        server.start()
        self.assertEqual(self.visit(driver, server.base + self.plate_page(11)),
                         'Expired: the set effective %s was in force until %s and may have been superseded.'
                         % (CYCLE_1, UNTIL_1))

    def test_before_its_effective_date_a_set_says_it_is_not_yet_in_force(self):
        site = self.publish(1)
        server = self.serve(site)
        driver = self.open_browser('2027-01-27')
        self.first_visit(driver, server)
        self.assertEqual(self.visit(driver, server.base + self.plate_page(3)),
                         'Not yet in force: this set takes effect on %s.' % CYCLE_1)

    # ---- A kept set is never lost ----

    def test_keeping_the_set_and_opening_the_viewer_leaves_every_file_kept(self):
        site = self.publish(1)
        if not os.listdir(os.path.join(site, 'viewer')):
            self.skipTest('plate-tool found no web edition beside it (configure with -DQUORVAN_WEB_PAGE=build/web)')
        server = self.serve(site)
        driver = self.open_browser('2027-02-01')
        self.first_visit(driver, server)
        self.keep_everything(driver, server)
        files = self.set_files(site)
        self.assertEqual(self.set_caches(driver, server), {self.set_id(site): files})
        self.visit(driver, server.base + self.plate_page(4))
        driver.find_element(By.LINK_TEXT, 'Open in the viewer').click()
        self.wait_until(driver, "return typeof Module !== 'undefined' && Module.quorvanWaitingForKey && "
                                "Module.quorvanWaitingForKey();", 60)
        self.assertEqual(driver.title, '%s – plate-viewer – Quorvan' % plate_name(4))
        # One worker, the set's: no second one for the viewer, no cache of its own, no notice of
        # a new version.
        scopes = driver.execute_async_script(
            "navigator.serviceWorker.getRegistrations().then((r) => arguments[0](r.map((x) => x.scope)));")
        self.assertEqual(scopes, [server.base])
        self.assertEqual(driver.execute_script('return navigator.serviceWorker.controller.scriptURL'), server.base + 'sw.js')
        self.assertTrue(driver.find_element(By.ID, 'update').get_attribute('hidden'))
        self.assertEqual(self.set_caches(driver, server), {self.set_id(site): files})
        self.assertEqual(sorted(driver.execute_async_script("caches.keys().then(arguments[0]);")),
                         ['Quorvan chart set %s %s' % (server.base, self.set_id(site)),
                          'Quorvan chart set seen %s' % server.base])
        # And the viewer opens its plate offline.
        server.stop()
        driver.refresh()
        self.wait_until(driver, "return typeof Module !== 'undefined' && Module.quorvanWaitingForKey && "
                                "Module.quorvanWaitingForKey();", 60)

    def test_two_sets_on_one_server_keep_their_own_and_replacing_one_leaves_the_other_whole(self):
        top = os.path.join(self.folder, 'top')
        os.mkdir(top)
        one = self.publish(1, os.path.join(top, 'one'), 'Set one')
        two = self.publish(1, os.path.join(top, 'two'), 'Set two')
        server = self.serve(top)
        driver = self.open_browser('2027-02-01')
        for path in ('one/', 'two/'):
            self.first_visit(driver, server, path)
            self.keep_everything(driver, server, path)
        two_kept = self.set_caches(driver, server, 'two/')
        self.assertEqual(two_kept, {self.set_id(two): self.set_files(two)})
        self.publish(2, one, 'Set one')
        self.set_clock(driver, '2027-03-01')
        self.visit(driver, server.base + 'one/index.html')
        # The set replaced is kept whole, as kept: every file of its new cycle.
        self.assertEqual(self.wait_for_kept(driver, server, one, 'one/'), self.set_files(one))
        self.assertEqual(self.set_caches(driver, server, 'two/'), two_kept)

    def test_a_refresh_with_a_file_missing_keeps_the_old_set_whole_and_says_what_failed(self):
        site = self.publish(1)
        server = self.serve(site)
        driver = self.open_browser('2027-02-01')
        self.first_visit(driver, server)
        self.keep_everything(driver, server)
        before = self.set_caches(driver, server)
        self.assertEqual(before, {self.set_id(site): self.set_files(site)})
        airport_pages = sorted(p for p in self.set_files(site) if p.startswith('airports/'))
        self.publish(2, site)
        missing = next(f for f in self.plates[plate_name(5)]['files'] if f.endswith('_p3.png'))
        os.rename(os.path.join(site, missing), os.path.join(self.folder, 'away.png'))
        self.set_clock(driver, '2027-03-01')
        driver.get(server.base + 'index.html')
        said = ('The set effective %s could not be kept for offline use: 1 file did not come (%s (404)). '
                'The set kept is still the set effective %s. Try again' % (CYCLE_2, missing, CYCLE_1))
        self.wait_until(driver, "return document.getElementById('set-notice').textContent.includes(arguments[0]);", 120, said)
        self.assertEqual(self.set_caches(driver, server), before)

        # Offline, the kept set says it is superseded, plate by plate.
        server.stop()
        copy = 'this copy is of the set effective %s.' % CYCLE_1
        cases = [('index.html', 'Superseded: the set effective %s is out; %s' % (CYCLE_2, copy)),
                 (self.plate_page(0), 'Superseded: this plate has changed in the set effective %s; %s' % (CYCLE_2, copy)),
                 (self.plate_page(37), 'Withdrawn: the set effective %s no longer holds this plate; %s' % (CYCLE_2, copy)),
                 (self.plate_page(30), 'This plate is the same in the set effective %s, published since this copy.' % CYCLE_2)]
        expired = ('Expired: the set effective %s was in force until %s and may have been superseded; this browser is '
                   'offline and cannot tell.' % (CYCLE_1, UNTIL_1))
        for page, words in cases:
            self.assertEqual(self.visit(driver, server.base + page), words + '\n' + expired, page)
        # The airports' pages kept mark each plate the newer set changed or no longer holds.
        marks = {}
        for page in airport_pages:
            self.visit(driver, server.base + page)
            marks.update({a.find_element(By.CLASS_NAME, 'file').text: [m.text for m in a.find_elements(By.XPATH, '../strong')
                                                                        if 'superseded' in m.get_attribute('class')]
                          for a in driver.find_elements(By.CSS_SELECTOR, 'ul.plates a')})
        self.assertEqual(marks, {plate_name(n): ['Superseded'] if n in CHANGED else ['Withdrawn'] if n in REMOVED else []
                                 for n in range(40)})

        # The file back, and the server with it: the next page keeps the new set whole (by
        # itself, or on "Try again" when its worker remembers the failure).
        os.rename(os.path.join(self.folder, 'away.png'), os.path.join(site, missing))
        server.start()
        driver.get(server.base + 'index.html')
        again = self.wait_until(driver, "return document.querySelector('#set-notice button') || "
                                        "document.getElementById('offline').textContent.includes(arguments[0]);", 30,
                                'the set effective ' + CYCLE_2)
        if not isinstance(again, bool):
            again.click()
        self.assertEqual(self.wait_for_kept(driver, server, site), self.set_files(site))
        self.assertEqual(self.visit(driver, server.base + self.plate_page(0)), '')


if __name__ == '__main__':
    site_test.run_tests()
