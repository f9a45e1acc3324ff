// The RTF reader: one pass of the tokenizer over the bytes, an explicit stack
// of group states, and a builder that appends to the document through one
// QTextCursor inside a single edit block (so the layout hears of the change
// once, at the end) with undo off. Text is gathered into a buffer and inserted
// once per change of character format.
#include "rtf/rtf.h"
#include "rtf/memoryguard.h"
#include "rtf/codepage.h"
#include "rtf/listtable.h"
#include "rtf/tokenizer.h"

#include <QAtomicInteger>
#include <QHash>
#include <QSet>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>
#include <QUrl>
#include <QVector>

#include <array>
#include <cstring>
#include <new>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace rtf {
namespace {

// Limits of our own. Deeper groups still balance their braces but change
// nothing; the others bound what a file can make us allocate.
constexpr int MaxGroupDepth = 300;
// Qt lays a nested table out again for every table around it, so the time
// to show a cell grows exponentially with the level of nesting; deeper
// tables go on in the deepest one allowed. Five levels is as deep as any
// document we have seen goes.
constexpr int MaxTableDepth = 5;
constexpr int MaxColumns = 64;
// Qt shapes every run of a paragraph on its own when it lays the paragraph
// out, in one go: three million runs in one paragraph took seconds to read
// and seconds more to show. Past this many runs a paragraph's text goes on
// in the format of its last run.
constexpr int MaxRunsPerParagraph = 65536;
constexpr int MaxListLevel = 9;
// Numberings of old-style lists get ids above those of \ls.
constexpr int FirstPnId = 1 << 24;
// Tab stops every half inch where the document gives none.
constexpr qreal DefaultTabStop = 36.0;
constexpr int MaxTabStops = 64;
constexpr qreal MaxPicturePoints = 4000;   // about 1.4 m, far beyond any page
// A QTextList costs time linear in its length for every block added to it,
// so a long run of items is split into lists of this many. For bullets the
// split cannot be seen, and numbered lists count on across it.
constexpr int MaxBulletItems = 64;
constexpr int MaxNumberedItems = 1024;

constexpr qreal TwipsPerPoint = 20.0;

// Body text grows by one character per \'hh, and QString::append(QChar) is a
// call that checks for room and sharing each time; where the string owns
// room to spare the character is written in place.
inline void appendInPlace(QString &s, QChar c)
{
    QString::DataPointer &d = s.data_ptr();
    if (!d.needsDetach() && d.freeSpaceAtEnd() >= 2) {
        char16_t *at = d.data() + d.size;
        at[0] = c.unicode();
        at[1] = u'\0';
        ++d.size;
        return;
    }
    s.reserve(qMax<qsizetype>(64, s.size() * 2));
    s.append(c);
}

// Where the text of a group goes.
enum class Dest : unsigned char {
    Text,          // the body, a field result, a table cell
    Skip,          // ignored with everything inside it
    FontTable,
    ColorTable,
    Picture,
    FieldInst,
    ListTable,
    ListOverrideTable,
    ListLevelText, // \leveltext inside a list level: its template
    ListLevelNumbers, // \levelnumbers: the template's places of numbers
    PnTextBefore,  // \pntxtb: old-style numbering's text before the number
    PnTextAfter,   // \pntxta: after it
    Pn,            // old-style paragraph numbering properties
    NestTableProps,
    Object,        // an OLE object: only its \result is shown
    Upr,           // \upr: skip the ANSI twin, read the \*\ud one
    ShapeInst,     // \shpinst: only the picture property (pib) is read
    ShapeName,     // \sn inside it: the property's name
};

// Character properties as RTF gives them; turned into a QTextCharFormat
// only when text is inserted, and cached.
struct CharProps {
    int font = -1;          // \f number, -1 before any
    int halfPoints = 24;    // \fs
    int fg = 0;             // \cf colour table index, 0 = automatic
    int bg = 0;             // \highlight / \cb / \chcbpat
    int link = -1;          // index into the reader's hyperlink targets
    unsigned char underline = 0;   // QTextCharFormat::UnderlineStyle
    unsigned char valign = 0;      // 0 normal, 1 super, 2 sub
    unsigned char caps = 0;        // 0 none, 1 all caps, 2 small caps
    bool bold = false;
    bool italic = false;
    bool strike = false;
    bool hidden = false;

    bool operator==(const CharProps &o) const
    {
        return font == o.font && halfPoints == o.halfPoints && fg == o.fg && bg == o.bg && link == o.link
            && underline == o.underline && valign == o.valign && caps == o.caps && bold == o.bold
            && italic == o.italic && strike == o.strike && hidden == o.hidden;
    }
    bool operator!=(const CharProps &o) const { return !(*this == o); }
};

size_t qHash(const CharProps &p, size_t seed = 0)
{
    return qHashMulti(seed, p.font, p.halfPoints, p.fg, p.bg, p.link,
                      (p.underline << 16) | (p.valign << 8) | p.caps,
                      (p.bold << 3) | (p.italic << 2) | (p.strike << 1) | int(p.hidden));
}

struct ParaProps {
    unsigned char align = 0;   // 0 left, 1 right, 2 centre, 3 justify
    bool pageBreakBefore = false;
    bool inTable = false;
    bool lineMultiple = false;
    int itap = -1;             // \itap, -1 where not given
    int li = 0, ri = 0, fi = 0, sb = 0, sa = 0, sl = 0;   // twips
    int ls = 0, ilvl = 0;
    PnProps pn;
    unsigned char nextTabType = 0;   // QTextOption::TabType for the next \tx
    QList<QTextOption::Tab> tabs;

