"""Reads the running program's accessible tree over the AT-SPI bus, the way
a screen reader does: the names of the fields, the listing and the panes,
the fields' labels, and after Start (Alt+S, typed with xdotool) what each
pane's description says and that the change was announced on the bus.
Then, by keyboard alone, the first pane's context menu (Tab to a check box,
Shift+F10) and from it the window "Error study", whose controls are named
and whose plots are read as described images. Run by accessibility_bus_test.sh, which provides the X
display, the session bus and the accessibility bus."""

import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

FIELDS = {
    "Starting point for X": "Starting point for X :",
    "Final point for X": "Final point for X:",
    "Number of grid-points for X": "Number of grid-points for X:",
    "Mesh width": "Mesh width:",
    "Argument value (X)": "Argument value (X):",
    "Function value f(X)": "Function value f(X):",
}
LISTING = "Listing: Numerical, Analytic, Difference"
PANES = {
    "|f'-g1| against X":
        "X from 0 to 10; |f'-g1| from 1.0E-009 to 1.7E-007, linear scale, lines",
    "|f''-g2| against X":
        "X from 0 to 10; |f''-g2| from 0.0E+000 to 8.3E-008, linear scale, lines",
}
EMPTY = "The pane is empty"
PANE_MENU = "Context menu of |f'-g1| against X"
VIEW = "Error study"
# The first pane's centre, column 160, holds grid point 248 of the default run.
VIEW_PLOT = "sin x, error against h at x = 4.96"

failures = []


def check(condition, message):
    print(("ok: " if condition else "FAIL: ") + message)
    if not condition:
        failures.append(message)


def find_application(timeout):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        for app in pyatspi.Registry.getDesktop(0):
            if app is not None and app.name.lower() == "slopewise":
                return app
        time.sleep(0.2)
    return None


def descendants(node, depth=0):
    """Every accessible under node, depth first (the tree is small)."""
    yield node
    if depth > 30:
        return
    for child in node:
        if child is not None:
            yield from descendants(child, depth + 1)


def by_name(app):
    objects = {}
    for node in descendants(app):
        objects.setdefault(node.name, node)
    return objects


