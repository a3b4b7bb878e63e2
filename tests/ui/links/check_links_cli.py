#!/usr/bin/env python3
"""--check-links of the built program, with no display, against a web server on 127.0.0.1 started
here: one line per broken or moved link, the counts, exit status 0, and the results stored."""
import http.server
import os
import sqlite3
import subprocess
import sys
import tempfile
import threading

PROGRAM = sys.argv[1]
failures = []


def check(cond, what):
    if not cond:
        failures.append(what)
        print("FAIL:", what)


class Handler(http.server.BaseHTTPRequestHandler):
    def answer(self, body):
        if self.path == "/old":
            self.send_response(301)
            self.send_header("Location", "/ok")
            self.end_headers()
        elif self.path == "/ok":
            self.send_response(200)
            self.send_header("Content-Length", "2")
            self.end_headers()
            if body:
                self.wfile.write(b"ok")
        else:
            self.send_response(404)
            self.send_header("Content-Length", "0")
            self.end_headers()

    def do_HEAD(self):
        self.answer(False)

    def do_GET(self):
        self.answer(True)

    def log_message(self, *args):
        pass


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
threading.Thread(target=server.serve_forever, daemon=True).start()
base = "http://127.0.0.1:%d" % server.server_address[1]

with tempfile.TemporaryDirectory() as tmp:
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    env["QT_QPA_PLATFORM"] = "xcb"  # a window system that is not there
    env["LOCALAPPDATA"] = os.path.join(tmp, "appdata")
    env["LANG"] = "C.UTF-8"
    r = subprocess.run([PROGRAM, "--help"], env=env, capture_output=True, text=True, timeout=60)
    check("--check-links" in r.stdout, "--help lists --check-links")

    bookmarks = os.path.join(tmp, "bookmarks.html")
    with open(bookmarks, "w") as f:
        f.write("<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p>\n")
        for name in ("ok", "old", "missing"):
            f.write('<DT><A HREF="%s/%s">%s</A>\n' % (base, name, name))
        f.write("</DL><p>\n")
    r = subprocess.run([PROGRAM, "--import", bookmarks], env=env, capture_output=True, text=True, timeout=60)
    check(r.returncode == 0, "import: " + r.stderr)

    r = subprocess.run([PROGRAM, "--check-links"], env=env, capture_output=True, text=True, timeout=120)
    lines = r.stdout.strip().splitlines()
    check(r.returncode == 0, "exit status 0: %d %s" % (r.returncode, r.stderr))
    check(any(l.startswith("broken") and base + "/missing" in l and "404" in l for l in lines),
          "the missing page is broken: " + r.stdout)
    check(any(l.startswith("moved") and base + "/old" in l and base + "/ok" in l for l in lines),
          "the old page moved: " + r.stdout)
    check(len(lines) == 3 and lines[-1] == "Checked 3 links: 1 OK, 1 moved, 1 broken, 0 unknown.",
          "two lines and the counts: " + r.stdout)

    data = [os.path.join(root, "data.db")
            for root, _, files in os.walk(env["LOCALAPPDATA"]) if "data.db" in files]
    check(len(data) == 1, "one library")
    if data:
        db = sqlite3.connect("file:%s?mode=ro" % data[0], uri=True)
        statuses = sorted(s for (s,) in db.execute("SELECT status FROM link_checks"))
        db.close()
        check(statuses == ["broken", "moved", "ok"], "results stored: %s" % statuses)

server.shutdown()
sys.exit(1 if failures else 0)
