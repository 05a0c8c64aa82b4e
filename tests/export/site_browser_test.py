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
import os
import re
import shutil
import subprocess
import sys
import tempfile
import urllib.parse

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from browser_support import chromium, network_events, page_width, requested_urls, save_screenshot, set_screen  # noqa: E402

WIDTHS = (1280, 360)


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
    wide = page_width(driver, width)
    if wide:
        problems.append(f"{page} at {width}px: the page is {wide}")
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
        driver = chromium()
        problems = []
        for width in WIDTHS:
            set_screen(driver, width)
            for page in pages:
                check_page(driver, site, page, width, problems)
        asked = requested_urls(network_events(driver))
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
                set_screen(driver, width, dark)
                driver.get("file://" + urllib.parse.quote(os.path.join(site, page)))
                save_screenshot(driver, os.path.join(args.screenshots, name + ".png"), width, dark)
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
