#include "rtf/lookahead.h"
#include "rtf/controlwords.h"

namespace rtf {

bool opensDestination(const Tokenizer &ahead, bool &nestProps)
{
    Tokenizer peek = ahead;
    Token first = peek.next();
    const bool star = first.kind == Token::Symbol && first.hex == '*';
    if (star)
        first = peek.next();
    const bool word = first.kind == Token::Word;
    nestProps = word && lookup(first).id == W::nesttableprops;
    return star || (word && lookup(first).kind == Kind::Destination);
}

int rowsAhead(QByteArrayView rest, std::vector<TableState> groups, int most)
{
    if (groups.empty())
        return 0;
    int skipDepth = -1;   // inside a destination: its depth
    int rows = 0;
    bool placed = true;   // content has opened the row \row ends (the place is in one)
    Tokenizer ahead(rest);
    for (Token t = ahead.next(); t.kind != Token::End && rows < most; t = ahead.next()) {
        const int depth = int(groups.size()) - 1;
        if (t.kind == Token::Open) {
            bool nestProps = false;
            if (skipDepth < 0 && !groups.back().inside())
                break;   // a group outside the table may hold anything (a picture, a field)
            if (skipDepth < 0 && opensDestination(ahead, nestProps))
                skipDepth = depth + 1;
            groups.push_back(groups.back());
            continue;
        }
        if (t.kind == Token::Close) {
            if (skipDepth == depth)
                skipDepth = -1;
            if (depth == 0)
                break;
            groups.pop_back();
            continue;
        }
        if (skipDepth >= 0)
            continue;
        TableState &now = groups.back();
        if (t.kind != Token::Word) {
            if (!now.inside())
                break;   // text, a character or a picture's bytes outside the table
            placed = true;
            continue;
        }
        const ControlWord &w = lookup(t);
        switch (w.id) {
        case W::pard: now = TableState(); continue;
        case W::intbl: now.inTable = w.value(t.hasParam, t.param) != 0; continue;
        case W::itap: now.itap = qBound(0, w.value(t.hasParam, t.param), 1000); continue;
        case W::sect: case W::page: return rows;
        case W::row:
            if (!now.inside())
                return rows;
            if (placed)   // a row with nothing in it is none ("\row\row")
                ++rows;
            placed = false;
            continue;
        case W::cell: placed = true; continue;   // a cell is in a table wherever it ends
        default: break;
        }
        if (w.kind == Kind::Symbol || w.group == Group::Break || w.group == Group::Document) {
            if (!now.inside())
                break;   // a character, a paragraph mark or a \u outside the table
            placed = true;
        }
    }
    return rows;
}

} // namespace rtf
