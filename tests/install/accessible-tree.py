"""Prints what a screen reader sees of the running tarvel on the
accessibility bus (AT-SPI), one line for each object, indented by depth:
ROLE|NAME|RELATION=TARGET... Waits until the program shows a window whose
role is the one given (default "frame").

accessible-tree.py [ROLE]
"""
import sys
import time

import pyatspi


def window_of(role):
    for _ in range(600):
        for app in pyatspi.Registry.getDesktop(0):
            if app is None or app.name != "tarvel":
                continue
            if any(w is not None and w.getRoleName() == role for w in app):
                return app
        time.sleep(0.1)
    sys.exit("no tarvel window with the role '%s' on the accessibility bus" % role)


def relations(node):
    found = []
    for relation in node.getRelationSet():
        targets = ",".join(relation.getTarget(i).name for i in range(relation.getNTargets()))
        found.append("%s=%s" % (relation.getRelationType().value_nick, targets))
    return " ".join(found)


def walk(node, depth):
    print("%s%s|%s|%s" % ("  " * depth, node.getRoleName(), node.name, relations(node)))
    for child in node:
        if child is not None:
            walk(child, depth + 1)


walk(window_of(sys.argv[1] if len(sys.argv) > 1 else "frame"), 0)
