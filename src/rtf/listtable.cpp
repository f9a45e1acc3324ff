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

namespace {

// What the symbol fonts draw at each code, as Word and LibreOffice show
// them. Symbol's lower-case o is a list's ring bullet (U+25CB), not an
// omicron: it is the ring Word offers among its bullets.
// Symbol, 0x20 to 0xFF: the character each code draws, 0 where Unicode has none.
const char32_t SymbolChars[224] = {
    0x20, 0x21, 0x2200, 0x23, 0x2203, 0x25, 0x26, 0x220B, 0x28, 0x29, 0x2217, 0x2B, 0x2C, 0x2212, 0x2E, 0x2F,   // 20
    0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F,   // 30
    0x2245, 0x391, 0x392, 0x3A7, 0x394, 0x395, 0x3A6, 0x393, 0x397, 0x399, 0x3D1, 0x39A, 0x39B, 0x39C, 0x39D, 0x39F,   // 40
    0x3A0, 0x398, 0x3A1, 0x3A3, 0x3A4, 0x3A5, 0x3C2, 0x3A9, 0x39E, 0x3A8, 0x396, 0x5B, 0x2234, 0x5D, 0x22A5, 0x5F,   // 50
    0x203E, 0x3B1, 0x3B2, 0x3C7, 0x3B4, 0x3B5, 0x3C6, 0x3B3, 0x3B7, 0x3B9, 0x3D5, 0x3BA, 0x3BB, 0x3BC, 0x3BD, 0x25CB,   // 60
    0x3C0, 0x3B8, 0x3C1, 0x3C3, 0x3C4, 0x3C5, 0x3D6, 0x3C9, 0x3BE, 0x3C8, 0x3B6, 0x7B, 0x7C, 0x7D, 0x223C, 0,   // 70
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,   // 80
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,   // 90
    0x20AC, 0x3D2, 0x2032, 0x2264, 0x2044, 0x221E, 0x192, 0x2663, 0x2666, 0x2665, 0x2660, 0x2194, 0x2190, 0x2191, 0x2192, 0x2193,   // A0
    0xB0, 0xB1, 0x2033, 0x2265, 0xD7, 0x221D, 0x2202, 0x2022, 0xF7, 0x2260, 0x2261, 0x2248, 0x2026, 0x23D0, 0x23AF, 0x21B5,   // B0
    0x2135, 0x2111, 0x211C, 0x2118, 0x2297, 0x2295, 0x2205, 0x2229, 0x222A, 0x2283, 0x2287, 0x2284, 0x2282, 0x2286, 0x2208, 0x2209,   // C0
    0x2220, 0x2207, 0xAE, 0xA9, 0x2122, 0x220F, 0x221A, 0x22C5, 0xAC, 0x2227, 0x2228, 0x21D4, 0x21D0, 0x21D1, 0x21D2, 0x21D3,   // D0
    0x25CA, 0x2329, 0xAE, 0xA9, 0x2122, 0x2211, 0x239B, 0x239C, 0x239D, 0x23A1, 0x23A2, 0x23A3, 0x23A7, 0x23A8, 0x23A9, 0x23AA,   // E0
    0, 0x232A, 0x222B, 0x2320, 0x23AE, 0x2321, 0x239E, 0x239F, 0x23A0, 0x23A4, 0x23A5, 0x23A6, 0x23AB, 0x23AC, 0x23AD, 0,   // F0
};

// Wingdings, 0x20 to 0xFF: the character each code draws, 0 where Unicode has none.
const char32_t WingdingsChars[224] = {
    0x20, 0x270F, 0x2702, 0x2701, 0x1F453, 0x1F514, 0x1F4D6, 0, 0x260E, 0x2706, 0x2709, 0, 0x1F4EA, 0x1F4EB, 0x1F4EC, 0x1F4ED,   // 20
    0x1F4C1, 0x1F4C2, 0x1F4C4, 0, 0, 0, 0x231B, 0x2328, 0, 0, 0x1F4BB, 0, 0x1F4BE, 0, 0x2707, 0x270D,   // 30
    0, 0x270C, 0x1F44C, 0x1F44D, 0x1F44E, 0x261C, 0x261E, 0x261D, 0x261F, 0x270B, 0x263A, 0x1F610, 0x2639, 0x1F4A3, 0x2620, 0x2690,   // 40
    0x1F6A9, 0x2708, 0x263C, 0x1F4A7, 0x2744, 0, 0x271E, 0, 0x2720, 0x2721, 0x262A, 0x262F, 0x950, 0x2638, 0x2648, 0x2649,   // 50
    0x264A, 0x264B, 0x264C, 0x264D, 0x264E, 0x264F, 0x2650, 0x2651, 0x2652, 0x2653, 0x26, 0x26, 0x25CF, 0x274D, 0x25A0, 0x25A1,   // 60
    0, 0x2751, 0x2752, 0x2B27, 0x29EB, 0x25C6, 0x2756, 0x2B25, 0x2327, 0x2353, 0x2318, 0x2740, 0x273F, 0x275D, 0x275E, 0x25AF,   // 70
    0x24EA, 0x2460, 0x2461, 0x2462, 0x2463, 0x2464, 0x2465, 0x2466, 0x2467, 0x2468, 0x2469, 0x24FF, 0x2776, 0x2777, 0x2778, 0x2779,   // 80
    0x277A, 0x277B, 0x277C, 0x277D, 0x277E, 0x277F, 0, 0, 0, 0, 0, 0, 0, 0, 0xB7, 0x2022,   // 90
    0x25AA, 0x25CB, 0x2B55, 0, 0x25C9, 0x25CE, 0, 0x25AA, 0x25FB, 0, 0x2726, 0x2605, 0x2736, 0x2734, 0x2739, 0x2735,   // A0
    0, 0x2316, 0x27E1, 0x2311, 0, 0x272A, 0x2730, 0x1F550, 0x1F551, 0x1F552, 0x1F553, 0x1F554, 0x1F555, 0x1F556, 0x1F557, 0x1F558,   // B0
    0x1F559, 0x1F55A, 0x1F55B, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,   // C0
    0, 0, 0, 0, 0, 0x232B, 0x2326, 0, 0x27A2, 0, 0, 0, 0x27B2, 0, 0, 0,   // D0
    0, 0, 0, 0, 0, 0, 0, 0, 0x2794, 0, 0, 0, 0, 0, 0, 0x21E6,   // E0
    0x21E8, 0x21E7, 0x21E9, 0x2B04, 0x21F3, 0x2B00, 0x2B01, 0x2B03, 0x2B02, 0x25AD, 0x25AB, 0x2717, 0x2714, 0x2612, 0x2611, 0,   // F0
};

// The characters the symbol font of that name draws at 0x20-0xFF, null for
// any other font.
const char32_t *symbolFontTable(const QString &fontName)
{
    // Asked for every run: no copy of the name.
    const QStringView font = QStringView(fontName).trimmed();
    // Symbol and its clones ("Symbol MT", "SymbolPS"); Wingdings alone:
    // Wingdings 2 and 3 draw other things at the same codes.
    if (font.startsWith(u"symbol", Qt::CaseInsensitive))
        return SymbolChars;
    if (font.compare(u"wingdings", Qt::CaseInsensitive) == 0)
        return WingdingsChars;
    return nullptr;
}

} // namespace

