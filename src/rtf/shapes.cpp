#include "rtf/shapes.h"
#include "rtf/tokenizer.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace rtf {

void ShapeReader::beginShape(int depth, qsizetype start, quint64 added)
{
    m_picture = false;
    m_depth = depth;
    m_start = start;
    m_added = added;
    // A shape inside a text box being read: the text box's shape is not kept.
    m_textDepth = 0;
    m_textStart = m_textEnd = -1;
    m_textStarts = false;
    m_hasPib = m_shown = m_pibShown = m_textRead = false;
    std::fill(std::begin(m_extent), std::end(m_extent), 0);
}

Dest ShapeReader::instanceWord(const ControlWord &w, int param, bool skip, int depth, qsizetype start, Dest dest)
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
    case W::shptxt:
    case W::dptxbxtext: {
        // A text box: its paragraphs are read where the shape is anchored,
        // and its result (the same text again) is not. A picture's shape
        // shows its picture only.
        const bool shown = m_picture;
        m_textRead = m_textRead || !shown;
        m_picture = true;
        if (shown)
            return Dest::Skip;
        // Its own group (one that opened with the word), kept around its text.
        if (m_depth > 0 && depth == m_depth + (w.id == W::shptxt ? 2 : 1) && m_textStart < 0) {
            m_textDepth = depth;
            m_textStart = start;
            m_textStarts = true;
            m_textWord = w.name;
        }
        return Dest::Text;
    }
    default:
        return skip ? Dest::Skip : dest;
    }
}

namespace {

// Whether the group `input` starts with holds a paragraph's end.
bool holdsParagraphs(QByteArrayView input)
{
    Tokenizer tok(input);
    int depth = 0;
    for (Token t = tok.next(); t.kind != Token::End; t = tok.next()) {
        if (t.kind == Token::Open)
            ++depth;
        else if (t.kind == Token::Close && --depth <= 0)
            return false;
        else if (t.kind == Token::Word && lookup(t).id == W::par)
            return true;
    }
    return false;
}

} // namespace

bool ShapeReader::resultWanted(int depth, qsizetype start, QByteArrayView input)
{
    // What a shape looks like to readers that know no shapes: not wanted
    // where its own picture was read.
    const bool wanted = !m_picture;
    m_textRead = m_textRead || wanted;
    m_picture = false;
    // Paragraphs of its own (a frame's text, say) are kept as a text box's.
    if (wanted && m_depth > 0 && depth == m_depth + 1 && m_textStart < 0 && start >= 0 && start < input.size()
        && holdsParagraphs(input.sliced(start))) {
        m_textDepth = depth;
        m_textStart = start;
        m_textStarts = true;
        m_textWord = "shprslt";
    }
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

ShapeReader::End ShapeReader::groupClosed(int depth, qsizetype end, quint64 added)
{
    if (depth < m_pibDepth)
        m_pibDepth = 0;
    if (depth < m_objectDepth)
        m_objectDepth = 0;
    if (m_textDepth > 0 && depth < m_textDepth) {
        m_textDepth = 0;
        m_textEnd = end;
        m_addedAtTextEnd = added;
        return End::TextEnds;
    }
    if (depth >= m_depth)
        return End::None;
    m_depth = 0;
    // A text box whose shape also shows its picture: both are the
    // document's, and the shape (which holds both) is not kept besides.
    if (m_textEnd > m_textStart && m_textStart > m_start && m_start >= 0 && !m_hasPib)
        return End::TextBox;
    if (m_textEnd > m_textStart && m_textStart > m_start && m_start >= 0 && m_pibShown && added == m_addedAtTextEnd + 1)
        return End::TextBoxPicture;
    if (m_hasPib && !m_shown)
        return added == m_added ? End::EmptyFrame : End::None;
    if (m_pibShown && !m_textRead)
        return added == m_added + 1 ? End::PictureShape : End::None;
    return m_shown || m_hasPib || added != m_added ? End::None : End::Unshown;
}

namespace {

// Whether `part` of a shape's RTF holds text the reader took as the body's:
// text of the shape's own group (`shapeDepth` groups in from where the part
// starts; 1 before the shape's brace, -2 inside its text box) or of a group
// in it that is no destination. Kept with the shape, it would come twice.
bool holdsBodyText(QByteArrayView part, int shapeDepth)
{
    Tokenizer tok(part);
    int depth = 0;
    std::vector<bool> outer;   // per group opened in the part: whether the text around it was the body's
    bool body = false;         // the text here is the body's
    bool opened = false;       // a group of body text has just opened (its first word may make it a destination)
    for (Token t = tok.next(); t.kind != Token::End; t = tok.next()) {
        switch (t.kind) {
        case Token::Open:
            outer.push_back(body);
            ++depth;
            opened = body;
            body = body || depth == shapeDepth;
            continue;
        case Token::Close:
            if (!outer.empty()) {
                body = outer.back();
                outer.pop_back();
            }
            --depth;
            body = body || depth == shapeDepth;
            break;
        case Token::Symbol:
            if (opened && t.hex == '*')
                body = false;
            break;
        case Token::Word:
            if (opened && lookup(t).kind == Kind::Destination)
                body = false;
            break;
        case Token::Text:
            if (body && !QByteArrayView(t.data, t.size).trimmed().isEmpty())
                return true;
            break;
        case Token::Hex:
            if (body)
                return true;
            break;
        default:
            break;
        }
        opened = false;
    }
    return false;
}

} // namespace

std::pair<QByteArrayView, QByteArrayView> ShapeReader::textBoxParts(QByteArrayView input, qsizetype end) const
{
    if (m_start < 0 || m_textEnd >= end || end >= input.size())
        return {};
    // The text box's group opens with its word: "{\shptxt".
    const QByteArrayView head = input.sliced(m_start, m_textStart - m_start);
    const QByteArrayView tail = input.sliced(m_textEnd, end + 1 - m_textEnd);
    // A drawing object's text goes nowhere but its text box (\do reads none);
    // a text box is two groups into the shape's, its result one.
    const bool box = std::strcmp(m_textWord, "shptxt") == 0, result = std::strcmp(m_textWord, "shprslt") == 0;
    if ((box || result) && (holdsBodyText(head, 1) || holdsBodyText(tail, box ? -2 : -1)))
        return {};
    return {head, tail};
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

QByteArray withoutResult(QByteArrayView tail)
{
    // The tail closes the text box and the shape's instance first: the
    // result is a group of the shape's own, two levels up.
    Tokenizer tok(tail);
    int depth = 0;
    qsizetype resultStart = -1;
    int resultDepth = 0;
    bool opened = false;   // a group has just opened (a \* may follow)
    qsizetype groupStart = -1;
    for (Token t = tok.next(); t.kind != Token::End; t = tok.next()) {
        switch (t.kind) {
        case Token::Open:
            ++depth;
            opened = true;
            groupStart = t.offset;
            continue;
        case Token::Close:
            if (resultStart >= 0 && depth == resultDepth) {
                QByteArray out = tail.first(resultStart).toByteArray();
                out += tail.sliced(t.offset + 1);
                return out;
            }
            --depth;
            break;
        case Token::Symbol:
            if (opened && t.hex == '*')
                continue;
            break;
        case Token::Word:
            if (opened && resultStart < 0 && depth == -1 && lookup(t).id == W::shprslt) {
                resultStart = groupStart;
                resultDepth = depth;
            }
            break;
        default:
            break;
        }
        opened = false;
    }
    return tail.toByteArray();
}

} // namespace rtf
