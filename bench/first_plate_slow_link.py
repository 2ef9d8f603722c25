#!/usr/bin/python3
"""The web edition's first plate on a slow link, as a first visitor meets it: for each round a
fresh server (a new origin: no service worker yet) sending the page gzipped as static hosts do,
headless Chromium on a 1.6 Mb/s link with 150 ms latency and no cache, and the milliseconds
until the viewer shows the plate the address names and waits for a key (the page's own measure).
  first_plate_slow_link.py PAGE_DIR [ROUNDS]      PAGE_DIR: the web edition, build/web
"""
import functools
import http.server
import os
import shutil
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'tests', 'web'))
import page_test  # noqa: E402  its server and link
from browser import chromium  # noqa: E402


def main():
    rounds = sys.argv[2] if len(sys.argv) == 3 else '5'
    if len(sys.argv) not in (2, 3) or not os.path.isfile(os.path.join(sys.argv[1], 'quorvan.wasm')) \
            or not rounds.isdigit() or int(rounds) < 1:
        sys.exit('usage: first_plate_slow_link.py PAGE_DIR [ROUNDS] (a folder with quorvan.wasm, as build/web)')
    page, rounds = os.path.abspath(sys.argv[1]), int(rounds)
    profile = tempfile.mkdtemp(prefix='quorvan-chromium-')
    driver = chromium(profile, downloads=profile)
    times = []
    try:
        page_test.slow_link(driver)
        for _ in range(rounds):
            server = http.server.ThreadingHTTPServer(
                ('127.0.0.1', 0), functools.partial(page_test.GzipHandler, directory=page))
            threading.Thread(target=server.serve_forever, daemon=True).start()
            driver.get('http://127.0.0.1:%d/index.html?program=viewer&plate=BRWAPT.KDR' % server.server_address[1])
            end = time.time() + 60
            shown = None
            while shown is None and time.time() < end:
                shown = driver.execute_script("return typeof Module !== 'undefined' && Module.quorvanFirstKeyWait || null")
                time.sleep(0.02)
            server.shutdown()
            server.server_close()
            if shown is None:
                sys.exit('first_plate_slow_link.py: the plate was not shown within a minute')
            times.append(shown)
    finally:
        driver.quit()
        shutil.rmtree(profile, ignore_errors=True)
    times.sort()
    print('first plate, %d rounds: least %.0f ms, median %.0f ms, most %.0f ms'
          % (len(times), times[0], times[len(times) // 2], times[-1]))


if __name__ == '__main__':
    main()
