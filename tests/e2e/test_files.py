"""Documents and their files as a user meets them: open through the dialog,
edit, format, close with the question; the opened window ready for typing
however the dialog ended; new, save as; exit with changed documents, each
question over its own document."""

import os
import re
import sys

from pelinor_e2e import (Failure, button, caption_active, check, choose, click, close_menu, convert,
                         document_windows, editor, entry_name, equal, expect, extents, find, focus,
                         has_focus, hover, key, libreoffice_available, libreoffice_bold_words,
                         libreoffice_text, main, menu_items, names, open_menu, scratch_dir, screenshot,
                         selections, shots_dir, showing, status_text, text_attributes, text_of, type_text,
                         wait_for)


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)
    return path


def read(path):
    with open(path, "rb") as f:
        return f.read()


def bold_words(html):
    """The texts of the bold spans in Qt's HTML of a document."""
    return re.findall(r'<span style="[^"]*font-weight:\s*(?:[6-9]00|bold)[^"]*">([^<]*)</span>', html)


def is_bold(edit, offset):
    return text_attributes(edit, offset).get("weight") in ("bold", "700")


def test_typical_road(app):
    """Open a file through the dialog, type a word, make it bold, close the
    window, answer Yes: the file on disk is RTF with the word in bold."""
    folder = scratch_dir()
    path = write(os.path.join(folder, "road.rtf"),
                 rb"{\rtf1\ansi\deff0{\fonttbl{\f0 Arial;}}\f0 Hello}")
    frame = app.frame()
    app.do_menu(frame, "Файл", "Открыть")
    app.file_dialog("Open", path, "Open")
    window = wait_for(lambda: next(iter(document_windows(frame)), None), what="the opened window")
    equal(window.name, "road.rtf", "the opened window's caption")
    edit = editor(window)
    expect(lambda: text_of(edit).rstrip("\n"), "Hello", "the opened file's text")
    equal(status_text(window), "", "the status bar before any change")   # so typing is what writes it

    focus(edit)
    key("ctrl+End")
    type_text(" world")
    expect(lambda: text_of(edit).rstrip("\n"), "Hello world", "the text after typing")
    expect(lambda: status_text(window), "Редактируем текст", "the status bar after typing")
    key("shift+ctrl+Left")
    expect(lambda: selections(edit), [(6, 11)], 'the selection after Shift+Ctrl+Left')
    click(button(window, "Жирный шрифт"))
    expect(lambda: is_bold(edit, 7), True, '"world" in bold')
    check(not is_bold(edit, 2), '"Hello" became bold too')

    key("ctrl+F4")
    app.answer_confirm("Yes")
    wait_for(lambda: document_windows(frame) == [], what="the window to close")
    data = read(path)
    check(data.startswith(b"{\\rtf1"), "the saved file is not RTF: %r" % data[:40])
    equal(bold_words(convert(path, "html")), ["world"], "the bold text of the saved file")
    if not libreoffice_available():
        print("note: LibreOffice is not installed; the saved file was not read back with it")
        return
    equal(libreoffice_text(path).rstrip("\n"), "Hello world", "the saved file's text as LibreOffice reads it")
    equal(libreoffice_bold_words(path), ["world"], "the saved file's bold text as LibreOffice reads it")


def test_opened_window_takes_the_keys(app):
    """However the open dialog ends (Enter in the file-name field, a double
    click on the file, a click on Open), the opened window is the active one
    with its editor focused and the dialog's completion list gone: with no
    click into the window, every key typed arrives, and Ctrl+A selects."""
    folder = scratch_dir()
    frame = app.frame()
    for how in ("Return", "double click", "click"):
        name = "opened-%s.rtf" % how.replace(" ", "-")
        path = write(os.path.join(folder, name), rb"{\rtf1\ansi Hello}")
        before = len(document_windows(frame))
        app.do_menu(frame, "Файл", "Открыть..." if before else "Открыть")
        app.file_dialog("Open", path, "Open", how)
        window = wait_for(lambda: next((w for w in document_windows(frame) if w.name == name), None),
                          what="the window of %s (%s)" % (name, how))
        edit = editor(window)
        expect(lambda: text_of(edit).rstrip("\n"), "Hello", "the opened file's text (%s)" % how)
        wait_for(lambda: has_focus(edit), what="the opened editor's focus (%s)" % how)
        equal([w.name for w in app.windows() if w.getRoleName() != "frame" and showing(w)], [],
              "windows left on the screen by the dialog (%s)" % how)
        key("ctrl+End")
        type_text("QQQ")
        expect(lambda: text_of(edit).rstrip("\n"), "HelloQQQ", "the text typed after Open (%s)" % how)
        key("ctrl+a")
        expect(lambda: selections(edit), [(0, len(text_of(edit)))], "Ctrl+A after Open (%s)" % how)


