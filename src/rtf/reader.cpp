// The RTF reader: one pass of the tokenizer over the bytes, an explicit stack
// of group states, and a dispatch of each control word by its kind and by
// what it sets (controlwords.h). The header tables have types of their own;
// everything that goes into the document goes through the builder. Text is
// gathered into the builder's run and inserted once per change of format.
#include "rtf/rtf.h"
#include "rtf/builder.h"
#include "rtf/codepage.h"
#include "rtf/colortable.h"
#include "rtf/controlwords.h"
#include "rtf/fields.h"
#include "rtf/fonttable.h"
#include "rtf/kept.h"
#include "rtf/keptstyles.h"
#include "rtf/listtable.h"
#include "rtf/lookahead.h"
#include "rtf/memoryguard.h"
#include "rtf/picture.h"
#include "rtf/paraborders.h"
#include "rtf/props.h"
#include "rtf/keptstyles.h"
#include "rtf/stylesheet.h"
#include "rtf/tokenizer.h"

#include <QHash>
#include <QSet>
#include <QTextDocument>

#include <algorithm>
#include <new>
#include <optional>
#include <vector>

namespace rtf {
namespace {

// Deeper groups still balance their braces but change nothing.
constexpr int MaxGroupDepth = 300;
// The numbering of old-style lists, above any \ls; each run of items starts it again.
constexpr int PnId = 1 << 24;
// The numberings of \ls the list table does not define, with labels of the file's own.
constexpr int UnlistedIds = 1 << 22;
// Tab stops every half inch where the document gives none.
constexpr qreal DefaultTabStop = 720 / TwipsPerUnit;

// Groups kept as their RTF, to be written back (rtf.h): the destination
// that starts such a group, and where its bytes go when it closes.
enum class Kept : unsigned char { None, Document, HeaderFooter, NotePart, Footnote, Annotation };

Kept keptKind(W w)
{
    switch (w) {
    case W::info: case W::userprops: case W::docvar: return Kept::Document;
    case W::header: case W::headerl: case W::headerr: case W::headerf:
    case W::footer: case W::footerl: case W::footerr: case W::footerf: return Kept::HeaderFooter;
    case W::atnid: case W::atnauthor: case W::atnref: return Kept::NotePart;
    case W::footnote: return Kept::Footnote;
    case W::annotation: return Kept::Annotation;
    default: return Kept::None;
    }
}

struct State {
    Dest dest = Dest::Text;
    Dest outer = Dest::Text;     // for \upr: where its \ud's text goes
    int uc = 1;                  // fallback units after each \u
    const CodePage *page = nullptr;
    unsigned char script = 0;    // the kind of text \af sets the font of: 1 \loch or \hich,
                                 // 2 \dbch, 3 \rtlch, 0 none named
    CharProps chars;
    ParaProps para;
    qsizetype start = 0;         // offset of the group's {
    Kept kept = Kept::None;      // what the group's bytes are kept as
    W keptWord = W::Unknown;     // the destination word that made it kept
    bool nestProps = false;      // inside a \nesttableprops read as text
};

class Reader {
public:
    Reader(QByteArrayView bytes, QTextDocument &doc, const ReadOptions &options)
        : m_tok(bytes), m_builder(doc), m_options(options), m_input(bytes)
    {
        m_ansiPage = CodePage::forNumber(1252);
        m_stack.reserve(64);
        State root;
        root.dest = Dest::Skip;   // nothing counts before the first {
        root.page = m_ansiPage;
        m_stack.push_back(root);
        m_builder.setRowsAhead([this](int most) { return tableRowsAhead(most); });
    }

    Result run();

private:
    State &top() { return m_stack.back(); }

    // ---- tokens
    void open(qsizetype offset);
    void close(qsizetype end = -1);
    void keep(const State &closed, QByteArrayView bytes);
    void insertNote(const State &closed, const QByteArray &rtf, QByteArrayView group);
    void keepPageWord(const Token &t);
    void word(const Token &t);
    void overflowWord(const Token &t);
    void symbol(const Token &t);
    void bytes(const char *p, qsizetype n);
    void hexByte(uchar b, bool bad);
    void unicode(int value);

    // ---- control words, by what they set
    bool contextWord(State &s, const ControlWord &w, int value, bool star);
    bool styleEntryWord(State &s, const ControlWord &w, int value, bool star);
    void styleWord(State &s, const ControlWord &w, int value);
    void applyStyle(State &s, StyleSheet::Kind kind, int number, Group group, bool basesOnly = false);
    void applyParagraphStyle(State &s, int number);
    CharProps styleChars(int paragraphStyle, int characterStyle);
    void restyle(State &s, int paragraphStyle, int characterStyle);
    ParaProps plainPara();
    void destinationWord(State &s, const ControlWord &w);
    bool headerWord(State &s, const ControlWord &w, int value);
    void listWord(State &s, const ControlWord &w, int value);
    void pnWord(State &s, const ControlWord &w, int value);
    void pnText(State &s, QChar c);
    const CodePage *pnPage(const State &s);
    void documentWord(State &s, const ControlWord &w, int value);
    void characterWord(State &s, const ControlWord &w, int value);
    void paragraphWord(State &s, const ControlWord &w, int value);
    void breakWord(State &s, const ControlWord &w);
    void tableWord(const ControlWord &w, int value);
    void paraBorderWord(ParaProps &p, W id, int value);
    void paragraphLook(const ParaProps &p, QTextBlockFormat &f) const;

    // ---- text
    bool bodyTextFollows();
    void prepareText(State &s);
    QString *textTarget();
    void appendChar(QChar c) { append(QStringView(&c, 1)); }
    void append(QStringView text);
    void flushMultiByte();
    void resolveHigh();
    void flush();
    void formatChanges();
    void updatePage();
    const QTextCharFormat &charFormat(const CharProps &p);

    // ---- structure
    void place(int depth);
    bool lookAheadRowDefinition();
    bool lookAheadNestedRow(int depth);
    int tableRowsAhead(int most) const;
    Paragraph paragraph(const ParaProps &p, bool last);
    // A paragraph's list level, where it is a list item.
    struct ListItem {
        ListLevelDef def;
        QTextListFormat format;  // def, as the list's format
        int li = 0, fi = 0;      // twips: the level's indents, where the paragraph gives none
        bool indents = false;
        int number = -1;         // a label of the file's own: its number, -1 none
    };
    std::optional<ListItem> listItem(const ParaProps &p);
    const std::optional<ListItem> &cachedListItem(const ParaProps &p);
    // The level's label format; a template in a symbol font becomes the
    // characters it shows, keeping what the file wrote beside them.
    void labelFormat(const LabelChars &chars, ListLevelDef &def) const;
    QTextBlockFormat blockFormat(const ParaProps &p, const ListItem *item);
    QVariant keptStyleSheet();
    QByteArray portable(QByteArrayView group, int font, int uc);
    QStringList m_keptFonts;   // the fonts kept groups name
    QSet<QString> m_keptFontSet;
    void finishBlock(bool last = false);
    void startBlock();
    void paragraphEnd();
    void pageBreak();
    void cellEnd(bool nested);
    void rowEnd(bool nested);
    void pictureEnd(const State &s);
    bool besideShppict(qsizetype start) const;
    void pictureDestinationEnd(const State &closed, qsizetype end);
    void symbolFieldEnd(const State &field);
    void pageNumber(const State &s);
    QByteArray objectRtf(QByteArrayView head);
    void emptyPictureFrame(const State &shape, QByteArrayView group);
    void pictureShape(const State &shape, QByteArrayView group);
    void endDocument();

    Tokenizer m_tok;
    DocumentBuilder m_builder;
    const ReadOptions &m_options;

    std::vector<State> m_stack;
    int m_overflow = 0;              // groups opened beyond MaxGroupDepth
    int m_overflowSkip = 0;          // the overflow level of a destination being skipped there, 0 none
    bool m_overflowFresh = false;    // an overflow group has just opened
    bool m_star = false;             // a \* waits for its destination word
    bool m_sawRtf = false;
    bool m_ended = false;            // the document group has closed
    int m_skip = 0;                  // fallback units still to skip after \u
    int m_pendingHigh = -1;          // a high surrogate waiting for its low half
    uchar m_mb[4] = {};              // a multi-byte sequence in progress
    int m_mbLen = 0, m_mbWant = 0;
    const CodePage *m_mbPage = nullptr;

    // the header
    const CodePage *m_ansiPage;
    int m_defaultFont = -1;          // \deff, -1 where not given: text names no font
    FontTable m_fonts;
    ColorTable m_colors;
    ListTable m_lists;
    PnProps m_pnPrevious;            // the old-style numbering of the paragraph before, if any
    // The list levels of the paragraphs so far, by \ls and \ilvl (and the
    // last of old-style numbering): lists are long runs of the same level.
    QHash<qint64, std::optional<ListItem>> m_listItems;
    std::optional<ListItem> m_pnItem;
    PnProps m_pnItemProps;
    // Per outline level, the template, number format and start of its last
    // item: a level with \pnprev shows the label of the level above first.
    struct PnLevel {
        QString levelText;
        int nfc = Decimal;
        int start = 1;
    };
    PnLevel m_pnLevels[MaxListLevel];
    // The paragraph's \listtext, and the item it makes where its \ls names no
    // list; per numbering and level, the label of the last such item and the
    // number the next one continues with.
    QString m_listText;
    std::optional<ListItem> m_textItem;
    struct LabelRun {
        QString levelText;
        int next = -1;
    };
    QHash<int, LabelRun> m_labelRuns;
    StyleSheet m_styles;
    // The character formats of each pair of paragraph and character style
    // (\plain returns to them), and what \pard gives.
    QHash<quint64, CharProps> m_plainChars;
    ParaProps m_plainPara;
    bool m_plainParaValid = false;

    // destinations being read
    PictureReader m_picture;
    // A picture in {\*\shppict} and the {\nonshppict} beside it that shows
    // it to older readers: the latter is kept with the picture. The
    // pictures of a {\nonshppict} alone are the document's.
    qsizetype m_shppictStart = -1;   // the {\*\shppict group being read
    bool m_shppictShown = false;     // and whether its picture showed
    qsizetype m_shppictEnd = -1;     // just after the last one whose picture showed
    qsizetype m_twinStart = -1;      // the {\nonshppict group beside it
    QString m_instruction;           // of the field being read
    // A SYMBOL field read: its instruction, the depth of its field group and
    // the body text prepared when its instruction ended (bodyTexts); where
    // the group closes with no text since, the field shows its character.
    QString m_symbolInstruction;
    int m_instructionSize = 24;      // the size (half-points) the instruction's text is in
    int m_symbolSize = 24;           // and the SYMBOL field's
    int m_symbolDepth = 0;
    quint64 m_symbolTexts = 0;
    quint64 m_bodyTexts = 0;         // times body text was about to come
    QStringList m_links;             // the hyperlink targets CharProps::link indexes
    QByteArray m_shapeName;          // the \sn being read in a \shpinst
    bool m_shapePicture = false;     // the current \shp showed its picture or its text
    // The \shp group being read: its depth (0 none), whether it has a
    // picture property (pib), whether a picture of it showed and whether
    // that was the picture property's.
    int m_shapeDepth = 0;
    bool m_shapeHasPib = false, m_shapeShown = false, m_shapePibShown = false;
    bool m_shapeTextRead = false;    // its text box or result was read as the document's
    int m_shapeExtent[4] = {};       // its \shpleft, \shptop, \shpright, \shpbottom (twips)
    int m_lastParam = 0;             // the parameter of the word being read
    int m_pibDepth = 0;              // the depth of the shape's picture property being read, 0 none
    bool inShape() const { return m_pibDepth > 0 && int(m_stack.size()) >= m_pibDepth; }
    bool m_inNestProps = false;      // inside \nesttableprops
    qsizetype m_listPictureStart = -1;   // the {\pict of \listpicture being read
    // The embedded object being read: the depth of its group (0 none), where
    // its group and its \result start; its picture is kept with it.
    int m_objectDepth = 0;
    qsizetype m_objectStart = -1, m_resultStart = -1;
    bool m_objectShown = false;      // its \result has given its picture
    bool m_sectionHasParagraph = false;   // a paragraph outside tables has ended since the last \sect
    int m_pageBreaks = 0;            // \page words since the paragraph began
    // Rows that define themselves after their cells: a top-level \trowd has
    // come since the last \row; one came inside the row being read, and
    // inside the row before it.
    bool m_rowDefinedSinceRow = false;
    bool m_rowDefinedLate = false;
    bool m_lastRowDefinedLate = false;
    // The last look ahead: from where to where (its \row or the end) it
    // read, where the definition it found starts (-1 none) and that
    // definition; a look from inside that stretch reads nothing again.
    struct LookAhead {
        qsizetype from = -1, to = -1, trowdAt = -1;
        RowDef def;
        // A look from `at` inside the stretch read last: its answer (the
        // definition found, if it comes after `at`) without reading again.
        std::optional<bool> recall(qsizetype at, RowDef &out) const
        {
            if (at < from || at >= to)
                return std::nullopt;
            if (trowdAt < at)
                return false;
            out = def;
            return true;
        }
        // The end of a look from `at` that read to `end` and found the
        // definition `out` at `found` (-1 none) for a row of `cells`: one
        // with fewer cells than the row has is no layout of it (LibreOffice
        // keeps every cell). Kept for the next look; `out` back to `kept`
        // where there is none.
        bool settle(qsizetype at, qsizetype end, qsizetype found, int cells, RowDef &out, const RowDef &kept)
        {
            if (found >= 0 && cells > out.cellx.size())
                found = -1;
            *this = {at, end, found, out};
            if (found < 0)
                out = kept;
            return found >= 0;
        }
    } m_ahead;
    // The same for the rows of nested tables, per level of nesting (to that
    // level's \nestrow).
    LookAhead m_nestAhead[MaxTableDepth + 1];

