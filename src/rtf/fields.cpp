#include "rtf/fields.h"

namespace rtf {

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
            QString arg;
            if (i < n && inst.at(i) == QLatin1Char('"')) {
                const int end = inst.indexOf(QLatin1Char('"'), i + 1);
                arg = inst.mid(i + 1, end < 0 ? -1 : end - i - 1);
                i = end < 0 ? n : end + 1;
            } else if (sw == QLatin1Char('l') || sw == QLatin1Char('o') || sw == QLatin1Char('t')) {
                const int start = i;
                while (i < n && !inst.at(i).isSpace())
                    ++i;
                arg = inst.mid(start, i - start);
            }
            if (sw == QLatin1Char('l'))
                bookmark = arg;
            continue;
        }
        if (inst.at(i) == QLatin1Char('"')) {
            const int end = inst.indexOf(QLatin1Char('"'), i + 1);
            if (target.isEmpty())
                target = inst.mid(i + 1, end < 0 ? -1 : end - i - 1);
            i = end < 0 ? n : end + 1;
        } else {
            const int start = i;
            while (i < n && !inst.at(i).isSpace())
                ++i;
            if (target.isEmpty())
                target = inst.mid(start, i - start);
        }
    }
    if (!bookmark.isEmpty())
        target += QLatin1Char('#') + bookmark;
    return target;
}

} // namespace rtf
