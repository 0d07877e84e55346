#!/usr/bin/python3
"""Drives vornik as a user with a screen reader does: through the desktop's accessibility
interface (AT-SPI), never through the program's insides.

A control is named by a path of ROLE NAME pairs, each searched below the one before it, from the
application down: ROLE is the AT-SPI role as a screen reader speaks it ("push button", "text",
"page tab", "check box", "label", "table cell", "frame" and "dialog" for windows, "alert" for
message boxes); ROLE and NAME are regular expressions that must match the whole role and the
whole accessible name (the caption, or the label beside a field).
Only controls that are showing count, so a field on another page is not found until its page is
chosen. Every command waits for its condition until the deadline (--timeout, default 20 s of a
release build, times VORNIK_TEST_SLOWDOWN in the slower sanitizer builds) and then fails, saying
what it looked for, with the accessible tree and a screenshot of the display in the failure
folder (--failures, default the temporary folder).

Commands (from a shell script; the environment must hold DISPLAY and the D-Bus session of the
accessibility bus, see start_accessibility_bus in virtual_desktop.sh):

    ui.py click  ROLE NAME [ROLE NAME ...]        waits until showing and enabled, then presses
    ui.py type   ROLE NAME [...] -- TEXT          focuses the field, empties it and types TEXT
    ui.py put    ROLE NAME [...] -- TEXT          sets the field's text through the editable-text
                                                  interface, as dictation and on-screen keyboards
                                                  do (no key is pressed)
    ui.py read   ROLE NAME [...]                  prints the text (fields) or the name
    ui.py expect ROLE NAME [...] -- TEXT          waits until the text (or name) matches TEXT
    ui.py state  ROLE NAME [...] -- STATE         waits until it has STATE (active, focused,
                                                  checked, enabled, sensitive, ...)
    ui.py no-state ROLE NAME [...] -- STATE       waits until it lacks STATE
    ui.py wait   ROLE NAME [...]                  waits until it is showing
    ui.py gone   ROLE NAME [...]                  waits until it is no longer showing
    ui.py count  ROLE NAME [...] -- N             waits until exactly N such controls show
    ui.py description ROLE NAME [...] -- TEXT     waits until its description matches TEXT (a
                                                  tree node's says what its pictures show)
    ui.py select ROLE NAME [...]                  clicks a tree node or table cell, as a mouse
                                                  user selects it, and waits until it is selected
    ui.py context-menu ROLE NAME [...] -- TEXT    selects it, opens its context menu with the
                                                  keyboard's menu key and chooses the item TEXT
    ui.py choose ROLE NAME [...] -- TEXT          opens the combo box's list and clicks TEXT
    ui.py row    ROLE NAME [...] -- CELL [CELL...] waits until a row of the table reads CELL... from
                                                  its first column on (each a regular
                                                  expression for the whole cell)
    ui.py no-row ROLE NAME [...] -- CELL [...]    waits until no row of the table reads so
    ui.py rows   ROLE NAME [...]                  prints the table's rows, cells split by tabs
    ui.py headers ROLE NAME [...]                 prints the names of the table's column headers,
                                                  one a line, each between brackets
    ui.py announce ROLE TEXT -- COMMAND [...]     runs COMMAND and waits until a showing control of
                                                  the ROLE announces a new name matching TEXT (the
                                                  event a screen reader speaks); runs COMMAND again
                                                  while nothing was announced
    ui.py menu   TEXT                             opens the tray icon's menu (right click on
                                                  the icon) and chooses the item TEXT
    A menu that opens must name every item it offers; an unnamed one fails the command.
    ui.py unnamed                                 lists every focusable control without a
                                                  name (all windows and pages); fails on any
    ui.py dump                                    prints the accessible tree

Example: choose the Info page, type a name and apply it, then read the address:

    ui.py click "page tab" "Info"
    ui.py type frame Vornik text "lokaler Name:" -- "Mein Rechner"
    ui.py click frame Vornik "push button" "Übernehmen"
    ui.py expect text "lokale Bluetooth Adresse:" -- 00-1B-DC-0F-4E-27

From Python, import this file and use Ui(app_name="Vornik").
"""

import argparse
import os
import re
import subprocess
import sys
import tempfile
import time

import pyatspi
import Xlib.X
import Xlib.display
import Xlib.error
from gi.repository import GLib

POLL_SECONDS = 0.1
# The connection to the X display, opened when first needed.
_display = None
# The X keysyms of the keys pressed by name.
KEYSYMS = {"Escape": 0xFF1B, "Menu": 0xFF67}


class UiFailure(Exception):
    pass