def test_open_error_is_shown(app):
    """A name that does not exist, typed into the open dialog: the error box
    says so, OK closes it, and the program goes on (a new document opens)."""
    path = os.path.join(scratch_dir(), "nothing here.rtf")
    frame = app.frame()
    app.do_menu(frame, "Файл", "Открыть")
    app.file_dialog("Open", path, "Open")
    box = app.dialog("Pelinor 6.0")
    wait_for(lambda: find(box, name="Cannot open file %s." % path), what="the error text")
    click(button(box, "OK"))
    app.gone("Pelinor 6.0")
    app.new_document(frame)


def test_new_then_save_as(app):
    """Save As on a new document proposes the default name; afterwards the
    caption is the bare file name and Save writes without a dialog."""
    folder = scratch_dir()
    path = os.path.join(folder, "letter.rtf")
    frame = app.frame()
    window = app.new_document(frame)
    equal(window.name, "Новый ", "a new window's caption")
    type_text("first")
    app.do_menu(frame, "Файл", "Сохранить как...")
    dialog = app.dialog("Save As")
    field = wait_for(lambda: find(dialog, role="text", name="File name:"), what="the file-name field")
    equal(text_of(field), "Новый текст.rtf", "the name Save As proposes")
    app.file_dialog("Save As", path, "Save")
    expect(lambda: names(document_windows(frame)), ["letter.rtf"], "the caption after Save As")
    equal(convert(path).rstrip("\n"), "first", "the saved text")

    focus(editor(window))
    key("ctrl+End")
    type_text(" and second")
    expect(lambda: text_of(editor(window)).rstrip("\n"), "first and second", "the text after typing")
    app.do_menu(frame, "Файл", "Сохранить")
    expect(lambda: convert(path).rstrip("\n"), "first and second", "the file after Save")
    check(app.showing_window("Save As") is None, "Save on a named document showed the dialog")
    equal(names(document_windows(frame)), ["letter.rtf"], "the caption after Save")


def rtf(*paragraphs):
    """A small RTF document in Windows-1251; paragraphs are (format, text)."""
    def encode(text):
        return "".join(c if ord(c) < 128 else "\\'%02x" % c.encode("cp1251")[0] for c in text)
    body = "".join("{\\pard%s %s\\par}" % (fmt, encode(text)) for fmt, text in paragraphs)
    return ("{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset204 DejaVu Sans;}}"
            "{\\colortbl;\\red0\\green0\\blue128;\\red160\\green0\\blue0;}\\f0\\fs22 %s}" % body).encode("ascii")


