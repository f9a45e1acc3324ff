// Plain text: the encoding is told by a BOM, else by the bytes being valid
// UTF-8, else it is Windows-1251. CR, LF and CR LF each end a paragraph.
#include "rtf/rtf.h"
#include "rtf/memoryguard.h"

#include <QStringDecoder>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <new>
#include <utility>

namespace rtf {

namespace {

constexpr qsizetype PieceBytes = 1 << 16;      // decoded and inserted at a time
constexpr qsizetype CheckBytes = 1 << 20;      // checked as UTF-8 between progress reports

enum class Encoding { Utf8, Utf16LE, Utf16BE, Windows1251, Cancelled };

// Strict UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF),
// checked a slice at a time; `progress` hears of each slice with nothing read
// yet. Cancelled where it asks to stop.
Encoding utf8OrWindows1251(QByteArrayView bytes, const ReadOptions &options)
{
    const auto *begin = reinterpret_cast<const uchar *>(bytes.data());
    const auto *p = begin;
    const auto *end = p + bytes.size();
    while (p < end) {
        if (options.progress && p != begin && !options.progress(0, bytes.size(), options.context))
            return Encoding::Cancelled;
        // A character may run on past the slice: the check goes on from there.
        const auto *slice = p + std::min<qsizetype>(CheckBytes, end - p);
        while (p < slice) {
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
                return Encoding::Windows1251;
            }
            if (end - p <= n)
                return Encoding::Windows1251;
            for (int i = 1; i <= n; ++i) {
                if ((p[i] & 0xC0) != 0x80)
                    return Encoding::Windows1251;
                cp = (cp << 6) | (p[i] & 0x3F);
            }
            if ((n == 2 && cp < 0x800) || (n == 3 && (cp < 0x10000 || cp > 0x10FFFF))
                || (cp >= 0xD800 && cp <= 0xDFFF))
                return Encoding::Windows1251;
            p += n + 1;
        }
    }
    return Encoding::Utf8;
}

// A surrogate without its partner is no character: U+FFFD, as the RTF reader
// makes of one, so that the text reads back the same once saved.
void replaceLoneSurrogates(QString &text)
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
}

// The text of the bytes a piece at a time. Each piece of bytes ends where a
// character ends, so each is decoded on its own; a BOM at the start of the
// text (after the one that told the encoding) goes, as one anywhere else stays.
class Pieces {
public:
    Pieces(QByteArrayView bytes, Encoding encoding) : m_encoding(encoding)
    {
        if (bytes.startsWith("\xEF\xBB\xBF")) {
            m_start = 3;
            bytes = bytes.sliced(3);
        } else if (encoding == Encoding::Utf16LE || encoding == Encoding::Utf16BE) {
            m_start = 2;
            bytes = bytes.sliced(2, (bytes.size() - 2) & ~qsizetype(1));   // an odd last byte is no character
        }
        m_bytes = bytes;
    }

    bool atEnd() const { return m_at >= m_bytes.size(); }

    QString next()
    {
        const qsizetype cut = pieceEnd();
        const QByteArrayView piece = m_bytes.sliced(m_at, cut - m_at);
        const bool first = m_at == 0;
        m_at = cut;
        const auto flags = first ? QStringDecoder::Flag::Stateless
                                 : QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom;
        switch (m_encoding) {
        case Encoding::Utf16LE:
        case Encoding::Utf16BE: {
            QStringDecoder decoder(m_encoding == Encoding::Utf16LE ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE,
                                   flags);
            // A pair split between two pieces is put together again.
            QString text = std::exchange(m_highSurrogate, QString()) + decoder.decode(piece);
            if (m_at < m_bytes.size() && !text.isEmpty() && text.back().isHighSurrogate()) {
                m_highSurrogate = text.back();
                text.chop(1);
            }
            replaceLoneSurrogates(text);
            return text;
        }
        case Encoding::Windows1251:
            return m_windows1251.decode(piece);
        default:
            return QStringDecoder(QStringDecoder::Utf8, flags).decode(piece);
        }
    }

