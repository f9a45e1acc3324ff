// Plain text: the encoding is told by a BOM, else by the bytes being valid
// UTF-8, else it is Windows-1251. CR, LF and CR LF each end a paragraph.
#include "rtf/rtf.h"
#include "rtf/memoryguard.h"

#include <QStringDecoder>
#include <QTextCursor>
#include <QTextDocument>

#include <new>

namespace rtf {

namespace {

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool isValidUtf8(QByteArrayView bytes)
{
    const auto *p = reinterpret_cast<const uchar *>(bytes.data());
    const auto *end = p + bytes.size();
    while (p < end) {
        const uchar c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        int n;
        uint cp;
        if (c >= 0xC2 && c <= 0xDF) {
            n = 1;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            n = 2;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            n = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        if (end - p <= n)
            return false;
        for (int i = 1; i <= n; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (p[i] & 0x3F);
        }
        if ((n == 2 && cp < 0x800) || (n == 3 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        p += n + 1;
    }
    return true;
}

// A surrogate without its partner is no character: U+FFFD, as the RTF reader
// makes of one, so that the text reads back the same once saved.
QString withoutLoneSurrogates(QString text)
{
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (!c.isSurrogate())
            continue;
        if (c.isHighSurrogate() && i + 1 < n && text.at(i + 1).isLowSurrogate())
            ++i;
        else
            text[i] = QChar::ReplacementCharacter;
    }
    return text;
}

QString decode(QByteArrayView bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.sliced(3));
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder decoder(bytes.startsWith("\xFF\xFE") ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE);
        return withoutLoneSurrogates(decoder.decode(bytes.sliced(2)));
    }
    if (isValidUtf8(bytes))
        return QString::fromUtf8(bytes);
    QStringDecoder decoder("windows-1251");
    return decoder.decode(bytes);
}

} // namespace

Result readPlainText(QByteArrayView bytes, QTextDocument &into)
{
    const bool undo = into.isUndoRedoEnabled();
    Result result;
    try {
        QString text = decode(bytes);
        // Every line end becomes a paragraph end; NUL would end nothing but
        // confuses whoever reads the text later, so it goes.
        QString out;
        out.reserve(text.size());
        const QChar *p = text.constData();
        const QChar *end = p + text.size();
        for (; p < end; ++p) {
            const char16_t c = p->unicode();
            if (c == '\r') {
                out += QChar::ParagraphSeparator;
                if (p + 1 < end && p[1] == QLatin1Char('\n'))
                    ++p;
            } else if (c == '\n') {
                out += QChar::ParagraphSeparator;
            } else if (c != 0) {
                out += *p;
            }
        }
        text = QString();
        into.setUndoRedoEnabled(false);
        into.clear();
        if (roomFor(roomToGrow(bytes.size()))) {
            QTextCursor cursor(&into);
            cursor.beginEditBlock();
            cursor.insertText(out);
            cursor.endEditBlock();
        } else {
            result = {Status::OutOfMemory, 0, QStringLiteral("Not enough memory for the text")};
        }
    } catch (const std::bad_alloc &) {
        into.clear();
        result = {Status::OutOfMemory, 0, QStringLiteral("Out of memory while reading the text")};
    }
    into.setUndoRedoEnabled(undo);
    into.setModified(false);
    return result;
}

} // namespace rtf
