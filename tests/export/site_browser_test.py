#!/usr/bin/env python3
"""Opens the exported site of a book in headless Chromium at 1280 and 360 pixels wide.

  site_browser_test.py --tool BRENQUIL_BOOK --book BOOK.bbg [--password-file FILE]
                       [--screenshots DIR]

Every page of the site is loaded from disk at both widths; the test fails when a picture does not
load (naturalWidth 0), a link between pages names a file or an anchor that is not there, a page is
wider than the screen, or anything (a style sheet's background picture too) asks for an address
that is not a file of the site (read from Chromium's performance log). With --screenshots the index and a note page are saved there at both
widths, and in the dark scheme.
"""
import argparse
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import urllib.parse

from selenium import webdriver
from selenium.webdriver.chrome.options import Options
from selenium.webdriver.chrome.service import Service

WIDTHS = (1280, 360)


def browser():
    options = Options()
    for arg in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                "--window-size=1280,900", "--hide-scrollbars", "--lang=zh-CN",
                # Nothing may leave the machine: every name resolves to nowhere.
                "--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE localhost"):
        options.add_argument(arg)
    binary = shutil.which("chromium")
    if binary:
        options.binary_location = binary
    options.set_capability("goog:loggingPrefs", {"performance": "ALL"})
    driver = shutil.which("chromedriver") or "/usr/lib/chromium/chromedriver"
    return webdriver.Chrome(service=Service(driver), options=options)


def requests_made(driver):
    """Every URL the pages asked for since the last call."""
    urls = []
    for entry in driver.get_log("performance"):
        message = json.loads(entry["message"])["message"]
        if message.get("method") == "Network.requestWillBeSent":
            urls.append(message["params"]["request"]["url"])
    return urls


def set_width(driver, width, dark=False):
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                           {"width": width, "height": 900 if width > 400 else 740,
                            "deviceScaleFactor": 1 if width > 400 else 2, "mobile": width <= 400})
    driver.execute_cdp_cmd("Emulation.setEmulatedMedia",
                           {"features": [{"name": "prefers-color-scheme", "value": "dark" if dark else "light"}]})


def ids_of(path, cache={}):
    if path not in cache:
        with open(path, encoding="utf-8") as f:
            cache[path] = set(re.findall(r'\bid="([^"]+)"', f.read()))
    return cache[path]


def check_page(driver, site, page, width, problems):
    url = "file://" + urllib.parse.quote(os.path.join(site, page))
    driver.get(url)
    driver.execute_script("return document.readyState")
    broken = driver.execute_script(
        "return Array.from(document.images).filter(i => !i.complete || i.naturalWidth === 0)"
        ".map(i => i.getAttribute('src'))")
    for src in broken:
        problems.append(f"{page} at {width}px: picture {src} did not load")
    wide = driver.execute_script("return [document.documentElement.scrollWidth, window.innerWidth]")
    if wide[0] > wide[1] + 1:
        problems.append(f"{page} at {width}px: the page is {wide[0]}px wide")
    if width != WIDTHS[0]:
        return
    for href in driver.execute_script(
            "return Array.from(document.querySelectorAll('a[href]')).map(a => a.getAttribute('href'))"):
        parts = urllib.parse.urlsplit(href)
        if parts.scheme in ("http", "https", "mailto"):
            continue
        if parts.scheme:
            problems.append(f"{page}: link {href} has a scheme")
            continue
        target = os.path.normpath(os.path.join(os.path.dirname(os.path.join(site, page)),
                                               urllib.parse.unquote(parts.path))) if parts.path else os.path.join(site, page)
        if not target.startswith(site + os.sep):
            problems.append(f"{page}: link {href} leaves the site")
        elif not os.path.isfile(target):
            problems.append(f"{page}: link {href} names no file")
        elif parts.fragment and target.endswith(".html") and parts.fragment not in ids_of(target):
            problems.append(f"{page}: link {href} names no anchor there")


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--tool", required=True)
    ap.add_argument("--book", required=True)
    ap.add_argument("--password-file")
    ap.add_argument("--screenshots")
    args = ap.parse_args()
    work = tempfile.mkdtemp(prefix="brenquil-site.")
    driver = None
    try:
        site = os.path.realpath(os.path.join(work, "site"))
        command = [args.tool, "export", args.book, "--html", site]
        if args.password_file:
            command += ["--password-file", args.password_file]
        exported = subprocess.run(command, capture_output=True, text=True)
        if exported.returncode != 0:
            sys.exit(f"site_browser_test: export failed ({exported.returncode}): {exported.stderr}")
        pages = sorted(p for p in os.listdir(site) if p.endswith(".html"))
        driver = browser()
        problems = []
        for width in WIDTHS:
            set_width(driver, width)
            for page in pages:
                check_page(driver, site, page, width, problems)
        asked = requests_made(driver)
        if len(asked) < len(pages):
            problems.append(f"the performance log holds {len(asked)} requests for {len(pages)} pages: it cannot tell")
        for url in asked:
            parts = urllib.parse.urlsplit(url)
            if parts.scheme == "data" or url.startswith("about:"):
                continue
            asked_for = os.path.realpath(urllib.parse.unquote(parts.path))
            if parts.scheme != "file" or not asked_for.startswith(site + os.sep):
                problems.append(f"a page asked for {url}")
            elif not os.path.isfile(asked_for):
                problems.append(f"a page asked for {url}, which the site does not hold")
        if args.screenshots:
            os.makedirs(args.screenshots, exist_ok=True)
            # A note with pictures: the page whose file holds the most <img>.
            note = max((p for p in pages if p != "index.html"),
                       key=lambda p: open(os.path.join(site, p), encoding="utf-8").read().count("<img"))
            for name, page, width, dark in (("site-index", "index.html", 1280, False),
                                            ("site-note", note, 1280, False),
                                            ("site-note-phone", note, 360, False),
                                            ("site-index-phone-dark", "index.html", 360, True)):
                set_width(driver, width, dark)
                driver.get("file://" + urllib.parse.quote(os.path.join(site, page)))
                height = driver.execute_script("return Math.min(document.documentElement.scrollHeight, 1600)")
                driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                                       {"width": width, "height": height, "deviceScaleFactor": 1, "mobile": width <= 400})
                driver.save_screenshot(os.path.join(args.screenshots, name + ".png"))
        if problems:
            sys.exit("site_browser_test:\n  " + "\n  ".join(problems))
        print(f"site_browser_test: {len(pages)} pages at {' and '.join(map(str, WIDTHS))} px: pictures load, "
              "links resolve, nothing asked for the network")
    finally:
        if driver:
            driver.quit()
        shutil.rmtree(work)


if __name__ == "__main__":
    main()
