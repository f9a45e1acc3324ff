// The reader's text decoding. Every piece of a group's text comes in here:
// raw 8-bit bytes and \'hh in the code page of the font in effect, \uN with
// the \ucN fallback units after it, and the characters control symbols and
// words stand for. It leaves as characters, in the order it came, for one
// sink that knows where the group's text goes (the body, a hidden run, a
// field's instruction, a style's name, a list's template...).
//
// Owns: the fallback units still to skip, a high surrogate waiting for its
// low half, and a multi-byte sequence in progress (SequenceDecoder).
// Promises: a fallback unit is skipped whatever it is (a byte, a \'hh, a
// control word or symbol, a \bin payload) but never past the group's end; a
// surrogate or sequence cut short stands for U+FFFD, given to the sink before
// what cut it.
#pragma once

#include "rtf/codepage.h"

#include <QStringView>

namespace rtf {

// Where decoded text goes.
class TextSink {
public:
    virtual void text(QStringView text) = 0;

protected:
    ~TextSink() = default;
};

class TextInput {
public:
    explicit TextInput(TextSink &sink) : m_sink(sink) {}

    // A group opens or closes: the fallback of a \u inside it ends there.
    void groupBoundary() { m_skip = 0; }
    // A token that counts as one fallback unit: true where it is skipped.
    bool skipUnit()
    {
        if (m_skip == 0)
            return false;
        --m_skip;
        return true;
    }
    // The fallback bytes at the start of a run of n: how many to skip.
    qsizetype skipBytes(qsizetype n)
    {
        const qsizetype k = qMin<qsizetype>(n, m_skip);
        m_skip -= int(k);
        return k;
    }
    // Nothing held: text that follows may go into the run without us.
    bool idle() const { return m_skip == 0 && m_high < 0 && !m_decoder.inProgress(); }

    // A byte of text in `page`, of as many as its sequence takes.
    void byte(uchar b, const CodePage *page)
    {
        const QStringView chars = m_decoder.feed(b, page);
        if (!chars.isEmpty())
            text(chars);
    }
    // \uN (negative N counts from 65536) and `uc` fallback units to skip.
    void unicode(int value, int uc);
    // Characters that need no decoding.
    void text(QStringView chars)
    {
        if (m_high >= 0)
            resolveHigh();
        m_sink.text(chars);
    }
    void character(QChar c) { text(QStringView(&c, 1)); }
    // Something other than text came: a sequence in progress is cut short.
    void cut()
    {
        const QStringView chars = m_decoder.cut();
        if (!chars.isEmpty())
            text(chars);
    }
    // The paragraph or document ends: a high surrogate alone is U+FFFD.
    void resolveHigh();

private:
    TextSink &m_sink;
    int m_skip = 0;          // fallback units still to skip after \u
    int m_high = -1;         // a high surrogate waiting for its low half
    SequenceDecoder m_decoder;
};

} // namespace rtf
