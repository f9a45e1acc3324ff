"""Documents LibreOffice wrote, opened through the dialog as a user opens
them: a report with headings and a multi-level list, whose text is the
paragraphs' own (the labels are drawn, not text), and a table with merged
cells and a picture. The windows show them as a user would see them."""

import os
import shutil
import sys

from pelinor_e2e import (choose, editor, equal, expect, extents, main, open_file, open_menu, scratch_dir,
                         screenshot, shots_dir, text_of)

DATA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data")


def open_copy(app, source, width, height):
    """A copy of the fixture `source` opened in a frame of that size: the
    frame and the document window."""
    path = os.path.join(scratch_dir(), os.path.basename(source))
    shutil.copy(os.path.join(DATA, source), path)
    frame = app.frame()
    app.resize(frame.name, width, height)
    expect(lambda: extents(frame)[2:], (width, height), "the frame's size")
    window = open_file(app, frame, path)
    equal(window.name, os.path.basename(source), "the opened window's caption")
    return frame, window


def test_libreoffice_report(app):
    frame, window = open_copy(app, "lists-report.rtf", 820, 700)
    text = text_of(editor(window))
    expect(lambda: text_of(editor(window)).split("\n")[3:6],
           ["Preparation", "Gather the figures", "Check them with the teams"], "the first items' text")
    equal("1.1." in text or "(iv)" in text, False, "labels in the document's text")
    choose(open_menu(frame, "Окно"), "Развернуть")   # the one window fills the frame
    if shots_dir():
        screenshot(os.path.join(shots_dir(), "lists-pelinor.png"), window)


def test_libreoffice_table(app):
    frame, window = open_copy(app, "fidelity/lo-table.rtf", 820, 520)
    # The cells in reading order (Qt's accessible text marks each cell with
    # U+FDD0): the merged header, then its two halves.
    expect(lambda: text_of(editor(window)).split("\n")[0].split("\ufdd0")[:5],
           ["Расходы на поездку по дням:", "Статья", "Сумма, руб.", "Понедельник", "Вторник"], "the table's first cells")
    choose(open_menu(frame, "Окно"), "Развернуть")
    if shots_dir():
        screenshot(os.path.join(shots_dir(), "table-pelinor.png"), window)


if __name__ == "__main__":
    sys.exit(main(test_libreoffice_report, test_libreoffice_table))
