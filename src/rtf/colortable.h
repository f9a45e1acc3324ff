// The colour table (\colortbl): index 0 and entries without a colour of
// their own are the automatic colour.
#pragma once

#include <QColor>
#include <QVector>

namespace rtf {

class ColorTable {
public:
    ColorTable() { m_colors.append(QColor()); }

    // ---- reading \colortbl
    void begin();
    void red(int v) { m_red = qBound(0, v, 255); m_given = true; }
    void green(int v) { m_green = qBound(0, v, 255); m_given = true; }
    void blue(int v) { m_blue = qBound(0, v, 255); m_given = true; }
    void text(const char *p, qsizetype n);   // each ';' ends an entry

    // ---- using it
    int size() const { return int(m_colors.size()); }
    // The colour of entry i; invalid for the automatic colour.
    QColor at(int i) const { return i > 0 && i < m_colors.size() ? m_colors.at(i) : QColor(); }

private:
    QVector<QColor> m_colors;
    int m_red = 0, m_green = 0, m_blue = 0;
    bool m_given = false;
};

} // namespace rtf
