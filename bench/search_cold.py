#!/usr/bin/python3
"""The search of a published chart set on a cold cache, as a reader's first query meets it: for
each query, a fresh page in headless Chromium with the browser's cache off and no service worker
(its fetches of the set would share the link, and its cache would answer the next query), the
site served with gzip as static hosts serve it; the bytes of the search's files sent and the time
from the query to its first result shown and to the whole answer (site.js's own measures).
  search_cold.py SITE_DIR QUERY...
"""
import os
import sys
import urllib.parse

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'tests', 'publish'))
import site_test  # noqa: E402  its server and browser


def main():
    if len(sys.argv) < 3 or not os.path.isfile(os.path.join(sys.argv[1], 'search.html')):
        sys.exit('usage: search_cold.py SITE_DIR QUERY... (a site plate-tool publish made, with search.html)')
    site, queries = sys.argv[1], sys.argv[2:]
    server = site_test.Server(os.path.abspath(site), missing=['sw.js'])
    driver = site_test.browser()
    try:
        driver.execute_cdp_cmd('Network.enable', {})
        driver.execute_cdp_cmd('Network.setCacheDisabled', {'cacheDisabled': True})
        print('%-16s %10s %10s %8s %8s %s' % ('query', 'plates', 'bytes', 'first ms', 'ms', 'files'))
        for query in queries:
            driver.get('about:blank')
            del server.sent[:]
            driver.get(server.base + 'search.html?q=' + urllib.parse.quote(query))
            for _ in range(400):
                done = driver.execute_script('return window.quorvanLastSearch || null')
                if done:
                    break
                driver.execute_script('return new Promise(r => setTimeout(r, 25))')
            if not done:
                sys.exit('search_cold.py: no answer to %r within 10 s' % query)
            searched = [(p, n) for p, n in server.sent if p.startswith('search/')]
            first = '%8.1f' % done['first'] if 'first' in done else '%8s' % '-'
            print('%-16s %10d %10d %s %8.1f %d' % (query, done['total'], sum(n for _, n in searched), first, done['ms'],
                                                len(searched)))
    finally:
        site_test.close(driver)
        server.stop()


if __name__ == '__main__':
    main()
