#!/usr/bin/python3
"""The trip of a chart set made by plate-tool publish, in headless Chromium driven by WebDriver: a
pilot takes the plates of one flight ("Add to trip" on an airport's page, a plate's page and a
search result), puts them in order with the buttons and the keyboard, removes one; the trip stays
across a reload and across a new cycle published into the same folder, where the plate that
changed is marked and the one removed says so; it prints as one document of a sheet a plate
(Page.printToPDF read back with pdftotext), and it opens offline while the rest of the set was
never kept.
The set is index_test.py's: the samples and plates made there.
  trip_test.py --plate-tool build/release/plate-tool --samples samples [unittest options]
"""
import base64
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import index_test  # noqa: E402  its set
import site_test  # noqa: E402  its publish, server and browser
from site_test import plate_with_texts  # noqa: E402

# The four plates of the trip: (page, title, airport, file); each page named by its procedure.
TRIP = [
    ('plates/QAS2/airport-diagram.html', 'AIRPORT DIAGRAM', 'ASHFORD 2 (QAS2)', 'AS2APT.KDR'),
    ('plates/QAS2/rnav-rwy-2.html', 'RNAV RWY 2', 'ASHFORD 2 (QAS2)', 'AS2RNV2.KDR'),
    ('plates/QCLD/kirby2-arrival.html', 'KIRBY2 ARRIVAL', 'CALDER (QCLD)', 'CLDSTAR.KDR'),
    ('plates/QBRW/ils-or-loc-rwy-27.html', 'ILS OR LOC RWY 27', 'BRANWELL (QBRW)', 'BRWILS27.KDR'),
]


