// Properties to Qt formats: a run's CharProps as its QTextCharFormat (each
// character property's row in charproperties.cpp says its part), a
// paragraph's ParaProps as its QTextBlockFormat (each paragraph property's
// row in paraproperties.cpp says its part).
//
// Owns: the formats made so far, a run's per distinct CharProps and the
// last paragraph's outside lists (documents repeat a few formats over and
// over). Promises: the same properties give the same format; the cache
// stays small on files of ever new formats; clear() where the tables that
// formats name change (fonts, colours, \deff).
#pragma once

#include "rtf/props.h"

#include <QHash>
#include <QTextBlockFormat>
#include <QTextCharFormat>

namespace rtf {

class ColorTable;
class FieldReader;
class FontTable;
class StyleSheet;
struct ListItem;

class QtFormats {
public:
    QtFormats(const FontTable &fonts, const ColorTable &colors, const StyleSheet &styles, const FieldReader &fields,
              const int &defaultFont)
        : m_fonts(fonts), m_colors(colors), m_styles(styles), m_fields(fields), m_defaultFont(defaultFont)
    {
    }

    const QTextCharFormat &chars(const CharProps &p);
    // `item`: the paragraph's list level, where it is a list item;
    // `stylesFlow`: what the styles give of a paragraph's flow (paraflow.h).
    QTextBlockFormat block(const ParaProps &p, const ListItem *item, unsigned stylesFlow);
    void clear() { m_chars.clear(); }

private:
    const FontTable &m_fonts;
    const ColorTable &m_colors;
    const StyleSheet &m_styles;
    const FieldReader &m_fields;
    const int &m_defaultFont;       // \deff, -1 none
    QHash<CharProps, QTextCharFormat> m_chars;
    ParaProps m_blockProps;          // the last paragraph outside lists, and its format
    bool m_blockPropsValid = false;
    unsigned m_blockStylesFlow = 0;
    QTextBlockFormat m_blockFormat;
};

} // namespace rtf
