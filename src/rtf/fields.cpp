/*
 * Parses field instructions as plain text and as raw RTF, with no state kept between calls. The
 * link and symbol parsers test the first word without regard to case, then walk an index over
 * switches and arguments, sharing one helper for quoted ones. The form field functions take the
 * field's type from the plain text but search the raw RTF for its values and list entries, which
 * sit in words and groups of their own.
 */
#include "rtf/fields.h"
#include "rtf/codepage.h"
#include "rtf/listtable.h"
#include "rtf/rtf.h"

#include <QTextCharFormat>

namespace rtf {
namespace {

// The argument at `i` of a field instruction, after white space: a quoted
// string without its quotes (in which \\ is a backslash and \" a quote, as
// Word writes them; a backslash before anything else is itself), else a
// word; `i` moves past it.
QString argument(const QString &inst, int &i)
{
    const int n = int(inst.size());
    while (i < n && inst.at(i).isSpace())
        ++i;
    if (i < n && inst.at(i) == QLatin1Char('"')) {
        QString arg;
        // A backslash that escapes is stepped over before the character is added, so a quoted
        // c:\\a\b gives c:\a\b: the pair becomes one backslash and the lone one stays.
        for (++i; i < n && inst.at(i) != QLatin1Char('"'); ++i) {
            if (inst.at(i) == QLatin1Char('\\') && i + 1 < n
                && (inst.at(i + 1) == QLatin1Char('\\') || inst.at(i + 1) == QLatin1Char('"')))
                ++i;
            arg += inst.at(i);
        }
        i = qMin(i + 1, n);
        return arg;
    }
    const int start = i;
    while (i < n && !inst.at(i).isSpace())
        ++i;
    return inst.mid(start, i - start);
}

} // namespace

QString hyperlinkTarget(const QString &instruction)
{
    const QString inst = instruction.trimmed();
    if (!inst.startsWith(QLatin1String("HYPERLINK"), Qt::CaseInsensitive))
        return QString();
    QString target, bookmark;
    int i = 9;
    const int n = int(inst.size());
    while (i < n) {
        while (i < n && inst.at(i).isSpace())
            ++i;
        if (i >= n)
            break;
        if (inst.at(i) == QLatin1Char('\\')) {
            const QChar sw = i + 1 < n ? inst.at(i + 1) : QChar();
            // A backslash at the very end leaves sw null and takes i past n, so the tests of i < n
            // that follow must stay.
            i += 2;
            while (i < n && inst.at(i).isSpace())
                ++i;
            // A quoted argument belongs to any switch, a word to those that take one.
            QString arg;
            if (i < n && (inst.at(i) == QLatin1Char('"') || sw == QLatin1Char('l') || sw == QLatin1Char('o')
                          || sw == QLatin1Char('t')))
                arg = argument(inst, i);
            if (sw == QLatin1Char('l'))
                bookmark = arg;
            continue;
        }
        const QString arg = argument(inst, i);
        if (target.isEmpty())
            target = arg;
    }
    // HYPERLINK "a.htm" \l "x" gives a.htm#x, and without a target the bookmark alone gives #x.
    if (!bookmark.isEmpty())
        target += QLatin1Char('#') + bookmark;
    // A target has no control characters (a save has no way to write them).
    target.removeIf([](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; });
    return target;
}

SymbolField symbolField(const QString &instruction, int ansi)
{
    SymbolField out;
    const QString inst = instruction.trimmed();
    if (!inst.startsWith(QLatin1String("SYMBOL"), Qt::CaseInsensitive) || (inst.size() > 6 && !inst.at(6).isSpace()))
        return out;
    const int n = int(inst.size());
    int i = 6;
    qint64 code = -1;
    bool unicode = false;
    while (i < n) {
        while (i < n && inst.at(i).isSpace())
            ++i;
        if (i >= n)
            break;
        if (inst.at(i) == QLatin1Char('\\') && i + 1 < n) {
            const QChar sw = inst.at(i + 1).toLower();
            i += 2;
            if (sw == QLatin1Char('u')) {
                unicode = true;
                continue;
            }
            if (sw != QLatin1Char('f') && sw != QLatin1Char('s'))
                continue;   // \a, \j, \h: nothing we show differently
            const QString arg = argument(inst, i);
            if (sw == QLatin1Char('f'))
                out.font = arg.trimmed();
            else
                out.points = qBound(0.0, arg.toDouble(), 1638.0);
            continue;
        }
        const int start = i;
        while (i < n && !inst.at(i).isSpace())
            ++i;
        // A word that is no number leaves code negative, so the next one is tried; once a number
        // from 0 up is read, later words are passed over.
        if (code < 0) {
            const QString number = inst.mid(start, i - start);
            bool good = false;
            const qint64 value = number.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)
                ? number.mid(2).toLongLong(&good, 16)
                : number.toLongLong(&good, 10);
            code = good ? value : -2;
        }
    }
    if (code <= 0 || code > 0x10FFFF || (!unicode && code > 0xFFFF))
        return out;
    const char32_t c = char32_t(code);
    if (unicode || code > 0xFF) {
        if (QChar::isSurrogate(c) || !QChar::isPrint(c))
            return out;
        out.text = QString::fromUcs4(&c, 1);
    } else {
        const QString font = out.font.toLower();
        const bool symbol = font.startsWith(QLatin1String("symbol")) || font.startsWith(QLatin1String("wingdings"))
            || font.startsWith(QLatin1String("webdings"));
        const CodePage *page = symbol || code < 0x80 ? nullptr : CodePage::forNumber(ansi);
        out.text = page ? QString(page->single(uchar(code))) : QString(QChar(char16_t(code)));
        if (out.text.at(0).unicode() < 0x20)
            return {};
    }
    // A symbol font's bullet we know shows as its Unicode character, in
    // the text's font (the symbol font may not be there to show it).
    bool mapped = false;
    const QString shown = fromSymbolFont(out.text, out.font, &mapped);
    if (mapped) {
        out.text = shown;
        out.font.clear();
    }
    out.ok = true;
    return out;
}

} // namespace rtf

