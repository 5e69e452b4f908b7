#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# What a screen reader finds of one program through AT-SPI (at-spi2-core's
# bus, python3-pyatspi), printed for the desktop test to judge.
#   atspi_tree.py tree <application> [wait s]
#       the tree, one object a line: depth|role|name|text|states|x,y,w,h
#       (states among showing, focused, focusable; the extents on the screen)
#   atspi_tree.py events <application> <seconds>
#       for that long, each event a reader speaks from (an object shown, or
#       one taking the focus): event|kind|role|name
#   atspi_tree.py tree prints "ready" on stderr; events prints "listening"
#   on stdout once it is listening.
import sys
import time

import pyatspi
from gi.repository import GLib


def states_of(acc):
    s = acc.getState()
    names = []
    for state, name in ((pyatspi.STATE_SHOWING, "showing"), (pyatspi.STATE_FOCUSED, "focused"),
                        (pyatspi.STATE_FOCUSABLE, "focusable")):
        if s.contains(state):
            names.append(name)
    return ",".join(names)


def text_of(acc):
    try:
        t = acc.queryText()
        return t.getText(0, t.characterCount)
    except NotImplementedError:
        return ""


def extents_of(acc):
    try:
        e = acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        return "%d,%d,%d,%d" % (e.x, e.y, e.width, e.height)
    except NotImplementedError:
        return ""


def walk(acc, depth):
    print("%d|%s|%s|%s|%s|%s" % (depth, acc.getRoleName(), acc.name, text_of(acc).replace("\n", " "), states_of(acc),
                                 extents_of(acc)))
    for i in range(acc.childCount):
        child = acc.getChildAtIndex(i)
        if child is not None:
            walk(child, depth + 1)


def application(wanted, seconds):
    deadline = time.monotonic() + seconds
    while True:
        desktop = pyatspi.Registry.getDesktop(0)
        apps = [a for a in desktop if a is not None and a.name == wanted]
        if apps and apps[0].childCount > 0:
            return apps[0]
        if time.monotonic() > deadline:
            return None
        time.sleep(0.2)


def tree(wanted, seconds):
    app = application(wanted, seconds)
    if app is None:
        print("no application named %r on the accessibility bus" % wanted, file=sys.stderr)
        return 1
    walk(app, 0)
    return 0


def events(wanted, seconds):
    def heard(event):
        try:
            source = event.source
            if source.getApplication().name != wanted or not event.detail1:
                return
            print("event|%s|%s|%s" % (event.type, source.getRoleName(), source.name), flush=True)
        except Exception:  # an object gone meanwhile
            pass

    for kind in ("object:state-changed:showing", "object:state-changed:focused", "focus:"):
        pyatspi.Registry.registerEventListener(heard, kind)
    GLib.timeout_add(int(seconds * 1000), lambda: pyatspi.Registry.stop())
    GLib.idle_add(lambda: print("listening", flush=True) and False)
    pyatspi.Registry.start()
    return 0


mode, wanted = sys.argv[1], sys.argv[2]
if mode == "tree":
    sys.exit(tree(wanted, float(sys.argv[3]) if len(sys.argv) > 3 else 10))
sys.exit(events(wanted, float(sys.argv[3])))
