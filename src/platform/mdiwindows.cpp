#include "platform/mdiwindows.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QStyle>
#include <QStyleOptionTitleBar>

#include <algorithm>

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
        // Only the active entry is checkable: a checkable entry that is not
        // checked is drawn with an empty box.
        const bool active = w == area->activeSubWindow();
        entry->setCheckable(active);
        entry->setChecked(active);
        QPointer<QMdiSubWindow> target(w);
        QObject::connect(entry, &QAction::triggered, area, [area, target] {
            if (target)
                area->setActiveSubWindow(target);
        });
    }
}

int captionHeight(const QMdiSubWindow *window)
{
    QStyleOptionTitleBar option;
    option.initFrom(window);
    option.titleBarFlags = window->windowFlags();
    return window->style()->pixelMetric(QStyle::PM_TitleBarHeight, &option, window);
}

QList<QMdiSubWindow *> windowsIn(const QMdiArea *area, bool minimised)
{
    QList<QMdiSubWindow *> out;
    for (QMdiSubWindow *w : area->subWindowList(QMdiArea::CreationOrder))
        if (!w->isHidden() && w->isMinimized() == minimised)
            out.append(w);
    return out;
}

void tileOnce(QMdiArea *area, const QList<QMdiSubWindow *> &rows, int iconRow)
{
    const QRect space = area->viewport()->rect().adjusted(0, 0, 0, -iconRow);
    const int count = int(rows.size());
    for (int i = 0; i < count; ++i) {
        const int top = space.top() + space.height() * i / count;
        const int bottom = space.top() + space.height() * (i + 1) / count;
        rows[i]->setGeometry(space.left(), top, space.width(), bottom - top);
    }
}

} // namespace

void setUpClientArea(QMdiArea *area)
{
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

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

void placeNewSubWindow(QMdiArea *area, QMdiSubWindow *window)
{
    const QRect space = area->viewport()->rect();
    window->resize(space.size() * 3 / 4);   // the area's own default is tiny
    QPoint at = space.topLeft();
    const QList<QMdiSubWindow *> windows = area->subWindowList(QMdiArea::CreationOrder);
    const auto self = std::find(windows.begin(), windows.end(), window);
    if (self != windows.begin()) {
        const QMdiSubWindow *previous = *(self - 1);
        const int step = captionHeight(window);
        const QPoint next = previous->pos() + QPoint(step, step);
        if (space.contains(QRect(next, window->size())))
            at = next;
    }
    window->move(at);
}

void tileHorizontally(QMdiArea *area)
{
    const QList<QMdiSubWindow *> icons = windowsIn(area, true);
    const QList<QMdiSubWindow *> rows = windowsIn(area, false);
    if (rows.isEmpty())
        return;
    for (QMdiSubWindow *w : rows)
        if (w->isMaximized())
            w->showNormal();
    int iconRow = 0;
    for (const QMdiSubWindow *w : icons)
        iconRow = std::max(iconRow, w->height());
    // The area's scroll bars go once the windows fit: tile again in the room
    // they leave.
    QSize before;
    for (int pass = 0; pass < 2 && area->viewport()->size() != before; ++pass) {
        before = area->viewport()->size();
        tileOnce(area, rows, iconRow);
    }
}

void cascade(QMdiArea *area)
{
    QList<QMdiSubWindow *> windows;
    for (QMdiSubWindow *w : area->subWindowList(QMdiArea::StackingOrder))
        if (!w->isHidden() && !w->isMinimized())
            windows.append(w);
    if (windows.isEmpty())
        return;
    for (QMdiSubWindow *w : windows)
        if (w->isMaximized())
            w->showNormal();
    const QRect space = area->viewport()->rect();
    const QSize size = (space.size() * 2 / 3).expandedTo(windows.first()->minimumSizeHint());
    const int step = captionHeight(windows.first());
    QPoint at = space.topLeft();
    for (QMdiSubWindow *w : windows) {
        if (at != space.topLeft() && !space.contains(QRect(at, size)))
            at = space.topLeft();
        w->setGeometry(QRect(at, size));
        at += QPoint(step, step);
    }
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
