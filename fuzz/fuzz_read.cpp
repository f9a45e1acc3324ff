// The reader on arbitrary bytes: it must return, never crash, hang or exhaust
// memory.
#include "fuzzcommon.h"
#include "rtf/rtf.h"

#include <QTextDocument>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::startApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QTextDocument doc;
    const rtf::Result r = rtf::read(
        QByteArrayView(reinterpret_cast<const char *>(data), qsizetype(size)), doc);
    if (r)
        (void)doc.toPlainText();
    return 0;
}
