#include "platform/keyrouter.h"

#include "platform/clipboard.h"
#include "platform/command.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

namespace platform {

namespace {

QKeyCombination combinationOf(const QKeyEvent *event)
{
    const Qt::KeyboardModifiers modifiers =
        event->modifiers() & ~(Qt::KeypadModifier | Qt::GroupSwitchModifier);
    return QKeyCombination(modifiers, Qt::Key(event->key()));
}

bool isModifierOnly(int key)
{
    return key == Qt::Key_Control || key == Qt::Key_Shift || key == Qt::Key_Alt
        || key == Qt::Key_Meta || key == Qt::Key_AltGr || key == Qt::Key_unknown || key == 0;
}

bool matches(const QKeySequence &sequence, QKeyCombination key)
{
    return sequence.count() == 1 && sequence[0] == key;
}

QAction *findEntry(const QMenu *menu, QKeyCombination key)
{
    for (QAction *entry : menu->actions()) {
        if (entry->isSeparator())
            continue;
        if (const QMenu *sub = entry->menu()) {
            if (QAction *found = findEntry(sub, key))
                return found;
        } else if (matches(menuShortcut(entry), key)) {
            return entry;
        }
    }
    return nullptr;
}

} // namespace

KeyRouter::KeyRouter(QWidget *window) : QObject(window), m_window(window)
{
    qApp->installEventFilter(this);
}

KeyRouter::~KeyRouter()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

void KeyRouter::addAction(const QKeySequence &key, const QString &name, Predicate enabled,
                          Command trigger, bool requiresTextFocus)
{
    m_actions.push_back({key, name, std::move(enabled), std::move(trigger), requiresTextFocus});
}

void KeyRouter::setMenuBar(std::function<QMenuBar *()> menuBar)
{
    m_menuBar = std::move(menuBar);
}

QAction *KeyRouter::menuEntry(QKeyCombination key, QMenu **topLevel) const
{
    QMenuBar *bar = m_menuBar ? m_menuBar() : nullptr;
    if (!bar)
        return nullptr;
    for (QAction *item : bar->actions()) {
        QMenu *menu = item->menu();
        if (!menu || !item->isVisible())
            continue;
        if (QAction *entry = findEntry(menu, key)) {
            *topLevel = menu;
            return entry;
        }
    }
    return nullptr;
}

bool KeyRouter::route(QKeyCombination key, QWidget *focus)
{
    for (const Action &action : m_actions) {
        if (!matches(action.key, key))
            continue;
        if (action.requiresTextFocus && !textEditOf(focus))
            continue;
        if (action.enabled && !action.enabled(focus))
            continue;
        if (action.trigger)   // the key is taken whatever the command does
            runCommand([&] { action.trigger(focus); });
        return true;
    }
    QMenu *menu = nullptr;
    if (QAction *entry = menuEntry(key, &menu)) {
        emit menu->aboutToShow();   // the menu's enabling handler runs first
        if (entry->isEnabled())
            entry->trigger();
        return true;
    }
    return false;
}

bool KeyRouter::mayTake(QKeyCombination key) const
{
    for (const Action &action : m_actions) {
        if (matches(action.key, key))
            return true;
    }
    QMenu *menu = nullptr;
    return menuEntry(key, &menu) != nullptr;
}

bool KeyRouter::routes(QObject *receiver) const
{
    QWidget *focus = QApplication::focusWidget();
    if (!focus || receiver != focus)
        return false;
    if (focus != m_window && !m_window->isAncestorOf(focus))
        return false;
    QWidget *modal = QApplication::activeModalWidget();
    return !modal || modal == m_window->window();
}

bool KeyRouter::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride)
        return false;
    auto *keyEvent = static_cast<QKeyEvent *>(event);
    if (isModifierOnly(keyEvent->key()) || !routes(watched))
        return false;
    const QKeyCombination key = combinationOf(keyEvent);
    if (type == QEvent::ShortcutOverride) {
        if (!mayTake(key))
            return false;
        event->accept();   // keep Qt's shortcut map out: the key comes to us as a KeyPress
        return true;
    }
    if (!route(key, static_cast<QWidget *>(watched)))
        return false;
    event->accept();
    return true;
}

QTextEdit *textEditOf(QWidget *focus)
{
    return qobject_cast<QTextEdit *>(focus);
}

QKeySequence menuShortcut(const QAction *entry)
{
    if (!entry->shortcut().isEmpty())
        return entry->shortcut();
    const QString text = entry->text();
    const qsizetype tab = text.indexOf(QLatin1Char('\t'));
    if (tab < 0)
        return {};
    return QKeySequence::fromString(text.mid(tab + 1), QKeySequence::PortableText);
}

void deleteSelection(QTextEdit *edit)
{
    QTextCursor cursor = edit->textCursor();
    if (!cursor.hasSelection())
        return;
    cursor.removeSelectedText();
    edit->setTextCursor(cursor);
}

void addStandardActions(KeyRouter &router, std::function<void()> openDocument)
{
    auto edit = [](QWidget *focus) { return textEditOf(focus); };
    auto hasSelection = [edit](QWidget *focus) { return edit(focus)->textCursor().hasSelection(); };

    if (openDocument) {
        router.addAction(QKeySequence(Qt::CTRL | Qt::Key_O), QStringLiteral("FileOpen1"),
                         nullptr, [openDocument](QWidget *) { openDocument(); }, false);
    }
    router.addAction(QKeySequence(Qt::Key_Delete), QStringLiteral("EditDelete1"), hasSelection,
                     [edit](QWidget *focus) { deleteSelection(edit(focus)); }, true);
    router.addAction(QKeySequence(Qt::CTRL | Qt::Key_V), QStringLiteral("EditPaste1"),
                     [](QWidget *) { return clipboardHasPlainText(); },
                     [edit](QWidget *focus) { edit(focus)->paste(); }, true);
    router.addAction(QKeySequence(Qt::CTRL | Qt::Key_A), QStringLiteral("EditSelectAll1"),
                     [edit](QWidget *focus) { return !edit(focus)->document()->isEmpty(); },
                     [edit](QWidget *focus) { edit(focus)->selectAll(); }, true);
    router.addAction(QKeySequence(Qt::CTRL | Qt::Key_C), QStringLiteral("EditCopy1"), hasSelection,
                     [edit](QWidget *focus) { edit(focus)->copy(); }, true);
    router.addAction(QKeySequence(Qt::CTRL | Qt::Key_X), QStringLiteral("EditCut1"), hasSelection,
                     [edit](QWidget *focus) { edit(focus)->cut(); }, true);
}

} // namespace platform
