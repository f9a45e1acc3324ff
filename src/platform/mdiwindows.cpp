#include "platform/mdiwindows.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>

namespace platform {

namespace {

const char WindowListProperty[] = "pelinorWindowList";
const char WatchedProperty[] = "pelinorWindowListWatched";

void rebuildWindowList(QMenu *menu, QMdiArea *area)
{
    for (QAction *a : menu->actions()) {
        if (a->property(WindowListProperty).toBool()) {
            menu->removeAction(a);
            a->deleteLater();   // may be the entry whose choice got us here
        }
    }
    const QList<QMdiSubWindow *> windows = area->subWindowList();
    if (windows.isEmpty())
        return;
    menu->addSeparator()->setProperty(WindowListProperty, true);
    for (QMdiSubWindow *w : windows) {
        QAction *entry = menu->addAction(w->windowTitle());
        entry->setProperty(WindowListProperty, true);
        entry->setCheckable(true);
        entry->setChecked(w == area->activeSubWindow());
        QPointer<QMdiSubWindow> target(w);
        QObject::connect(entry, &QAction::triggered, area, [area, target] {
            if (target)
                area->setActiveSubWindow(target);
        });
    }
}

} // namespace

void attachWindowList(QMenu *menu, QMdiArea *area)
{
    auto rebuild = [menu, area] { rebuildWindowList(menu, area); };
    QObject::connect(menu, &QMenu::aboutToShow, menu, rebuild);
    // Every window is activated when it comes; from then on its caption and
    // its end keep the list current.
    QObject::connect(area, &QMdiArea::subWindowActivated, menu, [menu, rebuild](QMdiSubWindow *w) {
        if (w && !w->property(WatchedProperty).toBool()) {
            w->setProperty(WatchedProperty, true);
            QObject::connect(w, &QWidget::windowTitleChanged, menu, rebuild);
            QObject::connect(w, &QObject::destroyed, menu, rebuild, Qt::QueuedConnection);
        }
        rebuild();
    });
}

void arrangeIcons(QMdiArea *area)
{
    int x = 0;
    const int bottom = area->viewport()->height();
    for (QMdiSubWindow *w : area->subWindowList()) {
        if (!w->isMinimized())
            continue;
        w->move(x, bottom - w->height());
        x += w->width();
    }
}

} // namespace platform
