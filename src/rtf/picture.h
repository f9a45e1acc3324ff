// A \pict group: its data and sizes as they are read, and the picture they
// make. Every picture keeps its data, its kind and the words it was read
// with (rtf.h: Picture*Property), so that a save writes it back as it came.
// What Qt can decode by its content (PNG, JPEG, GIF, BMP and a DIB, ...) is
// shown; anything else (a metafile, data that does not decode) is a grey
// placeholder of the picture's size.
#pragma once

#include "rtf/controlwords.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QImage>
#include <QTextImageFormat>

namespace rtf {

class PictureReader {
public:
    // A picture whose group opens at `start` in `input`; the data that
    // hexText() and binary() are given lies in `input`, and the words
    // before it are kept as the file wrote them.
    void begin(QByteArrayView input = {}, qsizetype start = -1);
    void word(W w, int param);                 // \picw, \pngblip, ...
    void hexText(const char *p, qsizetype n);  // the data as hex digits
    void byte(uchar b);                        // as \'hh
    void binary(const char *p, qsizetype n);   // as \bin
    // The picture is a shape's: it is shown at the shape's size (twips).
    void setFrame(int width, int height) { m_frameW = width; m_frameH = height; }

    struct Picture {
        QImage image;
        QTextImageFormat format;   // the size it is shown at; its data, kind and words
        bool shown = false;        // false: `image` is a placeholder
    };
    // The picture read; its data is given up.
    Picture take();

private:
    QSizeF naturalSize(const QImage &image) const;
    void dataStarts(const char *p);

    QByteArray m_data;
    int m_nibble = -1;
    W m_type = W::Unknown;
    int m_typeParam = 0;
    int m_picw = 0, m_pich = 0, m_wGoal = 0, m_hGoal = 0, m_scaleX = 100, m_scaleY = 100;
    int m_crop[4] = {};   // \piccropl, t, r, b: twips
    int m_frameW = 0, m_frameH = 0;
    int m_wbm[3] = {};    // \wbmbitspixel, \wbmplanes, \wbmwidthbytes of a \wbitmap
    QByteArrayView m_input;
    qsizetype m_start = -1;
    QByteArray m_header;  // "{\pict...": the group up to its data
    bool m_headerKnown = false;
};

// The image a picture that cannot be shown is drawn as.
QImage placeholderImage();

} // namespace rtf
