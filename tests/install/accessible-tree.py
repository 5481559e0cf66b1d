"""Prints what a screen reader sees of the running tarvel on the
accessibility bus (AT-SPI), one line for each object, indented by depth:
ROLE|NAME|RELATION=TARGET... Waits until the program shows a window whose
role is the one given (default "frame").

A role is known by its number, which AT-SPI keeps, and named here: the
names AT-SPI gives change between its versions (2.56 calls a push button
"button").

accessible-tree.py [ROLE]
"""
import sys
import time

import pyatspi


ROLES = {
    pyatspi.ROLE_APPLICATION: "application",
    pyatspi.ROLE_FRAME: "frame",
    pyatspi.ROLE_DIALOG: "dialog",
    pyatspi.ROLE_FILLER: "filler",
    pyatspi.ROLE_PANEL: "panel",
    pyatspi.ROLE_PUSH_BUTTON: "push button",
    pyatspi.ROLE_TEXT: "text",
    pyatspi.ROLE_LABEL: "label",
    pyatspi.ROLE_IMAGE: "image",
    pyatspi.ROLE_LIST: "list",
    pyatspi.ROLE_LIST_ITEM: "list item",
    pyatspi.ROLE_COMBO_BOX: "combo box",
    pyatspi.ROLE_MENU_BAR: "menu bar",
    pyatspi.ROLE_MENU: "menu",
    pyatspi.ROLE_MENU_ITEM: "menu item",
    pyatspi.ROLE_POPUP_MENU: "popup menu",
    pyatspi.ROLE_SEPARATOR: "separator",
}


def role_of(node):
    role = int(node.getRole())
    return ROLES.get(role, "role %d" % role)


def window_of(role):
    for _ in range(600):
        for app in pyatspi.Registry.getDesktop(0):
            if app is None or app.name != "tarvel":
                continue
            if any(w is not None and role_of(w) == role for w in app):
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
    print("%s%s|%s|%s" % ("  " * depth, role_of(node), node.name, relations(node)))
    for child in node:
        if child is not None:
            walk(child, depth + 1)


walk(window_of(sys.argv[1] if len(sys.argv) > 1 else "frame"), 0)
