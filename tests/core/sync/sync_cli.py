#!/usr/bin/env python3
"""--sync of the built program, with no display: two data folders sharing one sync folder, each
exchanging once from the command line; a link added on the first arrives on the second, the
counts are printed, and without a folder, or with the folder gone, the exit status is 1 with the
reason on standard error."""
import json
import os
import shutil
import sqlite3
import subprocess
import sys
import tempfile

PROGRAM = sys.argv[1]
failures = []


def check(cond, what):
    if not cond:
        failures.append(what)
        print("FAIL:", what)


def env_for(tmp, name):
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    env["QT_QPA_PLATFORM"] = "xcb"  # a window system that is not there
    env["LOCALAPPDATA"] = os.path.join(tmp, name)
    env["LANG"] = "C.UTF-8"
    return env


def run(env, *args):
    return subprocess.run([PROGRAM, *args], env=env, capture_output=True, text=True, timeout=60)


def data_dir(env):
    return os.path.join(env["LOCALAPPDATA"], "voRNA_pro_pellio")


def choose_folder(env, folder):
    os.makedirs(data_dir(env), exist_ok=True)
    path = os.path.join(data_dir(env), "settings.json")
    settings = {}
    if os.path.exists(path):
        with open(path) as f:
            settings = json.load(f)
    settings["sync_folder"] = folder
    with open(path, "w") as f:
        json.dump(settings, f)


with tempfile.TemporaryDirectory() as tmp:
    shared = os.path.join(tmp, "shared")
    os.makedirs(shared)
    a, b = env_for(tmp, "a"), env_for(tmp, "b")

    r = run(a, "--help")
    check("--sync" in r.stdout, "--help lists --sync")

    r = run(a, "--sync")
    check(r.returncode == 1 and "No sync folder is chosen" in r.stderr,
          "no folder: status 1 and the reason: %d %r" % (r.returncode, r.stderr))

    bookmarks = os.path.join(tmp, "bookmarks.html")
    with open(bookmarks, "w") as f:
        f.write('<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p>\n'
                '<DT><A HREF="https://sync.example.org/">Through the folder</A>\n</DL><p>\n')
    check(run(a, "--import", bookmarks).returncode == 0, "import on the first")
    choose_folder(a, shared)
    choose_folder(b, shared)

    r = run(a, "--sync")
    check(r.returncode == 0 and r.stdout.startswith("Synced:"), "first: %d %r %r" % (r.returncode, r.stdout, r.stderr))
    check("bytes sent" in r.stdout and "; 0 bytes sent" not in r.stdout, "the first sent its link: " + r.stdout)
    r = run(b, "--sync")
    check(r.returncode == 0 and "Synced: 1 added" in r.stdout, "second: %d %r %r" % (r.returncode, r.stdout, r.stderr))
    db = sqlite3.connect("file:%s?mode=ro" % os.path.join(data_dir(b), "data.db"), uri=True)
    titles = [t for (t,) in db.execute("SELECT title FROM links")]
    db.close()
    check(titles == ["Through the folder"], "the link arrived: %s" % titles)
    with open(os.path.join(data_dir(b), "settings.json")) as f:
        check(json.load(f).get("sync_device_id"), "the second computer was given a device id")

    shutil.rmtree(shared)
    r = run(b, "--sync")
    check(r.returncode == 1 and "cannot be found" in r.stderr, "folder gone: %d %r" % (r.returncode, r.stderr))

sys.exit(1 if failures else 0)
