// Whatever the reader makes of the bytes, a save is a fixed point: writing
// it and reading that back gives the same document (the same text in the
// same number of paragraphs, and the same round-trip dump), which writes the
// same bytes again.
#include "fuzzcommon.h"
#include "docdump.h"
#include "rtf/rtf.h"

#include <QTextDocument>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::startApplication();
    return 0;
}

static void fail(const char *what, const QString &first, const QString &second)
{
    qsizetype at = 0;
    while (at < first.size() && at < second.size() && first[at] == second[at])
        ++at;
    std::fprintf(stderr, "round trip changed the %s at %lld:\n  first:  %s\n  second: %s\n",
                 what, (long long)at,
                 qPrintable(first.mid(std::max<qsizetype>(0, at - 20), 60).toUtf8().toPercentEncoding(" ")),
                 qPrintable(second.mid(std::max<qsizetype>(0, at - 20), 60).toUtf8().toPercentEncoding(" ")));
    std::abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QTextDocument first;
    if (!rtf::read(QByteArrayView(reinterpret_cast<const char *>(data), qsizetype(size)), first))
        return 0;
    const QByteArray written = rtf::write(first);
    QTextDocument second;
    const rtf::Result r = rtf::read(written, second);
    if (!r) {
        std::fprintf(stderr, "what we wrote does not read back: %s at %lld\n",
                     qPrintable(r.message), (long long)r.offset);
        std::abort();
    }
    const QString a = first.toPlainText(), b = second.toPlainText();
    if (a != b)
        fail("text", a, b);
    if (first.blockCount() != second.blockCount())
        fail("block count", QString::number(first.blockCount()), QString::number(second.blockCount()));
    const QString dumpA = docdump::dump(first), dumpB = docdump::dump(second);
    if (dumpA != dumpB)
        fail("document", dumpA, dumpB);
    const QByteArray rewritten = rtf::write(second);
    if (rewritten != written)
        fail("saved bytes", QString::fromLatin1(written), QString::fromLatin1(rewritten));
    return 0;
}
