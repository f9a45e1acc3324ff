#include "rtf/colortable.h"

namespace rtf {

void ColorTable::begin()
{
    m_colors.clear();
    m_red = m_green = m_blue = 0;
    m_given = false;
}

void ColorTable::text(const char *p, qsizetype n)
{
    for (qsizetype i = 0; i < n; ++i) {
        if (p[i] != ';')
            continue;
        m_colors.append(m_given ? QColor(m_red, m_green, m_blue) : QColor());
        m_red = m_green = m_blue = 0;
        m_given = false;
    }
}

} // namespace rtf
