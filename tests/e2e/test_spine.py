"""Start-up, the frame's menus, and a new document window."""

import os
import sys

from pelinor_e2e import (document_windows, editor, equal, expect, find, find_all, key, main,
                         menu_items, menus, names, screenshot, text_of, wait_for)


def test_start_up_and_a_new_window(app):
    frame = app.frame("Pelinor v.5.8")
    equal(names(menus(frame)), ["Файл", "Окно"], "frame menu bar at start-up")
    equal(names(menu_items(menus(frame)[0])), ["Новый", "Открыть", "Выход"], "frame File menu")
    equal(document_windows(frame), [], "document windows at start-up")

    app.do_menu(frame, "Файл", "Новый")
    wait_for(lambda: names(document_windows(frame)) == ["Новый "],
             what='one document window captioned "Новый "')
    wait_for(lambda: names(menus(frame)) == ["Файл", "Правка", "Текст", "Помощь", "Окно"],
             what="the merged menu bar")
    equal(names(menu_items(menus(frame)[0])),
          ["Новый", "Открыть...", "Закрыть", "Сохранить", "Сохранить как...", "Печать",
           "Настройка принтера...", "Выход"], "document File menu")

    # Real key presses go to the new window's editor.
    key("a", "b", "c")
    expect(lambda: text_of(editor(document_windows(frame)[0])), "abc", "the editor's text")
    if os.environ.get("PELINOR_E2E_SHOTS"):
        screenshot(os.path.join(os.environ["PELINOR_E2E_SHOTS"], "spine-new.png"))

    # Ctrl+F4 on the changed document asks; N answers No and the window goes.
    key("ctrl+F4")
    box = wait_for(lambda: find(app.accessible, name="Confirm", showing=True), what="the Confirm box")
    wait_for(lambda: find(box, name="Сохранить изменения в новом файле?"), what="the question")
    equal(names(find_all(box, role="push button")), ["Yes", "No", "Cancel"], "the answers")
    if os.environ.get("PELINOR_E2E_SHOTS"):
        screenshot(os.path.join(os.environ["PELINOR_E2E_SHOTS"], "spine-confirm.png"))
    key("n")
    wait_for(lambda: document_windows(frame) == [], what="the window to close")
    wait_for(lambda: names(menus(frame)) == ["Файл", "Окно"], what="the frame's own menu bar")


if __name__ == "__main__":
    sys.exit(main(test_start_up_and_a_new_window))
