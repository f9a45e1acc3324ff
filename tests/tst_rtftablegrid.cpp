/*
 * Checks how rows of cell edges turn into one shared grid of columns, and how many table rows are
 * counted ahead of a place in the RTF. Each grid test feeds its rows in order to a fresh TableGrid
 * and compares the outcome with a short expected text. The order of rows within a case matters,
 * because an edge brought by a later row can split columns that earlier rows already cover. The
 * counting test builds no grid: it takes the RTF after a place and the state of the one group open
 * there.
 */
#include <QtTest>

#include "rtf/lookahead.h"
#include "rtf/tablegrid.h"

namespace {

// A row: where its first cell starts, where each cell ends, each cell's merge flags.
struct Row {
    int left;
    QVector<int> rights;
    QVector<unsigned char> flags;
};

// Puts the whole grid into one string, so a mismatch shows everything at once: the edges, each
// row's cells as first column+columns covered, and the spans as (row,column rows x columns). One
// cell over two columns reads 0,1000,2000 | 0+2 | (0,0 1x2).
QString describe(const rtf::TableGrid &g)
{
    QStringList rows;
    for (int r = 0; r < g.rows(); ++r) {
        QStringList cells;
        for (const rtf::TableGrid::Cell &c : g.row(r))
            cells << QStringLiteral("%1+%2").arg(c.first).arg(c.span);
        rows << cells.join(QLatin1Char(' '));
    }
    QStringList spans;
    for (const rtf::TableGrid::Span &s : g.spans())
        spans << QStringLiteral("(%1,%2 %3x%4)").arg(s.row).arg(s.column).arg(s.rows).arg(s.columns);
    QStringList edges;
    for (int e : g.edges())
        edges << QString::number(e);
    return edges.join(QLatin1Char(',')) + QStringLiteral(" | ") + rows.join(QStringLiteral(" / ")) + QStringLiteral(" | ")
        + spans.join(QLatin1Char(' '));
}

// Without flags the vector is empty, shorter than the list of cells; the plain cases rely on
// addRow taking that as no flag set.
Row row(int left, std::initializer_list<int> rights, std::initializer_list<unsigned char> flags = {})
{
    return {left, QVector<int>(rights), QVector<unsigned char>(flags)};
}

} // namespace

// QTest carries column values as QVariant, which needs a metatype here because Row is the test's
// own type.
Q_DECLARE_METATYPE(QVector<Row>)

class TstRtfTableGrid : public QObject {
    Q_OBJECT
private slots:
    void grid_data();
    void grid();
    void autoColumns_data();
    void autoColumns();
    void columnLimit();
    void rowsAhead_data();
    void rowsAhead();
};

