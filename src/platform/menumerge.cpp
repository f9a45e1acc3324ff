#include "platform/menumerge.h"

#include <QMenu>
#include <QMenuBar>
#include <map>

namespace platform {

namespace {
const char GroupProperty[] = "pelinorMenuGroup";
} // namespace

MainMenu::MainMenu(QWidget *owner) : QObject(owner), m_owner(owner) {}

QMenu *MainMenu::addMenu(const QString &title, int group)
{
    auto *menu = new QMenu(title, m_owner);
    menu->setProperty(GroupProperty, group);
    m_menus.append(menu);
    return menu;
}

int MainMenu::group(const QMenu *menu)
{
    return menu->property(GroupProperty).toInt();
}

QList<QMenu *> mergeMenus(const QList<QMenu *> &frame, const QList<QMenu *> &child)
{
    std::map<int, QList<QMenu *>> frameGroups, childGroups;
    for (QMenu *m : frame)
        frameGroups[MainMenu::group(m)].append(m);
    for (QMenu *m : child)
        childGroups[MainMenu::group(m)].append(m);
    std::map<int, QList<QMenu *>> merged = frameGroups;
    for (const auto &[group, menus] : childGroups)
        merged[group] = menus;
    QList<QMenu *> bar;
    for (const auto &entry : merged)
        bar += entry.second;
    return bar;
}

MenuMerger::MenuMerger(QMenuBar *bar, MainMenu *frameMenu)
    : QObject(bar), m_bar(bar), m_frameMenu(frameMenu)
{
    rebuild();
}

void MenuMerger::activate(MainMenu *child)
{
    if (!child || child == m_child)
        return;
    if (m_child)
        disconnect(m_child, nullptr, this, nullptr);
    m_child = child;
    connect(child, &QObject::destroyed, this, [this] { rebuild(); });
    rebuild();
}

void MenuMerger::rebuild()
{
    m_bar->clear();
    const QList<QMenu *> child = m_child ? m_child->menus() : QList<QMenu *>();
    for (QMenu *menu : mergeMenus(m_frameMenu->menus(), child))
        m_bar->addMenu(menu);
}

} // namespace platform
