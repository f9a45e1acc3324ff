#include "rtf/paraflow.h"

namespace rtf {
namespace {

// The packing of ParagraphFlowProperty: each field one more than its value
// (0 none given), in the bits below; the flags above them.
constexpr int WidowShift = 0, HyphenShift = 2, OutlineShift = 4, FontAlignShift = 8, FlagsShift = 11;

const char *const FontAligns[] = {"\\faauto", "\\fahang", "\\facenter", "\\faroman", "\\favar", "\\fafixed"};
const char *const Flags[] = {"\\keep", "\\keepn", "\\aspalpha", "\\aspnum", "\\adjustright", "\\nooverflow"};

int field(int property, int shift, int bits) { return ((property >> shift) & ((1 << bits) - 1)) - 1; }

} // namespace

bool flowWord(ParaProps &p, W word, int datum, int value)
{
    switch (word) {
    case W::widctlpar: p.widow = 1; return true;
    case W::nowidctlpar: p.widow = 0; return true;
    case W::hyphpar: p.hyphenate = value ? 1 : 0; return true;
    case W::outlinelevel: p.outline = static_cast<signed char>(value >= 0 && value <= 9 ? value : -1); return true;
    case W::faauto: p.fontAlign = static_cast<signed char>(datum); return true;
    case W::keep: case W::keepn: case W::aspalpha: case W::aspnum: case W::adjustright: case W::nooverflow:
        p.flow = static_cast<unsigned char>(value ? p.flow | datum : p.flow & ~datum);
        return true;
    default: return false;
    }
}

int flowProperty(const ParaProps &p)
{
    return (p.widow + 1) << WidowShift | (p.hyphenate + 1) << HyphenShift | (p.outline + 1) << OutlineShift
        | (p.fontAlign + 1) << FontAlignShift | int(p.flow) << FlagsShift;
}

unsigned flowGiven(int property)
{
    unsigned given = unsigned(property >> FlagsShift) << 4;
    given |= field(property, WidowShift, 2) >= 0 ? 1 : 0;
    given |= field(property, HyphenShift, 2) >= 0 ? 2 : 0;
    given |= field(property, FontAlignShift, 3) >= 0 ? 4 : 0;
    given |= field(property, OutlineShift, 4) >= 0 ? 8 : 0;
    return given;
}

int flowUnder(int property, unsigned given)
{
    const auto takeBack = [&](unsigned bit, int shift, int bits, int off) {
        if ((given & bit) && field(property, shift, bits) < 0)
            property = (property & ~(((1 << bits) - 1) << shift)) | (off + 1) << shift;
    };
    takeBack(1, WidowShift, 2, 0);
    takeBack(2, HyphenShift, 2, 0);
    takeBack(4, FontAlignShift, 3, 0);
    takeBack(8, OutlineShift, 4, 9);
    return property;
}

void flowWords(int property, unsigned given, QByteArray &w)
{
    if (property == 0 && given == 0)
        return;
    // Taken back: widow control off, each flag off, hyphenation off, fonts
    // aligned automatically, body text (outline level 9).
    if (const int widow = field(property, WidowShift, 2); widow >= 0 || (given & 1))
        w += widow > 0 ? "\\widctlpar" : "\\nowidctlpar";
    const int flags = property >> FlagsShift;
    for (int i = 0; i < int(std::size(Flags)); ++i) {
        if (flags & (1 << i))
            w += Flags[i];
        else if (given & (16u << i))
            w += QByteArray(Flags[i]) + '0';
    }
    if (const int hyphenate = field(property, HyphenShift, 2); hyphenate >= 0 || (given & 2))
        w += hyphenate > 0 ? "\\hyphpar" : "\\hyphpar0";
    if (const int align = field(property, FontAlignShift, 3); align >= 0 && align < int(std::size(FontAligns)))
        w += FontAligns[align];
    else if (given & 4)
        w += FontAligns[0];
    if (const int outline = field(property, OutlineShift, 4); outline >= 0)
        w += "\\outlinelevel" + QByteArray::number(outline);
    else if (given & 8)
        w += "\\outlinelevel9";
}

} // namespace rtf