    // kept as RTF
    QByteArrayView m_input;
    int m_ansiNumber = 1252;
    QByteArray m_keptDocument;       // {\info}...
    QByteArray m_keptHeaders;        // the first {\header}, {\footerl}... of each kind
    QList<W> m_headerKinds;
    // Sections after the first (\sect): how many began, the headers and
    // footers of the last one, and whether its first paragraph is to come.
    int m_sections = 0;
    QByteArray m_sectionHeaders;
    bool m_sectionStarts = false;
    QByteArray m_pageSetup;          // \paperw... words, the first of each
    QList<QByteArray> m_pageWords;
    QByteArray m_noteParts;          // {\*\atnid}{\*\atnauthor} before an annotation

    // formats
    QString m_hidden;                // the hidden run being gathered
    CharProps m_hiddenProps;         // and its format
    int m_hiddenDepth = 0;           // and the table depth it is at
    CharProps m_textProps;           // the format of the run being gathered
    QHash<CharProps, QTextCharFormat> m_charFormats;
    // The paragraph formats of a group that closed after some of the
    // paragraph's text: the paragraph keeps them (as Word and LibreOffice
    // read it), until a paragraph word of its own or its end.
    std::optional<ParaProps> m_heldPara;
    ParaProps m_blockProps;          // the last paragraph outside lists, and its format
    bool m_blockPropsValid = false;
    QTextBlockFormat m_blockFormat;
};

// ---------------------------------------------------------------- groups

// The words that describe the border side named last, for a paragraph or a cell.
static bool borderWord(W id)
{
    switch (id) {
    case W::brdrw: case W::brdrcf: case W::brdrs: case W::brdrth: case W::brdrdb: case W::brdrdot:
    case W::brdrdash: case W::brdrnone: case W::brsp:
        return true;
    default:
        return false;
    }
}

static int borderValue(const ControlWord &w, int value)
{
    return w.id == W::brdrw || w.id == W::brdrcf || w.id == W::brsp ? value : w.datum;
}

// Whether two groups give a paragraph the same formats, list and place.
bool samePara(const ParaProps &a, const ParaProps &b)
{
    return a.sameBlock(b) && a.ls == b.ls && a.ilvl == b.ilvl && a.pn == b.pn && a.inTable == b.inTable
        && a.itap == b.itap;
}


void Reader::open(qsizetype offset)
{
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
    s.start = offset;
    s.kept = Kept::None;
    if (s.dest == Dest::StyleSheet) {
        // A style: its words start from nothing.
        s.dest = Dest::StyleEntry;
        s.chars = CharProps();
        s.para = ParaProps();
        m_styles.beginEntry();
    }
    m_stack.push_back(std::move(s));
}

void Reader::close(qsizetype end)
{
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
    if (closed.nestProps && !m_stack.back().nestProps)
        m_inNestProps = false;
    if (int(m_stack.size()) < m_pibDepth)
        m_pibDepth = 0;
    pictureDestinationEnd(closed, end);
    if (int(m_stack.size()) < m_shapeDepth) {
        m_shapeDepth = 0;
        if (m_shapeHasPib && !m_shapeShown && closed.dest == Dest::Text && end >= closed.start && end < m_input.size())
            emptyPictureFrame(closed, m_input.sliced(closed.start, end + 1 - closed.start));
        else if (m_shapePibShown && !m_shapeTextRead && closed.dest == Dest::Text && end >= closed.start && end < m_input.size())
            pictureShape(closed, m_input.sliced(closed.start, end + 1 - closed.start));
    }
    if (int(m_stack.size()) < m_objectDepth)
        m_objectDepth = 0;
    if (int(m_stack.size()) < m_symbolDepth) {
        m_symbolDepth = 0;
        if (m_bodyTexts == m_symbolTexts && closed.dest == Dest::Text)
            symbolFieldEnd(closed);
    }
    // A hidden run ends with its group: hidden runs of different formats
    // that happen to read alike (a font the file does not have, say) are
    // written each as a group of its own, and read back as the same runs.
    if (closed.dest == Dest::Text && closed.chars.hidden && !m_hidden.isEmpty())
        flush();
    // A kept group cut off by the end of the input is not whole RTF: dropped.
    State &outer = top();
    if (closed.kept != Kept::None && end >= closed.start && end < m_input.size()) {
        keep(closed, portable(m_input.sliced(closed.start, end + 1 - closed.start),
                              outer.chars.font < 0 ? m_defaultFont : outer.chars.font, outer.uc));
    }
    const bool listPicture = closed.start == m_listPictureStart && closed.dest == Dest::Picture;
    if (listPicture) {
        // A picture bullet's: kept as the file wrote it, and as the picture it is.
        m_listPictureStart = -1;
        const PictureReader::Picture read = m_picture.take();
        const QImage image = read.shown ? read.image : QImage();   // none we cannot show
        if (end >= closed.start && end < m_input.size()) {
            const QByteArrayView pict = m_input.sliced(closed.start, end + 1 - closed.start);
            m_lists.addPicture(pict.contains(QByteArrayView("\\bin")) ? QByteArray()
                                                                       : portable(pict, m_defaultFont, outer.uc),
                               image);
        }
    }
    if (closed.dest == Dest::Text && outer.dest == Dest::Text && closed.kept == Kept::None
        && !samePara(closed.para, outer.para) && (!m_builder.text().isEmpty() || m_builder.blockHasText()))
        m_heldPara = closed.para;
    if (closed.dest != outer.dest) {
        // A destination ends.
        switch (closed.dest) {
        case Dest::FontTable:
            updatePage();
            m_plainChars.clear();   // a style's \f may now name a font of another code page
            m_charFormats.clear();  // and the fonts have their names
            break;
        case Dest::FieldInst: {
            // The link belongs to the field group, so its \fldrslt inherits it.
            const QString target = hyperlinkTarget(m_instruction);
            if (outer.dest == Dest::Text && symbolField(m_instruction).ok) {
                m_symbolInstruction = m_instruction.trimmed();
                m_symbolSize = m_instructionSize;
                m_symbolDepth = int(m_stack.size());
                m_symbolTexts = m_bodyTexts;
            }
            m_instruction.clear();
            if (!target.isEmpty() && m_links.size() < 1000000) {
                m_links.append(target);
                outer.chars.link = int(m_links.size()) - 1;
            }
            break;
        }
        case Dest::Picture:
            if (!listPicture)
                pictureEnd(closed);
            break;
        case Dest::Pn:
            outer.para.pn = closed.para.pn;
            break;
        case Dest::PnTextBefore:
        case Dest::PnTextAfter:
            if (outer.dest == Dest::Pn)   // the text goes to the \pn group's properties
                (closed.dest == Dest::PnTextBefore ? outer.para.pn.before : outer.para.pn.after) =
                    closed.dest == Dest::PnTextBefore ? closed.para.pn.before : closed.para.pn.after;
            else   // a \pn group whose text had no group of its own
                outer.para.pn = closed.para.pn;
            break;
        case Dest::NestTableProps:
            m_inNestProps = false;
            break;
        case Dest::StyleEntry:
            if (outer.dest == Dest::StyleSheet) {
                m_styles.endEntry();
                m_plainChars.clear();
                m_plainParaValid = false;
            }
            break;
        default:
            break;
        }
    } else if (closed.dest == Dest::FontTable) {
        m_fonts.end(m_ansiPage);   // an entry whose ';' is missing
    }
    if (m_stack.size() == 1)
        top().dest = Dest::Skip;   // the document is over; what follows is noise
}

// ---------------------------------------------------------------- run

Result Reader::run()
{
    const qsizetype total = m_tok.size();
    qsizetype nextReport = 1 << 16;
    m_builder.begin();
    for (;;) {
        // A stretch of plain body text goes into the run without tokens.
        if (bodyTextFollows()) {
            prepareText(top());
            m_tok.decodeText(top().page->singles(), m_builder.text(), nextReport);
        }
        const Token t = m_tok.next();
        if (t.kind == Token::End)
            break;
        if (t.offset >= nextReport) {
            nextReport = t.offset + (1 << 16);
            if (m_options.progress && !m_options.progress(t.offset, total, m_options.context)) {
                m_builder.end();
                return {Status::Cancelled, t.offset, QStringLiteral("Loading cancelled")};
            }
        }
        switch (t.kind) {
        case Token::Open:
            open(t.offset);
            break;
        case Token::Close:
            close(t.offset);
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
            else if (m_overflowSkip == 0 && top().dest == Dest::Picture)
                m_picture.binary(t.data, t.size);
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
    m_builder.keep(DocumentGroupsProperty, m_keptDocument);
    m_builder.keep(PageSetupProperty, m_pageSetup);
    m_builder.keep(HeaderFooterProperty, m_keptHeaders);
    m_builder.keep(FontCharsetsProperty, m_fonts.charsets());
    m_builder.keep(StyleSheetProperty, keptStyleSheet());
    // Paragraphs that ended before the style sheet came, and the blocks Qt
    // makes around tables, are in the default style too, as a save's \pard
    // puts them.
    if (m_styles.has(StyleSheet::Kind::Paragraph, 0))
        m_builder.setBlockPropertyWhereMissing(ParagraphStyleProperty, 0);
    if (!m_keptFonts.isEmpty())
        m_builder.keep(KeptFontsProperty, QVariant(m_keptFonts));
    m_builder.end();
    // After the edit block: the tables' cells know where they end.
    if (!m_links.isEmpty())
        m_builder.unlinkLastMarks();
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
    const ControlWord &w = lookup(t);
    if (w.kind == Kind::Symbol || w.group == Group::Break || w.id == W::u) {
        word(t);
        return;
    }
    if (fresh && w.kind == Kind::Destination && w.group == Group::Destination && w.dest() != Dest::Same
        && w.dest() != Dest::Text && w.dest() != Dest::ShapeInst)
        m_overflowSkip = m_overflow;
}

void Reader::word(const Token &t)
{
    flushMultiByte();
    State &s = top();
    const ControlWord &w = lookup(t);
    const bool star = m_star;
    m_star = false;
    m_lastParam = t.param;

    if (m_skip > 0 && s.dest != Dest::Skip) {
        --m_skip;
        return;
    }
    if (s.dest == Dest::Text && s.kept == Kept::None && w.kind == Kind::Destination) {
        // A kept destination counts only where it opens its group (after a
        // \* that does): elsewhere the group's text before it is the body's,
        // and keeping the whole group would write that text twice.
        const Kept kind = keptKind(w.id);
        if (kind != Kept::None && !star && !m_tok.opensGroup(t.offset))
            return;
        if (kind != Kept::None && s.start > 0) {
            s.kept = kind;
            s.keptWord = w.id;
            s.dest = Dest::Skip;
            return;
        }
    }
    if (w.id == W::Unknown && !star && s.dest == Dest::Text) {
        keepPageWord(t);
        return;
    }
    const int value = w.value(t.hasParam, t.param);
    if (contextWord(s, w, value, star))
        return;
    // \* only says that a reader that does not know the destination skips
    // it: one we know is read (or skipped) as it would be without.
    if (star && w.kind != Kind::Destination) {
        s.dest = Dest::Skip;
        return;
    }
    if (w.kind == Kind::Destination && w.group == Group::Destination) {
        destinationWord(s, w);
        return;
    }
    if (headerWord(s, w, value))
        return;
    if (w.kind == Kind::Symbol) {
        appendChar(QChar(char16_t(w.datum)));
        return;
    }
    if (w.id == W::chpgn) {
        if (s.dest == Dest::Text)
            pageNumber(s);
        return;
    }
    switch (w.group) {
    case Group::Document: documentWord(s, w, value); return;
    case Group::Character: characterWord(s, w, value); return;
    case Group::Paragraph:
        if (s.dest == Dest::Text)
            m_heldPara.reset();
        paragraphWord(s, w, value);
        return;
    case Group::Break: breakWord(s, w); return;
    case Group::Table: tableWord(w, value); return;
    case Group::Style:
        if (s.dest == Dest::Text)
            m_heldPara.reset();
        styleWord(s, w, value);
        return;
    case Group::List:
        // A list's groups outside the list tables define nothing: skipped.
        if (w.kind == Kind::Destination)
            s.dest = Dest::Skip;
        return;
    default: return;
    }
}

// Destinations that read only a few words of their own: true where the
// word was theirs to take.
bool Reader::contextWord(State &s, const ControlWord &w, int value, bool star)
{
    const bool skipped = w.kind == Kind::Destination && w.dest() == Dest::Skip;
    switch (s.dest) {
    case Dest::StyleEntry:
        return styleEntryWord(s, w, value, star);
    case Dest::Skip:
    case Dest::ShapeName:
        return true;
    case Dest::Upr:
        if (w.id == W::ud)
            s.dest = s.outer;
        return true;
    case Dest::ShapeInst:
        if (w.id == W::sn) {
            s.dest = Dest::ShapeName;
            m_shapeName.clear();
        } else if (w.id == W::shpleft || w.id == W::shptop || w.id == W::shpright || w.id == W::shpbottom) {
            m_shapeExtent[w.datum] = m_lastParam;
        } else if (w.id == W::sv) {
            // The value of the picture property is a \pict: read it.
            s.dest = m_shapeName.trimmed() == "pib" ? Dest::Text : Dest::Skip;
            if (s.dest == Dest::Text) {
                m_pibDepth = int(m_stack.size());
                m_shapeHasPib = true;
            }
        } else if (w.id == W::shptxt) {
            // A text box: its paragraphs are read where the shape is
            // anchored, and its result (the same text again) is not. A
            // picture's shape shows its picture only.
            s.dest = m_shapePicture ? Dest::Skip : Dest::Text;
            m_shapeTextRead = m_shapeTextRead || !m_shapePicture;
            m_shapePicture = true;
        } else if (star || skipped) {
            s.dest = Dest::Skip;
        }
        return true;
    case Dest::NonShpPict:
        if (w.id == W::pict)
            return false;   // read as any picture
        if (star || w.kind == Kind::Destination)
            s.dest = Dest::Skip;
        return true;
    case Dest::Object:
        if (w.id == W::result) {
            s.dest = Dest::Text;
            if (int(m_stack.size()) == m_objectDepth + 1)
                m_resultStart = s.start;
        }
        else if (star || skipped || w.id == W::pict)
            s.dest = Dest::Skip;
        return true;
    default:
        return false;
    }
}

// A word of a style in the style sheet.
bool Reader::styleEntryWord(State &s, const ControlWord &w, int value, bool star)
{
    switch (w.id) {
    case W::s: m_styles.entryKind(StyleSheet::Kind::Paragraph, value); return true;
    case W::cs: m_styles.entryKind(StyleSheet::Kind::Character, value); return true;
    case W::ds: m_styles.entryKind(StyleSheet::Kind::Section, value); return true;
    case W::ts: m_styles.entryKind(StyleSheet::Kind::Table, value); return true;
    case W::sbasedon: m_styles.basedOn(value); return true;
    case W::snext: m_styles.next(value); return true;
    case W::u: unicode(value); return true;   // in its name
    case W::uc: s.uc = qBound(0, value, 16); return true;
    case W::additive: m_styles.additive(); return true;
    // Resets are no formats; tables and lists are the paragraph's own.
    case W::plain: case W::pard: case W::intbl: case W::itap: case W::ls: case W::ilvl:
        return true;
    default:
        break;
    }
    if (star || (w.kind == Kind::Destination && w.dest() == Dest::Skip))
        s.dest = Dest::Skip;   // a destination inside the style (\*\keycode...)
    else if (w.group == Group::Character || w.group == Group::Paragraph || borderWord(w.id))
        m_styles.word(w, value);
    return true;
}

// \sN and \csN in the body: the style's paragraph formats, and its bases'
// character formats (see styleChars), under the words that follow.
void Reader::styleWord(State &s, const ControlWord &w, int value)
{
    if (m_styles.isEmpty())
        return;
    switch (w.id) {
    case W::s:
        restyle(s, value, s.chars.charStyle);
        applyParagraphStyle(s, value);
        return;
    case W::cs:
        restyle(s, s.para.style, value);
        return;
    default:
        return;   // section and table styles: not shown
    }
}

// A paragraph style's paragraph formats, all but its indents: a paragraph
// states its own (Word writes every paragraph's \li and \ri, and \fi where
// it is not 0, whatever its style gives), so the indents are those it gives
// before and after the \s, and none where it gives none.
void Reader::applyParagraphStyle(State &s, int number)
{
    const int li = s.para.li, ri = s.para.ri, fi = s.para.fi;
    applyStyle(s, StyleSheet::Kind::Paragraph, number, Group::Paragraph);
    s.para.li = li;
    s.para.ri = ri;
    s.para.fi = fi;
}

void Reader::applyStyle(State &s, StyleSheet::Kind kind, int number, Group group, bool basesOnly)
{
    // A style's indents are no paragraph's own.
    const unsigned char given = s.para.indentsGiven;
    const auto apply = [&](const StyleSheet::Word &w) {
        if (w.word->group != group) {
            if (group == Group::Paragraph && borderWord(w.word->id))
                paraBorderWord(s.para, w.word->id, borderValue(*w.word, w.value));
            return;
        }
        if (group == Group::Character)
            characterWord(s, *w.word, w.value);
        else
            paragraphWord(s, *w.word, w.value);
    };
    if (basesOnly)
        m_styles.forEachBaseWord(kind, number, apply);
    else
        m_styles.forEachWord(kind, number, apply);
    s.para.indentsGiven = given;
}

// The character formats under a run's own, which \plain returns to: those
// the bases of its styles give (the paragraph style's, and the character
// style's over them), in the document's default font where they name none.
// A style's own character words are no base: writers restate them with
// every run, Word all of a style's formats (it writes each style in full)
// and LibreOffice the words of the style itself, leaving unsaid only what
// the style's base gives (Normal's size, say), as LibreOffice reads it too.
// So a run of a bold heading style that is written without \b is not bold.
CharProps Reader::styleChars(int paragraphStyle, int characterStyle)
{
    // In unsigned arithmetic: "no character style" (-1) is 0, and a style
    // numbered 2147483647 does not overflow.
    const quint64 key = quint64(quint32(paragraphStyle)) << 32 | (quint32(characterStyle) + 1u);
    const auto it = m_plainChars.constFind(key);
    if (it != m_plainChars.constEnd())
        return *it;
    State s;
    s.chars.font = m_defaultFont;
    applyStyle(s, StyleSheet::Kind::Paragraph, paragraphStyle, Group::Character, true);
    if (characterStyle >= 0)
        applyStyle(s, StyleSheet::Kind::Character, characterStyle, Group::Character, true);
    if (m_plainChars.size() < 1024)
        m_plainChars.insert(key, s.chars);
    return s.chars;
}

// The group's text changes style: what it had from the old styles it now
// has from the new ones; what was given directly stays.
void Reader::restyle(State &s, int paragraphStyle, int characterStyle)
{
    if (paragraphStyle == s.para.style && characterStyle == s.chars.charStyle)
        return;
    const CharProps from = styleChars(s.para.style, s.chars.charStyle);
    s.para.style = paragraphStyle;
    s.chars.charStyle = characterStyle;
    const CharProps to = styleChars(paragraphStyle, characterStyle);
    CharProps &c = s.chars;
    auto move = [](auto &field, const auto &was, const auto &now) {
        if (field == was)
            field = now;
    };
    move(c.font, from.font, to.font);
    move(c.feFont, from.feFont, to.feFont);
    move(c.halfPoints, from.halfPoints, to.halfPoints);
    move(c.fg, from.fg, to.fg);
    move(c.bg, from.bg, to.bg);
    move(c.underline, from.underline, to.underline);
    move(c.valign, from.valign, to.valign);
    move(c.caps, from.caps, to.caps);
    move(c.up, from.up, to.up);
    move(c.spacing, from.spacing, to.spacing);
    move(c.scale, from.scale, to.scale);
    move(c.bold, from.bold, to.bold);
    move(c.italic, from.italic, to.italic);
    move(c.strike, from.strike, to.strike);
    move(c.hidden, from.hidden, to.hidden);
    updatePage();
}

// \pard: the paragraph formats of the default paragraph style, \s0 (its
// indents are not the paragraph's, see applyParagraphStyle).
ParaProps Reader::plainPara()
{
    if (m_styles.isEmpty())
        return ParaProps();
    if (!m_plainParaValid) {
        State s;
        applyParagraphStyle(s, 0);
        m_plainPara = s.para;
        m_plainPara.style = 0;
        m_plainParaValid = true;
    }
    return m_plainPara;
}

// The style sheet as a save writes it back: the paragraph and character
// styles (section and table ones are not shown, and not kept).
QVariant Reader::keptStyleSheet()
{
    QVector<KeptStyle> out;
    for (const quint64 key : m_styles.order()) {
        const StyleSheet::Style &style = m_styles.style(key);
        if (style.kind != StyleSheet::Kind::Paragraph && style.kind != StyleSheet::Kind::Character)
            continue;
        KeptStyle k;
        k.character = style.kind == StyleSheet::Kind::Character;
        k.number = style.number;
        k.basedOn = style.basedOn;
        k.next = style.next;
        k.additive = style.additive;
        k.name = style.name;
        int font = -1, rtlFont = -1;
        bool rtl = false;   // the \\af words name the right-to-left text's font
        std::optional<int> fg, bg;
        for (const StyleSheet::Word &w : style.words) {
            switch (w.word->id) {
            case W::f: font = w.value; continue;
            case W::af:
                if (rtl)
                    rtlFont = w.value;
                continue;
            case W::rtlch: rtl = true; continue;
            case W::loch: case W::hich: case W::dbch: case W::ltrch: rtl = false; continue;
            case W::cf: fg = w.value; continue;
            case W::cb: case W::highlight: case W::chcbpat: bg = w.value; continue;
            // The paragraphs state their shading and borders themselves.
            case W::cbpat: case W::cfpat: case W::shading: case W::brdrt: case W::brdrl: case W::brdrb:
            case W::brdrr: case W::box: case W::brdrbtw: case W::brdrbar:
                continue;
            default:
                if (borderWord(w.word->id))
                    continue;
                break;
            }
            k.words += '\\';
            k.words += w.word->name;
            if (w.word->kind == Kind::Value)
                k.words += QByteArray::number(w.value);
            else if (w.word->kind == Kind::Toggle && w.value == 0)
                k.words += '0';
        }
        if (font >= 0)
            k.font = m_fonts.name(font);
        if (rtlFont >= 0)
            k.rtlFont = m_fonts.name(rtlFont);
        if (fg)
            k.foreground = m_colors.at(*fg);
        if (bg)
            k.background = m_colors.at(*bg);
        State s;
        s.chars.font = m_defaultFont;
        s.para.style = -1;
        applyStyle(s, style.kind, style.number, Group::Character);
        if (!k.character)
            applyStyle(s, style.kind, style.number, Group::Paragraph);
        s.para.style = -1;
        k.chars = charFormat(s.chars);
        k.hidden = s.chars.hidden;
        // Its font is the one it names; the rest is the document's default.
        k.chars.clearProperty(QTextFormat::FontFamilies);
        k.chars.clearProperty(QTextFormat::FontFamily);
        k.block = blockFormat(s.para, nullptr);
        out.append(k);
    }
    return out.isEmpty() ? QVariant() : toVariant(out);
}

void Reader::destinationWord(State &s, const ControlWord &w)
{
    if (s.dest == Dest::ListPicture) {
        // Its pictures are read, and kept as they are, each as its group.
        if (w.id == W::pict) {
            m_listPictureStart = s.start;
            m_picture.begin(m_input, s.start);
            s.dest = Dest::Picture;
        } else if (w.id != W::shppict) {
            s.dest = Dest::Skip;
        }
        return;
    }
    switch (w.id) {
    case W::rtf:
        if (m_stack.size() == 2)
            m_sawRtf = true;
        return;
    case W::fonttbl:
        // Text before the table names fonts it does not have yet.
        flush();
        m_charFormats.clear();
        m_fonts.begin();
        break;
    case W::colortbl:
        m_colors.begin();
        m_plainChars.clear();   // the colours a style names are checked against the table
        m_plainParaValid = false;
        break;
    case W::pict: m_picture.begin(m_input, s.start); break;
    case W::shppict:
        if (s.dest == Dest::Text) {
            m_shppictStart = s.start;
            m_shppictShown = false;
        }
        break;
    case W::nonshppict:
        if (s.dest != Dest::Text)
            break;
        if (besideShppict(s.start)) {
            m_twinStart = s.start;
            break;
        }
        s.dest = Dest::NonShpPict;
        return;
    case W::object:
        m_objectDepth = int(m_stack.size());
        m_objectStart = s.start;
        m_resultStart = -1;
        m_objectShown = false;
        break;
    case W::fldinst: m_instruction.clear(); break;
    case W::pn: s.para.pn = PnProps(); break;
    case W::nesttableprops:
        m_inNestProps = true;
        // Its words define the nested row; text in it (which some writers
        // put there, the row's cells and all) is the document's, as
        // LibreOffice reads it.
        if (s.dest == Dest::Text) {
            s.nestProps = true;
            return;
        }
        break;
    case W::upr: s.outer = s.dest; break;
    case W::shp:
        m_shapePicture = false;
        m_shapeDepth = int(m_stack.size());
        m_shapeHasPib = m_shapeShown = m_shapePibShown = m_shapeTextRead = false;
        std::fill(std::begin(m_shapeExtent), std::end(m_shapeExtent), 0);
        break;
    case W::shpinst: m_shapeName.clear(); break;
    case W::shprslt:
        // What a shape looks like to readers that know no shapes: not
        // wanted where its own picture was read.
        if (m_shapePicture)
            s.dest = Dest::Skip;
        else
            m_shapeTextRead = true;
        m_shapePicture = false;
        return;
    default:
        break;
    }
    if (w.dest() != Dest::Same)
        s.dest = w.dest();
}

// The words of the header tables and of the destinations that hold only
// properties: true where the group was such a destination.
bool Reader::headerWord(State &s, const ControlWord &w, int value)
{
    switch (s.dest) {
    case Dest::FontTable:
        switch (w.id) {
        case W::f: m_fonts.entry(value, m_ansiPage); break;
        case W::fcharset: m_fonts.charset(value); break;
        case W::cpg: m_fonts.codePage(value); break;
        case W::u: m_skip = s.uc; break;   // a name's \u is not kept, nor is its fallback
        case W::uc: s.uc = qBound(0, value, 16); break;
        default: break;
        }
        return true;
    case Dest::ColorTable:
        switch (w.id) {
        case W::red: m_colors.red(value); break;
        case W::green: m_colors.green(value); break;
        case W::blue: m_colors.blue(value); break;
        default: break;
        }
        return true;
    case Dest::Picture:
        if (w.group == Group::Picture)
            m_picture.word(w.id, value);
        return true;
    case Dest::FieldInst:
        // The instruction's own font and size: its text is in the font's
        // code page, and a SYMBOL field's text around it is in that size.
        if (w.id == W::f || w.id == W::fs)
            characterWord(s, w, value);
        return true;
    case Dest::ListTable:
    case Dest::ListLevelText:
    case Dest::ListLevelNumbers:
        listWord(s, w, value);
        return true;
    case Dest::ListOverrideTable:
        switch (w.id) {
        case W::listoverride: m_lists.beginOverride(); break;
        case W::listid: m_lists.overrideListId(value); break;
        case W::lfolevel: m_lists.overrideLevel(); break;
        case W::listoverridestartat: m_lists.overrideStartAt(); break;
        case W::levelstartat: m_lists.overrideLevelStart(value); break;
        case W::listlevel:   // the \lfolevel's own definition of its level
            m_lists.overrideLevelDefinition();
            s.dest = Dest::ListTable;
            break;
        case W::ls: m_lists.overrideNumber(value); break;
        default: break;
        }
        return true;
    case Dest::PnTextBefore:
    case Dest::PnTextAfter:
        if (w.id == W::u) {
            pnText(s, QChar(ushort(value < 0 ? value + 65536 : value)));
            m_skip = s.uc;
        }
        return true;
    case Dest::Pn:
        pnWord(s, w, value);
        return true;
    default:
        return false;   // the body, or row properties (\nesttableprops)
    }
}

void Reader::listWord(State &s, const ControlWord &w, int value)
{
    switch (w.id) {
    case W::list: m_lists.beginList(); return;
    case W::listlevel: m_lists.beginLevel(); return;
    case W::listid: m_lists.listId(value); return;
    case W::leveltext: s.dest = Dest::ListLevelText; return;
    case W::levelnumbers: s.dest = Dest::ListLevelNumbers; return;
    case W::u:
        if (s.dest == Dest::ListLevelText)
            m_lists.levelText(QChar(ushort(value < 0 ? value + 65536 : value)));
        m_skip = s.uc;
        return;
    case W::uc: s.uc = qBound(0, value, 16); return;
    default: break;
    }
    RtfListLevel *level = m_lists.level();
    if (!level)
        return;
    switch (w.id) {
    case W::levelnfc: case W::levelnfcn: level->nfc = value; return;
    case W::levelstartat: level->startAt = qBound(0, value, 32767); return;
    case W::levelfollow: level->follow = qBound(0, value, 2); return;
    case W::levelpicture: level->picture = value; return;
    case W::leveljc: case W::leveljcn: level->align = qBound(0, value, 2); return;
    case W::levellegal: level->legal = value; return;
    case W::levelnorestart: level->noRestart = value; return;
    case W::li: case W::lin: level->li = qBound(-31680, value, 31680); level->indents = true; return;
    case W::fi: level->fi = qBound(-31680, value, 31680); level->indents = true; return;
    case W::f: level->chars.font = value; return;
    case W::af: level->chars.altFont = value; return;
    case W::fs: level->chars.halfPoints = value > 0 ? qBound(2, value, 3276) : -1; return;
    case W::b: level->chars.bold = value; return;
    case W::i: level->chars.italic = value; return;
    case W::cf: level->chars.color = qMax(0, value); return;
    default: return;
    }
}

void Reader::pnWord(State &s, const ControlWord &w, int value)
{
    PnProps &pn = s.para.pn;
    switch (w.id) {
    case W::pnlvlblt: pn.kind = 1; pn.nfc = Bullet; return;
    case W::pnlvlbody: pn.kind = 2; return;
    case W::pnlvlcont: pn.kind = 0; return;
    case W::pnlvl: pn.kind = 3; pn.level = qBound(1, value, MaxListLevel); return;
    case W::pnstart: pn.start = qBound(0, value, 32767); return;
    case W::pnf: pn.chars.font = value; return;
    case W::pnfs: pn.chars.halfPoints = value > 0 ? qBound(2, value, 3276) : -1; return;
    case W::pnb: pn.chars.bold = value; return;
    case W::pni: pn.chars.italic = value; return;
    case W::pncf: pn.chars.color = qMax(0, value); return;
    case W::pnprev: pn.prev = value; return;
    case W::pntxtb: s.dest = Dest::PnTextBefore; pn.before.clear(); return;
    case W::pntxta: s.dest = Dest::PnTextAfter; pn.after.clear(); return;
    case W::pndec: case W::pnucrm: case W::pnlcrm: case W::pnucltr: case W::pnlcltr: case W::pnord:
    case W::pnordt: case W::pncard:
        if (pn.kind != 1)
            pn.nfc = w.datum;
        return;
    default: return;
    }
}

// The code page of old-style numbering's text: its own font's (\pnf), else
// the text's.
const CodePage *Reader::pnPage(const State &s)
{
    return s.para.pn.chars.font >= 0 ? m_fonts.page(s.para.pn.chars.font, m_ansiPage) : s.page;
}

// A character of old-style numbering's text before or after the number.
void Reader::pnText(State &s, QChar c)
{
    QString &text = s.dest == Dest::PnTextBefore ? s.para.pn.before : s.para.pn.after;
    if (text.size() < 32 && c.unicode() >= 0x20)
        text.append(c);
}

void Reader::documentWord(State &s, const ControlWord &w, int value)
{
    switch (w.id) {
    case W::ansi: case W::mac: case W::pc: case W::pca:
        m_ansiPage = CodePage::forNumber(w.datum);
        updatePage();
        return;
    case W::ansicpg:
        if (value > 0) {
            m_ansiPage = CodePage::forNumber(value);
            m_ansiNumber = value;
        }
        updatePage();
        return;
    case W::deff:
        // Text before it is in no font; text after it in the default font.
        flush();
        m_charFormats.clear();
        m_defaultFont = value;
        m_plainChars.clear();
        return;
    case W::uc: s.uc = qBound(0, value, 16); return;
    case W::u: unicode(value); return;
    default: return;
    }
}

void Reader::characterWord(State &s, const ControlWord &w, int value)
{
    CharProps &c = s.chars;
    switch (w.id) {
    case W::plain: {
        const int link = c.link;
        if (m_styles.isEmpty()) {
            c = CharProps();
            c.font = m_defaultFont;
        } else {
            c = styleChars(s.para.style, -1);   // the character style goes too
        }
        c.link = link;   // a field result keeps its link through \plain
        s.script = 0;
        updatePage();
        return;
    }
    case W::f:
        // After \dbch, \f is the font of the double-byte text only.
        (s.script == 2 ? c.feFont : c.font) = value;
        updatePage();
        return;
    case W::af:
        // The font of the kind of text named last: one font for the
        // single-byte kinds, one for double-byte text; the right-to-left
        // scripts' is not shown.
        if (s.script == 1)
            c.font = value;
        else if (s.script == 2)
            c.feFont = value;
        updatePage();
        return;
    case W::loch: case W::hich: case W::dbch: case W::rtlch: case W::ltrch:
        s.script = w.datum;
        updatePage();
        return;
    case W::fs: c.halfPoints = value > 0 ? qBound(2, value, 3276) : 24; return;
    case W::b: c.bold = value; return;
    case W::i: c.italic = value; return;
    case W::ul: case W::ulw: case W::uldb: case W::ulth: case W::uld: case W::ulthd: case W::uldash:
    case W::ulthdash: case W::uldashd: case W::uldashdd: case W::ulwave: case W::ulhwave: case W::ululdbwave:
    case W::ulldash: case W::ulthldash: case W::ulthdashd: case W::ulthdashdd:
        c.underline = value ? w.datum : QTextCharFormat::NoUnderline;
        return;
    case W::ulnone: c.underline = QTextCharFormat::NoUnderline; return;
    case W::strike: c.strike = value ? 1 : 0; return;
    case W::striked: c.strike = value ? 2 : 0; return;
    case W::cf: c.fg = value > 0 && value < m_colors.size() ? value : 0; return;
    case W::cb: case W::highlight: case W::chcbpat:
        c.bg = value > 0 && value < m_colors.size() ? value : 0;
        return;
    case W::super: case W::sub: c.valign = value ? w.datum : 0; return;
    case W::nosupersub: c.valign = 0; return;
    case W::v: c.hidden = value; return;
    // \caps and \scaps are switches of their own: \caps0 leaves small caps on.
    case W::caps: case W::scaps:
        c.caps = (value ? c.caps | w.datum : c.caps & ~w.datum) & 3;
        return;
    case W::up: c.up = short(qBound(0, value, 1000)); return;
    case W::dn: c.up = short(-qBound(0, value, 1000)); return;
    case W::expnd: c.spacing = short(qBound(-6000, value, 6000) * 5); return;   // quarter points
    case W::expndtw: c.spacing = short(qBound(-30000, value, 30000)); return;
    case W::charscalex: c.scale = short(value > 0 ? qBound(1, value, 1000) : 100); return;
    default: return;
    }
}

void Reader::paragraphWord(State &s, const ControlWord &w, int value)
{
    ParaProps &p = s.para;
    switch (w.id) {
    case W::pard:
        if (!m_styles.isEmpty() && p.style != 0)
            restyle(s, 0, s.chars.charStyle);
        p = plainPara();
        return;
    case W::ql: case W::qr: case W::qc: case W::qj: p.align = w.datum; return;
    case W::li: case W::lin:
        p.li = qBound(-31680, value, 31680);
        p.indentsGiven |= w.id == W::lin ? ParaProps::LinGiven : ParaProps::LiGiven;
        return;
    case W::ri: case W::rin: p.ri = qBound(-31680, value, 31680); return;
    case W::fi:
        p.fi = qBound(-31680, value, 31680);
        p.indentsGiven |= ParaProps::FiGiven;
        return;
    case W::sb: p.sb = qBound(0, value, 31680); return;
    case W::sa: p.sa = qBound(0, value, 31680); return;
    case W::sl: p.sl = qBound(-31680, value, 31680); return;
    case W::slmult: p.lineMultiple = value; return;
    case W::tqr: case W::tqc: case W::tqdec: p.nextTabType = w.datum; return;
    case W::tx:
        if (value >= 0 && value <= 31680) {
            QTextOption::Tab tab(value / TwipsPerUnit, QTextOption::TabType(p.nextTabType));
            if (p.nextTabType == QTextOption::DelimiterTab)
                tab.delimiter = QLatin1Char('.');
            // A paragraph restates its style's stops: one place, one stop.
            const auto same = std::find_if(p.tabs.begin(), p.tabs.end(),
                                           [&](const QTextOption::Tab &t) { return t.position == tab.position; });
            if (same != p.tabs.end())
                *same = tab;
            else if (p.tabs.size() < MaxTabStops)
                p.tabs.append(tab);
        }
        p.nextTabType = 0;
        return;
    case W::pagebb: p.pageBreakBefore = value; return;
    case W::intbl: p.inTable = value; return;
    case W::itap: p.itap = qBound(0, value, 1000); return;
    case W::ls: p.ls = value > 0 ? value : value == 0 && m_lists.definesZero() ? ListTable::ZeroLs : 0; return;
    case W::ilvl: p.ilvl = qBound(0, value, MaxListLevel - 1); return;
    case W::cbpat: p.cbpat = qMax(0, value); return;
    case W::cfpat: p.cfpat = qMax(0, value); return;
    case W::shading: p.shading = qBound(0, value, 10000); return;
    case W::brdrt: case W::brdrl: case W::brdrb: case W::brdrr: case W::box: case W::brdrbtw: case W::brdrbar:
        // A side named afresh has the border its words after it give (none
        // where they give no style).
        p.borderSide = w.datum;
        for (int side = 0; side < 4; ++side)
            if (w.datum == 4 || w.datum == side)
                p.borders[side] = ParaBorder();
        if (w.id != W::brdrbtw && w.id != W::brdrbar)
            m_builder.rowDefinition(m_inNestProps).side = -1;   // the words after it are the paragraph's
        return;
    default: return;
    }
}

// A word of the paragraph's border side named last (\brdrt ... or \box).
void Reader::paraBorderWord(ParaProps &p, W id, int value)
{
    if (p.borderSide < 0 || p.borderSide > 4)
        return;
    for (int side = 0; side < 4; ++side) {
        if (p.borderSide != 4 && p.borderSide != side)
            continue;
        ParaBorder &b = p.borders[side];
        switch (id) {
        case W::brdrw: b.width = short(qBound(0, value, 255)); break;
        case W::brsp: b.space = short(qBound(0, value, 1440)); break;
        case W::brdrcf: b.color = qMax(0, value); break;
        default: b.style = static_cast<signed char>(value); break;
        }
    }
}

void Reader::breakWord(State &s, const ControlWord &w)
{
    const bool body = s.dest == Dest::Text;
    switch (w.id) {
    case W::par:
        if (body)
            paragraphEnd();
        return;
    case W::sect:
        // A section ends with its last paragraph: "\par\sect" is no empty
        // paragraph of its own (as LibreOffice reads it), nor is "\row\sect"
        // where the section has paragraphs besides its tables (a section of
        // tables alone ends in one). A page break makes a paragraph of its
        // own: "\par\page\sect" is one.
        if (body) {
            flush();
            // A section ends any table: "\row\sect" with no \pard between
            // (a row's paragraph words still in effect) leaves it too.
            if ((top().para.tableDepth() == 0 || m_builder.startsRow()) && m_builder.inTable() && m_sectionHasParagraph)
                place(0);
            if (m_builder.blockHasText() || m_builder.pageBreakPending())
                paragraphEnd();
            if (m_sections < 1000000) {
                ++m_sections;
                m_sectionHeaders.clear();
                m_sectionStarts = true;
            }
            m_sectionHasParagraph = false;
        }
        return;
    case W::line: appendChar(QChar::LineSeparator); return;
    case W::tab: appendChar(QLatin1Char('\t')); return;
    case W::page:
        if (body)
            pageBreak();
        return;
    case W::cell: case W::nestcell:
        if (body)
            cellEnd(w.id == W::nestcell);
        return;
    case W::row:
        if (body)
            rowEnd(false);
        return;
    default:
        return;
    }
}

void Reader::tableWord(const ControlWord &w, int value)
{
    RowDef &def = m_builder.rowDefinition(m_inNestProps);
    switch (w.id) {
    case W::trowd:
        if (!m_inNestProps) {
            m_rowDefinedSinceRow = true;
            m_rowDefinedLate |= m_builder.rowIsOpen();
        }
        m_builder.defineRow(m_inNestProps);
        return;
    case W::clmgf: case W::clmrg: case W::clvmgf: case W::clvmrg: def.pendingMerge |= w.datum; return;
    case W::cellx:
        if (def.cellx.size() < MaxColumns) {
            def.cellx.append(qBound(-31680, value, TableGrid::MaxEdge));
            def.merge.append(def.pendingMerge);
            def.cells.append(def.pending);
        }
        def.pendingMerge = 0;
        def.pending = CellDef();
        def.side = -1;
        return;
    case W::trleft: def.left = qBound(-31680, value, 31680); return;
    case W::trgaph: def.gap = qBound(0, value, 1440); return;
    case W::trspd:
        if (w.datum == 0)
            def.spacing = qBound(0, value, 1440);
        return;
    case W::trspdf:
        if (w.datum == 0)
            def.spacingInTwips = value == 3;
        return;
    case W::trql: case W::trqc: case W::trqr: def.align = uchar(w.datum); return;
    case W::trhdr: def.header = true; return;
    case W::clcbpat: def.pending.shading = m_colors.at(value); return;
    case W::clpadt: case W::clpadl: case W::clpadb: case W::clpadr:
        def.pending.padding[w.datum] = qBound(0, value, 1440);
        return;
    case W::clbrdrt: case W::clbrdrl: case W::clbrdrb: case W::clbrdrr:
    case W::trbrdrt: case W::trbrdrl: case W::trbrdrb: case W::trbrdrr: case W::trbrdrh: case W::trbrdrv:
        def.side = w.datum;
        top().para.borderSide = -1;
        if (def.side < 4)
            def.pending.borders[def.side].width = 0;   // given; its width may follow
        return;
    case W::brdrw: case W::brdrcf: case W::brdrs: case W::brdrth: case W::brdrdb: case W::brdrdot:
    case W::brdrdash: case W::brdrnone: case W::brsp: {
        if (def.side < 0 && top().para.borderSide >= 0) {
            paraBorderWord(top().para, w.id, borderValue(w, value));
            return;
        }
        if (def.side < 0 || def.side >= 4 || w.id == W::brsp)
            return;   // the row's own border
        CellDef::Border &b = def.pending.borders[def.side];
        if (w.id == W::brdrw)
            b.width = qBound(0, value, 255);
        else if (w.id == W::brdrcf)
            b.color = m_colors.at(value);
        else
            b.style = w.datum == BorderStyleSmallDash ? int(QTextFrameFormat::BorderStyle_Dashed) : w.datum;
        return;
    }
    case W::clvertalt: case W::clvertalc: case W::clvertalb: def.pending.valign = uchar(w.datum); return;
    case W::clftsWidth:
        // No preferred width or the automatic one: the \cellx that follows
        // is where the file's writer laid the cell out, no width it asks for.
        if (value <= 1)
            def.pendingMerge |= TableGrid::AutoWidth;
        else
            def.pendingMerge &= ~TableGrid::AutoWidth;
        return;
    case W::nestrow: rowEnd(true); return;
    default: return;
    }
}

void Reader::symbol(const Token &t)
{
    State &s = top();
    const uchar c = t.hex;
    if (c == '*') {
        // \* marks a destination only where it opens its group; anywhere
        // else it is noise, and the words after it read as they are.
        m_star = m_tok.opensGroup(t.offset);
        return;
    }
    m_star = false;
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

// Whether what follows is plain body text the tokenizer may decode straight
// into the run (Tokenizer::decodeText).
bool Reader::bodyTextFollows()
{
    if (m_overflow > 0 || m_skip > 0 || m_pendingHigh >= 0 || m_mbLen > 0)
        return false;
    const State &s = top();
    return s.dest == Dest::Text && !s.chars.hidden && !s.page->isMultiByte() && m_tok.textFollows();
}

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
    case Dest::FieldInst:
    case Dest::ListText:
    case Dest::StyleEntry:
        for (qsizetype i = 0; i < n; ++i)
            hexByte(uchar(p[i]), false);
        return;
    case Dest::FontTable:
        m_fonts.text(p, n, m_ansiPage);
        return;
    case Dest::ColorTable:
        m_colors.text(p, n);
        return;
    case Dest::Picture:
        m_picture.hexText(p, n);
        return;
    case Dest::ShapeName:
        if (m_shapeName.size() + n < 64)
            m_shapeName.append(p, n);
        return;
    case Dest::ListLevelText:
        // \leveltext: a length byte, then the template.
        for (qsizetype i = 0; i < n; ++i)
            m_lists.levelText(s.page->single(uchar(p[i])));
        return;
    case Dest::PnTextBefore:
    case Dest::PnTextAfter:
        for (qsizetype i = 0; i < n; ++i)
            pnText(s, pnPage(s)->single(uchar(p[i])));
        return;
    default:
        return;
    }
}

void Reader::hexByte(uchar b, bool bad)
{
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
    case Dest::ListText:
    case Dest::StyleEntry:   // a style's name
        break;
    case Dest::FontTable: {
        const char c = char(b);
        m_fonts.text(&c, 1, m_ansiPage);
        return;
    }
    case Dest::ListLevelText:
        // A byte below 9 marks a place of a number.
        m_lists.levelText(b < 0x20 ? QChar(b) : s.page->single(b));
        return;
    case Dest::ListLevelNumbers:
        m_lists.levelNumber(b);
        return;
    case Dest::PnTextBefore:
    case Dest::PnTextAfter:
        pnText(s, pnPage(s)->single(b));
        return;
    case Dest::Picture:
        m_picture.byte(b);   // a picture's data given as \'hh: the byte itself
        return;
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
                    append(seq);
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
            append(QStringView(pair, 2));
        } else {
            appendChar(QChar(QChar::ReplacementCharacter));
        }
        return;
    }
    appendChar(QChar(u));
}

void Reader::resolveHigh()
{
    if (m_pendingHigh < 0)
        return;
    m_pendingHigh = -1;
    appendChar(QChar(QChar::ReplacementCharacter));
}

// Body text is about to come in the group's format and place.
void Reader::prepareText(State &s)
{
    ++m_bodyTexts;
    if (!m_hidden.isEmpty())
        flush();   // the hidden run before this text goes in first
    if (m_textProps != s.chars)
        formatChanges();
    place(s.para.tableDepth());
}

// Where text of the current group goes: the builder's run (made ready for
// the group's format and place) or a field instruction; null for none.
QString *Reader::textTarget()
{
    State &s = top();
    if (s.dest == Dest::Text) {
        if (s.chars.hidden) {
            if (!m_hidden.isEmpty() && m_hiddenProps != s.chars)
                flush();
            if (m_hidden.isEmpty()) {
                m_hiddenProps = s.chars;
                m_hiddenDepth = s.para.tableDepth();
            }
            return &m_hidden;
        }
        prepareText(s);
        return &m_builder.text();
    }
    if (s.dest == Dest::ListText)
        return m_listText.size() < 64 ? &m_listText : nullptr;
    if (s.dest == Dest::StyleEntry)
        return m_styles.nameText();
    if (s.dest != Dest::FieldInst)
        return nullptr;
    if (m_instruction.isEmpty())
        m_instructionSize = s.chars.halfPoints;
    return &m_instruction;
}

void Reader::append(QStringView text)
{
    QString *out = textTarget();
    if (!out)
        return;
    if (m_pendingHigh >= 0) {
        out->append(QChar(QChar::ReplacementCharacter));
        m_pendingHigh = -1;
    }
    out->append(text);
}

void Reader::updatePage()
{
    State &s = top();
    // Double-byte text is in its own font's code page.
    const int font = s.script == 2 && s.chars.feFont >= 0 ? s.chars.feFont : s.chars.font;
    s.page = m_fonts.page(font >= 0 ? font : m_defaultFont, m_ansiPage);
}

const QTextCharFormat &Reader::charFormat(const CharProps &p)
{
    auto it = m_charFormats.constFind(p);
    if (it != m_charFormats.constEnd())
        return *it;
    if (m_charFormats.size() >= 4096)
        m_charFormats.clear();   // a file of ever new formats: keep the cache small
    QTextCharFormat f;
    if (p.charStyle >= 0 && m_styles.has(StyleSheet::Kind::Character, p.charStyle))
        f.setProperty(CharStyleProperty, p.charStyle);
    const QString family = m_fonts.name(p.font >= 0 ? p.font : m_defaultFont);
    // A font of its own for the double-byte text (a Far-East one: western
    // documents name one for every run): the second family, where the first
    // has no glyphs.
    const QString fe = p.feFont >= 0 && m_fonts.isDoubleByte(p.feFont) ? m_fonts.name(p.feFont) : QString();
    if (!fe.isEmpty() && fe != family)
        f.setFontFamilies(family.isEmpty() ? QStringList{fe} : QStringList{family, fe});
    else if (!family.isEmpty())
        f.setFontFamilies(QStringList{family});
    // Qt hashes a format's list of families by its type alone: formats that
    // differ only in their font would all fall in one bucket of the
    // document's format collection, and a file of many fonts would take
    // quadratic time to read.
    if (f.hasProperty(QTextFormat::FontFamilies))
        f.setProperty(FormatKeyProperty, int(qHash(f.fontFamilies().toStringList()) & 0x7fffffff));
    f.setFontPointSize(p.halfPoints / 2.0);
    if (p.bold)
        f.setFontWeight(QFont::Bold);
    if (p.italic)
        f.setFontItalic(true);
    if (p.underline != QTextCharFormat::NoUnderline) {
        f.setUnderlineStyle(QTextCharFormat::UnderlineStyle(p.underline & 0xff));
        if (p.underline >> 8)
            f.setProperty(UnderlineKindProperty, p.underline >> 8);
    }
    if (p.strike == 2)
        f.setProperty(DoubleStrikeProperty, true);
    if (p.strike)
        f.setFontStrikeOut(true);
    const QColor fg = m_colors.at(p.fg), bg = m_colors.at(p.bg);
    if (fg.isValid())
        f.setForeground(fg);
    if (bg.isValid())
        f.setBackground(bg);
    if (p.valign == 1)
        f.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    else if (p.valign == 2)
        f.setVerticalAlignment(QTextCharFormat::AlignSubScript);
    if (p.up != 0)
        f.setBaselineOffset(p.up * 100.0 / p.halfPoints);   // per cent of the font's size
    if (p.spacing != 0) {
        f.setFontLetterSpacingType(QFont::AbsoluteSpacing);
        f.setFontLetterSpacing(p.spacing / TwipsPerUnit);
    }
    if (p.scale != 100)
        f.setFontStretch(p.scale);
    if (p.caps & 1)
        f.setFontCapitalization(QFont::AllUppercase);
    else if (p.caps & 2)
        f.setFontCapitalization(QFont::SmallCaps);
    if (p.link >= 0 && p.link < m_links.size()) {
        f.setAnchor(true);
        f.setAnchorHref(m_links.at(p.link));
    }
    return *m_charFormats.insert(p, f);
}

void Reader::flush()
{
    if (!m_builder.text().isEmpty())
        m_builder.endRun(charFormat(m_textProps));
    if (!m_hidden.isEmpty()) {
        // Hidden text: kept, not shown; a run of its own, and like the
        // others only where the paragraph has room for one.
        if (m_builder.runs() < MaxRunsPerParagraph) {
            QTextCharFormat f = charFormat(m_hiddenProps);
            f.setObjectType(HiddenObject);
            f.setProperty(HiddenTextProperty, m_hidden);
            place(m_hiddenDepth);
            m_builder.insertObjectRun(f);
        }
        m_hidden.clear();
    }
    m_textProps = top().chars;
}

// The text's format is about to change: the run so far goes in, unless the
// paragraph has all the runs it may have.
void Reader::formatChanges()
{
    if (m_builder.runs() < MaxRunsPerParagraph)
        flush();
}

// ---------------------------------------------------------------- structure

void Reader::place(int depth)
{
    if (m_builder.isPlaced(depth))
        return;
    // A row about to start whose definition has not come, in a table whose
    // last row defined itself after its cells (its own definition is likely
    // to come after its cells too), or starting a table (the definition in
    // effect is another table's).
    if (depth >= 1 && !m_rowDefinedSinceRow
        && (m_builder.inTable() ? m_builder.startsRow() && m_lastRowDefinedLate : true))
        lookAheadRowDefinition();
    // A nested row's definition comes after its cells: the grid of a nested
    // table needs it before them. The levels below open first.
    const int level = qMin(depth, MaxTableDepth);
    if (level >= 2 && m_builder.startsNestedRow(level)) {
        if (m_builder.tables() < level)
            place(level - 1);
        m_builder.setNestedRowAhead(lookAheadNestedRow(level));
    }
    const QTextCharFormat run = charFormat(m_textProps);
    m_builder.place(depth, run, charFormat(top().chars));
}

// How a paragraph with these properties ends. The empty block after the
// last \par (`last`) is no list item of its own.
Paragraph Reader::paragraph(const ParaProps &p, bool last)
{
    Paragraph out;
    // Old-style numbering goes on across the items that follow each other
    // (an outline's across its levels) and starts again after them.
    const bool pnStarts =
        p.pn.kind != 0 && !(m_pnPrevious.kind == p.pn.kind && (p.pn.kind == 3 || m_pnPrevious == p.pn));
    m_pnPrevious = p.pn;
    // Most paragraphs are no list item: no list format is made for them.
    static const std::optional<ListItem> none;
    const std::optional<ListItem> &item = p.ls > 0 || p.pn.kind != 0 ? cachedListItem(p) : none;
    if (item && !(last && m_builder.isTrailingEmptyBlock()))
        out.list = item->format;
    out.format = blockFormat(p, out.list ? &*item : nullptr);
    out.mark = charFormat(top().chars);
    if (m_sectionStarts && !(last && m_builder.isTrailingEmptyBlock())) {
        m_sectionStarts = false;
        out.format.setProperty(SectionProperty, m_sections);
        out.format.setProperty(SectionRtfProperty, QByteArray("\\sectd") + m_sectionHeaders);
    }
    if (out.list) {
        if (pnStarts && item->def.id == PnId) {
            out.format.setProperty(ListRestartProperty, true);
            out.restart = true;
        }
        out.listId = item->def.id;
        out.level = item->def.level;
        if (item->def.unlisted) {
            // Labels of the file's own that do not count on from the last
            // one of their numbering and level start again.
            if (m_labelRuns.size() > 10000)
                m_labelRuns.clear();
            LabelRun &run = m_labelRuns[out.listId * MaxListLevel + out.level];
            if (run.levelText != item->def.levelText || (item->number >= 0 && item->number != run.next)) {
                out.format.setProperty(ListRestartProperty, true);
                out.restart = true;
            }
            run.levelText = item->def.levelText;
            run.next = item->number >= 0 ? item->number + 1 : -1;
        }
    }
    return out;
}

void Reader::labelFormat(const LabelChars &chars, ListLevelDef &def) const
{
    QTextCharFormat &f = def.labelFormat;
    f = QTextCharFormat();
    const QString family = chars.font >= 0 ? m_fonts.name(chars.font) : QString();
    bool symbol = false;
    QString shown = fromSymbolFont(def.levelText, family, &symbol);
    int symbolFont = chars.font;
    if (!symbol && chars.altFont >= 0) {
        // A symbol font named for one kind of text only (LibreOffice writes
        // a bullet's font as \\dbch\\af, with an \\f its table may lack).
        shown = fromSymbolFont(def.levelText, m_fonts.name(chars.altFont), &symbol);
        symbolFont = chars.altFont;
    }
    if (symbol) {
        // A bullet of a symbol font: shown without the font, written back in it.
        def.sourceText = def.levelText;
        def.sourceFont = m_fonts.name(symbolFont);
        def.sourceCharset = m_fonts.charsetOf(symbolFont);
        def.levelText = shown;
    } else if (!family.isEmpty()) {
        f.setFontFamilies(QStringList{family});
    }
    if (chars.halfPoints > 0)
        f.setFontPointSize(chars.halfPoints / 2.0);
    if (chars.bold >= 0)
        f.setFontWeight(chars.bold ? QFont::Bold : QFont::Normal);
    if (chars.italic >= 0)
        f.setFontItalic(chars.italic);
    const QColor color = m_colors.at(chars.color);
    if (color.isValid())
        f.setForeground(color);
}

// The list level of a paragraph: its \ls and \ilvl in the list table, else
// its old-style numbering.
std::optional<Reader::ListItem> Reader::listItem(const ParaProps &p)
{
    ListItem item;
    ListLevelDef &def = item.def;
    LabelChars chars;
    if (p.ls > 0) {
        const RtfListOverride *override = nullptr;
        const RtfList *list = m_lists.list(p.ls, &override);
        if (list && p.ilvl < list->levels.size()) {
            const RtfListLevel &level = override->level(*list, p.ilvl);
            def.levelText = levelTemplate(level, p.ilvl);
            if (def.levelText.isEmpty() && level.nfc == NoNumber)
                return std::nullopt;   // a level without a number or bullet
            def.numberFormats.clear();
            for (int l = 0; l < list->levels.size(); ++l) {
                const int restart = l < override->startAt.size() ? override->startAt.at(l) : 0;
                def.numberFormats.append(override->level(*list, l).nfc);
                def.starts.append(restart > 0 ? restart : override->level(*list, l).startAt);
                if (override->level(*list, l).noRestart && l < MaxListLevels)
                    def.noRestart |= 1 << l;
            }
            def.legal = level.legal;
            def.follow = level.follow;
            def.picture = m_lists.picture(level.picture);
            if (!def.picture.isEmpty())
                def.pictureImage = m_lists.pictureImage(level.picture);
            def.align = level.align;
            chars = level.chars;
            item.li = level.li;
            item.fi = level.fi;
            item.indents = level.indents;
            def.indents = level.indents;
            def.left = level.li / TwipsPerUnit;
            def.first = level.fi / TwipsPerUnit;
            def.id = m_lists.numbering(p.ls, *override);
            def.level = p.ilvl;
        } else if (p.pn.kind == 0) {
            // An \ls the list table does not define: the label the file
            // wrote beside it, else a bullet.
            // Ids below those of \listid numberings; labels of the file's own
            // count apart from bullets of the same \ls.
            def.id = std::max(1, p.ls % (1 << 20));
            if (labelLevel(m_listText, p.ilvl, def, &item.number)) {
                def.unlisted = true;
                def.id |= UnlistedIds;
            } else {
                def.levelText = QString(QChar(0x2022));
                def.numberFormats = QList<int>(MaxListLevels, Bullet);
                def.level = p.ilvl;
            }
        }
    }
    if (def.id == 0 && p.pn.kind != 0) {
        def.id = PnId;
        def.level = p.pn.kind == 3 ? p.pn.level - 1 : 0;
        def.levelText = pnTemplate(p.pn);
        if (p.pn.kind == 1 && def.levelText.isEmpty())
            def.levelText = QString(QChar(0x2022));
        def.numberFormats = QList<int>(MaxListLevels, Decimal);
        def.numberFormats[def.level] = p.pn.nfc;
        def.starts = QList<int>(MaxListLevels, 1);
        def.starts[def.level] = p.pn.start;
        if (p.pn.kind == 3) {
            if (p.pn.prev && def.level > 0 && p.pn.nfc != Bullet) {
                const PnLevel &above = m_pnLevels[def.level - 1];
                def.levelText.prepend(above.levelText);
                for (int l = 0; l < def.level; ++l) {
                    def.numberFormats[l] = m_pnLevels[l].nfc;
                    def.starts[l] = m_pnLevels[l].start;
                }
            }
            m_pnLevels[def.level] = {def.levelText, p.pn.nfc, p.pn.start};
        }
        chars = p.pn.chars;
    }
    if (def.id == 0)
        return std::nullopt;
    labelFormat(chars, def);
    def.apply(item.format);
    return item;
}

const std::optional<Reader::ListItem> &Reader::cachedListItem(const ParaProps &p)
{
    const RtfListOverride *override = nullptr;
    const RtfList *list = p.ls > 0 ? m_lists.list(p.ls, &override) : nullptr;
    const bool listed = list && p.ilvl < list->levels.size();
    // Each item with a label of the file's own is an item of its own.
    if (p.ls > 0 && !listed && p.pn.kind == 0 && !m_listText.isEmpty()) {
        m_textItem = listItem(p);
        return m_textItem;
    }
    // The list table decides, or else a bullet, unless old-style numbering stands in.
    if (p.ls > 0 && ((list && p.ilvl < list->levels.size()) || p.pn.kind == 0)) {
        const qint64 key = qint64(p.ls) << 4 | p.ilvl;
        auto it = m_listItems.find(key);
        if (it == m_listItems.end()) {
            if (m_listItems.size() > 10000)
                m_listItems.clear();
            it = m_listItems.insert(key, listItem(p));
        }
        return *it;
    }
    if (!(m_pnItem && m_pnItemProps == p.pn)) {
        m_pnItem = listItem(p);
        m_pnItemProps = p.pn;
    }
    return m_pnItem;
}

QTextBlockFormat Reader::blockFormat(const ParaProps &p, const ListItem *item)
{
    const bool inList = item;
    if (m_blockPropsValid && !inList && p.sameBlock(m_blockProps) && p.style == m_blockProps.style)
        return m_blockFormat;
    QTextBlockFormat f;
    // A style the sheet does not define is its default one, as readers show it.
    if (m_styles.has(StyleSheet::Kind::Paragraph, p.style))
        f.setProperty(ParagraphStyleProperty, p.style);
    else if (p.style >= 0 && m_styles.has(StyleSheet::Kind::Paragraph, 0))
        f.setProperty(ParagraphStyleProperty, 0);
    switch (p.align) {
    case 1: f.setAlignment(Qt::AlignRight); break;
    case 2: f.setAlignment(Qt::AlignHCenter); break;
    case 3: f.setAlignment(Qt::AlignJustify); break;
    default: break;
    }
    if (!inList) {
        if (p.li)
            f.setLeftMargin(p.li / TwipsPerUnit);
        if (p.fi)
            f.setTextIndent(p.fi / TwipsPerUnit);
    } else {
        // An item keeps its own indents (its level's where it gives none; a
        // left indent given as \lin alone leaves the first line the level's):
        // the label starts at the first-line indent, the text after it.
        const unsigned char given = p.indentsGiven;
        const bool some = p.li != 0 || p.fi != 0 || !item->indents;
        const bool ownLi = some || given != 0;
        const bool ownFi = p.fi != 0 || !item->indents || (given & (ParaProps::LiGiven | ParaProps::FiGiven))
            || (some && !(given & ParaProps::LinGiven));
        const qreal li = (ownLi ? p.li : item->li) / TwipsPerUnit;
        const qreal fi = (ownFi ? p.fi : item->fi) / TwipsPerUnit;
        if (li)
            f.setLeftMargin(li);
        f.setProperty(ListLabelIndentProperty, fi);
        if (!ownLi && !ownFi)
            f.setProperty(ListLevelIndentsProperty, true);
        f.setTextIndent(placeText(li, fi, 0, item->def.follow, p.tabs, DefaultTabStop, 0));
        f.setProperty(QTextFormat::ListStyle, int(QTextListFormat::ListStyleUndefined));
    }
    if (p.ri)
        f.setRightMargin(p.ri / TwipsPerUnit);
    if (p.sb)
        f.setTopMargin(p.sb / TwipsPerUnit);
    if (p.sa)
        f.setBottomMargin(p.sa / TwipsPerUnit);
    if (p.sl != 0) {
        if (p.lineMultiple && p.sl > 0)
            f.setLineHeight(p.sl * 100.0 / 240.0, QTextBlockFormat::ProportionalHeight);
        else if (p.sl > 0)
            f.setLineHeight(p.sl / TwipsPerUnit, QTextBlockFormat::MinimumHeight);
        else
            f.setLineHeight(-p.sl / TwipsPerUnit, QTextBlockFormat::FixedHeight);
    }
    if (!p.tabs.isEmpty())
        f.setTabPositions(p.tabs);
    if (p.pageBreakBefore)
        f.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    paragraphLook(p, f);
    if (!inList) {
        m_blockProps = p;
        m_blockPropsValid = true;
        m_blockFormat = f;
    }
    return f;
}

// The paragraph's shading and its border (see paraborders.h).
void Reader::paragraphLook(const ParaProps &p, QTextBlockFormat &f) const
{
    const QColor back = m_colors.at(p.cbpat);
    if (p.shading > 0) {
        const QColor pattern = m_colors.at(p.cfpat);
        f.setBackground(shadingColor(p.shading, pattern, back));
        f.setProperty(ParagraphShadingProperty, QVariantList{p.shading, pattern, back});
    } else if (back.isValid()) {
        f.setBackground(back);
    }
    ParagraphBorders borders;
    for (int i = 0; i < 4; ++i) {
        const ParaBorder &b = p.borders[i];
        if (b.style < 0 || b.style == QTextFrameFormat::BorderStyle_None)
            continue;
        BorderSide &side = borders.sides[i];
        side.present = true;
        side.width = b.width / TwipsPerUnit;
        side.style = b.style;
        side.color = m_colors.at(b.color);
        side.space = b.space / TwipsPerUnit;
    }
    if (borders.any())
        f.setProperty(ParagraphBordersProperty, borderProperty(borders));
}

// Gives the current block its paragraph format and list, from the state
// that holds when the paragraph ends.
void Reader::finishBlock(bool last)
{
    if (!m_builder.inTable())
        m_sectionHasParagraph = true;
    m_builder.endParagraph(paragraph(m_heldPara ? *m_heldPara : top().para, last));
    m_heldPara.reset();
    m_pageBreaks = 0;
    m_listText.clear();
}

void Reader::startBlock()
{
    m_builder.startParagraph(charFormat(top().chars));
}

void Reader::paragraphEnd()
{
    resolveHigh();
    flush();
    place(top().para.tableDepth());
    finishBlock();
    startBlock();
}

void Reader::pageBreak()
{
    flush();
    place(top().para.tableDepth());
    // In a paragraph with no text, the first break waits for the next
    // paragraph with text (and where one waits from a paragraph before, this
    // one starts that page); each further break ends the paragraph so far,
    // and the next starts a page, as LibreOffice reads them.
    const int breaks = m_pageBreaks;
    if (m_builder.blockHasText() || breaks > 0) {
        finishBlock();
        startBlock();
        m_builder.breakPageBeforeNext();
    } else {
        if (m_builder.pageBreakPending())
            m_builder.breakPageHere();
        m_builder.breakPageInEmpty();
    }
    m_pageBreaks = breaks + 1;
}

void Reader::cellEnd(bool nested)
{
    resolveHigh();
    // A cell mark in no table (no \intbl, no row defined, none open) ends
    // nothing: its text runs on, as LibreOffice reads it.
    if (!nested && top().para.tableDepth() == 0 && !m_builder.inTable() && !m_builder.rowPending())
        return;
    if (!nested && m_builder.text().isEmpty() && m_builder.cellIsEmptyAndShared()) {
        m_builder.endCell();
        return;
    }
    flush();
    place(nested ? qMax(2, top().para.tableDepth()) : 1);
    // A cell's last mark is written with no \par, so with no link round it.
    const int link = top().chars.link;
    top().chars.link = -1;
    finishBlock();
    top().chars.link = link;
    m_builder.endCell();
}

void Reader::rowEnd(bool nested)
{
    flush();
    m_builder.endRow(nested);
    if (!nested) {
        m_lastRowDefinedLate = m_rowDefinedLate;
        m_rowDefinedLate = false;
        m_rowDefinedSinceRow = false;
    }
}

// The rows of the table being read that are sure to follow (rtf::rowsAhead),
// the one the place is in included; none where groups beyond the depth
// limit have made the stack and the braces part.
int Reader::tableRowsAhead(int most) const
{
    if (m_overflow > 0)
        return 0;
    std::vector<TableState> groups;
    groups.reserve(m_stack.size());
    for (const State &s : m_stack)
        groups.push_back({s.para.inTable, s.para.itap});
    return rowsAhead(m_input.sliced(m_tok.position()), std::move(groups), most);
}

// Reads ahead to the row's \row for a definition of the row (its last
// \trowd there, outside destinations) and makes it the row definition; the
// reader's place in the input does not move. False where there is none.
bool Reader::lookAheadRowDefinition()
{
    const qsizetype from = m_tok.position();
    RowDef &def = m_builder.rowDefinition(false);
    if (const std::optional<bool> known = m_ahead.recall(from, def))
        return *known;
    Tokenizer ahead(m_input.sliced(from));
    const RowDef kept = def;
    qsizetype trowdAt = -1;
    int cells = 0;
    int depth = 0;
    int skipDepth = INT_MIN;   // inside a destination group: its depth
    for (Token t = ahead.next(); t.kind != Token::End; t = ahead.next()) {
        if (t.kind == Token::Open) {
            ++depth;
            bool nestProps = false;
            // A destination is no part of the row.
            if (skipDepth == INT_MIN && opensDestination(ahead, nestProps))
                skipDepth = depth;
            continue;
        }
        if (t.kind == Token::Close) {
            if (skipDepth == depth)
                skipDepth = INT_MIN;
            --depth;   // below 0 where the row goes on after the group it started in
            continue;
        }
        if (t.kind != Token::Word || skipDepth != INT_MIN)
            continue;
        const ControlWord &w = lookup(t);
        if (w.id == W::row)
            break;
        if (w.id == W::cell)
            ++cells;
        if (w.id == W::trowd) {
            def.clear();
            trowdAt = from + t.offset;
        } else if (trowdAt >= 0 && w.group == Group::Table && w.id != W::nestrow) {
            tableWord(w, w.value(t.hasParam, t.param));
        }
    }
    return m_ahead.settle(from, from + ahead.position(), trowdAt, cells, def, kept);
}

// Reads ahead to the \nestrow that ends the row of the nested table at
// `depth` (the first one at that level of \itap) for the row's definition
// there (its last \trowd in a {\*\nesttableprops} at that level) and makes
// it the nested row definition; the reader's place does not move. False
// where there is none, or where it has fewer cells than the row.
bool Reader::lookAheadNestedRow(int depth)
{
    const qsizetype from = m_tok.position();
    RowDef &def = m_builder.rowDefinition(true);
    LookAhead &last = m_nestAhead[depth];
    if (const std::optional<bool> known = last.recall(from, def))
        return *known;
    Tokenizer ahead(m_input.sliced(from));
    const RowDef kept = def;
    const bool inNestProps = m_inNestProps;
    qsizetype trowdAt = -1;
    int cells = 0;
    // The paragraph's table level per open group; inside a destination,
    // its depth; inside a \nesttableprops of this row's level, its depth.
    struct Level {
        int itap;
        bool inTable;
    };
    std::vector<Level> levels{{top().para.itap, top().para.inTable}};
    int skipDepth = INT_MIN, propsDepth = INT_MIN;
    auto levelNow = [&] {
        const Level &l = levels.back();
        return qMin(MaxTableDepth, l.itap > 0 ? l.itap : (l.inTable && l.itap < 0 ? 1 : 0));
    };
    for (Token t = ahead.next(); t.kind != Token::End; t = ahead.next()) {
        if (t.kind == Token::Open) {
            levels.push_back(levels.back());
            const int depthNow = int(levels.size());
            bool props = false;
            if (skipDepth == INT_MIN && propsDepth == INT_MIN && opensDestination(ahead, props)) {
                if (!props)
                    skipDepth = depthNow;
                else if (levelNow() == depth)
                    propsDepth = depthNow;
            }
            continue;
        }
        if (t.kind == Token::Close) {
            if (skipDepth == int(levels.size()))
                skipDepth = INT_MIN;
            if (propsDepth == int(levels.size()))
                propsDepth = INT_MIN;
            if (levels.size() > 1)
                levels.pop_back();
            continue;
        }
        if (t.kind != Token::Word || skipDepth != INT_MIN)
            continue;
        const ControlWord &w = lookup(t);
        if (w.id == W::row)
            break;   // the table around it ends
        if (w.id == W::nestrow) {
            if (levelNow() <= depth)
                break;
            continue;
        }
        switch (w.id) {
        case W::pard: levels.back() = {-1, false}; continue;
        case W::intbl: levels.back().inTable = true; continue;
        case W::itap: levels.back().itap = qBound(0, w.value(t.hasParam, t.param), 1000); continue;
        case W::nestcell:
            if (levelNow() == depth)
                ++cells;
            continue;
        default: break;
        }
        if (propsDepth == INT_MIN || w.group != Group::Table)
            continue;
        m_inNestProps = true;
        if (w.id == W::trowd) {
            def.clear();
            trowdAt = from + t.offset;
        } else if (trowdAt >= 0) {
            tableWord(w, w.value(t.hasParam, t.param));
        }
    }
    m_inNestProps = inNestProps;
    return last.settle(from, from + ahead.position(), trowdAt, cells, def, kept);
}

// ---------------------------------------------------------------- kept as RTF

void Reader::keep(const State &closed, QByteArrayView bytes)
{
    switch (closed.kept) {
    case Kept::Document:
        m_keptDocument += bytes;
        return;
    case Kept::HeaderFooter:
        // A later section's go with its first paragraph.
        if (m_sections > 0) {
            m_sectionHeaders += bytes;
            return;
        }
        // One of each kind: the first section's.
        if (!m_headerKinds.contains(closed.keptWord)) {
            m_headerKinds.append(closed.keptWord);
            m_keptHeaders += bytes;
        }
        return;
    case Kept::NotePart:
        m_noteParts += bytes;
        return;
    case Kept::Footnote: {
        // An automatic number is the reference's too: written before the note.
        QByteArray rtf;
        if (bytes.toByteArray().contains("\\chftn"))
            rtf = "{\\super\\chftn}";
        rtf += bytes;
        insertNote(closed, rtf, bytes);
        return;
    }
    case Kept::Annotation: {
        QByteArray rtf = m_noteParts + "\\chatn";
        rtf += bytes;
        m_noteParts.clear();
        insertNote(closed, rtf, bytes);
        return;
    }
    case Kept::None:
        return;
    }
}

// A note is one object character where its reference was, in the format of
// the text around it.
void Reader::insertNote(const State &closed, const QByteArray &rtf, QByteArrayView group)
{
    QTextCharFormat f = charFormat(closed.chars);
    f.setObjectType(NoteObject);
    f.setProperty(NoteRtfProperty, rtf);
    f.setProperty(FormatKeyProperty, int((f.intProperty(FormatKeyProperty) ^ qHash(rtf)) & 0x7fffffff));
    f.setProperty(NoteTextProperty, noteText(group));
    flush();
    place(closed.para.tableDepth());
    m_builder.insertObject(f);
}

// A SYMBOL field whose result gave no text: the character it stands for,
// in the field's font and size, as a run of its own that keeps the field.
void Reader::symbolFieldEnd(const State &field)
{
    const SymbolField symbol = symbolField(m_symbolInstruction, m_ansiNumber);
    if (!symbol.ok || field.chars.hidden || m_builder.runs() >= MaxRunsPerParagraph)
        return;
    flush();
    place(field.para.tableDepth());
    QTextCharFormat f = charFormat(field.chars);
    if (!symbol.font.isEmpty())
        f.setFontFamilies(QStringList{symbol.font});
    // The size of the text around it is the one its instruction is in.
    if (symbol.points > 0 && symbol.points * 2 != m_symbolSize) {
        f.setProperty(SymbolFieldTextSizeProperty, m_symbolSize / 2.0);
        f.setFontPointSize(symbol.points);
    }
    f.setProperty(SymbolFieldProperty, m_symbolInstruction);
    m_builder.text() = symbol.text;
    m_builder.endRun(f);
}

// \chpgn: one object character in the format of the text around it.
void Reader::pageNumber(const State &s)
{
    if (s.chars.hidden || m_builder.runs() >= MaxRunsPerParagraph)
        return;
    flush();
    place(s.para.tableDepth());
    QTextCharFormat f = charFormat(s.chars);
    f.setObjectType(PageNumberObject);
    m_builder.insertObjectRun(f);
}

void Reader::keepPageWord(const Token &t)
{
    const QByteArrayView name(t.data, t.size);
    if (!isPageSetupWord(name) || m_pageWords.contains(name))
        return;
    m_pageWords.append(name.toByteArray());
    m_pageSetup += '\\';
    m_pageSetup += name;
    if (t.hasParam)
        m_pageSetup += QByteArray::number(t.param);
    m_builder.setTextWidth(textWidthTwips(m_pageSetup));
}

void Reader::pictureEnd(const State &s)
{
    if (s.chars.hidden)
        return;
    // A shape's picture is shown at the shape's size.
    if (s.dest == Dest::Picture && m_shapeExtent[2] > m_shapeExtent[0] && m_shapeExtent[3] > m_shapeExtent[1] && inShape())
        m_picture.setFrame(m_shapeExtent[2] - m_shapeExtent[0], m_shapeExtent[3] - m_shapeExtent[1]);
    PictureReader::Picture picture = m_picture.take();
    // The picture takes the character format of its group (size, link...).
    QTextImageFormat f;
    f.merge(charFormat(s.chars));
    f.merge(picture.format);
    if (top().start == m_shppictStart) {
        f.setProperty(PictureWrapProperty, QByteArray("shppict"));
        m_shppictShown = true;
    } else if (top().dest == Dest::NonShpPict) {
        f.setProperty(PictureWrapProperty, QByteArray("nonshppict"));
    }
    m_shapePicture = true;
    m_shapeShown = true;
    m_shapePibShown = m_shapePibShown || inShape();
    // The first picture of an object's \result is what the object looks like.
    if (m_objectDepth > 0 && !m_objectShown && m_resultStart > m_objectStart && m_objectStart > 0) {
        m_objectShown = true;
        const QByteArray object = objectRtf(m_input.sliced(m_objectStart, m_resultStart - m_objectStart));
        if (!object.isEmpty())
            f.setProperty(PictureObjectProperty, object);
    }
    // Insert it as a run of its own, in the group's context.
    flush();
    place(s.para.tableDepth());
    m_builder.insertImage(picture.image, f);
}

// True where only blanks stand between the last {\*\shppict} that showed
// its picture and `start`.
bool Reader::besideShppict(qsizetype start) const
{
    if (m_shppictEnd < 0 || m_shppictEnd > start || start > m_input.size())
        return false;
    const QByteArrayView between = m_input.sliced(m_shppictEnd, start - m_shppictEnd);
    return std::all_of(between.begin(), between.end(), [](char c) { return c == ' ' || c == '\r' || c == '\n' || c == '\t'; });
}

// The end of a group that holds a picture's destination: a {\nonshppict}
// beside a {\*\shppict} goes with its picture, as the file wrote it.
void Reader::pictureDestinationEnd(const State &closed, qsizetype end)
{
    if (closed.start == m_shppictStart) {
        m_shppictEnd = m_shppictShown && end < m_input.size() ? end + 1 : -1;
        m_shppictStart = -1;
    } else if (closed.start == m_twinStart) {
        if (end >= closed.start && end < m_input.size())
            m_builder.setLastImageProperty(PictureTwinProperty, m_input.sliced(closed.start, end + 1 - closed.start).toByteArray());
        m_twinStart = -1;
    }
}

// A kept group as it reads the same in any document (kept.h): its fonts by
// their names, its colours by their values, the styles the sheet defines as
// they are (the style sheet is written back with their numbers); section and
// table styles and lists go.
QByteArray Reader::portable(QByteArrayView group, int font, int uc)
{
    return portableGroup(
        group, font, uc, [this](int f) { return m_fonts.page(f, m_ansiPage); },
        [this](QByteArrayView word, int param) -> int {
            if (isFontReference(word)) {
                const QString name = m_fonts.name(param);
                if (name.isEmpty())
                    return -1;
                if (!m_keptFontSet.contains(name)) {
                    m_keptFontSet.insert(name);
                    m_keptFonts.append(name);
                }
                return keptFontParam(name);
            }
            if (isColourReference(word)) {
                const QColor c = m_colors.at(param);
                return c.isValid() ? keptColourParam(c.rgb()) : 0;
            }
            if (word == QByteArrayView("s"))
                return m_styles.has(StyleSheet::Kind::Paragraph, param) ? param : -1;
            if (word == QByteArrayView("cs"))
                return m_styles.has(StyleSheet::Kind::Character, param) ? param : -1;
            return -1;
        });
}

// An object's RTF before its \result (whole groups, the object's own left
// open), as it reads the same in any document; none where it holds binary data.
QByteArray Reader::objectRtf(QByteArrayView head)
{
    if (head.contains(QByteArrayView("\\bin")))
        return QByteArray();
    const State &outer = m_stack.at(m_objectDepth - 2);
    return portable(head, outer.chars.font < 0 ? m_defaultFont : outer.chars.font, outer.uc);
}

// A picture shape whose picture property is empty (a frame with no picture
// in it): a placeholder of the shape's size, keeping the shape.
void Reader::emptyPictureFrame(const State &shape, QByteArrayView group)
{
    const int w = m_shapeExtent[2] - m_shapeExtent[0], h = m_shapeExtent[3] - m_shapeExtent[1];
    if (shape.chars.hidden || w <= 0 || h <= 0 || group.contains(QByteArrayView("\\bin")))
        return;
    PictureReader frame;
    frame.begin();
    frame.setFrame(w, h);
    PictureReader::Picture picture = frame.take();
    QTextImageFormat f;
    f.merge(charFormat(shape.chars));
    f.merge(picture.format);
    f.setProperty(PictureShapeProperty, portable(group, shape.chars.font < 0 ? m_defaultFont : shape.chars.font, shape.uc));
    flush();
    place(shape.para.tableDepth());
    m_builder.insertImage(picture.image, f);
}

// A shape that showed its picture and nothing else: the picture keeps the
// shape, which a save writes back whole (its text box, its result and the
// pictures in them included), where nothing came after the picture.
void Reader::pictureShape(const State &shape, QByteArrayView group)
{
    if (group.contains(QByteArrayView("\\bin")))
        return;
    m_builder.setLastImageProperty(PictureShapeProperty,
                                   portable(group, shape.chars.font < 0 ? m_defaultFont : shape.chars.font, shape.uc));
}

void Reader::endDocument()
{
    if (m_ended)
        return;
    m_ended = true;
    resolveHigh();
    flush();
    // The last paragraph's mark is written with no \par, so with no link
    // round it: a link left open at the end (a field cut off) is not its.
    top().chars.link = -1;
    // An empty paragraph after the last row is the block after the table,
    // not the last cell's (one with text is where its text went).
    if (!m_builder.isPlaced(top().para.tableDepth()))
        m_builder.closeTables();
    finishBlock(true);
    m_builder.closeTables();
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
