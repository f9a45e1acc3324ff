// Placeholder until the reader lands: plain text only.
#include "rtf/rtf.h"
#include <QTextDocument>
namespace rtf {
// Only the prefix is compared, so "{\rtfoo" passes too.
bool isRtf(QByteArrayView b) { return b.startsWith("{\\rtf"); }
// Replaces the document's whole content; invalid UTF-8 becomes U+FFFD instead of failing.
Result readPlainText(QByteArrayView b, QTextDocument &d) { d.setPlainText(QString::fromUtf8(b)); return {}; }
Result readRtf(QByteArrayView b, QTextDocument &d, const ReadOptions &) { return readPlainText(b, d); }
// Both branches end in readPlainText(), so `o` has no effect.
Result read(QByteArrayView b, QTextDocument &d, const ReadOptions &o) { return isRtf(b) ? readRtf(b, d, o) : readPlainText(b, d); }
}
