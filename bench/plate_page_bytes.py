#!/usr/bin/python3
"""The bytes a reader's browser fetches for a plate's page of a published set: its first view (a
browser that never saw the set) and its second (the same page again), as the server sends them
(status lines, headers and bodies) while python3 -m http.server's own handler serves the set.
Each view is counted until the browser has asked for nothing for two seconds, so what the
set's service worker keeps after the page has shown is counted with it.
  bench/plate_page_bytes.py SITE_DIR plates/QBRW/BRWAPT.html
"""
import http.server
import os
import shutil
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'tests', 'web'))
from browser import chromium  # noqa: E402


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    site, page = sys.argv[1], sys.argv[2]
    sent, lock = [], threading.Lock()

    class Counted(http.server.SimpleHTTPRequestHandler):
        def __init__(self, *a, **kw):
            super().__init__(*a, directory=site, **kw)

        def setup(self):
            super().setup()
            write = self.wfile.write
            self.counted = 0

            def counting(data):
                self.counted += len(data)
                return write(data)
            self.wfile.write = counting

        def handle_one_request(self):
            self.counted = 0
            super().handle_one_request()
            if self.counted:
                with lock:
                    sent.append((time.time(), self.path, self.counted))

        def log_message(self, *args):
            pass

    server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), Counted)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    address = 'http://127.0.0.1:%d/%s' % (server.server_address[1], page)
    profile = tempfile.mkdtemp(prefix='quorvan-bytes-')
    driver = chromium(profile, '1280,1000')
    try:
        for view in ('first', 'second'):
            with lock:
                sent.clear()
            driver.get(address)
            while True:
                time.sleep(0.25)
                with lock:
                    last = sent[-1][0] if sent else 0
                if time.time() - last > 2:
                    break
            with lock:
                total, files = sum(n for _, _, n in sent), len(sent)
                largest = sorted(sent, key=lambda s: -s[2])[:4]
            print('%s view: %d bytes in %d answers (largest: %s)' % (
                view, total, files, ', '.join('%s %d' % (p, n) for _, p, n in largest)))
    finally:
        driver.quit()
        shutil.rmtree(profile, ignore_errors=True)
        server.shutdown()


if __name__ == '__main__':
    main()
