#!/usr/bin/python3
"""The search of a chart set made by plate-tool publish, in headless Chromium driven by WebDriver:
what comes first for a query (names, whole words, beginnings, numbers, natural order), the filter
by kind, the words found marked in each result, and a result that opens its plate zoomed onto the
text found, outlined where `plate-tool dump` places that text record, n and N going through them.
The set is the samples (BRANWELL, QBRW) and a few plates made here: ALDEN (QALD), which comes
before BRANWELL in the index, and CALDER (QCLD) after it.
  search_test.py --plate-tool build/release/plate-tool --samples samples [unittest options]
"""
import base64
import os
import re
import shutil
import sys
import tempfile
import unittest
import urllib.parse

from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import site_test  # noqa: E402  its publish, server, browser and plate writer
from site_test import plate_with_texts  # noqa: E402

# (file, kind, texts (x, y, page, characters)): the header strip names each plate, rows 1 and 10.
MADE = [
    ('ALDAPT.KDR', 1, [(532, 1, 0, b'AIRPORT DIAGRAM'), (532, 10, 0, b'ALDEN (QALD)'),
                       (40, 300, 0, b'HOLDING BAY'), (40, 320, 0, b'<b>NOT BOLD</b> WAXEN')]),
    ('CLDAPT.KDR', 1, [(532, 1, 0, b'AIRPORT DIAGRAM'), (532, 10, 0, b'CALDER (QCLD)'),
                       (40, 300, 0, b'RWY 12/30'), (40, 320, 0, b'TOWER 118.30')]),
    ('CLDSTAR.KDR', 0, [(532, 1, 0, b'MERIL ONE ARRIVAL'), (532, 10, 0, b'CALDER (QCLD)'),
                        (10, 547, 1, b'PAGE 1  FROM MERIL'), (10, 565, 2, b'PAGE 2  LANDING RWY 30')]),
    # In the index's plain order RNAV RWY 10 comes before RNAV RWY 2.
    ('CLDILS12.KDR', 2, [(532, 1, 0, b'ILS RWY 12'), (532, 10, 0, b'CALDER (QCLD)'), (40, 300, 0, b'I-CLD 110.30')]),
    ('CLDIL12L.KDR', 2, [(532, 1, 0, b'ILS RWY 12L'), (532, 10, 0, b'CALDER (QCLD)'), (40, 300, 0, b'I-CDL 111.70')]),
    ('CLDRNV10.KDR', 2, [(532, 1, 0, b'RNAV RWY 10'), (532, 10, 0, b'CALDER (QCLD)')]),
    ('CLDRNV2.KDR', 2, [(532, 1, 0, b'RNAV RWY 2'), (532, 10, 0, b'CALDER (QCLD)')]),
]


def text_records(plate):
    """The text records of a plate file as plate-tool dump lists them: (x, y, count, page, reading)."""
    r = site_test.run([site_test.PLATE_TOOL, 'dump', plate])
    assert r.returncode == 0, r.stderr
    records = []
    for line in r.stdout.decode('utf-8').splitlines():
        m = re.match(r'\s*\d+\s+text x (\d+) y (\d+) count (\d+) page (\d+) colour \d+ "(.*)"$', line)
        if m:
            records.append((int(m[1]), int(m[2]), int(m[3]), int(m[4]), m[5]))
    return records


def place(record):
    """Where a text record's characters stand: x, y, six pixels a character, seven rows."""
    x, y, count, _, _ = record
    return x, y, count * 6, 7


