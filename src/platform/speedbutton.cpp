/*
 * Paints a flat button by hand and keeps the state that painting needs. A bitmap is decoded as
 * soon as it is set, while an SVG waits until paintEvent() asks pictureFor() for it at the pixel
 * ratio of the device being painted. The pressed look follows the base class's isDown(); the hover
 * look follows m_hovered, which the enter, leave and change handlers maintain. A non-empty caption
 * takes the picture's place.
 */
#include "platform/speedbutton.h"

#include <QBitmap>
#include <QEnterEvent>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QSvgRenderer>

#include <algorithm>

#include "platform/resources.h"

namespace platform {

namespace {

bool isSvg(const QString &path)
{
    return path.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive);
}

// A one-pixel edge: `topLeft` on the top and left lines, `bottomRight` on the
// bottom and right ones.
void drawEdge(QPainter &p, const QRect &r, const QColor &topLeft, const QColor &bottomRight)
{
    p.fillRect(QRect(r.left(), r.top(), r.width(), 1), topLeft);
    p.fillRect(QRect(r.left(), r.top(), 1, r.height()), topLeft);
    // Drawn after the top and left lines, so the shared top-right and bottom-left corner pixels
    // end up in `bottomRight`.
    p.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), bottomRight);
    p.fillRect(QRect(r.right(), r.top(), 1, r.height()), bottomRight);
}

} // namespace

SpeedButton::SpeedButton(QWidget *parent) : QAbstractButton(parent)
{
    setFocusPolicy(Qt::NoFocus);
    // Without tracking, Qt reports moves only while a mouse button is held, and mouseMoved() would
    // stay silent on plain hovering.
    setMouseTracking(true);
    setAttribute(Qt::WA_NoSystemBackground);
}

void SpeedButton::setPicture(const QString &path)
{
    ensureResources();
    m_picturePath = path;
    m_rendered = QPixmap();
    // No device has ratio 0, so the next pictureFor() call for an SVG renders the new file instead
    // of returning the pixmap just emptied.
    m_renderedDpr = 0;
    m_bitmap = QPixmap();
    if (!path.isEmpty() && !isSvg(path)) {
        QImage image(path);
        if (!image.isNull()) {
            // With 32-bit pixels the loop can read a scan line as QRgb, and the key, taken after
            // the conversion, compares in the same form. Matching pixels inside the picture are
            // cleared too.
            image = image.convertToFormat(QImage::Format_ARGB32);
            const QRgb key = image.pixel(0, image.height() - 1);
            for (int y = 0; y < image.height(); ++y) {
                auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
                for (int x = 0; x < image.width(); ++x)
                    if (line[x] == key)
                        line[x] = 0;
            }
            m_bitmap = QPixmap::fromImage(image);
        }
    }
    update();
}

void SpeedButton::setCaption(const QString &caption)
{
    m_caption = caption;
    updateAccessibleName();
    update();
}

void SpeedButton::setHint(const QString &hint)
{
    setToolTip(hint);
    updateAccessibleName();
}

void SpeedButton::setStatusText(const QString &text)
{
    m_statusText = text;
    updateAccessibleName();
}

void SpeedButton::updateAccessibleName()
{
    const QString hint = toolTip();
    setAccessibleName(!hint.isEmpty() ? hint : !m_statusText.isEmpty() ? m_statusText : m_caption);
}

QSize SpeedButton::sizeHint() const
{
    return QSize(23, 22);
}

QPixmap SpeedButton::pictureFor(qreal dpr) const
{
    if (!m_bitmap.isNull())
        return m_bitmap;
    if (m_picturePath.isEmpty() || !isSvg(m_picturePath))
        return {};
    if (m_renderedDpr != dpr) {
        QSvgRenderer renderer(m_picturePath);
        m_rendered = QPixmap();
        // Recorded even when the file proves invalid, so an unreadable SVG is parsed once per
        // ratio change and not at every repaint.
        m_renderedDpr = dpr;
        if (renderer.isValid()) {
            const QSize size = renderer.defaultSize();
            QPixmap pixmap(size * dpr);
            pixmap.fill(Qt::transparent);
            QPainter p(&pixmap);
            renderer.render(&p);
            p.end();
            // A 16 by 16 SVG at ratio 2 fills 32 by 32 device pixels; with the ratio set,
            // paintEvent() measures it as 16 by 16 again.
            pixmap.setDevicePixelRatio(dpr);
            m_rendered = pixmap;
        }
    }
    return m_rendered;
}

void SpeedButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const bool pressed = isDown();
    const int shift = pressed ? 1 : 0;
    const QRect r = rect();

    if (!m_caption.isEmpty()) {
        // Our stand-in for the window font may be wider than the face the
        // captions were made for; condense a caption rather than cut it off.
        QFont captionFont = font();
        const int room = r.width() - 2;
        const int advance = QFontMetrics(captionFont).horizontalAdvance(m_caption);
        // In a button 23 wide the room is 21, so a caption 30 wide gets stretch 100 * 21 / 30 =
        // 70. The floor of 50 means a very long caption can still be cut off.
        if (advance > room && advance > 0)
            captionFont.setStretch(std::max(50, 100 * room / advance));
        p.setFont(captionFont);
        p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
        p.drawText(r.translated(shift, shift), Qt::AlignCenter | Qt::TextSingleLine, m_caption);
    } else {
        // The device may be a high-density pixmap (grab, printing) rather than the screen.
        const QPixmap pixmap = pictureFor(p.device()->devicePixelRatioF());
        if (!pixmap.isNull()) {
            const QSize size = (QSizeF(pixmap.size()) / pixmap.devicePixelRatio()).toSize();
            // Whole-pixel placement keeps the picture crisp.
            const int x = (r.width() - size.width()) / 2 + shift;
            const int y = (r.height() - size.height()) / 2 + shift;
            p.drawPixmap(x, y, pixmap);
        }
    }

    const QColor light = palette().color(QPalette::Light);
    const QColor dark = palette().color(QPalette::Dark);
    if (pressed)
        drawEdge(p, r, dark, light);
    else if (m_hovered && isEnabled())
        drawEdge(p, r, light, dark);
}

void SpeedButton::mouseMoveEvent(QMouseEvent *event)
{
    emit mouseMoved();
    QAbstractButton::mouseMoveEvent(event);
}

void SpeedButton::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void SpeedButton::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void SpeedButton::changeEvent(QEvent *event)
{
    // Only enterEvent() sets the flag again, so a button re-enabled under a resting mouse stays
    // flat until the mouse next enters it.
    if (event->type() == QEvent::EnabledChange && !isEnabled())
        m_hovered = false;
    QAbstractButton::changeEvent(event);
}

} // namespace platform
