#include "platform/clipboard.h"

#include "rtf/rtf.h"
#include "rtf/safedocument.h"

#include <QClipboard>
#include <QFont>
#include <QGuiApplication>
#include <QHash>
#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextImageFormat>
#include <QUrl>
#include <QUuid>
#include <QVariant>
#include <vector>

namespace platform {

namespace {

// A scratch document knows only the resources added to it (see SafeDocument).
using ScratchDocument = rtf::SafeDocument;

struct ImageRun {
    int position;
    int length;
    QTextImageFormat format;
};

std::vector<ImageRun> imageRuns(const QTextDocument &doc)
{
    std::vector<ImageRun> runs;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.charFormat().isImageFormat())
                runs.push_back({fragment.position(), fragment.length(),
                                fragment.charFormat().toImageFormat()});
        }
    }
    return runs;
}

// Gives every picture of `scratch` a name of its own and stores its data in
// `target` under that name, so that the pictures still show once the
// scratch document is gone and two pastes never share a name.
void moveImagesTo(QTextDocument &scratch, QTextDocument &target)
{
    QHash<QString, QString> renamed;
    for (const ImageRun &run : imageRuns(scratch)) {
        const QString oldName = run.format.name();
        QString newName = renamed.value(oldName);
        if (newName.isEmpty()) {
            newName = QStringLiteral("paste:") + QUuid::createUuid().toString(QUuid::WithoutBraces);
            renamed.insert(oldName, newName);
            const QVariant data = scratch.resource(QTextDocument::ImageResource, QUrl(oldName));
            if (data.isValid())
                target.addResource(QTextDocument::ImageResource, QUrl(newName), data);
        }
        QTextImageFormat format = run.format;
        format.setName(newName);
        QTextCursor c(&scratch);
        c.setPosition(run.position);
        c.setPosition(run.position + run.length, QTextCursor::KeepAnchor);
        c.setCharFormat(format);
    }
}

QString plainTextOf(const QTextDocumentFragment &fragment)
{
    QString text = fragment.toPlainText();
    text.remove(QChar::ObjectReplacementCharacter);   // pictures have no text
    return text;
}

// The selection as it was when copied. Qt asks for the selection's data on
// every selection change (the X11 selection clipboard), so the RTF is
// written only when someone reads it; the pictures' data is taken at once,
// since the source may change or go away before that.
class SelectionMimeData : public QMimeData {
public:
    explicit SelectionMimeData(const QTextCursor &cursor)
        : m_fragment(cursor.selection()), m_font(cursor.document()->defaultFont())
    {
        const QTextDocument *source = cursor.document();
        const int start = cursor.selectionStart(), end = cursor.selectionEnd();
        for (QTextBlock b = source->findBlock(start); b.isValid() && b.position() < end; b = b.next()) {
            for (auto it = b.begin(); !it.atEnd(); ++it) {
                const QTextFragment f = it.fragment();
                if (f.position() >= end || f.position() + f.length() <= start || !f.charFormat().isImageFormat())
                    continue;
                const QString name = f.charFormat().toImageFormat().name();
                if (!m_images.contains(name))
                    m_images.insert(name, source->resource(QTextDocument::ImageResource, QUrl(name)));
            }
        }
    }

    QStringList formats() const override
    {
        return rtfMimeTypes() + QStringList{QStringLiteral("text/plain")};
    }

    bool hasFormat(const QString &type) const override { return formats().contains(type); }

protected:
    QVariant retrieveData(const QString &type, QMetaType wanted) const override
    {
        if (type == QLatin1String("text/plain")) {
            const QString text = plainTextOf(m_fragment);
            return wanted.id() == QMetaType::QByteArray ? QVariant(text.toUtf8()) : QVariant(text);
        }
        if (!rtfMimeTypes().contains(type))
            return {};
        if (m_rtf.isNull()) {
            ScratchDocument doc;
            doc.setDefaultFont(m_font);
            QTextCursor(&doc).insertFragment(m_fragment);
            for (auto it = m_images.cbegin(); it != m_images.cend(); ++it) {
                if (it.value().isValid())
                    doc.addResource(QTextDocument::ImageResource, QUrl(it.key()), it.value());
            }
            m_rtf = rtf::write(doc);
        }
        return m_rtf;
    }

private:
    QTextDocumentFragment m_fragment;
    QFont m_font;
    QHash<QString, QVariant> m_images;
    mutable QByteArray m_rtf;
};

} // namespace

const QStringList &rtfMimeTypes()
{
    static const QStringList types{QStringLiteral("text/rtf"), QStringLiteral("application/rtf"),
                                   QStringLiteral("text/richtext")};
    return types;
}

QMimeData *mimeFromSelection(const QTextCursor &cursor)
{
    if (cursor.isNull() || !cursor.hasSelection())
        return new QMimeData;
    return new SelectionMimeData(cursor);
}

bool canInsertFromMime(const QMimeData *source)
{
    if (!source)
        return false;
    for (const QString &type : rtfMimeTypes()) {
        if (source->hasFormat(type))
            return true;
    }
    return source->hasText();
}

void insertFromMime(QTextCursor &cursor, const QMimeData *source)
{
    if (!source || cursor.isNull())
        return;
    for (const QString &type : rtfMimeTypes()) {
        if (!source->hasFormat(type))
            continue;
        const QByteArray bytes = source->data(type);
        if (bytes.isEmpty())
            continue;
        ScratchDocument scratch;
        if (!rtf::read(bytes, scratch))
            break;   // unreadable RTF: fall back to the plain text
        moveImagesTo(scratch, *cursor.document());
        cursor.insertFragment(QTextDocumentFragment(&scratch));
        return;
    }
    if (source->hasText())
        cursor.insertText(source->text());
}

bool clipboardHasPlainText()
{
    const QMimeData *mime = QGuiApplication::clipboard()->mimeData();
    return mime && mime->hasText();
}

} // namespace platform
