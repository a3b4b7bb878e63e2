"""Three built programs on data folders of their own, each syncing through a folder that a Syncthing
of its own keeps: a link added through A's window appears in B's and C's windows. Then, with B and
C closed, A renames the link in its window and another program changes its address in B's library;
B and later C start again, and all three libraries end with both changes. A runs in English, B and
C in Arabic, so A's window has a title of its own.

Usage: /usr/bin/python3 sync_scenario.py PELLIO_BINARY ARTIFACT_DIR FOLDER_A FOLDER_B FOLDER_C
Prints one "PASS name" or "FAIL name: why" line per check; exits 1 when one failed.
"""
import glob
import json
import os
import shutil
import sqlite3
import sys
import tempfile
import time
import traceback

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import atspi_driver as d  # noqa: E402

TITLE_A = "Pellio - VORNA Pro"
TITLE_B = "بيليو - VORNA"
LINK = "Travelled by Syncthing"
RENAMED = "Renamed on A"
ADDRESS_B = "https://example.org/changed-on-b"
BUDGET_S = 60
failures = 0


def check(name, ok, why=""):
    global failures
    if ok:
        print("PASS %s" % name, flush=True)
    else:
        failures += 1
        print("FAIL %s: %s" % (name, why), flush=True)


def data_home(root, settings):
    data = os.path.join(root, "voRNA_pro_pellio")
    os.makedirs(data)
    with open(os.path.join(data, "settings.json"), "w", encoding="utf-8") as f:
        json.dump(settings, f, ensure_ascii=False)
    return root


def library_of(home):
    found = glob.glob(os.path.join(home, "*", "data.db"))
    if len(found) != 1:
        raise RuntimeError("no single library under %s: %s" % (home, found))
    return found[0]


def link_rows(home):
    db = sqlite3.connect(library_of(home))
    try:
        return sorted(db.execute("SELECT title, url FROM links").fetchall())
    finally:
        db.close()


def start(binary, home, title, out, name):
    proc = d.launch([binary], extra_env={"LOCALAPPDATA": home}, log=os.path.join(out, "sync-%s.log" % name))
    return proc, d.wait_window(title, app=d.app_of(proc, 30), timeout=30)


def close(title, procs):
    """Closes one window of that title; the process that ends, with its status."""
    for name, proc in list(procs.items()):
        if proc.poll() is not None:
            del procs[name]
            return name, proc.returncode
    d.close_window(title)
    deadline = time.time() + 20
    while time.time() < deadline:
        for name, proc in list(procs.items()):
            status = proc.poll()
            if status is not None:
                del procs[name]
                return name, status
        time.sleep(0.2)
    raise d.DriverError("no program ended after closing %r" % title)


def arrives(win, name, what):
    try:
        d.find(win, name=name, timeout=BUDGET_S)
        check(what, True)
    except d.DriverError as e:
        check(what, False, "not there after %d s: %s" % (BUDGET_S, str(e).splitlines()[0]))


def rename_in_window(win, app):
    cell = d.find(win, name=LINK, timeout=10)
    d.mouse_click(cell, button=3)
    menu = d.find(win, role="popup menu", timeout=5)
    d.do_action(d.find(menu, role="menu item", name="Edit"), "Press")
    dialog = d.wait_window("Edit: " + LINK, app=app, timeout=10)
    d.set_text(d.find(dialog, role="entry", name="Title"), RENAMED)
    d.press("Save", dialog)
    d.wait_gone("Edit: " + LINK)


def run(binary, out, folders):
    tmp = tempfile.mkdtemp()
    homes = {"a": data_home(os.path.join(tmp, "a"), {"sync_folder": folders[0]}),
             "b": data_home(os.path.join(tmp, "b"), {"sync_folder": folders[1], "lang": "ar"}),
             "c": data_home(os.path.join(tmp, "c"), {"sync_folder": folders[2], "lang": "ar"})}
    titles = {"a": TITLE_A, "b": TITLE_B, "c": TITLE_B}
    d.start_session(width=1440, height=900)
    procs = {}
    try:
        wins = {}
        for n in "abc":
            procs[n], wins[n] = start(binary, homes[n], titles[n], out, n)
        d.press("+ Add Link", wins["a"])
        dialog = d.wait_window("Add Link", timeout=10)
        d.set_text(d.find(dialog, role="entry", name="Title"), LINK)
        d.set_text(d.find(dialog, role="entry", name="URL"), "https://example.org/synced")
        d.press("Save", dialog)
        d.wait_gone("Add Link")
        added = time.time()
        d.find(wins["a"], name=LINK, timeout=10)
        arrives(wins["b"], LINK, "sync: a link added in one window shows in the other's")
        print("the link reached the other window in %.1f s" % (time.time() - added), flush=True)
        arrives(wins["c"], LINK, "sync: and in a third window")
        d.activate_window(wins["b"])
        d.screenshot(os.path.join(out, "sync-arrived.png"))

        # B and C away: A renames the link in its window, another program changes its address in
        # B's library before B has seen the rename.
        for _ in range(2):
            name, status = close(TITLE_B, procs)
            check("sync: %s closes with status 0" % name.upper(), status == 0, "exit %s" % status)
        app_a = d.app_of(procs["a"], 10)
        rename_in_window(wins["a"], app_a)
        db = sqlite3.connect(library_of(homes["b"]))
        db.execute("UPDATE links SET url=? WHERE title=?", (ADDRESS_B, LINK))
        db.commit()
        db.close()

        procs["b"], wins["b"] = start(binary, homes["b"], TITLE_B, out, "b2")
        arrives(wins["b"], RENAMED, "sync: the rename reaches a computer that changed the address")
        procs["c"], wins["c"] = start(binary, homes["c"], TITLE_B, out, "c2")
        arrives(wins["c"], RENAMED, "sync: the rename reaches the computer that was away")
        d.screenshot(os.path.join(out, "sync-both-edits.png"))
        # Everyone has both once the address has come round too.
        want = [(RENAMED, ADDRESS_B)]
        try:
            d.wait_until(lambda: all(link_rows(homes[n]) == want for n in "abc"), BUDGET_S, "both edits")
            check("sync: three computers end with both edits of one link", True)
        except d.DriverError:
            check("sync: three computers end with both edits of one link", False,
                  "; ".join("%s: %s" % (n, link_rows(homes[n])) for n in "abc"))

        name, status = close(TITLE_A, procs)
        check("sync: A closes with status 0", status == 0, "exit %s" % status)
        while procs:
            name, status = close(TITLE_B, procs)
            check("sync: %s closes with status 0 at the end" % name.upper(), status == 0, "exit %s" % status)
    finally:
        d.stop_session()
        shutil.rmtree(tmp, ignore_errors=True)


def main(argv):
    binary, out = argv[1:3]
    os.makedirs(out, exist_ok=True)
    try:
        run(binary, out, argv[3:6])
    except Exception as e:  # a broken run is one failure, with its reason
        traceback.print_exc()
        check("sync scenario ran", False, repr(e))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
