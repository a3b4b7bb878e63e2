#!/usr/bin/env python3
"""click_answer.py WINDOW...: presses and releases mouse button 1 where the pointer is and prints the
milliseconds until the user time stamp of one of the windows changes, which Qt does as its event
loop handles the press; prints nothing when no answer came within two seconds.

Qt keeps the stamp (_NET_WM_USER_TIME) on a window of its own that it names on the top-level
window (_NET_WM_USER_TIME_WINDOW) at the first press, so a change of either property counts. One
process does both the click (XTest) and the wait (PropertyNotify): no process start lies between
the click and the clock."""
import ctypes
import ctypes.util
import select
import sys
import time

PROPERTY_NOTIFY = 28
PROPERTY_CHANGE_MASK = 1 << 22


def main():
    windows = {int(w, 0) for w in sys.argv[1:] if w}
    x11 = ctypes.CDLL(ctypes.util.find_library("X11"))
    xtst = ctypes.CDLL(ctypes.util.find_library("Xtst"))
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x11.XPending.argtypes = [ctypes.c_void_p]
    x11.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
    x11.XConnectionNumber.argtypes = [ctypes.c_void_p]
    xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]

    display = x11.XOpenDisplay(None)
    if not display:
        return 1
    atoms = {x11.XInternAtom(display, b"_NET_WM_USER_TIME", 0),
             x11.XInternAtom(display, b"_NET_WM_USER_TIME_WINDOW", 0)}
    for window in windows:
        x11.XSelectInput(display, window, PROPERTY_CHANGE_MASK)
    x11.XSync(display, 0)
    fd = x11.XConnectionNumber(display)
    # XPropertyEvent as longs: type (an int in the low half), serial, send_event, display, window,
    # atom, time, state.
    event = (ctypes.c_long * 24)()

    start = time.monotonic()
    xtst.XTestFakeButtonEvent(display, 1, 1, 0)
    xtst.XTestFakeButtonEvent(display, 1, 0, 0)
    x11.XFlush(display)
    while time.monotonic() - start < 2.0:
        while x11.XPending(display):
            x11.XNextEvent(display, event)
            if event[0] & 0xFFFFFFFF == PROPERTY_NOTIFY and event[4] in windows and event[5] in atoms:
                print(round((time.monotonic() - start) * 1000))
                return 0
        select.select([fd], [], [], 0.005)
    return 0


if __name__ == "__main__":
    sys.exit(main())
