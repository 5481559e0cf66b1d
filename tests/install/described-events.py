"""Listens on the accessibility bus (AT-SPI) for the running tarvel's
description changes, as a screen reader hears them, and prints each as
ROLE|NAME|DESCRIPTION. Prints "listening" once it listens, and ends when
every EXPECTED line has been heard (status 0) or after a minute (status 1).

described-events.py EXPECTED...
"""
import sys

import pyatspi
from gi.repository import GLib

expected = set(sys.argv[1:])
heard = set()


def on_change(event):
    source = event.source
    try:
        if source is None or source.getApplication().name != "tarvel":
            return
        line = "%s|%s|%s" % (source.getRoleName(), source.name, source.description)
    except Exception:  # the object went while it was asked
        return
    print(line, flush=True)
    heard.add(line)
    if expected <= heard:
        pyatspi.Registry.stop()


def listening():
    print("listening", flush=True)
    return False


pyatspi.Registry.registerEventListener(on_change, "object:property-change:accessible-description")
GLib.idle_add(listening)
GLib.timeout_add_seconds(60, pyatspi.Registry.stop)
pyatspi.Registry.start()
sys.exit(0 if expected <= heard else 1)
