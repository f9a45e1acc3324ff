"""The toolbars, status texts, tooltips and symbol panel of a document
window, and the About window, seen after real mouse moves and clicks."""

import sys

from pelinor_e2e import (alive_and_showing, button, check, click, do_action, document_windows,
                         editor, equal, expect, extents, find_all, focus, hover, key, main,
                         status_text, text_of, type_text, wait_for)


def test_status_texts(app):
    frame = app.frame()
    window = app.new_document(frame)
    equal(status_text(window), "", "a new window's status bar")
    hover(button(window, "Сохранить"))
    expect(lambda: status_text(window), "Сохранить", "the status bar over the save button")
    hover(editor(window))              # away from the toolbars
    expect(lambda: status_text(window), "Сохранить", "the status bar after leaving the toolbar")
    hover(button(window, "Открыть..."))
    expect(lambda: status_text(window), "Открыть документ", "the status bar over the open button")
    focus(editor(window))
    type_text("x")
    expect(lambda: status_text(window), "Редактируем текст", "the status bar after typing")


def test_tooltips(app):
    frame = app.frame()
    window = app.new_document(frame)
    save, open_ = button(window, "Сохранить"), button(window, "Открыть...")
    equal(save.description, "", "the save button's tooltip text")
    equal(open_.description, "Открыть...", "the open button's tooltip text")

    # Resting on the save button (well past the half second a tooltip takes)
    # shows none; resting on the open button shows "Открыть...".
    hover(save)
    expect(lambda: status_text(window), "Сохранить", "the status bar over the save button")
    check(not wait_for_tooltip(app, seconds=1.5), "a tooltip showed over the save button")
    hover(open_)
    expect(lambda: app.tooltip(), "Открыть...", "the tooltip over the open button")


def wait_for_tooltip(app, seconds):
    try:
        return wait_for(app.tooltip, timeout=seconds, what="a tooltip")
    except AssertionError:
        return None


def test_symbol_buttons(app):
    frame = app.frame()
    window = app.new_document(frame)
    edit = editor(window)
    do_action(button(window, "(\u0421)"))            # "(С)" with a Cyrillic Es
    expect(lambda: text_of(edit), "\u00a9\n", "the text after (С)")
    click(button(window, ":)"))
    expect(lambda: text_of(edit), "\u00a9\n:)\n", "the text after (С) and a click on :)")
    expect(lambda: status_text(window), "Редактируем текст", "the status bar after a symbol")


def test_every_button_has_a_name(app):
    """A screen reader names every button of a document window (its hint,
    else its status text, else its caption)."""
    frame = app.frame()
    window = app.new_document(frame)
    buttons = find_all(window, role="push button")
    check(len(buttons) > 3, "the document window shows only %d buttons" % len(buttons))
    named = [b.name for b in buttons]
    unnamed = [i for i, name in enumerate(named) if not name]
    check(not unnamed, "buttons without an accessible name, after %r"
          % [named[i - 1] if i else None for i in unnamed])


def test_about_window(app):
    frame = app.frame()
    app.new_document(frame)             # the Help menu comes with a document window
    # The window shows at the same place on the screen wherever the frame is.
    app.move("Pelinor v.5.8", 300, 200)
    expect(lambda: extents(frame)[:2], (300, 200), "the frame's place after moving it")
    for close_with in ("click", "Return"):
        app.do_menu(frame, "Помощь", "О программе")
        about = app.dialog("About")
        # The place is the window's outer corner: the window manager's frame
        # included.
        equal(app.frame_place("About", about), (204, 128), "the About window's place on the screen")
        labels = [c.name for c in find_all(about, role="label")]
        check("О Pelinor 6" in labels, "the About window's title line is missing: %r" % labels)
        close = button(about, "Выход")
        if close_with == "click":
            click(close)
        else:
            key("Return")
        wait_for(lambda: not alive_and_showing(about), what="the About window to close (%s)" % close_with)
    check(app.showing_window("About") is None, "the About window is still up")
    equal(len(document_windows(frame)), 1, "document windows after the About window")


if __name__ == "__main__":
    sys.exit(main(test_status_texts, test_tooltips, test_symbol_buttons, test_every_button_has_a_name,
                  test_about_window))
