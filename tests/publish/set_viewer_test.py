#!/usr/bin/python3
"""The viewer of a chart set made by plate-tool publish ("Open in the viewer" on a plate's page),
in headless Chromium driven by WebDriver, with real key events: its file select lists the set's
plates and no others, in the order of the set's index, each fetched when it is opened; Esc there
goes back to the page it came from (or the index); it has no editor, whatever its address asks,
and says nothing of DOS. The set is index_test.py's (the samples and plates made there) and a
plate whose name is no DOS name.
  set_viewer_test.py --plate-tool build/release/plate-tool --samples samples [unittest options]
"""
import json
import os
import shutil
import sys
import tempfile
import unittest
import urllib.parse

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import index_test  # noqa: E402  its set
import site_test  # noqa: E402  its publish, server and browser
from site_test import plate_with_texts  # noqa: E402

WAITING = "return typeof Module !== 'undefined' && Module.quorvanWaitingForKey && Module.quorvanWaitingForKey();"


class SetViewerTest(unittest.TestCase):
    work = None

    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix='quorvan-set-viewer-test-')
        plates = os.path.join(cls.work, 'plates')
        index_test.make_plates(plates)
        with open(os.path.join(plates, 'kelso approach notes.kdr'), 'wb') as f:
            f.write(plate_with_texts(2, index_test.header(b'VISUAL RWY 2', b'KELSO/ASHFORD 2 (QAS2)')))
        cls.site = os.path.join(cls.work, 'site')
        status, errors = site_test.publish(plates, cls.site)
        assert status == 0, errors
        with open(os.path.join(cls.site, 'index.json')) as f:
            cls.plates = [p for p in json.load(f)['plates']]

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work, ignore_errors=True)

    def setUp(self):
        if not os.path.isfile(os.path.join(self.site, 'viewer', 'index.html')):
            self.skipTest('plate-tool found no web edition beside it (configure with -DQUORVAN_WEB_PAGE=build/web)')
        self.server = site_test.Server(self.site)
        self.driver = site_test.browser(size='1366,900')

    def tearDown(self):
        site_test.close(self.driver)
        self.server.stop()

    def wait_until(self, js, *args, timeout=30):
        return site_test.wait_until(self, self.driver, js, *args, timeout=timeout)

    def key(self, key, times=1):
        """Keys as a reader types them, each read by the program before the next."""
        for _ in range(times):
            ActionChains(self.driver).send_keys(key).perform()
            self.wait_until(WAITING)

    def shown_plate(self):
        """The plate the viewer's address names: its page's link to it, from the viewer."""
        return urllib.parse.parse_qs(urllib.parse.urlsplit(self.driver.current_url).query).get('plate', [None])[0]

    def open_viewer(self, page):
        self.driver.get(self.server.base + page)
        self.driver.find_element(By.LINK_TEXT, 'Open in the viewer').click()
        self.wait_until(WAITING)

    def test_the_file_select_lists_the_sets_plates_in_the_index_order_each_fetched_when_opened(self):
        self.open_viewer('plates/QBRW/ils-or-loc-rwy-27.html')
        self.assertEqual(self.shown_plate(), '../plates/QBRW/ils-or-loc-rwy-27.KDR')
        self.key(Keys.ESCAPE)
        self.assertIsNone(self.shown_plate(), 'the file select')
        # The k-th name the file select shows is the index's k-th plate; after the last, the first.
        wanted = ['../' + p['files'][0] for p in self.plates] + ['../' + self.plates[0]['files'][0]]
        self.assertTrue(all(w.endswith('.KDR') for w in wanted))
        shown = []
        for k in range(len(wanted)):
            self.key(' ', k)
            self.key(Keys.ENTER)
            shown.append(self.shown_plate())
            self.key(Keys.ESCAPE)
        self.assertEqual(shown, wanted)
        self.assertIn('../plates/QAS2/visual-rwy-2.KDR', shown, 'a plate whose file has no DOS name is listed too')
        # Each plate's file was fetched once, when it was first opened, and no other was.
        fetched = sorted(p for p, _ in self.server.sent if p.endswith('.KDR'))
        self.assertEqual(fetched, sorted(p['files'][0] for p in self.plates))
        self.assertFalse([p for p, _ in self.server.sent if p.startswith('viewer/samples/')])

    def test_esc_at_the_file_select_goes_back_to_the_page_it_came_from_or_the_index(self):
        self.open_viewer('plates/QAS2/rnav-rwy-2.html')
        self.key(' ')  # the plate's scroll keys are the viewer's: nothing leaves
        self.key(Keys.ESCAPE)
        ActionChains(self.driver).send_keys(Keys.ESCAPE).perform()
        self.wait_until("return location.pathname.endsWith('/plates/QAS2/rnav-rwy-2.html');")
        self.assertEqual(self.driver.find_element(By.TAG_NAME, 'h1').text.split('\n')[0], 'RNAV RWY 2')
        # Opened without a page before it: the index.
        self.driver.get(self.server.base + 'viewer/index.html?program=viewer')
        self.wait_until(WAITING)
        ActionChains(self.driver).send_keys(Keys.ESCAPE).perform()
        self.wait_until("return location.pathname.endsWith('/index.html');")
        self.assertEqual(self.driver.find_element(By.TAG_NAME, 'h1').text, 'Hartwick Valley charts')

    def test_the_sets_viewer_has_no_editor_whatever_its_address_asks(self):
        for query in ('program=editor', 'program=editor&plate=../plates/QBRW/airport-diagram.KDR', 'program=viewer'):
            with self.subTest(query=query):
                self.driver.get(self.server.base + 'viewer/index.html?' + query)
                self.wait_until(WAITING)
                self.assertEqual(self.driver.find_element(By.ID, 'program-name').get_attribute('textContent'), 'plate-viewer')
                self.assertEqual(self.driver.find_elements(By.ID, 'other-program'), [])
                self.assertEqual(self.driver.find_elements(By.CSS_SELECTOR, 'a[href*="editor"], #keys-editor'), [])
                words = self.driver.execute_script('return document.body.textContent;')
                self.assertNotIn('plate-editor', words)
                self.assertNotIn('DOS', words)
                self.assertEqual(self.driver.find_element(By.ID, 'select-esc').get_attribute('textContent'),
                                 'back to the pages of the chart set')
                self.assertEqual(self.driver.find_element(By.ID, 'files').get_attribute('hidden'), 'true',
                                 "no folder of the reader's own")
                self.assertEqual([b.text for b in self.driver.find_elements(By.CSS_SELECTOR, '#keys button')][:3],
                                 ['Next file', 'Show', 'Back'], "the viewer's own keys stay")
        # A plate of another site, or none of the set's, is not opened.
        self.driver.get(self.server.base + 'viewer/index.html?program=viewer&plate=../index.json')
        self.wait_until(WAITING)
        self.assertIsNone(self.shown_plate())
        self.assertIn('is no plate of this chart set', self.driver.find_element(By.ID, 'status').text)


if __name__ == '__main__':
    site_test.run_tests()
