#include "platform/clipboard.h"

#include "rtf/rtf.h"

#include <QClipboard>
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

// A scratch document knows only the resources added to it. A plain
// QTextDocument would read a local file named by a picture it has no data
// for (relative names against the working folder), and a resource provider
// does not stop that: it is asked only after the file has been tried.
class ScratchDocument : public QTextDocument {
protected:
    QVariant loadResource(int, const QUrl &) override { return {}; }
};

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

// The pictures of `copy` (made from a fragment of `source`) get their data
// from `source`, so that the writer finds it.
void copyImagesFrom(const QTextDocument &source, QTextDocument &copy)
{
    for (const ImageRun &run : imageRuns(copy)) {
        const QUrl name(run.format.name());
        if (copy.resource(QTextDocument::ImageResource, name).isValid())
            continue;
        const QVariant data = source.resource(QTextDocument::ImageResource, name);
        if (data.isValid())
            copy.addResource(QTextDocument::ImageResource, name, data);
    }
}

QString plainTextOf(const QTextDocumentFragment &fragment)
{
    QString text = fragment.toPlainText();
    text.remove(QChar::ObjectReplacementCharacter);   // pictures have no text
    return text;
}

} // namespace

const QStringList &rtfMimeTypes()
{
    static const QStringList types{QStringLiteral("text/rtf"), QStringLiteral("application/rtf"),
                                   QStringLiteral("text/richtext")};
    return types;
}

QMimeData *mimeFromSelection(const QTextCursor &cursor)
{
    auto *mime = new QMimeData;
    if (cursor.isNull() || !cursor.hasSelection())
        return mime;
    const QTextDocumentFragment fragment = cursor.selection();
    ScratchDocument doc;
    doc.setDefaultFont(cursor.document()->defaultFont());
    QTextCursor(&doc).insertFragment(fragment);
    copyImagesFrom(*cursor.document(), doc);
    const QByteArray rtf = rtf::write(doc);
    for (const QString &type : rtfMimeTypes())
        mime->setData(type, rtf);
    mime->setText(plainTextOf(fragment));
    return mime;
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
