#!/usr/bin/env python3
"""The command line of the built program, with no display: --help, --import of a Chromium file,
--export, errors; and the exported HTML read back by Python's own html.parser."""
import html.parser
import json
import os
import subprocess
import sys
import tempfile

PROGRAM = sys.argv[1]
failures = []


def check(cond, what):
    if not cond:
        failures.append(what)
        print("FAIL:", what)


def run(args, env):
    return subprocess.run([PROGRAM] + args, env=env, capture_output=True, text=True, timeout=60)


class Links(html.parser.HTMLParser):
    """Collects (folder, href, add_date, title) of every link, folders from the <h3> before a <dl>."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.links, self.folders, self.heading, self.pending, self.current = [], [], None, None, None

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        if tag == "h3":
            self.heading = ""
        elif tag == "dl":
            self.folders.append(self.pending)
            self.pending = None
        elif tag == "a":
            self.current = [self.folders[-1] if self.folders else None, attrs.get("href"),
                            attrs.get("add_date"), ""]

    def handle_endtag(self, tag):
        if tag == "h3":
            self.pending, self.heading = self.heading, None
        elif tag == "dl":
            self.folders.pop()
        elif tag == "a" and self.current:
            self.links.append(tuple(self.current))
            self.current = None

    def handle_data(self, data):
        if self.heading is not None:
            self.heading += data
        elif self.current is not None:
            self.current[3] += data


with tempfile.TemporaryDirectory() as tmp:
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    # A window system that is not there: anything that needed one would fail.
    env["QT_QPA_PLATFORM"] = "xcb"
    env["LOCALAPPDATA"] = os.path.join(tmp, "appdata")

    r = run(["--help"], env)
    check(r.returncode == 0, "--help exits 0")
    check("--import FILE" in r.stdout and "--export FILE" in r.stdout, "--help lists both options")

    # (folder, url, title, microseconds since 1601)
    bookmarks = [
        (None, "https://top.example/", "Top & <first>", 13245000000000000),
        ("News", "https://news.example/?a=1&b=\"2\"", 'Quote "q" \'a\'', 13245000060000000),
        ("Tools & <Bits>", "https://tools.example/x", "مرحبا بالعالم", 13245000120000000),
        ("Tools & <Bits>", "https://tools.example/y", "&amp; stays literal", 13245000180000000),
    ]
    children = {}
    for folder, url, title, when in bookmarks:
        node = {"type": "url", "url": url, "name": title, "date_added": str(when)}
        children.setdefault(folder, []).append(node)
    bar = children.get(None, []) + [
        {"type": "folder", "name": name, "children": nodes} for name, nodes in children.items() if name]
    source = os.path.join(tmp, "Bookmarks")
    with open(source, "w", encoding="utf-8") as f:
        json.dump({"roots": {"bookmark_bar": {"type": "folder", "name": "Bookmarks bar", "children": bar}},
                   "version": 1}, f, ensure_ascii=False)

    r = run(["--import", source], env)
    check(r.returncode == 0, "import exits 0: " + r.stderr)
    check(r.stdout.strip() == "Imported 4 links into 2 new categories. 0 were already in the library and "
          "0 were not web addresses.", "import summary line: " + r.stdout)

    r = run(["--import", source], env)
    check(r.returncode == 0 and "Imported 0 links" in r.stdout and "4 were already" in r.stdout,
          "second import adds nothing: " + r.stdout)

    out = os.path.join(tmp, "export.html")
    r = run(["--export", out], env)
    check(r.returncode == 0, "export exits 0: " + r.stderr)
    check(r.stdout.strip().startswith("Exported 4 links to "), "export summary line: " + r.stdout)

    parser = Links()
    with open(out, encoding="utf-8") as f:
        parser.feed(f.read())
    parser.close()
    found = sorted((folder or "-", href, title, add_date) for folder, href, add_date, title in parser.links)
    expected = sorted((folder or "-", url, title, str(when // 1000000 - 11644473600))
                      for folder, url, title, when in bookmarks)
    check(found == expected, "every link found by html.parser:\n  %s\n  %s" % (found, expected))

    missing = os.path.join(tmp, "no-such-file.html")
    r = run(["--import", missing], env)
    check(r.returncode == 1, "missing file exits 1")
    check(missing in r.stderr and "does not exist" in r.stderr, "error names the file: " + r.stderr)
    check(r.stdout == "", "nothing on stdout after an error")

    r = run(["--export", os.path.join(tmp, "no-folder", "x.html")], env)
    check(r.returncode == 1 and "Could not export" in r.stderr, "export error exits 1: " + r.stderr)

    r = run(["--import"], env)
    check(r.returncode == 1, "--import without a file exits 1")

    # The summary speaks the language saved by the window.
    (data_dir,) = os.listdir(env["LOCALAPPDATA"])
    with open(os.path.join(env["LOCALAPPDATA"], data_dir, "settings.json"), "w", encoding="utf-8") as f:
        json.dump({"lang": "ar"}, f)
    r = run(["--import", source], env)
    check(r.returncode == 0 and r.stdout.strip().startswith("تم استيراد 0 من الروابط"),
          "Arabic summary: " + r.stdout)

print("ok" if not failures else "%d failure(s)" % len(failures))
sys.exit(1 if failures else 0)
