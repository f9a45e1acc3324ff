// Little-endian reads from a span of untrusted bytes: every read is checked
// against the span's end, and a read past it yields 0 and marks the span bad.
#pragma once

#include <QByteArray>
#include <QtEndian>

#include <cstring>

namespace metafile {

class Bytes {
public:
    Bytes() = default;
    Bytes(const uchar *p, qsizetype n) : m_p(p), m_n(n) {}
    explicit Bytes(const QByteArray &a) : m_p(reinterpret_cast<const uchar *>(a.constData())), m_n(a.size()) {}

    qsizetype size() const { return m_n; }
    qsizetype remaining() const { return m_n - m_at; }
    qsizetype position() const { return m_at; }
    bool ok() const { return m_ok; }
    const uchar *data() const { return m_p; }
    const uchar *here() const { return m_p + m_at; }

    bool has(qsizetype n) const { return n >= 0 && n <= m_n - m_at; }
    void seek(qsizetype at) { if (at >= 0 && at <= m_n) m_at = at; else { m_at = m_n; m_ok = false; } }
    void skip(qsizetype n) { seek(has(n) ? m_at + n : -1); }

    // The n bytes at `at` (from the span's start), or an empty, bad span.
    Bytes sub(qsizetype at, qsizetype n) const
    {
        if (at < 0 || n < 0 || at > m_n || n > m_n - at)
            return Bytes(nullptr, 0).bad();
        return Bytes(m_p + at, n);
    }

    quint8 u8() { return take<quint8>(1); }
    quint16 u16() { return take<quint16>(2); }
    qint16 i16() { return qint16(take<quint16>(2)); }
    quint32 u32() { return take<quint32>(4); }
    qint32 i32() { return qint32(take<quint32>(4)); }
    float f32()
    {
        const quint32 bits = u32();
        float f;
        std::memcpy(&f, &bits, 4);
        return f;
    }

private:
    Bytes bad() { m_ok = false; return *this; }

    template<typename T>
    T take(qsizetype n)
    {
        if (!has(n)) {
            m_at = m_n;
            m_ok = false;
            return 0;
        }
        const T v = qFromLittleEndian<T>(m_p + m_at);
        m_at += n;
        return v;
    }

    const uchar *m_p = nullptr;
    qsizetype m_n = 0;
    qsizetype m_at = 0;
    bool m_ok = true;
};

} // namespace metafile
