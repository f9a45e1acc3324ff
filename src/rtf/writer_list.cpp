/*
 * Numbers a document's lists and writes RTF's list tables in two passes. In the first, collect()
 * takes the blocks in document order: index() puts a block's list in a group, whose place in
 * m_lists plus one is its \ls, and the level's indents and label words are settled, which enters
 * their fonts and colours in the shared tables. In the second, write() turns the groups into text,
 * asking groupLevel() for the definitions again. The groups hold plain pointers to the QTextLists,
 * so these must stay alive and unchanged between the passes.
 */
#include "rtf/writer_list.h"
#include "rtf/kept.h"
#include "rtf/listtable.h"
#include "rtf/rtf.h"
#include "rtf/writer_font.h"
#include "rtf/writer_text.h"

#include <algorithm>

namespace rtf {
namespace {

// \leveltext and \levelnumbers of a template: "%1.%2." becomes
// {\leveltext\'04\'00.\'01.;}{\levelnumbers\'01\'03;}.
void levelText(QByteArray &out, const QString &levelText)
{
    QByteArray text, numbers;
    // Counts characters of the label as a reader sees them: a placeholder is one, whatever it
    // takes in the file, and so is an escaped character. \levelnumbers gives placeholder positions
    // in this count, from 1.
    int length = 0;
    for (int i = 0; i < levelText.size(); ++i) {
        const QChar c = levelText.at(i);
        const QChar next = i + 1 < levelText.size() ? levelText.at(i + 1) : QChar();
        // Only %1 to %9 are placeholders, and the byte written is the level from 0, so %3 gives
        // \'02. A % before anything else, or at the end, is an ordinary character.
        if (c == QLatin1Char('%') && next >= QLatin1Char('1') && next <= QLatin1Char('9')) {
            ++length;
            text += "\\'0" + QByteArray::number(next.unicode() - '1');
            numbers += "\\'" + QByteArray::number(length, 16).rightJustified(2, '0');
            ++i;
            continue;
        }
        // "%%" stands for one percent sign; skipping the second keeps "%%1" from being read as a
        // placeholder.
        if (c == QLatin1Char('%') && next == QLatin1Char('%'))
            ++i;
        ++length;
        // A bare semicolon would end the \leveltext early, since the group closes with one.
        if (c == QLatin1Char(';'))
            text += "\\'3b";
        else
            TextEncoder::appendPlain(text, QString(c));
    }
    out += "{\\leveltext\\'" + QByteArray::number(qMin(length, 255), 16).rightJustified(2, '0') + text
        + ";}{\\levelnumbers" + numbers + ";}";
}

// A level read from a symbol font whose template still shows what the
// file wrote: written back in that font, as the file had it.
bool keepsSource(const ListLevelDef &def)
{
    if (def.sourceText.isEmpty() || def.sourceFont.isEmpty())
        return false;
    bool mapped = false;
    // The comparison makes the call that sets `mapped`, so it has to stand before the && that
    // reads it. A template changed since it was read no longer matches and is written from
    // levelText.
    return fromSymbolFont(def.sourceText, def.sourceFont, &mapped) == def.levelText && mapped;
}

} // namespace

// `level` counts from 0 and must be below MaxListLevels, as it indexes numberFormats. The template
// names only its own level: a decimal list at level 2 with prefix "(" and suffix ")" becomes
// "(%3)".
ListLevelDef ListTableWriter::qtLevel(const QTextListFormat &f, int level)
{
    ListLevelDef def;
    def.level = level;
    def.numberFormats = QList<int>(MaxListLevels, Decimal);
    switch (f.style()) {
    case QTextListFormat::ListDecimal: break;
    case QTextListFormat::ListUpperRoman: def.numberFormats[level] = UpperRoman; break;
    case QTextListFormat::ListLowerRoman: def.numberFormats[level] = LowerRoman; break;
    case QTextListFormat::ListUpperAlpha: def.numberFormats[level] = UpperLetter; break;
    case QTextListFormat::ListLowerAlpha: def.numberFormats[level] = LowerLetter; break;
    default: def.numberFormats[level] = Bullet; break;
    }
    if (def.numberFormats[level] == Bullet) {
        const ushort bullet = f.style() == QTextListFormat::ListCircle ? 0x25E6
            : f.style() == QTextListFormat::ListSquare                 ? 0x25AA
                                                                       : 0x2022;
        def.levelText = QString(QChar(bullet));
    } else {
        // Prefix and suffix are plain text, so their percent signs are doubled for levelText() to
        // turn back into single ones; otherwise a prefix ending in "%1" would count as a
        // placeholder.
        auto escaped = [](QString t) { return t.replace(QLatin1Char('%'), QStringLiteral("%%")); };
        // Qt's numbers end in a full stop unless the list says otherwise.
        const QString suffix = f.hasProperty(QTextFormat::ListNumberSuffix) ? f.numberSuffix()
                                                                            : QStringLiteral(".");
        def.levelText = escaped(f.numberPrefix()) + QLatin1Char('%') + QString::number(level + 1)
            + escaped(suffix);
    }
    return def;
}


// The definition of `level` of a group: its list's own, else what the
// group's other levels say of it.
ListLevelDef ListTableWriter::groupLevel(const ListGroup &group, int level)
{
    if (const QTextList *list = group.levels[level]) {
        ListLevelDef def = ListLevelDef::from(list->format());
        // A definition without an id comes from one of Qt's own lists, whose level is worked out
        // from its style instead.
        return def.id ? def : qtLevel(list->format(), level);
    }
    ListLevelDef def;
    def.level = level;
    // A level no list stands at still needs a definition when a deeper one is used: with lists
    // only at level 2, levels 0 and 1 get "%1." and "%2.". In a numbering read from a file, the
    // first list present supplies formats, starts and restart flags.
    def.levelText = QLatin1Char('%') + QString::number(level + 1) + QLatin1Char('.');
    for (const QTextList *other : group.levels) {
        if (other && group.id) {
            const ListLevelDef known = ListLevelDef::from(other->format());
            def.numberFormats = known.numberFormats;
            def.starts = known.starts;
            def.noRestart = known.noRestart;
            break;
        }
    }
    return def;
}


// The level's own label format as character words; `sourceFont` in place
// of its font where given.
QByteArray ListTableWriter::labelWords(const QTextCharFormat &f, const QString &sourceFont)
{
    QByteArray w;
    const QString family = sourceFont.isEmpty() ? fontFamily(f) : sourceFont;
    if (!family.isEmpty())
        w += "\\f" + QByteArray::number(m_fonts.index(family));
    // \fs counts half points, so 10.5 pt is written as \fs21. A size of 0 means none was set, and
    // no word is written.
    if (f.fontPointSize() > 0)
        w += "\\fs" + QByteArray::number(qBound(1, qRound(f.fontPointSize() * 2), 3276));
    if (f.hasProperty(QTextFormat::FontWeight))
        w += f.fontWeight() >= QFont::DemiBold ? "\\b" : "\\b0";
    if (f.hasProperty(QTextFormat::FontItalic))
        w += f.fontItalic() ? "\\i" : "\\i0";
    if (f.foreground().style() != Qt::NoBrush)
        w += "\\cf" + QByteArray::number(m_colour(f.foreground().color()));
    return w;
}


int ListTableWriter::level(const QTextList *list)
{
    const QTextListFormat f = list->format();
    if (f.intProperty(ListIdProperty))
        return qBound(0, f.intProperty(ListLevelProperty), MaxListLevels - 1);
    // Qt's indents count from 1 and levels from 0: indent 3 is level 2, and an indent of 0 is
    // taken as 1.
    return qBound(1, f.indent(), MaxListLevels) - 1;
}


// The \ls of a list: that of the list just before it where the two nest
// (the previous paragraph was a list item and its outline has this level
// free), else a new one.
int ListTableWriter::index(const QTextList *list)
{
    // A list keeps the \ls it was first given, so returning to an outer list after nested items
    // finds its old number whatever m_previousLs holds now.
    auto it = m_listIndex.constFind(list);
    if (it != m_listIndex.constEnd())
        return *it;
    const int level = ListTableWriter::level(list);
    const int id = list->format().intProperty(ListIdProperty);
    int ls = id ? m_numberingIndex.value(id) : m_previousLs;
    // A numbering that starts again here is an \ls of its own from here on.
    const bool restart = id && list->count() > 0 && list->item(0).blockFormat().boolProperty(ListRestartProperty);
    // The test for 0 must come first, since ls - 1 indexes m_lists. For Qt's own lists, an indent
    // 2 list right after an indent 1 list joins its \ls at level 1; a second indent 2 list finds
    // that level taken and starts a new \ls.
    if (ls == 0 || restart || (!id && (m_lists[ls - 1].id || m_lists[ls - 1].levels[level]))) {
        m_lists.append(ListGroup());
        ls = m_lists.size();
        m_lists.last().id = id;
        m_lists.last().unlisted = id && list->format().boolProperty(ListUnlistedProperty);
        // On a restart this replaces the numbering's earlier entry, so later lists with the same
        // id join the new \ls.
        if (id)
            m_numberingIndex.insert(id, ls);
    }
    // Taken only after the append above, which may move the groups in memory.
    ListGroup &group = m_lists[ls - 1];
    if (!group.levels[level])
        group.levels[level] = list;
    group.used = qMax(group.used, level + 1);
    m_listIndex.insert(list, ls);
    return ls;
}


void ListTableWriter::collect(const QTextBlock &b, const std::function<std::pair<int, int>()> &itemIndents)
{
    QTextList *list = b.isValid() ? b.textList() : nullptr;
    if (!list) {
        // Ordinary text between two of Qt's lists keeps the second from nesting in the first.
        m_previousLs = 0;
        return;
    }
    m_previousLs = index(list);
    ListGroup &group = m_lists[m_previousLs - 1];
    const int level = ListTableWriter::level(list);
    // The first list to reach a level settles its indents and label words for the whole \ls; later
    // items only get their number.
    if (group.indentsSeen[level])
        return;
    // The level's indents: those it was read with, else its first item's.
    const ListLevelDef def = groupLevel(group, level);
    group.indentsSeen[level] = true;
    const std::pair<int, int> item = def.indents ? std::make_pair(0, 0) : itemIndents();
    group.li[level] = def.indents ? twips(def.left) : item.first;
    group.fi[level] = def.indents ? twips(def.first) : item.second;
    // Its label's fonts and colours go into the tables now.
    group.labelWords[level] = labelWords(def.labelFormat, keepsSource(def) ? def.sourceFont : QString());
    // The returned text is dropped here; write() asks for it again when it writes the picture.
    m_kept(def.picture);
    if (keepsSource(def) && def.sourceCharset >= 0)
        m_fonts.keepCharset(def.sourceFont, def.sourceCharset);
}

bool ListTableWriter::hasLevelIndents(const QTextList *list, int itemLeft, int itemFirst) const
{
    // A list that was never numbered gives 0 here, and the answer is then false, as it is for a
    // level whose indents were not settled.
    const int ls = m_listIndex.value(list);
    if (ls <= 0 || ls > m_lists.size())
        return false;
    const ListGroup &group = m_lists[ls - 1];
    const int level = ListTableWriter::level(list);
    return group.indentsSeen[level] && itemLeft == group.li[level] && itemFirst == group.fi[level];
}

void ListTableWriter::write(QByteArray &out) const
{
    // With no lists at all none_of() is true as well, so such a document gets neither table.
    if (std::none_of(m_lists.begin(), m_lists.end(), [](const ListGroup &g) { return !g.unlisted; }))
        return;
    out += "{\\*\\listtable";
    // The pictures of picture bullets, each once, before the lists.
    QList<QByteArray> pictures;
    // \levelpicture below is a place in this list, counted from 0, so it must be complete and in
    // its final order before the first level is written.
    for (const ListGroup &group : std::as_const(m_lists)) {
        for (int level = 0; level < group.used && !group.unlisted; ++level) {
            const QByteArray pict = groupLevel(group, level).picture;
            if (!pict.isEmpty() && !pictures.contains(pict))
                pictures.append(pict);
        }
    }
    if (!pictures.isEmpty()) {
        out += "\r\n{\\*\\listpicture";
        for (const QByteArray &pict : std::as_const(pictures))
            out += "\r\n{\\*\\shppict" + m_kept(pict) + '}';
        out += '}';
    }
    for (int i = 0; i < m_lists.size(); ++i) {
        const ListGroup &group = m_lists[i];
        if (group.unlisted)
            continue;
        // The number is the \ls that index() returned, so leaving out an unlisted group must not
        // close the gap: with the second of three unlisted, ids 1 and 3 are written.
        const QByteArray id = QByteArray::number(i + 1);
        out += "\r\n{\\list\\listtemplateid" + id + "\\listsimple0";
        for (int level = 0; level < group.used; ++level) {
            const ListLevelDef def = groupLevel(group, level);
            const int nfc = def.numberFormats.value(level, Decimal);
            const QByteArray n = QByteArray::number(nfc);
            const QByteArray jc = QByteArray::number(def.align);
            out += "\r\n{\\listlevel\\levelnfc" + n + "\\levelnfcn" + n + "\\leveljc" + jc + "\\leveljcn" + jc
                + "\\levelfollow" + QByteArray::number(def.follow) + "\\levelstartat"
                + QByteArray::number(def.starts.value(level, 1));
            levelText(out, keepsSource(def) ? def.sourceText : def.levelText);
            if (!def.picture.isEmpty())
                out += "\\levelpicture" + QByteArray::number(pictures.indexOf(def.picture));
            if (def.legal)
                out += "\\levellegal1";
            // noRestart has one bit a level: level 2 is tested with 4.
            if (def.noRestart & (1 << level))
                out += "\\levelnorestart1";
            out += group.labelWords[level];
            // A level no item was collected for gets a stepped hanging indent: level 2 is \li1440
            // with \fi-360.
            const int li = group.indentsSeen[level] ? group.li[level] : 720 + 360 * level;
            const int fi = group.indentsSeen[level] ? group.fi[level] : -360;
            out += "\\fi" + QByteArray::number(fi) + "\\li" + QByteArray::number(li) + '}';
        }
        out += "\\listid" + id + '}';
    }
    out += "}\r\n{\\*\\listoverridetable";
    for (int i = 0; i < m_lists.size(); ++i) {
        if (m_lists[i].unlisted)
            continue;
        const QByteArray id = QByteArray::number(i + 1);
        out += "\r\n{\\listoverride\\listid" + id + "\\listoverridecount0\\ls" + id + '}';
    }
    out += "}\r\n";
}

} // namespace rtf
