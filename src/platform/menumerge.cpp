/*
 * Builds top-level menus tagged with a group number and combines two sets of them in one menu bar.
 * MainMenu stores the number as a property of the menu, mergeMenus sorts and replaces by it, and
 * MenuMerger refills the bar when another child becomes active or the current one is destroyed.
 * Access keys are left until a menu opens, so they take account of the entries it has by then.
 */
#include "platform/menumerge.h"

#include <QMenu>
#include <QMenuBar>
#include <map>

namespace platform {

namespace {
const char GroupProperty[] = "pelinorMenuGroup";

// The caption of an entry without the shortcut text after the tab.
QString captionOf(const QAction *entry)
{
    const QString text = entry->text();
    // Without a tab indexOf gives -1, and left(-1) returns the whole text.
    return text.left(text.indexOf(QLatin1Char('\t')));
}

// The access key of a caption (the character after a single "&"), or a null
// character.
QChar accessKeyOf(const QString &caption)
{
    for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != QLatin1Char('&'))
            continue;
        if (caption[i + 1] != QLatin1Char('&'))
            return caption[i + 1].toUpper();
        // A doubled "&" is a literal ampersand, so its second half is skipped and can't pass for a
        // marker.
        ++i;
    }
    return {};
}

bool isLatinOrDigit(QChar c)
{
    return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
        || (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
}
} // namespace

void assignAccessKeys(QMenu *menu)
{
    // Existing keys are collected first, so a later entry's own key isn't given away. Beside
    // "&Open", the entry "Other" finds O taken and becomes "O&ther".
    QList<QChar> taken;
    for (const QAction *entry : menu->actions())
        if (const QChar key = accessKeyOf(captionOf(entry)); !key.isNull())
            taken.append(key);
    for (QAction *entry : menu->actions()) {
        const QString caption = captionOf(entry);
        if (entry->isSeparator() || !accessKeyOf(caption).isNull())
            continue;
        for (qsizetype i = 0; i < caption.size(); ++i) {
            const QChar c = caption[i];
            if (isLatinOrDigit(c) && !taken.contains(c.toUpper())) {
                taken.append(c.toUpper());
                QString text = entry->text();
                entry->setText(text.insert(i, QLatin1Char('&')));
                break;
            }
        }
    }
}

MainMenu::MainMenu(QWidget *owner) : QObject(owner), m_owner(owner) {}

QMenu *MainMenu::addMenu(const QString &title, int group)
{
    auto *menu = new QMenu(title, m_owner);
    menu->setProperty(GroupProperty, group);
    QObject::connect(menu, &QMenu::aboutToShow, menu, [menu] { assignAccessKeys(menu); });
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
    // Assignment replaces the frame's menus of that group. Frame groups 0, 2, 9 and child groups
    // 1, 2 give frame 0, child 1, child 2, frame 9.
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
    // QPointer is cleared before destroyed is emitted, so this rebuild finds no child and shows
    // the frame's menus alone.
    connect(child, &QObject::destroyed, this, [this] { rebuild(); });
    rebuild();
}

void MenuMerger::rebuild()
{
    // Clearing only takes the menus off the bar; they belong to their MainMenu's owner and can be
    // added again.
    m_bar->clear();
    const QList<QMenu *> child = m_child ? m_child->menus() : QList<QMenu *>();
    for (QMenu *menu : mergeMenus(m_frameMenu->menus(), child))
        m_bar->addMenu(menu);
}

} // namespace platform
