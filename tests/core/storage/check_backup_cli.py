#!/usr/bin/env python3
"""--backup and --restore of the built program, with no display, while another connection holds the
library open (as a running window does): exit statuses, messages, what the files hold after."""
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


def run(args, env, shell_prefix=None):
    cmd = [PROGRAM] + args
    if shell_prefix:
        # Limits set in a shell before the program replaces it (ulimit, ignored signals).
        cmd = ["bash", "-c", shell_prefix + ' exec "$0" "$@"'] + cmd
    return subprocess.run(cmd, env=env, capture_output=True, text=True, timeout=60)


def links(path):
    db = sqlite3.connect("file:%s?mode=ro" % path, uri=True)
    try:
        return sorted(title for (title,) in db.execute("SELECT title FROM links"))
    finally:
        db.close()


with tempfile.TemporaryDirectory() as tmp:
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    env["QT_QPA_PLATFORM"] = "xcb"  # a window system that is not there
    env["LOCALAPPDATA"] = os.path.join(tmp, "appdata")
    data = os.path.join(env["LOCALAPPDATA"], "voRNA_pro_pellio")
    library = os.path.join(data, "data.db")
    backups = os.path.join(data, "backups")

    r = run(["--help"], env)
    check(r.returncode == 0 and "--backup FILE" in r.stdout and "--restore FILE" in r.stdout,
          "--help lists both options: " + r.stdout)

    # The first run makes the library; the holder then keeps it open for the rest, mid-read at times.
    first = os.path.join(tmp, "first.db")
    r = run(["--backup", first], env)
    check(r.returncode == 0 and os.path.exists(first), "backup of a new library exits 0: " + r.stderr)
    holder = sqlite3.connect(library, isolation_level=None)
    holder.execute("BEGIN")
    holder.executemany("INSERT INTO links(title, url, created_at) VALUES (?, ?, '2024-01-01 00:00:00')",
                       [("link %d" % i, "https://example.com/%d" % i) for i in range(1500)])
    holder.execute("COMMIT")
    holder.execute("BEGIN")
    holder.execute("SELECT count(*) FROM links").fetchone()

    saved = os.path.join(tmp, "saved.db")
    r = run(["--backup", saved], env)
    check(r.returncode == 0, "backup exits 0 while the library is open: " + r.stderr)
    check(r.stdout.strip() == "Backed up the library to %s." % saved, "backup line: " + r.stdout)
    check(len(links(saved)) == 1500, "the backup holds every link")
    check(not os.path.exists(saved + "-wal"), "the backup stands alone")
    holder.execute("COMMIT")

    holder.execute("INSERT INTO links(title, url, created_at) VALUES ('later', 'https://later.example', 'x')")
    version = holder.execute("PRAGMA data_version").fetchone()[0]
    r = run(["--restore", saved], env)
    check(r.returncode == 0, "restore exits 0 while the library is open: " + r.stderr)
    check(r.stdout.strip() == "Restored the library from %s." % saved, "restore line: " + r.stdout)
    check(holder.execute("PRAGMA data_version").fetchone()[0] != version, "the holder sees a change")
    check(holder.execute("SELECT count(*) FROM links WHERE title = 'later'").fetchone()[0] == 0,
          "the link added after the backup is gone")
    kept = [n for n in os.listdir(backups) if n.endswith("-restore.db")]
    check(len(kept) == 1 and "later" in links(os.path.join(backups, kept[0])),
          "the library before the restore is kept: %s" % kept)

    # Refused: a damaged file, a missing one; the library stays as it is.
    damaged = os.path.join(tmp, "damaged.db")
    with open(saved, "rb") as f:
        raw = bytearray(f.read())
    raw[-8192:] = os.urandom(8192)
    with open(damaged, "wb") as f:
        f.write(raw)
    # A trigger that would delete the library on the next import.
    trapped = os.path.join(tmp, "trapped.db")
    shutil.copyfile(saved, trapped)
    with sqlite3.connect(trapped) as t:
        t.execute("CREATE TRIGGER wipe AFTER INSERT ON links BEGIN DELETE FROM links WHERE id < new.id; END")
    before = links(library)
    for path, why in ((damaged, "damaged"), (os.path.join(tmp, "none.db"), "There is no file"),
                      (trapped, 'trigger "wipe"')):
        r = run(["--restore", path], env)
        check(r.returncode == 1, "refused restore exits 1: " + path)
        check(("Could not restore from %s:" % path) in r.stderr and why in r.stderr, "reason: " + r.stderr)
        check(r.stdout == "", "nothing on stdout after an error")
    check(links(library) == before, "refused restores change nothing")

    # A restore whose safety copy of the library cannot be written (a file-size limit) restores
    # nothing.
    # The limit lets the small backup in but not the copy of the larger library.
    limit = (os.path.getsize(first) + os.path.getsize(library)) // 2 // 1024
    r = run(["--restore", first], env, shell_prefix="trap '' XFSZ; ulimit -f %d;" % limit)
    check(r.returncode == 1 and "Nothing was restored" in r.stderr, "no safety copy, no restore: " + r.stderr)
    check(links(library) == before, "the library is as it was without its safety copy")

    # A disk that fills up half way through the copy: an error, and no file under the name.
    # Only the copy outgrows the limit: the library's own WAL is emptied first.
    holder.execute("PRAGMA wal_checkpoint(TRUNCATE)")
    full = os.path.join(tmp, "full.db")
    r = run(["--backup", full], env, shell_prefix="trap '' XFSZ; ulimit -f 64;")
    check(r.returncode == 1 and "Could not back up to" in r.stderr, "full disk exits 1: " + r.stderr)
    check(not [n for n in os.listdir(tmp) if n.startswith("full.db")], "no half backup: %s" % os.listdir(tmp))
    r = run(["--backup", os.path.join(tmp, "no-folder", "x.db")], env)
    check(r.returncode == 1 and "There is no folder for the backup" in r.stderr,
          "backup into a missing folder exits 1: " + r.stderr)
    r = run(["--backup", library], env)
    check(r.returncode == 1 and "the library itself" in r.stderr, "the library cannot be its own backup")
    check(links(library) == before, "the library is still whole")

    # An import is preceded by a copy of the library.
    bookmarks = os.path.join(tmp, "bookmarks.html")
    with open(bookmarks, "w", encoding="utf-8") as f:
        f.write('<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p><DT><A HREF="https://new.example/">New</A></DL>')
    r = run(["--import", bookmarks], env)
    check(r.returncode == 0 and any(n.endswith("-import.db") for n in os.listdir(backups)),
          "a copy before the import: %s %s" % (r.stderr, os.listdir(backups)))

    with open(os.path.join(data, "settings.json"), "w", encoding="utf-8") as f:
        json.dump({"lang": "ar"}, f)
    r = run(["--backup", os.path.join(tmp, "ar.db")], env)
    check(r.returncode == 0 and r.stdout.startswith("تم نسخ المكتبة احتياطيًا"), "Arabic line: " + r.stdout)
    holder.close()

    # A library file that takes no writes still exports and copies (as another user when run as
    # root, who may write anything).
    out = os.path.join(tmp, "out")
    os.mkdir(out)
    for path, mode in ((tmp, 0o755), (env["LOCALAPPDATA"], 0o755), (data, 0o777), (out, 0o777),
                       (library, 0o444)):
        os.chmod(path, mode)
    as_user = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"] if os.geteuid() == 0 else []
    with open(library, "rb") as f:
        library_bytes = f.read()
    for args in (["--export", os.path.join(out, "links.html")], ["--backup", os.path.join(out, "copy.db")]):
        r = subprocess.run(as_user + [PROGRAM] + args, env=env, capture_output=True, text=True, timeout=60)
        check(r.returncode == 0, "%s of a read-only library exits 0: %s" % (args[0], r.stderr))
    check(len(links(os.path.join(out, "copy.db"))) == len(links(library)), "the copy holds every link")
    with open(library, "rb") as f:
        check(f.read() == library_bytes, "reading changed nothing")
    os.chmod(library, 0o644)

    # A disk that takes no more bytes is named as such.
    r = run(["--export", os.path.join(out, "full.html")], env, shell_prefix="trap '' XFSZ; ulimit -f 0;")
    check(r.returncode == 1 and "the disk is full" in r.stderr, "a full disk is named: " + r.stderr)

print("ok" if not failures else "%d failure(s)" % len(failures))
sys.exit(1 if failures else 0)
