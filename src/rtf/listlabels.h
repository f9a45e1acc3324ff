// List labels: how a document says what the label of a list item is, and the
// functions that compute it. The reader fills these properties, the writer
// writes them back, and the editor's layout and printing draw the labels
// from them, so any label RTF can describe ("1.1.", "a)", "(iv)", "§ 3"...)
// shows, which Qt's own list format cannot hold.
//
// The model: one QTextList per level of a numbering, its QTextListFormat
// carrying the level's definition. Lists with the same ListIdProperty count
// together across levels, whatever paragraphs lie between their items: an
// item at level k counts one on at that level and starts every deeper level
// again (but those ListNoRestartProperty names). A list without ListIdProperty is an ordinary Qt list (bullets and
// numbers the editor makes itself) and is drawn as Qt draws it.
//
// The item's own block format holds its indents: leftMargin is where its
// text lines start (\li), ListLabelIndentProperty where its label starts,
// relative to leftMargin (\fi); textIndent is where the first line's text
// starts after the label, as laid out where the label is not measured (Qt's
// own layout); layouts that measure the label set it from placeLabel(). The
// item's block format sets QTextFormat::ListStyle to ListStyleUndefined, so
// that Qt's own layout draws no marker of its own; QTextListFormat::style()
// keeps the nearest Qt style for those that read only that (HTML export).
#pragma once

#include <QHash>
#include <QImage>
#include <QList>
#include <QString>
#include <QTextCharFormat>
#include <QTextFormat>
#include <QTextOption>
#include <vector>

class QTextBlock;
class QTextDocument;
class QTextListFormat;

namespace rtf {

// On QTextListFormat:
constexpr int ListIdProperty = QTextFormat::UserProperty + 0x110;          // int > 0: the numbering (an \ls)
constexpr int ListLevelProperty = QTextFormat::UserProperty + 0x111;       // int 0..8: the list's level
constexpr int ListLevelTextProperty = QTextFormat::UserProperty + 0x112;   // QString: the label template
constexpr int ListNumberFormatsProperty = QTextFormat::UserProperty + 0x113; // QList<int>: NumberFormat per level
constexpr int ListStartsProperty = QTextFormat::UserProperty + 0x114;      // QList<int>: first number per level
constexpr int ListFollowProperty = QTextFormat::UserProperty + 0x115;      // int Follow: after the label
constexpr int ListLabelFormatProperty = QTextFormat::UserProperty + 0x116; // QTextCharFormat: the level's own
// The label as the file wrote it, where it was in a symbol font whose
// characters the template shows as the Unicode ones they look like: the
// template in the font's own characters, the font's name and \fcharset.
// The writer writes these back while the template is still what they show.
constexpr int ListSourceTextProperty = QTextFormat::UserProperty + 0x11a;    // QString
constexpr int ListSourceFontProperty = QTextFormat::UserProperty + 0x11b;    // QString
constexpr int ListSourceCharsetProperty = QTextFormat::UserProperty + 0x11c; // int, -1 none given
// The items' \ls named no list of the file's list table and their labels
// are the ones the file wrote beside them (\listtext): the writer names no
// list for them either, so that other readers see what they saw before.
constexpr int ListUnlistedProperty = QTextFormat::UserProperty + 0x11d;    // bool
// A picture bullet: the picture as the file's \listpicture held it (its
// {\pict ...} group); the template is what shows where pictures do not.
constexpr int ListPictureProperty = QTextFormat::UserProperty + 0x11e;     // QByteArray
constexpr int ListPictureImageProperty = QTextFormat::UserProperty + 0x120; // QImage: the picture as it shows
// How the label sits at its indent: \leveljc (0 from it, 1 centred on it,
// 2 ending at it).
constexpr int ListAlignProperty = QTextFormat::UserProperty + 0x11f;       // int
// The level's own indents as the list table gave them (\li, \fi), in
// points; absent where it gave none. Other readers lay out the items that
// give no indents of their own from these, and weigh the items' own against
// them, so they are written back as read, not as the first item has them.
constexpr int ListLevelLeftProperty = QTextFormat::UserProperty + 0x121;   // qreal
constexpr int ListLevelFirstProperty = QTextFormat::UserProperty + 0x122;  // qreal
// Legal numbering (\levellegal): the level's label shows every level's
// number in Arabic digits, whatever their own number formats.
constexpr int ListLegalProperty = QTextFormat::UserProperty + 0x125;       // bool
// The levels of the numbering that do not start again after an item of a
// higher level (\levelnorestart): a bit per level, from level 0; on every
// level's format, since an item decides for the levels below it.
constexpr int ListNoRestartProperty = QTextFormat::UserProperty + 0x126;   // int
// On an item's QTextBlockFormat:
constexpr int ListLabelIndentProperty = QTextFormat::UserProperty + 0x124; // qreal: label start - leftMargin
constexpr int ListRestartProperty = QTextFormat::UserProperty + 0x119;     // bool: its numbering starts again
                                                                          // here (the first of its QTextList)
// The item gave no indents of its own: those of its block format are its
// level's, and are written as the level's only.
constexpr int ListLevelIndentsProperty = QTextFormat::UserProperty + 0x123; // bool

constexpr int MaxListLevels = 9;

// How a level shows its number: RTF's \levelnfc codes.
enum NumberFormat {
    Decimal = 0,
    UpperRoman = 1,
    LowerRoman = 2,
    UpperLetter = 3,
    LowerLetter = 4,
    Ordinal = 5,            // 1st, 2nd...
    DecimalZero = 22,       // 01, 02...
    Bullet = 23,            // no number: the template is the label
    NoNumber = 255,
};

// What follows the label before the item's text: RTF's \levelfollow codes.
enum Follow { FollowTab = 0, FollowSpace = 1, FollowNothing = 2 };

// One level of a numbering, as the properties above hold it. The template
// is the label's text, in which %1 ... %9 stand for the current numbers of
// levels 1 ... 9 (each in its own level's number format) and %% for a
// percent sign: "%1.%2." gives "2.3.", "(%3)" gives "(iv)".
struct ListLevelDef {
    int id = 0;
    int level = 0;
    QString levelText = QStringLiteral("%1.");
    QList<int> numberFormats;   // per level, MaxListLevels entries (missing: Decimal)
    QList<int> starts;          // per level (missing: 1)
    int follow = FollowTab;
    QTextCharFormat labelFormat;   // font, size, weight, colour the level gives its label
    QString sourceText;            // the template as read in a symbol font (empty: none)
    QString sourceFont;
    int sourceCharset = -1;
    bool unlisted = false;         // ListUnlistedProperty
    QByteArray picture;            // ListPictureProperty
    QImage pictureImage;           // ListPictureImageProperty
    int align = 0;                 // ListAlignProperty
    bool indents = false;          // ListLevelLeftProperty and ListLevelFirstProperty given
    qreal left = 0, first = 0;     // points
    bool legal = false;            // ListLegalProperty
    int noRestart = 0;             // ListNoRestartProperty