namespace rtf {
namespace {

// The parameter of the first \word N in `rtf`, -1 where it has none.
int wordValue(QByteArrayView rtf, QByteArrayView word)
{
    for (qsizetype at = rtf.indexOf(word); at >= 0; at = rtf.indexOf(word, at + 1)) {
        // Digits must follow the word at once, so a longer word that begins the same is passed
        // over and the search goes on; a negative parameter counts as none.
        qsizetype i = at + word.size();
        int value = 0;
        bool digits = false;
        // No digit is added once value reaches 100000, so it stays at 999999 or less and cannot
        // overflow.
        while (i < rtf.size() && rtf.at(i) >= '0' && rtf.at(i) <= '9' && value < 100000) {
            value = value * 10 + (rtf.at(i++) - '0');
            digits = true;
        }
        if (digits)
            return value;
    }
    return -1;
}

// The text of the RTF group whose content starts at `i`, up to its end:
// \uN (its '?' fallback skipped), \'hh as Latin-1, escaped characters;
// other words and groups give nothing.
QString groupText(QByteArrayView rtf, qsizetype i)
{
    QString out;
    int depth = 0;
    while (i < rtf.size()) {
        const char c = rtf.at(i);
        if (c == '{') {
            ++depth;
            ++i;
        } else if (c == '}') {
            // The depth counts groups opened inside this one: a closing brace met at 0 is this
            // group's own and ends the text.
            if (depth-- == 0)
                break;
            ++i;
        } else if (c == '\\' && i + 1 < rtf.size()) {
            const char n = rtf.at(i + 1);
            if (n == '\\' || n == '{' || n == '}') {
                if (depth == 0)
                    out += QLatin1Char(n);
                i += 2;
            } else if (n == '\'' && i + 3 < rtf.size()) {
                if (depth == 0)
                    out += QChar(char16_t(QByteArray(rtf.sliced(i + 2, 2).data(), 2).toInt(nullptr, 16)));
                i += 4;
            } else {
                // A control word is letters, then an optional signed number, then one space that
                // belongs to the word and not to the text.
                qsizetype j = i + 1;
                while (j < rtf.size() && ((rtf.at(j) >= 'a' && rtf.at(j) <= 'z') || (rtf.at(j) >= 'A' && rtf.at(j) <= 'Z')))
                    ++j;
                const QByteArrayView name = rtf.sliced(i + 1, j - i - 1);
                const qsizetype p = j;
                if (j < rtf.size() && rtf.at(j) == '-')
                    ++j;
                while (j < rtf.size() && rtf.at(j) >= '0' && rtf.at(j) <= '9')
                    ++j;
                const int value = QByteArray(rtf.sliced(p, j - p).data(), j - p).toInt();
                if (j < rtf.size() && rtf.at(j) == ' ')
                    ++j;
                if (name == QByteArrayView("u") && depth == 0) {
                    out += QChar(char16_t(value < 0 ? value + 65536 : value));
                    if (j < rtf.size() && rtf.at(j) == '?')
                        ++j;
                }
                // Where no letters, number or space followed the backslash, j is still i + 1; the
                // sign after it is then skipped too, as in \~, and the loop keeps moving.
                i = j > i + 1 ? j : i + 2;
            }
        } else {
            if (depth == 0 && c != '\r' && c != '\n')
                out += QLatin1Char(c);
            ++i;
        }
    }
    return out;
}

} // namespace

QString formFieldShown(const QString &instruction, QByteArrayView rtf)
{
    const QString inst = instruction.trimmed();
    const bool box = inst.startsWith(QLatin1String("FORMCHECKBOX"), Qt::CaseInsensitive);
    const bool list = inst.startsWith(QLatin1String("FORMDROPDOWN"), Qt::CaseInsensitive);
    if (!box && !list)
        return QString();
    // 25: the state is not set; the default holds.
    int state = wordValue(rtf, "\\ffres");
    // The -1 of a missing default becomes 0, so with neither word given a box shows unchecked and
    // a list its first entry.
    if (state < 0 || state == 25)
        state = qMax(0, wordValue(rtf, "\\ffdefres"));
    if (box)
        return state ? QStringLiteral("\u2612") : QStringLiteral("\u2610");
    int entry = 0;
    const QByteArrayView open("{\\*\\ffl");
    for (qsizetype at = rtf.indexOf(open); at >= 0; at = rtf.indexOf(open, at + 1)) {
        // Entries count from 0, so state 1 takes the second; a state past the last entry leaves
        // the loop and gives an empty string.
        if (entry++ == state)
            return groupText(rtf, at + open.size()).trimmed();
    }
    return QString();
}

int formFieldBoxSize(const QString &instruction, QByteArrayView rtf)
{
    // An \ffsize of 0 gives no size whatever \ffhps says; a missing \ffsize reads as -1 and lets
    // \ffhps decide.
    if (!instruction.trimmed().startsWith(QLatin1String("FORMCHECKBOX"), Qt::CaseInsensitive) || wordValue(rtf, "\\ffsize") == 0)
        return 0;
    const int size = wordValue(rtf, "\\ffhps");
    return size >= 2 && size <= 3276 ? size : 0;
}

QByteArray instructionInGroup(const QByteArray &group)
{
    const QByteArrayView head("{\\*\\fldinst");
    if (!group.startsWith(head) || !group.endsWith('}'))
        return group;
    qsizetype from = head.size();
    if (from < group.size() && group.at(from) == ' ')
        ++from;
    if (from < group.size() && (group.at(from) == '{' || (group.at(from) >= 'a' && group.at(from) <= 'z')))
        return group;   // in a group already; or a longer word than \fldinst
    // The group's last brace is dropped and two are added: {\*\fldinst PAGE} becomes
    // {\*\fldinst{PAGE}}.
    return head.toByteArray() + '{' + group.mid(from, group.size() - 1 - from) + "}}";
}

QByteArrayList fieldChain(const QTextCharFormat &f)
{
    return f.property(FieldProperty).value<QByteArrayList>();
}

} // namespace rtf
