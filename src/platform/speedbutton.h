// A flat, transparent picture button of the toolbars and the symbol panel.
//
// At rest it draws only its picture (or caption) over whatever lies beneath;
// under the mouse it adds a one-pixel raised edge; while the left button
// holds it, a one-pixel sunken edge with the picture shifted one pixel right
// and down. It runs its command (clicked()) once when the left button is
// released over it after being pressed on it, and takes no keyboard focus.
#pragma once

#include <QAbstractButton>
#include <QPixmap>
#include <QString>

namespace platform {

class SpeedButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit SpeedButton(QWidget *parent = nullptr);

    // The picture: an SVG drawn at the screen's pixel ratio, or a bitmap
    // whose bottom-left pixel's colour is drawn transparent.
    void setPicture(const QString &path);
    QString picture() const { return m_picturePath; }

    // A caption drawn in the button's font instead of a picture.
    void setCaption(const QString &caption);
    QString caption() const { return m_caption; }

    // The tooltip; empty for none. The accessible name follows the hint,
    // else the status text, else the caption; a name set afterwards with
    // setAccessibleName() stands until the next of these setters.
    void setHint(const QString &hint);
    QString hint() const { return toolTip(); }

    // What the status bar shows while the mouse moves over the button.
    void setStatusText(const QString &text);
    QString statusText() const { return m_statusText; }

    QSize sizeHint() const override;

signals:
    // Every mouse move over the button, and while the left button holds it
    // pressed, every move outside it too.
    void mouseMoved();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void updateAccessibleName();
    QPixmap pictureFor(qreal dpr) const;

    QString m_picturePath;
    QString m_caption;
    QString m_statusText;
    QPixmap m_bitmap;                 // bitmap pictures, masked once
    mutable QPixmap m_rendered;       // SVG pictures, per pixel ratio
    mutable qreal m_renderedDpr = 0;
    bool m_hovered = false;
};

} // namespace platform
