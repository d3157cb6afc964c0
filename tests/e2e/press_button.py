#!/usr/bin/python3
"""Presses a button of the running program by its text, through the desktop's
accessibility bus, as a screen reader would; no screen position involved.
  press_button.py TEXT [SECONDS]
Exits 1 when no such button shows up in time."""
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

BUTTONS = {"push button", "toggle button", "button"}


def find(node, text):
    try:
        if node.get_name() == text and node.get_role_name() in BUTTONS:
            return node
        for i in range(node.get_child_count()):
            found = find(node.get_child_at_index(i), text)
            if found:
                return found
    except gi.repository.GLib.Error:
        pass  # a window closing while it is walked
    return None


def main():
    text = sys.argv[1]
    deadline = time.monotonic() + (float(sys.argv[2]) if len(sys.argv) > 2 else 20)
    while time.monotonic() < deadline:
        desktop = Atspi.get_desktop(0)
        for i in range(desktop.get_child_count()):
            button = find(desktop.get_child_at_index(i), text)
            if button:
                Atspi.Action.do_action(button, 0)
                return 0
        time.sleep(0.3)
    print(f"no button '{text}'", file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main())
