#!/usr/bin/env python3
"""Reads books through `brenquil-book serve` in headless Chromium, at 1280 and 360 pixels wide.

  browser_test.py --tool BRENQUIL_BOOK [--demo DEMO.bbg] [--screenshots DIR]

It builds two small books (one with a locked branch, pictures, links and attachments; one with a
book password), serves them with the demo book on a free loopback port, and reads them as a
person would: the library, the folding outline (mouse and keyboard), pictures, note jumps and
checkpoints, search in Chinese and English, title suggestions picked with the arrow keys, the
lock forms, attachment, EPUB and book downloads before and after the password, and the dark
scheme's contrast. Every page must fit the screen, and nothing may ask for another origin
(Chromium's performance log). With --screenshots the pages shown in docs/serve.md are saved
there as serve-*.png.
"""
import argparse
import base64
import io
import os
import re
import select
import shutil
import subprocess
import sys
import tempfile
import time
import traceback
import urllib.parse
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))
sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(HERE))
from browser_support import chromium, network_events, page_width, requested_urls, save_screenshot, set_screen  # noqa: E402

from selenium.common.exceptions import TimeoutException  # noqa: E402
from selenium.webdriver.common.action_chains import ActionChains  # noqa: E402
from selenium.webdriver.common.by import By  # noqa: E402
from selenium.webdriver.common.keys import Keys  # noqa: E402
from selenium.webdriver.support.ui import WebDriverWait  # noqa: E402

WIDTHS = (1280, 360)
TITLE = "浏览器 Browser fixture"
SEALED_TITLE = "密封 Sealed"
DEMO_TITLE = "Brenquil 演示之书 · Demo Book"
NOTE_PASSWORD, BOOK_PASSWORD = "vault pw", "book pw"
LOCK = "\U0001F512"
# Entries of the fixture book, in outline order.
MATH, SQRT, CBRT, PICTURES, LINKS, TARGET, VAULT, INSIDE, FILES = range(9)
FILLER = "".join(f"Filler paragraph {i} keeps the place below the first screen.\n\n" for i in range(60))


def tiny_bmp():
    """A 4x4 24-bit BMP: pictures of every kind the build takes must reach the browser."""
    rows = b"".join(bytes([0, 0, 200] * 4) for _ in range(4))  # red, bottom-up, rows of 12 bytes
    header = b"BM" + (54 + len(rows)).to_bytes(4, "little") + bytes(4) + (54).to_bytes(4, "little")
    info = (40).to_bytes(4, "little") + (4).to_bytes(4, "little") + (4).to_bytes(4, "little") + \
        (1).to_bytes(2, "little") + (24).to_bytes(2, "little") + bytes(4) + len(rows).to_bytes(4, "little") + bytes(16)
    return header + info + rows


def zip_bytes(members):
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w") as z:
        for name, text in members.items():
            z.writestr(name, text)
    return out.getvalue()


DATA_ZIP = zip_bytes({"data.csv": "a,b\n1,2\n"})
NOTES_TXT = "plain notes\n"
SECRET_TXT = "secret wombat\n"


def fixture_sources():
    demo = os.path.join(SOURCE, "demo", "notes")
    pictures = {"banner.png": os.path.join(demo, "banner.png"),
                "help.jpg": os.path.join(demo, "basics", "help.jpg"),
                "mountain.gif": os.path.join(demo, "basics", "mountain.gif"),
                "paper.jpg": os.path.join(demo, "basics", "paper.jpg")}
    files = {name: open(path, "rb").read() for name, path in pictures.items()}
    files.update({
        "book.ini": f"[Book]\nTitle={TITLE}\n",
        "toc.txt": "数学 Mathematics = math.md\n"
                   "  平方根 Square roots = sqrt.md\n"
                   "  立方根 Cube roots = cbrt.md\n"
                   "图片 Pictures = pictures.md\n"
                   "链接 Links = links.md\n"
                   "  目标 Target = target.md\n"
                   "保险箱 Vault = vault.md\n"
                   "  里面 Inside = inside.md\n"
                   "附件 Files = files.md\n",
        "math.md": "Arithmetic with roots.\n",
        "sqrt.md": "一个数的平方根乘以它自己，等于这个数。\n\nThe square root of nine is three.\n",
        "cbrt.md": "立方根的三次方等于这个数。\n\nThe cube root of eight is two.\n",
        "pictures.md": "---\nbackground: paper.jpg\n---\nPictures of every kind:\n\n![A banner](banner.png)\n\n"
                       "![Help](help.jpg)\n\n![A mountain](mountain.gif)\n\n![A red square](square.bmp)\n\n"
                       "[![A picture that links](help.jpg)](target.md)\n",
        "square.bmp": tiny_bmp(),
        "links.md": "- [To the target note](target.md)\n- [To the far place](target.md#far)\n"
                    "- [Down to the bottom](#bottom)\n\n" + FILLER + '<a name="bottom"></a>The bottom of the links.\n',
        "target.md": "The top of the target note.\n\n" + FILLER + '<a name="far"></a>The far place of the target.\n',
        "vault.md": f"---\npassword: {NOTE_PASSWORD}\nattachments: secret.txt\n---\n"
                    "The vault holds a zephyr. [The secret](attachment:secret.txt)\n",
        "secret.txt": SECRET_TXT,
        "inside.md": "Inside lives a quokka.\n",
        "files.md": "---\nattachments: notes.txt, data.zip\n---\n"
                    "See [the notes](attachment:notes.txt) and [the data](attachment:data.zip).\n",
        "notes.txt": NOTES_TXT,
        "data.zip": DATA_ZIP,
    })
    return files


