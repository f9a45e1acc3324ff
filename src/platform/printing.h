// The program-wide current printer and the page loop that prints a document
// on it. Errors are raised as platform::Error.
#pragma once

#include <QByteArray>
#include <QString>

class QTextDocument;
class QWidget;

namespace platform {

// Shows the print dialog; on OK prints `doc` as one job titled `title` on the
// current printer. The document is copied first, so the caller may go away
// while the job is being sent.
void printWithDialog(QWidget *parent, const QTextDocument &doc, const QString &title);

// Shows the printer set-up dialog; on OK its choices become the current printer's.
// Both dialogs raise "There is no default printer currently selected" before
// they show where the system has no printer, and "Printing in progress" while
// a job is being sent.
void printerSetup(QWidget *parent);

// Prints `doc` exactly as printWithDialog does, but into a PDF file of A4
// pages printed to their edges (a PDF page has no unprintable border, as a
// cups-pdf queue has none).
// Any failure, a short write included, is "Cannot create file <path>" and
// leaves the file at `path` as it was.
void printToPdf(const QTextDocument &doc, const QString &path, const QString &title);

// The PDF printToPdf writes, made in memory: the caller writes it out and
// checks that every byte got there. Throws "Cannot print the document as PDF".
QByteArray pdfOf(const QTextDocument &doc, const QString &title);

} // namespace platform
