// Shapes (\shp, and the older drawing objects, \do) and embedded objects
// (\object) as the reader meets them.
// Of a shape only its picture property (\sn pib, whose \sv is a \pict) or
// its text box (\shptxt) is read, at the shape's size (\shpleft ...); its
// result (\shprslt, the same again for readers that know no shapes) is read
// only where neither was. Of an object only its \result shows; the object's
// RTF before it is kept with the result's first picture.
//
// A text box's paragraphs (\shptxt, a drawing object's \dptxbxtext) are the
// document's, where the shape is anchored; they keep the shape
// (ShapeTextProperty, rtf.h) as its RTF before the text box's text and after
// it, so that a save writes the shape back around the text they hold then.
//
// Owns: the shape being read (the depth and start of its group, its extent,
// the name of the property being read, whether it has a picture property
// and whether a picture or text of it showed, where its text box starts and
// ends) and the object being read (its depth, where its group and its
// \result start, whether its picture showed).
// Promises: the state of a shape or object ends with its group.
#pragma once

#include "rtf/controlwords.h"

#include <QByteArray>
#include <QSize>
#include <QTextBlock>

#include <optional>
#include <utility>

namespace rtf {

class ShapeReader {
public:
    // ---- shapes
    // \shp opens its group, `depth` groups deep, at `start`, when the
    // document builder has had `added` things (DocumentBuilder::added()).
    void beginShape(int depth, qsizetype start, quint64 added);
    // Whether a shape is being read.
    bool reading() const { return m_depth > 0; }
    // \shpinst: its properties follow.
    void beginInstance() { m_name.clear(); }
    // A word inside \shpinst (`skip`: a destination to skip, or after \*),
    // the group `depth` deep that starts at `start`: where the group's text
    // goes now. Where it is \shptxt and its text is read, textBoxStarts().
    Dest instanceWord(const ControlWord &w, int param, bool skip, int depth, qsizetype start, Dest dest);
    bool textBoxStarts()
    {
        const bool starts = m_textStarts;
        m_textStarts = false;
        return starts;
    }
    // The text of a property's name (\sn).
    void nameText(const char *p, qsizetype n)
    {
        if (m_name.size() + n < 64)
            m_name.append(p, n);
    }
    // \shprslt: whether it is read (no picture or text of its shape showed).
    // A result of the shape's own, `depth` deep at `start`, whose group
    // (`input` from `start`) holds paragraphs, is read as the shape's text
    // box would be (textBoxStarts()).
    bool resultWanted(int depth, qsizetype start, QByteArrayView input);

    // ---- objects
    // \object opens its group `depth` deep at `start`.
    void beginObject(int depth, qsizetype start);
    // A word inside \object, the group `depth` deep starting at `start`.
    Dest objectWord(const ControlWord &w, bool skip, int depth, qsizetype start, Dest dest);
    int objectDepth() const { return m_objectDepth; }

    // ---- both
    // Whether the group `depth` deep that closes now is a shape's.
    bool shapeEnds(int depth) const { return m_depth > 0 && depth < m_depth; }
    // A group closed at `end`, `depth` groups still open, the builder having
    // had `added` things: where it was a shape's text box read as the
    // document's, that its text ended; where it was a shape, whether its
    // picture property showed no picture and nothing of the shape went into
    // the document (an empty frame), or showed its picture and nothing else of
    // the shape went in (the picture keeps the shape), or its text box was
    // read (its paragraphs keep the shape: textBoxParts()), or none of that
    // and nothing of it went in (it is kept alone).
    // TextBoxPicture: its text box was read, and its picture property
    // showed its picture after it and nothing else of the shape went in
    // (the paragraphs keep the shape, the picture with it).
    enum class End { None, EmptyFrame, PictureShape, TextEnds, TextBox, TextBoxPicture, Unshown };
    End groupClosed(int depth, qsizetype end, quint64 added);
    // The shape that closed at `end` with its text box read: its RTF before
    // the text box's group, and from the end of that group to its own.
    std::pair<QByteArrayView, QByteArrayView> textBoxParts(QByteArrayView input, qsizetype end) const;
    // The word that opens its text box's group (shptxt, dptxbxtext).
    const char *textBoxWord() const { return m_textWord; }
    // A picture, `depth` groups deep, is about to show: the size of the
    // shape whose picture it is, if any; from where to where the RTF of the
    // object is whose first picture of its \result it is, if any.
    std::optional<QSize> pictureFrame(int depth) const;
    std::optional<std::pair<qsizetype, qsizetype>> pictureShown(int depth);
    // The shape's size in twips (0 or less where it gave none).
    QSize extent() const { return QSize(m_extent[2] - m_extent[0], m_extent[3] - m_extent[1]); }

private:
    QByteArray m_name;               // the \sn being read in a \shpinst
    bool m_picture = false;          // the current \shp showed its picture or its text
    int m_depth = 0;                 // the depth of the \shp group, 0 none
    quint64 m_added = 0;             // what the builder had when it opened
    bool m_hasPib = false;           // it has a picture property
    bool m_shown = false;            // a picture of it showed
    bool m_pibShown = false;         // and that was the picture property's
    bool m_textRead = false;         // its text box or result was read as the document's
    int m_extent[4] = {};            // its \shpleft, \shptop, \shpright, \shpbottom (twips)
    int m_pibDepth = 0;              // the depth of the picture property being read, 0 none
    qsizetype m_start = -1;          // where the \shp group starts
    int m_textDepth = 0;             // the depth of its text box read as the document's, 0 none
    qsizetype m_textStart = -1, m_textEnd = -1;   // where that text box's group starts and ends
    bool m_textStarts = false;       // it has just opened
    quint64 m_addedAtTextEnd = 0;    // what the builder had when it ended
    const char *m_textWord = "";     // the word that opened it
    int m_objectDepth = 0;           // the depth of the \object group, 0 none
    qsizetype m_objectStart = -1, m_resultStart = -1;
    bool m_objectShown = false;      // its \result has given its picture
};

// A text box's shape after its text (ShapeTextProperty, rtf.h) without the
// shape's result ({\shprslt ...}), which shows the text as it was read.
QByteArray withoutResult(QByteArrayView tail);

// The reader's text boxes: whether it is in one, the block of its first
// paragraph once that has ended, how many it has kept, and the document's
// content mark (DocumentBuilder::contentMark()) where the shape being read
// began.
struct TextBoxes {
    bool inside = false;
    QTextBlock first;
    int kept = 0;
    qsizetype shapeMark = 0;
};

} // namespace rtf
