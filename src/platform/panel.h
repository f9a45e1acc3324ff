// Panels with one-pixel bevels, the picture controls that cover them with the
// texture, and the thin rules of the About window.
#pragma once

#include <QFrame>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QSize>
#include <QString>

#include "platform/texture.h"

namespace platform {

// Shows an image at its natural size from its own top-left corner, clipped to
// itself (and, being a child, to its parent). Shows nothing where the image
// does not reach, or when the image is null.
class Picture : public QWidget {
    Q_OBJECT
public:
    explicit Picture(QWidget *parent = nullptr);

    void setImage(const QImage &image);
    QImage image() const { return m_image; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_image;
};

// A panel: its face, a one-pixel bevel (raised, or raised outside and lowered
// inside) and its caption drawn centred. Children drawn over it may hide all
// three.
class Panel : public QWidget {
    Q_OBJECT
public:
    enum class Bevel { Raised, RaisedLowered };

    explicit Panel(QWidget *parent = nullptr);

    void setBevel(Bevel bevel);
    Bevel bevel() const { return m_bevel; }

    void setCaption(const QString &caption);
    QString caption() const { return m_caption; }

    // Adds one picture control of `size` showing `image` (the program's
    // texture unless told otherwise) at each of `places`, beneath every other
    // child, later places above earlier ones.
    QList<Picture *> addTexturePictures(const QList<QPoint> &places, QSize size,
                                        const QImage &image = texture());

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Bevel m_bevel = Bevel::Raised;
    QString m_caption;
};

// A horizontal one-pixel rule in the 3D highlight colour, its leftmost pixel
// in the 3D shadow colour.
class Rule : public QWidget {
    Q_OBJECT
public:
    explicit Rule(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace platform
