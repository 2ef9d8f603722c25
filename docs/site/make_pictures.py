#!/usr/bin/python3
"""The guide's pictures of a published chart set: the samples published by plate-tool, served
as a static host serves them, and photographed in headless Chromium: the index, and the page of
the approach plate in the paper colours.
  docs/site/make_pictures.py build/release/plate-tool     (writes docs/site/index.png, plate.png)
"""
import os
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', '..', 'tests', 'publish'))
import site_test  # noqa: E402  its server and browser


def main():
    plate_tool = os.path.abspath(sys.argv[1])
    with tempfile.TemporaryDirectory() as work:
        site = os.path.join(work, 'site')
        subprocess.run([plate_tool, 'publish', os.path.join(HERE, '..', '..', 'samples'), '-o', site, '--title',
                        'Hartwick Valley charts', '--effective', '2027-01-28'],
                       check=True, env=dict(os.environ, SOURCE_DATE_EPOCH='1801353600'))
        server = site_test.Server(site)
        driver = site_test.browser(size='1000,1100')
        try:
            driver.set_window_size(1000, 820)
            driver.get(server.base + 'index.html')
            time.sleep(1)
            driver.save_screenshot(os.path.join(HERE, 'index.png'))
            driver.set_window_size(1000, 1100)
            driver.get(server.base + 'plates/QBRW/BRWILS27.html')
            driver.find_element(site_test.By.CSS_SELECTOR, 'input[name="palette"][value="paper"]').click()
            driver.execute_script("document.querySelector('.chart').scrollTop = 0;")
            time.sleep(1)
            driver.save_screenshot(os.path.join(HERE, 'plate.png'))
        finally:
            site_test.close(driver)
            server.stop()


if __name__ == '__main__':
    main()