namespace {

// What the font of `table` draws at the code `c` (a byte or of the private-use page), 0 none.
char32_t drawn(const char32_t *table, QChar c)
{
    ushort u = c.unicode();
    if (u >= 0xF020 && u <= 0xF0FF)   // the symbol fonts' private-use page
        u -= 0xF000;
    return u >= 0x20 && u <= 0xFF ? table[u - 0x20] : 0;
}

} // namespace

QString fromSymbolFont(const QString &text, const QString &fontName, bool *mapped)
{
    *mapped = false;
    const char32_t *table = symbolFontTable(fontName);
    if (!table)
        return text;
    QString out;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('%') && i + 1 < text.size()) {   // a template's number or percent sign
            out += c;
            out += text.at(++i);
            continue;
        }
        const char32_t to = drawn(table, c);
        if (!to)
            return text;
        out += QString::fromUcs4(&to, 1);
    }
    *mapped = out != text;
    return *mapped ? out : text;
}

bool isMappedSymbolFont(const QString &fontName)
{
    return symbolFontTable(fontName) != nullptr;
}

QString fromSymbolFontText(const QString &text, const QString &fontName, bool *privateUse)
{
    *privateUse = false;
    const char32_t *table = symbolFontTable(fontName);
    if (!table)
        return text;
    QString out;
    out.reserve(text.size());
    bool first = true;
    for (const QChar c : text) {
        const char32_t to = drawn(table, c);
        if (!to) {
            out += c;
            continue;
        }
        if (first && to != c.unicode()) {
            *privateUse = c.unicode() >= 0xF020;
            first = false;
        }
        out += QString::fromUcs4(&to, 1);
    }
    return out;
}

bool symbolFontDraws(const QString &fontName, char32_t c)
{
    const char32_t *table = symbolFontTable(fontName);
    return table && c != 0 && std::find(table, table + 224, c) != table + 224;
}

QString toSymbolFont(const QString &text, const QString &fontName, bool privateUse)
{
    const char32_t *table = symbolFontTable(fontName);
    if (!table)
        return text;
    QString out;
    out.reserve(text.size());
    const QList<uint> chars = text.toUcs4();
    for (const uint c : chars) {
        const char32_t *at = std::find(table, table + 224, char32_t(c));
        if (c == 0 || at == table + 224) {
            const char32_t same = c;
            out += QString::fromUcs4(&same, 1);
            continue;
        }
        const ushort code = ushort(0x20 + (at - table));
        out += QChar(char16_t(privateUse ? 0xF000 + code : code));
    }
    return out;
}

} // namespace rtf
