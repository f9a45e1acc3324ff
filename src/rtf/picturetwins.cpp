#include "rtf/picturetwins.h"

#include <algorithm>

namespace rtf {

bool PictureTwins::nonshppict(qsizetype start)
{
    if (m_shppictEnd < 0 || m_shppictEnd > start || start > m_input.size())
        return false;
    const QByteArrayView between = m_input.sliced(m_shppictEnd, start - m_shppictEnd);
    if (!std::all_of(between.begin(), between.end(), [](char c) { return c == ' ' || c == '\r' || c == '\n' || c == '\t'; }))
        return false;
    m_twinStart = start;
    return true;
}

QByteArray PictureTwins::pictureShown(qsizetype groupStart, bool alone)
{
    if (groupStart == m_shppictStart) {
        m_shppictShown = true;
        return QByteArray("shppict");
    }
    return alone ? QByteArray("nonshppict") : QByteArray();
}

std::optional<QByteArray> PictureTwins::groupClosed(qsizetype start, qsizetype end)
{
    if (start == m_shppictStart) {
        m_shppictEnd = m_shppictShown && end < m_input.size() ? end + 1 : -1;
        m_shppictStart = -1;
    } else if (start == m_twinStart) {
        m_twinStart = -1;
        if (end >= start && end < m_input.size())
            return m_input.sliced(start, end + 1 - start).toByteArray();
    }
    return std::nullopt;
}

} // namespace rtf
