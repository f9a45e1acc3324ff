// A player of Windows metafiles (WMF, with or without the placeable header,
// and EMF; of an EMF+ dual file the EMF records are drawn) on QPainter. The
// bytes are untrusted: every record's length and every count is checked
// against what remains, and the work a file can ask for is bounded
// (limits.h). Knows nothing of the documents that hold the pictures.
#pragma once

#include <QByteArray>
#include <QRectF>
#include <QString>

class QPainter;

namespace metafile {

enum class Kind { Wmf, Emf };

struct Result {
    bool ok = false;
    QString error;   // empty where ok
    explicit operator bool() const { return ok; }
};

class Picture {
public:
    // Checks the header and that the records chain to the end; draws nothing.
    static Picture fromData(const QByteArray &data, Kind kind);

    const Result &result() const { return m_result; }
    bool isNull() const { return !m_result.ok; }
    // The picture's own size in hundredths of a millimetre, where the file
    // says (EMF's frame; a placeable WMF's box at its units per inch), else
    // empty.
    QSizeF naturalSize() const { return m_natural; }
    // The rectangle of the file's own units that draw() maps onto its
    // target (for a WMF without a placeable header, its first window).
    QRectF bounds() const { return m_bounds; }

    // Draws the whole picture into `target` (the painter's coordinates),
    // clipped to it. On a vector device (PDF, printer) it stays vectors.
    void draw(QPainter &painter, const QRectF &target) const;

private:
    QByteArray m_data;
    Kind m_kind = Kind::Wmf;
    Result m_result;
    QSizeF m_natural;
    QRectF m_bounds;
};

} // namespace metafile
