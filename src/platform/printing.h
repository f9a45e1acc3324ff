// The program-wide current printer and the page loop that prints a document
// on it. Errors are raised as platform::Error.
#pragma once

#include <QString>

class QTextDocument;
class QWidget;

namespace platform {

// Shows the print dialog; on OK prints `doc` as one job titled `title` on the
// current printer. The document is copied first, so the caller may go away
// while the job is being sent.
void printWithDialog(QWidget *parent, const QTextDocument &doc, const QString &title);

// Shows the printer set-up dialog; on OK its choices become the current printer's.
void printerSetup(QWidget *parent);

// Prints `doc` exactly as printWithDialog does, but into a PDF file.
void printToPdf(const QTextDocument &doc, const QString &path, const QString &title);

} // namespace platform
