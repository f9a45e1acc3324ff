#include "platform/symbols.h"

#include "platform/error.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <algorithm>

namespace platform {

QString symbolText(int button)
{
    for (const Symbol &symbol : symbols) {
        if (symbol.button == button)
            return QString::fromUtf16(symbol.text);
    }
    return {};
}

void appendLine(QTextEdit *edit, const QString &text, qsizetype maxLength)
{
    QTextDocument *doc = edit->document();
    QTextCursor cursor(doc);
    cursor.movePosition(QTextCursor::End);
    const int start = cursor.position();
    const bool lastLineEmpty = doc->lastBlock().text().isEmpty();
    const QString line = lastLineEmpty ? text + QLatin1Char('\n') : QLatin1Char('\n') + text;

    QString taken = line;
    if (maxLength >= 0) {
        const qsizetype room = std::max<qsizetype>(0, maxLength - (doc->characterCount() - 1));
        taken.truncate(room);
    }
    if (!taken.isEmpty()) {
        // Switching undo off clears the history and, on a modified document,
        // forgets the state that counted as unmodified, so no later undo can
        // make the document look unmodified again.
        const bool undo = doc->isUndoRedoEnabled();
        doc->setUndoRedoEnabled(false);
        cursor.insertText(taken);
        doc->setUndoRedoEnabled(undo);
        doc->setModified(true);
    }
    edit->setTextCursor(cursor);
    edit->ensureCursorVisible();

    if (cursor.position() != start + line.size())
        throw Error(QStringLiteral("RichEdit line insertion error"));
}

} // namespace platform
