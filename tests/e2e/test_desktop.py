"""The platform's behaviours as a desktop user meets them: where document
windows open and how they tile, the window list's marks, the client area's
scroll bars, the standard dialogs in the user's language, the font dialog's
colour, the save dialog's refusals, the size list, binary files, and no
settings files."""

import os
import stat
import subprocess
import sys

import pyatspi

from pelinor_e2e import (Failure, button, check, checked, click, document_windows, editor,
                         entry_name, equal, expect, extents, find, find_all, focus, has_state, key, main,
                         menu_items, menus, mouse_to, names, open_file, open_menu, scratch_dir, screenshot,
                         shots_dir, showing, start, text_attributes, text_of, type_text, wait_for,
                         xdotool)
from test_editing import EDIT_ENTRIES, SHORTCUTS



def write(path, data):
    with open(path, "wb") as f:
        f.write(data)
    return path


def read(path):
    with open(path, "rb") as f:
        return f.read()


def client_area(frame):
    return wait_for(lambda: find(frame, role="layered pane"), what="the frame's client area")


def inside(inner, outer):
    ix, iy, iw, ih = inner
    ox, oy, ow, oh = outer
    return ox <= ix and oy <= iy and ix + iw <= ox + ow and iy + ih <= oy + oh


def rtf(text):
    return ("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss DejaVu Sans;}}\\f0\\fs22 %s\\par}" % text).encode("ascii")


def test_new_windows_step_down_and_tile_in_rows(app):
    """A second and a third new window each open inside the client area, one
    step down and right of the one before; "Развернуть" then gives three rows
    one above another, each as wide as the client area."""
    frame = app.frame()
    app.resize(frame.name, 900, 640)
    expect(lambda: extents(frame)[2:], (900, 640), "the frame's size")
    for _ in range(3):
        app.new_document(frame)
    area = extents(client_area(frame))
    boxes = [extents(w) for w in document_windows(frame)]
    equal(len(boxes), 3, "document windows")
    for box in boxes:
        check(inside(box, area), "a new window %r lies outside the client area %r" % (box, area))
    step = boxes[1][0] - boxes[0][0]
    check(step > 10, "the second window is not offset right of the first: %r" % boxes)
    for before, after in zip(boxes, boxes[1:]):
        equal((after[0] - before[0], after[1] - before[1]), (step, step), "the offset from the window before")

    app.do_menu(frame, "Окно", "Развернуть")
    def rows():
        found = sorted(extents(w) for w in document_windows(frame))
        return [(x - area[0], w) for x, _, w, _ in found], found
    edge = boxes[0][0] - area[0]   # the client area's own sunken edge
    check(edge <= 2, "the first window is not at the client area's left: %r in %r" % (boxes[0], area))
    expect(lambda: rows()[0], [(edge, area[2] - 2 * edge)] * 3, "the tiled windows' left edges and widths")
    found = rows()[1]
    equal(found[0][1], area[1] + edge, "the first row's top")
    for upper, lower in zip(found, found[1:]):
        equal(lower[1], upper[1] + upper[3], "a row's top against the bottom of the row above")
    equal(found[-1][1] + found[-1][3], area[1] + area[3] - edge, "the last row's bottom")


