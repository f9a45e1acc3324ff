#include "metafile/metafile.h"

#include "metafile/players.h"

#include <QPainter>

namespace metafile {

Picture Picture::fromData(const QByteArray &data, Kind kind)
{
    Picture p;
    p.m_kind = kind;
    Scan scan = kind == Kind::Wmf ? scanWmf(data) : scanEmf(data);
    p.m_data = data;
    // A WMF's own EMF draws what the WMF could not say (alpha, bitmaps the
    // WMF leaves out), as Office and LibreOffice play such files.
    if (scan.result.ok && !scan.embeddedEmf.isEmpty()) {
        const Scan emf = scanEmf(scan.embeddedEmf);
        if (emf.result.ok) {
            p.m_kind = Kind::Emf;
            p.m_data = scan.embeddedEmf;
            scan = emf;
        }
    }
    p.m_result = scan.result;
    if (!scan.result.ok) {
        p.m_data.clear();
    } else {
        p.m_natural = scan.natural;
        p.m_bounds = scan.frame;
    }
    return p;
}

void Picture::draw(QPainter &painter, const QRectF &target) const
{
    if (!m_result.ok || target.isEmpty() || !painter.isActive())
        return;
    // The scan is cheap next to drawing and keeps a Picture small to copy.
    const Scan scan = m_kind == Kind::Wmf ? scanWmf(m_data) : scanEmf(m_data);
    if (!scan.result.ok)
        return;
    if (m_kind == Kind::Wmf)
        playWmf(m_data, scan, painter, target);
    else
        playEmf(m_data, scan, painter, target);
}

} // namespace metafile
