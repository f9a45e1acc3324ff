// Menu bars that merge by group number, and the window list of an MDI frame.
//
// A window describes its menu bar as a MainMenu: top-level menus in order,
// each with a group number. The frame shows its own MainMenu, or its own
// merged with the active document window's, in one QMenuBar.
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class QMenu;
class QMenuBar;
class QWidget;

namespace platform {

// Gives each entry of `menu` that has no access key one, as the platform's
// menus do when they open: the first Latin letter or digit of its caption
// that no other entry of the menu uses. Entries with no such character stay
// without (Cyrillic letters are never chosen).
void assignAccessKeys(QMenu *menu);

// The menus of a MainMenu get their access keys (assignAccessKeys) each time
// they are about to show.
class MainMenu : public QObject {
    Q_OBJECT
public:
    explicit MainMenu(QWidget *owner);

    // A new top-level menu at the end of the bar; the menu belongs to the owner.
    QMenu *addMenu(const QString &title, int group);

    QList<QMenu *> menus() const { return m_menus; }
    static int group(const QMenu *menu);

private:
    QWidget *m_owner;
    QList<QMenu *> m_menus;
};

// Group by group in ascending order: where `child` has menus of a group they
// are taken in their own order and the frame's of that group dropped;
// otherwise the frame's are taken. Submenus are never mixed.
QList<QMenu *> mergeMenus(const QList<QMenu *> &frame, const QList<QMenu *> &child);

// Keeps `bar` showing the frame's menu merged with the last document window
// that became active. A window that loses activation keeps its menus in the
// bar until another one becomes active or it is destroyed.
class MenuMerger : public QObject {
    Q_OBJECT
public:
    MenuMerger(QMenuBar *bar, MainMenu *frameMenu);

    // `child` becomes active; null (no window active) changes nothing.
    void activate(MainMenu *child);
    MainMenu *merged() const { return m_child; }

private:
    void rebuild();

    QMenuBar *m_bar;
    MainMenu *m_frameMenu;
    QPointer<MainMenu> m_child;
};

} // namespace platform
