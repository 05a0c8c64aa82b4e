"""What the browser tests share: headless Chromium through WebDriver that can reach no other
machine, the requests its pages made (from Chromium's performance log), and the screen it
emulates (width, phone or desktop, light or dark).

A missing Chromium, chromedriver or selenium ends the test with a failure, never a skip: the
tests that use this are part of the ordinary run, and scripts/install-deps installs all three.
"""
import json
import os
import shutil
import sys

try:
    from selenium import webdriver
    from selenium.webdriver.chrome.options import Options
    from selenium.webdriver.chrome.service import Service
except ImportError as error:
    sys.exit(f"{os.path.basename(sys.argv[0])}: Python's selenium is missing ({error}); "
             "scripts/install-deps installs it for the system's python3")

PHONE_WIDTH = 400  # at most this wide, the screen is emulated as a phone's


def chromium(downloads=None, lang="zh-CN"):
    """Headless Chromium whose every host name resolves to nowhere but localhost, logging its
    network events and console; with `downloads`, files it downloads are saved there."""
    binary = shutil.which("chromium") or shutil.which("chromium-browser")
    driver = shutil.which("chromedriver") or "/usr/lib/chromium/chromedriver"
    if not binary or not os.access(driver, os.X_OK):
        sys.exit(f"{os.path.basename(sys.argv[0])}: Chromium or chromedriver is missing "
                 "(scripts/install-deps installs them)")
    options = Options()
    for arg in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                "--window-size=1280,900", "--hide-scrollbars", f"--lang={lang}",
                "--no-first-run", "--no-default-browser-check", "--disable-extensions",
                "--disable-background-networking", "--disable-component-update", "--disable-sync",
                # Nothing may leave the machine: every name but the loopback's resolves to nowhere.
                "--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE localhost, EXCLUDE 127.0.0.1"):
        options.add_argument(arg)
    options.binary_location = binary
    options.set_capability("goog:loggingPrefs", {"performance": "ALL", "browser": "ALL"})
    options.add_experimental_option("perfLoggingPrefs", {"enableNetwork": True, "enablePage": False})
    browser = webdriver.Chrome(service=Service(driver), options=options)
    if downloads:
        browser.execute_cdp_cmd("Browser.setDownloadBehavior",
                                {"behavior": "allow", "downloadPath": downloads, "eventsEnabled": True})
    return browser


def network_events(driver):
    """The network events of Chromium's performance log since the last call (each call drains
    the log), as {"method": ..., "params": ...}."""
    events = []
    for entry in driver.get_log("performance"):
        message = json.loads(entry["message"])["message"]
        if message.get("method", "").startswith("Network."):
            events.append(message)
    return events


def requested_urls(events):
    return [e["params"]["request"]["url"] for e in events if e["method"] == "Network.requestWillBeSent"]


def set_screen(driver, width, dark=False, height=None):
    """A desktop's screen, or a phone's at PHONE_WIDTH and below (touch-sized, twice the pixels),
    in the light or the dark scheme."""
    phone = width <= PHONE_WIDTH
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                           {"width": width, "height": height or (740 if phone else 900),
                            "deviceScaleFactor": 2 if phone and height is None else 1, "mobile": phone})
    driver.execute_cdp_cmd("Emulation.setEmulatedMedia",
                           {"features": [{"name": "prefers-color-scheme", "value": "dark" if dark else "light"}]})


def page_width(driver, width):
    """How wide the page is, and the first element that reaches past the screen, when it is
    wider than the screen `width`; else None. Measured against the width set, not
    window.innerWidth: a phone's browser zooms out to show a page wider than its screen, and
    innerWidth grows with it."""
    return driver.execute_script("""
      const wide = document.documentElement.scrollWidth;
      if (wide <= arguments[0] + 1) return null;
      const past = Array.from(document.body.querySelectorAll('*'))
        .find(e => e.getBoundingClientRect().right > arguments[0] + 1 && !e.querySelector('*'));
      return wide + 'px wide' + (past ? ', past the screen: ' + past.outerHTML.slice(0, 120) : '');""", width)


def save_screenshot(driver, path, width, dark=False, max_height=1600):
    """The page as it stands, as tall as its content (up to max_height), at one pixel per pixel;
    the screen is left that tall."""
    height = driver.execute_script("return Math.min(document.documentElement.scrollHeight, arguments[0])",
                                   max_height)
    set_screen(driver, width, dark, height=max(height, 200))
    driver.save_screenshot(path)
