#include "platform/notemark.h"

#include "rtf/rtf.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextObjectInterface>

namespace platform {
namespace {

const QString NoteMark = QStringLiteral("*");

QFont markFont(QTextDocument *doc, const QTextFormat &format)
{
    QFont font = format.toCharFormat().font().resolve(doc->defaultFont());
    font.setPointSizeF(qMax(4.0, font.pointSizeF() * 0.7));
    return font;
}

class NoteMarkHandler : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    using QObject::QObject;

    // As high as the text's ascent, so the mark sits raised at its top.
    QSizeF intrinsicSize(QTextDocument *doc, int, const QTextFormat &format) override
    {
        const QFontMetricsF small(markFont(doc, format), doc->documentLayout()->paintDevice());
        const QFontMetricsF text(format.toCharFormat().font().resolve(doc->defaultFont()),
                                 doc->documentLayout()->paintDevice());
        return {small.horizontalAdvance(NoteMark) + 1, text.ascent()};
    }

    void drawObject(QPainter *painter, const QRectF &rect, QTextDocument *doc, int,
                    const QTextFormat &format) override
    {
        const QFont font = markFont(doc, format);
        painter->save();
        painter->setFont(font);
        const QFontMetricsF small(font, painter->device());
        painter->drawText(QPointF(rect.left(), rect.top() + small.ascent()), NoteMark);
        painter->restore();
    }
};

} // namespace

void registerNoteMarks(QTextDocument *doc)
{
    QAbstractTextDocumentLayout *layout = doc->documentLayout();
    if (layout->handlerForObject(rtf::NoteObject))
        return;
    layout->registerHandler(rtf::NoteObject, new NoteMarkHandler(layout));
}

QString noteTextAt(const QTextDocument *doc, int position)
{
    const QTextBlock block = doc->findBlock(position);
    if (!block.isValid())
        return {};
    for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment f = it.fragment();
        if (position >= f.position() && position < f.position() + f.length()) {
            const QTextCharFormat format = f.charFormat();
            return format.objectType() == rtf::NoteObject ? format.stringProperty(rtf::NoteTextProperty) : QString();
        }
    }
    return {};
}

} // namespace platform

#include "notemark.moc"
