// The fields the reader acts on, as their groups are read: the field's
// instruction gathered as text (in its own font's code page; \uN included),
// a HYPERLINK's target given to the field's result as its link, and a
// SYMBOL field, whose character shows where its result gave no text.
//
// Owns: the instruction being read and the size of its text, the SYMBOL
// field read last (its instruction, size, the depth of its group and how
// much body text had come when its instruction ended), and every link
// target (CharProps::link indexes them). Promises: a link's index stays
// valid for the whole read; past a million links a field gets none.
#pragma once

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
    // text or not: the link the field's result gets, -1 none.
    int endInstruction(int depth, bool inBody);

    // Body text is about to come.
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
};

} // namespace rtf
