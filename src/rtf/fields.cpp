#include "rtf/fields.h"
#include "rtf/codepage.h"
#include "rtf/listtable.h"

namespace rtf {
namespace {

// The argument at `i` of a field instruction, after white space: a quoted
// string without its quotes, else a word; `i` moves past it.
QString argument(const QString &inst, int &i)
{
    const int n = int(inst.size());
    while (i < n && inst.at(i).isSpace())
        ++i;
    if (i < n && inst.at(i) == QLatin1Char('"')) {
        const int end = inst.indexOf(QLatin1Char('"'), i + 1);
        const QString arg = inst.mid(i + 1, end < 0 ? -1 : end - i - 1);
        i = end < 0 ? n : end + 1;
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
