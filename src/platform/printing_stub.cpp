// Placeholder until printing lands.
#include "platform/printing.h"
#include "platform/error.h"
namespace platform {
// printing.cpp defines these same three functions, so a program can link only one of the two
// files.
void printWithDialog(QWidget *, const QTextDocument &, const QString &) { throw Error(QStringLiteral("Printing is not available yet")); }
void printerSetup(QWidget *) { throw Error(QStringLiteral("Printing is not available yet")); }
// Throws without using `path`, so an existing file there stays untouched.
void printToPdf(const QTextDocument &, const QString &, const QString &) { throw Error(QStringLiteral("Printing is not available yet")); }
}
