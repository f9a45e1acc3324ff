#include "rtf/textinput.h"

namespace rtf {

void TextInput::unicode(int value, int uc)
{
    m_skip = uc;
    if (value < 0)
        value += 65536;
    if (value < 0 || value > 0xFFFF)
        value = 0xFFFD;
    const ushort u = ushort(value);
    if (QChar::isHighSurrogate(u)) {
        resolveHigh();
        m_high = u;
        return;
    }
    if (QChar::isLowSurrogate(u)) {
        if (m_high >= 0) {
            const QChar pair[2] = {QChar(ushort(m_high)), QChar(u)};
            m_high = -1;
            m_sink.text(QStringView(pair, 2));
        } else {
            character(QChar(QChar::ReplacementCharacter));
        }
        return;
    }
    character(QChar(u));
}

void TextInput::resolveHigh()
{
    if (m_high < 0)
        return;
    m_high = -1;
    m_sink.text(QStringView(u"\uFFFD"));
}

} // namespace rtf
