#include "rtf/kept.h"
#include "rtf/codepage.h"
#include "rtf/rtf.h"
#include "rtf/tokenizer.h"

#include <vector>

#include <QTextDocument>

#include <algorithm>

namespace rtf {

bool isPageSetupWord(QByteArrayView name)
{
    static const char *const words[] = {
        "paperw", "paperh", "margl", "margr", "margt", "margb", "gutter", "landscape", "margmirror",
        "pgwsxn", "pghsxn", "marglsxn", "margrsxn", "margtsxn", "margbsxn", "guttersxn", "lndscpsxn",
        "headery", "footery", "titlepg", "facingp",
        // How the notes are numbered: where each kind starts, and in what style.
        "fet", "ftnstart", "aftnstart", "ftnnar", "ftnnalc", "ftnnauc", "ftnnrlc", "ftnnruc", "ftnnchi",
        "aftnnar", "aftnnalc", "aftnnauc", "aftnnrlc", "aftnnruc", "aftnnchi",
    };
    return std::any_of(std::begin(words), std::end(words), [&](const char *w) { return name == QByteArrayView(w); });
}

QString noteText(QByteArrayView group)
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
    QByteArray bytes = "{\\rtf1\\ansi ";
    bytes += group.sliced(at);   // the group's closing brace ends the document
    QTextDocument doc;
    if (!readRtf(bytes, doc))
        return {};
    QString text = doc.toPlainText().trimmed();
    text.remove(QChar::ObjectReplacementCharacter);
    return text;
}

namespace {

bool isTableReference(QByteArrayView word)
{
    static const char *const words[] = {"s", "cs", "ds", "ts", "ls"};   // styles and lists
    return isFontReference(word) || isColourReference(word)
        || std::any_of(std::begin(words), std::end(words), [&](const char *w) { return word == QByteArrayView(w); });
}

void appendUnicode(QByteArray &out, QChar c, int uc)
{
    out += "\\u" + QByteArray::number(qint16(c.unicode()));
    out += uc > 0 ? QByteArray(uc, '?') : QByteArray(" ");
}

} // namespace

bool isFontReference(QByteArrayView word)
{
    return word == QByteArrayView("f") || word == QByteArrayView("af");
}

bool isColourReference(QByteArrayView word)
{
    // Of text, shading, borders and underlines.
    static const char *const words[] = {"cf", "cb", "highlight", "chcbpat", "chcfpat", "cbpat", "cfpat", "clcbpat",
                                        "clcfpat", "trcbpat", "trcfpat", "brdrcf", "ulc"};
    return std::any_of(std::begin(words), std::end(words), [&](const char *w) { return word == QByteArrayView(w); });
}

