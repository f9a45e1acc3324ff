// The style sheet a document was read with, as a save needs it: each
// paragraph and character style's number, base, next style and name, the
// words it gives of its own (fonts and colours as the font's name and the
// colour itself, since the saved file has tables of its own), and the
// formats it gives its text, its bases' included, for the writer to know
// what a paragraph of the style would show that its text does not.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QString>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QVariant>
#include <QVector>

#include <optional>

namespace rtf {

struct KeptStyle {
    bool character = false;    // \cs, else a paragraph style (\s)
    int number = 0;
    int basedOn = -1;          // -1: none
    int next = -1;             // -1: none given
    bool additive = false;
    QString name;
    QByteArray words;          // its words, but for fonts and colours, as RTF
    QString font;              // the font it names; empty: none
    QString rtlFont;           // the font it names for right-to-left text (\\rtlch\\af); empty: none
    std::optional<QColor> foreground, background;   // named ones; an invalid colour is "automatic"
    QTextCharFormat chars;     // what it gives its text, its bases' included
    bool hidden = false;       // and whether it hides it (\v: hidden text is no format of Qt's)
    QTextBlockFormat block;
};

QVariant toVariant(const QVector<KeptStyle> &styles);
QVector<KeptStyle> keptStyles(const QVariant &v);

} // namespace rtf
