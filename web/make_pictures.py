#!/usr/bin/python3
"""Takes the guide's pictures of the web page, on a phone and on a laptop, in headless
Chromium: docs/web/phone.png and docs/web/laptop.png.
  web/make_pictures.py [PAGE]     (PAGE: the built page, build/web by default)
"""
import base64
import functools
import http.server
import os
import shutil
import sys
import tempfile
import threading
import time

from selenium import webdriver
from selenium.webdriver.chrome.options import Options
from selenium.webdriver.chrome.service import Service

TOP = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..')
# name: CSS width and height, device pixels per CSS pixel, a phone's viewport, the page's query
PICTURES = {
    'phone': (390, 844, 2, True, 'program=viewer&plate=BRWILS27.KDR'),
    'laptop': (1366, 625, 1, False, 'program=viewer&plate=BRWILS27.KDR'),
}


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


def main():
    page = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(TOP, 'build', 'web'))
    if not os.path.exists(os.path.join(page, 'quorvan.wasm')):
        sys.exit('make_pictures.py: no page in %s: build it with ./dev.sh web' % page)
    server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), functools.partial(QuietHandler, directory=page))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    profile = tempfile.mkdtemp(prefix='quorvan-pictures-')
    options = Options()
    options.binary_location = shutil.which('chromium') or '/usr/bin/chromium'
    for a in ['--headless=new', '--disable-gpu', '--user-data-dir=' + profile, '--no-first-run',
              '--hide-scrollbars'] + (['--no-sandbox'] if os.geteuid() == 0 else []):
        options.add_argument(a)
    driver = webdriver.Chrome(service=Service(shutil.which('chromedriver') or '/usr/bin/chromedriver'), options=options)
    try:
        for name, (width, height, ratio, mobile, query) in PICTURES.items():
            driver.execute_cdp_cmd('Emulation.setDeviceMetricsOverride', {
                'width': width, 'height': height, 'deviceScaleFactor': ratio, 'mobile': mobile})
            driver.get('http://127.0.0.1:%d/index.html?%s' % (server.server_address[1], query))
            end = time.time() + 30
            while not driver.execute_script("return typeof Module !== 'undefined' && !!Module.quorvanFirstKeyWait"):
                if time.time() > end:
                    sys.exit('make_pictures.py: the page did not start')
                time.sleep(0.05)
            # As a reader finds it: the focus not on the chart, the status line empty.
            driver.execute_script("document.activeElement.blur(); document.getElementById('status').textContent = ''")
            time.sleep(0.3)
            shot = driver.execute_cdp_cmd('Page.captureScreenshot', {'format': 'png'})
            path = os.path.join(TOP, 'docs', 'web', name + '.png')
            with open(path, 'wb') as f:
                f.write(base64.b64decode(shot['data']))
            print('wrote', os.path.relpath(path, TOP))
    finally:
        driver.quit()
        server.shutdown()
        shutil.rmtree(profile, ignore_errors=True)


if __name__ == '__main__':
    main()
