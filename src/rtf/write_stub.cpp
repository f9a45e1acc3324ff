// Placeholder until the writer lands.
#include "rtf/rtf.h"
#include <QTextDocument>
namespace rtf {
QByteArray write(const QTextDocument &d) { return "{\\rtf1\\ansi " + d.toPlainText().toLatin1() + "}"; }
}