def test_two_documents_tiled(app):
    """Two files opened through the dialog are listed in "Окно"; its
    "Развернуть" tiles them one above the other."""
    folder = scratch_dir()
    letter = write(os.path.join(folder, "letter.rtf"), rtf(
        ("\\qc\\b\\fs32\\cf1", "Письмо другу"),
        ("", "Здравствуй! Пишу тебе из нового редактора."),
        ("\\i", "Он открывает и сохраняет RTF, печатает и вставляет символы \u00a9 \u00b1 \u00a7."),
        ("\\b\\cf2", "До встречи!")))
    notes = write(os.path.join(folder, "notes.rtf"), rtf(
        ("\\b\\fs28", "Заметки"),
        ("\\ul", "Купить:"),
        ("", "\u2022 хлеб"), ("", "\u2022 молоко"), ("", "\u2022 чай"),
        ("\\qr\\i", "понедельник")))
    frame = app.frame()
    app.resize(frame.name, 1240, 760)               # room for both toolbars side by side
    expect(lambda: extents(frame)[2:], (1240, 760), "the frame's size")
    app.do_menu(frame, "Файл", "Открыть")          # the frame's own File menu
    app.file_dialog("Open", letter, "Open")
    app.do_menu(frame, "Файл", "Открыть...")       # the document window's
    app.file_dialog("Open", notes, "Open")
    expect(lambda: names(document_windows(frame)), ["letter.rtf", "notes.rtf"], "the document windows")
    node = open_menu(frame, "Окно")
    expect(lambda: [entry_name(i) for i in menu_items(node)][3:], ["letter.rtf", "notes.rtf"],
           "the window list")
    choose(node, "Развернуть")
    expect(lambda: overlap(*(extents(w) for w in document_windows(frame))), False,
           "the tiled windows overlapping")
    if shots_dir():
        hover(frame)
        screenshot(os.path.join(shots_dir(), "two-documents.png"), frame)


def overlap(a, b):
    ax, ay, aw, ah = a
    bx, by, bw, bh = b
    return ax < bx + bw and bx < ax + aw and ay < by + bh and by < ay + ah


def two_changed_documents(app, frame):
    app.new_document(frame)
    type_text("one")
    expect(lambda: text_of(editor(document_windows(frame)[0])), "one", "the first document's text")
    app.new_document(frame)
    type_text("two")
    expect(lambda: text_of(editor(document_windows(frame)[1])), "two", "the second document's text")


def test_exit_with_two_changed_documents(app):
    """Exit asks the active document first; Cancel keeps the program running
    without asking the other; No goes on to the other, whose Yes saves it."""
    frame = app.frame()
    two_changed_documents(app, frame)

    app.do_menu(frame, "Файл", "Выход")
    app.answer_confirm("Cancel")
    # The program goes on: its menus open again, and nobody asks about "one".
    close_menu(open_menu(frame, "Файл"))
    check(app.showing_window("Confirm") is None, "the other document was asked after Cancel")
    equal(len(document_windows(frame)), 2, "document windows after Cancel")

    path = os.path.join(scratch_dir(), "one.rtf")
    app.do_menu(frame, "Файл", "Выход")
    app.answer_confirm("No")            # "two", the active window
    app.answer_confirm("Yes")           # "one": never saved, so Save As
    app.file_dialog("Save As", path, "Save")
    try:
        app.process.wait(20)
    except Exception:
        raise Failure("the program did not end after the last answer")
    equal(app.process.returncode, 0, "the program's exit status")
    equal(convert(path).rstrip("\n"), "one", "the document saved on the way out")


def test_each_exit_question_over_its_document(app):
    """Three changed documents and, active, an unchanged one: Exit asks about
    each changed one, most recently active first, with that window brought
    forward and made active while its question is up."""
    frame = app.frame()
    for word in ("one", "two", "three"):
        app.new_document(frame)
        type_text(word)
        expect(lambda: text_of(editor(document_windows(frame)[-1])), word, "the text of %r" % word)
    app.new_document(frame)   # unchanged, active at the Exit: it asks nothing
    windows = document_windows(frame)
    app.do_menu(frame, "Файл", "Выход")
    for asked in (2, 1, 0):
        app.dialog("Confirm")
        expect(lambda: [caption_active(w) for w in windows], [i == asked for i in range(4)],
               "the active document window at the question about %r" % text_of(editor(windows[asked])))
        app.answer_confirm("No")
    try:
        app.process.wait(20)
    except Exception:
        raise Failure("the program did not end after the last answer")


if __name__ == "__main__":
    sys.exit(main(test_typical_road, test_opened_window_takes_the_keys, test_open_error_is_shown,
                  test_new_then_save_as, test_two_documents_tiled, test_exit_with_two_changed_documents,
                  test_each_exit_question_over_its_document))
