// Inline pictures of the editor's layout: the document's image resource at
// the format's size (a missing width or height keeps the picture's
// proportions). Only what the document holds is shown (rtf::SafeDocument).
#pragma once

#include <QImage>
#include <QObject>
#include <QTextObjectInterface>

class QTextImageFormat;

namespace platform {

class ImageHandler : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    using QObject::QObject;

    QSizeF intrinsicSize(QTextDocument *doc, int, const QTextFormat &format) override;
    void drawObject(QPainter *painter, const QRectF &rect, QTextDocument *doc, int,
                    const QTextFormat &format) override;

private:
    static QImage picture(QTextDocument *doc, const QTextImageFormat &format);
};

} // namespace platform
