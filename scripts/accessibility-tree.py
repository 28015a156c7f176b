#!/usr/bin/env python3
"""Prints the accessibility tree of a running application, as a screen
reader reads it over AT-SPI: role, name, description and, for text, the
text. Usage: accessibility-tree.py [APPLICATION_NAME] (default korvalo).
Needs python3-pyatspi and an AT-SPI bus (at-spi2-core) on the session's
D-Bus; the application must run with QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
or an assistive technology registered."""
import sys

import pyatspi


def show(node, depth=0):
    if node is None or depth > 12:
        return
    role = node.getRoleName()
    name = node.name or ""
    line = f"{'  ' * depth}{role} '{name}'"
    if node.description:
        line += f" ({node.description})"
    try:
        text = node.queryText()
        value = text.getText(0, min(text.characterCount, 60))
        if value and value != name:
            line += f" text='{value}'"
    except NotImplementedError:
        pass
    states = node.getState()
    marks = [label for state, label in ((pyatspi.STATE_FOCUSED, "focused"), (pyatspi.STATE_EDITABLE, "editable"))
             if states.contains(state)]
    if marks:
        line += " [" + ", ".join(marks) + "]"
    print(line)
    for index in range(min(node.childCount, 40)):
        show(node.getChildAtIndex(index), depth + 1)


wanted = sys.argv[1] if len(sys.argv) > 1 else "korvalo"
desktop = pyatspi.Registry.getDesktop(0)
for application in desktop:
    if application is not None and application.name.lower() == wanted.lower():
        show(application)
        break
else:
    sys.exit(f"accessibility-tree: no application named {wanted} on the bus")
