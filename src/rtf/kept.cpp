#include "rtf/kept.h"
#include "rtf/rtf.h"

#include <QTextDocument>

#include <algorithm>

namespace rtf {

bool isPageSetupWord(QByteArrayView name)
{
    static const char *const words[] = {
        "paperw", "paperh", "margl", "margr", "margt", "margb", "gutter", "landscape", "margmirror",
        "pgwsxn", "pghsxn", "marglsxn", "margrsxn", "margtsxn", "margbsxn", "guttersxn", "lndscpsxn",
        "headery", "footery", "titlepg", "facingp",
    };
    return std::any_of(std::begin(words), std::end(words), [&](const char *w) { return name == QByteArrayView(w); });
}

QString noteText(QByteArrayView prologue, QByteArrayView group)
{
    // The group's own destination words go: what follows is the note's body.
    qsizetype at = 1;
    while (at < group.size()) {
        if (group[at] == '\\' && at + 1 < group.size() && group[at + 1] == '*') {
            at += 2;
            continue;
        }
        if (group[at] != '\\' || at + 1 >= group.size() || !std::isalpha(uchar(group[at + 1])))
            break;
        qsizetype end = at + 1;
        while (end < group.size() && std::isalpha(uchar(group[end])))
            ++end;
        const QByteArrayView word = group.sliced(at + 1, end - at - 1);
        if (word != "footnote" && word != "annotation" && word != "ftnalt")
            break;
        at = end;
        while (at < group.size() && group[at] == ' ')
            ++at;
    }
    QByteArray bytes = prologue.toByteArray();
    bytes += ' ';
    bytes += group.sliced(at);   // the group's closing brace ends the document
    QTextDocument doc;
    if (!readRtf(bytes, doc))
        return {};
    QString text = doc.toPlainText().trimmed();
    text.remove(QChar::ObjectReplacementCharacter);
    return text;
}

} // namespace rtf