class TripTest(unittest.TestCase):
    work = None

    def setUp(self):
        self.work = tempfile.mkdtemp(prefix='quorvan-trip-test-')
        self.plates = os.path.join(self.work, 'plates')
        index_test.make_plates(self.plates)
        self.site = os.path.join(self.work, 'site')
        status, errors = site_test.publish(self.plates, self.site)
        assert status == 0, errors
        self.server = site_test.Server(self.site)
        self.drivers = []

    def tearDown(self):
        for d in self.drivers:
            site_test.close(d)
        if self.server:
            self.server.stop()
        shutil.rmtree(self.work, ignore_errors=True)

    def open_browser(self, **kw):
        d = site_test.browser(**kw)
        self.drivers.append(d)
        return d

    def wait_until(self, driver, js, *args, timeout=20):
        return site_test.wait_until(self, driver, js, *args, timeout=timeout)

    def with_worker(self, driver):
        driver.get(self.server.base + 'index.html')
        self.wait_until(driver, 'return navigator.serviceWorker.controller !== null || (location.reload(), false);', timeout=30)

    def add_trip(self, driver):
        """The four plates, each from another place: an airport's page, a plate's page, a search
        result, an airport's page again."""
        driver.get(self.server.base + 'airports/QAS2.html')
        driver.find_element(By.CSS_SELECTOR, 'button.add-trip[data-page="%s"]' % TRIP[0][0]).click()
        driver.get(self.server.base + TRIP[1][0])
        b = driver.find_element(By.CSS_SELECTOR, 'button.add-trip')
        self.assertEqual(b.text, 'Add to trip')
        b.click()
        self.assertEqual(b.text, 'Remove from trip')
        box = driver.find_element(By.ID, 'q')
        box.send_keys('KIRBY2')
        self.wait_until(driver, "return window.quorvanLastSearch && window.quorvanLastSearch.query === 'KIRBY2';")
        found = self.wait_until(driver, "return document.querySelector('#search-results li button.add-trip');")
        self.assertEqual(found.get_attribute('aria-label'), 'Add to trip: KIRBY2 ARRIVAL')
        found.click()
        self.wait_until(driver, "return document.querySelector('#search-results li button.add-trip').textContent === 'Remove from trip';")
        driver.get(self.server.base + 'airports/QBRW.html')
        driver.find_element(By.CSS_SELECTOR, 'button.add-trip[data-page="%s"]' % TRIP[3][0]).click()
        self.assertEqual(driver.find_element(By.CSS_SELECTOR, 'header a.trip-link').text, 'Trip (4)')

    def open_trip(self, driver, count):
        driver.get(self.server.base + 'trip.html')
        self.wait_until(driver, "return document.querySelectorAll('ol.trip-list > li').length === arguments[0];", count)

    def rows(self, driver):
        """The trip's rows: (title, airport and file, note)."""
        shown = []
        for li in driver.find_elements(By.CSS_SELECTOR, 'ol.trip-list > li'):
            note = li.find_elements(By.CLASS_NAME, 'trip-note')
            shown.append((li.find_element(By.CLASS_NAME, 'procedure').text, li.find_element(By.CLASS_NAME, 'file').text,
                          note[0].text if note else ''))
        return shown

    def trip_rows(self, order, notes=None):
        return [(TRIP[i][1], TRIP[i][2] + ' · ' + TRIP[i][3], (notes or {}).get(i, '')) for i in order]

    def test_a_trip_is_put_in_order_and_stays_across_a_reload_and_a_new_cycle(self):
        driver = self.open_browser()
        self.add_trip(driver)
        self.open_trip(driver, 4)
        self.assertEqual(self.rows(driver), self.trip_rows([0, 1, 2, 3]))
        # The last up one by its button; the first down one by the keyboard, which keeps its place.
        driver.find_element(By.CSS_SELECTOR, 'button[aria-label="Up: ILS OR LOC RWY 27"]').click()
        self.assertEqual(self.rows(driver), self.trip_rows([0, 1, 3, 2]))
        self.assertEqual(driver.switch_to.active_element.get_attribute('aria-label'), 'Up: ILS OR LOC RWY 27')
        down = driver.find_element(By.CSS_SELECTOR, 'button[aria-label="Down: AIRPORT DIAGRAM"]')
        down.send_keys(Keys.ALT, Keys.ARROW_DOWN)
        self.assertEqual(self.rows(driver), self.trip_rows([1, 0, 3, 2]))
        self.assertEqual(driver.switch_to.active_element.get_attribute('aria-label'), 'Down: AIRPORT DIAGRAM')
        driver.switch_to.active_element.send_keys(Keys.ALT, Keys.ARROW_UP)
        driver.switch_to.active_element.send_keys(Keys.ALT, Keys.ARROW_UP)  # already the first: stays
        self.assertEqual(self.rows(driver), self.trip_rows([0, 1, 3, 2]))
        self.assertTrue(driver.find_element(By.CSS_SELECTOR, 'button[aria-label="Up: AIRPORT DIAGRAM"]').get_property('disabled'))
        # A fifth plate, removed again.
        driver.get(self.server.base + 'plates/QA10/vor-rwy-36.html')
        driver.find_element(By.CSS_SELECTOR, 'button.add-trip').click()
        self.open_trip(driver, 5)
        driver.find_element(By.CSS_SELECTOR, 'button[aria-label="Remove: VOR RWY 36"]').click()
        self.assertEqual(self.rows(driver), self.trip_rows([0, 1, 3, 2]))
        driver.refresh()
        self.open_trip(driver, 4)
        self.assertEqual(self.rows(driver), self.trip_rows([0, 1, 3, 2]), 'as it was left')

        # The next cycle into the same folder: RNAV RWY 2 revised, the KIRBY2 arrival withdrawn.
        with open(os.path.join(self.plates, 'AS2RNV2.KDR'), 'wb') as f:
            f.write(plate_with_texts(2, index_test.header(b'RNAV RWY 2', b'KELSO/ASHFORD 2 (QAS2)') + [(40, 300, 0, b'NEW')]))
        os.remove(os.path.join(self.plates, 'CLDSTAR.KDR'))
        r = site_test.run([site_test.PLATE_TOOL, 'publish', self.plates, '-o', self.site, '--title', 'Hartwick Valley charts',
                           '--effective', '2027-02-25'])
        self.assertEqual(r.returncode, 0, r.stderr)
        self.open_trip(driver, 4)
        self.wait_until(driver, "return document.querySelector('.trip-about').textContent.includes('2027-02-25');")
        self.assertEqual(self.rows(driver), self.trip_rows([0, 1, 3, 2], {
            1: 'Changed in the set of 2027-02-25 since it was added to the trip. Seen',
            2: 'No longer in the set (effective 2027-02-25): this plate was removed.'}))
        # The removed plate leads nowhere; the changed one to its page of now.
        rows = driver.find_elements(By.CSS_SELECTOR, 'ol.trip-list > li')
        self.assertEqual(rows[3].find_elements(By.TAG_NAME, 'a'), [])
        self.assertEqual(rows[1].find_element(By.TAG_NAME, 'a').get_attribute('href'), self.server.base + TRIP[1][0])
        # Seen: the mark goes, and stays gone.
        rows[1].find_element(By.CSS_SELECTOR, '.trip-note button').click()
        driver.refresh()
        self.open_trip(driver, 4)
        self.assertEqual(self.rows(driver), self.trip_rows([0, 1, 3, 2], {
            2: 'No longer in the set (effective 2027-02-25): this plate was removed.'}))

    def test_a_trip_prints_as_one_sheet_a_plate(self):
        driver = self.open_browser()
        self.add_trip(driver)
        self.open_trip(driver, 4)
        self.wait_until(driver, "return [...document.querySelectorAll('.sheet img')].every((i) => i.complete && i.naturalWidth === 640);")
        pdf = base64.b64decode(driver.execute_cdp_cmd('Page.printToPDF', {'printBackground': True})['data'])
        with tempfile.TemporaryDirectory() as d:
            with open(os.path.join(d, 'trip.pdf'), 'wb') as f:
                f.write(pdf)
            info = subprocess.run(['pdfinfo', 'trip.pdf'], cwd=d, capture_output=True, text=True).stdout
            self.assertIn('Pages:           4', info)
            for n, (_, title, airport, file) in enumerate(TRIP, 1):
                text = subprocess.run(['pdftotext', '-f', str(n), '-l', str(n), 'trip.pdf', '-'], cwd=d, capture_output=True,
                                      text=True).stdout
                self.assertEqual(' '.join(text.split()), '%s · %s · %s · effective 2027-01-28 until 2027-02-25 · page %d of 4'
                                 % (title, airport, file, n))
            subprocess.run(['pdfimages', '-list', 'trip.pdf'], cwd=d, check=True, capture_output=True)
            images = subprocess.run(['pdfimages', '-list', 'trip.pdf'], cwd=d, capture_output=True, text=True).stdout
            # One picture a sheet, the plate's 640 x 751 in paper colours.
            pictures = [line.split() for line in images.splitlines()[2:]]
            self.assertEqual([(p[0], p[3], p[4]) for p in pictures], [(str(n), '640', '751') for n in range(1, 5)])
        # The same plates published for a cycle: each sheet says it, as every page of the set does.
        r = site_test.run([site_test.PLATE_TOOL, 'publish', self.plates, '-o', self.site, '--title', 'Hartwick Valley charts',
                           '--cycle', '2701'])
        self.assertEqual(r.returncode, 0, r.stderr)
        self.open_trip(driver, 4)
        self.wait_until(driver, "return document.querySelector('.trip-about').textContent.includes('2027-01-21');")
        heads = [e.get_attribute('textContent') for e in driver.find_elements(By.CSS_SELECTOR, '.sheet .sheet-head')]
        self.assertEqual(heads, ['%s · %s · %s · effective 2027-01-21 until 2027-02-18 (cycle 2701) · page %d of 4'
                                 % (title, airport, file, n) for n, (_, title, airport, file) in enumerate(TRIP, 1)])

    def test_a_trip_opens_offline_without_the_rest_of_the_set(self):
        driver = self.open_browser()
        self.with_worker(driver)
        # Chosen on the airports' pages, no plate's page opened.
        for page, _, _, _ in TRIP:
            airport = page.split('/')[1]
            driver.get(self.server.base + 'airports/%s.html' % airport)
            driver.find_element(By.CSS_SELECTOR, 'button.add-trip[data-page="%s"]' % page).click()
        self.open_trip(driver, 4)
        self.wait_until(driver, "return document.querySelector('.trip-status').textContent === 'The trip is kept for offline use.';",
                        timeout=30)
        self.server.stop()
        self.server = None
        driver.execute_cdp_cmd('Network.enable', {})
        driver.execute_cdp_cmd('Network.setCacheDisabled', {'cacheDisabled': True})
        driver.execute_cdp_cmd('Network.emulateNetworkConditions', {'offline': True, 'latency': 0, 'downloadThroughput': -1,
                                                                    'uploadThroughput': -1})
        base = self.drivers and driver.current_url.split('trip.html')[0]
        driver.get(base + 'trip.html')
        self.wait_until(driver, "return document.querySelectorAll('ol.trip-list > li').length === 4;")
        self.assertEqual(self.rows(driver), self.trip_rows([0, 1, 2, 3]))
        self.wait_until(driver, "return [...document.querySelectorAll('ol.trip-list img, .sheet img')].every((i) => i.complete && i.naturalWidth > 0);")
        # Each of the trip's pages, with its pictures.
        for page, title, _, _ in TRIP:
            driver.get(base + page)
            self.assertEqual(driver.find_element(By.TAG_NAME, 'h1').text.split('\n')[0], title)
            self.wait_until(driver, "const i = document.querySelector('.chart img.screen'); return i.complete && i.naturalWidth === 640;")
        # None of the others: a plate of an airport visited, never opened, is not there (though the site has it).
        others = ['plates/QAS2/ils-rwy-9.html', 'plates/QAS2/ils-rwy-9_paper.png', 'plates/QA10/vor-rwy-36.png']
        for other in others:
            self.assertTrue(os.path.isfile(os.path.join(self.site, other)), other)
        self.assertFalse(driver.execute_async_script("""
            const done = arguments[arguments.length - 1];
            Promise.all(arguments[1].map((f) => fetch(arguments[0] + f).then((r) => r.ok, () => false)))
              .then((got) => done(got.some((ok) => ok)));""", base, others))


if __name__ == '__main__':
    site_test.run_tests()