def _states(node):
    try:
        return {pyatspi.stateToString(s) for s in node.getState().getStates()}
    except Exception:  # the node went away between finding and asking
        return set()


def _role(node):
    try:
        return node.getRoleName()
    except Exception:
        return ""


def _name(node):
    try:
        return node.name or ""
    except Exception:
        return ""


def _children(node):
    try:
        return [c for c in node if c is not None]
    except Exception:
        return []


def _text(node):
    try:
        text = node.queryText()
        return text.getText(0, text.characterCount)
    except NotImplementedError:
        return _name(node)
    except Exception:
        return _name(node)


def _description(node):
    try:
        return node.description or ""
    except Exception:
        return ""


def _walk(node, only_showing, depth=0):
    """The node's descendants, depth first, in the order a screen reader reads them."""
    if depth > 60:
        return
    for child in _children(node):
        if only_showing and "showing" not in _states(child):
            continue
        yield child
        yield from _walk(child, only_showing, depth + 1)


class Ui:
    def __init__(self, app_name="Vornik", timeout=20.0, failures=tempfile.gettempdir()):
        self.app_name = app_name
        self.timeout = timeout
        self.failures = failures

    # Finding -------------------------------------------------------------------------------

    def app(self):
        desktop = pyatspi.Registry.getDesktop(0)
        for app in _children(desktop):
            if _name(app) == self.app_name:
                return app
        return None

    def find_all(self, path, only_showing=True):
        """Every control at the end of the ROLE NAME path, showing ones only unless told; None
        while the application is not on the bus."""
        app = self.app()
        if app is None:
            return None
        found = [app]
        for role, name in path:
            role_pattern, name_pattern = re.compile(role), re.compile(name)
            found = [n for parent in found for n in _walk(parent, only_showing)
                     if role_pattern.fullmatch(_role(n)) and name_pattern.fullmatch(_name(n))]
        return found

    def wait_for(self, condition, what):
        """Waits until condition() gives something true and returns it; fails at the deadline,
        saying what it waited for (a text, or a function that tells it as things are then)."""
        deadline = time.monotonic() + self.timeout
        while True:
            result = condition()
            if result:
                return result
            if time.monotonic() > deadline:
                self.fail("timed out waiting for " + (what() if callable(what) else what))
            time.sleep(POLL_SECONDS)

    def find(self, path):
        return self.wait_for(lambda: (self.find_all(path) or [None])[0], "a showing " + describe(path))

    def _found(self, path):
        return self.find_all(path) or []

    # Acting ---------------------------------------------------------------------------------

    def click(self, path):
        def ready():
            for node in self._found(path):
                if {"showing", "enabled"} <= _states(node):
                    return node
            return None
        node = self.wait_for(ready, describe(path) + " showing and enabled")
        action = node.queryAction()
        names = [action.getName(i).lower() for i in range(action.nActions)]
        for wanted in ("press", "click", "toggle", "activate", "switch", "jump"):
            if wanted in names:
                action.doAction(names.index(wanted))
                return
        if names:
            action.doAction(0)
            return
        self.fail(describe(path) + " has no action to press")

    def type(self, path, text):
        node = self.find(path)
        # Into the field as a user goes there: a click, which also brings its window back to the
        # front after a dialog of the program has closed.
        click_centre(node, "b1c")
        node.queryComponent().grabFocus()
        self.wait_for(lambda: "focused" in _states(node), describe(path) + " focused")
        editable = node.queryEditableText()
        editable.deleteText(0, node.queryText().characterCount)
        pyatspi.Registry.generateKeyboardEvent(0, text, pyatspi.KEY_STRING)
        if _role(node) == "password text":
            # A password field keeps its text from the screen reader and tells only its length.
            self.wait_for(lambda: node.queryText().characterCount == len(text),
                          describe(path) + " holding %d characters" % len(text))
        else:
            self.wait_for(lambda: _text(node) == text, describe(path) + " showing the typed " + repr(text))

    def put(self, path, text):
        """Sets the text as dictation does: through the editable-text interface, without keys."""
        node = self.find(path)
        node.queryEditableText().setTextContents(text)
        if _role(node) == "password text":
            self.wait_for(lambda: node.queryText().characterCount == len(text),
                          describe(path) + " holding %d characters" % len(text))
        else:
            self.wait_for(lambda: _text(node) == text, describe(path) + " showing the put " + repr(text))

    def announce(self, role, text, command):
        """Runs the command and waits until a showing control of the role announces a new name
        matching text. The program hears of a new listener only after a round trip over the bus:
        while nothing was announced, the command runs again after a quarter of the time."""
        role_pattern, pattern = re.compile(role), re.compile(text)
        heard = []

        def on_name(event):
            # The name the event announced: the control may have changed again since.
            source = event.source
            if role_pattern.fullmatch(_role(source)) and "showing" in _states(source):
                heard.append(event.any_data if isinstance(event.any_data, str) else _name(source))

        context = GLib.MainContext.default()
        pyatspi.Registry.registerEventListener(on_name, "object:property-change:accessible-name")
        try:
            deadline = time.monotonic() + self.timeout
            while True:
                subprocess.run(command, check=True, stdout=subprocess.DEVNULL)
                attempt_end = min(deadline, time.monotonic() + self.timeout / 4)
                while time.monotonic() < attempt_end:
                    while context.iteration(False):
                        pass
                    if any(pattern.fullmatch(name) for name in heard):
                        return
                    time.sleep(POLL_SECONDS)
                if time.monotonic() >= deadline:
                    self.fail("timed out waiting for a %r to announce %r (heard %r)" % (role, text, heard))
        finally:
            pyatspi.Registry.deregisterEventListener(on_name, "object:property-change:accessible-name")

    def press_key(self, name):
        if name not in KEYSYMS:
            self.fail("no key named %r (known: %s)" % (name, ", ".join(sorted(KEYSYMS))))
        pyatspi.Registry.generateKeyboardEvent(KEYSYMS[name], None, pyatspi.KEY_SYM)

    def select(self, path):
        node = self.find(path)
        click_centre(node, "b1c")
        self.wait_for(lambda: "selected" in _states(node), describe(path) + " selected")

    def choose(self, path, item):
        """Opens the combo box's list as its button would and clicks the item."""
        box = self.find(path)
        action = box.queryAction()
        names = [action.getName(i) for i in range(action.nActions)]
        action.doAction(names.index("ShowMenu") if "ShowMenu" in names else 0)
        entry = self.wait_for(lambda: next((n for n in _walk(box, only_showing=True)
                                            if _role(n) == "list item" and _name(n) == item), None),
                              "the item %r in the list of %s" % (item, describe(path)))
        click_centre(entry, "b1c")
        self.wait_for(lambda: _name(box) == item or _text(box) == item,
                      describe(path) + " showing the chosen " + repr(item))

    def tray_menu(self, item):
        """Right click on the tray icon, then presses the item of the menu that opens."""
        def right_click():
            x, y = tray_icon_centre()
            pyatspi.Registry.generateMouseEvent(x, y, "b3c")
        self._menu(right_click, item, "the tray icon's menu")

    def context_menu(self, path, item):
        """Selects the node, opens its context menu with the menu key and presses the item."""
        self.select(path)
        self._menu(lambda: self.press_key("Menu"), item, "the context menu of " + describe(path))

    def _menu(self, open_menu, item, what):
        """Opens a popup menu by open_menu() and presses its item. A popup menu is no child of the
        application in the tree; it is found, as a screen reader finds it, by the event that
        announces it showing."""
        menus = []

        def on_showing(event):
            if event.detail1 == 1 and _role(event.source) == "popup menu":
                menus.append(event.source)

        def announced():
            while context.iteration(False):
                pass
            # An announcement that comes late may name a menu closed meanwhile.
            return next((m for m in reversed(menus) if "showing" in _states(m)), None)

        context = GLib.MainContext.default()
        pyatspi.Registry.registerEventListener(on_showing, "object:state-changed:showing")
        try:
            # The program hears of a new listener only after a round trip over the bus, and a
            # slowed one announces late: a menu still unannounced after a while is closed and
            # opened again. The display tells whether it is open; a key pressed while it still
            # closes would go to it and be lost.
            deadline = time.monotonic() + self.timeout
            while True:
                del menus[:]
                open_menu()
                attempt_end = min(deadline, time.monotonic() + self.timeout / 4)
                menu = announced()
                while menu is None and time.monotonic() < attempt_end:
                    time.sleep(POLL_SECONDS)
                    menu = announced()
                if menu is not None:
                    break
                if time.monotonic() >= deadline:
                    self.fail("timed out waiting for " + what)
                if popup_showing():
                    self.press_key("Escape")
                    self.wait_for(lambda: not popup_showing(), "the unannounced popup to close")
        finally:
            pyatspi.Registry.deregisterEventListener(on_showing, "object:state-changed:showing")
        entries = self.wait_for(lambda: [c for c in _children(menu) if _role(c) != "separator"],
                                "the items of " + what)
        nameless = [e for e in entries if not _name(e).strip()]
        if nameless:
            self.fail("%s offers %d item(s) without a name" % (what, len(nameless)))
        entry = next((e for e in entries if _role(e) == "menu item" and _name(e) == item), None)
        if entry is None or "enabled" not in _states(entry):
            self.press_key("Escape")
            self.fail("%s has no enabled item %r (has %r)" % (
                what, item, [(_name(e), "enabled" in _states(e)) for e in entries]))
        entry.queryAction().doAction(0)

    # Reading --------------------------------------------------------------------------------

    def read(self, path):
        return _text(self.find(path))

    def expect(self, path, text):
        pattern = re.compile(text)
        self.wait_for(lambda: any(pattern.fullmatch(_text(n)) for n in self._found(path)),
                      lambda: describe(path) + " to read " + repr(text) + " (reads " +
                      repr([_text(n) for n in self._found(path)]) + " now)")

    def expect_description(self, path, text):
        pattern = re.compile(text)
        self.wait_for(lambda: any(pattern.fullmatch(_description(n)) for n in self._found(path)),
                      lambda: describe(path) + " to be described as " + repr(text) + " (is " +
                      repr([_description(n) for n in self._found(path)]) + " now)")

    def expect_row(self, path, cells, present=True):
        """Waits until a row of the table at path reads the cells (regular expressions for whole
        cells, from the first column on), or with present=False until none does."""
        patterns = [re.compile(c) for c in cells]

        def matches(table):
            return any(all(p.fullmatch(c) for p, c in zip(patterns, row))
                       for row in table_rows(table) if len(row) >= len(patterns))
        self.wait_for(lambda: (tables := self._found(path)) and
                      any(matches(t) for t in tables) == present,
                      lambda: "%s %s a row %r (rows now %r)" % (
                          describe(path), "to show" if present else "not to show", cells,
                          [table_rows(t) for t in self._found(path)]))

    def expect_state(self, path, state, present=True):
        self.wait_for(lambda: any((state in _states(n)) == present for n in self._found(path)),
                      describe(path) + (" to be " if present else " not to be ") + state)

    def expect_count(self, path, count):
        self.wait_for(lambda: (found := self.find_all(path)) is not None and len(found) == count,
                      "exactly %d of %s" % (count, describe(path)))

    def gone(self, path):
        self.wait_for(lambda: self.find_all(path) == [], describe(path) + " to go")

    def unnamed(self):
        """Focusable controls without a name, in every window and page, showing or not. A grid's
        cell is content, not a control: its name is its text, and an empty one is read as blank."""
        app = self.wait_for(self.app, "the application " + self.app_name + " on the bus")
        return [n for n in _walk(app, only_showing=False)
                if "focusable" in _states(n) and not _name(n).strip() and _role(n) != "table cell"]

    # Failing --------------------------------------------------------------------------------

    def dump(self, out=sys.stdout):
        app = self.app()
        if app is None:
            print("(no application %s on the accessibility bus)" % self.app_name, file=out)
            return

        def show(node, depth):
            states = _states(node)
            flags = " ".join(sorted(states & {"showing", "focused", "enabled", "checked", "active"}))
            print("%s%s %r [%s]%s" % ("  " * depth, _role(node), _name(node), flags,
                                      "" if _text(node) == _name(node) else " text=%r" % _text(node)),
                  file=out)
            if depth < 60:
                for child in _children(node):
                    show(child, depth + 1)
        show(app, 0)

    def fail(self, message):
        os.makedirs(self.failures, exist_ok=True)
        stamp = time.strftime("%H%M%S")
        tree = os.path.join(self.failures, "failure-%s-tree.txt" % stamp)
        shot = os.path.join(self.failures, "failure-%s.png" % stamp)
        with open(tree, "w", encoding="utf-8") as out:
            self.dump(out)
        subprocess.run(["import", "-window", "root", shot], check=False,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        with open(tree, encoding="utf-8") as dumped:
            sys.stderr.write(dumped.read())
        raise UiFailure("%s\n(accessible tree in %s, screenshot %s)" % (message, tree, shot))


def describe(path):
    return " > ".join("%s %r" % (role, name) for role, name in path)


def table_rows(table):
    """The texts of a table's cells, row by row."""
    try:
        cells = table.queryTable()
        return [[_text(cells.getAccessibleAt(r, c)) for c in range(cells.nColumns)]
                for r in range(cells.nRows)]
    except Exception:  # the table went away or changed between asking and reading
        return []


def column_headers(table):
    """The names of a table's column headers."""
    cells = table.queryTable()
    return [_name(cells.getColumnHeader(c)) for c in range(cells.nColumns)]


def click_centre(node, button):
    x, y, width, height = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    pyatspi.Registry.generateMouseEvent(x + width // 2, y + height // 2, button)


def popup_showing():
    """Whether a popup shows on the display: a window that bypasses the window manager (a menu,
    a tooltip), seen by the display server whether or not its program announced it."""
    global _display
    if _display is None:
        _display = Xlib.display.Display()
    for window in _display.screen().root.query_tree().children:
        try:
            attributes = window.get_attributes()
        except Xlib.error.BadWindow:  # gone between listing and asking
            continue
        if attributes.override_redirect and attributes.map_state == Xlib.X.IsViewable:
            return True
    return False


def tray_icon_centre():
    """Where the tray host shows the program's icon: the one window inside the host's panel."""
    tree = subprocess.run(["xwininfo", "-root", "-tree"], capture_output=True, text=True,
                          check=True).stdout.splitlines()
    panel_depth = None
    for line in tree:
        depth = len(line) - len(line.lstrip())
        if '"panel"' in line:
            panel_depth = depth
            continue
        if panel_depth is None:
            continue
        if depth <= panel_depth:
            break
        match = re.search(r"(\d+)x(\d+)\+-?\d+\+-?\d+\s+\+(-?\d+)\+(-?\d+)\s*$", line)
        if match and int(match.group(1)) > 1 and int(match.group(2)) > 1:
            width, height, x, y = (int(g) for g in match.groups())
            return x + width // 2, y + height // 2
    raise UiFailure("the tray host shows no icon")


def _split(arguments):
    """ROLE NAME pairs, then what follows --."""
    if "--" in arguments:
        at = arguments.index("--")
        pairs, rest = arguments[:at], arguments[at + 1:]
    else:
        pairs, rest = arguments, []
    if len(pairs) % 2 != 0 or not pairs:
        raise UiFailure("a control is named by ROLE NAME pairs, got %r" % pairs)
    return list(zip(pairs[0::2], pairs[1::2])), rest


def main():
    parser = argparse.ArgumentParser(description="Drive vornik through AT-SPI.")
    parser.add_argument("--app", default="Vornik")
    parser.add_argument("--timeout", type=float, default=20.0)
    parser.add_argument("--failures", default=tempfile.gettempdir())
    parser.add_argument("command")
    parser.add_argument("arguments", nargs=argparse.REMAINDER)
    options = parser.parse_args()
    slowdown = float(os.environ.get("VORNIK_TEST_SLOWDOWN", "1"))
    ui = Ui(options.app, options.timeout * slowdown, options.failures)
    command, arguments = options.command, options.arguments
    try:
        if command == "dump":
            ui.dump()
        elif command == "unnamed":
            nameless = ui.unnamed()
            for node in nameless:
                parent = node.parent
                print("%s without a name (in %s %r)" % (_role(node), _role(parent), _name(parent)))
            if nameless:
                return 1
        elif command == "menu":
            ui.tray_menu(" ".join(arguments))
        elif command == "announce":
            if len(arguments) < 4 or arguments[2] != "--":
                parser.error("announce ROLE TEXT -- COMMAND [...]")
            ui.announce(arguments[0], arguments[1], arguments[3:])
        else:
            path, rest = _split(arguments)
            if command == "click":
                ui.click(path)
            elif command == "type":
                ui.type(path, " ".join(rest))
            elif command == "put":
                ui.put(path, " ".join(rest))
            elif command == "read":
                print(ui.read(path))
            elif command == "expect":
                ui.expect(path, " ".join(rest))
            elif command == "state":
                ui.expect_state(path, rest[0])
            elif command == "no-state":
                ui.expect_state(path, rest[0], present=False)
            elif command == "wait":
                ui.find(path)
            elif command == "gone":
                ui.gone(path)
            elif command == "count":
                ui.expect_count(path, int(rest[0]))
            elif command == "description":
                ui.expect_description(path, " ".join(rest))
            elif command == "select":
                ui.select(path)
            elif command == "context-menu":
                ui.context_menu(path, " ".join(rest))
            elif command == "choose":
                ui.choose(path, " ".join(rest))
            elif command in ("row", "no-row"):
                ui.expect_row(path, rest, present=command == "row")
            elif command == "rows":
                for row in table_rows(ui.find(path)):
                    print("\t".join(row))
            elif command == "headers":
                for name in column_headers(ui.find(path)):
                    print("[%s]" % name)
            else:
                parser.error("unknown command " + command)
    except UiFailure as failure:
        print("ui.py %s: %s" % (command, failure), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