def wait_for(find, timeout):
    """Polls find() until it returns something, or None after timeout seconds."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        found = find()
        if found:
            return found
        time.sleep(0.2)
    return None


def main_window():
    """The main window's X id, once it shows. A window that closes while
    xdotool walks the tree ends its search with an X error: it searches
    again."""
    def search():
        found = subprocess.run(
            ["xdotool", "search", "--onlyvisible", "--name", "^Slopewise$"],
            capture_output=True, text=True)
        return found.stdout.split()[0] if found.returncode == 0 and found.stdout.split() else None
    return wait_for(search, 60)


def key(*names):
    subprocess.run(["xdotool", "key", "--clearmodifiers", *names], check=True)


def labels_of(node):
    names = []
    for relation in node.getRelationSet():
        if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY:
            names += [relation.getTarget(i).name for i in range(relation.getNTargets())]
    return names


def main():
    app = find_application(60)
    if app is None:
        print("FAIL: the program did not appear on the accessibility bus")
        return 1
    objects = by_name(app)

    for name, caption in FIELDS.items():
        field = objects.get(name)
        check(field is not None and field.getRoleName() == "text",
              f"field {name!r} is a text field")
        if field is not None:
            check(caption in labels_of(field), f"field {name!r} is labelled by {caption!r}")
    listing = objects.get(LISTING)
    check(listing is not None and listing.getRoleName() == "text", f"the listing is {LISTING!r}")
    for name in PANES:
        pane = objects.get(name)
        check(pane is not None and pane.getRoleName() == "image", f"pane {name!r} is an image")
        if pane is not None:
            check(pane.description == EMPTY,
                  f"pane {name!r} is described as empty before a run ({pane.description!r})")
    status = objects.get("Status line")
    check(status is not None and status.getRoleName() == "status bar",
          "the status bar is 'Status line'")

    # What a screen reader is told. Qt's events name the object that changed;
    # the reader then asks for its text, as this one does.
    announced = []

    def on_description(event):
        announced.append((event.source.name, event.source.description))

    pyatspi.Registry.registerEventListener(on_description,
                                           "object:property-change:accessible-description")
    renamed = []

    def on_name(event):
        parent = event.source.parent
        renamed.append((parent.name if parent is not None else "", event.source.name))

    pyatspi.Registry.registerEventListener(on_name, "object:property-change:accessible-name")

    # Start with the default parameters, by its access key.
    window = main_window()
    if window is None:
        print("FAIL: the main window did not appear")
        return 1
    subprocess.run(["xdotool", "windowactivate", "--sync", window], check=True)
    subprocess.run(["xdotool", "key", "--clearmodifiers", "alt+s"], check=True)

    for name, expected in PANES.items():
        pane = objects.get(name)
        if pane is None:
            continue
        deadline = time.monotonic() + 60
        while (name, expected) not in announced and time.monotonic() < deadline:
            GLib.MainContext.default().iteration(False) or time.sleep(0.05)
        check((name, expected) in announced, f"the new description of pane {name!r} was announced")
        check(pane.description == expected, f"pane {name!r} after Start: {pane.description!r}")
    if status is not None:
        texts = [child.name for child in status if child is not None]
        check("Now you could change the parameters" in texts,
              f"the status line reads {texts!r} after Start")
        # The run holds the program until it ends, so the reader hears the
        # final status; "Calculations are in progress" went by unread.
        text = "Now you could change the parameters"
        check(("Status line", text) in renamed, f"the status {text!r} was announced")

    open_error_against_h(app, window)
    return 1 if failures else 0


def open_error_against_h(app, window):
    """Tab to a check box, whose keys open the first pane's menu while the
    pointer is away from the panes; its access key h opens Error study."""
    subprocess.run(["xdotool", "mousemove", "0", "0"], check=True)
    # The keys go to the main window, whatever the session did with the
    # focus meanwhile.
    subprocess.run(["xdotool", "windowactivate", "--sync", window], check=True)
    boxes = [node for node in descendants(app) if node.getRoleName() == "check box"]
    check(len(boxes) == 3, f"three check boxes ({len(boxes)})")

    def box_focused():
        return any(box.getState().contains(pyatspi.STATE_FOCUSED) for box in boxes)

    # Each Tab is followed by the focus event it causes before the next one
    # is sent, so that none is still on its way when a check box has the
    # focus.
    focus_events = []

    def on_focus(event):
        if event.detail1:
            focus_events.append(event)

    pyatspi.Registry.registerEventListener(on_focus, "object:state-changed:focused")
    for _ in range(12):
        before = len(focus_events)
        key("Tab")

        def focus_moved():
            GLib.MainContext.default().iteration(False)
            return len(focus_events) > before

        wait_for(focus_moved, 10)
        if box_focused():
            break
    pyatspi.Registry.deregisterEventListener(on_focus, "object:state-changed:focused")
    check(box_focused(), "Tab reaches a check box")

    # Qt keeps popup menus out of the application's children; a reader
    # learns of one as it shows.
    shown = []

    def on_showing(event):
        try:
            if event.detail1:
                shown.append((event.source.name, event.source.getRoleName()))
        except GLib.GError:  # gone before it was asked
            pass

    pyatspi.Registry.registerEventListener(on_showing, "object:state-changed:showing")
    key("shift+F10")

    def menu_shown():
        GLib.MainContext.default().iteration(False)
        return (PANE_MENU, "popup menu") in shown

    check(wait_for(menu_shown, 30), f"Shift+F10 on a check box opens {PANE_MENU!r} ({shown!r})")
    pyatspi.Registry.deregisterEventListener(on_showing, "object:state-changed:showing")
    # Its access key: "Error Against &h at x = ...".
    key("h")

    def view_plot():
        for node in app:
            if node.name == VIEW and node.getRoleName() == "frame":
                images = [child for child in descendants(node)
                          if child.getRoleName() == "image" and child.name == VIEW_PLOT]
                return (node, images[0]) if images else None
        return None

    found = wait_for(view_plot, 60)
    check(found is not None, f"the window {VIEW!r} opens, holding an image")
    if found is None:
        return
    view, plot = found
    check(plot.name == VIEW_PLOT, f"its plot is named {VIEW_PLOT!r} ({plot.name!r})")
    description = plot.description
    check(description.startswith("f\u2032 central, x87: slope 2.00, best h ")
          and "; f\u2033 three-point, x87: slope 2.00, best h " in description
          and ". h from 1E-16 to 1, error from " in description
          and description.endswith("; Mesh h = 0.001"),
          f"its plot is described by the curves, the ranges and the Mesh h ({description!r})")
    names = {node.name for node in descendants(view)}
    for control in ["Function", "Formulas", "Precisions", "x", "h (along x)", "Keep",
                    "Clear kept", "Read-out"]:
        check(control in names, f"the window holds a control named {control!r}")
    key("Escape")


if __name__ == "__main__":
    sys.exit(main())
