// A document that never reads anything on its own. A plain QTextDocument
// looks a picture it holds no data for up by its name, as a file (a relative
// name against the working folder) or a resource: through loadResource(),
// and again when the layout draws the picture, which loads the named file
// directly when the document gives it nothing. Documents made from outside
// input (a file, the clipboard, a copy for printing) are SafeDocuments, so a
// name inside the input can never make the program open a file: only what
// was added with addResource() is shown, and a picture whose name the
// document holds no data for shows a grey placeholder instead.
#pragma once

#include <QTextDocument>
#include <QUrl>
#include <QVariant>

namespace rtf {

class SafeDocument : public QTextDocument {
public:
    explicit SafeDocument(QObject *parent = nullptr);

protected:
    QVariant loadResource(int type, const QUrl &name) override;

private:
    void coverPictures(int from, int length);
    void coverPicture(const QTextFormat &format);
};

} // namespace rtf
