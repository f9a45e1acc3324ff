// Groups opened past the depth limit (MaxGroupDepth): they have no state of
// their own; their text goes on in the enclosing group, the reader drops
// the words that would change formats (they would outlive the group), and a
// destination is skipped whole, down to the end of the group it opens.
//
// Owns how deep past the limit the reader is, and whether it is skipping a
// destination there. Promises: a group past the limit closes here, never
// on the reader's stack.
#pragma once

namespace rtf {

class GroupOverflow {
public:
    // Whether a group past the limit is open.
    bool active() const { return m_depth > 0; }
    // A group opens past the limit.
    void open()
    {
        ++m_depth;
        m_fresh = true;
    }
    // A group closes: false where none past the limit is open (the
    // reader's group closes).
    bool close()
    {
        if (m_depth == 0)
            return false;
        --m_depth;
        if (m_depth < m_skip)
            m_skip = 0;
        m_fresh = false;
        return true;
    }
    // Whether a destination past the limit is being skipped.
    bool skipping() const { return m_skip > 0; }
    // The group opened last is a destination: skipped to its end.
    void skipGroup() { m_skip = m_depth; }
    // Something is read: true where it is the first thing in the group
    // opened last (where a destination's word or \* stands).
    bool firstInGroup()
    {
        const bool fresh = m_fresh;
        m_fresh = false;
        return fresh;
    }
    // The input has ended: every group closes.
    void reset()
    {
        m_depth = 0;
        m_skip = 0;
    }

private:
    int m_depth = 0;      // groups open past the limit
    int m_skip = 0;       // the depth of the destination being skipped there, 0 none
    bool m_fresh = false; // a group has just opened
};

} // namespace rtf
