/*
 * Paints simple decorative widgets: an image, a bevelled panel with a centred caption, and a
 * two-tone rule. Colours come from the palette at paint time, and the setters store their value
 * and ask for a repaint.
 */
#include "platform/panel.h"

#include <QPainter>

namespace platform {

namespace {

void drawFrame(QPainter &p, const QRect &r, const QColor &topLeft, const QColor &bottomRight)
{
    p.fillRect(QRect(r.left(), r.top(), r.width(), 1), topLeft);
    p.fillRect(QRect(r.left(), r.top(), 1, r.height()), topLeft);
    // Drawn after the top and left edges, so the top right and bottom left corners take the second
    // colour.
    p.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), bottomRight);
    p.fillRect(QRect(r.right(), r.top(), 1, r.height()), bottomRight);
}

} // namespace

Picture::Picture(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void Picture::setImage(const QImage &image)
{
    m_image = image;
    update();
}

void Picture::paintEvent(QPaintEvent *)
{
    if (m_image.isNull())
        return;
    QPainter p(this);
    p.drawImage(0, 0, m_image);
}

Panel::Panel(QWidget *parent) : QWidget(parent) {}

void Panel::setBevel(Bevel bevel)
{
    m_bevel = bevel;
    update();
}

void Panel::setCaption(const QString &caption)
{
    m_caption = caption;
    update();
}

QList<Picture *> Panel::addTexturePictures(const QList<QPoint> &places, QSize size, const QImage &image)
{
    QList<Picture *> pictures;
    for (const QPoint &place : places) {
        auto *picture = new Picture(this);
        picture->setImage(image);
        picture->setGeometry(QRect(place, size));
        // A child added to a parent that is already visible stays hidden until shown.
        picture->show();
        pictures.append(picture);
    }
    // Lowering from last to first leaves the first picture at the very bottom: A, B, C end up
    // stacked in that order, all beneath the panel's other children.
    for (auto it = pictures.crbegin(); it != pictures.crend(); ++it)
        (*it)->lower();
    return pictures;
}

void Panel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    QRect r = rect();
    p.fillRect(r, palette().color(QPalette::Window));
    const QColor light = palette().color(QPalette::Light);
    const QColor dark = palette().color(QPalette::Dark);
    drawFrame(p, r, light, dark);
    if (m_bevel == Bevel::RaisedLowered) {
        // The inner frame lies one pixel further in with the colours swapped; a 100 by 50 panel
        // gets it at (1, 1), sized 98 by 48.
        r.adjust(1, 1, -1, -1);
        drawFrame(p, r, dark, light);
    }
    if (!m_caption.isEmpty()) {
        p.setPen(palette().color(QPalette::WindowText));
        p.setFont(font());
        p.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, m_caption);
    }
}

Rule::Rule(QWidget *parent) : QWidget(parent) {}

void Rule::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Light));
    // Painted over the light fill, so a rule two pixels wide shows one dark and one light column.
    p.fillRect(QRect(0, 0, 1, height()), palette().color(QPalette::Dark));
}

} // namespace platform
