// Keyboard routing of a document window. A key pressed while the focus is
// inside the window is offered, in this order, to
//   1. the window's action list: the first action whose key matches and that
//      is enabled at this moment runs and takes the key; an action marked as
//      needing a text control declines unless the focused widget is a
//      QTextEdit, and then acts on that widget;
//   2. the menu bar (the merged one of the frame): the first entry whose
//      shortcut matches takes the key. Its top-level menu's aboutToShow is
//      emitted first, so that the menu's enabling handler has run when the
//      entry is judged; a disabled entry takes the key and does nothing;
//   3. the focused widget, as usual.
// While a modal window other than this one is up, nothing is routed.
//
// How it fits Qt's own shortcut handling: the router is an event filter on
// the application. Qt first sends a ShortcutOverride event to the focus
// widget; for a key the router may take (an action or a menu entry matches)
// the router accepts it, which keeps Qt's shortcut map out of the way, and Qt
// then delivers the key as a KeyPress, which the router sees before the
// focused widget does. Menu entries should carry their shortcut only as
// display text after a tab ("Выре&зать\tCtrl+X"), not as a live shortcut;
// an entry that does have a live QAction::shortcut() is matched by it too,
// and since the router accepts the override Qt's shortcut map never fires it
// behind the router's back. With a non-Latin keyboard layout Qt's X11 plugin
// reports Ctrl+letter keys by their Latin letter, so Ctrl+X works in the
// Russian layout too.
//
// Only keys delivered first to the focus widget are routed (the propagation
// of an ignored key to the parents is not routed again).
#pragma once

#include <QKeySequence>
#include <QObject>
#include <QString>
#include <functional>
#include <vector>

class QAction;
class QMenu;
class QMenuBar;
class QTextEdit;
class QWidget;

namespace platform {

class KeyRouter : public QObject {
    Q_OBJECT
public:
    using Predicate = std::function<bool(QWidget *focus)>;
    using Command = std::function<void(QWidget *focus)>;

    // Routes the keys pressed while the focus is in `window` (or is `window`).
    // The router is a child of `window`.
    explicit KeyRouter(QWidget *window);
    ~KeyRouter() override;

    // Appends an action to the list. `enabled` is asked when the key is
    // pressed; `trigger` runs when enabled, through runCommand (command.h),
    // which shows the error it raises. With requiresTextFocus both get
    // the focused QTextEdit (as QWidget) and the action declines for any
    // other focus widget.
    void addAction(const QKeySequence &key, const QString &name, Predicate enabled,
                   Command trigger, bool requiresTextFocus);

    // Where the menu bar is looked up at key time (the frame's bar changes
    // with every merge). Top-level menus whose action is hidden are skipped.
    void setMenuBar(std::function<QMenuBar *()> menuBar);

    // Offers a key as if pressed with the focus in `focus`; true when the
    // action list or the menu bar took it.
    bool route(QKeyCombination key, QWidget *focus);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Action {
        QKeySequence key;
        QString name;
        Predicate enabled;
        Command trigger;
        bool requiresTextFocus;
    };

    bool routes(QObject *receiver) const;
    bool mayTake(QKeyCombination key) const;
    QAction *menuEntry(QKeyCombination key, QMenu **topLevel) const;

    QWidget *m_window;
    std::vector<Action> m_actions;
    std::function<QMenuBar *()> m_menuBar;
};

// The QTextEdit that `focus` is, or nullptr.
QTextEdit *textEditOf(QWidget *focus);

// The key a menu entry answers to: its live shortcut, else the text after the
// tab of its caption read as "Ctrl+X", "Del", ...
QKeySequence menuShortcut(const QAction *entry);

// Deletes the selection of `edit` without touching the clipboard (one undo
// step; nothing without a selection).
void deleteSelection(QTextEdit *edit);

// The standard actions of a document window's action list, in list order:
// FileOpen1 Ctrl+O (runs `openDocument`; left out when it is empty),
// EditDelete1 Del, EditPaste1 Ctrl+V, EditSelectAll1 Ctrl+A, EditCopy1 Ctrl+C,
// EditCut1 Ctrl+X. The edit actions act on the focused text control and are
// enabled at key time: cut, copy and delete with a non-empty selection, paste
// with plain text on the clipboard, select all with non-empty text.
void addStandardActions(KeyRouter &router, std::function<void()> openDocument);

} // namespace platform
