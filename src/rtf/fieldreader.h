// The fields the reader acts on, as their groups are read: the field's
// instruction gathered as text (in its own font's code page; \uN included),
// a HYPERLINK's target given to the field's result as its link, and a
// SYMBOL field, whose character shows where its result gave no text; every
// other field in the body kept (its words and its instruction's RTF) for its
// result's runs (CharProps::field, FieldProperty), with what a form field
// shows where its result gives no text.
//
// Owns: the instruction being read and the size of its text, the SYMBOL
// field read last (its instruction, size, the depth of its group and how
// much body text had come when its instruction ended), and every link
// target (CharProps::link indexes them), every kept field (CharProps::field
// indexes them) and the kept fields whose groups are open. Promises: an
// index stays valid for the whole read; past a million links or fields a
// field gets none.
#pragma once

#include <QByteArrayList>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace rtf {

class FieldReader {
public:
    void beginInstruction() { m_instruction.clear(); }
    void instructionText(QStringView text, int halfPoints)
    {
        if (m_instruction.isEmpty())
            m_size = halfPoints;
        m_instruction += text;
    }
    // The instruction's group closed, `depth` groups still open, in body
    // text (of a field group: fieldInstruction) or not: the link the field's
    // result gets, -1 none.
    int endInstruction(int depth, bool inBody);
    // Whether the instruction being ended is to be kept as a field (in the
    // body, and no SYMBOL field: those stand for their character).
    bool keeps(bool inBody) const;
    // Keeps the field whose instruction is ending: `opening` its RTF up to
    // its result (portable, kept.h), `instruction` the RTF of its \fldinst
    // group, `enclosing` the kept field whose result it is in (-1 none). Its
    // index (CharProps::field), -1 past the limit.
    int keep(QByteArray opening, QByteArrayView instruction, int enclosing, int depth);
    // A group closed, `depth` groups still open: where it was a kept
    // field's and its result gave no text, that field (`shown` what a form
    // field shows then).
    struct EmptyResult {
        int field = -1;
        QString shown;
        int halfPoints = 0;          // the size a check box's field gives what it shows, 0 none
    };
    EmptyResult keptFieldEnds(int depth);
    // A group of the kept field `field` between its instruction and its
    // result closed ({\*\fldtitle ...}, portable), `depth` groups still
    // open: it goes back after the instruction. Nothing where `field` is
    // not the innermost open field or that group is not the field's own.
    void keepWithInstruction(int field, int depth, QByteArrayView group);
    const QList<QByteArrayList> &chains() const { return m_chains; }

    // Body text, a paragraph's end or an object is about to come.
    void bodyText() { ++m_bodyTexts; }
    // A group closed, `depth` groups still open: true where it was the
    // SYMBOL field's and no body text came after its instruction.
    bool symbolFieldEnds(int depth);
    const QString &symbolInstruction() const { return m_symbol; }
    int symbolSize() const { return m_symbolSize; }   // half-points of the text it is in

    const QStringList &links() const { return m_links; }

private:
    QString m_instruction;           // of the field being read
    int m_size = 24;                 // the size (half-points) the instruction's text is in
    QString m_symbol;                // the SYMBOL field's instruction
    int m_symbolSize = 24;           // and size
    int m_symbolDepth = 0;           // the depth of its group, 0 none
    quint64 m_symbolTexts = 0;       // m_bodyTexts when its instruction ended
    quint64 m_bodyTexts = 0;         // times body text was about to come
    QStringList m_links;
    QList<QByteArrayList> m_chains;  // per kept field: the fields its result is in, outermost first, and it
    struct Open {
        int depth;                   // of the field's group
        quint64 texts;               // m_bodyTexts when its instruction ended
        int field;
        QString shown;               // what a form field shows where its result gives no text
        int halfPoints;              // and in what size (0: the text's)
    };
    QList<Open> m_open;              // the kept fields whose groups are open, innermost last
};

} // namespace rtf