    // Writes the level into `format` (and its nearest Qt style and no Qt indent).
    void apply(QTextListFormat &format) const;
    // The level a list format holds; id 0 where it holds none.
    static ListLevelDef from(const QTextListFormat &format);
};

// The nearest Qt list style for a number format (and a bullet's character).
int qtListStyle(int numberFormat, QChar bullet = QChar());

// `number` written in `format`: 4 -> "4", "iv", "D", "d", "04"...
QString formatNumber(int number, int format);

// The template's text with the numbers filled in; `numbers` per level from
// level 1; `formats` per level.
QString expandLevelText(const QString &levelText, const QList<int> &numbers, const QList<int> &formats);

// The label of every list item of a document, computed in one pass from the
// start as far as asked for and kept until invalidated. The counters are
// kept every few hundred blocks, so that an edit costs a count from the
// last such point before it, not from the start. Labels of items of Qt's
// own lists (no ListIdProperty) are empty here: Qt's markers show them.
class ListNumbering {
public:
    explicit ListNumbering(const QTextDocument *doc) : m_doc(doc) {}

    // The label text of `block`; empty where it is no item of a numbering.
    QString label(const QTextBlock &block);
    // Forgets the labels from block number `from` on: the blocks or formats
    // changed there.
    void invalidate(int from = 0);

private:
    struct Counter {
        int id = 0;
        int numbers[MaxListLevels];
        bool counted[MaxListLevels];
    };
    struct Checkpoint {
        int block;                      // the counters before this block
        std::vector<Counter> counters;
    };
    void advanceTo(int blockNumber);
    Counter *counter(int id, bool make);

    // Counters are kept every 256 blocks, or every as many blocks as there
    // are counters (a document of thousands of numberings), whichever is
    // more: memory stays linear in the blocks.
    static constexpr int CheckpointBlocks = 256;
    const QTextDocument *m_doc;
    std::vector<int> m_labels;                     // per block counted: its label in m_pool, 0 none
    std::vector<QString> m_pool{QString()};        // the labels, each once
    QHash<QString, int> m_poolIndex;
    std::vector<Counter> m_counters;               // after the blocks counted
    QHash<int, int> m_counterIndex;                // id -> its place in m_counters
    std::vector<Checkpoint> m_checkpoints;         // in block order
};

// True where `block` is an item of a numbering (a list with ListIdProperty).
bool isNumberedItem(const QTextBlock &block);

// The label's character format: the item's first character's format with
// the level's own label format over it (not the format of whatever came
// before the item, which QTextBlock::charFormat() is).
QTextCharFormat labelCharFormat(const QTextBlock &block);

// Where a label of `labelWidth` starting at `labelIndent` puts the item's
// text, both relative to the block's left margin `leftMargin` (points from
// the frame's left edge, as tab positions are): after a tab at the next tab
// stop (the hanging indent counts as one), after a space or directly.
qreal placeText(qreal leftMargin, qreal labelIndent, qreal labelWidth, int follow,
                const QList<QTextOption::Tab> &tabs, qreal defaultTabStop, qreal spaceWidth);

} // namespace rtf
