#!/usr/bin/python3
"""The index of a chart set made by plate-tool publish and its airports' pages, in headless Chromium
driven by WebDriver, as a pilot uses them: the list of airports in natural order ("ASHFORD 2"
before "ASHFORD 10"), the filter that narrows it by identifier, name or city as one types, the
whole list without JavaScript, the skip link to it, "My airports" starred in the list and on an
airport's page and the last ten plates opened, both remembered across a reload; an airport's
page with its plates by kind, its approaches' runways in natural order; and axe-core's findings
on the index, an airport's page and the trip's page.
The set is the samples (BRANWELL, QBRW) and plates made here.
  index_test.py --plate-tool build/release/plate-tool --samples samples [unittest options]
"""
import argparse
import os
import shutil
import sys
import tempfile
import unittest

from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import site_test  # noqa: E402  its publish, server, browser and plate writer
from site_test import plate_with_texts  # noqa: E402

AXE = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'web', 'node_modules', 'axe-core', 'axe.min.js')


def header(procedure, airport):
    """The header strip's two texts, as the guide lays them out."""
    return [(532, 1, 0, procedure), (440, 10, 0, airport)]


# (file, kind, texts): two airports named with a number, one with its city before a slash.
MADE = [
    ('AS2APT.KDR', 1, header(b'AIRPORT DIAGRAM', b'KELSO/ASHFORD 2 (QAS2)')),
    ('AS2SID.KDR', 0, header(b'MERIL1 DEPARTURE', b'KELSO/ASHFORD 2 (QAS2)')),
    ('AS2RNV10.KDR', 2, header(b'RNAV RWY 10', b'KELSO/ASHFORD 2 (QAS2)')),
    ('AS2RNV2.KDR', 2, header(b'RNAV RWY 2', b'KELSO/ASHFORD 2 (QAS2)')),
    ('AS2ILS27.KDR', 2, header(b'ILS RWY 27', b'KELSO/ASHFORD 2 (QAS2)')),
    ('AS2ILS9.KDR', 2, header(b'ILS RWY 9', b'KELSO/ASHFORD 2 (QAS2)')),
    ('AS10APT.KDR', 1, header(b'AIRPORT DIAGRAM', b'DUNMORE/ASHFORD 10 (QA10)')),
    ('AS10VOR.KDR', 2, header(b'VOR RWY 36', b'DUNMORE/ASHFORD 10 (QA10)')),
    ('CLDAPT.KDR', 1, header(b'AIRPORT DIAGRAM', b'CALDER (QCLD)')),
    ('CLDSTAR.KDR', 0, header(b'KIRBY2 ARRIVAL', b'CALDER (QCLD)')),
    ('NOTAM.KDR', 2, [(532, 1, 0, b'LOCAL NOTES')]),
]
# The index's airports, in its order, and what each row shows.
AIRPORTS = [('QAS2', 'ASHFORD 2', 'KELSO', '6 plates'), ('QA10', 'ASHFORD 10', 'DUNMORE', '2 plates'),
            ('QBRW', 'BRANWELL', '', '3 plates'), ('QCLD', 'CALDER', '', '2 plates')]


def make_plates(folder):
    """The samples and the plates of MADE in `folder`."""
    os.makedirs(folder, exist_ok=True)
    for name in os.listdir(site_test.SAMPLES):
        if name.endswith('.KDR'):
            shutil.copy(os.path.join(site_test.SAMPLES, name), folder)
    for name, kind, texts in MADE:
        with open(os.path.join(folder, name), 'wb') as f:
            f.write(plate_with_texts(kind, texts))


def axe_findings(driver):
    """axe-core's serious and critical findings on the page in `driver`."""
    with open(AXE, encoding='utf-8') as f:
        driver.execute_script(f.read())
    found = driver.execute_async_script("""
        const done = arguments[arguments.length - 1];
        axe.run(document, { resultTypes: ['violations'] }).then((r) => done(r.violations.map(
          (v) => ({ id: v.id, impact: v.impact, help: v.help, nodes: v.nodes.map((n) => n.target.join(' ')) }))));""")
    return [f for f in found if f['impact'] in ('serious', 'critical')]


