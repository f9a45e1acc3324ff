/*
 * Parses an integer strictly, in one pass from left to right. After the leading spaces, a
 * hexadecimal prefix selects the hexadecimal branch; otherwise an optional sign and decimal digits
 * are read. Either branch must use up the whole text, and each failure goes through invalid(),
 * which throws with the text as it was given.
 */
#include "platform/strtoint.h"

#include "platform/error.h"

#include <cstdint>
#include <limits>

namespace platform {

namespace {

int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

// Only ASCII digits count; QChar::isDigit() would also accept those of other scripts.
bool isDecimalDigit(QChar c)
{
    return c.unicode() >= '0' && c.unicode() <= '9';
}

// Length of the hexadecimal prefix at `i`, or 0 where there is none. A lone
// "0" is a decimal digit, not a prefix.
qsizetype hexPrefix(const QString &s, qsizetype i)
{
    if (i >= s.size())
        return 0;
    const QChar c = s.at(i);
    if (c == u'$' || c == u'x' || c == u'X')
        return 1;
    if (c == u'0' && i + 1 < s.size() && (s.at(i + 1) == u'x' || s.at(i + 1) == u'X'))
        return 2;
    return 0;
}

[[noreturn]] void invalid(const QString &text)
{
    throw Error(QLatin1Char('\'') + text + QStringLiteral("' is not a valid integer value"));
}

} // namespace

int strToInt(const QString &text)
{
    qsizetype i = 0;
    while (i < text.size() && text.at(i) == u' ')
        ++i;

    if (const qsizetype prefix = hexPrefix(text, i)) {
        i += prefix;
        const qsizetype digits = text.size() - i;
        // Eight digits of four bits just fill `value`, so the shifts below lose nothing. Leading
        // zeros count too: "$000000001" is refused.
        if (digits < 1 || digits > 8)
            invalid(text);
        std::uint32_t value = 0;
        for (; i < text.size(); ++i) {
            const int d = hexDigit(text.at(i));
            if (d < 0)
                invalid(text);
            value = value << 4 | std::uint32_t(d);
        }
        return static_cast<std::int32_t>(value);
    }

    bool negative = false;
    if (i < text.size() && (text.at(i) == u'+' || text.at(i) == u'-')) {
        negative = text.at(i) == u'-';
        ++i;
    }
    // Catches empty text, spaces alone and a sign with nothing after it.
    if (i >= text.size())
        invalid(text);
    // Accumulate as a negative number: its range reaches one further.
    const std::int64_t limit = negative ? std::int64_t(std::numeric_limits<int>::min())
                                        : -std::int64_t(std::numeric_limits<int>::max());
    std::int64_t value = 0;
    for (; i < text.size(); ++i) {
        if (!isDecimalDigit(text.at(i)))
            invalid(text);
        // "-42" goes 0, -4, -42. Checking the limit after each digit keeps the next step far
        // inside 64 bits, however long the text.
        value = value * 10 - (text.at(i).unicode() - '0');
        if (value < limit)
            invalid(text);
    }
    return int(negative ? value : -value);
}

} // namespace platform
