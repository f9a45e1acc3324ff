#include "rtf/listtable.h"

#include <algorithm>

namespace rtf {

void ListTable::beginList()
{
    m_list = RtfList();
    m_level = nullptr;
}

void ListTable::beginLevel()
{
    if (m_list.levels.size() < MaxListLevel)
        m_list.levels.append(RtfListLevel());
    m_level = m_list.levels.isEmpty() ? nullptr : &m_list.levels.last();
}

RtfListLevel *ListTable::level()
{
    return m_level;
}

void ListTable::overrideLevelDefinition()
{
    const int l = int(m_override.startAt.size()) - 1;
    if (l < 0)
        return;
    m_override.levels.resize(l + 1);
    m_override.defines.resize(l + 1);
    m_override.levels[l] = RtfListLevel();
    m_override.defines[l] = true;
    m_level = &m_override.levels[l];
}

void ListTable::levelText(QChar c)
{
    if (RtfListLevel *l = level(); l && l->text.size() < 64)
        l->text.append(c);
}

void ListTable::levelNumber(uchar place)
{
    if (RtfListLevel *l = level(); l && l->numbers.size() < 32)
        l->numbers.append(char(place));
}

void ListTable::listId(int id)
{
    if (m_lists.size() < 10000)
        m_lists.insert(id, m_list);
}

void ListTable::overrideLevel()
{
    if (m_override.startAt.size() < MaxListLevel)
        m_override.startAt.append(0);
    m_override.restarting = false;
}

void ListTable::overrideLevelStart(int start)
{
    if (m_override.restarting && !m_override.startAt.isEmpty())
        m_override.startAt.last() = qBound(1, start, 32767);
}

void ListTable::overrideNumber(int ls)
{
    m_level = nullptr;
    if (m_overrides.size() < 10000)
        m_overrides.insert(ls == 0 ? ZeroLs : ls, m_override);
}

int ListTable::numbering(int ls, const RtfListOverride &override)
{
    // Numberings of an \ls count from 1, those of a \listid from 2^20 on.
    constexpr int FirstListNumbering = 1 << 20;
    const bool restarts = std::any_of(override.startAt.begin(), override.startAt.end(), [](int s) { return s > 0; });
    if (restarts || m_numberings.size() >= 10000)
        return std::max(1, ls % FirstListNumbering);
    auto it = m_numberings.find(override.listId);
    if (it == m_numberings.end())
        it = m_numberings.insert(override.listId, FirstListNumbering + int(m_numberings.size()));
    return *it;
}

const RtfList *ListTable::list(int ls, const RtfListOverride **override) const
{
    *override = nullptr;
    const auto ov = m_overrides.constFind(ls);
    if (ov == m_overrides.constEnd())
        return nullptr;
    *override = &*ov;
    const auto found = m_lists.constFind(ov->listId);
    return found == m_lists.constEnd() ? nullptr : &*found;
}


namespace {

QString escaped(QChar c)
{
    return c == QLatin1Char('%') ? QStringLiteral("%%") : QString(c);
}

} // namespace

QString levelTemplate(const RtfListLevel &level, int index)
{
    const QString &text = level.text;
    if (text.isEmpty())
        return level.nfc == Bullet || level.nfc == NoNumber ? QString()
                                                            : QLatin1Char('%') + QString::number(index + 1) + '.';
    // The first character is the template's length.
    const int length = std::min<int>(text.at(0).unicode(), text.size() - 1);
    QString out;
    for (int i = 1; i <= length; ++i) {
        const QChar c = text.at(i);
        const bool number = level.numbers.isEmpty() ? c.unicode() < MaxListLevels
                                                    : level.numbers.contains(char(i));
        if (number && c.unicode() < MaxListLevels)
            out += QLatin1Char('%') + QString::number(c.unicode() + 1);
        else if (c.unicode() >= 0x20)
            out += escaped(c);
    }
    return out;
}

QString pnTemplate(const PnProps &pn)
{
    QString out;
    for (QChar c : pn.before)
        out += escaped(c);
    if (pn.kind != 1)
        out += QLatin1Char('%') + QString::number(pn.kind == 3 ? pn.level : 1);
    for (QChar c : pn.after)
        out += escaped(c);
    return out;
}

bool labelLevel(const QString &text, int level, ListLevelDef &def, int *number)
{
    *number = -1;
    QString label = text;
    while (!label.isEmpty() && (label.back() == QLatin1Char('\t') || label.back() == QLatin1Char(' ')))
        label.chop(1);
    // A tab is what follows a label, no part of it (a save writes none there).
    label.remove(QLatin1Char('\t'));
    if (label.isEmpty())
        return false;
    def.follow = text.endsWith(QLatin1Char('\t')) ? FollowTab : text.endsWith(QLatin1Char(' ')) ? FollowSpace : FollowNothing;
    def.level = level;
    def.numberFormats = QList<int>(MaxListLevels, Decimal);
    def.starts = QList<int>(MaxListLevels, 1);
    qsizetype from = 0;
    while (from < label.size() && !(label.at(from) >= QLatin1Char('0') && label.at(from) <= QLatin1Char('9')))
        ++from;
    qsizetype to = from;
    while (to < label.size() && label.at(to) >= QLatin1Char('0') && label.at(to) <= QLatin1Char('9'))
        ++to;
    if (to - from > 4)
        to = from;   // no count goes that far: a label of its own
    def.levelText.clear();
    for (qsizetype i = 0; i < label.size(); ++i) {
        if (i == from && to > from) {
            def.levelText += QLatin1Char('%') + QString::number(level + 1);
            i = to - 1;
        } else {
            def.levelText += escaped(label.at(i));
        }
    }
    if (to > from) {
        *number = label.mid(from, to - from).toInt();
        def.starts[level] = *number;
    } else {
        def.numberFormats[level] = Bullet;
    }
    return true;
}

QString fromSymbolFont(const QString &text, const QString &fontName, bool *mapped)
{
    *mapped = false;
    const QString font = fontName.toLower();
    const bool symbol = font.startsWith(QLatin1String("symbol"));
    const bool wingdings = font.startsWith(QLatin1String("wingdings"));
    if (!symbol && !wingdings)
        return text;
    QString out;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('%') && i + 1 < text.size()) {   // a template's number or percent sign
            out += c;
            out += text.at(++i);
            continue;
        }
        ushort u = c.unicode();
        if (u >= 0xF020 && u <= 0xF0FF)   // the symbol fonts' private-use page
            u -= 0xF000;
        ushort to = 0;
        if (symbol) {
            switch (u) {
            case 0xB7: to = 0x2022; break;   // bullet
            case 0x6F: to = 0x25CB; break;   // white circle
            case 0xA8: to = 0x2666; break;   // diamond
            case 0x2D: to = 0x2212; break;   // minus
            }
        } else {
            switch (u) {
            case 0xA7: to = 0x25AA; break;   // small square
            case 0x6E: to = 0x25A0; break;   // black square
            case 0x71: to = 0x2751; break;   // shadowed square
            case 0x76: to = 0x2756; break;   // diamond minus white X
            case 0xD8: to = 0x27A2; break;   // arrowhead
            case 0xFC: to = 0x2714; break;   // check mark
            case 0x9F: to = 0x2022; break;
            case 0x6C: to = 0x25CF; break;   // black circle
            }
        }
        if (!to)
            return text;
        out += QChar(to);
    }
    *mapped = out != text;
    return *mapped ? out : text;
}

} // namespace rtf
