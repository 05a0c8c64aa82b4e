#!/usr/bin/env python3
"""Exports a book as EPUB with brenquil-book and runs epubcheck on it: no error, no warning.

  check_epub.py --tool BRENQUIL_BOOK (--book BOOK.bbg [--password-file FILE] | --notes N)

With --notes a book source of N notes is made as bench/build_bench makes its own (headings,
lists, links between notes, pictures) and built first. Exit 0 when epubcheck says
"0 fatals / 0 errors / 0 warnings".
"""
import argparse
import importlib.machinery
import importlib.util
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def epubcheck_command():
    """The epubcheck command; a jar that the system cannot start by itself runs under java."""
    found = shutil.which("epubcheck")
    if not found:
        sys.exit("check_epub: epubcheck is not installed (scripts/install-deps installs it)")
    real = os.path.realpath(found)
    # Its check of the reading order recurses once per link of the navigation: a book of ten
    # thousand notes needs a deeper stack than Java's default.
    with open(real, "rb") as f:
        if f.read(2) == b"PK":
            return ["java", "-Xss512m", "-jar", real]
    os.environ["JAVA_TOOL_OPTIONS"] = "-Xss512m"
    return [found]


def bench_source_maker():
    path = os.path.join(ROOT, "bench", "build_bench")
    loader = importlib.machinery.SourceFileLoader("build_bench", path)
    spec = importlib.util.spec_from_loader("build_bench", loader)
    module = importlib.util.module_from_spec(spec)
    loader.exec_module(module)
    return module.make_source


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--tool", required=True)
    ap.add_argument("--book")
    ap.add_argument("--password-file")
    ap.add_argument("--notes", type=int)
    ap.add_argument("--keep", action="store_true", help="keep the work folder")
    args = ap.parse_args()
    work = tempfile.mkdtemp(prefix="brenquil-epubcheck.")
    try:
        book = args.book
        if args.notes:
            source = os.path.join(work, "src")
            bench_source_maker()(source, args.notes)
            book = os.path.join(work, "book.bbg")
            subprocess.run([args.tool, "build", source, book, "-q", "--no-index"], check=True)
        epub = os.path.join(work, "book.epub")
        command = [args.tool, "export", book, "--epub", epub]
        if args.password_file:
            command += ["--password-file", args.password_file]
        export_started = time.monotonic()
        exported = subprocess.run(command, capture_output=True, text=True)
        if exported.returncode != 0:
            sys.exit(f"check_epub: export failed ({exported.returncode}): {exported.stderr}")
        started = time.monotonic()
        exported_in = started - export_started
        checked = subprocess.run(epubcheck_command() + [epub], capture_output=True, text=True)
        report = checked.stdout + checked.stderr
        summary = re.search(r"Messages: (\d+) fatals? / (\d+) errors? / (\d+) warnings?", report)
        clean = "No errors or warnings detected" in report or (summary and summary.groups() == ("0", "0", "0"))
        if checked.returncode != 0 or not clean:
            lines = report.splitlines()
            sys.exit("check_epub: epubcheck does not pass the EPUB:\n" + "\n".join(lines[:40] + ["..."] + lines[-10:]))
        print(f"epubcheck: {os.path.getsize(epub)} bytes exported in {exported_in:.1f} s, checked in "
              f"{time.monotonic() - started:.1f} s: no error and no warning")
    finally:
        if args.keep:
            print(f"kept {work}", file=sys.stderr)
        else:
            shutil.rmtree(work)


if __name__ == "__main__":
    main()