void TstRtfTableGrid::grid_data()
{
    using G = rtf::TableGrid;
    QTest::addColumn<QVector<Row>>("rows");
    // The columns each row adds, all rows joined. An edge inside a column makes its right half the
    // new one: 6234 between 3398 and 9071 splits column 1 and gives 2. An edge outside the grid
    // gives the new outer column: -500 before 0 gives 0.
    QTest::addColumn<QVector<int>>("inserted");
    QTest::addColumn<QString>("expected");   // edges | cells per row | spans

    QTest::newRow("plain grid") << QVector<Row>{row(0, {1000, 2000}), row(0, {1000, 2000})} << QVector<int>{0, 1}
                                << "0,1000,2000 | 0+1 1+1 / 0+1 1+1 | ";
    QTest::newRow("rounding within tolerance is one edge")
        << QVector<Row>{row(0, {1000, 2000}), row(3, {1005, 1996})} << QVector<int>{0, 1}
        << "0,1000,2000 | 0+1 1+1 / 0+1 1+1 | ";
    // Word's edges drift by up to a point from row to row.
    QTest::newRow("a point apart is one edge, more is two")
        << QVector<Row>{row(0, {1000, 2000}), row(0, {1020, 2021})} << QVector<int>{0, 1, 2}
        << "0,1000,2000,2021 | 0+1 1+1 / 0+1 1+2 | (1,1 1x2)";
    // LibreOffice writes a merged header cell as one wide cell.
    QTest::newRow("wide header cell, then split")
        << QVector<Row>{row(0, {3398, 9071}), row(0, {3398, 6234, 9071})} << QVector<int>{0, 1, 2}
        << "0,3398,6234,9071 | 0+1 1+2 / 0+1 1+1 2+1 | (0,1 1x2)";
    // The second row's 2000 splits column 1, reported as 2, then the third row's 500 splits column
    // 0, reported as 1. The first row's two cells covered one column each when added and must end
    // as 0+2 and 2+2.
    QTest::newRow("later row splits an earlier one's cell, which widens")
        << QVector<Row>{row(0, {1000, 3000}), row(0, {1000, 2000, 3000}), row(0, {500, 3000})}
        << QVector<int>{0, 1, 2, 1}
        << "0,500,1000,2000,3000 | 0+2 2+2 / 0+2 2+1 3+1 / 0+1 1+3 | (0,0 1x2) (0,2 1x2) (1,0 1x2) (2,1 1x3)";
    QTest::newRow("row starting further left adds a first column")
        << QVector<Row>{row(0, {1000}), row(-500, {1000})} << QVector<int>{0, 0}
        << "-500,0,1000 | 1+1 / 0+2 | (1,0 1x2)";
    QTest::newRow("horizontal merge flags")
        << QVector<Row>{row(0, {1000, 2000, 3000}, {G::MergeFirst, G::MergeNext, 0})} << QVector<int>{0, 1, 2}
        << "0,1000,2000,3000 | 0+1 1+1 2+1 | (0,0 1x2)";
    QTest::newRow("vertical merge down the same column")
        << QVector<Row>{row(0, {1000, 2000}, {G::VerticalFirst, 0}), row(0, {1000, 2000}, {G::VerticalNext, 0}),
                        row(0, {1000, 2000}, {G::VerticalNext, 0}), row(0, {1000, 2000})}
        << QVector<int>{0, 1} << "0,1000,2000 | 0+1 1+1 / 0+1 1+1 / 0+1 1+1 / 0+1 1+1 | (0,0 3x1)";
    // The middle row has two unflagged cells below the flagged one, so nothing joins the first row
    // to the third, and each wide cell has a span of one row.
    QTest::newRow("vertical merge of a wide cell is one rectangle")
        << QVector<Row>{row(0, {2000, 3000}, {G::VerticalFirst, 0}), row(0, {1000, 2000, 3000}),
                        row(0, {2000, 3000}, {G::VerticalNext, 0})}
        << QVector<int>{0, 1, 1}
        << "0,1000,2000,3000 | 0+2 2+1 / 0+1 1+1 2+1 / 0+2 2+1 | (0,0 1x2) (2,0 1x2)";
    QTest::newRow("vertical merge continued under a wide cell")
        << QVector<Row>{row(0, {2000, 3000}, {G::VerticalFirst, 0}), row(0, {2000, 3000}, {G::VerticalNext, 0})}
        << QVector<int>{0, 1} << "0,2000,3000 | 0+1 1+1 / 0+1 1+1 | (0,0 2x1)";
    // 900 does not lie past 1000, so no edge is added and the second cell covers no columns. It
    // stays in the row as 0+0, so cells still match the row's contents one for one.
    QTest::newRow("an edge not past the one before shares its column")
        << QVector<Row>{row(0, {1000, 900})} << QVector<int>{0} << "0,1000 | 0+1 0+0 | ";
    // A merged cell written with its successor's edge: the successor has no
    // room, the merge ends where the first cell does.
    QTest::newRow("a merge whose next cell has no width")
        << QVector<Row>{row(0, {200, 3700, 7300, 10800}),
                        row(0, {200, 7300, 7300, 10800}, {0, G::MergeFirst, G::MergeNext, 0})}
        << QVector<int>{0, 1, 2, 3} << "0,200,3700,7300,10800 | 0+1 1+1 2+1 3+1 / 0+1 1+2 1+0 3+1 | (1,1 1x2)";
    // 10 is within 20 of the start at 0, yet the first cell needs a column, so its edge moves to
    // 21, the nearest value that counts as a separate edge.
    QTest::newRow("a first cell within a point of the row's start")
        << QVector<Row>{row(0, {10, 1000})} << QVector<int>{0, 1} << "0,21,1000 | 0+1 1+1 | ";
}

void TstRtfTableGrid::grid()
{
    QFETCH(QVector<Row>, rows);
    QFETCH(QVector<int>, inserted);
    QFETCH(QString, expected);
    rtf::TableGrid g;
    QVector<int> all;
    for (const Row &r : rows)
        all += g.addRow(r.left, r.rights, r.flags, 64);
    QCOMPARE(describe(g), expected);
    QCOMPARE(all, inserted);
    // One more edge than columns: every column lies between two neighbouring edges.
    QCOMPARE(g.columns(), int(g.edges().size()) - 1);
}

void TstRtfTableGrid::autoColumns_data()
{
    using G = rtf::TableGrid;
    const unsigned char A = G::AutoWidth;
    QTest::addColumn<QVector<Row>>("rows");
    QTest::addColumn<QString>("expected");   // per column: a automatic, - a width given

    QTest::newRow("every cell automatic") << QVector<Row>{row(0, {1000, 2000}, {A, A}), row(0, {1000, 2000}, {A, A})}
                                          << "aa";
    QTest::newRow("one row gives a width") << QVector<Row>{row(0, {1000, 2000}, {A, A}), row(0, {1000, 2000}, {A, 0})}
                                           << "a-";
    // The wide cell makes columns 0 and 1 automatic, then the later row gives column 1 a width.
    // One cell with a width is enough to end the automatic state of its column.
    QTest::newRow("a wide automatic cell over columns a later row gives widths")
        << QVector<Row>{row(0, {2000, 3000}, {A, A}), row(0, {1000, 2000, 3000}, {A, 0, A})} << "a-a";
    QTest::newRow("merge words and the automatic width together")
        << QVector<Row>{row(0, {1000, 2000}, {G::MergeFirst | A, G::MergeNext | A})} << "aa";
    // The rows cover 0 to 1000 and 2000 to 3000. The gap between them is column 1, and with no
    // cell to call it automatic it reads as -.
    QTest::newRow("a column no cell covers has no automatic width")
        << QVector<Row>{row(0, {1000}, {A}), row(2000, {3000}, {A})} << "a-a";
}

