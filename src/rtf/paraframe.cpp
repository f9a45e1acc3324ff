#include "rtf/paraframe.h"
#include "rtf/paraproperties.h"
#include "rtf/tokenizer.h"

namespace rtf {
namespace {

// The kind of a frame word: words of one kind say the same thing in ways
// that exclude each other (\posx and \posxc).
enum class FrameKind : unsigned char {
    Across, Down, AcrossFrom, DownFrom, Width, Height, Distance, DistanceAcross, DistanceDown,
    Lock, Overlap, Wrap, Flow, DropLines, DropKind,
};

FrameKind kindOf(W id)
{
    switch (id) {
    case W::posx: case W::posxc: case W::posxi: case W::posxo: case W::posxl: case W::posxr: case W::posnegx:
        return FrameKind::Across;
    case W::posy: case W::posyc: case W::posyt: case W::posyb: case W::posyil: case W::posyin: case W::posyout:
    case W::posnegy:
        return FrameKind::Down;
    case W::phmrg: case W::phpg: case W::phcol: return FrameKind::AcrossFrom;
    case W::pvmrg: case W::pvpg: case W::pvpara: return FrameKind::DownFrom;
    case W::absw: return FrameKind::Width;
    case W::absh: return FrameKind::Height;
    case W::dxfrtext: return FrameKind::Distance;
    case W::dfrmtxtx: return FrameKind::DistanceAcross;
    case W::dfrmtxty: return FrameKind::DistanceDown;
    case W::abslock: return FrameKind::Lock;
    case W::absnoovrlp: return FrameKind::Overlap;
    case W::nowrap: case W::wraparound: case W::wrapdefault: case W::wraptight: case W::wrapthrough:
        return FrameKind::Wrap;
    case W::dropcapli: return FrameKind::DropLines;
    case W::dropcapt: return FrameKind::DropKind;
    default: return FrameKind::Flow;
    }
}

bool places(FrameKind kind) { return kind != FrameKind::Wrap && kind != FrameKind::Flow; }

} // namespace

void addFrameWord(QByteArray &words, const ControlWord &w, int value)
{
    // \wrapdefault alone says what every paragraph is: Word writes it on
    // each, and it is kept only with a frame it belongs to.
    if (words.isEmpty() && w.id == W::wrapdefault)
        return;
    replaceWord(words, w, value, [](W had, W given) { return isFrameWord(had) && kindOf(had) == kindOf(given); });
}

bool isFrame(const QByteArray &words)
{
    Tokenizer tok(words);
    for (Token t = tok.next(); t.kind == Token::Word; t = tok.next())
        if (places(kindOf(lookup(t).id)))
            return true;
    return false;
}

} // namespace rtf
