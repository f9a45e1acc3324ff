"""A small harness for end-to-end tests of the real pelinor binary.

The runner (e2e.test.sh) provides the display, the session bus and the
accessibility bus; each test_*.py script imports this module and looks at the
program the way an assistive tool does, driving it with real key presses and
mouse moves (xdotool):

    frame = app.frame("Pelinor v.5.8")
    names(menus(frame))                # ["Файл", "Окно"] (mnemonics stripped)
    app.do_menu(frame, "Файл", "Новый")   # real clicks on the bar and the entry
    window = document_windows(frame)[0]
    type_text("abc")                   # real key presses
    expect(lambda: text_of(editor(window)), "abc", "the editor's text")
    hover(button(window, "Сохранить"))  # buttons are named by hint, else status text
    expect(lambda: status_text(window), "Сохранить", "the status bar")

A script holds its tests as functions taking the running program and ends
with sys.exit(main(test_a, test_b)): each test gets a freshly started program
(one without a parameter starts its own), prints PASS, FAIL or SKIP, and the
script's exit status is 1 when any failed. PELINOR_E2E_DUMP=1 prints the
accessibility tree of a failed test, PELINOR_E2E_SHOTS=DIR keeps screenshots.
"""

import atexit
import inspect
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import traceback

import pyatspi
from gi.repository import Atspi

BUILD_DIR = os.environ.get("PELINOR_BUILD_DIR", ".")
TIMEOUT = float(os.environ.get("PELINOR_E2E_TIMEOUT", "20"))


class Failure(AssertionError):
    pass


class Skip(Exception):
    """Raised by a test that cannot run here (say why)."""


def check(condition, message):
    if not condition:
        raise Failure(message)


def equal(actual, expected, what):
    check(actual == expected, "%s: expected %r, got %r" % (what, expected, actual))


def wait_for(probe, timeout=TIMEOUT, what="condition"):
    """Polls probe() until it returns something true; returns that."""
    end = time.monotonic() + timeout
    error = None
    while True:
        try:
            value = probe()
            error = None
        except Failure:
            raise
        except Exception as e:  # the tree changes under us while we look
            value, error = None, e
        if value:
            return value
        if time.monotonic() > end:
            raise Failure("timed out waiting for " + what + (" (%s)" % error if error else ""))
        time.sleep(0.1)


def expect(probe, expected, what, timeout=TIMEOUT):
    """Waits until probe() == expected; on a timeout says what it was instead."""
    last = [None]

    def matches():
        last[0] = probe()
        return last[0] == expected
    try:
        wait_for(matches, timeout, what)
    except Failure:
        raise Failure("%s: expected %r, got %r" % (what, expected, last[0])) from None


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


def find(root, role=None, name=None, showing=None, where=None):
    """The shallowest descendant of root (root included) with that role name
    and name (and for which where(acc) holds), or None; stops looking at the
    first one (every look at a node is a round trip to the program)."""
    level = [root]
    while level:
        for acc in level:
            if (role is None or acc.getRoleName() == role) and (name is None or acc.name == name):
                if showing is None or acc.getState().contains(pyatspi.STATE_SHOWING) == showing:
                    if where is None or where(acc):
                        return acc
        level = [c for acc in level for c in children(acc)]
    return None


def names(accs):
    return [a.name for a in accs]


def has_state(acc, state):
    return acc.getState().contains(state)


def enabled(acc):
    return has_state(acc, pyatspi.STATE_ENABLED)


def checked(acc):
    return has_state(acc, pyatspi.STATE_CHECKED)


def showing(acc):
    return has_state(acc, pyatspi.STATE_SHOWING)


def alive_and_showing(acc):
    try:
        return showing(acc)
    except Exception:   # gone
        return False


def extents(acc):
    """The accessible's rectangle on the screen: (x, y, width, height)."""
    box = acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return (box.x, box.y, box.width, box.height)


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


def entry_name(item):
    """A menu entry's caption without the shortcut text after a tab."""
    return item.name.split("\t")[0]


def entry(menu, name):
    """The entry of an open or closed menu by its caption (no mnemonic)."""
    return next((c for c in menu_items(menu) if entry_name(c) == name), None)