class SearchTest(unittest.TestCase):
    work = None

    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix='quorvan-search-test-')
        plates = os.path.join(cls.work, 'plates')
        os.mkdir(plates)
        for name in os.listdir(site_test.SAMPLES):
            if name.endswith('.KDR'):
                shutil.copy(os.path.join(site_test.SAMPLES, name), plates)
        for name, kind, texts in MADE:
            with open(os.path.join(plates, name), 'wb') as f:
                f.write(plate_with_texts(kind, texts))
        cls.plates = plates
        cls.site = os.path.join(cls.work, 'site')
        status, errors = site_test.publish(plates, cls.site)
        assert status == 0, errors
        cls.server = site_test.Server(cls.site)
        cls.driver = site_test.browser(size='1366,900')

    @classmethod
    def tearDownClass(cls):
        site_test.close(cls.driver)
        cls.server.stop()
        shutil.rmtree(cls.work, ignore_errors=True)

    def wait_until(self, js, *args, timeout=20):
        return site_test.wait_until(self, self.driver, js, *args, timeout=timeout)

    def search_page(self, query, kind=None):
        """The search page's results for `query`: (file names in order, their list items, the total)."""
        address = {'q': query, **({'kind': kind} if kind else {})}
        self.driver.get('about:blank')
        self.driver.get(self.server.base + 'search.html?' + urllib.parse.urlencode(address))
        done = self.wait_until('return window.quorvanLastSearch;')
        items = self.driver.find_elements(By.CSS_SELECTOR, '#search-page li')
        files = [re.sub(r'.* · ', '', i.find_element(By.CLASS_NAME, 'file').text) for i in items]
        return [f.replace('.KDR', '') for f in files], items, done['total']

    # ---- What comes first ----

    def test_a_table_of_queries_and_the_results_they_give_first(self):
        cases = [
            # query, the first results in order, how many in all (None: not checked)
            ('QBRW', ['BRWAPT', 'BRWSID', 'BRWILS27'], 3),        # the identifier: the airport's plates, in order
            ('qbrw', ['BRWAPT', 'BRWSID', 'BRWILS27'], 3),
            ('TOVAK2', ['BRWSID'], 1),                            # the procedure
            ('PELKO', ['BRWILS27'], 1),                           # a fix
            ('pelk', ['BRWILS27'], 1),                            # its beginning
            ('121.85', ['BRWAPT', 'BRWSID', 'BRWILS27'], 3),      # a frequency
            ('121', ['BRWAPT', 'BRWSID', 'BRWILS27'], 3),         # three digits begin 121.85
            ('12', ['CLDILS12', 'CLDIL12L', 'CLDAPT'], 3),        # two do not; a runway's side they do
            ('RWY 12', ['CLDILS12', 'CLDIL12L', 'CLDAPT'], 3),    # the runway 12 plates first
            ('RNAV', ['CLDRNV2', 'CLDRNV10'], 2),                 # ties in natural order
            ('MERIL', ['CLDSTAR', 'BRWSID', 'BRWILS27'], 3),      # named after it before those that mention it
            ('HOLD', ['BRWSID', 'BRWILS27', 'ALDAPT'], 3),        # whole words before the beginning of one
            ('CALDER', ['CLDAPT', 'CLDSTAR', 'CLDILS12', 'CLDIL12L', 'CLDRNV2', 'CLDRNV10'], 6),
            ('RWY 27 PELKO', ['BRWILS27'], 1),
            ('no such fix', [], 0),
        ]
        for query, first, total in cases:
            with self.subTest(query=query):
                found, _, count = self.search_page(query)
                self.assertEqual(found[:len(first)], first)
                self.assertEqual(count, total)
                if not total:
                    self.assertEqual(self.driver.find_element(By.CSS_SELECTOR, '#search-page .more').text,
                                     'No plate holds no such fix.')

    def test_the_filter_by_kind_on_the_search_page_and_beside_the_box(self):
        for kind, wanted in (('all', ['BRWAPT', 'BRWSID', 'BRWILS27']), ('apt', ['BRWAPT']), ('sid', ['BRWSID']),
                             ('apr', ['BRWILS27'])):
            with self.subTest(kind=kind):
                self.assertEqual(self.search_page('BRANWELL', kind)[0], wanted)
                self.assertTrue(self.driver.find_element(By.CSS_SELECTOR, '#kind-filter input[value="%s"]' % kind).is_selected())
        # A choice on the page answers again and is kept in the address.
        self.search_page('RWY')
        self.driver.find_element(By.CSS_SELECTOR, '#kind-filter input[value="sid"]').click()
        self.wait_until("return window.quorvanLastSearch.kind === 'sid';")
        self.assertEqual(self.search_page_files(), ['BRWSID', 'CLDSTAR'])
        self.assertIn('kind=sid', self.driver.current_url)
        # Beside the box on another page: a list of the same kinds.
        self.driver.get(self.server.base + 'plates/QBRW/airport-diagram.html')
        kinds = self.driver.find_element(By.CSS_SELECTOR, 'form.search select[name="kind"]')
        self.assertEqual([o.text for o in kinds.find_elements(By.TAG_NAME, 'option')],
                         ['All plates', 'Airport diagrams', 'SID/STAR', 'Approaches'])
        kinds.find_element(By.CSS_SELECTOR, 'option[value="apr"]').click()
        self.driver.find_element(By.ID, 'q').send_keys('CALDER')
        self.wait_until("return window.quorvanLastSearch && window.quorvanLastSearch.query === 'CALDER';")
        box = [a.get_attribute('href') for a in self.driver.find_elements(By.CSS_SELECTOR, '#search-results li > a')]
        # (each plate's page named by its procedure)
        self.assertEqual([re.sub(r'.*/|\.html.*', '', h) for h in box], ['ils-rwy-12', 'ils-rwy-12l', 'rnav-rwy-2', 'rnav-rwy-10'])
        # Enter takes the query and the kind to the search page.
        self.driver.find_element(By.ID, 'q').send_keys(Keys.ENTER)
        self.wait_until("return location.pathname.endsWith('/search.html') && window.quorvanLastSearch;")
        self.assertEqual(self.search_page_files(), ['CLDILS12', 'CLDIL12L', 'CLDRNV2', 'CLDRNV10'])
        self.assertTrue(self.driver.find_element(By.CSS_SELECTOR, '#kind-filter input[value="apr"]').is_selected())

    def search_page_files(self):
        return [re.sub(r'.* · |\.KDR', '', e.text) for e in self.driver.find_elements(By.CSS_SELECTOR, '#search-page li .file')]

    # ---- What was found, marked ----

    def test_each_result_shows_the_text_found_marked_as_text(self):
        cases = [
            # query, plate, the marks of its title, the texts shown under it and their marks
            ('121.85', 'BRWAPT', [], ['GROUND 121.85'], ['121.85']),
            ('pelk', 'BRWILS27', [], ['PELKO', 'PELKO'], ['PELK', 'PELK']),
            # (as a page shows text: its runs of spaces as one)
            ('RWY 27', 'BRWILS27', ['RWY', '27'], ['ILS OR LOC RWY 27', 'LOC I-BRW 109.90 APP CRS 268° RWY 27 LDG 8200 '
                                                   'TDZE 409 APT ELEV 412'], ['RWY', '27', 'RWY', '27']),
            ('ZANDO', 'BRWSID', [], ['(TOVAK2.ZANDO)', 'ZANDO'], ['ZANDO', 'ZANDO']),
            ('WAXEN', 'ALDAPT', [], ['<B>NOT BOLD</B> WAXEN'], ['WAXEN']),  # small capitals read as capitals
        ]
        for query, plate, title_marks, texts, text_marks in cases:
            with self.subTest(query=query):
                found, items, _ = self.search_page(query)
                item = items[found.index(plate)]
                link = item.find_element(By.CSS_SELECTOR, ':scope > a')
                self.assertEqual([m.text for m in link.find_elements(By.TAG_NAME, 'mark')], title_marks)
                quoted = item.find_elements(By.CSS_SELECTOR, '.found q')
                self.assertEqual([q.text for q in quoted], texts)
                self.assertEqual([m.text for q in quoted for m in q.find_elements(By.TAG_NAME, 'mark')], text_marks)
                # Nothing of a plate's text became markup.
                self.assertEqual(item.find_elements(By.CSS_SELECTOR, 'b, script'), [])
        # A text of a text page says which.
        found, items, _ = self.search_page('COMMUNICATIONS')
        self.assertEqual(items[0].find_element(By.CLASS_NAME, 'found').text, 'page 3: PAGE 3 LOST COMMUNICATIONS')

    # ---- A result opens where its text is ----

    def open_result(self, query, plate):
        found, items, _ = self.search_page(query)
        items[found.index(plate)].find_element(By.CSS_SELECTOR, ':scope > a').click()
        self.wait_until("return !document.querySelector('.hits').hidden && !document.querySelector('.chart .hit').hidden;")

    def outline(self):
        """The outline's box in the plate's pixels, from its place over the picture shown, and the zoom."""
        return self.driver.execute_script("""
            const img = [...document.querySelectorAll('.chart img')].find((i) => i.offsetWidth > 0);
            const o = document.querySelector('.chart .hit').getBoundingClientRect(), p = img.getBoundingClientRect();
            const z = p.width / 640, chart = document.querySelector('.chart').getBoundingClientRect();
            const inside = o.left >= chart.left && o.right <= chart.right && o.top >= chart.top && o.bottom <= chart.bottom;
            return [[(o.left - p.left) / z, (o.top - p.top) / z, o.width / z, o.height / z].map((v) => Math.round(v * 100) / 100),
                    z, inside, img.getAttribute('src'), document.querySelector('.hits [role=status]').textContent];""")

    def test_a_hit_opens_zoomed_onto_its_text_outlined_and_n_goes_to_the_next(self):
        plate = os.path.join(site_test.SAMPLES, 'BRWILS27.KDR')
        pelko = [place(r) for r in text_records(plate) if 'PELKO' in r[4]]
        self.assertEqual(len(pelko), 3)
        # In reading order: the fix on the plan, on the profile, in the note.
        pelko.sort(key=lambda p: (p[1], p[0]))
        self.open_result('PELKO', 'BRWILS27')
        box, zoom, inside, src, said = self.outline()
        self.assertEqual(tuple(box), pelko[0])
        self.assertGreater(zoom, 1, 'zoomed in')
        self.assertEqual(zoom, int(zoom), 'a whole zoom')
        self.assertTrue(inside, 'the outline is in view')
        self.assertEqual((src.split('?v=')[0], said), ('ils-or-loc-rwy-27.png', 'Found 1 of 3 (n, N)'))
        # The outline is over the picture's own pixels of the text: ink there, in the text's colour.
        (width, _), rgb = site_test.render_rgb(plate)
        x, y, w, h = pelko[0]
        inked = [rgb[3 * (width * row + col):3 * (width * row + col) + 3] for row in range(y, y + h) for col in range(x, x + w)]
        self.assertGreater(sum(p != bytes(3) for p in inked), 20, 'the text under the outline')
        chart = self.driver.find_element(By.CLASS_NAME, 'chart')
        for key, at, text in (('n', 1, 'Found 2 of 3 (n, N)'), ('n', 2, 'Found 3 of 3 (n, N)'),
                              ('n', 0, 'Found 1 of 3 (n, N)'), ('N', 2, 'Found 3 of 3 (n, N)')):
            chart.send_keys(key)
            box, zoom, inside, _, said = self.outline()
            self.assertEqual((tuple(box), said), (pelko[at], text))
            self.assertTrue(inside)
        # The buttons do the same; a key typed in the search field does not.
        self.driver.find_element(By.XPATH, "//div[@class='hits']/button[text()='Previous']").click()
        self.assertEqual(tuple(self.outline()[0]), pelko[1])
        self.driver.find_element(By.ID, 'q').send_keys('n' + Keys.ESCAPE)
        self.assertEqual(tuple(self.outline()[0]), pelko[1])
        self.driver.find_element(By.XPATH, "//div[@class='hits']/button[text()='Next']").click()
        self.assertEqual(tuple(self.outline()[0]), pelko[2])
        # The outline follows the zoom.
        self.driver.find_element(By.CSS_SELECTOR, 'button[data-zoom="1"]').click()
        self.wait_until("return document.querySelector('.chart .hit').getBoundingClientRect().height === 7;")
        box, zoom, _, _, _ = self.outline()
        self.assertEqual((tuple(box), zoom), (pelko[2], 1))

    def test_a_hit_on_a_text_page_shows_that_pages_picture(self):
        plate = os.path.join(site_test.SAMPLES, 'BRWSID.KDR')
        contact = sorted((r for r in text_records(plate) if 'CONTACT' in r[4].split()), key=lambda r: (r[3], r[1], r[0]))
        self.assertEqual([r[3] for r in contact], [2, 3, 3])
        self.open_result('CONTACT', 'BRWSID')
        for at, record in enumerate(contact):
            box, _, inside, src, said = self.outline()
            page = record[3]
            self.assertEqual(tuple(box), place(record))
            self.assertEqual((src.split('?v=')[0], said), ('tovak2-departure_p%d.png' % page, 'Found %d of 3, text page %d (n, N)' % (at + 1, page)))
            self.assertTrue(inside)
            self.assertEqual(self.image_rgb(), site_test.render_rgb(plate, '--page', str(page)))
            if at + 1 < len(contact):
                self.driver.find_element(By.CLASS_NAME, 'chart').send_keys('n')
        # A text outside the text page area is on every page's picture; one of page 1 on the first.
        self.driver.execute_script("location.hash = '#hit=352,210,30,7';")
        self.wait_until("return document.querySelector('.chart .hit').getBoundingClientRect().width > 0 && "
                        "document.querySelector('.hits [role=status]').textContent === 'Found 1 of 1, text page 3';")
        self.assertEqual(self.outline()[0], [352, 210, 30, 7])
        self.driver.execute_script("location.hash = '#hit=10,547,210,7,1';")
        self.wait_until("return document.querySelector('.hits [role=status]').textContent === 'Found 1 of 1';")
        self.assertEqual(self.outline()[0], [10, 547, 210, 7])
        self.assertEqual(self.outline()[3].split('?v=')[0], 'tovak2-departure.png')
        self.assertEqual(self.image_rgb(), site_test.render_rgb(plate))

    def image_rgb(self):
        self.wait_until("const i = [...document.querySelectorAll('.chart img')].find((i) => i.offsetWidth > 0);"
                        "return i.complete && i.naturalWidth > 0;")
        data = self.driver.execute_script("""
            const img = [...document.querySelectorAll('.chart img')].find((i) => i.offsetWidth > 0);
            const c = document.createElement('canvas');
            c.width = img.naturalWidth; c.height = img.naturalHeight;
            const g = c.getContext('2d');
            g.drawImage(img, 0, 0);
            const d = g.getImageData(0, 0, c.width, c.height).data;
            let s = '';
            for (let i = 0; i < d.length; i += 4) s += String.fromCharCode(d[i], d[i + 1], d[i + 2]);
            return [c.width, c.height, btoa(s)];""")
        return (data[0], data[1]), base64.b64decode(data[2])

    def test_an_address_with_places_that_are_not_on_the_plate_shows_no_hit(self):
        for fragment in ('hit=99999,1,6,7', 'hit=1,2,3', 'hit=10,10,0,7', 'hit=a,b,c,d', 'hit=10,10,6,7,9',
                         'hit=' + ';'.join(['x'] * 5000), 'other=1'):
            with self.subTest(fragment=fragment):
                self.driver.get('about:blank')
                self.driver.get(self.server.base + 'plates/QBRW/airport-diagram.html#' + fragment)
                self.wait_until("return document.querySelector('.chart').dataset.zoom !== undefined;")
                self.assertTrue(self.driver.execute_script("return document.querySelector('.hits').hidden && "
                                                           "document.querySelector('.chart .hit').hidden;"))
        # One good place among bad ones is shown, cut to the picture.
        self.driver.get(self.server.base + 'plates/QBRW/airport-diagram.html#hit=x;630,10,60,7;1,1,1')
        self.wait_until("return !document.querySelector('.hits').hidden;")
        self.assertEqual(self.outline()[0], [630, 10, 10, 7])


if __name__ == '__main__':
    site_test.run_tests()
