// A \pict group: its data and sizes as they are read, and the picture they
// make. PNG and JPEG are decoded; anything else (or data that does not
// decode) becomes a grey placeholder that keeps the original data, so that
// it can be written again (rtf.h: Picture*Property).
#pragma once

#include "rtf/controlwords.h"

#include <QByteArray>
#include <QImage>
#include <QTextImageFormat>

namespace rtf {

class PictureReader {
public:
    void begin();
    void word(W w, int param);                 // \picw, \pngblip, ...
    void hexText(const char *p, qsizetype n);  // the data as hex digits
    void byte(uchar b) { m_data.append(char(b)); }   // as \'hh
    void binary(const char *p, qsizetype n);   // as \bin

    struct Picture {
        QImage image;
        QTextImageFormat format;   // the size it is shown at; the kept data of a placeholder
    };
    // The picture read; its data is given up.
    Picture take();

private:
    QByteArray m_data;
    int m_nibble = -1;
    W m_type = W::Unknown;
    int m_typeParam = 0;
    int m_picw = 0, m_pich = 0, m_wGoal = 0, m_hGoal = 0, m_scaleX = 100, m_scaleY = 100;
};

} // namespace rtf