def menu(window, title):
    return next((m for m in menus(window) if m.name == title), None)


def document_windows(frame):
    """The document windows inside the frame's MDI area."""
    area = find(frame, role="layered pane")
    return children(area) if area is not None else []


def open_file(app, frame, path):
    """Opens `path` through the File menu and its dialog, as a user does;
    the document window that shows it."""
    # The frame's own File menu, or the document window's merged in its place.
    app.do_menu(frame, "Файл", "Открыть..." if document_windows(frame) else "Открыть")
    app.file_dialog("Open", path, "Open")
    name = os.path.basename(path)
    return wait_for(lambda: next((w for w in document_windows(frame) if w.name == name), None),
                    what="the window of %s" % name)


def text_of(acc):
    """The whole text of a text control."""
    text = acc.queryText()
    return text.getText(0, text.characterCount)


def selections(acc):
    """The selected ranges of a text control as (start, end) pairs."""
    text = acc.queryText()
    return [tuple(text.getSelection(i)) for i in range(text.getNSelections())]


def text_attributes(acc, offset):
    """The character and paragraph attributes at offset, as a dict
    ("weight": "700", "justification": "right", ...)."""
    attributes, _, _ = acc.queryText().getAttributes(offset)
    out = {}
    for pair in attributes.split(";"):
        if ":" in pair:
            k, v = pair.split(":", 1)
            out[k.strip()] = v.strip()
    return out


def editor(window):
    """The document window's editor: its multi-line text control."""
    return wait_for(lambda: find(window, role="text", where=lambda t: has_state(t, pyatspi.STATE_MULTI_LINE)),
                    what="the editor of %r" % window.name)


def status_text(window):
    """What the window's status bar shows (None where it has none)."""
    bar = find(window, role="status bar")
    if bar is None:
        return None
    if bar.name:
        return bar.name
    return next((c.name for c in find_all(bar) if c.name), "")


def button(window, name):
    """A push button of the window by its accessible name, waited for."""
    return wait_for(lambda: find(window, role="push button", name=name, showing=True),
                    what="a button named %r in %r" % (name, window.name))


def do_action(acc, preferred=("press", "click", "toggle", "activate")):
    action = acc.queryAction()
    available = [action.getName(i) for i in range(action.nActions)]
    for wanted in preferred:
        if wanted in available:
            return action.doAction(available.index(wanted))
    check(action.nActions > 0, "%r has no action" % acc.name)
    return action.doAction(0)


def xdotool(*args):
    subprocess.run(["xdotool", *args], check=True, timeout=60)


def key(*keys):
    """Real key presses (xdotool key syntax: "ctrl+s", "alt+f", "Escape")."""
    xdotool("key", "--clearmodifiers", *keys)


def type_text(text):
    """Types text with real key presses. Keep it to ASCII: xdotool types other
    characters by remapping a key, and the first such press can get lost."""
    xdotool("type", "--delay", "20", text)


def mouse_to(x, y):
    """Moves the real pointer to (x, y), by way of a neighbouring pixel so
    that the widget beneath sees a move and not only an entry."""
    xdotool("mousemove", "--sync", str(x + 1), str(y + 1))
    xdotool("mousemove", "--sync", str(x), str(y))


