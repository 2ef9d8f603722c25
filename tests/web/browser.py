"""Debian's Chromium, headless, driven by WebDriver: the browser of the web edition's tests, the
chart set's tests and the benchmarks that time them."""
import os
import shutil

from selenium import webdriver
from selenium.webdriver.chrome.options import Options
from selenium.webdriver.chrome.service import Service


def chromium(profile, size='1400,1100', javascript=True, downloads=None):
    """Headless Chromium in a window of `size` CSS pixels, one screen pixel each, with the profile
    folder `profile` (the caller removes it); downloads kept in `downloads` when given; prompts
    left for the test to answer and the console kept for get_log('browser')."""
    options = Options()
    options.binary_location = shutil.which('chromium') or '/usr/bin/chromium'
    arguments = ['--headless=new', '--disable-gpu', '--window-size=' + size, '--force-device-scale-factor=1',
                 '--user-data-dir=' + profile, '--no-first-run', '--disable-extensions']
    if os.geteuid() == 0:
        arguments.append('--no-sandbox')  # Chromium's sandbox refuses to run as root
    for a in arguments:
        options.add_argument(a)
    prefs = {}
    if downloads:
        prefs.update({'download.default_directory': downloads, 'download.prompt_for_download': False})
    if not javascript:
        prefs['profile.managed_default_content_settings.javascript'] = 2
    if prefs:
        options.add_experimental_option('prefs', prefs)
    options.set_capability('unhandledPromptBehavior', 'ignore')
    options.set_capability('goog:loggingPrefs', {'browser': 'ALL'})
    driver = webdriver.Chrome(service=Service(shutil.which('chromedriver') or '/usr/bin/chromedriver'),
                              options=options)
    driver.set_script_timeout(60)
    return driver
