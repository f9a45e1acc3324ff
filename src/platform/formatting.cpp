#include "platform/formatting.h"
#include "rtf/listlabels.h"
#include "rtf/rtf.h"

#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextList>
#include <algorithm>
#include <cmath>

namespace platform {

namespace {

void mergeCharFormat(QTextEdit *edit, const QTextCharFormat &format)
{
    edit->mergeCurrentCharFormat(format);
}

// Runs `f` on every block the edit's selection touches (the caret's block
// when nothing is selected), as QTextCursor::mergeBlockFormat counts them.
template <typename F>
void forTouchedBlocks(QTextEdit *edit, F f)
{
    const QTextCursor c = edit->textCursor();
    QTextDocument *doc = edit->document();
    const QTextBlock last = doc->findBlock(c.selectionEnd());
    for (QTextBlock b = doc->findBlock(c.selectionStart()); b.isValid(); b = b.next()) {
        f(b);
        if (b == last)
            break;
    }
}

bool isBulleted(const QTextList *list)
{
    if (!list)
        return false;
    const QTextListFormat::Style s = list->format().style();
    return s == QTextListFormat::ListDisc || s == QTextListFormat::ListCircle || s == QTextListFormat::ListSquare;
}

// Takes `block` out of its list without the block indent QTextList::remove
// adds to keep the text in place.
void leaveList(const QTextBlock &block)
{
    QTextList *list = block.textList();
    if (!list)
        return;
    const int indent = block.blockFormat().indent();
    list->remove(block);
    QTextBlockFormat f = block.blockFormat();
    f.setIndent(indent);
    // An item of a numbering: what placed its label goes with it.
    f.clearProperty(rtf::ListLabelIndentProperty);
    f.clearProperty(QTextFormat::ListStyle);
    QTextCursor(block).setBlockFormat(f);
}

// Raises the indent level of a bulleted list until its room holds the
// smallest hanging indent.
void raiseBulletIndent(QTextList *list)
{
    if (list->format().intProperty(rtf::ListIdProperty))
        return;   // a numbering's items are placed by their own indents
    const qreal width = list->document()->indentWidth();
    QTextListFormat f = list->format();
    int level = std::max(1, f.indent());
    if (width > 0)
        level = std::max(level, int(std::ceil(MinBulletIndentPoints * rtf::UnitsPerPoint / width)));
    if (level != f.indent()) {
        f.setIndent(level);
        list->setFormat(f);
    }
}

// A paragraph joining a numbering takes the indents of its first item.
void joinNumbering(const QTextBlock &block, const QTextList *list)
{
    if (!list->format().intProperty(rtf::ListIdProperty) || list->count() == 0)
        return;
    const QTextBlockFormat item = list->item(0).blockFormat();
    QTextBlockFormat f = block.blockFormat();
    f.setLeftMargin(item.leftMargin());
    f.setTextIndent(item.textIndent());
    f.setProperty(rtf::ListLabelIndentProperty, item.doubleProperty(rtf::ListLabelIndentProperty));
    f.setProperty(QTextFormat::ListStyle, int(QTextListFormat::ListStyleUndefined));
    QTextCursor(block).setBlockFormat(f);
}

// A paragraph joining a list drops its negative first-line indent.
void alignFirstLine(const QTextBlock &block)
{
    QTextBlockFormat f = block.blockFormat();
    if (f.textIndent() >= 0)
        return;
    f.setTextIndent(0);
    QTextCursor(block).setBlockFormat(f);
}

} // namespace

qreal bulletIndent(const QTextBlock &block)
{
    if (rtf::isNumberedItem(block))
        return block.blockFormat().leftMargin();
    const QTextList *list = block.textList();
    return list ? list->format().indent() * block.document()->indentWidth() : 0;
}

void setParagraphAlignment(QTextEdit *edit, Qt::Alignment alignment)
{
    const QSignalBlocker quiet(edit);   // a change of format is no change of the text
    QTextBlockFormat f;
    f.setAlignment(alignment);
    edit->textCursor().mergeBlockFormat(f);
}

void setStyleSet(QTextEdit *edit, bool bold, bool italic, bool underline, bool strikeOut)
{
    const QSignalBlocker quiet(edit);   // a change of format is no change of the text
    QTextCharFormat f;
    f.setFontWeight(bold ? QFont::Bold : QFont::Normal);
    f.setFontItalic(italic);
    f.setFontUnderline(underline);
    f.setFontStrikeOut(strikeOut);
    mergeCharFormat(edit, f);
}

void setTextColor(QTextEdit *edit, const QColor &color)
{
    const QSignalBlocker quiet(edit);   // a change of format is no change of the text
    if (color.isValid()) {
        QTextCharFormat f;
        f.setForeground(color);
        mergeCharFormat(edit, f);
        return;
    }

    // A merge can only add properties; taking the foreground away means
    // rewriting each run's format, and the format of each paragraph mark the
    // selection covers (it colours text typed into an empty paragraph).
    QTextCursor c = edit->textCursor();
    if (!c.hasSelection()) {
        QTextCharFormat f = edit->currentCharFormat();
        f.clearForeground();
        edit->setCurrentCharFormat(f);
        return;
    }
    const int start = c.selectionStart();
    const int end = c.selectionEnd();
    QTextDocument *doc = edit->document();
    struct Run { int from, to; QTextCharFormat format; };
    QList<Run> runs;              // gathered first: rewriting formats moves fragments
    QList<QTextBlock> marks;
    const QTextBlock last = doc->findBlock(end);
    for (QTextBlock b = doc->findBlock(start); b.isValid(); b = b.next()) {
        if (b.position() - 1 >= start && b.position() - 1 < end)
            marks.append(b);
        for (QTextBlock::iterator it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            const int from = std::max(start, frag.position());
            const int to = std::min(end, frag.position() + frag.length());
            if (from < to && frag.charFormat().hasProperty(QTextFormat::ForegroundBrush))
                runs.append({from, to, frag.charFormat()});
        }
        if (b == last)
            break;
    }
    c.beginEditBlock();
    for (const QTextBlock &b : marks) {
        QTextCharFormat f = b.charFormat();
        f.clearForeground();
        QTextCursor(b).setBlockCharFormat(f);
    }
    for (Run &r : runs) {
        r.format.clearForeground();
        QTextCursor run(doc);
        run.setPosition(r.from);
        run.setPosition(r.to, QTextCursor::KeepAnchor);
        run.setCharFormat(r.format);
    }
    c.endEditBlock();
}

void setFontSize(QTextEdit *edit, int points)
{
    const QSignalBlocker quiet(edit);   // a change of format is no change of the text
    QTextCharFormat f;
    f.setFontPointSize(std::clamp(points, MinFontPoints, MaxFontPoints));
    mergeCharFormat(edit, f);
}

void setTypeface(QTextEdit *edit, const QFont &font)
{
    const QSignalBlocker quiet(edit);   // a change of format is no change of the text
    QTextCharFormat f;
    f.setFontFamilies(QStringList{font.family()});
    mergeCharFormat(edit, f);
}

void applyFont(QTextEdit *edit, const QFont &font, const QColor &color)
{
    const QSignalBlocker quiet(edit);   // a change of format is no change of the text
    QTextCursor group = edit->textCursor();   // one undo step for the whole font
    group.beginEditBlock();
    setTextColor(edit, color);
    setTypeface(edit, font);
    // The character set: Qt fonts carry none, a typeface covers every script
    // it has glyphs for, so there is nothing to apply.
    setStyleSet(edit, font.bold(), font.italic(), font.underline(), font.strikeOut());
    const int points = font.pointSize() > 0 ? font.pointSize() : qRound(font.pointSizeF());
    setFontSize(edit, points);
    group.endEditBlock();
}

QFont baseFontForDialog()
{
    QFont f(QStringLiteral("MS Sans Serif"), 8);
    f.setWeight(QFont::Normal);
    f.setItalic(false);
    f.setUnderline(false);
    f.setStrikeOut(false);
    return f;
}

void setBullets(QTextEdit *edit)
{
    const QSignalBlocker quiet(edit);   // a change of format is no change of the text
    QTextCursor group = edit->textCursor();   // one undo step
    group.beginEditBlock();
    QTextList *list = nullptr;   // the list the next paragraph joins
    bool first = true;
    forTouchedBlocks(edit, [&](const QTextBlock &b) {
        if (first) {
            first = false;
            if (isBulleted(b.previous().textList()))
                list = b.previous().textList();
        }
        if (isBulleted(b.textList())) {
            list = b.textList();
        } else {
            leaveList(b);
            alignFirstLine(b);
            if (list) {
                list->add(b);
                joinNumbering(b, list);
            } else {
                QTextListFormat f;
                f.setStyle(QTextListFormat::ListDisc);
                f.setIndent(1);
                list = QTextCursor(b).createList(f);
            }
        }
        raiseBulletIndent(list);
    });
    group.endEditBlock();
}

void removeBullets(QTextEdit *edit)
{
    const QSignalBlocker quiet(edit);   // a change of format is no change of the text
    QTextCursor group = edit->textCursor();
    group.beginEditBlock();
    forTouchedBlocks(edit, [](const QTextBlock &b) { leaveList(b); });
    group.endEditBlock();
}

void setWordWrap(QTextEdit *edit, bool wrap)
{
    edit->setLineWrapMode(wrap ? QTextEdit::WidgetWidth : QTextEdit::NoWrap);
    edit->setHorizontalScrollBarPolicy(wrap ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    edit->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

bool wordWrap(const QTextEdit *edit)
{
    return edit->lineWrapMode() != QTextEdit::NoWrap;
}

} // namespace platform
