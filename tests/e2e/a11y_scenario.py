"""The built program driven through its accessibility interface (AT-SPI), as a screen reader
user would: the view switch's segments through their own actions, and a Desktop cell's pop-up
menu found and used on the bus.

Usage: /usr/bin/python3 a11y_scenario.py PELLIO_BINARY SEED_BINARY ARTIFACT_DIR
Prints one "PASS name" or "FAIL name: why" line per check; exits 1 when one failed.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import traceback

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import atspi_driver as d  # noqa: E402

TITLE = "Pellio - VORNA Pro"
failures = 0


def check(name, ok, why=""):
    global failures
    if ok:
        print("PASS %s" % name, flush=True)
    else:
        failures += 1
        print("FAIL %s: %s" % (name, why), flush=True)


def checked(node):
    return "checked" in d.states(node)


def run(binary, seed, out):
    tmp = tempfile.mkdtemp()
    data = os.path.join(tmp, "voRNA_pro_pellio")
    os.makedirs(data)
    subprocess.run([seed, data, "3"], check=True, stdout=subprocess.DEVNULL)
    d.start_session()
    try:
        proc = d.launch([binary], extra_env={"LOCALAPPDATA": tmp, "LANG": "C.UTF-8"})
        main = d.wait_window(TITLE)

        # The view switch: every action a segment offers chooses it, as a click does.
        desktop = d.find(main, role="check box", name="Desktop")
        lst = d.find(main, role="check box", name="List")
        actions = [a for a in d._action_names(lst) if a in d.CLICK_ACTIONS]
        check("List segment offers an action", bool(actions), "actions %s" % d._action_names(lst))
        for action in actions:
            d.mouse_click(desktop)
            d.wait_until(lambda: checked(desktop) and not checked(lst), 5, "Desktop chosen")
            d.find(main, name="Example site 3")
            d.do_action(lst, action)
            try:
                d.wait_until(lambda: checked(lst), 5, "List checked")
                # The List view's rows carry their own Open buttons; the Desktop grid has none.
                d.find(main, role="push button", name="Open", timeout=5)
                only_list = checked(lst) and not checked(desktop)
                check("%s on List switches the view" % action, only_list,
                      "Desktop %s, List %s" % (d.states(desktop), d.states(lst)))
            except d.DriverError as e:
                check("%s on List switches the view" % action, False, str(e).splitlines()[0])
        d.screenshot(os.path.join(out, "a11y-list-view.png"))

        # Back to the Desktop grid; a cell's pop-up menu is on the bus with its items.
        d.click(desktop)
        d.wait_until(lambda: checked(desktop) and not checked(lst), 5, "Desktop chosen")
        cell = d.find(main, name="Example site 3")
        d.mouse_click(cell, button=3)
        try:
            menu = d.find(main, role="popup menu", timeout=5)
            items = [d._name(i) for i in d.find_all(menu, role="menu item")]
            check("cell menu on the bus", items == ["Open", "Edit", "Delete"], "items %s" % items)
            d.screenshot(os.path.join(out, "a11y-cell-menu.png"))
            edit = d.find(menu, role="menu item", name="Edit")
            d.do_action(edit, "Press")
            dialog = d.wait_window("Edit: Example site 3", timeout=5)
            check("menu item's action runs it", dialog is not None)
            d.wait_until(lambda: not d.is_showing(menu), 5, "menu closed")
            d.press("Cancel", dialog)
            d.wait_gone("Edit: Example site 3")
        except d.DriverError as e:
            check("cell menu on the bus", False, str(e).splitlines()[0])
            d.key("Escape")

        d.close_window(TITLE)
        status = proc.wait(20)
        check("closes with status 0", status == 0, "exit %s" % status)
    finally:
        d.stop_session()
        shutil.rmtree(tmp, ignore_errors=True)


def main(argv):
    binary, seed, out = argv[1:4]
    os.makedirs(out, exist_ok=True)
    try:
        run(binary, seed, out)
    except Exception as e:  # a broken run is one failure, with its reason
        traceback.print_exc()
        check("a11y scenario ran", False, repr(e))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