SEALED_SOURCES = {
    "book.ini": f"[Book]\nTitle={SEALED_TITLE}\nPassword={BOOK_PASSWORD}\n",
    "toc.txt": "Hidden = hidden.md\n",
    "hidden.md": "A sealed walrus.\n",
}


def build(tool, sources, out, work):
    src = tempfile.mkdtemp(dir=work)
    for name, content in sources.items():
        with open(os.path.join(src, name), "wb") as f:
            f.write(content if isinstance(content, bytes) else content.encode("utf-8"))
    built = subprocess.run([tool, "build", src, out, "-q"], capture_output=True, text=True)
    if built.returncode != 0:
        sys.exit(f"browser_test: build failed ({built.returncode}): {built.stderr}")


class Server:
    """`brenquil-book serve` on a port the system picks, stopped as Ctrl+C would."""

    def __init__(self, tool, paths):
        self.process = subprocess.Popen([tool, "serve", *paths, "--address", "127.0.0.1", "--port", "0"],
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        ready, _, _ = select.select([self.process.stdout], [], [], 20)
        line = self.process.stdout.readline() if ready else ""
        found = re.search(r"on (http://127\.0\.0\.1:\d+)/", line)
        if not found:
            self.process.kill()
            sys.exit(f"browser_test: the server did not start: {line!r} {self.process.stderr.read()}")
        self.base = found.group(1)

    def stop(self):
        self.process.send_signal(2)
        try:
            out, err = self.process.communicate(timeout=15)
        except subprocess.TimeoutExpired:
            self.process.kill()
            return "the server did not stop on SIGINT"
        if self.process.returncode != 0 or "stopped" not in out:
            return f"the server stopped with {self.process.returncode}: {out!r} {err!r}"
        return None


BROKEN_PICTURES = """
return Array.from(document.images).filter(i => !i.complete || i.naturalWidth === 0).map(i => i.getAttribute('src'));
"""

# Text whose colour is too close to what is behind it: every element with text of its own,
# against the first background colour found going up (skipped under a background picture).
# WCAG's contrast ratio: 4.5 for ordinary text, 3 for large.
CONTRAST_CHECK = """
function rgba(text) {
  const m = text.match(/rgba?\\(([^)]+)\\)/);
  if (!m) return null;
  const p = m[1].split(',').map(Number);
  return [p[0], p[1], p[2], p.length > 3 ? p[3] : 1];
}
function luminance(c) {
  const l = c.slice(0, 3).map(v => { v /= 255; return v <= 0.03928 ? v / 12.92 : Math.pow((v + 0.055) / 1.055, 2.4); });
  return 0.2126 * l[0] + 0.7152 * l[1] + 0.0722 * l[2];
}
function over(top, below) {
  const a = top[3];
  return [0, 1, 2].map(i => top[i] * a + below[i] * (1 - a)).concat([1]);
}
function backgroundOf(element) {
  const layers = [];
  for (let e = element; e; e = e.parentElement) {
    const style = getComputedStyle(e);
    if (style.backgroundImage !== 'none') return null;
    const c = rgba(style.backgroundColor);
    if (c && c[3] > 0) { layers.push(c); if (c[3] >= 1) break; }
  }
  let c = [255, 255, 255, 1];  // the canvas behind everything
  for (let i = layers.length - 1; i >= 0; --i) c = over(layers[i], c);
  return c;
}
const bad = [];
let checked = 0;
for (const e of document.querySelectorAll('body *')) {
  const own = Array.from(e.childNodes).some(n => n.nodeType === 3 && n.textContent.trim());
  if (!own || !e.getClientRects().length) continue;
  const style = getComputedStyle(e);
  if (style.visibility === 'hidden') continue;
  const background = backgroundOf(e);
  if (!background) continue;
  const colour = over(rgba(style.color), background);
  const [a, b] = [luminance(colour), luminance(background)].sort((x, y) => y - x);
  const ratio = (a + 0.05) / (b + 0.05);
  const size = parseFloat(style.fontSize), bold = parseInt(style.fontWeight) >= 700;
  const needed = size >= 24 || (bold && size >= 18.66) ? 3 : 4.5;
  ++checked;
  if (ratio < needed)
    bad.push(e.tagName.toLowerCase() + ' "' + e.textContent.trim().slice(0, 30) + '": ' + ratio.toFixed(2) + ' < ' + needed);
}
const body = rgba(getComputedStyle(document.body).backgroundColor);
return {bad, checked, body: luminance(body)};
"""

# The background pictures of the page's main part, each loaded: [address, naturalWidth].
BACKGROUNDS = """
const done = arguments[arguments.length - 1];
const urls = new Set();
for (const e of document.querySelectorAll('main, main *'))
  for (const m of getComputedStyle(e).backgroundImage.matchAll(/url\\("?([^")]+)"?\\)/g)) urls.add(m[1]);
Promise.all(Array.from(urls).map(u => new Promise(ok => {
  const i = new Image();
  i.onload = () => ok([u, i.naturalWidth]);
  i.onerror = () => ok([u, 0]);
  i.src = u;
}))).then(done);
"""

FETCH = """
const done = arguments[arguments.length - 1];
fetch(arguments[0], {credentials: 'same-origin'}).then(async r => {
  const bytes = new Uint8Array(await r.arrayBuffer());
  let text = '';
  for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
  done({status: r.status, type: r.headers.get('content-type'), disposition: r.headers.get('content-disposition'),
        body: btoa(text)});
}).catch(e => done({error: String(e)}));
"""


class Problem(Exception):
    pass


class Reader:
    def __init__(self, driver, base, downloads, demo):
        self.driver = driver
        self.base = base
        self.downloads = downloads
        self.demo = demo
        self.problems = []
        self.width = WIDTHS[0]
        self.dark = False
        self.pages = 0
        self.contrast_checked = 0
        self.books = {}  # title: /book/ID
        self.book = None  # the fixture's

    # --- the browser ---------------------------------------------------------------------------

    def expect(self, condition, what):
        if not condition:
            raise Problem(what)

    def checked(self):
        """The page just loaded: its pictures load and it fits the screen."""
        path = urllib.parse.urlsplit(self.driver.current_url).path
        for src in self.driver.execute_script(BROKEN_PICTURES):
            self.problems.append(f"{path} at {self.width}px: picture {src} did not load")
        wide = page_width(self.driver, self.width)
        if wide:
            self.problems.append(f"{path} at {self.width}px: the page is {wide}")
        self.pages += 1

    def open(self, path):
        self.driver.get(self.base + path)
        self.checked()

    def wait(self, condition, seconds=10):
        WebDriverWait(self.driver, seconds, poll_frequency=0.05).until(lambda _: condition())

    def navigates(self, action):
        """Does what leads to another page (a click, a key) and waits for that page."""
        old = self.driver.find_element(By.TAG_NAME, "html")
        action()
        self.wait(lambda: not self.alive(old))
        self.checked()

    def follow(self, element):
        self.navigates(element.click)

    def alive(self, element):
        try:
            element.tag_name
            return True
        except Exception:
            return False

    def shown(self, element):
        # A folded <details> keeps its content laid out under content-visibility: hidden, which
        # WebDriver's is_displayed does not see.
        return self.driver.execute_script("return arguments[0].checkVisibility()", element)

    def keys(self, *keys):
        ActionChains(self.driver).send_keys(*keys).perform()

    def path(self):
        parts = urllib.parse.urlsplit(self.driver.current_url)
        return parts.path + ("?" + parts.query if parts.query else "")

    def heading(self):
        return self.driver.find_element(By.TAG_NAME, "h1").text

    def main_text(self):
        return self.driver.find_element(By.TAG_NAME, "main").text

    def fetch(self, path):
        """A download as the page would ask for it, with its session: its status, type, name
        and bytes. An EPUB still being made is asked for again, as its page would."""
        for _ in range(10):
            answer = self.driver.execute_async_script(FETCH, path)
            if "error" in answer:
                raise Problem(f"fetch {path}: {answer['error']}")
            if answer["status"] != 503:
                break
            time.sleep(1)
        answer["body"] = base64.b64decode(answer["body"])
        return answer

    def download(self, link):
        """Clicks a download link; the file Chromium saved, by name."""
        for name in os.listdir(self.downloads):
            os.remove(os.path.join(self.downloads, name))
        link.click()
        deadline = time.time() + 15
        while time.time() < deadline:
            names = [n for n in os.listdir(self.downloads) if not n.endswith(".crdownload")]
            if names:
                time.sleep(0.2)  # renamed from .crdownload once complete
                with open(os.path.join(self.downloads, names[0]), "rb") as f:
                    return names[0], f.read()
            time.sleep(0.1)
        raise Problem(f"clicking {link.get_attribute('href')} saved no file")

    def contrast(self, what):
        found = self.driver.execute_script(CONTRAST_CHECK)
        self.contrast_checked += found["checked"]
        scheme = "dark" if self.dark else "light"
        for bad in found["bad"]:
            self.problems.append(f"{what}, {scheme} scheme: {bad}")
        if (found["body"] < 0.2) != self.dark:
            self.problems.append(f"{what}: the page is not in the {scheme} scheme (luminance {found['body']:.2f})")

    def note(self, entry, book=None):
        return f"{book or self.book}/note/{entry}"

    # --- the pages -------------------------------------------------------------------------------

    def library(self):
        self.open("/")
        rows = self.driver.find_elements(By.CSS_SELECTOR, "ul.books > li")
        for row in rows:
            link = row.find_element(By.CSS_SELECTOR, "a")
            self.books[link.text] = urllib.parse.urlsplit(link.get_attribute("href")).path
        titles = list(self.books)
        wanted = [TITLE, SEALED_TITLE] + ([DEMO_TITLE] if self.demo else [])
        self.expect(sorted(titles) == sorted(wanted), f"the library lists {titles}, not {wanted}")
        sealed = next(r for r in rows if r.text.startswith(SEALED_TITLE))
        self.expect(LOCK in sealed.text, f"the book with a password shows no lock: {sealed.text!r}")
        self.book = self.books[TITLE]
        self.follow(self.driver.find_element(By.LINK_TEXT, TITLE))
        self.expect(self.path() == self.book and self.heading() == TITLE, f"the book's link opened {self.path()}")

    def outline(self):
        self.open(self.book)
        d = self.driver
        top = [a.text for a in d.find_elements(By.CSS_SELECTOR, "ul.outline > li > a, ul.outline > li > details > summary > a")]
        self.expect(top == ["数学 Mathematics", "图片 Pictures", "链接 Links", "保险箱 Vault", "附件 Files"],
                    f"the outline's first level is {top}")
        math = d.find_element(By.CSS_SELECTOR, "ul.outline > li > details")
        sqrt = d.find_element(By.ID, f"e{SQRT}")
        self.expect(not math.get_property("open") and not self.shown(sqrt),
                    "a branch is open before anything opened it")
        nested = [a.get_attribute("textContent") for a in math.find_elements(By.CSS_SELECTOR, "details > ul > li > a")]
        self.expect(nested == ["平方根 Square roots", "立方根 Cube roots"], f"the branch holds {nested}")
        # The triangle, left of the title: a click there folds, not follows.
        summary = math.find_element(By.TAG_NAME, "summary")
        ActionChains(d).move_to_element_with_offset(summary, -summary.size["width"] // 2 + 4, 0).click().perform()
        self.expect(self.shown(sqrt) and self.path() == self.book, "a click on the triangle did not open the branch")
        ActionChains(d).move_to_element_with_offset(summary, -summary.size["width"] // 2 + 4, 0).click().perform()
        self.expect(not self.shown(sqrt), "a second click on the triangle did not fold the branch")
        # Open all and Close all.
        d.find_element(By.XPATH, "//button[.='Open all']").click()
        self.expect(all(x.get_property("open") for x in d.find_elements(By.CSS_SELECTOR, "ul.outline details")),
                    "Open all left a branch folded")
        d.find_element(By.XPATH, "//button[.='Close all']").click()
        self.expect(not self.shown(sqrt), "Close all left a branch open")
        # The keyboard: Tab from the button before it reaches the branch, drawn with a focus
        # ring; Enter opens it, Space folds it; the title inside is the next stop, and Enter
        # follows it.
        d.execute_script("arguments[0].focus()", d.find_element(By.XPATH, "//button[.='Close all']"))
        self.keys(Keys.TAB)
        focused = d.switch_to.active_element
        self.expect(focused.tag_name == "summary", f"Tab after Close all reached {focused.tag_name}, not the first branch")
        ring = d.execute_script("const s = getComputedStyle(arguments[0]); return [s.outlineStyle, s.outlineWidth]", focused)
        self.expect(ring[0] != "none" and ring[1] != "0px", f"the focused branch has no focus ring: {ring}")
        self.keys(Keys.ENTER)
        self.expect(self.shown(sqrt), "Enter on the branch did not open it")
        self.keys(Keys.SPACE)
        self.expect(not self.shown(sqrt), "Space on the branch did not fold it")
        self.keys(Keys.TAB)
        self.expect(d.switch_to.active_element.text == "数学 Mathematics", "Tab after the branch is not its title")
        self.navigates(lambda: self.keys(Keys.ENTER))
        self.expect(self.path() == self.note(MATH), f"Enter on a title opened {self.path()}")
        # A note's path leads back to the outline, open above that note.
        self.open(self.note(CBRT))
        self.follow(d.find_element(By.CSS_SELECTOR, "nav.path a"))
        current = d.find_element(By.CSS_SELECTOR, "ul.outline [aria-current=page]")
        self.expect(self.shown(current) and current.text == "立方根 Cube roots",
                    "the path of titles did not lead back to the note's place in the outline")

    def pictures(self):
        pages = [(self.note(PICTURES), 5)]
        if self.demo:
            pages.append((self.note(3, self.books[DEMO_TITLE]), 2))  # 图片 Pictures
        for path, count in pages:
            self.open(path)  # checked() fails every picture that did not load
            n = len(self.driver.find_elements(By.CSS_SELECTOR, "main img"))
            self.expect(n == count, f"{path} shows {n} pictures, not {count}")
            # The note's background picture, from its own style sheet.
            backgrounds = self.driver.execute_async_script(BACKGROUNDS)
            self.expect(len(backgrounds) == 1 and backgrounds[0][0].startswith(self.base + path + "/")
                        and backgrounds[0][1] > 0, f"{path}'s background pictures: {backgrounds}")
        self.open(self.note(PICTURES))
        self.follow(self.driver.find_element(By.CSS_SELECTOR, "main a.bq-link img"))
        self.expect(self.path() == self.note(TARGET), f"the picture that links opened {self.path()}")

    def in_view(self, anchor):
        return self.driver.execute_script(
            "const e = document.getElementById(arguments[0]); if (!e) return false;"
            "const r = e.getBoundingClientRect(); return window.scrollY > 0 && r.top >= -2 && r.top < innerHeight",
            anchor)

    def links(self):
        d = self.driver
        self.open(self.note(LINKS))
        self.follow(d.find_element(By.LINK_TEXT, "To the target note"))
        self.expect(self.path() == self.note(TARGET) and self.heading() == "目标 Target",
                    f"the note jump opened {self.path()} ({self.heading()!r})")
        self.open(self.note(LINKS))
        self.follow(d.find_element(By.LINK_TEXT, "To the far place"))
        parts = urllib.parse.urlsplit(d.current_url)
        self.expect(parts.path == self.note(TARGET) and parts.fragment == "c-far" and self.in_view("c-far"),
                    f"the checkpoint jump landed on {d.current_url}, its place not in view")
        self.open(self.note(LINKS))
        d.find_element(By.LINK_TEXT, "Down to the bottom").click()
        self.wait(lambda: self.in_view("c-bottom"), 5)
        self.expect(urllib.parse.urlsplit(d.current_url).path == self.note(LINKS),
                    "the checkpoint in the same note left the note")
        self.checked()

    def search(self, where, typed):
        field = self.driver.find_element(By.CSS_SELECTOR, "header input[name=q]")
        field.clear()
        field.send_keys(typed)
        self.navigates(lambda: field.send_keys(Keys.ENTER))
        parts = urllib.parse.urlsplit(self.driver.current_url)
        self.expect(parts.path == where and urllib.parse.parse_qs(parts.query).get("q") == [typed],
                    f"searching {typed!r} opened {self.driver.current_url}")
        return {urllib.parse.urlsplit(a.get_attribute("href")).path: a
                for a in self.driver.find_elements(By.CSS_SELECTOR, "ol.hits li.hit > a")}

    def searches(self):
        for typed, entry, not_entry, word in (("平方", SQRT, CBRT, "平方"), ("cube", CBRT, SQRT, "cube")):
            self.open(self.book)
            hits = self.search(self.book + "/search", typed)
            self.expect(self.note(entry) in hits and self.note(not_entry) not in hits,
                        f"searching {typed!r} found {list(hits)}")
            marks = [m.text.lower() for m in self.driver.find_elements(By.CSS_SELECTOR, "ol.hits mark")]
            self.expect(word in marks, f"searching {typed!r} marked {marks}")
            title = hits[self.note(entry)].text
            self.follow(hits[self.note(entry)])
            self.expect(self.path() == self.note(entry) and title.endswith(self.heading()),
                        f"the hit {title!r} opened {self.path()} ({self.heading()!r})")
        # The library's field searches every book.
        self.open("/")
        hits = self.search("/search", "nine")
        self.expect(list(hits) == [self.note(SQRT)], f"searching the library for 'nine' found {list(hits)}")
        where = self.driver.find_element(By.CSS_SELECTOR, "li.hit .where").text
        self.expect(where == TITLE, f"the library's hit names the book {where!r}")

    def suggestions(self, where=None):
        d = self.driver
        self.open(where or self.book)
        d.execute_script("document.activeElement && document.activeElement.blur()")
        self.keys("/")
        field = d.switch_to.active_element
        self.expect(field.get_attribute("name") == "q", "'/' did not focus the search field")
        return field

    def shown_suggestions(self, typed, count=1, wait=5):
        field = self.driver.switch_to.active_element
        field.clear()
        field.send_keys(typed)
        try:
            self.wait(lambda: self.driver.execute_script("const l = document.getElementById('suggestions');"
                                                         "return l && !l.hidden && l.children.length") >= count, wait)
        except TimeoutException:  # none shown
            pass
        return [li for li in self.driver.find_elements(By.CSS_SELECTOR, "#suggestions li") if li.is_displayed()]

    def pick_suggestions(self):
        d = self.driver
        self.suggestions()
        items = self.shown_suggestions("roo", 2)
        titles = [li.find_element(By.TAG_NAME, "span").text for li in items]
        self.expect(titles == ["平方根 Square roots", "立方根 Cube roots"], f"'roo' suggests {titles}")

        def selected():
            return [i for i, li in enumerate(items) if li.get_attribute("aria-selected") == "true"]
        for key, want in ((Keys.ARROW_DOWN, [0]), (Keys.ARROW_DOWN, [1]), (Keys.ARROW_UP, [0]), (Keys.ARROW_DOWN, [1])):
            self.keys(key)
            self.expect(selected() == want, f"after the arrow keys the suggestion chosen is {selected()}, not {want}")
        self.navigates(lambda: self.keys(Keys.ENTER))
        self.expect(self.path() == self.note(CBRT) and self.heading() == "立方根 Cube roots",
                    f"Enter on the second suggestion opened {self.path()}")
        # In Chinese, from the library: every book's titles.
        self.suggestions("/")
        items = self.shown_suggestions("平方")
        self.expect([li.text.split("\n")[0] for li in items] == ["平方根 Square roots"],
                    f"'平方' suggests {[li.text for li in items]}")
        self.keys(Keys.ESCAPE)
        self.expect(not d.find_element(By.ID, "suggestions").is_displayed(), "Escape left the suggestions open")

    def locked(self):
        d = self.driver
        vault = self.note(VAULT)

        def epub_text(answer):
            self.expect(answer["status"] == 200 and answer["type"] == "application/epub+zip",
                        f"the EPUB answered {answer['status']} {answer['type']}")
            z = zipfile.ZipFile(io.BytesIO(answer["body"]))
            self.expect(z.namelist()[0] == "mimetype" and z.read("mimetype") == b"application/epub+zip",
                        "the EPUB does not start with its mimetype")
            return "".join(z.read(n).decode("utf-8", "replace") for n in z.namelist())

        def views(unlocked):
            what = "after" if unlocked else "before"
            self.open(self.book)
            d.find_element(By.XPATH, "//button[.='Open all']").click()
            outline = d.find_element(By.CSS_SELECTOR, "ul.outline").text
            self.expect(("里面 Inside" in outline) == unlocked, f"{what} the password the outline is {outline!r}")
            self.expect((f"保险箱 Vault {LOCK}" in outline) != unlocked, f"{what} the password the outline shows "
                        f"{'a' if unlocked else 'no'} lock")
            text = epub_text(self.fetch(self.book + "/epub"))
            for word in ("zephyr", "quokka", "secret wombat"):
                self.expect((word in text) == unlocked, f"{what} the password the EPUB {'lacks' if unlocked else 'holds'} {word}")
            secret = self.fetch(vault + "/attachment/0")
            self.expect((secret["status"] == 200 and secret["body"] == SECRET_TXT.encode()) == unlocked,
                        f"{what} the password the locked note's attachment answered {secret['status']}")
            self.open(self.book)
            hits = self.search(self.book + "/search", "zephyr")
            self.expect((vault in hits) == unlocked, f"{what} the password searching 'zephyr' found {list(hits)}")
            self.suggestions()
            # Suggestions come 120 ms after the last key, from the loopback: a second is ample.
            found = [li.text for li in self.shown_suggestions("Insi", wait=1 if not unlocked else 5)]
            self.expect(bool(found) == unlocked, f"{what} the password 'Insi' suggests {found}")

        views(False)
        self.open(vault)
        self.expect(self.heading() == f"保险箱 Vault {LOCK}", f"the locked note's heading is {self.heading()!r}")
        self.expect("zephyr" not in d.page_source and "secret.txt" not in d.page_source,
                    "the locked note's page holds its text or its attachment")
        form = d.find_element(By.CSS_SELECTOR, "main form")
        self.expect(form.get_attribute("method") == "post", "the lock's form does not POST")
        for password, status in (("wrong", "Wrong password."), (NOTE_PASSWORD, None)):
            field = d.find_element(By.CSS_SELECTOR, "main form input[type=password]")
            field.send_keys(password)
            self.navigates(lambda: field.send_keys(Keys.ENTER))
            self.expect("?" not in d.current_url and password not in d.current_url, "the password went into the address")
            if status:
                self.expect(status in self.main_text() and "zephyr" not in d.page_source,
                            f"a wrong password answered {self.main_text()!r}")
        self.expect(self.path() == vault and self.heading() == "保险箱 Vault" and "zephyr" in self.main_text(),
                    f"the right password led to {self.path()}, showing {self.main_text()[:80]!r}")
        views(True)

    def downloads_(self):
        d = self.driver
        self.open(self.note(FILES))
        listed = d.find_elements(By.CSS_SELECTOR, "ul.attachments a")
        self.expect([a.text for a in listed] == ["notes.txt", "data.zip"],
                    f"the attachments listed are {[a.text for a in listed]}")
        name, data = self.download(d.find_element(By.LINK_TEXT, "the notes"))
        self.expect((name, data) == ("notes.txt", NOTES_TXT.encode()), f"the link in the text saved {name!r}: {data!r}")
        name, data = self.download(listed[1])
        self.expect((name, data) == ("data.zip", DATA_ZIP), f"the listed attachment saved {name!r}")
        self.expect(zipfile.ZipFile(io.BytesIO(data)).read("data.csv") == b"a,b\n1,2\n", "the saved ZIP does not read")
        answer = self.fetch(self.note(FILES) + "/attachment/1")
        self.expect(answer["type"] == "application/zip" and answer["disposition"].startswith('attachment; filename="data.zip"'),
                    f"the ZIP attachment answered {answer['type']!r}, {answer['disposition']!r}")
        # The book's EPUB from its outline, and the branch's from a note.
        for page, link, saved in ((self.book, "EPUB", TITLE + ".epub"), (self.note(MATH), "EPUB of this branch",
                                                                           "数学 Mathematics.epub")):
            self.open(page)
            name, data = self.download(d.find_element(By.LINK_TEXT, link))
            self.expect(name == saved and data[:4] == b"PK\x03\x04", f"the {link} link saved {name!r}")
            z = zipfile.ZipFile(io.BytesIO(data))
            self.expect(z.read("mimetype") == b"application/epub+zip", f"{name} is not an EPUB")
            text = "".join(z.read(n).decode("utf-8", "replace") for n in z.namelist())
            whole = page == self.book
            self.expect("Arithmetic" in text and "cube root" in text and ("far place" in text) == whole,
                        f"{name} does not hold what its {'book' if whole else 'branch'} holds")
            answer = self.fetch(d.find_element(By.LINK_TEXT, link).get_attribute("href"))
            self.expect(answer["type"] == "application/epub+zip" and answer["disposition"].startswith("attachment;")
                        and answer["body"] == data, f"the {link} answered {answer['type']!r}, {answer['disposition']!r}")
        # The book file from the library.
        self.open("/")
        row = next(li for li in d.find_elements(By.CSS_SELECTOR, "ul.books > li") if li.text.startswith(TITLE))
        answer = self.fetch(row.find_element(By.LINK_TEXT, "download .bbg").get_attribute("href"))
        self.expect(answer["status"] == 200 and answer["type"] == "application/x-brenquil-book"
                    and answer["disposition"].startswith('attachment; filename="fixture.bbg"') and len(answer["body"]) > 1000,
                    f"the book file answered {answer['status']} {answer['type']!r} {answer['disposition']!r}")

    def sealed(self):
        d = self.driver
        book = self.books[SEALED_TITLE]
        self.open(book)
        self.expect(self.heading() == f"{SEALED_TITLE} {LOCK}" and "walrus" not in d.page_source
                    and not d.find_elements(By.CSS_SELECTOR, "ul.outline"),
                    "the book with a password shows more than its title and form")
        self.expect(b"walrus" not in self.fetch(book + "/epub")["body"], "the locked book's EPUB answered its text")
        field = d.find_element(By.CSS_SELECTOR, "main form input[type=password]")
        field.send_keys(BOOK_PASSWORD)
        self.follow(d.find_element(By.CSS_SELECTOR, "main form button"))
        self.expect(self.path() == book and self.heading() == SEALED_TITLE, f"the book password led to {self.path()}")
        self.follow(d.find_element(By.LINK_TEXT, "Hidden"))
        self.expect("walrus" in self.main_text(), "the unlocked book's note shows no text")

    def colours(self):
        """Both schemes have enough contrast on every kind of page; the scheme changes in place."""
        pages = [("the library", "/"), ("the outline", self.book), ("a note", self.note(LINKS)),
                 ("a locked note", self.note(VAULT)), ("search hits", self.book + "/search?q=root")]
        try:
            for what, path in pages:
                self.open(path)
                for dark in (False, True):
                    self.dark = dark
                    set_screen(self.driver, self.width, dark)
                    self.contrast(what)
                    if dark and path == self.note(LINKS):
                        # A note keeps its own colours, on a light sheet of its own.
                        sheet = self.driver.execute_script(
                            "const e = document.querySelector('.bq-note'); return e && getComputedStyle(e).backgroundColor")
                        rgb = [int(x) for x in re.findall(r"\d+", sheet or "")[:3]]
                        self.expect(len(rgb) == 3 and min(rgb) > 200, f"a note's sheet in the dark is {sheet}")
                self.dark = False
                set_screen(self.driver, self.width)
        finally:
            self.dark = False
            set_screen(self.driver, self.width)

    def run(self, width):
        self.width = width
        set_screen(self.driver, width)
        self.driver.delete_all_cookies()  # every width starts with nothing unlocked
        for check in (self.library, self.outline, self.pictures, self.links, self.searches, self.pick_suggestions,
                      self.colours, self.downloads_, self.locked, self.sealed):
            try:
                check()
            except Problem as problem:
                self.problems.append(f"{check.__name__.strip('_')} at {width}px: {problem} (at {self.driver.current_url})")
            except Exception:
                self.problems.append(f"{check.__name__.strip('_')} at {width}px (at {self.driver.current_url}):\n"
                                     + traceback.format_exc(limit=-3))
            if not self.book:  # no library, no book: nothing else can be read
                break


def screenshots(reader, folder):
    d = reader.driver
    os.makedirs(folder, exist_ok=True)
    demo = reader.books.get(DEMO_TITLE)
    book = demo or reader.book
    locked = 7 if demo else VAULT
    d.delete_all_cookies()

    def shoot(name, width, dark=False, max_height=1600):
        save_screenshot(d, os.path.join(folder, f"serve-{name}.png"), width, dark, max_height)

    set_screen(d, 360, dark=True)
    d.get(reader.base + "/")
    shoot("library-phone-dark", 360, dark=True, max_height=740)
    set_screen(d, 1280)
    d.get(reader.base + f"{book}?at=3#e3")
    shoot("outline", 1280, max_height=700)
    d.get(reader.base + f"{book}/note/3")
    shoot("note", 1280)
    set_screen(d, 360)
    d.get(reader.base + f"{book}/note/3")
    shoot("note-phone", 360)
    set_screen(d, 1280)
    d.get(reader.base + f"{book}/search?q=" + urllib.parse.quote("图片"))
    shoot("search", 1280, max_height=600)
    d.get(reader.base + book)
    reader.keys("/")
    reader.shown_suggestions("b" if demo else "roo", 2)
    reader.keys(Keys.ARROW_DOWN)
    shoot("suggestions", 1280, max_height=500)
    set_screen(d, 360)
    d.get(reader.base + f"{book}/note/{locked}")
    shoot("unlock-phone", 360, max_height=740)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--tool", required=True)
    ap.add_argument("--demo", help="the demo book, served beside the small ones")
    ap.add_argument("--screenshots", help="save serve-*.png here")
    args = ap.parse_args()
    started = time.time()
    work = tempfile.mkdtemp(prefix="brenquil-serve-browser.")
    server = driver = None
    try:
        books = os.path.join(work, "books")
        os.makedirs(books)
        build(args.tool, fixture_sources(), os.path.join(books, "fixture.bbg"), work)
        build(args.tool, SEALED_SOURCES, os.path.join(books, "sealed.bbg"), work)
        downloads = os.path.join(work, "downloads")
        os.makedirs(downloads)
        server = Server(args.tool, [books] + ([args.demo] if args.demo else []))
        driver = chromium(downloads=downloads)
        driver.set_script_timeout(30)
        reader = Reader(driver, server.base, downloads, bool(args.demo))
        for width in WIDTHS:
            reader.run(width)
        events = network_events(driver)
        asked = requested_urls(events)
        problems = reader.problems
        if len(asked) < reader.pages:
            problems.append(f"the performance log holds {len(asked)} requests for {reader.pages} pages: it cannot tell")
        for url in asked:
            if not (url.startswith(server.base + "/") or url.startswith(("data:", "blob:", "about:"))):
                problems.append(f"a page asked for {url}")
        # Every picture, style sheet and script a page asked for was there.
        types = {e["params"]["requestId"]: e["params"].get("type") for e in events
                 if e["method"] == "Network.requestWillBeSent"}
        for e in events:
            if e["method"] == "Network.responseReceived" and e["params"]["response"]["status"] >= 400 and \
                    types.get(e["params"]["requestId"]) in ("Image", "Stylesheet", "Script", "Font"):
                problems.append(f"{e['params']['response']['url']} answered {e['params']['response']['status']}")
        for entry in driver.get_log("browser"):
            if entry["level"] == "SEVERE" and "Failed to load resource" not in entry["message"]:
                problems.append(f"the console: {entry['message']}")
        if args.screenshots:
            screenshots(reader, args.screenshots)
        stopped = server.stop()
        server = None
        if stopped:
            problems.append(stopped)
        if problems:
            problems = list(dict.fromkeys(problems))  # a page seen twice has the same faults
            sys.exit("browser_test:\n  " + "\n  ".join(problems))
        print(f"browser_test: {reader.pages} pages at {' and '.join(map(str, WIDTHS))} px, "
              f"{reader.contrast_checked} texts' contrast, {len(asked)} requests, all on {server_base(asked)}, "
              f"in {time.time() - started:.0f} s")
    finally:
        if driver:
            driver.quit()
        if server:
            server.process.kill()
            server.process.wait()
        shutil.rmtree(work, ignore_errors=True)


def server_base(urls):
    return urllib.parse.urlsplit(urls[0]).netloc if urls else "nothing"


if __name__ == "__main__":
    main()