    // The offset in the input up to which the pieces so far reach.
    qsizetype done() const { return m_start + m_at; }

private:
    // Where the next piece ends: not inside a UTF-8 sequence (one starts at
    // most three bytes before a character's start), not inside a UTF-16 unit.
    qsizetype pieceEnd() const
    {
        qsizetype cut = std::min(m_at + PieceBytes, m_bytes.size());
        if (cut == m_bytes.size())
            return cut;
        if (m_encoding == Encoding::Utf8) {
            for (int back = 0; back < 3 && (uchar(m_bytes[cut - back]) & 0xC0) == 0x80; ++back) {
                if ((uchar(m_bytes[cut - back - 1]) & 0xC0) != 0x80)
                    return cut - back - 1;
            }
        }
        return cut;
    }

    QByteArrayView m_bytes;    // the text after the BOM
    Encoding m_encoding;
    qsizetype m_start = 0;     // where m_bytes starts in the input
    qsizetype m_at = 0;        // where the next piece starts in m_bytes
    QString m_highSurrogate;   // the end of the last piece, waiting for its partner
    QStringDecoder m_windows1251{"windows-1251"};
};

Encoding encodingOf(QByteArrayView bytes, const ReadOptions &options)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return Encoding::Utf8;
    if (bytes.startsWith("\xFF\xFE"))
        return Encoding::Utf16LE;
    if (bytes.startsWith("\xFE\xFF"))
        return Encoding::Utf16BE;
    return utf8OrWindows1251(bytes, options);
}

// Every line end becomes a paragraph end (a CR LF split between two pieces
// too); NUL would end nothing but confuses whoever reads the text later, so
// it goes.
class LineEnds {
public:
    QString paragraphs(const QString &text)
    {
        QString out;
        out.reserve(text.size());
        for (const QChar c : text) {
            const char16_t u = c.unicode();
            const bool afterCr = std::exchange(m_afterCr, u == '\r');
            if (u == '\r' || (u == '\n' && !afterCr))
                out += QChar::ParagraphSeparator;
            else if (u != '\n' && u != 0)
                out += c;
        }
        return out;
    }

private:
    bool m_afterCr = false;
};

} // namespace

bool isBinary(QByteArrayView bytes)
{
    if (isRtf(bytes) || bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF"))
        return false;
    return bytes.contains('\0');
}

Result readPlainText(QByteArrayView bytes, QTextDocument &into, const ReadOptions &options)
{
    const bool undo = into.isUndoRedoEnabled();
    Result result;
    try {
        into.setUndoRedoEnabled(false);
        into.clear();
        const Encoding encoding = encodingOf(bytes, options);
        if (encoding == Encoding::Cancelled) {
            result = {Status::Cancelled, 0, QStringLiteral("Loading cancelled")};
        } else if (!roomFor(roomToGrow(bytes.size()))) {
            result = {Status::OutOfMemory, 0, QStringLiteral("Not enough memory for the text")};
        } else {
            Pieces pieces(bytes, encoding);
            LineEnds lineEnds;
            QTextCursor cursor(&into);
            cursor.beginEditBlock();
            while (!pieces.atEnd()) {
                cursor.insertText(lineEnds.paragraphs(pieces.next()));
                const qsizetype done = pieces.done();
                // The document must still have room to grow (memoryguard.h).
                if (!roomFor(roomToGrow(done))) {
                    result = {Status::OutOfMemory, done, QStringLiteral("Not enough memory for the text")};
                    break;
                }
                if (options.progress && !pieces.atEnd() && !options.progress(done, bytes.size(), options.context)) {
                    result = {Status::Cancelled, done, QStringLiteral("Loading cancelled")};
                    break;
                }
            }
            cursor.endEditBlock();
            if (result.status == Status::OutOfMemory)
                into.clear();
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