void TstRtfTableGrid::autoColumns()
{
    QFETCH(QVector<Row>, rows);
    QFETCH(QString, expected);
    rtf::TableGrid g;
    for (const Row &r : rows)
        g.addRow(r.left, r.rights, r.flags, 64);
    QString actual;
    for (bool a : g.autoColumns())
        actual += a ? QLatin1Char('a') : QLatin1Char('-');
    QCOMPARE(actual, expected);
}

// A crafted row of thousands of edges makes 64 columns; the cells past them
// all fall in the last one.
void TstRtfTableGrid::columnLimit()
{
    rtf::TableGrid g;
    QVector<int> rights;
    for (int i = 1; i <= 5000; ++i)
        rights.append(i * 20);
    const QVector<int> inserted = g.addRow(0, rights, {}, 64);
    QCOMPARE(g.columns(), 64);
    QCOMPARE(inserted.size(), 64);
    // Running out of columns loses no cells. The row keeps all 5000, and the check below holds
    // each one within the 64 columns.
    QCOMPARE(g.row(0).size(), 5000);
    QCOMPARE(g.row(0).last().first, 63);
    for (const rtf::TableGrid::Cell &c : g.row(0))
        QVERIFY2(c.first >= 0 && c.first + c.span <= 64, qPrintable(QStringLiteral("%1+%2").arg(c.first).arg(c.span)));
}

// The rows a table is made with before they are read: every row that is
// sure to follow, and never one the reader does not make (each would be made
// and removed again, at a cost of a pass over the table).
void TstRtfTableGrid::rowsAhead_data()
{
    QTest::addColumn<QByteArray>("rest");   // from just inside the first row's first cell
    QTest::addColumn<int>("most");
    QTest::addColumn<int>("rows");
    const QByteArray row = "\\trowd\\cellx1000\\cellx2000\\pard\\intbl a\\cell b\\cell\\row\n";
    // The row the place is in counts too: its own \row and the four that follow give 5.
    QTest::newRow("as we write rows") << QByteArray("a\\cell b\\cell\\row\n") + row.repeated(4) + "\\pard after\\par}" << 100 << 5;
    QTest::newRow("no more than asked") << QByteArray("a\\cell\\row\n") + row.repeated(9) << 4 << 4;
    QTest::newRow("Word: text in groups, the row's end in a group")
        << QByteArray("{x}{\\cell }\\pard\\plain\\intbl{\\trowd\\cellx1000\\row }"
                      "\\pard\\plain\\intbl{y}{\\cell }\\pard\\intbl{\\trowd\\cellx1000\\row }"
                      "\\pard\\plain{after}\\par}") << 100 << 2;
    QTest::newRow("a row with nothing in it is none") << QByteArray("a\\cell\\row\\row\\row") + row << 100 << 2;
    QTest::newRow("text after the table ends it")
        << QByteArray("a\\cell\\row\\pard text\\par") + row.repeated(3) << 100 << 1;
    QTest::newRow("a picture between tables ends the first")
        << QByteArray("a\\cell\\row\\pard{\\pict\\pngblip 00}") + row.repeated(3) << 100 << 1;
    QTest::newRow("a section break ends the count") << QByteArray("a\\cell\\row\\sect") + row << 100 << 1;
    QTest::newRow("\\itap0 is outside") << QByteArray("a\\cell\\row\\pard\\intbl\\itap0 t\\par") + row << 100 << 1;
    QTest::newRow("nested rows are not the table's")
        << QByteArray("a\\intbl\\itap2 n\\nestcell{\\*\\nesttableprops\\trowd\\cellx500\\nestrow}"
                      "\\itap1\\cell\\row") << 100 << 1;
    QTest::newRow("a kept destination inside is skipped")
        << QByteArray("a{\\*\\bkmkstart x}\\cell\\row") + row << 100 << 2;
    // The test passes the state of a single open group, so this brace closes the last one and the
    // row behind it is not counted.
    QTest::newRow("the group the place is in closes on the document") << QByteArray("a\\cell\\row}") + row << 100 << 1;
}

void TstRtfTableGrid::rowsAhead()
{
    QFETCH(QByteArray, rest);
    QFETCH(int, most);
    QFETCH(int, rows);
    // The place: in the document's group, in a paragraph with \intbl.
    QCOMPARE(rtf::rowsAhead(rest, {rtf::TableState{true, -1}}, most), rows);
}

// The class with Q_OBJECT is defined in a source file, so moc's output is included below it, where
// the class is complete.
QTEST_MAIN(TstRtfTableGrid)
#include "tst_rtftablegrid.moc"
