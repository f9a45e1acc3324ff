// The writer's font table: the families a document's runs, list labels,
// styles and kept groups name, numbered in the order they are first named,
// and each one's \fcharset: the one it was read with (a list label's font,
// a symbol font), one guessed from its name (a Far-East family), or that of
// the code page its name encodes in (Cyrillic names in 1251...). A font's
// name is written in that page, as readers of every age expect it, and what
// the page has no bytes for as \uN, so that the name reads back as it was.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QTextCharFormat>

namespace rtf {

// The document's code page in a save (\ansicpg): the page of a font whose
// \fcharset names none of its own.
constexpr int SavedAnsiCodePage = 1251;

// The first of a format's families (or its family).
QString fontFamily(const QTextCharFormat &f);

class FontTableWriter {
public:
    // `readCharsets`: the document's FontCharsetsProperty, the \fcharset of
    // every font it was read with.
    FontTableWriter(const QString &defaultFamily, const QByteArray &readCharsets);

    // The number of a family in the table, added where new.
    int index(const QString &family);
    // The \fcharset a font was read with, kept unless it has one already.
    void keepCharset(const QString &family, int charset);
    // A run's font words: \f, or the fonts of its kinds of text where its
    // double-byte text has a family of its own.
    void runWords(const QTextCharFormat &f, QByteArray &w);
    // {\fonttbl ...}
    void write(QByteArray &out) const;

private:
    bool symbolCharset(const QString &font) const;

    QString m_defaultFamily;
    QStringList m_fonts;
    QHash<QString, int> m_index;
    QHash<QString, bool> m_readSymbol;   // the fonts read, and whether they were in the symbol set
    QHash<QString, int> m_readCharsets;  // the fonts read, and the \fcharset of the first of each name
    QHash<QString, int> m_charsets;      // the \fcharset kept for a font
};

} // namespace rtf
