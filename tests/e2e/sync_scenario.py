"""Two built programs on data folders of their own, each syncing through a folder that a Syncthing
of its own keeps: a link added through A's window appears in B's window. B runs in Arabic, so the
two windows have titles of their own.

Usage: /usr/bin/python3 sync_scenario.py PELLIO_BINARY ARTIFACT_DIR FOLDER_A FOLDER_B
Prints one "PASS name" or "FAIL name: why" line per check; exits 1 when one failed.
"""
import json
import os
import shutil
import sys
import tempfile
import time
import traceback

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import atspi_driver as d  # noqa: E402

TITLE_A = "Pellio - VORNA Pro"
TITLE_B = "بيليو - VORNA"
LINK = "Travelled by Syncthing"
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


def run(binary, out, folder_a, folder_b):
    tmp = tempfile.mkdtemp()
    home_a = data_home(os.path.join(tmp, "a"), {"sync_folder": folder_a})
    home_b = data_home(os.path.join(tmp, "b"), {"sync_folder": folder_b, "lang": "ar"})
    d.start_session(width=1440, height=900)
    try:
        proc_a = d.launch([binary], extra_env={"LOCALAPPDATA": home_a},
                          log=os.path.join(out, "sync-a.log"))
        proc_b = d.launch([binary], extra_env={"LOCALAPPDATA": home_b},
                          log=os.path.join(out, "sync-b.log"))
        main_a = d.wait_window(TITLE_A, app=d.app_of(proc_a, 30), timeout=30)
        main_b = d.wait_window(TITLE_B, app=d.app_of(proc_b, 30), timeout=30)

        d.press("+ Add Link", main_a)
        dialog = d.wait_window("Add Link", timeout=10)
        d.set_text(d.find(dialog, role="entry", name="Title"), LINK)
        d.set_text(d.find(dialog, role="entry", name="URL"), "https://example.org/synced")
        d.press("Save", dialog)
        d.wait_gone("Add Link")
        added = time.time()
        d.find(main_a, name=LINK, timeout=10)
        try:
            d.find(main_b, name=LINK, timeout=BUDGET_S)
            took = time.time() - added
            print("the link reached the other window in %.1f s" % took, flush=True)
            check("sync: a link added in one window shows in the other's", True)
        except d.DriverError as e:
            check("sync: a link added in one window shows in the other's", False,
                  "not there after %d s: %s" % (BUDGET_S, str(e).splitlines()[0]))
        d.activate_window(main_b)
        d.screenshot(os.path.join(out, "sync-arrived.png"))

        for title, proc in ((TITLE_A, proc_a), (TITLE_B, proc_b)):
            d.close_window(title)
            status = proc.wait(20)
            check("sync: %s closes with status 0" % ("A" if proc is proc_a else "B"), status == 0,
                  "exit %s" % status)
    finally:
        d.stop_session()
        shutil.rmtree(tmp, ignore_errors=True)


def main(argv):
    binary, out, folder_a, folder_b = argv[1:5]
    os.makedirs(out, exist_ok=True)
    try:
        run(binary, out, folder_a, folder_b)
    except Exception as e:  # a broken run is one failure, with its reason
        traceback.print_exc()
        check("sync scenario ran", False, repr(e))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