def test_cascade(app):
    """"Каскадом" with one and with three windows: each window two thirds of the client area's width and height, the
    first at its top-left corner, each next one a caption height down and
    right of the one before, the active one in front."""
    frame = app.frame()
    app.resize(frame.name, 1100, 800)
    expect(lambda: extents(frame)[2:], (1100, 800), "the frame's size")
    area = extents(client_area(frame))
    for count in (1, 3):
        while len(document_windows(frame)) < count:
            app.new_document(frame)
        app.do_menu(frame, "Окно", "Каскадом")
        windows = document_windows(frame)
        def first():
            x, y, w, h = extents(windows[0])
            edge = x - area[0]   # the client area's own sunken edge
            return (edge, y - area[1], w, h, (area[2] - 2 * edge) * 2 // 3, (area[3] - 2 * edge) * 2 // 3)
        expect(lambda: first()[1:4] == first()[:1] + first()[4:] and first()[0] <= 2, True,
               "the first window at the corner, two thirds of the area (%d windows): %r in %r"
               % (count, first(), area))
        boxes = [extents(w) for w in windows]
        for before, after in zip(boxes, boxes[1:]):
            equal(after[2:], before[2:], "the cascaded windows' sizes")
            step = after[0] - before[0]
            check(15 <= step <= 40 and after[1] - before[1] == step,
                  "the offset from the window before: %r after %r" % (after, before))
        if shots_dir() and count == 3:
            screenshot(os.path.join(shots_dir(), "cascade.png"), frame)


def check_column(item):
    """The pixels of a menu entry's left end, where a check box is drawn."""
    x, y, w, h = extents(item)
    return subprocess.run(["import", "-window", "root", "-crop", "%dx%d+%d+%d" % (h, h, x, y), "+repage", "rgb:-"],
                          capture_output=True, check=True, timeout=60).stdout


def test_window_list_marks_only_the_active_window(app):
    """The active window's entry has the check mark; an inactive one shows
    nothing where the mark goes, as a command of the menu does."""
    frame = app.frame()
    app.new_document(frame)
    app.new_document(frame)
    node = open_menu(frame, "Окно")
    items = menu_items(node)
    equal([entry_name(i) for i in items[3:]], ["Новый ", "Новый "], "the window list")
    equal([checked(i) for i in items[3:]], [False, True], "the check marks")
    mouse_to(0, extents(frame)[1] + extents(frame)[3] - 2)   # no entry under the pointer
    wait_for(lambda: not any(has_state(i, pyatspi.STATE_SELECTED) for i in items), what="no entry highlighted")
    command = check_column(items[1])   # "Каскадом"
    equal(check_column(items[3]) == command, True, "the inactive window's entry drawn like a command")
    equal(check_column(items[4]) == command, False, "the active window's entry drawn with its mark")
    key("Escape")


def test_scroll_bars_reach_a_window_outside_the_client_area(app):
    """A frame shrunk below its document window shows scroll bars in its
    client area (which AT-SPI does not list): a click in the horizontal one,
    near its right end, scrolls the window to the left."""
    frame = app.frame()
    app.resize(frame.name, 900, 640)
    expect(lambda: extents(frame)[2:], (900, 640), "the frame's size")
    window = app.new_document(frame)
    app.resize(frame.name, 400, 300)
    expect(lambda: extents(frame)[2:], (400, 300), "the frame's size after shrinking")
    start_x = extents(window)[0]
    x, y, w, h = extents(client_area(frame))
    check(extents(window)[2] > w, "the window is not wider than the shrunk client area")
    mouse_to(x + w - 40, y + h - 8)   # the horizontal scroll bar's groove, left of its arrow
    xdotool("click", "1")
    expect(lambda: extents(window)[0] < start_x, True, "the window scrolled to the left")


def russian():
    return start(env={"LANG": "ru_RU.UTF-8", "LC_ALL": "ru_RU.UTF-8", "LANGUAGE": "ru"})


def test_russian_desktop():
    """With a Russian locale the open and font dialogs speak Russian (Qt's own
    translation, and the platform's colour names); the program's menus and the close question stay as they are."""
    app = russian()
    try:
        folder = os.readlink("/proc/%d/cwd" % app.process.pid)   # where the dialog opens
        write(os.path.join(folder, "письмо.rtf"), rtf("letter"))
        write(os.path.join(folder, "заметки.rtf"), rtf("notes"))
        frame = app.frame()
        equal(names(menus(frame)), ["Файл", "Окно"], "the frame's menus")
        app.do_menu(frame, "Файл", "Открыть")
        dialog = app.dialog("Открыть")
        wait_for(lambda: find(dialog, role="push button", name="Открыть", showing=True), what='the "Открыть" button')
        wait_for(lambda: find(dialog, role="push button", name="Отмена", showing=True), what='the "Отмена" button')
        filters = wait_for(lambda: find(dialog, role="combo box", name="Богатый текстовый формат (*.rtf)"),
                           what="the filter list showing its first label")
        check(filters is not None, "no filter list")
        if shots_dir():
            screenshot(os.path.join(shots_dir(), "open-dialog-ru.png"), dialog)
        key("Escape")
        app.gone("Открыть")

        window = app.new_document(frame)
        equal(names(menus(frame)), ["Файл", "Правка", "Текст", "Помощь", "Окно"], "the merged menus")
        equal([entry_name(i) for i in menu_items(open_menu(frame, "Файл"))],
              ["Новый", "Открыть...", "Закрыть", "Сохранить", "Сохранить как...", "Печать",
               "Настройка принтера...", "Выход"], "the document window's File menu")
        key("Escape", "Escape")
        equal([i.name for i in menu_items(open_menu(frame, "Правка"))],
              ["%s\t%s" % e for e in zip(EDIT_ENTRIES, SHORTCUTS)], "the Edit menu with its shortcut texts")
        key("Escape", "Escape")
        focus(editor(window))
        # The font dialog's colours in Russian too, as the rest of it.
        click(button(window, "Выбрать шрифт..."))
        dialog = app.dialog("Выбор шрифта")
        colours = wait_for(lambda: find(dialog, role="combo box", name="Черный", showing=True),
                           what="the colour list showing Черный")
        check(find(dialog, role="label", name="Цвет") is not None, "no label Цвет in the font dialog")
        equal([c.name for c in find_all(colours, role="list item")],
              ["Черный", "Бордовый", "Зеленый", "Оливковый", "Темно-синий", "Фиолетовый", "Сине-зеленый",
               "Серый", "Серебристый", "Красный", "Ярко-зеленый", "Желтый", "Синий", "Фуксия", "Голубой",
               "Белый"], "the font dialog's colours")
        key("Escape")
        app.gone("Выбор шрифта")
        focus(editor(window))
        type_text("x")
        expect(lambda: text_of(editor(window)), "x", "the typed text")
        key("ctrl+F4")
        box = app.dialog("Confirm")
        for name in ("Yes", "No", "Cancel"):
            wait_for(lambda: find(box, role="push button", name=name, showing=True), what="the %r button" % name)
        click(button(box, "No"))
        wait_for(lambda: document_windows(frame) == [], what="the window to close")
    finally:
        app.quit()


def test_font_dialog_applies_a_chosen_colour(app):
    frame = app.frame()
    window = app.new_document(frame)
    edit = editor(window)
    type_text("red")
    expect(lambda: text_of(edit), "red", "the typed text")
    key("ctrl+a")
    click(button(window, "Выбрать шрифт..."))
    dialog = app.dialog("Select Font")
    colours = wait_for(lambda: find(dialog, role="combo box", name="Black", showing=True), what="the colour list")
    click(colours)
    red = wait_for(lambda: find(colours, role="list item", name="Red", showing=True), what="the entry Red")
    click(red)
    expect(lambda: colours.name, "Red", "the colour list after the choice")
    click(button(dialog, "OK"))
    app.gone("Select Font")
    expect(lambda: text_attributes(edit, 1).get("fg-color"), "255,0,0", "the text's colour")


def test_save_dialog_refuses_a_read_only_file(app):
    folder = scratch_dir()
    target = write(os.path.join(folder, "kept.rtf"), rtf("kept"))
    os.chmod(target, stat.S_IRUSR | stat.S_IRGRP | stat.S_IROTH)
    frame = app.frame()
    window = app.new_document(frame)
    type_text("new")
    expect(lambda: text_of(editor(window)), "new", "the typed text")
    app.do_menu(frame, "Файл", "Сохранить как...")
    dialog = app.dialog("Save As")
    field = wait_for(lambda: find(dialog, role="text", name="File name:"), what="the file-name field")
    wait_for(lambda: has_state(field, pyatspi.STATE_FOCUSED), what="the file-name field's focus")
    key("ctrl+a")
    type_text(target)
    wait_for(lambda: text_of(field) == target, what="the path in the file-name field")
    key("Return")
    message = wait_for(lambda: next((w for w in app.windows() if showing(w) and w is not dialog
                                     and find(w, name="kept.rtf\nThis file is read-only.\nUse a different file name.")),
                                    None), what="the dialog's refusal")
    click(button(message, "OK"))
    wait_for(lambda: find(dialog, role="text", name="File name:", showing=True), what="the dialog still open")
    key("Escape")
    app.gone("Save As")
    equal(read(target), rtf("kept"), "the read-only file")
    equal(names(document_windows(frame)), ["Новый "], "the caption after the refusal")


def test_size_list_closed_with_escape_changes_nothing(app):
    frame = app.frame()
    window = app.new_document(frame)
    edit = editor(window)
    type_text("word")
    expect(lambda: text_of(edit), "word", "the typed text")
    key("ctrl+a")
    before = text_attributes(edit, 1).get("size")
    size = wait_for(lambda: find(window, role="combo box", name="12"), what="the size box")
    for attempt in range(6):
        x, y, w, h = extents(size)
        mouse_to(x + w - 5, y + h // 2)   # the arrow
        xdotool("click", "1")
        wait_for(lambda: has_state(size, pyatspi.STATE_EXPANDED), what="the size list to open")
        key("Escape")
        wait_for(lambda: not has_state(size, pyatspi.STATE_EXPANDED), what="the size list to close")
        equal(size.name, "12", "the size box's text after Escape")
    equal(text_attributes(edit, 1).get("size"), before, "the word's size after the list was closed with Escape")
    focus(edit)
    key("ctrl+z")   # the typing is the last step: nothing was added after it
    expect(lambda: text_of(edit), "", "the text after one undo")


def test_a_binary_file_is_saved_through_save_as(app):
    folder = scratch_dir()
    original = b"\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1" + b"\x00" * 24 + b"Word text\x00\x01\x02"
    path = write(os.path.join(folder, "letter.doc"), original)
    frame = app.frame()
    window = open_file(app, frame, path)
    focus(editor(window))
    type_text("x")
    app.do_menu(frame, "Файл", "Сохранить")
    dialog = app.dialog("Save As")
    field = wait_for(lambda: find(dialog, role="text", name="File name:"), what="the file-name field")
    equal(text_of(field), "Новый текст.rtf", "the name Save As proposes")
    key("Escape")
    app.gone("Save As")
    equal(read(path), original, "the binary file after Save")
    equal(window.name, "letter.doc", "the window's caption")


def test_no_settings_files():
    """Open and Save As through the dialogs, then exit: nothing appears under
    a fresh HOME or XDG_CONFIG_HOME."""
    home = scratch_dir()
    config = scratch_dir()
    app = start(env={"HOME": home, "XDG_CONFIG_HOME": config})
    try:
        folder = scratch_dir()
        source = write(os.path.join(folder, "source.rtf"), rtf("source"))
        frame = app.frame()
        open_file(app, frame, source)
        app.do_menu(frame, "Файл", "Сохранить как...")
        app.file_dialog("Save As", os.path.join(folder, "copy.rtf"), "Save")
        expect(lambda: os.path.exists(os.path.join(folder, "copy.rtf")), True, "the saved copy")
        app.do_menu(frame, "Файл", "Выход")
        try:
            app.process.wait(20)
        except subprocess.TimeoutExpired:
            raise Failure("the program did not end") from None
        equal(app.process.returncode, 0, "the exit status")
    finally:
        app.quit()
    made = [os.path.relpath(os.path.join(d, f), home) for d, _, fs in os.walk(home) for f in fs
            if ".config" in os.path.relpath(d, home).split(os.sep)]
    equal(made, [], "files under HOME/.config")
    equal([f for _, _, fs in os.walk(config) for f in fs], [], "files under XDG_CONFIG_HOME")


if __name__ == "__main__":
    sys.exit(main(test_new_windows_step_down_and_tile_in_rows, test_cascade,
                  test_window_list_marks_only_the_active_window,
                  test_scroll_bars_reach_a_window_outside_the_client_area, test_russian_desktop,
                  test_font_dialog_applies_a_chosen_colour, test_save_dialog_refuses_a_read_only_file,
                  test_size_list_closed_with_escape_changes_nothing, test_a_binary_file_is_saved_through_save_as,
                  test_no_settings_files))
