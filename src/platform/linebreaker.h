// The lines of a paragraph of the editor's layout, broken where Qt's wrap
// mode breaks them, in time linear in the paragraph.
//
// Qt's WrapAtWordBoundaryOrAnywhere lays each line out first as WordWrap does,
// which reads on to the end of the word, and only then, the word being too
// wide, again breaking anywhere: inside a word of n characters every line
// costs time linear in the rest of the word, the paragraph quadratic time
// (a 400 000-character word took seconds). A line that starts more than
// LongWordChars before the next place a line may end is laid out breaking
// anywhere at once; where its text then reaches that place after all, the
// word would have fitted and the line is laid out again in the usual mode.
// So lines break exactly where Qt's mode breaks them.
//
// The places a line may end are the line-break opportunities of the Unicode
// rules, where Qt's own breaking finds them too, and every space, tab or
// object (counted on either side): never later than where Qt would break.
// Scans only forward, so a paragraph costs time linear in its length.
#pragma once

#include <QString>
#include <QTextBoundaryFinder>
#include <QTextOption>

#include <optional>

class QTextBlock;
class QTextLayout;
class QTextLine;

namespace platform {

class LineBreaker {
public:
    // For `block`, whose layout has the paragraph's text option.
    explicit LineBreaker(const QTextBlock &block);

    // Lays `line` out at `width`, ending where the layout's wrap mode ends it.
    void setLineWidth(QTextLine &line, qreal width);

private:
    static constexpr int LongWordChars = 1000;   // a word longer than this is broken anywhere at once

    // Tells the lines that start inside a very long word.
    class LongWords {
    public:
        explicit LongWords(const QString &text) : m_text(text) {}

        // The next place a line may end after `from` where it is more than
        // LongWordChars away, -1 where it is nearer.
        int breakAfter(int from);

    private:
        static bool separates(QChar c);
        void find(int from);

        const QString m_text;
        std::optional<QTextBoundaryFinder> m_finder;   // made for the first long word
        int m_from = -1;   // m_next holds for starts in [m_from, m_next)
        int m_next = -1;
    };

    QTextLayout *m_layout;
    QTextOption m_option;     // the layout's
    QTextOption m_anywhere;   // the same, breaking anywhere
    std::optional<LongWords> m_longWords;   // where a word may be that long
};

} // namespace platform
