// Qt's own layout of one table, without the engine: what a document of one
// long table costs the editor, which shows documents with tables through
// QTextDocumentLayout.
//
//   bench_qttable [ROWS...]      (default 2500 25000)
//
// For each size, a table of three columns of short cells, with its cells'
// borders collapsed (as the reader makes tables) and apart: the first layout
// at a width of 800, and a character typed in a cell of the middle row,
// laid out again. Figures are printed, never judged.
#include <QAbstractTextDocumentLayout>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

#include <cstdio>

namespace {

double ms(const QElapsedTimer &t) { return t.nsecsElapsed() / 1e6; }

void measure(int rows, bool collapse)
{
    QTextDocument doc;
    doc.setUndoRedoEnabled(false);
    QTextCursor c(&doc);
    QTextTableFormat format;
    format.setBorderCollapse(collapse);
    format.setBorder(1);
    format.setCellPadding(2);
    format.setCellSpacing(0);
    c.beginEditBlock();
    QTextTable *table = c.insertTable(rows, 3, format);
    for (int r = 0; r < rows; ++r)
        for (int k = 0; k < 3; ++k)
            table->cellAt(r, k).firstCursorPosition().insertText(QStringLiteral("row %1 cell").arg(r));
    c.endEditBlock();
    QElapsedTimer t;
    t.start();
    doc.setTextWidth(800);
    const qreal height = doc.documentLayout()->documentSize().height();
    const double layout = ms(t);
    t.restart();
    table->cellAt(rows / 2, 1).firstCursorPosition().insertText(QStringLiteral("x"));
    doc.documentLayout()->documentSize();
    std::printf("%7d rows, borders %-9s  layout %9.1f ms   a character typed %9.1f ms   (%.0f high)\n", rows,
                collapse ? "collapsed" : "apart", layout, ms(t), height);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QList<int> sizes;
    for (const QString &a : app.arguments().mid(1))
        if (a.toInt() > 0)
            sizes.append(a.toInt());
    if (sizes.isEmpty())
        sizes = {2500, 25000};
    for (int rows : sizes)
        for (bool collapse : {true, false})
            measure(rows, collapse);
    return 0;
}