QByteArray portableGroup(QByteArrayView group, int font, int uc,
                         const std::function<const CodePage *(int font)> &pageOf,
                         const std::function<int(QByteArrayView word, int param)> &reference)
{
    struct Level {
        int font, uc;
    };
    std::vector<Level> levels{{font, uc}};
    QByteArray out;
    out.reserve(group.size() + group.size() / 4);
    // A multi-byte character in progress (double-byte pages, UTF-8).
    uchar sequence[4];
    int have = 0, want = 0;
    const auto byte = [&](QByteArray &to, uchar b, const CodePage *page, int uc) {
        if (!page || !page->isMultiByte()) {
            appendUnicode(to, page ? page->single(b) : QChar(b), uc);
            return;
        }
        if (have == 0) {
            want = page->sequenceLength(b);
            if (want <= 1) {
                appendUnicode(to, page->single(b), uc);
                return;
            }
        }
        sequence[have++] = b;
        if (have < want)
            return;
        QString chars;
        page->appendSequence(sequence, have, chars);
        for (QChar c : std::as_const(chars))
            appendUnicode(to, c, uc);
        have = want = 0;
    };
    // A sequence cut off by something else stands for what its first byte does.
    const auto cut = [&](QByteArray &to, const CodePage *page, int uc) {
        if (have > 0 && page)
            appendUnicode(to, page->single(sequence[0]), uc);
        have = want = 0;
    };
    Tokenizer tok(group);
    int skip = 0;              // fallback units still to come after a \u
    bool afterWord = false;    // what was last written is a control word with no delimiter
    bool needSpace = false;    // ... and a word dropped after it was its delimiter
    Token t = tok.next();
    while (t.kind != Token::End) {
        const Token next = tok.next();
        const qsizetype end = next.kind == Token::End ? group.size() : next.offset;
        const QByteArrayView bytes = group.sliced(t.offset, end - t.offset);
        Level &level = levels.back();
        bool copy = true;
        if (have > 0 && t.kind != Token::Hex && t.kind != Token::Text)
            cut(out, pageOf(level.font), level.uc);
        switch (t.kind) {
        case Token::Open:
            skip = 0;
            levels.push_back(level);
            break;
        case Token::Close:
            skip = 0;
            if (levels.size() > 1)
                levels.pop_back();
            break;
        case Token::Word: {
            const QByteArrayView name(t.data, t.size);
            if (skip > 0) {
                --skip;
            } else if (name == "uc") {
                level.uc = qBound(0, t.param, 16);
            } else if (name == "u") {
                skip = level.uc;
            } else if (isTableReference(name)) {
                if (name == "f")
                    level.font = t.param;
                copy = false;
                const int param = t.hasParam ? reference(name, t.param) : -1;
                if (param >= 0) {
                    out += '\\';
                    out += name;
                    out += QByteArray::number(param);
                    afterWord = true;
                    needSpace = false;
                    // What ended the word (a space, a line end) stays.
                    qsizetype digits = 1 + name.size();
                    while (digits < bytes.size() && (std::isdigit(uchar(bytes[digits])) || bytes[digits] == '-'))
                        ++digits;
                    if (digits < bytes.size()) {
                        out += bytes.sliced(digits);
                        afterWord = false;
                    }
                } else {
                    needSpace = afterWord;
                }
            }
            break;
        }
        case Token::Hex:
            if (skip > 0) {
                --skip;
                break;
            }
            if (const CodePage *page = pageOf(level.font); page && !t.badHex) {
                byte(out, t.hex, page, level.uc);
                afterWord = needSpace = false;
                copy = false;
            }
            break;
        case Token::Text: {
            const CodePage *page = pageOf(level.font);
            QByteArray text;
            qsizetype i = 0;
            if (skip == 0 && have == 0) {   // the ASCII it starts with, at once (a picture's hex digits)
                while (i < t.size && uchar(t.data[i]) < 0x80)
                    ++i;
                text.append(t.data, i);
            }
            for (; i < t.size; ++i) {
                const uchar b = uchar(t.data[i]);
                if (skip > 0) {
                    --skip;
                    text += char(b);
                } else if ((b >= 0x80 || have > 0) && page) {
                    byte(text, b, page, level.uc);
                } else {
                    text += char(b);
                }
            }
            // What lay between the run and the next token (line ends) stays.
            text += bytes.sliced(qMin(bytes.size(), t.size));
            if (needSpace && !text.isEmpty())
                out += ' ';
            out += text;
            afterWord = needSpace = false;
            copy = false;
            break;
        }
        case Token::Symbol:
        case Token::Bin:
            if (skip > 0)
                --skip;
            break;
        case Token::End:
            break;
        }
        if (copy) {
            out += bytes;
            // A word that ends at its last letter or digit needs a space
            // before text that comes next (a dropped word was its delimiter).
            afterWord = t.kind == Token::Word && !bytes.isEmpty() && std::isalnum(uchar(bytes.back()));
            needSpace = false;
        }
        t = next;
    }
    cut(out, pageOf(levels.back().font), levels.back().uc);
    return out;
}

} // namespace rtf
