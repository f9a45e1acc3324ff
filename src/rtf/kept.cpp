#include "rtf/kept.h"
#include "rtf/codepage.h"
#include "rtf/controlwords.h"
#include "rtf/rtf.h"
#include "rtf/tokenizer.h"

#include <vector>

#include <QHash>
#include <QMap>
#include <QTextDocument>

#include <algorithm>

namespace rtf {

bool isPageSetupWord(QByteArrayView name)
{
    // Whole names are compared, without backslash or number, so a mere prefix such as "marg" does
    // not match.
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

// Strips the brace and the leading destination words, then puts an RTF header in front:
// "{\*\footnote Hi}" is read as "{\rtf1\ansi Hi}". The group must hold at least its opening brace,
// because the scan starts at 1.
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

QString mathText(QByteArrayView group)
{
    constexpr qsizetype Most = 4096;
    QString text;
    Tokenizer tok(group);
    std::vector<bool> run{false};   // per open group: whether it is a run's (\mr)
    bool opened = false;            // a group has just opened
    int fallback = 0;               // characters of a \u's fallback still to skip
    for (Token t = tok.next(); t.kind != Token::End && text.size() < Most; t = tok.next()) {
        switch (t.kind) {
        case Token::Open:
            run.push_back(run.back());
            opened = true;
            fallback = 0;
            continue;
        case Token::Close:
            // The bottom entry stays even with surplus closing braces, so run.back() remains
            // valid.
            if (run.size() > 1)
                run.pop_back();
            fallback = 0;
            break;
        case Token::Word:
            if (opened && QByteArrayView(t.data, t.size) == "mr")
                run.back() = true;
            else if (run.back() && QByteArrayView(t.data, t.size) == "u" && t.hasParam) {
                // A negative parameter wraps to its UTF-16 unit: -10179 becomes 0xD83D.
                text += QChar(char16_t(t.param));
                fallback = 1;
            }
            break;
        case Token::Hex:
            if (run.back() && fallback == 0)
                text += QChar(char16_t(t.hex));
            fallback = std::max(0, fallback - 1);
            break;
        case Token::Text:
            if (run.back()) {
                const QByteArrayView chars(t.data + std::min<qsizetype>(fallback, t.size), t.size - std::min<qsizetype>(fallback, t.size));
                for (const char c : chars)
                    if (uchar(c) >= 0x20)
                        text += QChar(char16_t(uchar(c)));
            }
            fallback = 0;
            break;
        default:
            break;
        }
        opened = false;
    }
    // The loop tests the limit only between tokens, so one long text token can run past it.
    return text.left(Most);
}

namespace {

void appendUnicode(QByteArray &out, QChar c, int uc)
{
    out += "\\u" + QByteArray::number(qint16(c.unicode()));
    out += uc > 0 ? QByteArray(uc, '?') : QByteArray(" ");
}

} // namespace

bool holdsBinary(QByteArrayView group)
{
    Tokenizer tok(group);
    for (Token t = tok.next(); t.kind != Token::End; t = tok.next())
        if (t.kind == Token::Bin && t.size > 0)
            return true;
    return false;
}

bool isFontReference(QByteArrayView word)
{
    return lookup(word).names == Names::Font;
}

// Of text, shading, borders and underlines.
bool isColourReference(QByteArrayView word)
{
    return lookup(word).names == Names::Colour;
}

QByteArray portableGroup(QByteArrayView group, int font, int uc,
                         const std::function<const CodePage *(int font)> &pageOf,
                         const std::function<int(QByteArrayView word, int param)> &reference)
{
    struct Level {
        int font, uc;
        bool picture = false;   // a \pict's group: its \bin data goes as hex digits
    };
    // The bottom level holds the caller's state and is not popped, so levels.back() exists even
    // with surplus closing braces.
    std::vector<Level> levels{{font, uc}};
    bool opened = false;       // a group has just opened
    QByteArray out;
    out.reserve(group.size() + group.size() / 4);
    // A multi-byte character in progress (double-byte pages, UTF-8).
    SequenceDecoder decoder;
    const auto byte = [&](QByteArray &to, uchar b, const CodePage *page, int uc) {
        for (QChar c : decoder.feed(b, page))
            appendUnicode(to, c, uc);
    };
    // A sequence cut off by something else stands for U+FFFD.
    const auto cut = [&](QByteArray &to, int uc) {
        for (QChar c : decoder.cut())
            appendUnicode(to, c, uc);
    };
    Tokenizer tok(group);
    int skip = 0;              // fallback units still to come after a \u
    bool afterWord = false;    // what was last written is a control word with no delimiter
    bool needSpace = false;    // ... and a word dropped after it was its delimiter
    bool afterStar = false;    // the token before was \*
    Token t = tok.next();
    while (t.kind != Token::End) {
        const Token next = tok.next();
        const qsizetype end = next.kind == Token::End ? group.size() : next.offset;
        const QByteArrayView bytes = group.sliced(t.offset, end - t.offset);
        // This refers into the vector, and the push_back() below can move its elements: it must
        // not be used after that.
        Level &level = levels.back();
        bool copy = true;
        // Only hex and text tokens can continue a multi-byte character. A brace, word or symbol
        // ends it, and the U+FFFD has to be written ahead of that token.
        if (decoder.inProgress() && t.kind != Token::Hex && t.kind != Token::Text)
            cut(out, level.uc);
        switch (t.kind) {
        case Token::Open:
            // A brace ends the fallback early, so one that is too short does not swallow text of
            // another group.
            skip = 0;
            levels.push_back(level);
            break;
        case Token::Bin:
            if (skip > 0) {
                --skip;
            } else if (level.picture) {
                // The same bytes as hex digits, as a picture's data reads either way.
                copy = false;
                // Without the space the digits would join the word before: \pich20 and 8950 would
                // read as \pich208950.
                if (afterWord || needSpace)
                    out += ' ';
                out += QByteArrayView(t.data, t.size).toByteArray().toHex();
                afterWord = needSpace = false;
            }
            break;
        case Token::Close:
            skip = 0;
            if (levels.size() > 1)
                levels.pop_back();
            break;
        case Token::Word: {
            const QByteArrayView name(t.data, t.size);
            if (opened && name == "pict")
                level.picture = true;
            // Inside a fallback a whole word counts as one unit and is copied without taking
            // effect.
            if (skip > 0) {
                --skip;
            } else if (name == "uc") {
                level.uc = qBound(0, t.param, 16);
            } else if (name == "u") {
                skip = level.uc;
            } else if (lookup(name).names != Names::Nothing && !afterStar) {
                // (After \* a word makes a reader skip the rest of its group,
                // whatever it names: it stays as it is.)
                if (name == "f")
                    level.font = t.param;
                copy = false;
                // level.font has kept the source's number, which pageOf() expects; only the
                // written word gets the new one. A reference without a parameter is left out.
                const int param = t.hasParam ? reference(name, t.param) : -1;
                if (param >= 0) {
                    out += '\\';
                    out += name;
                    out += QByteArray::number(param);
                    afterWord = true;
                    needSpace = false;
                    // What ended the word (a space, a line end) stays.
                    qsizetype digits = 1 + name.size();
                    // Passes over the old number, so that "\cf3 " with a new number of 5 becomes
                    // "\cf5 " with its space.
                    while (digits < bytes.size() && (std::isdigit(uchar(bytes[digits])) || bytes[digits] == '-'))
                        ++digits;
                    if (digits < bytes.size()) {
                        out += bytes.sliced(digits);
                        afterWord = false;
                    }
                } else {
                    // In "\b\cf2 x" the space belongs to \cf2. When that word is dropped, \b has
                    // no delimiter left, and the text has to bring a space or "\bx" would result.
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
            // Without a page, or with bad hex digits, the token is copied as it stands.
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
            if (skip == 0 && !decoder.inProgress()) {   // the ASCII it starts with, at once (a picture's hex digits)
                while (i < t.size && uchar(t.data[i]) < 0x80)
                    ++i;
                text.append(t.data, i);
            }
            for (; i < t.size; ++i) {
                const uchar b = uchar(t.data[i]);
                if (skip > 0) {
                    --skip;
                    text += char(b);
                } else if ((b >= 0x80 || decoder.inProgress()) && page) {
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
        afterStar = t.kind == Token::Symbol && t.hex == '*';
        // A \* leaves the group counting as just opened, so that {\*\pict is recognised too.
        opened = t.kind == Token::Open || (opened && afterStar);
        t = next;
    }
    // A sequence is pending here only where the input stops without a closing brace.
    cut(out, levels.back().uc);
    return out;
}

QByteArray expandedColours(QByteArrayView group, const std::function<QColor(int)> &colour)
{
    const QByteArrayView word = "expandedcolortbl";
    const qsizetype start = group.indexOf(word);
    if (start < 0 || !group.endsWith('}'))
        return {};
    const QByteArrayView entries = group.sliced(start + word.size(), group.size() - 1 - start - word.size());
    QMap<QRgb, QByteArray> byColour;
    int number = 0;
    // `number` counts empty entries too, as it is the index in the colour table: in
    // ";;\cssrgb\c0\c0\c0;" the first two are empty and the third is matched with colour(2).
    for (qsizetype at = 0; at < entries.size(); ++number) {
        qsizetype end = entries.indexOf(';', at);
        if (end < 0)
            end = entries.size();
        const QByteArray entry = entries.sliced(at, end - at).trimmed().toByteArray();
        const QColor c = colour(number);
        // Braces in an entry would upset the group rebuilt from it. The mask drops alpha, so
        // colours are matched by red, green and blue alone.
        if (!entry.isEmpty() && c.isValid() && !entry.contains('{') && !entry.contains('}')
            && !byColour.contains(c.rgb() & 0xffffff))
            byColour.insert(c.rgb() & 0xffffff, entry);
        at = end + 1;
        if (byColour.size() > 65536)
            break;
    }
    QByteArray out = "expandedcolortbl\n";
    // The added bit forces seven hex digits and sliced(1) drops the first, which pads the key to
    // six: 0x00ff00 gives "100ff00", then "00ff00".
    for (auto it = byColour.cbegin(); it != byColour.cend(); ++it)
        out += QByteArray::number(it.key() | 0x1000000, 16).sliced(1) + ' ' + it.value() + '\n';
    return out;
}

QByteArray expandedColourTable(QByteArrayView kept, const QList<QRgb> &colours)
{
    if (!kept.startsWith("expandedcolortbl\n"))
        return {};
    QHash<QRgb, QByteArrayView> byColour;
    // byColour holds views into these lines, so the list has to outlive it.
    const QList<QByteArray> lines = kept.sliced(17).toByteArray().split('\n');
    for (const QByteArray &line : lines) {
        bool ok = false;
        // A line is six hex digits, a space and the entry, which therefore starts at 7.
        const QRgb rgb = line.left(6).toUInt(&ok, 16);
        if (ok && line.size() > 7)
            byColour.insert(rgb, QByteArrayView(line).sliced(7));
    }
    // The ';' here closes entry 0, so the first of `colours` becomes entry 1.
    QByteArray out = "{\\*\\expandedcolortbl;";
    for (const QRgb c : colours) {
        // A colour without a kept entry still gets its ';', or the later ones would move to wrong
        // numbers.
        out += byColour.value(c & 0xffffff);
        out += ';';
    }
    out += '}';
    return out;
}

QByteArray groupForTables(QByteArrayView group, const std::function<int(int param)> &font,
                          const std::function<int(QRgb rgb)> &colour)
{
    QByteArray out;
    out.reserve(group.size());
    Tokenizer tok(group);
    bool afterWord = false;   // what was last written is a control word with no delimiter
    Token t = tok.next();
    while (t.kind != Token::End) {
        const Token next = tok.next();
        const qsizetype end = next.kind == Token::End ? group.size() : next.offset;
        QByteArrayView bytes = group.sliced(t.offset, end - t.offset);
        const QByteArrayView name(t.data, t.size);
        // Small numbers such as \cf0 are not kept parameters and pass unchanged. Red is
        // KeptColourBase + 0xff0000, so \cf83820544 asks colour() for 0xff0000 and, given 3,
        // becomes \cf3.
        const Names names = t.kind == Token::Word && t.hasParam && t.param >= KeptColourBase ? lookup(t).names : Names::Nothing;
        if (names == Names::Font || names == Names::Colour) {
            int param = -1;
            if (names == Names::Font)
                param = font(t.param);
            else if (t.param < KeptFontBase)
                param = colour(QRgb(t.param - KeptColourBase));
            qsizetype digits = 1 + name.size();
            while (digits < bytes.size() && std::isdigit(uchar(bytes[digits])))
                ++digits;
            const QByteArrayView rest = bytes.sliced(digits);
            if (param >= 0) {
                out += '\\';
                out += name;
                out += QByteArray::number(param);
                out += rest;
                // With no delimiter copied, a word dropped next has to leave its own behind.
                afterWord = rest.isEmpty();
            } else if (afterWord && !rest.isEmpty()) {
                out += ' ';   // the word left out was the delimiter of the one before
                afterWord = false;
                out += rest.sliced(1);
            } else {
                // Where the word before is already delimited, the dropped word's space goes too,
                // since it would read as text.
                out += rest.isEmpty() ? rest : rest.sliced(1);
            }
        } else {
            out += bytes;
            afterWord = t.kind == Token::Word && !bytes.isEmpty() && std::isalnum(uchar(bytes.back()));
        }
        t = next;
    }
    return out;
}

} // namespace rtf
