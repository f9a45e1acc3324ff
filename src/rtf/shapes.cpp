#include "rtf/shapes.h"

#include <algorithm>

namespace rtf {

void ShapeReader::beginShape(int depth, quint64 added)
{
    m_picture = false;
    m_depth = depth;
    m_added = added;
    m_hasPib = m_shown = m_pibShown = m_textRead = false;
    std::fill(std::begin(m_extent), std::end(m_extent), 0);
}

Dest ShapeReader::instanceWord(const ControlWord &w, int param, bool skip, int depth, Dest dest)
{
    switch (w.id) {
    case W::sn:
        m_name.clear();
        return Dest::ShapeName;
    case W::shpleft: case W::shptop: case W::shpright: case W::shpbottom:
        m_extent[w.datum] = param;
        return dest;
    case W::sv:
        // The value of the picture property is a \pict: read it.
        if (m_name.trimmed() != "pib")
            return Dest::Skip;
        m_pibDepth = depth;
        m_hasPib = true;
        return Dest::Text;
    case W::shptxt: {
        // A text box: its paragraphs are read where the shape is anchored,
        // and its result (the same text again) is not. A picture's shape
        // shows its picture only.
        const bool shown = m_picture;
        m_textRead = m_textRead || !shown;
        m_picture = true;
        return shown ? Dest::Skip : Dest::Text;
    }
    default:
        return skip ? Dest::Skip : dest;
    }
}

bool ShapeReader::resultWanted()
{
    // What a shape looks like to readers that know no shapes: not wanted
    // where its own picture was read.
    const bool wanted = !m_picture;
    m_textRead = m_textRead || wanted;
    m_picture = false;
    return wanted;
}

void ShapeReader::beginObject(int depth, qsizetype start)
{
    m_objectDepth = depth;
    m_objectStart = start;
    m_resultStart = -1;
    m_objectShown = false;
}

Dest ShapeReader::objectWord(const ControlWord &w, bool skip, int depth, qsizetype start, Dest dest)
{
    if (w.id == W::result) {
        if (depth == m_objectDepth + 1)
            m_resultStart = start;
        return Dest::Text;
    }
    return skip || w.id == W::pict ? Dest::Skip : dest;
}

ShapeReader::End ShapeReader::groupClosed(int depth, quint64 added)
{
    if (depth < m_pibDepth)
        m_pibDepth = 0;
    if (depth < m_objectDepth)
        m_objectDepth = 0;
    if (depth >= m_depth)
        return End::None;
    m_depth = 0;
    if (m_hasPib && !m_shown)
        return added == m_added ? End::EmptyFrame : End::None;
    return m_pibShown && !m_textRead && added == m_added + 1 ? End::PictureShape : End::None;
}

std::optional<QSize> ShapeReader::pictureFrame(int depth) const
{
    const QSize size = extent();
    if (size.width() <= 0 || size.height() <= 0 || m_pibDepth == 0 || depth < m_pibDepth)
        return std::nullopt;
    return size;
}

std::optional<std::pair<qsizetype, qsizetype>> ShapeReader::pictureShown(int depth)
{
    m_picture = true;
    m_shown = true;
    m_pibShown = m_pibShown || (m_pibDepth > 0 && depth >= m_pibDepth);
    // The first picture of an object's \result is what the object looks like.
    if (m_objectDepth == 0 || m_objectShown || m_resultStart <= m_objectStart || m_objectStart <= 0)
        return std::nullopt;
    m_objectShown = true;
    return std::make_pair(m_objectStart, m_resultStart);
}

} // namespace rtf