def hover(acc):
    """Moves the real pointer onto the middle of acc."""
    x, y, w, h = extents(acc)
    check(w > 0 and h > 0, "%r has no place on the screen" % acc.name)
    mouse_to(x + w // 2, y + h // 2)


def click(acc):
    """A real left click in the middle of acc."""
    hover(acc)
    xdotool("click", "1")


def toplevel(acc):
    """The program's top-level window that holds acc."""
    while acc.parent is not None and acc.parent.getRoleName() != "application":
        acc = acc.parent
    return acc


def has_focus(acc):
    """acc has the keyboard focus, in the active top-level window."""
    return has_state(toplevel(acc), pyatspi.STATE_ACTIVE) and has_state(acc, pyatspi.STATE_FOCUSED)


def focus(acc):
    """Gives acc the keyboard focus with a real click where it does not have
    it, as a user clicks into a window."""
    what = "the keyboard focus in %r" % (acc.name or acc.getRoleName())
    end = time.monotonic() + TIMEOUT
    try:
        while not has_focus(acc):
            check(time.monotonic() < end, what)
            click(acc)   # again if a click came while a closing dialog still held the pointer
            try:
                wait_for(lambda: has_focus(acc), timeout=2, what=what)
            except Failure:
                pass
    except Failure:
        raise Failure("timed out waiting for %s (window active: %s, focused: %s)"
                      % (what, has_state(toplevel(acc), pyatspi.STATE_ACTIVE),
                         has_state(acc, pyatspi.STATE_FOCUSED))) from None


def open_menu(window, title):
    """Opens a top-level menu of the window's menu bar with a real click, the
    way a user does (so the program refreshes its entries' states), and
    returns it once its entries show."""
    node = wait_for(lambda: menu(window, title), what="menu %r" % title)
    check(menu_items(node), "the menu %r has no entries" % title)

    def is_open():
        return any(showing(c) for c in menu_items(node))
    end = time.monotonic() + TIMEOUT
    while not is_open():
        check(time.monotonic() < end, "timed out waiting for menu %r to open" % title)
        click(node)   # again where the click only brought the window back (a dialog had just closed)
        try:
            wait_for(is_open, timeout=2, what="menu %r to open" % title)
        except Failure:
            pass
    return node


def close_menu(node):
    """Closes an open menu and leaves the menu bar (Esc twice)."""
    key("Escape")
    wait_for(lambda: not any(showing(c) for c in menu_items(node)), what="menu %r to close" % node.name)
    key("Escape")


def choose(node, name):
    """Chooses an entry of an open menu with a real click."""
    item = wait_for(lambda: entry(node, name), what="menu entry %r" % name)
    wait_for(lambda: showing(item), what="menu entry %r to show" % name)
    click(item)


def colour_at(x, y, width, height):
    """The mean colour of a rectangle of the screen, as (red, green, blue)
    from 0 to 255."""
    shot = subprocess.run(["import", "-window", "root", "-crop", "%dx%d+%d+%d" % (width, height, x, y),
                           "png:-"], capture_output=True, timeout=60, check=True).stdout
    out = subprocess.run(["convert", "png:-", "-scale", "1x1!", "-type", "TrueColor", "-depth", "8", "txt:-"],
                         input=shot, capture_output=True, timeout=60, check=True).stdout.decode()
    m = re.search(r"\((\d+(?:\.\d+)?),(\d+(?:\.\d+)?),(\d+(?:\.\d+)?)", out.splitlines()[-1])
    check(m, "no colour in %r" % out)
    return tuple(round(float(v)) for v in m.groups())


def caption_active(window):
    """True where a document window's caption is drawn as the active one's
    (in the style's highlight, blue, the others grey): a strip of its title
    bar left of the centred title."""
    x, y, w, _ = extents(window)
    red, _, blue = colour_at(x + 30, y + 3, max(10, w // 2 - 100), 6)
    return blue > red + 60


def screenshot(path, acc=None):
    """The whole screen as a PNG (ImageMagick's import), or only the part
    that acc covers."""
    crop = []
    if acc is not None:
        x, y, w, h = extents(acc)
        crop = ["-crop", "%dx%d+%d+%d" % (w, h, x, y), "+repage"]
    subprocess.run(["import", "-window", "root", *crop, path], check=True, timeout=60)
    return path


def dump(acc, depth=0, out=sys.stdout, limit=8):
    out.write("%s[%s] %r\n" % ("  " * depth, acc.getRoleName(), acc.name))
    if depth < limit:
        for c in children(acc):
            dump(c, depth + 1, out, limit)


def scratch_dir():
    """A fresh folder for the files of one test (removed when the script ends)."""
    path = tempfile.mkdtemp(prefix="pelinor-e2e-")
    atexit.register(shutil.rmtree, path, True)
    return path


def convert(path, to="txt"):
    """What pelinor-convert makes of a file: its text, RTF or HTML."""
    result = subprocess.run([os.path.join(BUILD_DIR, "pelinor-convert"), "--to", to, path, "-"],
                            capture_output=True, timeout=60)
    check(result.returncode == 0, "pelinor-convert %s: %s" % (path, result.stderr.decode(errors="replace")))
    return result.stdout.decode("utf-8")


def libreoffice_available():
    return shutil.which("soffice") is not None


def convert_with_libreoffice(path, extension, export_filter):
    """What LibreOffice (headless, with a profile of its own) writes when it
    converts path to extension with export_filter, as text."""
    out = scratch_dir()
    profile = "file://" + scratch_dir()
    subprocess.run(["soffice", "-env:UserInstallation=" + profile, "--headless", "--norestore",
                    "--convert-to", "%s:%s" % (extension, export_filter), "--outdir", out, path],
                   capture_output=True, timeout=180, check=True)
    base = os.path.splitext(os.path.basename(path))[0] + "." + extension
    with open(os.path.join(out, base), encoding="utf-8-sig") as f:
        return f.read()


def libreoffice_text(path):
    """The text of a file as LibreOffice reads it (one line per paragraph)."""
    return convert_with_libreoffice(path, "txt", "Text (encoded):UTF8")


def libreoffice_bold_words(path):
    """The bold runs of a file as LibreOffice reads it (from its HTML export)."""
    html = convert_with_libreoffice(path, "html", "HTML (StarWriter)")
    return [" ".join(run.split()) for run in re.findall(r"<b>(.*?)</b>", html, re.S)]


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

    def showing_window(self, name=None, role=None):
        """A top-level window of the program that is on the screen."""
        for w in self.windows():
            try:
                if showing(w) and (name is None or w.name == name) and (role is None or w.getRoleName() == role):
                    return w
            except Exception:   # a window that went while we looked
                pass
        return None

    def dialog(self, name):
        return wait_for(lambda: self.showing_window(name), what="the window %r" % name)

    def gone(self, name):
        wait_for(lambda: self.showing_window(name) is None, what="the window %r to go" % name)

    def tooltip(self):
        """The text of the tooltip on the screen, or None."""
        tip = self.showing_window(role="tool tip")
        return tip.name if tip is not None else None

    def answer_confirm(self, answer):
        """Waits for the "Confirm" box and clicks the button answer ("Yes",
        "No" or "Cancel"; AT-SPI shows "&Yes" as "Yes")."""
        box = self.dialog("Confirm")
        wait_for(lambda: find(box, name="Сохранить изменения в новом файле?"), what="the close question")
        click(button(box, answer))
        wait_for(lambda: not alive_and_showing(box), what="the Confirm box to go")
        return box

    def file_dialog(self, title, path, accept, how="action"):
        """Answers an open or save dialog: types path into its file-name field
        with real key presses and ends the dialog with its accept button
        ("Open", "Save"): pressed through AT-SPI (how="action"), clicked
        ("click") or by Enter in the field ("Return"); or ("double click")
        double-clicks path's entry in the list of its folder."""
        dialog = self.dialog(title)
        field = wait_for(lambda: find(dialog, role="text", name="File name:"), what="the file-name field")
        wait_for(lambda: has_state(field, pyatspi.STATE_FOCUSED), what="the file-name field's focus")
        key("ctrl+a")
        if how == "double click":
            type_text(os.path.dirname(path) + "/")   # the list shows that folder
            key("Return")
            name = os.path.basename(path)
            item = wait_for(lambda: find(dialog, role="table cell", name=name, showing=True),
                            what="%r in the dialog's list" % name)
            hover(item)
            ends = lambda: xdotool("click", "--repeat", "2", "--delay", "80", "1")
        else:
            type_text(path)
            wait_for(lambda: text_of(field) == path, what="%r in the file-name field" % path)
            if how == "Return":
                key("Return")
            elif how == "click":
                ends = lambda: click(button(dialog, accept))
            else:
                do_action(button(dialog, accept))
        if how in ("click", "double click"):
            # The first click may only close the completion list, as it does
            # for a user, who clicks again.
            end = time.monotonic() + TIMEOUT
            while alive_and_showing(dialog):
                check(time.monotonic() < end, "the dialog %r stayed after the %s" % (title, how))
                ends()
                try:
                    wait_for(lambda: not alive_and_showing(dialog), timeout=2)
                except Failure:
                    pass
        self.gone(title)

    def frame_place(self, caption, acc):
        """Where the window manager's frame of a top-level window begins on
        the screen: its client area (acc's place) less the frame's left and
        top edges (_NET_FRAME_EXTENTS)."""
        out = subprocess.run(["xprop", "-id", self.x_window(caption), "_NET_FRAME_EXTENTS"],
                             capture_output=True, text=True, timeout=20).stdout
        edges = [int(n) for n in re.findall(r"-?\d+", out.split("=", 1)[-1])] if "=" in out else [0, 0, 0, 0]
        x, y, _, _ = extents(acc)
        return (x - edges[0], y - edges[2])

    def x_window(self, caption):
        """The X window id of a top-level window, by its caption."""
        out = subprocess.run(["xdotool", "search", "--pid", str(self.process.pid), "--name",
                              "^%s$" % re.escape(caption)], capture_output=True, text=True, timeout=20)
        ids = out.stdout.split()
        check(ids, "no X window captioned %r" % caption)
        return ids[0]

    def move(self, caption, x, y):
        """Moves a top-level window, as a user drags it."""
        xdotool("windowmove", "--sync", self.x_window(caption), str(x), str(y))

    def resize(self, caption, width, height):
        xdotool("windowsize", "--sync", self.x_window(caption), str(width), str(height))

    def new_document(self, frame):
        """Файл > Новый; returns the new document window once its editor has
        the keyboard focus."""
        count = len(document_windows(frame))
        self.do_menu(frame, "Файл", "Новый")
        wait_for(lambda: len(document_windows(frame)) == count + 1, what="a new document window")
        window = document_windows(frame)[-1]
        focus(editor(window))
        return window

    def do_menu(self, window, title, name):
        """Chooses a menu entry by its captions without mnemonics, e.g.
        ("Файл", "Новый"), with real clicks. (An AT-SPI action on an entry
        that opens a modal window gets no answer until that window closes.)"""
        choose(open_menu(window, title), name)

    def quit(self, timeout=10):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


def start(args=(), env=None, cwd=None):
    """Starts BUILD_DIR/pelinor (in a fresh folder of its own, which its file
    dialogs show first) and waits until it is on the accessibility bus."""
    binary = os.path.join(BUILD_DIR, "pelinor")
    environment = dict(os.environ)
    environment.update({"QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1", "QT_ACCESSIBILITY": "1",
                        "QT_QPA_PLATFORM": "xcb"})
    environment.update(env or {})
    process = subprocess.Popen([binary, *args], env=environment, cwd=cwd or scratch_dir())
    atexit.register(_kill, process)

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
    # Ask the program every time: cached states and children lag behind
    # windows that come and go.
    accessible.set_cache_mask(Atspi.Cache.NONE)
    return App(process, accessible)


def _kill(process):
    if process.poll() is None:
        process.kill()
        process.wait()


def shots_dir():
    """Where tests put their screenshots (PELINOR_E2E_SHOTS), or None."""
    return os.environ.get("PELINOR_E2E_SHOTS") or None


def main(*tests):
    """Runs each test on a freshly started program (tests without a
    parameter start their own); returns the exit status: 1 if any failed."""
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(124))   # the runner's timeout: clean up
    failed = 0
    for test in tests:
        app = None
        start_time = time.monotonic()
        try:
            if inspect.signature(test).parameters:
                app = start()
                test(app)
            else:
                test()
        except Skip as e:
            # Under CI (CI=true) everything a test needs is installed.
            if os.environ.get("CI") == "true":
                failed += 1
                print("FAIL %s: under CI nothing may be missing: %s" % (test.__name__, e))
            else:
                print("SKIP %s: %s" % (test.__name__, e))
            continue
        except Exception as e:
            failed += 1
            if app is not None and os.environ.get("PELINOR_E2E_DUMP"):
                try:
                    dump(app.accessible, out=sys.stderr, limit=12)
                except Exception:
                    pass
            print("FAIL %s: %s: %s" % (test.__name__, type(e).__name__, e))
            print(traceback.format_exc(limit=-3), file=sys.stderr)
            continue
        finally:
            if app is not None:
                app.quit()
        print("PASS %s (%.1f s)" % (test.__name__, time.monotonic() - start_time))
    return 1 if failed else 0

