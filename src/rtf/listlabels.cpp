#include "rtf/listlabels.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>
#include <QTextListFormat>

#include <algorithm>
#include <cmath>

namespace rtf {

void ListLevelDef::apply(QTextListFormat &format) const
{
    QChar bullet;
    if (!levelText.isEmpty())
        bullet = levelText.at(0);
    const int own = level < numberFormats.size() ? numberFormats.at(level) : Decimal;
    format.setStyle(QTextListFormat::Style(qtListStyle(own, bullet)));
    format.setIndent(0);
    format.setProperty(ListIdProperty, id);
    format.setProperty(ListLevelProperty, level);
    format.setProperty(ListLevelTextProperty, levelText);
    format.setProperty(ListNumberFormatsProperty, QVariant::fromValue(numberFormats));
    format.setProperty(ListStartsProperty, QVariant::fromValue(starts));
    format.setProperty(ListFollowProperty, follow);
    if (!labelFormat.properties().isEmpty())
        format.setProperty(ListLabelFormatProperty, QVariant::fromValue<QTextFormat>(labelFormat));
    else
        format.clearProperty(ListLabelFormatProperty);
    if (!sourceText.isEmpty()) {
        format.setProperty(ListSourceTextProperty, sourceText);
        format.setProperty(ListSourceFontProperty, sourceFont);
        format.setProperty(ListSourceCharsetProperty, sourceCharset);
    } else {
        format.clearProperty(ListSourceTextProperty);
        format.clearProperty(ListSourceFontProperty);
        format.clearProperty(ListSourceCharsetProperty);
    }
    if (unlisted)
        format.setProperty(ListUnlistedProperty, true);
    else
        format.clearProperty(ListUnlistedProperty);
    if (!picture.isEmpty())
        format.setProperty(ListPictureProperty, picture);
    else
        format.clearProperty(ListPictureProperty);
    if (!picture.isEmpty() && !pictureImage.isNull())
        format.setProperty(ListPictureImageProperty, pictureImage);
    else
        format.clearProperty(ListPictureImageProperty);
    if (indents) {
        format.setProperty(ListLevelLeftProperty, left);
        format.setProperty(ListLevelFirstProperty, first);
    } else {
        format.clearProperty(ListLevelLeftProperty);
        format.clearProperty(ListLevelFirstProperty);
    }
    if (align != 0)
        format.setProperty(ListAlignProperty, align);
    else
        format.clearProperty(ListAlignProperty);
    if (legal)
        format.setProperty(ListLegalProperty, true);
    else
        format.clearProperty(ListLegalProperty);
    if (noRestart != 0)
        format.setProperty(ListNoRestartProperty, noRestart);
    else
        format.clearProperty(ListNoRestartProperty);
}

ListLevelDef ListLevelDef::from(const QTextListFormat &format)
{
    ListLevelDef def;
    def.id = format.intProperty(ListIdProperty);
    if (def.id == 0)
        return def;
    def.level = std::clamp(format.intProperty(ListLevelProperty), 0, MaxListLevels - 1);
    def.levelText = format.stringProperty(ListLevelTextProperty);
    def.numberFormats = format.property(ListNumberFormatsProperty).value<QList<int>>();
    def.starts = format.property(ListStartsProperty).value<QList<int>>();
    def.follow = format.intProperty(ListFollowProperty);
    const QVariant label = format.property(ListLabelFormatProperty);
    if (label.isValid())
        def.labelFormat = label.value<QTextFormat>().toCharFormat();
    def.sourceText = format.stringProperty(ListSourceTextProperty);
    def.sourceFont = format.stringProperty(ListSourceFontProperty);
    def.sourceCharset = format.hasProperty(ListSourceCharsetProperty) ? format.intProperty(ListSourceCharsetProperty) : -1;
    def.unlisted = format.boolProperty(ListUnlistedProperty);
    def.picture = format.property(ListPictureProperty).toByteArray();
    def.pictureImage = format.property(ListPictureImageProperty).value<QImage>();
    def.align = std::clamp(format.intProperty(ListAlignProperty), 0, 2);
    def.indents = format.hasProperty(ListLevelLeftProperty);
    def.left = format.doubleProperty(ListLevelLeftProperty);
    def.first = format.doubleProperty(ListLevelFirstProperty);
    def.legal = format.boolProperty(ListLegalProperty);
    def.noRestart = format.intProperty(ListNoRestartProperty) & ((1 << MaxListLevels) - 1);
    return def;
}

int qtListStyle(int numberFormat, QChar bullet)
{
    switch (numberFormat) {
    case UpperRoman: return QTextListFormat::ListUpperRoman;
    case LowerRoman: return QTextListFormat::ListLowerRoman;
    case UpperLetter: return QTextListFormat::ListUpperAlpha;
    case LowerLetter: return QTextListFormat::ListLowerAlpha;
    case Bullet:
    case NoNumber:
        switch (bullet.unicode()) {
        case 'o': case 0x25E6: case 0x25CB: case 0xF06F:
            return QTextListFormat::ListCircle;
        case 0xA7: case 0x25AA: case 0x25A0: case 0xF0A7: case 0xF06E:
            return QTextListFormat::ListSquare;
        default:
            return QTextListFormat::ListDisc;
        }
    default: return QTextListFormat::ListDecimal;
    }
}

namespace {

QString roman(int n, bool upper)
{
    if (n <= 0 || n >= 4000)
        return QString::number(n);
    static const struct { int value; const char *text; } digits[] = {
        {1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"}, {90, "xc"},
        {50, "l"}, {40, "xl"}, {10, "x"}, {9, "ix"}, {5, "v"}, {4, "iv"}, {1, "i"}};
    QString out;
    for (const auto &d : digits) {
        while (n >= d.value) {
            out += QLatin1String(d.text);
            n -= d.value;
        }
    }
    return upper ? out.toUpper() : out;
}

// a..z, then aa..zz, aaa..., as word processors count in letters; past
// thirty letters (a label would grow with every item) in digits.
QString letters(int n, bool upper)
{
    if (n <= 0 || n > 26 * 30)
        return QString::number(n);
    const QChar letter(ushort((upper ? 'A' : 'a') + (n - 1) % 26));
    return QString((n - 1) / 26 + 1, letter);
}

QString ordinal(int n)
{
    const int tens = n % 100, units = n % 10;
    const char *suffix = "th";
    if (tens < 11 || tens > 13) {
        if (units == 1)
            suffix = "st";
        else if (units == 2)
            suffix = "nd";
        else if (units == 3)
            suffix = "rd";
    }
    return QString::number(n) + QLatin1String(suffix);
}

} // namespace

QString formatNumber(int number, int format)
{
    switch (format) {
    case UpperRoman: return roman(number, true);
    case LowerRoman: return roman(number, false);
    case UpperLetter: return letters(number, true);
    case LowerLetter: return letters(number, false);
    case Ordinal: return ordinal(number);
    case DecimalZero: return number >= 0 && number < 10 ? QLatin1Char('0') + QString::number(number)
                                                        : QString::number(number);
    case Bullet:
    case NoNumber: return QString();
    default: return QString::number(number);
    }
}

QString expandLevelText(const QString &levelText, const QList<int> &numbers, const QList<int> &formats)
{
    QString out;
    out.reserve(levelText.size() + 8);
    for (int i = 0; i < levelText.size(); ++i) {
        const QChar c = levelText.at(i);
        if (c != QLatin1Char('%') || i + 1 == levelText.size()) {
            out += c;
            continue;
        }
        const QChar next = levelText.at(i + 1);
        if (next == QLatin1Char('%')) {
            out += c;
            ++i;
        } else if (next >= QLatin1Char('1') && next <= QLatin1Char('9')) {
            const int level = next.unicode() - '1';
            const int number = level < numbers.size() ? numbers.at(level) : 1;
            out += formatNumber(number, level < formats.size() ? formats.at(level) : Decimal);
            ++i;
        } else {
            out += c;
        }
    }
    return out;
}

bool isNumberedItem(const QTextBlock &block)
{
    const QTextList *list = block.textList();
    return list && list->format().intProperty(ListIdProperty) != 0;
}

QString ListNumbering::label(const QTextBlock &block)
{
    if (!block.isValid() || block.document() != m_doc)
        return QString();
    const int number = block.blockNumber();
    if (number >= int(m_labels.size()))
        advanceTo(number);
    return number < int(m_labels.size()) ? m_pool[size_t(m_labels[number])] : QString();
}

void ListNumbering::invalidate(int from)
{
    from = std::max(from, 0);
    if (size_t(from) >= m_labels.size())
        return;   // not counted that far yet
    // Counting starts again at the last checkpoint at or before `from`
    // (block 0 always has one once anything is counted).
    auto it = std::upper_bound(m_checkpoints.begin(), m_checkpoints.end(), from,
                               [](int block, const Checkpoint &c) { return block < c.block; });
    --it;
    m_counters = std::move(it->counters);
    m_labels.resize(size_t(it->block));
    m_checkpoints.erase(it, m_checkpoints.end());
    m_counterIndex.clear();
    for (int i = 0; i < int(m_counters.size()); ++i)
        m_counterIndex.insert(m_counters[size_t(i)].id, i);
}

ListNumbering::Counter *ListNumbering::counter(int id, bool make)
{
    const auto it = m_counterIndex.constFind(id);
    if (it != m_counterIndex.constEnd())
        return &m_counters[size_t(*it)];
    if (!make)
        return nullptr;
    m_counterIndex.insert(id, int(m_counters.size()));
    m_counters.push_back(Counter{id, {}, {}});
    return &m_counters.back();
}

// True where a template shows a number (not only text, as a bullet's).
static bool showsNumber(const QString &levelText)
{
    for (int i = 0; i + 1 < levelText.size(); ++i) {
        if (levelText.at(i) != QLatin1Char('%'))
            continue;
        const QChar next = levelText.at(i + 1);
        if (next >= QLatin1Char('1') && next <= QLatin1Char('9'))
            return true;
        ++i;
    }
    return false;
}

void ListNumbering::advanceTo(int blockNumber)
{
    int next = int(m_labels.size());
    QTextBlock block = m_doc->findBlockByNumber(next);
    for (; block.isValid() && next <= blockNumber; block = block.next(), ++next) {
        const int since = m_checkpoints.empty() ? -1 : m_checkpoints.back().block;
        if (since < 0 || next - since >= std::max<int>(CheckpointBlocks, int(m_counters.size())))
            m_checkpoints.push_back(Checkpoint{next, m_counters});
        m_labels.push_back(0);
        const QTextList *list = block.textList();
        if (!list)
            continue;
        const QTextListFormat format = list->format();
        const int id = format.intProperty(ListIdProperty);
        if (id == 0)
            continue;
        const int level = std::clamp(format.intProperty(ListLevelProperty), 0, MaxListLevels - 1);
        const QString levelText = format.stringProperty(ListLevelTextProperty);
        // A numbering of bullets only needs no counter: nothing counts.
        Counter *c = counter(id, showsNumber(levelText));
        QList<int> numbers;
        const QList<int> starts = format.property(ListStartsProperty).value<QList<int>>();
        auto start = [&starts](int l) { return l < starts.size() ? starts.at(l) : 1; };
        if (c) {
            if (block.blockFormat().boolProperty(ListRestartProperty))
                *c = Counter{id, {}, {}};
            c->numbers[level] = c->counted[level] ? c->numbers[level] + 1 : start(level);
            c->counted[level] = true;
            const int noRestart = format.intProperty(ListNoRestartProperty);
            for (int deeper = level + 1; deeper < MaxListLevels; ++deeper) {
                if (!(noRestart & (1 << deeper)))
                    c->counted[deeper] = false;
            }
            for (int l = 0; l <= level; ++l)
                numbers.append(c->counted[l] ? c->numbers[l] : start(l));
        }
        QList<int> formats = format.property(ListNumberFormatsProperty).value<QList<int>>();
        if (format.boolProperty(ListLegalProperty)) {
            for (int &f : formats) {
                if (f != Bullet && f != NoNumber)
                    f = Decimal;
            }
        }
        const QString label = expandLevelText(levelText, numbers, formats);
        auto pooled = m_poolIndex.constFind(label);
        if (pooled == m_poolIndex.constEnd()) {
            pooled = m_poolIndex.insert(label, int(m_pool.size()));
            m_pool.push_back(label);
        }
        m_labels.back() = *pooled;
    }
}

QTextCharFormat labelCharFormat(const QTextBlock &block)
{
    QTextCharFormat format = block.charFormat();
    const QTextBlock::iterator first = block.begin();
    if (!first.atEnd())
        format = first.fragment().charFormat();
    format.clearProperty(QTextFormat::IsAnchor);
    format.clearProperty(QTextFormat::AnchorHref);
    format.clearProperty(QTextFormat::ObjectType);
    format.setFontUnderline(false);
    format.setFontStrikeOut(false);
    format.clearBackground();
    if (const QTextList *list = block.textList()) {
        const QVariant own = list->format().property(ListLabelFormatProperty);
        if (own.isValid())
            format.merge(own.value<QTextFormat>());
    }
    return format;
}

qreal placeText(qreal leftMargin, qreal labelIndent, qreal labelWidth, int follow,
                const QList<QTextOption::Tab> &tabs, qreal defaultTabStop, qreal spaceWidth)
{
    const qreal end = labelIndent + labelWidth;
    if (follow == FollowNothing)
        return end;
    if (follow == FollowSpace)
        return end + spaceWidth;
    // The hanging indent is a tab stop; so is the first stop of the
    // paragraph's own after the label, whichever comes first.
    qreal best = end < 0 ? 0 : qInf();
    for (const QTextOption::Tab &tab : tabs) {
        const qreal at = tab.position - leftMargin;
        if (at > end) {
            best = std::min(best, at);
            break;
        }
    }
    if (std::isfinite(best))
        return best;
    if (defaultTabStop <= 0)
        return end + spaceWidth;
    const qreal absolute = leftMargin + end;
    return (std::floor(absolute / defaultTabStop) + 1) * defaultTabStop - leftMargin;
}

} // namespace rtf
