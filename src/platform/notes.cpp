#include "platform/notes.h"

#include "rtf/rtf.h"

#include <QHash>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>

#include <algorithm>
#include <cctype>

namespace platform {
namespace {

// A label made of one character repeated (aa, ††) grows with the number; past
// this many the number is written in Arabic numerals instead.
constexpr int MaxRepeats = 8;

// True where `rtf` holds the control word `word` (not one it begins).
bool hasWord(const QByteArray &rtf, QByteArrayView word)
{
    for (qsizetype at = rtf.indexOf(word); at >= 0; at = rtf.indexOf(word, at + 1)) {
        const qsizetype end = at + word.size();
        if (end >= rtf.size() || !std::isalpha(uchar(rtf[end])))
            return true;
    }
    return false;
}

// The words of the document's page set-up, each with its parameter ("" where
// it has none): where the reader keeps the numbering of the notes.
QHash<QByteArray, QByteArray> documentWords(const QTextDocument &doc)
{
    QHash<QByteArray, QByteArray> words;
    const QByteArray setup = doc.rootFrame()->frameFormat().property(rtf::PageSetupProperty).toByteArray();
    qsizetype at = 0;
    while ((at = setup.indexOf('\\', at)) >= 0) {
        qsizetype end = ++at;
        while (end < setup.size() && std::isalpha(uchar(setup[end])))
            ++end;
        const QByteArray name = setup.mid(at, end - at);
        at = end;
        while (end < setup.size() && (std::isdigit(uchar(setup[end])) || (end == at && setup[end] == '-')))
            ++end;
        words.insert(name, setup.mid(at, end - at));
        at = end;
    }
    return words;
}

struct Numbering {
    QByteArray style;   // the style word without its kind's prefix: "ar", "rlc" ...
    qint64 next;
};

Numbering numbering(const QHash<QByteArray, QByteArray> &words, const char *prefix, const char *fallback,
                    const char *start)
{
    Numbering n{fallback, 1};
    for (const char *style : {"ar", "alc", "auc", "rlc", "ruc", "chi"})
        if (words.contains(QByteArray(prefix) + style))
            n.style = style;
    if (const auto it = words.find(start); it != words.end() && !it->isEmpty())
        n.next = it->toLongLong();
    return n;
}

QString repeated(QString one, qint64 times, qint64 number)
{
    return times > MaxRepeats ? QString::number(number) : one.repeated(int(times));
}

QString roman(qint64 number, bool upper)
{
    if (number <= 0 || number >= 4000)
        return QString::number(number);
    static const struct {
        int value;
        const char *text;
    } digits[] = {{1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"}, {90, "xc"}, {50, "l"},
                  {40, "xl"}, {10, "x"}, {9, "ix"}, {5, "v"}, {4, "iv"}, {1, "i"}};
    QString out;
    for (const auto &d : digits)
        for (; number >= d.value; number -= d.value)
            out += QLatin1String(d.text);
    return upper ? out.toUpper() : out;
}

// The note marks of one document, worked out when first asked for after a
// change to it.
class MarkCache : public QObject {
    Q_OBJECT
public:
    explicit MarkCache(QTextDocument *doc) : QObject(doc)
    {
        connect(doc, &QTextDocument::contentsChange, this, [this] { m_valid = false; });
    }

    QString markAt(const QTextDocument &doc, int position)
    {
        if (!m_valid) {
            m_marks.clear();
            for (const NoteMark &note : noteMarks(doc))
                m_marks.insert(note.position, note.mark);
            m_valid = true;
        }
        return m_marks.value(position, QStringLiteral("*"));
    }

private:
    QHash<int, QString> m_marks;
    bool m_valid = false;
};

} // namespace

QString noteLabel(qint64 number, const QByteArray &style)
{
    const QByteArray kind = style.startsWith("aftnn") ? style.mid(5) : style.startsWith("ftnn") ? style.mid(4) : style;
    if (number <= 0 || kind == "ar")
        return QString::number(number);
    if (kind == "alc" || kind == "auc") {
        const QChar letter(char16_t((kind == "alc" ? 'a' : 'A') + (number - 1) % 26));
        return repeated(QString(letter), (number - 1) / 26 + 1, number);
    }
    if (kind == "rlc" || kind == "ruc")
        return roman(number, kind == "ruc");
    if (kind == "chi") {
        static const char16_t symbols[] = {u'*', u'\u2020', u'\u2021', u'\u00a7'};
        return repeated(QString(QChar(symbols[(number - 1) % 4])), (number - 1) / 4 + 1, number);
    }
    return QString::number(number);
}

QList<NoteMark> noteMarks(const QTextDocument &doc)
{
    const QHash<QByteArray, QByteArray> words = documentWords(doc);
    Numbering footnotes = numbering(words, "ftnn", "ar", "ftnstart");
    Numbering endnotes = numbering(words, "aftnn", "rlc", "aftnstart");
    QList<NoteMark> out;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            if (format.objectType() != rtf::NoteObject)
                continue;
            const QByteArray rtf = format.property(rtf::NoteRtfProperty).toByteArray();
            NoteMark note{fragment.position(), hasWord(rtf, "\\footnote"), QStringLiteral("*"),
                          format.stringProperty(rtf::NoteTextProperty)};
            if (note.printed) {
                Numbering &kind = hasWord(rtf, "\\ftnalt") ? endnotes : footnotes;
                note.mark = hasWord(rtf, "\\chftn") ? noteLabel(kind.next++, kind.style) : QString();
            }
            // One object character a fragment, whatever a fragment holds.
            for (int i = 0; i < fragment.length(); ++i) {
                out.append(note);
                note.position++;
            }
        }
    }
    return out;
}

QString noteMarkAt(const QTextDocument *doc, int position)
{
    auto *cache = doc->findChild<MarkCache *>(QString(), Qt::FindDirectChildrenOnly);
    if (!cache) {
        // A document tells of its changes only once it has a layout.
        doc->documentLayout();
        cache = new MarkCache(const_cast<QTextDocument *>(doc));
    }
    return cache->markAt(*doc, position);
}

void appendNotes(QTextDocument &doc)
{
    const QList<NoteMark> notes = noteMarks(doc);
    if (std::none_of(notes.begin(), notes.end(), [](const NoteMark &n) { return n.printed; }))
        return;
    QTextCursor cursor(&doc);
    cursor.movePosition(QTextCursor::End);
    QTextBlockFormat rule;
    rule.setProperty(QTextFormat::BlockTrailingHorizontalRulerWidth,
                     QTextLength(QTextLength::PercentageLength, 33));
    rule.setTopMargin(12);
    cursor.insertBlock(rule, QTextCharFormat());
    for (const NoteMark &note : notes) {
        if (!note.printed)
            continue;
        // In the font of the text around the reference.
        QTextCursor reference(&doc);
        reference.setPosition(note.position + 1);
        QTextCharFormat text;
        text.setFont(reference.charFormat().font());
        QTextCharFormat raised = text;
        raised.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
        cursor.insertBlock(QTextBlockFormat(), text);
        if (!note.mark.isEmpty()) {
            cursor.insertText(note.mark, raised);
            cursor.insertText(QStringLiteral(" "), text);
        }
        cursor.insertText(note.text, text);
    }
}

} // namespace platform

#include "notes.moc"