class IndexTest(unittest.TestCase):
    work = None

    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix='quorvan-index-test-')
        plates = os.path.join(cls.work, 'plates')
        make_plates(plates)
        cls.site = os.path.join(cls.work, 'site')
        status, errors = site_test.publish(plates, cls.site)
        assert status == 0, errors
        cls.server = site_test.Server(cls.site)

    @classmethod
    def tearDownClass(cls):
        cls.server.stop()
        shutil.rmtree(cls.work, ignore_errors=True)

    def setUp(self):
        self.drivers = []

    def tearDown(self):
        for d in self.drivers:
            site_test.close(d)

    def open_browser(self, **kw):
        d = site_test.browser(**kw)
        self.drivers.append(d)
        return d

    def wait_until(self, driver, js, *args, timeout=20):
        return site_test.wait_until(self, driver, js, *args, timeout=timeout)

    def shown_airports(self, driver):
        """The identifiers of the index's rows that show."""
        return [li.get_attribute('id')[2:] for li in driver.find_elements(By.CSS_SELECTOR, '#airports .airport-list > li')
                if li.is_displayed()]

    # ---- The list ----

    def test_the_index_lists_the_airports_in_natural_order_with_name_city_and_count_also_without_javascript(self):
        for javascript in (False, True):
            with self.subTest(javascript=javascript):
                driver = self.open_browser(javascript=javascript)
                driver.get(self.server.base + 'index.html')
                rows = driver.find_elements(By.CSS_SELECTOR, '#airports .airport-list > li')
                shown = []
                for li in rows:
                    city = li.find_elements(By.CLASS_NAME, 'city')
                    shown.append((li.find_element(By.CLASS_NAME, 'ident').text, li.find_element(By.CLASS_NAME, 'name').text,
                                  city[0].text if city else '', li.find_element(By.CLASS_NAME, 'count').text))
                self.assertEqual(shown, AIRPORTS)
                self.assertEqual(self.shown_airports(driver), [a[0] for a in AIRPORTS], 'the whole list shows')
                self.assertEqual(driver.find_element(By.ID, 'airport-filter').is_displayed(), javascript)
                # Each row leads to its airport's page; the other plates have theirs.
                self.assertTrue(rows[1].find_element(By.TAG_NAME, 'a').get_attribute('href').endswith('/airports/QA10.html'))
                other = driver.find_element(By.CSS_SELECTOR, '#other-plates a')
                self.assertEqual(other.text, '1 plate whose header names no airport')
                other.click()
                self.assertEqual([a.text for a in driver.find_elements(By.CSS_SELECTOR, 'ul.plates .procedure')], ['LOCAL NOTES'])

    def test_the_filter_narrows_the_list_as_one_types_by_identifier_name_or_city(self):
        driver = self.open_browser()
        driver.get(self.server.base + 'index.html')
        box = driver.find_element(By.ID, 'airport-filter')
        cases = [
            ('QAS', ['QAS2'], 'an identifier'),
            ('brw', ['QBRW'], 'part of one, in small letters'),
            ('ashford', ['QAS2', 'QA10'], 'a name'),
            ('ASHFORD 10', ['QA10'], 'every word'),
            ('kelso', ['QAS2'], 'a city'),
            ('DUNM', ['QA10'], 'the beginning of a city'),
            ('CALDER', ['QCLD'], 'a name without a city'),
            ('ZANDO', [], 'nothing'),
            ('', ['QAS2', 'QA10', 'QBRW', 'QCLD'], 'an empty box: all of them'),
        ]
        for typed, wanted, rule in cases:
            with self.subTest(rule=rule):
                box.send_keys(Keys.CONTROL, 'a')
                box.send_keys(Keys.BACKSPACE)
                # Narrowed at each character typed.
                for i, c in enumerate(typed):
                    box.send_keys(c)
                    if i == 0 and len(typed) > 1:
                        self.assertLessEqual(set(wanted), set(self.shown_airports(driver)))
                self.assertEqual(self.shown_airports(driver), wanted)
                count = driver.find_element(By.ID, 'airport-count').text
                if not typed:
                    self.assertEqual(count, '')
                elif wanted:
                    self.assertEqual(count, '%d of 4 airports' % len(wanted))
                else:
                    self.assertEqual(count, 'No airport holds "%s".' % typed)

    def test_the_first_tab_reaches_the_skip_link_which_leads_to_the_list(self):
        driver = self.open_browser()
        driver.get(self.server.base + 'index.html')
        driver.find_element(By.TAG_NAME, 'body').send_keys(Keys.TAB)
        link = driver.switch_to.active_element
        self.assertEqual(link.text, 'Skip to the airports')
        self.assertTrue(link.is_displayed(), 'it shows when it has the focus')
        link.send_keys(Keys.ENTER)
        self.assertEqual(driver.switch_to.active_element.get_attribute('id'), 'airports')
        driver.switch_to.active_element.send_keys(Keys.TAB)
        self.assertEqual(driver.switch_to.active_element.get_attribute('id'), 'airport-filter')

    # ---- My airports and recent plates ----

    def test_my_airports_and_the_last_ten_plates_opened_stay_across_a_reload(self):
        driver = self.open_browser()
        driver.get(self.server.base + 'index.html')
        self.assertFalse(driver.find_element(By.ID, 'mine').is_displayed())
        self.assertFalse(driver.find_element(By.ID, 'recent').is_displayed())
        # Starred in the list, and on an airport's page.
        star = driver.find_element(By.CSS_SELECTOR, '#a-QCLD button.star')
        self.assertEqual(star.get_attribute('aria-label'), 'My airport: CALDER (QCLD)')
        self.assertEqual(star.get_attribute('aria-pressed'), 'false')
        star.click()
        self.assertEqual(star.get_attribute('aria-pressed'), 'true')
        mine = lambda: [a.find_element(By.CLASS_NAME, 'ident').text for a in driver.find_elements(By.CSS_SELECTOR, '#mine a')]
        self.assertEqual(mine(), ['QCLD'])
        driver.get(self.server.base + 'airports/QAS2.html')
        star = driver.find_element(By.CSS_SELECTOR, 'main button.star')
        self.assertEqual(star.get_attribute('aria-pressed'), 'false')
        star.click()
        driver.refresh()
        self.assertEqual(driver.find_element(By.CSS_SELECTOR, 'main button.star').get_attribute('aria-pressed'), 'true')
        # Twelve plates opened: the last ten, the last first. (Each plate's page is named by its procedure.)
        pages = ['plates/QAS2/%s.html' % n for n in ('airport-diagram', 'meril1-departure', 'rnav-rwy-10', 'rnav-rwy-2',
                                                     'ils-rwy-27', 'ils-rwy-9')]
        pages += ['plates/QA10/airport-diagram.html', 'plates/QA10/vor-rwy-36.html', 'plates/QCLD/airport-diagram.html',
                  'plates/QCLD/kirby2-arrival.html', 'plates/QBRW/ils-or-loc-rwy-27.html', 'plates/QAS2/meril1-departure.html']
        titles = {}
        for page in pages:
            driver.get(self.server.base + page)
            titles[page] = driver.find_element(By.TAG_NAME, 'h1').text
        driver.get(self.server.base + 'index.html')
        driver.refresh()
        self.assertEqual(mine(), ['QAS2', 'QCLD'], 'in the order of the list')
        self.assertEqual(driver.find_element(By.CSS_SELECTOR, '#a-QAS2 button.star').get_attribute('aria-pressed'), 'true')
        recent = driver.find_elements(By.CSS_SELECTOR, '#recent li')
        wanted = ['plates/QAS2/meril1-departure.html', 'plates/QBRW/ils-or-loc-rwy-27.html', 'plates/QCLD/kirby2-arrival.html',
                  'plates/QCLD/airport-diagram.html', 'plates/QA10/vor-rwy-36.html', 'plates/QA10/airport-diagram.html',
                  'plates/QAS2/ils-rwy-9.html', 'plates/QAS2/ils-rwy-27.html', 'plates/QAS2/rnav-rwy-2.html',
                  'plates/QAS2/rnav-rwy-10.html']
        self.assertEqual([li.find_element(By.TAG_NAME, 'a').get_attribute('href') for li in recent],
                         [self.server.base + p for p in wanted])
        self.assertEqual(recent[1].text, 'ILS OR LOC RWY 27 · BRANWELL (QBRW)')
        self.assertEqual(recent[0].find_element(By.TAG_NAME, 'a').text, titles[wanted[0]])
        # Unstarred in "My airports" too.
        driver.find_element(By.CSS_SELECTOR, '#a-QCLD button.star').click()
        self.assertEqual(mine(), ['QAS2'])

    # ---- An airport's page ----

    def test_an_airports_page_holds_its_plates_by_kind_the_runways_in_natural_order(self):
        driver = self.open_browser(javascript=False)
        driver.get(self.server.base + 'airports/QAS2.html')
        self.assertEqual(driver.find_element(By.TAG_NAME, 'h1').text, 'ASHFORD 2 (QAS2)')
        self.assertIn('KELSO', driver.find_element(By.CSS_SELECTOR, 'p.about').text)
        groups = [(s.find_element(By.TAG_NAME, 'h2').text, [a.text for a in s.find_elements(By.CLASS_NAME, 'procedure')])
                  for s in driver.find_elements(By.CSS_SELECTOR, 'section.kind')]
        self.assertEqual(groups, [('Airport diagrams', ['AIRPORT DIAGRAM']),
                                  ('Departures and arrivals (SID/STAR)', ['MERIL1 DEPARTURE']),
                                  ('Approaches', ['ILS RWY 9', 'ILS RWY 27', 'RNAV RWY 2', 'RNAV RWY 10'])])
        # The way back, and each plate's page with the airport's page in its path.
        self.assertEqual(driver.find_element(By.CSS_SELECTOR, 'nav.crumbs a').get_attribute('href'), self.server.base + 'index.html')
        driver.find_element(By.XPATH, '//span[@class="procedure" and text()="RNAV RWY 2"]').click()
        self.assertEqual(driver.find_element(By.TAG_NAME, 'h1').text, 'RNAV RWY 2')
        crumbs = driver.find_elements(By.CSS_SELECTOR, 'nav.crumbs a')
        self.assertEqual(crumbs[-1].get_attribute('href'), self.server.base + 'airports/QAS2.html')
        # The plate page's steps follow the same order.
        self.assertEqual(driver.find_element(By.CSS_SELECTOR, 'a[rel="next"]').text, 'RNAV RWY 10 →')
        self.assertEqual(driver.find_element(By.CSS_SELECTOR, 'a[rel="prev"]').text, '← ILS RWY 27')

    # ---- Accessibility ----

    def test_the_index_an_airports_page_and_the_trip_pass_axe(self):
        for width in ('320,800', '1366,900'):
            driver = self.open_browser(size=width)
            driver.get(self.server.base + 'airports/QAS2.html')
            driver.find_element(By.CSS_SELECTOR, 'main button.star').click()
            driver.find_element(By.CSS_SELECTOR, 'button.add-trip').click()
            driver.get(self.server.base + 'plates/QBRW/tovak2-departure.html')
            # On a phone the bar's controls fold under its menu.
            menu = driver.find_element(By.CSS_SELECTOR, 'header.bar button.menu')
            if menu.is_displayed():
                menu.click()
            driver.find_element(By.CSS_SELECTOR, 'button.add-trip').click()
            for page in ('index.html', 'airports/QAS2.html', 'trip.html'):
                with self.subTest(page=page, width=width):
                    driver.get(self.server.base + page)
                    if page == 'trip.html':
                        self.wait_until(driver, "return document.querySelectorAll('ol.trip-list li').length === 2;")
                    self.assertEqual(axe_findings(driver), [])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--plate-tool', required=True)
    parser.add_argument('--samples', required=True)
    args, rest = parser.parse_known_args()
    site_test.PLATE_TOOL = os.path.abspath(args.plate_tool)
    site_test.SAMPLES = os.path.abspath(args.samples)
    if not os.path.isfile(AXE):
        sys.exit('index_test.py: axe-core is missing: run npm ci in tests/web')
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == '__main__':
    main()
