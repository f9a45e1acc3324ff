"""A small harness for end-to-end tests of the real pelinor binary.

The runner (e2e.test.sh) provides the display, the session bus and the
accessibility bus; each test_*.py script imports this module, starts the
program with start(), and looks at it the way an assistive tool does.

    app = start()                      # the running program, found on AT-SPI
    frame = app.frame("Pelinor v.5.8")
    names(menus(frame))                # ["Файл", "Окно"] (mnemonics stripped)
    app.do_menu(frame, "Файл", "Новый")
    child = wait_for(lambda: find(frame, name="Новый "))
    key("ctrl+s")                      # a real key press through xdotool
    screenshot("/tmp/pelinor.png")
    app.quit()
"""

import os
import subprocess
import sys
import time

import pyatspi

BUILD_DIR = os.environ.get("PELINOR_BUILD_DIR", ".")
TIMEOUT = float(os.environ.get("PELINOR_E2E_TIMEOUT", "20"))


class Failure(AssertionError):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def equal(actual, expected, what):
    check(actual == expected, "%s: expected %r, got %r" % (what, expected, actual))


def wait_for(probe, timeout=TIMEOUT, what="condition"):
    """Polls probe() until it returns something true; returns that."""
    end = time.monotonic() + timeout
    while True:
        try:
            value = probe()
        except Exception:  # the tree changes under us while we look
            value = None
        if value:
            return value
        if time.monotonic() > end:
            raise Failure("timed out waiting for " + what)
        time.sleep(0.1)


def children(acc):
    out = []
    for i in range(acc.childCount):
        c = acc.getChildAtIndex(i)
        if c is not None:
            out.append(c)
    return out


def role(acc):
    return acc.getRoleName()


def find_all(root, role=None, name=None, showing=None):
    """Every descendant of root (root included) with that role name and name."""
    found = []
    stack = [root]
    while stack:
        acc = stack.pop()
        if (role is None or acc.getRoleName() == role) and (name is None or acc.name == name):
            if showing is None or acc.getState().contains(pyatspi.STATE_SHOWING) == showing:
                found.append(acc)
        stack.extend(reversed(children(acc)))
    return found


def find(root, role=None, name=None, showing=None):
    hits = find_all(root, role, name, showing)
    return hits[0] if hits else None


def names(accs):
    return [a.name for a in accs]


def menu_bar(window):
    return find(window, role="menu bar")


def menus(window):
    """The top-level menus of the window's menu bar, left to right."""
    bar = menu_bar(window)
    return children(bar) if bar is not None else []


def entries(menu):
    """The entries of a menu (Qt puts them in a popup-menu child of the
    menu's item), separators included."""
    out = []
    for c in children(menu):
        out.extend(children(c) if c.getRoleName() == "popup menu" else [c])
    return out


def menu_items(menu):
    return [c for c in entries(menu) if c.getRoleName() != "separator"]


def document_windows(frame):
    """The document windows inside the frame's MDI area."""
    area = find(frame, role="layered pane")
    return children(area) if area is not None else []


def text_of(acc):
    """The whole text of a text control."""
    text = acc.queryText()
    return text.getText(0, text.characterCount)


def do_action(acc, preferred=("press", "click", "toggle", "activate")):
    action = acc.queryAction()
    available = [action.getName(i) for i in range(action.nActions)]
    for wanted in preferred:
        if wanted in available:
            return action.doAction(available.index(wanted))
    check(action.nActions > 0, "%r has no action" % acc.name)
    return action.doAction(0)


def key(*keys):
    """Real key presses (xdotool key syntax: "ctrl+s", "alt+f", "Escape")."""
    subprocess.run(["xdotool", "key", "--clearmodifiers", *keys], check=True)


def type_text(text):
    subprocess.run(["xdotool", "type", "--delay", "20", text], check=True)


def screenshot(path):
    """The whole screen as a PNG (ImageMagick's import)."""
    subprocess.run(["import", "-window", "root", path], check=True)
    return path


def dump(acc, depth=0, out=sys.stdout, limit=8):
    out.write("%s[%s] %r\n" % ("  " * depth, acc.getRoleName(), acc.name))
    if depth < limit:
        for c in children(acc):
            dump(c, depth + 1, out, limit)


class App:
    """The running program and its accessible application object."""

    def __init__(self, process, accessible):
        self.process = process
        self.accessible = accessible

    def windows(self):
        return children(self.accessible)

    def frame(self, caption="Pelinor v.5.8"):
        return wait_for(lambda: find(self.accessible, role="frame", name=caption),
                        what="window %r" % caption)

    def do_menu(self, window, *path):
        """Chooses a menu entry by its captions without mnemonics, e.g.
        ("Файл", "Новый")."""
        node = wait_for(lambda: next((m for m in menus(window) if m.name == path[0]), None),
                        what="menu %r" % path[0])
        for name in path[1:]:
            node = wait_for(lambda: next((c for c in entries(node) if c.name == name), None),
                            what="menu entry %r" % name)
        do_action(node)

    def quit(self, timeout=10):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


def start(args=(), env=None):
    """Starts BUILD_DIR/pelinor and waits until it is on the accessibility bus."""
    binary = os.path.join(BUILD_DIR, "pelinor")
    environment = dict(os.environ)
    environment.update({"QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1", "QT_ACCESSIBILITY": "1",
                        "QT_QPA_PLATFORM": "xcb"})
    environment.update(env or {})
    process = subprocess.Popen([binary, *args], env=environment)

    def on_bus():
        check(process.poll() is None, "pelinor exited with %s" % process.returncode)
        desktop = pyatspi.Registry.getDesktop(0)
        for app in children(desktop):
            try:
                if app.get_process_id() == process.pid and app.childCount > 0:
                    return app
            except Exception:
                pass
        return None

    try:
        accessible = wait_for(on_bus, what="pelinor on the accessibility bus")
    except Exception:
        process.kill()
        raise
    return App(process, accessible)


def run(test):
    """Runs test(app) on a freshly started program; exit status 0 or 1."""
    app = None
    try:
        app = start()
        test(app)
    except Exception as e:
        if app is not None:
            try:
                dump(app.accessible, out=sys.stderr)
            except Exception:
                pass
        print("FAIL: %s: %s" % (type(e).__name__, e), file=sys.stderr)
        return 1
    finally:
        if app is not None:
            app.quit()
    print("PASS")
    return 0
