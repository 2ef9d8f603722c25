#!/usr/bin/python3
"""The guide's and the README's pictures of a published chart set: the samples published by
plate-tool, served as a static host serves them, and photographed in headless Chromium: the
index, the page of the approach plate on a laptop, and the same page on a phone at night.
  docs/site/make_pictures.py build/release/plate-tool
      (writes docs/site/index.png, plate.png and plate-phone.png)
"""
import os
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', '..', 'tests', 'publish'))
import site_test  # noqa: E402  its server and browser


def photograph(server, page, out, size, mobile=False, dark=False):
    """The page in a window of `size` CSS pixels, once its pictures have come."""
    driver = site_test.browser(size='2600,1600')
    try:
        width, height = size
        driver.execute_cdp_cmd('Emulation.setDeviceMetricsOverride', {'width': width, 'height': height,
                                                                      'deviceScaleFactor': 1, 'mobile': mobile})
        if dark:
            driver.execute_cdp_cmd('Emulation.setEmulatedMedia',
                                   {'features': [{'name': 'prefers-color-scheme', 'value': 'dark'}]})
        driver.get(server.base + page)
        end = time.time() + 20
        while time.time() < end and not driver.execute_script(
                "return [...document.images].filter((i) => i.offsetWidth > 0).every((i) => i.complete);"):
            time.sleep(0.1)
        time.sleep(0.5)
        driver.save_screenshot(os.path.join(HERE, out))
    finally:
        site_test.close(driver)


def main():
    plate_tool = os.path.abspath(sys.argv[1])
    with tempfile.TemporaryDirectory() as work:
        site = os.path.join(work, 'site')
        subprocess.run([plate_tool, 'publish', os.path.join(HERE, '..', '..', 'samples'), '-o', site, '--title',
                        'Hartwick Valley charts', '--effective', '2027-01-28'],
                       check=True, env=dict(os.environ, SOURCE_DATE_EPOCH='1801353600'))
        server = site_test.Server(site)
        try:
            photograph(server, 'index.html', 'index.png', (1000, 820))
            photograph(server, 'plates/QBRW/ils-or-loc-rwy-27.html', 'plate.png', (1366, 768))
            photograph(server, 'plates/QBRW/ils-or-loc-rwy-27.html', 'plate-phone.png', (360, 640), mobile=True, dark=True)
        finally:
            server.stop()


if __name__ == '__main__':
    main()
