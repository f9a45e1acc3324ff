// Hidden text (\v) as the reader gathers it: a run of its own, which goes
// into the document as one object character in the run's format that keeps
// the text (HiddenTextProperty), shown by the editor's layout as nothing.
//
// Owns: the text gathered, its format and the table depth it is at.
// Promises: one run has one format; a run of another format waits until
// this one has gone in (takes()).
#pragma once

#include "rtf/props.h"
#include "rtf/rtf.h"

#include <QString>
#include <QStringView>
#include <QTextCharFormat>

namespace rtf {

class HiddenRun {
public:
    bool isEmpty() const { return m_text.isEmpty(); }
    // Whether text in `props` goes on this run (else it goes in first).
    bool takes(const CharProps &props) const { return m_text.isEmpty() || m_props == props; }
    void append(QStringView text, const CharProps &props, int depth)
    {
        if (m_text.isEmpty()) {
            m_props = props;
            m_depth = depth;
        }
        m_text += text;
    }
    const CharProps &props() const { return m_props; }
    int depth() const { return m_depth; }
    // The run's object character, in `format` (the run's), and the run is
    // empty again.
    QTextCharFormat take(QTextCharFormat format)
    {
        format.setObjectType(HiddenObject);
        format.setProperty(HiddenTextProperty, m_text);
        m_text.clear();
        return format;
    }
    void clear() { m_text.clear(); }

private:
    QString m_text;
    CharProps m_props;
    int m_depth = 0;
};

} // namespace rtf
