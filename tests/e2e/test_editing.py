"""The Edit menu's states and keys, and the Text menu's marks, as a user
sees them in a document window."""

import sys

import pyatspi

from pelinor_e2e import (button, checked, choose, click, close_menu, editor, enabled, entry_name,
                         equal, expect, extents, find, find_all, focus, has_state, key, main,
                         menu_items, open_menu, selections, showing, text_attributes, text_of,
                         type_text, wait_for)

EDIT_ENTRIES = ["Вырезать", "Копировать", "Вставить", "Удалить", "Выбрать всё"]
SHORTCUTS = ["Ctrl+X", "Ctrl+C", "Ctrl+V", "Ctrl+D", "Ctrl+A"]
TEXT_ENTRIES = ["Cлева", "Справа", "По цетру", "Вдавленый текст", "Шрифт..."]   # "Cлева" with a Latin C




def typed(window, text):
    type_text(text)
    expect(lambda: text_of(editor(window)), text, "the typed text")


def edit_states(frame):
    """Opens "Правка" and reads each entry's enabled state."""
    node = open_menu(frame, "Правка")
    items = menu_items(node)
    equal([i.name for i in items], ["%s\t%s" % e for e in zip(EDIT_ENTRIES, SHORTCUTS)],
          "the Edit menu's entries with their shortcut texts")
    states = {entry_name(i): enabled(i) for i in items}
    close_menu(node)
    return states


def test_edit_menu_follows_the_selection(app):
    frame = app.frame()
    window = app.new_document(frame)
    typed(window, "abc")
    equal(edit_states(frame),
          {"Вырезать": False, "Копировать": False, "Вставить": False, "Удалить": False, "Выбрать всё": True},
          "Edit menu with no selection and an empty clipboard")
    focus(editor(window))
    key("shift+Left", "shift+Left")
    expect(lambda: selections(editor(window)), [(1, 3)], "the selection")
    equal(edit_states(frame),
          {"Вырезать": True, "Копировать": True, "Вставить": False, "Удалить": True, "Выбрать всё": True},
          "Edit menu with a selection")
    focus(editor(window))
    key("ctrl+c")
    equal(edit_states(frame)["Вставить"], True, "Paste with text on the clipboard")


def test_clipboard_keys(app):
    frame = app.frame()
    window = app.new_document(frame)
    edit = editor(window)
    typed(window, "abc")
    key("ctrl+a")
    expect(lambda: selections(edit), [(0, 3)], "the selection after Ctrl+A")
    key("ctrl+c", "End", "ctrl+v")
    expect(lambda: text_of(edit), "abcabc", "the text after Ctrl+C, End, Ctrl+V")
    key("ctrl+a", "ctrl+x")
    expect(lambda: text_of(edit), "", "the text after Ctrl+A, Ctrl+X")
    key("ctrl+v", "ctrl+v")
    expect(lambda: text_of(edit), "abcabcabcabc", "the text after Ctrl+V twice")
    key("shift+Home", "ctrl+d")
    expect(lambda: text_of(edit), "", "the text after Shift+Home, Ctrl+D")


def test_keys_with_the_focus_in_the_size_box(app):
    """Tab leads from the editor to the colour box and the size box; there
    Ctrl+C still copies the editor's selection and Del edits the box."""
    frame = app.frame()
    window = app.new_document(frame)
    edit = editor(window)
    typed(window, "abc")
    key("ctrl+a", "Tab")
    colours = wait_for(lambda: find(window, role="combo box", name="clBlack"), what="the colour box")
    expect(lambda: has_state(colours, pyatspi.STATE_FOCUSED), True, "the colour box's focus after Tab")
    key("Tab")
    size = wait_for(lambda: find(window, role="combo box", name="12"), what="the size box")
    expect(lambda: has_state(size, pyatspi.STATE_FOCUSED), True, "the size box's focus after a second Tab")
    expect(lambda: text_of(edit), "abc", "the editor's text after Tab (Tab types nothing)")
    key("ctrl+c", "End", "Delete")   # Del in the box: nothing after the caret, the text stays "12"
    key("shift+Tab", "shift+Tab")
    expect(lambda: has_state(edit, pyatspi.STATE_FOCUSED), True, "the editor's focus after Shift+Tab twice")
    key("End", "ctrl+v")
    expect(lambda: text_of(edit), "abcabc", "the editor's text after Ctrl+C in the size box and Ctrl+V")
    equal(size.name, "12", "the size box's text")


def text_marks(frame):
    """Opens "Текст" and reads the check marks of its entries."""
    node = open_menu(frame, "Текст")
    items = menu_items(node)
    equal([entry_name(i) for i in items], TEXT_ENTRIES, "the Text menu's entries")
    marks = {entry_name(i): checked(i) for i in items[:4]}
    return node, marks


def horizontal_scroll_bar_showing(edit):
    return any(showing(b) and extents(b)[2] > extents(b)[3] for b in find_all(edit, role="scroll bar"))


def test_text_menu_marks(app):
    frame = app.frame()
    window = app.new_document(frame)
    typed(window, "ab cd ef ")
    for _ in range(5):                       # one line several times the editor's width
        key("ctrl+a", "ctrl+c", "End", "ctrl+v")
    line = "ab cd ef " * 32
    expect(lambda: text_of(editor(window)), line, "the long line")
    equal(horizontal_scroll_bar_showing(editor(window)), False, "a horizontal scroll bar while wrapping")
    node, marks = text_marks(frame)
    equal(marks, {"Cлева": True, "Справа": False, "По цетру": False, "Вдавленый текст": True},
          "the Text menu's marks at first")
    choose(node, "Справа")
    expect(lambda: text_attributes(editor(window), 0).get("justification"), "right",
           "the paragraph's alignment after Справа")
    node, marks = text_marks(frame)
    equal(marks, {"Cлева": False, "Справа": True, "По цетру": False, "Вдавленый текст": True},
          "the marks after Справа")
    choose(node, "Вдавленый текст")
    expect(lambda: horizontal_scroll_bar_showing(editor(window)), True,
           "a horizontal scroll bar with word wrap off")
    node, marks = text_marks(frame)
    equal(marks["Вдавленый текст"], False, "the word-wrap mark after choosing it")
    choose(node, "Вдавленый текст")
    expect(lambda: horizontal_scroll_bar_showing(editor(window)), False,
           "a horizontal scroll bar with word wrap on again")
    node, marks = text_marks(frame)
    equal(marks["Вдавленый текст"], True, "the word-wrap mark after choosing it again")
    close_menu(node)
    expect(lambda: text_of(editor(window)), line, "the text after switching word wrap")
    expect(lambda: has_state(editor(window), pyatspi.STATE_FOCUSED), True,
           "the editor's keyboard focus after switching word wrap")

    # The alignment toolbar aligns without touching the marks.
    click(button(window, "Шрифт по центру"))
    expect(lambda: text_attributes(editor(window), 0).get("justification"), "center",
           "the paragraph's alignment after the centre button")
    node, marks = text_marks(frame)
    equal(marks, {"Cлева": False, "Справа": True, "По цетру": False, "Вдавленый текст": True},
          "the marks after the centre button")
    close_menu(node)

    # Another window has marks of its own.
    app.new_document(frame)
    node, marks = text_marks(frame)
    equal(marks, {"Cлева": True, "Справа": False, "По цетру": False, "Вдавленый текст": True},
          "a second window's marks")
    close_menu(node)


if __name__ == "__main__":
    sys.exit(main(test_edit_menu_follows_the_selection, test_clipboard_keys,
                  test_keys_with_the_focus_in_the_size_box, test_text_menu_marks))
