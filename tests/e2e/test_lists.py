"""Documents LibreOffice wrote, opened through the dialog as a user opens
them: a report with headings and a multi-level list, whose text is the
paragraphs' own (the labels are drawn, not text), and a table with merged
cells and a picture. The windows show them as a user would see them."""

import os
import shutil
import sys

from pelinor_e2e import (choose, document_windows, editor, equal, expect, extents, main, open_menu,
                         scratch_dir, screenshot, shots_dir, text_of, wait_for)

DATA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data")


def test_libreoffice_report(app):
    path = os.path.join(scratch_dir(), "lists-report.rtf")
    shutil.copy(os.path.join(DATA, "lists-report.rtf"), path)
    frame = app.frame()
    app.resize(frame.name, 820, 700)
    expect(lambda: extents(frame)[2:], (820, 700), "the frame's size")
    app.do_menu(frame, "Файл", "Открыть")
    app.file_dialog("Open", path, "Open")
    window = wait_for(lambda: next(iter(document_windows(frame)), None), what="the opened window")
    equal(window.name, "lists-report.rtf", "the opened window's caption")
    text = text_of(editor(window))
    expect(lambda: text_of(editor(window)).split("\n")[3:6],
           ["Preparation", "Gather the figures", "Check them with the teams"], "the first items' text")
    equal("1.1." in text or "(iv)" in text, False, "labels in the document's text")
    choose(open_menu(frame, "Окно"), "Развернуть")   # the one window fills the frame
    if shots_dir():
        screenshot(os.path.join(shots_dir(), "lists-pelinor.png"), window)


def test_libreoffice_table(app):
    path = os.path.join(scratch_dir(), "lo-table.rtf")
    shutil.copy(os.path.join(DATA, "fidelity", "lo-table.rtf"), path)
    frame = app.frame()
    app.resize(frame.name, 820, 520)
    expect(lambda: extents(frame)[2:], (820, 520), "the frame's size")
    app.do_menu(frame, "Файл", "Открыть")
    app.file_dialog("Open", path, "Open")
    window = wait_for(lambda: next(iter(document_windows(frame)), None), what="the opened window")
    equal(window.name, "lo-table.rtf", "the opened window's caption")
    # The cells in reading order (Qt's accessible text marks each cell with
    # U+FDD0): the merged header, then its two halves.
    expect(lambda: text_of(editor(window)).split("\n")[0].split("\ufdd0")[:5],
           ["Расходы на поездку по дням:", "Статья", "Сумма, руб.", "Понедельник", "Вторник"], "the table's first cells")
    choose(open_menu(frame, "Окно"), "Развернуть")
    if shots_dir():
        screenshot(os.path.join(shots_dir(), "table-pelinor.png"), window)


if __name__ == "__main__":
    sys.exit(main(test_libreoffice_report, test_libreoffice_table))
