// The style sheet (\stylesheet): each style's kind, its base (\sbasedon)
// and the character and paragraph words it gives. A style's formats are
// its base's with its own words over them; the reader applies them by
// replaying the words of the chain, root first, through the same code as
// the body's words.
#pragma once

#include "rtf/controlwords.h"

#include <QHash>
#include <QString>
#include <QVector>

namespace rtf {

class StyleSheet {
public:
    enum class Kind : unsigned char { Paragraph, Character, Section, Table };
    struct Word {
        const ControlWord *word;
        int value;
    };

    // ---- reading \stylesheet
    // A style's group opens: a paragraph style numbered 0 until \s, \cs,
    // \ds or \ts says otherwise.
    void beginEntry();
    void entryKind(Kind kind, int number);
    void basedOn(int number) { m_entry.basedOn = number; }
    void next(int number) { m_entry.next = number; }
    void additive() { m_entry.additive = true; }
    // Where the entry's text (its name, up to the ';') goes; null once it
    // is longer than any name.
    QString *nameText() { return m_entry.name.size() < MaxName ? &m_entry.name : nullptr; }
    // A character or paragraph word of the style.
    void word(const ControlWord &w, int value);
    void endEntry();

    // ---- using it
    bool isEmpty() const { return m_styles.isEmpty(); }
    // Whether a style of that kind and number is defined.
    bool has(Kind kind, int number) const;
    // Calls f(const Word &) for every word of the style, its bases' first
    // (a missing base ends the chain; so does one met twice, a cycle).
    template<class F>
    void forEachWord(Kind kind, int number, F f) const;
    // The same for its bases only, without the style's own words.
    template<class F>
    void forEachBaseWord(Kind kind, int number, F f) const;

    struct Style {
        Kind kind = Kind::Paragraph;
        int number = 0;
        int basedOn = -1;   // the base's number, same kind; -1 none
        int next = -1;      // \snext: the style of the paragraph after one of it
        bool additive = false;
        QString name;       // as the entry gives it, without the ';'
        QVector<Word> words;
    };
    // Every style read, in the order the sheet gave them.
    const QVector<quint64> &order() const { return m_order; }
    const Style &style(quint64 key) const { return m_styles.find(key).value(); }

private:
    static constexpr int MaxName = 256;
    static constexpr int MaxChain = 64;   // a chain longer than any sheet has is cut there
    static quint64 key(Kind kind, int number) { return quint64(kind) << 32 | quint32(number); }
    // The style and its bases, the style first, into `out`; their count.
    int chain(Kind kind, int number, const Style *(&out)[MaxChain]) const;

    QHash<quint64, Style> m_styles;
    QVector<quint64> m_order;
    Style m_entry;    // the style being read
};

template<class F>
void StyleSheet::forEachWord(Kind kind, int number, F f) const
{
    const Style *styles[MaxChain];
    for (int i = chain(kind, number, styles); i-- > 0;)
        for (const Word &w : styles[i]->words)
            f(w);
}

template<class F>
void StyleSheet::forEachBaseWord(Kind kind, int number, F f) const
{
    const Style *styles[MaxChain];
    for (int i = chain(kind, number, styles); i-- > 1;)
        for (const Word &w : styles[i]->words)
            f(w);
}

} // namespace rtf