    bool sameBlock(const ParaProps &o) const
    {
        return align == o.align && pageBreakBefore == o.pageBreakBefore && lineMultiple == o.lineMultiple
            && li == o.li && ri == o.ri && fi == o.fi && sb == o.sb && sa == o.sa && sl == o.sl
            && tabs == o.tabs;
    }
    int tableDepth() const
    {
        if (itap > 0)
            return itap;
        return inTable && itap < 0 ? 1 : 0;
    }
};

struct State {
    Dest dest = Dest::Text;
    Dest outer = Dest::Text;     // for \upr: where its \ud's text goes
    int uc = 1;                  // fallback units after each \u
    const CodePage *page = nullptr;
    CharProps chars;
    ParaProps para;
};

struct Font {
    QString name;
    int codePage = 0;   // 0: the document's
};

struct RowDef {
    QVector<int> cellx;                 // right edges, twips
    QVector<unsigned char> merge;       // per cell: 1 clmgf, 2 clmrg, 4 clvmgf, 8 clvmrg
    unsigned char pendingMerge = 0;
    void clear() { cellx.clear(); merge.clear(); pendingMerge = 0; }
};

struct OpenTable {
    QTextTable *table = nullptr;
    int row = 0;               // current row
    int col = 0;               // cell the next content goes to
    int cursorCol = -1;        // cell the cursor is in, -1 none yet
    // QTextTable rebuilds its grid, in time linear in its cells, after every
    // change of shape; so rows are added in growing batches (the spare ones
    // go when the table closes) and the counts are kept here.
    int rows = 1;              // rows the QTextTable has
    int columns = 1;           // columns it has
    bool rowOpen = true;
    bool widthsSet = false;
    QVector<int> vmergeStart;  // per column: first row of a vertical merge in progress, -1 none
    QVector<int> vmergeEnd;    // per column: its last row so far
    struct Span { int row, col, rows, cols; };
    QVector<Span> spans;
};

struct ListRun {
    // Qt deletes a list whose blocks all go (a merge of cells can do that).
    QPointer<QTextList> list;
    int items = 0;
};

// ---- control words

enum class W : unsigned short {
    Unknown,
    // destinations
    rtf, fonttbl, colortbl, stylesheet, info, pict, field, fldinst, fldrslt, object, result,
    listtable, listoverridetable, list, listlevel, leveltext, listoverride, listtext, pntext, pn,
    nesttableprops, nonesttables, shppict, nonshppict, upr, ud, shp, shpinst, shprslt, sn, sv,
    header, headerl, headerr, headerf, footer, footerl, footerr, footerf, footnote, annotation,
    atnid, atnauthor, atndate, atnref, xe, tc, txe, rxe, bkmkstart, bkmkend, mmath, comment,
    template_, revtbl, filetbl, ftnsep, ftnsepc, ftncn, aftnsep, aftnsepc, aftncn, pgdsctbl,
    listpicture, datafield, themedata, colorschememapping, datastore, latentstyles, xmlnstbl,
    rsidtbl, generator, userprops, docvar, fldtype, objdata, objclass, objname, private_,
    // document
    ansi, mac, pc, pca, ansicpg, deff, uc, u,
    // fonts and colours
    f, fcharset, cpg, red, green, blue,
    // character
    plain, fs, b, i, ul, ulnone, uld, uldash, uldashd, uldashdd, uldb, ulw, ulwave, ulth, ulthd,
    ulthdash, ulhwave, ululdbwave, strike, striked, cf, cb, highlight, chcbpat, super, sub,
    nosupersub, v, caps, scaps,
    // paragraph
    pard, par, sect, line, tab, page, ql, qr, qc, qj, li, ri, fi, sb, sa, sl, slmult, tx, tqr,
    tqc, tqdec, pagebb, intbl, itap, ls, ilvl, lin, rin,
    // old numbering
    pnlvlblt, pnlvlbody, pnlvlcont, pnlvl, pndec, pnucrm, pnlcrm, pnucltr, pnlcltr,
    pnstart, pntxtb, pntxta, pnf, pnfs, pnb, pni, pncf, pnord, pnordt, pncard,
    // list table
    listid, levelnfc, levelnfcn, levelstartat, levelfollow, levelnumbers, lfolevel,
    listoverridestartat,
    // tables
    trowd, cellx, cell, row, nestcell, nestrow, clmgf, clmrg, clvmgf, clvmrg,
    // pictures
    picw, pich, picwgoal, pichgoal, picscalex, picscaley, pngblip, jpegblip, emfblip, wmetafile,
    macpict, dibitmap, wbitmap,
    // special characters
    emdash, endash, lquote, rquote, ldblquote, rdblquote, bullet, emspace, enspace, qmspace,
    zwj, zwnj, ltrmark, rtlmark, chdate, chtime,
};

const std::unordered_map<std::string_view, W> &wordTable()
{
    static const std::unordered_map<std::string_view, W> table = {
        {"rtf", W::rtf}, {"fonttbl", W::fonttbl}, {"colortbl", W::colortbl},
        {"stylesheet", W::stylesheet}, {"info", W::info}, {"pict", W::pict}, {"field", W::field},
        {"fldinst", W::fldinst}, {"fldrslt", W::fldrslt}, {"object", W::object},
        {"result", W::result}, {"listtable", W::listtable},
        {"listoverridetable", W::listoverridetable}, {"list", W::list},
        {"listlevel", W::listlevel}, {"leveltext", W::leveltext},
        {"listoverride", W::listoverride}, {"listtext", W::listtext}, {"pntext", W::pntext},
        {"pn", W::pn}, {"nesttableprops", W::nesttableprops}, {"nonesttables", W::nonesttables},
        {"shppict", W::shppict}, {"nonshppict", W::nonshppict}, {"upr", W::upr}, {"ud", W::ud},
        {"shp", W::shp}, {"shpinst", W::shpinst}, {"shprslt", W::shprslt}, {"sn", W::sn}, {"sv", W::sv},
        {"header", W::header}, {"headerl", W::headerl}, {"headerr", W::headerr},
        {"headerf", W::headerf}, {"footer", W::footer}, {"footerl", W::footerl},
        {"footerr", W::footerr}, {"footerf", W::footerf}, {"footnote", W::footnote},
        {"annotation", W::annotation}, {"atnid", W::atnid}, {"atnauthor", W::atnauthor},
        {"atndate", W::atndate}, {"atnref", W::atnref}, {"xe", W::xe}, {"tc", W::tc},
        {"txe", W::txe}, {"rxe", W::rxe}, {"bkmkstart", W::bkmkstart}, {"bkmkend", W::bkmkend},
        {"mmath", W::mmath}, {"comment", W::comment}, {"template", W::template_},
        {"revtbl", W::revtbl}, {"filetbl", W::filetbl}, {"ftnsep", W::ftnsep},
        {"ftnsepc", W::ftnsepc}, {"ftncn", W::ftncn}, {"aftnsep", W::aftnsep},
        {"aftnsepc", W::aftnsepc}, {"aftncn", W::aftncn}, {"pgdsctbl", W::pgdsctbl},
        {"listpicture", W::listpicture}, {"datafield", W::datafield},
        {"themedata", W::themedata}, {"colorschememapping", W::colorschememapping},
        {"datastore", W::datastore}, {"latentstyles", W::latentstyles},
        {"xmlnstbl", W::xmlnstbl}, {"rsidtbl", W::rsidtbl}, {"generator", W::generator},
        {"userprops", W::userprops}, {"docvar", W::docvar}, {"fldtype", W::fldtype},
        {"objdata", W::objdata}, {"objclass", W::objclass}, {"objname", W::objname},
        {"private", W::private_},
        {"ansi", W::ansi}, {"mac", W::mac}, {"pc", W::pc}, {"pca", W::pca},
        {"ansicpg", W::ansicpg}, {"deff", W::deff}, {"uc", W::uc}, {"u", W::u},
        {"f", W::f}, {"fcharset", W::fcharset}, {"cpg", W::cpg}, {"red", W::red},
        {"green", W::green}, {"blue", W::blue},
        {"plain", W::plain}, {"fs", W::fs}, {"b", W::b}, {"i", W::i}, {"ul", W::ul},
        {"ulnone", W::ulnone}, {"uld", W::uld}, {"uldash", W::uldash}, {"uldashd", W::uldashd},
        {"uldashdd", W::uldashdd}, {"uldb", W::uldb}, {"ulw", W::ulw}, {"ulwave", W::ulwave},
        {"ulth", W::ulth}, {"ulthd", W::ulthd}, {"ulthdash", W::ulthdash},
        {"ulhwave", W::ulhwave}, {"ululdbwave", W::ululdbwave}, {"strike", W::strike},
        {"striked", W::striked}, {"cf", W::cf}, {"cb", W::cb}, {"highlight", W::highlight},
        {"chcbpat", W::chcbpat}, {"super", W::super}, {"sub", W::sub},
        {"nosupersub", W::nosupersub}, {"v", W::v}, {"caps", W::caps}, {"scaps", W::scaps},
        {"pard", W::pard}, {"par", W::par}, {"sect", W::sect}, {"line", W::line},
        {"tab", W::tab}, {"page", W::page}, {"ql", W::ql}, {"qr", W::qr}, {"qc", W::qc},
        {"qj", W::qj}, {"li", W::li}, {"ri", W::ri}, {"fi", W::fi}, {"sb", W::sb},
        {"sa", W::sa}, {"sl", W::sl}, {"slmult", W::slmult}, {"tx", W::tx}, {"tqr", W::tqr},
        {"tqc", W::tqc}, {"tqdec", W::tqdec}, {"pagebb", W::pagebb}, {"intbl", W::intbl},
        {"itap", W::itap}, {"ls", W::ls}, {"ilvl", W::ilvl}, {"lin", W::lin}, {"rin", W::rin},
        {"pnlvlblt", W::pnlvlblt}, {"pnlvlbody", W::pnlvlbody}, {"pnlvlcont", W::pnlvlcont},
        {"pnlvl", W::pnlvl}, {"pndec", W::pndec}, {"pnucrm", W::pnucrm}, {"pnlcrm", W::pnlcrm},
        {"pnucltr", W::pnucltr}, {"pnlcltr", W::pnlcltr}, {"pnstart", W::pnstart},
        {"pntxtb", W::pntxtb}, {"pntxta", W::pntxta}, {"pnf", W::pnf}, {"pnfs", W::pnfs},
        {"pnb", W::pnb}, {"pni", W::pni}, {"pncf", W::pncf}, {"pnord", W::pnord},
        {"pnordt", W::pnordt}, {"pncard", W::pncard},
        {"listid", W::listid}, {"levelnfc", W::levelnfc}, {"levelnfcn", W::levelnfcn},
        {"levelstartat", W::levelstartat}, {"levelfollow", W::levelfollow},
        {"levelnumbers", W::levelnumbers}, {"lfolevel", W::lfolevel},
        {"listoverridestartat", W::listoverridestartat},
        {"trowd", W::trowd}, {"cellx", W::cellx}, {"cell", W::cell}, {"row", W::row},
        {"nestcell", W::nestcell}, {"nestrow", W::nestrow}, {"clmgf", W::clmgf},
        {"clmrg", W::clmrg}, {"clvmgf", W::clvmgf}, {"clvmrg", W::clvmrg},
        {"picw", W::picw}, {"pich", W::pich}, {"picwgoal", W::picwgoal},
        {"pichgoal", W::pichgoal}, {"picscalex", W::picscalex}, {"picscaley", W::picscaley},
        {"pngblip", W::pngblip}, {"jpegblip", W::jpegblip}, {"emfblip", W::emfblip},
        {"wmetafile", W::wmetafile}, {"macpict", W::macpict}, {"dibitmap", W::dibitmap},
        {"wbitmap", W::wbitmap},
        {"emdash", W::emdash}, {"endash", W::endash}, {"lquote", W::lquote},
        {"rquote", W::rquote}, {"ldblquote", W::ldblquote}, {"rdblquote", W::rdblquote},
        {"bullet", W::bullet}, {"emspace", W::emspace}, {"enspace", W::enspace},
        {"qmspace", W::qmspace}, {"zwj", W::zwj}, {"zwnj", W::zwnj}, {"ltrmark", W::ltrmark},
        {"rtlmark", W::rtlmark}, {"chdate", W::chdate}, {"chtime", W::chtime},
    };
    return table;
}

// The words above in an open-addressing table keyed by an FNV-1a hash,
// built once; a lookup costs a hash of a few bytes and one or two compares.
class WordIndex {
public:
    WordIndex()
    {
        for (const auto &entry : wordTable()) {
            size_t i = hash(entry.first.data(), entry.first.size()) & Mask;
            while (m_slots[i].word != W::Unknown)
                i = (i + 1) & Mask;
            m_slots[i] = {entry.first, entry.second};
        }
    }
    W find(const char *p, size_t n) const
    {
        size_t i = hash(p, n) & Mask;
        for (;;) {
            const Slot &s = m_slots[i];
            if (s.word == W::Unknown)
                return W::Unknown;
            if (s.name.size() == n && std::memcmp(s.name.data(), p, n) == 0)
                return s.word;
            i = (i + 1) & Mask;
        }
    }

private:
    static constexpr size_t Mask = 1023;
    static size_t hash(const char *p, size_t n)
    {
        quint32 h = 2166136261u;
        for (size_t i = 0; i < n; ++i)
            h = (h ^ uchar(p[i])) * 16777619u;
        return h;
    }
    struct Slot {
        std::string_view name;
        W word = W::Unknown;
    };
    Slot m_slots[Mask + 1];
};

W lookup(const Token &t)
{
    if (t.size > 32)
        return W::Unknown;
    static const WordIndex index;
    return index.find(t.data, size_t(t.size));
}

// Destinations that are never shown, with or without \*.
bool isSkippedDestination(W w)
{
    switch (w) {
    case W::stylesheet: case W::info: case W::listtext: case W::pntext: case W::nonesttables:
    case W::nonshppict: case W::header: case W::headerl: case W::headerr: case W::headerf:
    case W::footer: case W::footerl: case W::footerr: case W::footerf: case W::footnote:
    case W::annotation: case W::atnid: case W::atnauthor: case W::atndate: case W::atnref:
    case W::xe: case W::tc: case W::txe: case W::rxe: case W::bkmkstart: case W::bkmkend:
    case W::mmath: case W::comment: case W::template_: case W::revtbl: case W::filetbl:
    case W::ftnsep: case W::ftnsepc: case W::ftncn: case W::aftnsep: case W::aftnsepc:
    case W::aftncn: case W::pgdsctbl: case W::listpicture: case W::datafield: case W::themedata:
    case W::colorschememapping: case W::datastore: case W::latentstyles: case W::xmlnstbl:
    case W::rsidtbl: case W::generator: case W::userprops: case W::docvar: case W::fldtype:
    case W::objdata: case W::objclass: case W::objname: case W::private_:
        return true;
    default:
        return false;
    }
}

QAtomicInteger<quint64> pictureCounter;

// Qt's PNG and JPEG readers complain on the console about broken data, which
// files carry often enough; a picture that does not decode is a placeholder,
// nothing to tell the user about. While a picture decodes, those messages
// go nowhere; all others go where they went.
QtMessageHandler previousHandler = nullptr;

void quietImageMessages(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    const bool image = message.startsWith(QLatin1String("libpng"))
        || (context.category && std::strncmp(context.category, "qt.gui.imageio", 14) == 0);
    if (!image && previousHandler)
        previousHandler(type, context, message);
    else if (!image)
        qt_message_output(type, context, message);
}

// libpng reports a broken file on stderr, past Qt's message handler; so PNG
// data goes to the decoder only when its chunks are whole (lengths and
// CRCs), its header is one libpng takes and its image data starts as a zlib
// stream does. The rest is a placeholder, as any picture we cannot show.
quint32 crc32(const uchar *p, qsizetype n)
{
    static const auto table = [] {
        std::array<quint32, 256> t{};
        for (quint32 i = 0; i < 256; ++i) {
            quint32 c = i;
            for (int k = 0; k < 8; ++k)
                c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    quint32 c = 0xFFFFFFFFu;
    for (qsizetype i = 0; i < n; ++i)
        c = table[(c ^ p[i]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

bool plausiblePng(const QByteArray &data)
{
    const auto *p = reinterpret_cast<const uchar *>(data.constData());
    const qsizetype n = data.size();
    auto be32 = [p](qsizetype at) { return quint32(p[at]) << 24 | quint32(p[at + 1]) << 16 | quint32(p[at + 2]) << 8 | p[at + 3]; };
    if (n < 8 || std::memcmp(p, "\x89PNG\r\n\x1a\n", 8) != 0)
        return false;
    qsizetype at = 8;
    bool first = true, sawData = false;
    while (at + 12 <= n) {
        const quint32 length = be32(at);
        if (length > quint32(n - at - 12))
            return false;
        const uchar *type = p + at + 4;
        const uchar *body = p + at + 8;
        if (crc32(type, qsizetype(length) + 4) != be32(at + 8 + length))
            return false;
        if (first) {
            if (std::memcmp(type, "IHDR", 4) != 0 || length != 13)
                return false;
            const quint32 w = be32(at + 8), h = be32(at + 12);
            const uchar depth = body[8], colour = body[9];
            const bool depthOk = (colour == 0 && (depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16))
                || (colour == 3 && (depth == 1 || depth == 2 || depth == 4 || depth == 8))
                || ((colour == 2 || colour == 4 || colour == 6) && (depth == 8 || depth == 16));
            if (w == 0 || h == 0 || w > 1000000 || h > 1000000 || !depthOk || body[10] != 0 || body[11] != 0 || body[12] > 1)
                return false;
            first = false;
        } else if (std::memcmp(type, "IDAT", 4) == 0 && !sawData) {
            if (length < 2 || (body[0] & 0x0F) != 8 || (body[0] >> 4) > 7 || ((body[0] << 8) | body[1]) % 31 != 0)
                return false;
            sawData = true;
        } else if (std::memcmp(type, "IEND", 4) == 0) {
            return sawData;
        }
        at += 12 + qsizetype(length);
    }
    return false;
}

QImage decodePicture(const QByteArray &data, const char *format)
{
    if (std::strcmp(format, "PNG") == 0 && !plausiblePng(data))
        return QImage();
    previousHandler = qInstallMessageHandler(quietImageMessages);
    QImage image;
    image.loadFromData(data, format);
    qInstallMessageHandler(previousHandler);
    return image;
}

class Reader {
public:
    Reader(QByteArrayView bytes, QTextDocument &doc, const ReadOptions &options)
        : m_tok(bytes), m_doc(doc), m_cursor(&doc), m_options(options)
    {
        m_ansiPage = CodePage::forNumber(1252);
        m_stack.reserve(64);
        State root;
        root.dest = Dest::Skip;   // nothing counts before the first {
        root.page = m_ansiPage;
        m_stack.push_back(root);
        m_colors.append(QColor());
    }

    Result run();

private:
    State &top() { return m_stack.back(); }

    // ---- tokens
    void open();
    void close();
    void word(const Token &t);
    void overflowWord(const Token &t);
    void symbol(const Token &t);
    void destinationWord(W w, const Token &t);
    void bytes(const char *p, qsizetype n);
    void hexByte(uchar b, bool bad);
    void unicode(int value);

    // ---- text
    QString *textTarget();
    void appendChar(QChar c);
    void appendUtf16(const QString &s);
    void flushMultiByte();
    void resolveHigh();
    void flush();
    void formatChanges();
    void updatePage();
    const CodePage *pageForFont(int font);
    const QTextCharFormat &charFormat(const CharProps &p);

    // ---- structure
    void prepareInsert(int depth);
    void insertRun(const QTextCharFormat &format);
    void insertPendingRuns();
    void materialize();
    void insertGuessedBlock(const QTextCharFormat &chars);
    void applyBlockFormat(const QTextBlockFormat &format);
    bool blockHasText() const;
    void paragraphEnd();
    void newBlock();
    void finishBlock(bool last = false);
    void endDocument();
    void openTable();
    void closeTable();
    void openRow(OpenTable &t);
    void moveToCell(OpenTable &t);
    void cellEnd(bool nested);
    void rowEnd(bool nested);
    void applyRow(OpenTable &t, const RowDef &def);
    void pageBreak();

    // ---- tables of the header
    void fontTableText(const char *p, qsizetype n);
    void headerChar(State &s, uchar b);
    void colorTableText(const char *p, qsizetype n);
    int fieldInstruction();
    void pictureEnd(const State &s);
    // A paragraph's list level, where it is a list item.
    struct ListItem {
        QTextListFormat format;
        int li = 0, fi = 0;      // twips: the level's indents, where the paragraph gives none
        bool indents = false;
        int follow = FollowTab;
    };
    std::optional<ListItem> listItem(const ParaProps &p, int pnId) const;
    QTextCharFormat labelFormat(const LabelChars &chars, const QString &text, QString *mapped) const;
    QTextBlockFormat blockFormat(const ParaProps &p, const ListItem *item);

    Tokenizer m_tok;
    QTextDocument &m_doc;
    QTextCursor m_cursor;
    const ReadOptions &m_options;

    std::vector<State> m_stack;
    int m_overflow = 0;              // groups opened beyond MaxGroupDepth
    int m_overflowSkip = 0;          // the overflow level of a destination being skipped there, 0 none
    bool m_overflowFresh = false;    // an overflow group has just opened
    bool m_star = false;             // a \* waits for its destination word
    bool m_sawRtf = false;
    bool m_ended = false;            // the document group has closed
    int m_skip = 0;                  // fallback units still to skip after \u
    bool m_ready = false;            // body text of a single-byte page may be appended as is
    const CodePage *m_readyPage = nullptr;
    int m_pendingHigh = -1;          // a high surrogate waiting for its low half
    uchar m_mb[4] = {};              // a multi-byte sequence in progress
    int m_mbLen = 0, m_mbWant = 0;
    const CodePage *m_mbPage = nullptr;

    const CodePage *m_ansiPage;
    // The last answer of pageForFont(), while the fonts and \ansicpg stay.
    int m_pageFont = INT_MIN;
    const CodePage *m_page = nullptr;
    const CodePage *m_pageFor = nullptr;
    qsizetype m_pageFontsSize = -1;
    int m_defaultFont = 0;   // \deff, 0 where not given
    QHash<int, Font> m_fonts;
    int m_fontEntry = -1;            // font table entry being read
    QByteArray m_fontName;
    QVector<QColor> m_colors;
    int m_red = 0, m_green = 0, m_blue = 0;
    bool m_colorGiven = false;
    QStringList m_links;
    QByteArray m_shapeName;          // the \sn being read in a \shpinst
    bool m_shapePicture = false;     // the current \shp showed its picture
    QString m_instruction;

    // pictures
    QByteArray m_picData;
    int m_picNibble = -1;
    W m_picType = W::Unknown;
    int m_picParam = 0;
    int m_picw = 0, m_pich = 0, m_picwGoal = 0, m_pichGoal = 0, m_scaleX = 100, m_scaleY = 100;

    // lists
    QHash<int, RtfList> m_listDefs;          // by \listid
    QHash<int, RtfListOverride> m_overrides; // by \ls
    RtfList m_listDef;                       // the \list being read
    RtfListOverride m_override;              // the \listoverride being read
    QHash<int, ListRun> m_lists;             // \ilvl -> the run of items of list m_listsOf
    int m_listsOf = 0;
    ListRun m_pnRun;                         // the old-style list of the paragraphs just before
    PnProps m_pnKey;
    int m_pnId = 0;                          // the numbering of that list (ids above any \ls)

    // A paragraph's block is made when the paragraph ends, with the format
    // it ends with, and its runs go in after it: RTF may give a paragraph's
    // properties anywhere in it, and changing a block's format afterwards
    // costs a lookup and a format change per paragraph. Until then its runs
    // wait here. What needs the cursor where the text is (tables, pictures,
    // page breaks) makes the block at once, with the format guessed for it,
    // and the paragraph goes on the old way.
    struct PendingRun {
        QString text;
        QTextCharFormat format;
    };
    bool m_pending = false;
    QTextCharFormat m_pendingChars;          // the waiting block's character format
    std::vector<PendingRun> m_pendingRuns;

    // text buffer
    int m_runs = 0;                  // runs given to the paragraph being read
    QString m_text;
    CharProps m_textProps;
    QHash<CharProps, QTextCharFormat> m_charFormats;
    ParaProps m_blockProps;
    bool m_blockPropsValid = false;
    QTextBlockFormat m_blockFormat;
    bool m_pageBreakNext = false;
    // What paragraphEnd() gave the block it made, so finishBlock() can tell
    // whether the block's format must change.
    ParaProps m_givenProps;
    bool m_givenValid = false;

    // tables
    std::vector<OpenTable> m_tables;
    RowDef m_rowDef;        // from \trowd in the body: the top-level row
    RowDef m_nestDef;       // from \trowd in \nesttableprops
    bool m_rowPending = false;
    bool m_inNestProps = false;
};

// ---------------------------------------------------------------- groups

void Reader::open()
{
    m_ready = false;
    m_skip = 0;
    m_star = false;
    if (m_overflow > 0 || int(m_stack.size()) >= MaxGroupDepth) {
        ++m_overflow;
        m_overflowFresh = true;
        return;
    }
    State s = top();
    if (m_stack.size() == 1 && !m_sawRtf)
        s.dest = Dest::Text;   // the outermost group is the document
    m_stack.push_back(std::move(s));
}

void Reader::close()
{
    m_ready = false;
    m_skip = 0;
    m_star = false;
    if (m_overflow > 0) {
        --m_overflow;
        if (m_overflow < m_overflowSkip)
            m_overflowSkip = 0;
        m_overflowFresh = false;
        return;
    }
    if (m_stack.size() <= 1)
        return;
    flushMultiByte();
    if (m_stack.size() == 2)
        endDocument();   // the last paragraph takes the formats the document ends with
    const State closed = std::move(m_stack.back());
    m_stack.pop_back();
    State &outer = top();
    switch (closed.dest) {
    case Dest::FontTable:
        if (outer.dest != Dest::FontTable)
            updatePage();
        else if (m_fontEntry >= 0 && !m_fontName.isEmpty())
            fontTableText(";", 1);   // an entry whose ';' is missing
        break;
    case Dest::FieldInst:
        if (outer.dest != Dest::FieldInst) {
            // The link belongs to the field group, so its \fldrslt inherits it.
            const int link = fieldInstruction();
            if (link >= 0)
                outer.chars.link = link;
        }
        break;
    case Dest::Picture:
        if (outer.dest != Dest::Picture)
            pictureEnd(closed);
        break;
    case Dest::Pn:
        if (outer.dest != Dest::Pn)
            outer.para.pn = closed.para.pn;
        break;
    case Dest::PnTextBefore:
    case Dest::PnTextAfter:
        if (outer.dest == Dest::Pn)
            (closed.dest == Dest::PnTextBefore ? outer.para.pn.before : outer.para.pn.after) =
                closed.dest == Dest::PnTextBefore ? closed.para.pn.before : closed.para.pn.after;
        else if (outer.dest != closed.dest)   // a \pn group whose text had no group of its own
            outer.para.pn = closed.para.pn;
        break;
    case Dest::NestTableProps:
        if (outer.dest != Dest::NestTableProps)
            m_inNestProps = false;
        break;
    default:
        break;
    }
    if (m_stack.size() == 1)
        top().dest = Dest::Skip;   // the document is over; what follows is noise
}

// ---------------------------------------------------------------- run

Result Reader::run()
{
    const qsizetype total = m_tok.size();
    qsizetype nextReport = 1 << 16;
    m_cursor.beginEditBlock();
    for (;;) {
        // A stretch of plain body text goes into the run without tokens.
        if (m_ready && m_skip == 0 && m_overflow == 0 && m_pendingHigh < 0 && !m_readyPage->isMultiByte())
            m_tok.decodeText(m_readyPage->singles(), m_text, nextReport);
        const Token t = m_tok.next();
        if (t.kind == Token::End)
            break;
        if (t.offset >= nextReport) {
            nextReport = t.offset + (1 << 16);
            if (m_options.progress && !m_options.progress(t.offset, total, m_options.context)) {
                m_cursor.endEditBlock();
                return {Status::Cancelled, t.offset, QStringLiteral("Loading cancelled")};
            }
        }
        switch (t.kind) {
        case Token::Open:
            open();
            break;
        case Token::Close:
            close();
            break;
        case Token::Word:
            if (m_overflow == 0)
                word(t);
            else
                overflowWord(t);
            break;
        case Token::Symbol:
            if (m_overflow == 0) {
                symbol(t);
            } else if (m_overflowSkip == 0) {
                if (t.hex == '*' && m_overflowFresh)
                    m_overflowSkip = m_overflow;
                else if (t.hex != '*')
                    symbol(t);
                m_overflowFresh = false;
            }
            break;
        case Token::Hex:
            if (m_overflowSkip == 0)
                hexByte(t.hex, t.badHex);
            m_overflowFresh = false;
            break;
        case Token::Text:
            if (m_overflowSkip == 0)
                bytes(t.data, t.size);
            m_overflowFresh = false;
            break;
        case Token::Bin:
            if (m_skip > 0)
                --m_skip;   // the payload counts as one fallback character
            else if (m_overflowSkip == 0 && top().dest == Dest::Picture) {
                m_picData.append(t.data, t.size);
                m_picNibble = -1;
            }
            break;
        case Token::End:
            break;
        }
    }
    flushMultiByte();
    // A truncated file: close what is open, so its last picture or field counts.
    m_overflow = 0;
    m_overflowSkip = 0;
    while (m_stack.size() > 1)
        close();
    endDocument();
    m_cursor.endEditBlock();
    if (!m_sawRtf)
        return {Status::Malformed, 0, QStringLiteral("Not an RTF document")};
    return {};
}

// ---------------------------------------------------------------- words

// Past the depth limit a group has no state of its own: its text goes on in
// the enclosing one, the words that would change formats are dropped (they
// would outlive the group), and destinations are skipped whole.
void Reader::overflowWord(const Token &t)
{
    if (m_overflowSkip > 0)
        return;
    const bool fresh = m_overflowFresh;
    m_overflowFresh = false;
    const W w = lookup(t);
    switch (w) {
    case W::par: case W::sect: case W::line: case W::tab: case W::page: case W::u:
    case W::cell: case W::nestcell: case W::row: case W::emdash: case W::endash: case W::lquote:
    case W::rquote: case W::ldblquote: case W::rdblquote: case W::bullet: case W::emspace:
    case W::enspace: case W::qmspace: case W::zwj: case W::zwnj: case W::ltrmark: case W::rtlmark:
        word(t);
        return;
    case W::Unknown:
        return;
    default:
        if (fresh && (isSkippedDestination(w) || w == W::fonttbl || w == W::colortbl || w == W::pict
                      || w == W::fldinst || w == W::object || w == W::listtable || w == W::listoverridetable
                      || w == W::pn || w == W::nesttableprops || w == W::upr))
            m_overflowSkip = m_overflow;
        return;
    }
}

void Reader::word(const Token &t)
{
    m_ready = false;
    flushMultiByte();
    State &s = top();
    const W w = lookup(t);
    const bool star = m_star;
    m_star = false;

    if (m_skip > 0 && s.dest != Dest::Skip) {
        --m_skip;
        return;
    }

    // Words that open a destination come first: they decide where the rest
    // of the group goes.
    switch (s.dest) {
    case Dest::Skip:
        return;
    case Dest::Upr:
        if (w == W::ud)
            s.dest = s.outer;
        return;
    case Dest::ShapeInst:
        if (w == W::sn) {
            s.dest = Dest::ShapeName;
            m_shapeName.clear();
        } else if (w == W::sv) {
            // The value of the picture property is a \pict: read it.
            s.dest = m_shapeName.trimmed() == "pib" ? Dest::Text : Dest::Skip;
        } else if (star || isSkippedDestination(w)) {
            s.dest = Dest::Skip;
        }
        return;
    case Dest::ShapeName:
        return;
    case Dest::Object:
        if (w == W::result)
            s.dest = Dest::Text;
        else if (star || isSkippedDestination(w) || w == W::pict)
            s.dest = Dest::Skip;
        return;
    default:
        break;
    }

    if (star) {
        // An ignorable destination: skipped unless it is one we read.
        switch (w) {
        case W::fldinst: case W::listtable: case W::listoverridetable: case W::pn:
        case W::nesttableprops: case W::shppict: case W::ud: case W::leveltext: case W::shpinst:
            break;
        default:
            s.dest = Dest::Skip;
            return;
        }
    }
    destinationWord(w, t);
}

void Reader::destinationWord(W w, const Token &t)
{
    State &s = top();
    const int param = t.param;
    const bool has = t.hasParam;
    const bool on = !has || param != 0;   // \b, \b1 on; \b0 off

    if (isSkippedDestination(w)) {
        s.dest = Dest::Skip;
        return;
    }

    switch (w) {
    case W::Unknown:
        return;
    case W::rtf:
        if (m_stack.size() == 2)
            m_sawRtf = true;
        return;
    case W::fonttbl:
        s.dest = Dest::FontTable;
        m_fontEntry = -1;
        m_fontName.clear();
        return;
    case W::colortbl:
        s.dest = Dest::ColorTable;
        m_colors.clear();
        m_red = m_green = m_blue = 0;
        m_colorGiven = false;
        return;
    case W::pict:
        s.dest = Dest::Picture;
        m_picData.clear();
        m_picNibble = -1;
        m_picType = W::Unknown;
        m_picParam = 0;
        m_picw = m_pich = m_picwGoal = m_pichGoal = 0;
        m_scaleX = m_scaleY = 100;
        return;
    case W::fldinst:
        s.dest = Dest::FieldInst;
        m_instruction.clear();
        return;
    case W::fldrslt:
        s.dest = Dest::Text;
        return;
    case W::field:
        return;
    case W::object:
        s.dest = Dest::Object;
        return;
    case W::result:
    case W::shppict:
    case W::ud:
        return;
    case W::listtable:
        s.dest = Dest::ListTable;
        return;
    case W::listoverridetable:
        s.dest = Dest::ListOverrideTable;
        return;
    case W::pn:
        s.dest = Dest::Pn;
        s.para.pn = PnProps();
        return;
    case W::nesttableprops:
        s.dest = Dest::NestTableProps;
        m_inNestProps = true;
        return;
    case W::upr:
        s.outer = s.dest;
        s.dest = Dest::Upr;
        return;
    case W::shp:
        m_shapePicture = false;
        return;
    case W::shpinst:
        s.dest = Dest::ShapeInst;
        m_shapeName.clear();
        return;
    case W::shprslt:
        // What a shape looks like to readers that know no shapes: not
        // wanted where its own picture was read.
        if (m_shapePicture)
            s.dest = Dest::Skip;
        m_shapePicture = false;
        return;
    default:
        break;
    }

    switch (s.dest) {
    case Dest::FontTable:
        switch (w) {
        case W::f:
            if (m_fontEntry >= 0 && !m_fontName.isEmpty())
                fontTableText(";", 1);
            m_fontEntry = has ? param : 0;
            m_fontName.clear();
            m_fonts[m_fontEntry];   // known, if nameless
            return;
        case W::fcharset:
            if (m_fontEntry >= 0) {
                const int cp = CodePage::numberForCharset(param);
                if (cp != 0 && m_fonts[m_fontEntry].codePage == 0)
                    m_fonts[m_fontEntry].codePage = cp;
                m_pageFont = INT_MIN;
            }
            return;
        case W::u:
            m_skip = s.uc;   // a name's \u is not kept, nor is its fallback
            return;
        case W::uc:
            s.uc = qBound(0, param, 16);
            return;
        case W::cpg:
            if (m_fontEntry >= 0 && param > 0)
                m_fonts[m_fontEntry].codePage = param;
            m_pageFont = INT_MIN;
            return;
        default:
            return;
        }
    case Dest::ColorTable:
        switch (w) {
        case W::red: m_red = qBound(0, param, 255); m_colorGiven = true; return;
        case W::green: m_green = qBound(0, param, 255); m_colorGiven = true; return;
        case W::blue: m_blue = qBound(0, param, 255); m_colorGiven = true; return;
        default: return;
        }
    case Dest::Picture:
        switch (w) {
        case W::picw: m_picw = param; return;
        case W::pich: m_pich = param; return;
        case W::picwgoal: m_picwGoal = param; return;
        case W::pichgoal: m_pichGoal = param; return;
        case W::picscalex: m_scaleX = param; return;
        case W::picscaley: m_scaleY = param; return;
        case W::pngblip: case W::jpegblip: case W::emfblip: case W::wmetafile: case W::macpict:
        case W::dibitmap: case W::wbitmap:
            m_picType = w;
            m_picParam = param;
            return;
        default:
            return;
        }
    case Dest::FieldInst:
        return;
    case Dest::ListTable:
    case Dest::ListLevelText:
    case Dest::ListLevelNumbers: {
        RtfListLevel *level = m_listDef.levels.isEmpty() ? nullptr : &m_listDef.levels.last();
        switch (w) {
        case W::list:
            m_listDef = RtfList();
            return;
        case W::listlevel:
            if (m_listDef.levels.size() < MaxListLevel)
                m_listDef.levels.append(RtfListLevel());
            else
                s.dest = Dest::Skip;
            return;
        case W::listid:
            if (m_listDefs.size() < 10000)
                m_listDefs.insert(param, m_listDef);
            return;
        case W::leveltext:
            s.dest = Dest::ListLevelText;
            return;
        case W::levelnumbers:
            s.dest = Dest::ListLevelNumbers;
            return;
        case W::u:
            if (s.dest == Dest::ListLevelText && level && level->text.size() < 64)
                level->text += QChar(ushort(param < 0 ? param + 65536 : param));
            m_skip = s.uc;
            return;
        case W::uc:
            s.uc = qBound(0, param, 16);
            return;
        default:
            break;
        }
        if (!level)
            return;
        switch (w) {
        case W::levelnfc: case W::levelnfcn: level->nfc = param; return;
        case W::levelstartat: level->startAt = qBound(0, param, 32767); return;
        case W::levelfollow: level->follow = qBound(0, param, 2); return;
        case W::li: case W::lin: level->li = qBound(-31680, param, 31680); level->indents = true; return;
        case W::fi: level->fi = qBound(-31680, param, 31680); level->indents = true; return;
        case W::f: level->chars.font = param; return;
        case W::fs: level->chars.halfPoints = has && param > 0 ? qBound(2, param, 3276) : -1; return;
        case W::b: level->chars.bold = on; return;
        case W::i: level->chars.italic = on; return;
        case W::cf: level->chars.color = qMax(0, param); return;
        default: return;
        }
    }
    case Dest::ListOverrideTable:
        switch (w) {
        case W::listoverride:
            m_override = RtfListOverride();
            return;
        case W::listid:
            m_override.listId = param;
            return;
        case W::lfolevel:
            if (m_override.startAt.size() < MaxListLevel)
                m_override.startAt.append(0);
            m_override.restarting = false;
            return;
        case W::listoverridestartat:
            m_override.restarting = true;
            return;
        case W::levelstartat:
            if (m_override.restarting && !m_override.startAt.isEmpty())
                m_override.startAt.last() = qBound(1, param, 32767);
            return;
        case W::ls:
            if (m_overrides.size() < 10000)
                m_overrides.insert(param, m_override);
            return;
        default:
            return;
        }
    case Dest::PnTextBefore:
    case Dest::PnTextAfter:
        if (w == W::u) {
            QString &text = s.dest == Dest::PnTextBefore ? s.para.pn.before : s.para.pn.after;
            if (text.size() < 32)
                text += QChar(ushort(param < 0 ? param + 65536 : param));
            m_skip = s.uc;
        }
        return;
    case Dest::Pn:
        switch (w) {
        case W::pnlvlblt: s.para.pn.kind = 1; s.para.pn.nfc = Bullet; return;
        case W::pnlvlbody: s.para.pn.kind = 2; return;
        case W::pnlvlcont: s.para.pn.kind = 0; return;
        case W::pnlvl: s.para.pn.kind = 3; s.para.pn.level = qBound(1, param, MaxListLevel); return;
        case W::pndec: case W::pncard: case W::pnordt: s.para.pn.nfc = Decimal; return;
        case W::pnucrm: s.para.pn.nfc = UpperRoman; return;
        case W::pnlcrm: s.para.pn.nfc = LowerRoman; return;
        case W::pnucltr: s.para.pn.nfc = UpperLetter; return;
        case W::pnlcltr: s.para.pn.nfc = LowerLetter; return;
        case W::pnord: s.para.pn.nfc = Ordinal; return;
        case W::pnstart: s.para.pn.start = qBound(0, param, 32767); return;
        case W::pnf: s.para.pn.chars.font = param; return;
        case W::pnfs: s.para.pn.chars.halfPoints = has && param > 0 ? qBound(2, param, 3276) : -1; return;
        case W::pnb: s.para.pn.chars.bold = on; return;
        case W::pni: s.para.pn.chars.italic = on; return;
        case W::pncf: s.para.pn.chars.color = qMax(0, param); return;
        case W::pntxtb: s.dest = Dest::PnTextBefore; s.para.pn.before.clear(); return;
        case W::pntxta: s.dest = Dest::PnTextAfter; s.para.pn.after.clear(); return;
        default: return;
        }
    case Dest::NestTableProps:
        break;   // row properties, below
    default:
        break;
    }

    CharProps &c = s.chars;
    ParaProps &p = s.para;
    switch (w) {
    // document
    case W::ansi: m_ansiPage = CodePage::forNumber(1252); updatePage(); return;
    case W::mac: m_ansiPage = CodePage::forNumber(10000); updatePage(); return;
    case W::pc: m_ansiPage = CodePage::forNumber(437); updatePage(); return;
    case W::pca: m_ansiPage = CodePage::forNumber(850); updatePage(); return;
    case W::ansicpg:
        if (param > 0)
            m_ansiPage = CodePage::forNumber(param);
        updatePage();
        return;
    case W::deff:
        m_defaultFont = param;
        return;
    case W::uc:
        s.uc = qBound(0, param, 16);
        return;
    case W::u:
        unicode(param);
        return;

    // character
    case W::plain: {
        const int link = c.link;
        c = CharProps();
        c.font = m_defaultFont;
        c.link = link;   // a field result keeps its link through \plain
        updatePage();
        return;
    }
    case W::f: c.font = param; updatePage(); return;
    case W::fs: c.halfPoints = has && param > 0 ? qBound(2, param, 3276) : 24; return;
    case W::b: c.bold = on; return;
    case W::i: c.italic = on; return;
    case W::ul: case W::ulw: case W::uldb: case W::ulth:
        c.underline = on ? QTextCharFormat::SingleUnderline : QTextCharFormat::NoUnderline;
        return;
    case W::ulnone: c.underline = QTextCharFormat::NoUnderline; return;
    case W::uld: case W::ulthd:
        c.underline = on ? QTextCharFormat::DotLine : QTextCharFormat::NoUnderline;
        return;
    case W::uldash: case W::ulthdash:
        c.underline = on ? QTextCharFormat::DashUnderline : QTextCharFormat::NoUnderline;
        return;
    case W::uldashd: c.underline = on ? QTextCharFormat::DashDotLine : QTextCharFormat::NoUnderline; return;
    case W::uldashdd: c.underline = on ? QTextCharFormat::DashDotDotLine : QTextCharFormat::NoUnderline; return;
    case W::ulwave: case W::ulhwave: case W::ululdbwave:
        c.underline = on ? QTextCharFormat::WaveUnderline : QTextCharFormat::NoUnderline;
        return;
    case W::strike: case W::striked: c.strike = on; return;
    case W::cf: c.fg = param > 0 && param < m_colors.size() ? param : 0; return;
    case W::cb: case W::highlight: case W::chcbpat:
        c.bg = param > 0 && param < m_colors.size() ? param : 0;
        return;
    case W::super: c.valign = on ? 1 : 0; return;
    case W::sub: c.valign = on ? 2 : 0; return;
    case W::nosupersub: c.valign = 0; return;
    case W::v: c.hidden = on; return;
    case W::caps: c.caps = on ? 1 : 0; return;
    case W::scaps: c.caps = on ? 2 : 0; return;

    // paragraph
    case W::pard: {
        p = ParaProps();
        return;
    }
    case W::par:
        if (s.dest == Dest::Text)
            paragraphEnd();
        return;
    case W::sect:
        if (s.dest == Dest::Text)
            paragraphEnd();
        return;
    case W::line: appendChar(QChar::LineSeparator); return;
    case W::tab: appendChar(QLatin1Char('\t')); return;
    case W::page:
        if (s.dest == Dest::Text)
            pageBreak();
        return;
    case W::ql: p.align = 0; return;
    case W::qr: p.align = 1; return;
    case W::qc: p.align = 2; return;
    case W::qj: p.align = 3; return;
    case W::li: case W::lin: p.li = qBound(-31680, param, 31680); return;
    case W::ri: case W::rin: p.ri = qBound(-31680, param, 31680); return;
    case W::fi: p.fi = qBound(-31680, param, 31680); return;
    case W::sb: p.sb = qBound(0, param, 31680); return;
    case W::sa: p.sa = qBound(0, param, 31680); return;
    case W::sl: p.sl = qBound(-31680, param, 31680); return;
    case W::slmult: p.lineMultiple = on; return;
    case W::tqr: p.nextTabType = QTextOption::RightTab; return;
    case W::tqc: p.nextTabType = QTextOption::CenterTab; return;
    case W::tqdec: p.nextTabType = QTextOption::DelimiterTab; return;
    case W::tx:
        if (p.tabs.size() < MaxTabStops && param >= 0 && param <= 31680) {
            QTextOption::Tab tab(param / TwipsPerPoint, QTextOption::TabType(p.nextTabType));
            if (p.nextTabType == QTextOption::DelimiterTab)
                tab.delimiter = QLatin1Char('.');
            p.tabs.append(tab);
        }
        p.nextTabType = 0;
        return;
    case W::pagebb: p.pageBreakBefore = on; return;
    case W::intbl: p.inTable = on; return;
    case W::itap: p.itap = qBound(0, param, 1000); return;
    case W::ls: p.ls = qMax(0, param); return;
    case W::ilvl: p.ilvl = qBound(0, param, MaxListLevel - 1); return;

    // tables
    case W::trowd:
        if (m_inNestProps) {
            m_nestDef.clear();
        } else {
            m_rowDef.clear();
            m_rowPending = true;
        }
        return;
    case W::clmgf: case W::clmrg: case W::clvmgf: case W::clvmrg: {
        RowDef &def = m_inNestProps ? m_nestDef : m_rowDef;
        def.pendingMerge |= w == W::clmgf ? 1 : w == W::clmrg ? 2 : w == W::clvmgf ? 4 : 8;
        return;
    }
    case W::cellx: {
        RowDef &def = m_inNestProps ? m_nestDef : m_rowDef;
        if (def.cellx.size() < MaxColumns) {
            def.cellx.append(qBound(-31680, param, 31680 * 4));
            def.merge.append(def.pendingMerge);
        }
        def.pendingMerge = 0;
        return;
    }
    case W::cell:
        if (s.dest == Dest::Text)
            cellEnd(false);
        return;
    case W::nestcell:
        if (s.dest == Dest::Text)
            cellEnd(true);
        return;
    case W::row:
        if (s.dest == Dest::Text)
            rowEnd(false);
        return;
    case W::nestrow:
        rowEnd(true);
        return;

    // special characters
    case W::emdash: appendChar(QChar(0x2014)); return;
    case W::endash: appendChar(QChar(0x2013)); return;
    case W::lquote: appendChar(QChar(0x2018)); return;
    case W::rquote: appendChar(QChar(0x2019)); return;
    case W::ldblquote: appendChar(QChar(0x201C)); return;
    case W::rdblquote: appendChar(QChar(0x201D)); return;
    case W::bullet: appendChar(QChar(0x2022)); return;
    case W::emspace: appendChar(QChar(0x2003)); return;
    case W::enspace: appendChar(QChar(0x2002)); return;
    case W::qmspace: appendChar(QChar(0x2005)); return;
    case W::zwj: appendChar(QChar(0x200D)); return;
    case W::zwnj: appendChar(QChar(0x200C)); return;
    case W::ltrmark: appendChar(QChar(0x200E)); return;
    case W::rtlmark: appendChar(QChar(0x200F)); return;
    default:
        return;
    }
}

void Reader::symbol(const Token &t)
{
    State &s = top();
    const uchar c = t.hex;
    if (c == '*') {
        m_star = true;
        m_ready = false;
        return;
    }
    m_star = false;
    m_ready = false;
    if (c != '\\' && c != '{' && c != '}')
        flushMultiByte();
    if (s.dest == Dest::Skip || s.dest == Dest::Upr || s.dest == Dest::Object)
        return;
    if (m_skip > 0) {
        --m_skip;
        return;
    }
    switch (c) {
    case '\\': case '{': case '}': {
        const char ch = char(c);
        bytes(&ch, 1);
        return;
    }
    case '~': appendChar(QChar(0x00A0)); return;
    case '-': appendChar(QChar(0x00AD)); return;
    case '_': appendChar(QChar(0x2011)); return;
    case '\n':
        if (s.dest == Dest::Text)
            paragraphEnd();
        return;
    case '\t':
        appendChar(QLatin1Char('\t'));
        return;
    default:
        return;   // \:, \| and the rest mean nothing to a document
    }
}

// ---------------------------------------------------------------- text

void Reader::bytes(const char *p, qsizetype n)
{
    State &s = top();
    if (m_skip > 0) {
        const qsizetype k = qMin<qsizetype>(n, m_skip);
        m_skip -= int(k);
        p += k;
        n -= k;
        if (n == 0)
            return;
    }
    switch (s.dest) {
    case Dest::Text:
        break;
    case Dest::FontTable:
        fontTableText(p, n);
        return;
    case Dest::ColorTable:
        colorTableText(p, n);
        return;
    case Dest::Picture:
        for (qsizetype i = 0; i < n; ++i) {
            const char ch = p[i];
            int v;
            if (ch >= '0' && ch <= '9')
                v = ch - '0';
            else if (ch >= 'a' && ch <= 'f')
                v = ch - 'a' + 10;
            else if (ch >= 'A' && ch <= 'F')
                v = ch - 'A' + 10;
            else
                continue;
            if (m_picNibble < 0) {
                m_picNibble = v;
            } else {
                m_picData.append(char((m_picNibble << 4) | v));
                m_picNibble = -1;
            }
        }
        return;
    case Dest::FieldInst:
        break;
    case Dest::ShapeName:
        if (m_shapeName.size() + n < 64)
            m_shapeName.append(p, n);
        return;
    case Dest::ListLevelText:
    case Dest::PnTextBefore:
    case Dest::PnTextAfter:
        for (qsizetype i = 0; i < n; ++i)
            headerChar(s, uchar(p[i]));
        return;
    default:
        return;
    }
    if (s.chars.hidden && s.dest == Dest::Text)
        return;
    const CodePage *page = s.page;
    if (m_mbLen > 0 && m_mbPage != page)
        flushMultiByte();
    if (s.dest == Dest::Text && m_textProps != s.chars)
        formatChanges();
    if (!page->isMultiByte() && m_mbLen == 0) {
        // The common case: a single-byte page.
        if (s.dest == Dest::Text)
            prepareInsert(s.para.tableDepth());
        QString &out = s.dest == Dest::Text ? m_text : m_instruction;
        if (m_pendingHigh >= 0) {
            out += QChar(QChar::ReplacementCharacter);
            m_pendingHigh = -1;
        }
        const qsizetype base = out.size();
        out.resize(base + n);
        QChar *d = out.data() + base;
        for (qsizetype i = 0; i < n; ++i)
            d[i] = page->single(uchar(p[i]));
        if (s.dest == Dest::Text) {
            m_ready = true;
            m_readyPage = page;
        }
        return;
    }
    for (qsizetype i = 0; i < n; ++i)
        hexByte(uchar(p[i]), false);
}

void Reader::hexByte(uchar b, bool bad)
{
    if (m_ready && m_skip == 0 && !bad) {
        // The common case: one more byte of body text.
        const CodePage *page = m_readyPage;
        if (!page->isMultiByte()) {
            appendInPlace(m_text, page->single(b));
            return;
        }
        if (m_mbLen == 1 && m_mbWant == 2 && m_mbPage == page) {
            const QChar c = page->pair(m_mb[0], b);
            if (!c.isNull()) {
                m_mbLen = 0;
                m_text.append(c);
                return;
            }
        } else if (m_mbLen == 0) {
            const int len = page->sequenceLength(b);
            if (len == 1) {
                m_text.append(page->single(b));
                return;
            }
            if (len == 2) {
                m_mb[0] = b;
                m_mbLen = 1;
                m_mbWant = 2;
                m_mbPage = page;
                return;
            }
        }
    }
    State &s = top();
    if (m_skip > 0) {
        --m_skip;
        return;
    }
    if (bad)
        return;
    switch (s.dest) {
    case Dest::Text:
    case Dest::FieldInst:
        break;
    case Dest::FontTable: {
        const char c = char(b);
        fontTableText(&c, 1);
        return;
    }
    case Dest::ListLevelText:
    case Dest::PnTextBefore:
    case Dest::PnTextAfter:
        headerChar(s, b);
        return;
    case Dest::ListLevelNumbers:
        if (!m_listDef.levels.isEmpty() && m_listDef.levels.last().numbers.size() < 32)
            m_listDef.levels.last().numbers.append(char(b));
        return;
    case Dest::Picture: {
        // A picture's data given as \'hh: the byte itself.
        m_picData.append(char(b));
        return;
    }
    default:
        return;
    }
    const CodePage *page = s.page;
    if (m_mbLen > 0) {
        if (m_mbPage == page && m_mbLen < m_mbWant) {
            m_mb[m_mbLen++] = b;
            if (m_mbLen == m_mbWant) {
                m_mbLen = 0;
                const QChar c = m_mbWant == 2 ? page->pair(m_mb[0], m_mb[1]) : QChar();
                if (!c.isNull()) {
                    appendChar(c);
                } else {
                    QString seq;
                    page->appendSequence(m_mb, m_mbWant, seq);
                    appendUtf16(seq);
                }
            }
            return;
        }
        flushMultiByte();
    }
    const int len = page->sequenceLength(b);
    if (len > 1) {
        m_mb[0] = b;
        m_mbLen = 1;
        m_mbWant = len;
        m_mbPage = page;
        return;
    }
    appendChar(page->single(b));
}

void Reader::flushMultiByte()
{
    if (m_mbLen == 0)
        return;
    m_mbLen = 0;
    appendChar(QChar(QChar::ReplacementCharacter));
}

void Reader::unicode(int value)
{
    State &s = top();
    m_skip = s.uc;
    if (value < 0)
        value += 65536;
    if (value < 0 || value > 0xFFFF)
        value = 0xFFFD;
    const ushort u = ushort(value);
    if (QChar::isHighSurrogate(u)) {
        if (m_pendingHigh >= 0)
            appendChar(QChar(QChar::ReplacementCharacter));
        m_pendingHigh = u;
        return;
    }
    if (QChar::isLowSurrogate(u)) {
        if (m_pendingHigh >= 0) {
            const QChar pair[2] = {QChar(ushort(m_pendingHigh)), QChar(u)};
            m_pendingHigh = -1;
            appendUtf16(QString(pair, 2));
        } else {
            appendChar(QChar(QChar::ReplacementCharacter));
        }
        return;
    }
    appendChar(QChar(u));
}

// Where text of the current group goes: the document's buffer (made ready
// for the group's format and place) or a field instruction; null for none.
QString *Reader::textTarget()
{
    State &s = top();
    if (s.dest == Dest::Text) {
        if (s.chars.hidden)
            return nullptr;
        if (m_textProps != s.chars)
            formatChanges();
        prepareInsert(s.para.tableDepth());
        return &m_text;
    }
    return s.dest == Dest::FieldInst ? &m_instruction : nullptr;
}

void Reader::appendChar(QChar c)
{
    QString *out = textTarget();
    if (!out)
        return;
    if (m_pendingHigh >= 0) {
        out->append(QChar(QChar::ReplacementCharacter));
        m_pendingHigh = -1;
    }
    out->append(c);
    // Until the next brace or control word, bytes may go straight to the buffer.
    const State &s = top();
    if (out == &m_text && m_mbLen == 0) {
        m_ready = true;
        m_readyPage = s.page;
    }
}

void Reader::appendUtf16(const QString &str)
{
    State &s = top();
    QString *out;
    if (s.dest == Dest::Text) {
        if (s.chars.hidden)
            return;
        if (m_textProps != s.chars)
            formatChanges();
        prepareInsert(s.para.tableDepth());
        out = &m_text;
    } else if (s.dest == Dest::FieldInst) {
        out = &m_instruction;
    } else {
        return;
    }
    if (m_pendingHigh >= 0) {
        out->append(QChar(QChar::ReplacementCharacter));
        m_pendingHigh = -1;
    }
    out->append(str);
}

void Reader::updatePage()
{
    State &s = top();
    s.page = pageForFont(s.chars.font >= 0 ? s.chars.font : m_defaultFont);
}

const CodePage *Reader::pageForFont(int font)
{
    if (font == m_pageFont && m_pageFor == m_ansiPage && m_pageFontsSize == m_fonts.size())
        return m_page;
    const auto it = m_fonts.constFind(font);
    m_page = it != m_fonts.constEnd() && it->codePage != 0 ? CodePage::forNumber(it->codePage) : m_ansiPage;
    m_pageFont = font;
    m_pageFor = m_ansiPage;
    m_pageFontsSize = m_fonts.size();
    return m_page;
}

const QTextCharFormat &Reader::charFormat(const CharProps &p)
{
    auto it = m_charFormats.constFind(p);
    if (it != m_charFormats.constEnd())
        return *it;
    if (m_charFormats.size() >= 4096)
        m_charFormats.clear();   // a file of ever new formats: keep the cache small
    QTextCharFormat f;
    const int font = p.font >= 0 ? p.font : m_defaultFont;
    const auto fit = m_fonts.constFind(font);
    if (fit != m_fonts.constEnd() && !fit->name.isEmpty())
        f.setFontFamilies(QStringList{fit->name});
    f.setFontPointSize(p.halfPoints / 2.0);
    if (p.bold)
        f.setFontWeight(QFont::Bold);
    if (p.italic)
        f.setFontItalic(true);
    if (p.underline != QTextCharFormat::NoUnderline)
        f.setUnderlineStyle(QTextCharFormat::UnderlineStyle(p.underline));
    if (p.strike)
        f.setFontStrikeOut(true);
    if (p.fg > 0 && p.fg < m_colors.size() && m_colors.at(p.fg).isValid())
        f.setForeground(m_colors.at(p.fg));
    if (p.bg > 0 && p.bg < m_colors.size() && m_colors.at(p.bg).isValid())
        f.setBackground(m_colors.at(p.bg));
    if (p.valign == 1)
        f.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    else if (p.valign == 2)
        f.setVerticalAlignment(QTextCharFormat::AlignSubScript);
    if (p.caps == 1)
        f.setFontCapitalization(QFont::AllUppercase);
    else if (p.caps == 2)
        f.setFontCapitalization(QFont::SmallCaps);
    if (p.link >= 0 && p.link < m_links.size()) {
        f.setAnchor(true);
        f.setAnchorHref(m_links.at(p.link));
    }
    return *m_charFormats.insert(p, f);
}

void Reader::flush()
{
    if (!m_text.isEmpty()) {
        insertRun(charFormat(m_textProps));
        ++m_runs;
    }
    m_textProps = top().chars;
}

// The text's format is about to change: the run so far goes in, unless the
// paragraph has all the runs it may have.
void Reader::formatChanges()
{
    if (m_runs < MaxRunsPerParagraph)
        flush();
}

// The gathered text goes into the document, or waits with the paragraph.
void Reader::insertRun(const QTextCharFormat &format)
{
    if (m_pending)
        m_pendingRuns.push_back({QString(m_text.constData(), m_text.size()), format});
    else
        m_cursor.insertText(m_text, format);
    m_text.resize(0);   // keeps the buffer for the next run
}

void Reader::insertPendingRuns()
{
    for (const PendingRun &run : m_pendingRuns)
        m_cursor.insertText(run.text, run.format);
    m_pendingRuns.clear();
}

// Makes the waiting block now, as the paragraph's start would have made it.
void Reader::materialize()
{
    if (!m_pending)
        return;
    m_pending = false;
    insertGuessedBlock(m_pendingChars);
    insertPendingRuns();
}

// Makes a block with the format the last paragraph had, the likeliest one
// for the paragraph it starts; finishBlock() changes it where that was wrong.
void Reader::insertGuessedBlock(const QTextCharFormat &chars)
{
    if (m_blockPropsValid) {
        m_cursor.insertBlock(m_blockFormat, chars);
        m_givenProps = m_blockProps;
        m_givenValid = !m_blockFormat.hasProperty(QTextFormat::PageBreakPolicy);
    } else {
        m_cursor.insertBlock(QTextBlockFormat(), chars);
        m_givenValid = false;
    }
}

// ---------------------------------------------------------------- header tables

void Reader::fontTableText(const char *p, qsizetype n)
{
    for (qsizetype i = 0; i < n; ++i) {
        if (p[i] == ';') {
            if (m_fontEntry >= 0) {
                Font &font = m_fonts[m_fontEntry];
                const CodePage *page = font.codePage ? CodePage::forNumber(font.codePage) : m_ansiPage;
                QString name;
                for (qsizetype k = 0; k < m_fontName.size(); ++k) {
                    const uchar b = uchar(m_fontName.at(k));
                    const int len = page->sequenceLength(b);
                    if (len > 1 && k + len <= m_fontName.size()) {
                        page->appendSequence(reinterpret_cast<const uchar *>(m_fontName.constData()) + k, len, name);
                        k += len - 1;
                    } else {
                        name += page->single(b);
                    }
                }
                font.name = name.trimmed();
            }
            m_fontName.clear();
            m_fontEntry = -1;
        } else if (m_fontEntry >= 0 && m_fontName.size() < 256) {
            m_fontName.append(p[i]);
        }
    }
}

void Reader::colorTableText(const char *p, qsizetype n)
{
    for (qsizetype i = 0; i < n; ++i) {
        if (p[i] != ';')
            continue;
        m_colors.append(m_colorGiven ? QColor(m_red, m_green, m_blue) : QColor());
        m_red = m_green = m_blue = 0;
        m_colorGiven = false;
    }
}

// HYPERLINK "target" [\l "bookmark"]: the target becomes the link of the
// field's result. Nothing is fetched or checked: it is just text.
int Reader::fieldInstruction()
{
    const QString inst = m_instruction.trimmed();
    m_instruction.clear();
    if (!inst.startsWith(QLatin1String("HYPERLINK"), Qt::CaseInsensitive))
        return -1;
    QString target, bookmark;
    int i = 9;
    const int n = int(inst.size());
    while (i < n) {
        while (i < n && inst.at(i).isSpace())
            ++i;
        if (i >= n)
            break;
        if (inst.at(i) == QLatin1Char('\\')) {
            const QChar sw = i + 1 < n ? inst.at(i + 1) : QChar();
            i += 2;
            while (i < n && inst.at(i).isSpace())
                ++i;
            QString arg;
            if (i < n && inst.at(i) == QLatin1Char('"')) {
                const int end = inst.indexOf(QLatin1Char('"'), i + 1);
                arg = inst.mid(i + 1, end < 0 ? -1 : end - i - 1);
                i = end < 0 ? n : end + 1;
            } else if (sw == QLatin1Char('l') || sw == QLatin1Char('o') || sw == QLatin1Char('t')) {
                const int start = i;
                while (i < n && !inst.at(i).isSpace())
                    ++i;
                arg = inst.mid(start, i - start);
            }
            if (sw == QLatin1Char('l'))
                bookmark = arg;
            continue;
        }
        if (inst.at(i) == QLatin1Char('"')) {
            const int end = inst.indexOf(QLatin1Char('"'), i + 1);
            if (target.isEmpty())
                target = inst.mid(i + 1, end < 0 ? -1 : end - i - 1);
            i = end < 0 ? n : end + 1;
        } else {
            const int start = i;
            while (i < n && !inst.at(i).isSpace())
                ++i;
            if (target.isEmpty())
                target = inst.mid(start, i - start);
        }
    }
    if (!bookmark.isEmpty())
        target += QLatin1Char('#') + bookmark;
    if (target.isEmpty() || m_links.size() >= 1000000)
        return -1;
    m_links.append(target);
    return int(m_links.size()) - 1;
}

// ---------------------------------------------------------------- pictures

void Reader::pictureEnd(const State &s)
{
    if (s.chars.hidden)
        return;
    const QByteArray data = m_picData;
    m_picData = QByteArray();
    QByteArray kind;
    QImage image;
    if (data.startsWith("\x89PNG")) {
        kind = "png";
        image = decodePicture(data, "PNG");
    } else if (data.startsWith("\xFF\xD8\xFF")) {
        kind = "jpeg";
        image = decodePicture(data, "JPEG");
    }
    // The size it is shown at, in points: the goal the file gives, else the
    // picture's own size (pixels at 96 dpi; metafile extents are in
    // hundredths of a millimetre).
    qreal naturalW, naturalH;
    if (!image.isNull()) {
        naturalW = image.width() * 0.75;
        naturalH = image.height() * 0.75;
    } else if (m_picType == W::wmetafile || m_picType == W::emfblip) {
        naturalW = m_picw * 72.0 / 2540.0;
        naturalH = m_pich * 72.0 / 2540.0;
    } else {
        naturalW = m_picw * 0.75;
        naturalH = m_pich * 0.75;
    }
    qreal w = m_picwGoal > 0 ? m_picwGoal / TwipsPerPoint : naturalW;
    qreal h = m_pichGoal > 0 ? m_pichGoal / TwipsPerPoint : naturalH;
    w = w * qBound(1, m_scaleX, 10000) / 100.0;
    h = h * qBound(1, m_scaleY, 10000) / 100.0;
    if (!(w >= 1))
        w = 72;
    if (!(h >= 1))
        h = 72;
    w = qMin(w, MaxPicturePoints);
    h = qMin(h, MaxPicturePoints);

    const bool shown = !image.isNull();
    if (!shown) {
        // Something we cannot show: a grey box of the picture's size.
        image = QImage(32, 32, QImage::Format_RGB32);
        image.fill(QColor(0xd8, 0xd8, 0xd8));
        QPainter painter(&image);
        painter.setPen(QColor(0x90, 0x90, 0x90));
        painter.drawRect(0, 0, 31, 31);
    }
    const QString name = QStringLiteral("rtfimage:%1").arg(pictureCounter.fetchAndAddRelaxed(1) + 1);
    m_doc.addResource(QTextDocument::ImageResource, QUrl(name), image);
    QTextImageFormat f;
    // The picture takes the character format of its group (size, link...).
    const QTextCharFormat &base = charFormat(s.chars);
    f.merge(base);
    f.setName(name);
    f.setWidth(w);
    f.setHeight(h);
    if (!shown) {
        QByteArray type;
        switch (m_picType) {
        case W::wmetafile: type = "wmetafile" + QByteArray::number(m_picParam); break;
        case W::emfblip: type = "emfblip"; break;
        case W::macpict: type = "macpict"; break;
        case W::dibitmap: type = "dibitmap" + QByteArray::number(m_picParam); break;
        case W::wbitmap: type = "wbitmap" + QByteArray::number(m_picParam); break;
        case W::pngblip: type = "pngblip"; break;
        case W::jpegblip: type = "jpegblip"; break;
        default: break;
        }
        f.setProperty(PictureDataProperty, data);
        f.setProperty(PictureTypeProperty, type);
        f.setProperty(PictureExtentProperty, QSize(m_picw, m_pich));
    }
    m_shapePicture = true;
    // Insert it as a run of its own, in the group's context.
    flush();
    prepareInsert(s.para.tableDepth());
    materialize();
    m_cursor.insertImage(f);
}

// ---------------------------------------------------------------- lists

// A byte of a level's template or of old-style numbering's text: a number's
// place (a byte below 9 in a template) as it is, text in the font's code page.
void Reader::headerChar(State &s, uchar b)
{
    QString *text = nullptr;
    if (s.dest == Dest::ListLevelText) {
        if (m_listDef.levels.isEmpty())
            return;
        text = &m_listDef.levels.last().text;
    } else {
        text = s.dest == Dest::PnTextBefore ? &s.para.pn.before : &s.para.pn.after;
        if (b < 0x20)
            return;
    }
    if (text->size() < 64)
        text->append(b < 0x20 ? QChar(b) : s.page->single(b));
}

QTextCharFormat Reader::labelFormat(const LabelChars &chars, const QString &text, QString *mapped) const
{
    QTextCharFormat f;
    const auto font = chars.font >= 0 ? m_fonts.constFind(chars.font) : m_fonts.constEnd();
    if (font != m_fonts.constEnd() && !font->name.isEmpty()) {
        bool symbol = false;
        const QString shown = fromSymbolFont(text, font->name, &symbol);
        if (symbol)
            *mapped = shown;
        else
            f.setFontFamilies(QStringList{font->name});
    }
    if (chars.halfPoints > 0)
        f.setFontPointSize(chars.halfPoints / 2.0);
    if (chars.bold >= 0)
        f.setFontWeight(chars.bold ? QFont::Bold : QFont::Normal);
    if (chars.italic >= 0)
        f.setFontItalic(chars.italic);
    if (chars.color > 0 && chars.color < m_colors.size() && m_colors.at(chars.color).isValid())
        f.setForeground(m_colors.at(chars.color));
    return f;
}

// The list level of a paragraph: its \ls and \ilvl in the list table, else
// its old-style numbering (numbering `pnId`).
std::optional<Reader::ListItem> Reader::listItem(const ParaProps &p, int pnId) const
{
    ListLevelDef def;
    ListItem item;
    LabelChars chars;
    if (p.ls > 0) {
        const RtfList *list = nullptr;
        const RtfListOverride *override = nullptr;
        const auto ov = m_overrides.constFind(p.ls);
        if (ov != m_overrides.constEnd()) {
            override = &*ov;
            const auto found = m_listDefs.constFind(ov->listId);
            if (found != m_listDefs.constEnd())
                list = &*found;
        }
        if (list && p.ilvl < list->levels.size()) {
            const RtfListLevel &level = list->levels.at(p.ilvl);
            def.levelText = levelTemplate(level, p.ilvl);
            if (def.levelText.isEmpty() && level.nfc == NoNumber)
                return std::nullopt;   // a level without a number or bullet
            for (int l = 0; l < list->levels.size(); ++l) {
                const int restart = l < override->startAt.size() ? override->startAt.at(l) : 0;
                def.numberFormats.append(list->levels.at(l).nfc);
                def.starts.append(restart > 0 ? restart : list->levels.at(l).startAt);
            }
            def.follow = level.follow;
            chars = level.chars;
            item.li = level.li;
            item.fi = level.fi;
            item.indents = level.indents;
            def.id = p.ls;
            def.level = p.ilvl;
        } else if (p.pn.kind == 0) {
            // An \ls the list table does not define: a bullet.
            def.levelText = QString(QChar(0x2022));
            def.numberFormats = QList<int>(MaxListLevels, Bullet);
            def.id = p.ls;
            def.level = p.ilvl;
        }
    }
    if (def.id == 0 && p.pn.kind != 0) {
        def.id = pnId;
        def.level = p.pn.kind == 3 ? p.pn.level - 1 : 0;
        def.levelText = pnTemplate(p.pn);
        if (p.pn.kind == 1 && def.levelText.isEmpty())
            def.levelText = QString(QChar(0x2022));
        def.numberFormats = QList<int>(MaxListLevels, Decimal);
        def.numberFormats[def.level] = p.pn.nfc;
        def.starts = QList<int>(MaxListLevels, 1);
        def.starts[def.level] = p.pn.start;
        chars = p.pn.chars;
    }
    if (def.id == 0)
        return std::nullopt;
    QString mapped;
    def.labelFormat = labelFormat(chars, def.levelText, &mapped);
    if (!mapped.isEmpty())
        def.levelText = mapped;
    def.apply(item.format);
    item.follow = def.follow;
    return item;
}

QTextBlockFormat Reader::blockFormat(const ParaProps &p, const ListItem *item)
{
    const bool inList = item;
    if (m_blockPropsValid && !inList && p.sameBlock(m_blockProps))
        return m_blockFormat;
    QTextBlockFormat f;
    switch (p.align) {
    case 1: f.setAlignment(Qt::AlignRight); break;
    case 2: f.setAlignment(Qt::AlignHCenter); break;
    case 3: f.setAlignment(Qt::AlignJustify); break;
    default: break;
    }
    if (!inList) {
        if (p.li)
            f.setLeftMargin(p.li / TwipsPerPoint);
        if (p.fi)
            f.setTextIndent(p.fi / TwipsPerPoint);
    } else {
        // An item keeps its own indents (its level's where it gives none):
        // the label starts at the first-line indent, the text after it.
        const bool own = p.li != 0 || p.fi != 0 || !item->indents;
        const qreal li = (own ? p.li : item->li) / TwipsPerPoint;
        const qreal fi = (own ? p.fi : item->fi) / TwipsPerPoint;
        if (li)
            f.setLeftMargin(li);
        f.setProperty(ListLabelIndentProperty, fi);
        f.setTextIndent(placeText(li, fi, 0, item->follow, p.tabs, DefaultTabStop, 0));
        f.setProperty(QTextFormat::ListStyle, int(QTextListFormat::ListStyleUndefined));
    }
    if (p.ri)
        f.setRightMargin(p.ri / TwipsPerPoint);
    if (p.sb)
        f.setTopMargin(p.sb / TwipsPerPoint);
    if (p.sa)
        f.setBottomMargin(p.sa / TwipsPerPoint);
    if (p.sl != 0) {
        if (p.lineMultiple && p.sl > 0)
            f.setLineHeight(p.sl * 100.0 / 240.0, QTextBlockFormat::ProportionalHeight);
        else if (p.sl > 0)
            f.setLineHeight(p.sl / TwipsPerPoint, QTextBlockFormat::MinimumHeight);
        else
            f.setLineHeight(-p.sl / TwipsPerPoint, QTextBlockFormat::FixedHeight);
    }
    if (!p.tabs.isEmpty())
        f.setTabPositions(p.tabs);
    if (p.pageBreakBefore)
        f.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    if (!inList) {
        m_blockProps = p;
        m_blockPropsValid = true;
        m_blockFormat = f;
    }
    return f;
}

// ---------------------------------------------------------------- paragraphs

// Gives the current block its paragraph format and list, from the state
// that holds when the paragraph ends.
void Reader::finishBlock(bool last)
{
    m_runs = 0;
    const ParaProps &p = top().para;
    // Old-style numbering goes on across the items that follow each other
    // (an outline's across its levels).
    if (p.ls == 0 && p.pn.kind != 0
        && !(m_pnRun.list && m_pnKey.kind == p.pn.kind && (p.pn.kind == 3 || m_pnKey == p.pn)))
        m_pnId = m_pnId < FirstPnId ? FirstPnId : m_pnId + 1;
    // Most paragraphs are no list item: no list format is made for them.
    std::optional<ListItem> item;
    if (p.ls > 0 || p.pn.kind != 0)
        item = listItem(p, m_pnId);
    bool isList = item.has_value();
    // The empty block after the last \par is no list item of its own.
    if (last && isList
        && (m_pending ? m_pendingRuns.empty()
                      : m_cursor.block().length() == 1 && m_cursor.block().previous().isValid()))
        isList = false;
    QTextBlockFormat bf = blockFormat(p, isList ? &*item : nullptr);
    if (m_pageBreakNext) {
        bf.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        m_pageBreakNext = false;
    }
    // A block made by paragraphEnd() has the cached format already.
    const bool given = m_givenValid && !isList && m_givenProps.sameBlock(p)
        && !bf.hasProperty(QTextFormat::PageBreakPolicy);
    m_givenValid = false;
    if (!isList) {
        if (!given)
            applyBlockFormat(bf);
        // A paragraph outside lists ends the runs of items.
        m_pnRun = ListRun();
        m_lists.clear();
        m_listsOf = 0;
        return;
    }
    const QTextListFormat &lf = item->format;
    ListRun *run;
    const int limit = lf.style() == QTextListFormat::ListDisc || lf.style() == QTextListFormat::ListCircle
            || lf.style() == QTextListFormat::ListSquare
        ? MaxBulletItems
        : MaxNumberedItems;
    if (p.ls > 0) {
        // Items of one \ls, at whatever level, keep the runs of its levels
        // going; another list ends them.
        m_pnRun = ListRun();
        if (m_listsOf != p.ls)
            m_lists.clear();
        m_listsOf = p.ls;
        run = &m_lists[p.ilvl];
    } else {
        if (!(m_pnKey == p.pn))
            m_pnRun = ListRun();
        m_pnKey = p.pn;
        run = &m_pnRun;
        m_lists.clear();
        m_listsOf = 0;
    }
    if (run->list && (run->items >= limit || run->list->format() != lf))
        *run = ListRun();
    if (!run->list) {
        applyBlockFormat(bf);
        run->list = m_cursor.createList(lf);
    } else {
        // What QTextList::add() does, in the one format change.
        bf.setObjectIndex(run->list->objectIndex());
        applyBlockFormat(bf);
    }
    ++run->items;
}

void Reader::endDocument()
{
    if (m_ended)
        return;
    m_ended = true;
    resolveHigh();
    flush();
    finishBlock(true);
    while (!m_tables.empty())
        closeTable();
}

void Reader::resolveHigh()
{
    if (m_pendingHigh < 0)
        return;
    m_pendingHigh = -1;
    appendChar(QChar(QChar::ReplacementCharacter));
}

void Reader::paragraphEnd()
{
    resolveHigh();
    flush();
    prepareInsert(top().para.tableDepth());
    finishBlock();
    newBlock();
}

// The paragraph's block with its final format: made now where it waits,
// else given it.
void Reader::applyBlockFormat(const QTextBlockFormat &format)
{
    if (!m_pending) {
        m_cursor.setBlockFormat(format);
        return;
    }
    m_pending = false;
    m_cursor.insertBlock(format, m_pendingChars);
    insertPendingRuns();
}

bool Reader::blockHasText() const
{
    return m_pending ? !m_pendingRuns.empty() : m_cursor.block().length() > 1;
}

// Starts the next paragraph. Outside tables its block waits for the
// paragraph's end; inside them it is made at once with the format the last
// paragraph had, the likeliest one for it.
void Reader::newBlock()
{
    if (m_tables.empty()) {
        m_pending = true;
        m_pendingChars = charFormat(top().chars);
        m_givenValid = false;
        return;
    }
    insertGuessedBlock(charFormat(top().chars));
}

void Reader::pageBreak()
{
    flush();
    prepareInsert(top().para.tableDepth());
    if (blockHasText()) {
        finishBlock();
        newBlock();
    }
    m_pageBreakNext = true;
}

// ---------------------------------------------------------------- tables

// Makes the cursor stand where content at table depth `depth` goes: closes
// tables deeper than that, opens the ones missing, opens the row and moves
// to the cell.
void Reader::prepareInsert(int depth)
{
    if (depth == 0 && m_rowPending)
        depth = 1;   // a row written without \intbl
    depth = qMin(depth, MaxTableDepth);
    const int open = int(m_tables.size());
    if (open == depth) {
        if (depth == 0)
            return;
        OpenTable &t = m_tables.back();
        if (t.rowOpen && t.cursorCol == t.col)
            return;
    }
    if (m_pending) {
        // The cursor is about to move: the waiting paragraph goes in first.
        if (!m_text.isEmpty())
            insertRun(charFormat(m_textProps));
        materialize();
    }
    if (!m_text.isEmpty()) {
        // Text gathered for the old place goes there first.
        m_cursor.insertText(m_text, charFormat(m_textProps));
        m_text.resize(0);   // keeps the buffer for the next run
    }
    while (int(m_tables.size()) > depth)
        closeTable();
    for (OpenTable &t : m_tables) {
        if (!t.rowOpen)
            openRow(t);
        if (t.cursorCol != t.col)
            moveToCell(t);
    }
    while (int(m_tables.size()) < depth)
        openTable();
}

void Reader::openTable()
{
    // A nested row's properties come after its cells: such a table starts
    // with one column and grows.
    const int columns = m_tables.empty() ? qBound(1, int(m_rowDef.cellx.size()), MaxColumns) : 1;
    // Qt keeps a block before every table; reuse an empty one just made. Its
    // format is only newBlock()'s guess (no paragraph has ended in it), so a
    // page break or list it carries is no break or item of its own.
    const QTextBlock block = m_cursor.block();
    if (block.length() == 1 && block.previous().isValid()) {
        const QTextCursor prev(block.previous());
        QTextTable *here = m_cursor.currentTable();
        const bool sameBox = prev.currentFrame() == m_cursor.currentFrame()
            && (!here || here->cellAt(prev.position()) == here->cellAt(m_cursor.position()));
        if (sameBox && !prev.currentTable() == !here && (!here || prev.currentTable() == here))
            m_cursor.deletePreviousChar();
    }
    QTextTableFormat tf;
    tf.setBorder(1);
    tf.setCellPadding(2);
    tf.setCellSpacing(0);
    tf.setBorderCollapse(true);
    OpenTable t;
    t.table = m_cursor.insertTable(1, columns, tf);
    t.columns = columns;
    t.cursorCol = 0;
    t.col = 0;
    t.vmergeStart = QVector<int>(MaxColumns, -1);
    t.vmergeEnd = QVector<int>(MaxColumns, -1);
    m_tables.push_back(std::move(t));
    m_givenValid = false;   // the cursor is in a block of Qt's making
}

void Reader::closeTable()
{
    if (m_tables.empty())
        return;
    OpenTable &t = m_tables.back();
    for (int c = 0; c < MaxColumns; ++c) {
        if (t.vmergeStart[c] >= 0 && t.vmergeEnd[c] > t.vmergeStart[c])
            t.spans.append({t.vmergeStart[c], c, t.vmergeEnd[c] - t.vmergeStart[c] + 1, 1});
    }
    QTextTable *table = t.table;
    const int used = t.row + 1;
    if (t.rows > used)
        table->removeRows(used, t.rows - used);
    t.rows = used;
    // Each merge changes the table's shape, and so costs a pass over its
    // cells: past a budget, further merges are dropped.
    if (qint64(t.spans.size()) * t.rows * t.columns > 50'000'000)
        t.spans.resize(qMax<qsizetype>(0, 50'000'000 / (qint64(t.rows) * t.columns)));
    // A vertical merge whose first cell also starts a horizontal one is one
    // rectangle; the vertical merges of the columns it covers go with it.
    QHash<quint64, int> across;   // (row, col) -> columns of a horizontal span
    auto key = [](int row, int col) { return (quint64(quint32(row)) << 32) | quint32(col); };
    for (const OpenTable::Span &s : t.spans)
        if (s.rows == 1)
            across.insert(key(s.row, s.col), s.cols);
    // Qt gives the block before a covered cell the format of that cell's
    // first block when it merges; keep what those blocks had.
    struct Kept { int row, col; QTextBlockFormat format; };
    QVector<Kept> kept;
    QSet<quint64> covered;
    for (const OpenTable::Span &s : t.spans) {
        const int cols = s.rows == 1 ? s.cols : across.value(key(s.row, s.col), 1);
        for (int r = s.row; r < s.row + s.rows; ++r)
            for (int c = s.col; c < s.col + cols; ++c)
                if (r != s.row || c != s.col)
                    covered.insert(key(r, c));
    }
    for (const OpenTable::Span &s : t.spans) {
        const int cols = s.rows == 1 ? s.cols : across.value(key(s.row, s.col), 1);
        for (int r = s.row; r < s.row + s.rows && r < t.rows; ++r) {
            for (int c = s.col; c < s.col + cols && c < t.columns; ++c) {
                if (r == s.row && c == s.col)
                    continue;
                const QTextBlock before = m_doc.findBlock(table->cellAt(r, c).firstPosition()).previous();
                const QTextTableCell owner = table->cellAt(before.position());
                if (before.isValid() && owner.isValid() && !covered.contains(key(owner.row(), owner.column())))
                    kept.append({owner.row(), owner.column(), before.blockFormat()});
                // An empty covered cell also hands its format to the last
                // block of the cell it joins.
                const QTextTableCell hidden = table->cellAt(r, c);
                if (hidden.firstPosition() == hidden.lastPosition()) {
                    const QTextTableCell first = table->cellAt(s.row, s.col);
                    kept.append({s.row, s.col, first.lastCursorPosition().blockFormat()});
                }
            }
        }
    }
    QSet<quint64> done;
    for (const OpenTable::Span &s : t.spans) {
        if (s.rows == 1 || done.contains(key(s.row, s.col)))
            continue;
        const int cols = across.value(key(s.row, s.col), 1);
        for (int c = s.col; c < s.col + cols; ++c)
            done.insert(key(s.row, c));
        if (s.row + s.rows <= t.rows && s.col + cols <= t.columns)
            table->mergeCells(s.row, s.col, s.rows, cols);
    }
    for (const OpenTable::Span &s : t.spans) {
        if (s.rows != 1 || s.row >= t.rows || s.col + s.cols > t.columns)
            continue;
        const QTextTableCell cell = table->cellAt(s.row, s.col);
        if (cell.row() == s.row && cell.column() == s.col && cell.rowSpan() == 1 && cell.columnSpan() == 1)
            table->mergeCells(s.row, s.col, 1, s.cols);
    }
    for (const Kept &k : kept) {
        QTextCursor at = table->cellAt(k.row, k.col).lastCursorPosition();
        if (at.blockFormat() != k.format)
            at.setBlockFormat(k.format);
    }
    m_cursor.setPosition(table->lastPosition() + 1);
    m_tables.pop_back();
    m_givenValid = false;   // the cursor is in a block of Qt's making
}

void Reader::openRow(OpenTable &t)
{
    ++t.row;
    if (t.row >= t.rows) {
        const int more = qBound(1, t.rows / 8, 512);
        t.table->appendRows(more);
        t.rows += more;
    }
    t.col = 0;
    t.cursorCol = -1;
    t.rowOpen = true;
}

void Reader::moveToCell(OpenTable &t)
{
    if (t.col >= t.columns) {
        if (t.columns < MaxColumns) {
            const int more = qMin(t.col + 1, MaxColumns) - t.columns;
            t.table->appendColumns(more);
            t.columns += more;
        }
    }
    // Cells past the last column a table may have go on in its last cell,
    // each as a paragraph of its own there.
    const bool overflow = t.col >= t.columns;
    if (overflow)
        t.col = t.columns - 1;
    const QTextTableCell cell = t.table->cellAt(t.row, t.col);
    m_cursor = cell.lastCursorPosition();
    t.cursorCol = t.col;
    m_givenValid = false;   // the cursor is in a block of Qt's making
    if (overflow && m_cursor.block().length() > 1)
        m_cursor.insertBlock(QTextBlockFormat(), charFormat(top().chars));
}

void Reader::cellEnd(bool nested)
{
    resolveHigh();
    flush();
    int depth = nested ? qMax(2, top().para.tableDepth()) : 1;
    prepareInsert(depth);
    finishBlock();
    OpenTable &t = m_tables.back();
    ++t.col;
}

void Reader::rowEnd(bool nested)
{
    flush();
    if (!nested)
        m_rowPending = false;
    const int depth = nested ? int(m_tables.size()) : 1;
    if (m_tables.empty() || (nested && depth < 2))
        return;
    while (int(m_tables.size()) > depth)
        closeTable();
    OpenTable &t = m_tables.back();
    if (!t.rowOpen)
        return;   // \row twice
    applyRow(t, nested ? m_nestDef : m_rowDef);
    t.rowOpen = false;
}

void Reader::applyRow(OpenTable &t, const RowDef &def)
{
    QTextTable *table = t.table;
    const int cells = int(def.cellx.size());
    if (cells > t.columns && t.columns < MaxColumns) {
        const int more = qMin(cells, MaxColumns) - t.columns;
        table->appendColumns(more);
        t.columns += more;
    }
    if (!t.widthsSet && cells > 0) {
        t.widthsSet = true;
        QVector<QTextLength> widths;
        int left = 0;
        for (int c = 0; c < t.columns; ++c) {
            if (c < cells) {
                const int right = def.cellx.at(c);
                widths.append(QTextLength(QTextLength::FixedLength, qMax(1, right - left) / TwipsPerPoint));
                left = right;
            } else {
                widths.append(QTextLength(QTextLength::VariableLength, 0));
            }
        }
        QTextTableFormat tf = table->format();
        tf.setColumnWidthConstraints(widths);
        table->setFormat(tf);
    }
    // Merged cells: horizontal spans within the row, vertical ones across rows.
    for (int c = 0; c < cells && c < t.columns; ++c) {
        const unsigned char m = def.merge.at(c);
        if (m & 1) {
            int end = c + 1;
            while (end < cells && (def.merge.at(end) & 2))
                ++end;
            if (end > c + 1)
                t.spans.append({t.row, c, 1, end - c});
        }
        if ((m & 8) && t.vmergeStart[c] >= 0) {
            t.vmergeEnd[c] = t.row;   // continues the merge above
            continue;
        }
        if (t.vmergeStart[c] >= 0 && t.vmergeEnd[c] > t.vmergeStart[c])
            t.spans.append({t.vmergeStart[c], c, t.vmergeEnd[c] - t.vmergeStart[c] + 1, 1});
        t.vmergeStart[c] = (m & 4) ? t.row : -1;
        t.vmergeEnd[c] = t.vmergeStart[c];
    }
}

} // namespace

bool isRtf(QByteArrayView bytes)
{
    return bytes.startsWith("{\\rtf");
}

namespace {

// Passed to the reader in place of the caller's options: at each progress
// report the document must still have room to grow (memoryguard.h).
struct RoomWatch {
    const ReadOptions &caller;
    bool outOfRoom = false;
};

bool watchRoom(qsizetype done, qsizetype total, void *context)
{
    auto *watch = static_cast<RoomWatch *>(context);
    if (!roomFor(roomToGrow(done))) {
        watch->outOfRoom = true;
        return false;
    }
    return !watch->caller.progress || watch->caller.progress(done, total, watch->caller.context);
}

} // namespace

Result readRtf(QByteArrayView bytes, QTextDocument &into, const ReadOptions &options)
{
    const bool undo = into.isUndoRedoEnabled();
    Result result;
    try {
        into.setUndoRedoEnabled(false);
        into.clear();
        RoomWatch watch{options};
        const ReadOptions watched{watchRoom, &watch};
        if (roomFor(roomToGrow(0))) {
            Reader reader(bytes, into, watched);
            result = reader.run();
        } else {
            watch.outOfRoom = true;
        }
        if (watch.outOfRoom) {
            into.clear();
            result = {Status::OutOfMemory, result.offset, QStringLiteral("Not enough memory for the document")};
        }
    } catch (const std::bad_alloc &) {
        into.clear();
        result = {Status::OutOfMemory, 0, QStringLiteral("Out of memory while reading the document")};
    }
    into.setUndoRedoEnabled(undo);
    into.setModified(false);
    return result;
}

Result read(QByteArrayView bytes, QTextDocument &into, const ReadOptions &options)
{
    if (isRtf(bytes)) {
        const Result r = readRtf(bytes, into, options);
        if (r.status != Status::Malformed)
            return r;
        // Not RTF after all ("{\rtfoo..."): the bytes are text.
    }
    return readPlainText(bytes, into, options);
}

} // namespace rtf
