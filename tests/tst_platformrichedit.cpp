// The rich-edit control's own behaviour: note marks and their tooltips,
// focus keys, the hidden selection, the change notification, and its files.
#include "platform/error.h"
#include "platform/notes.h"
#include "platform/richedit.h"
#include "rtf/rtf.h"
#include "testutil.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QFile>
#include <QHelpEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QToolTip>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

class TestRichEdit : public QObject {
    Q_OBJECT

    // Shows `edit` at 400 x 200 with `rtf` opened in it as a file.
    static void showLoaded(platform::RichEdit &edit, const QByteArray &rtf)
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("shown.rtf"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(rtf), rtf.size());
        file.close();
        edit.resize(400, 200);
        edit.show();
        QVERIFY(QTest::qWaitForWindowExposed(&edit));
        QVERIFY(edit.loadFromFile(path));
    }

private slots:
    // A note's mark shows the note's text as its tooltip, in the editor's
    // layout and in Qt's (a document with a table).
    void noteMarkShowsTheNoteAsTooltip_data()
    {
        QTest::addColumn<QByteArray>("rtf");
        QTest::newRow("our layout") << QByteArray("{\\rtf1 see{\\super\\chftn}{\\*\\footnote \\chftn Note text.} on}");
        QTest::newRow("Qt's layout")
            << QByteArray("{\\rtf1 see{\\super\\chftn}{\\*\\footnote \\chftn Note text.} on\\par\\trowd\\cellx1000\\intbl x\\cell\\row}");
    }
    void noteMarkShowsTheNoteAsTooltip()
    {
        QFETCH(QByteArray, rtf);
        platform::RichEdit edit;
        showLoaded(edit, rtf);
        if (QTest::currentTestFailed())
            return;
        QTest::qWait(50);
        QTextCursor at(edit.document());
        at.setPosition(3);   // before the mark
        const QRect caret = edit.cursorRect(at);
        const QPoint onMark = caret.center() + QPoint(2, 0);
        QHelpEvent onIt(QEvent::ToolTip, onMark, edit.viewport()->mapToGlobal(onMark));
        QApplication::sendEvent(edit.viewport(), &onIt);
        QCOMPARE(QToolTip::text(), QStringLiteral("Note text."));
        const QPoint onText = caret.center() - QPoint(10, 0);
        QHelpEvent offIt(QEvent::ToolTip, onText, edit.viewport()->mapToGlobal(onText));
        QApplication::sendEvent(edit.viewport(), &offIt);
        QTRY_VERIFY(QToolTip::text().isEmpty());
    }

    // A document with a table (Qt's layout) opens laid out at the width of
    // the view: beside the scroll bar where it is long, the whole width where
    // it is short; the bar shows as the document needs.
    void tableDocumentLaidOutAtTheViewsWidth_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("bar");
        QTest::newRow("long") << 60 << true;
        QTest::newRow("short") << 1 << false;
    }
    void tableDocumentLaidOutAtTheViewsWidth()
    {
        QFETCH(int, rows);
        QFETCH(bool, bar);
        QByteArray rtf = "{\\rtf1 before\\par";
        for (int r = 0; r < rows; ++r)
            rtf += "\\trowd\\cellx2000\\cellx4000\\pard\\intbl a\\cell b\\cell\\row";
        rtf += "\\pard after}";
        platform::RichEdit edit;
        showLoaded(edit, rtf);
        if (QTest::currentTestFailed())
            return;
        QCoreApplication::processEvents();
        QCOMPARE(edit.verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
        QCOMPARE(edit.verticalScrollBar()->isVisible(), bar);
        QCOMPARE(edit.document()->pageSize().width(), qreal(edit.viewport()->width()));
        const qreal height = edit.document()->documentLayout()->documentSize().height();
        QVERIFY(bar ? height > edit.viewport()->height() : height > 0);
        QCOMPARE(edit.verticalScrollBar()->maximum() > 0, bar);
    }

    // Typed inside a field's result, text is the result's; a result deleted
    // whole takes its field with it; the save keeps the other field as read.
    void typingInAFieldResultAndDeletingOne()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("fields.rtf"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("{\\rtf1 a {\\field\\fldlock{\\*\\fldinst MERGEFIELD Name}{\\fldrslt <Name>}} b "
                   "{\\field{\\*\\fldinst DATE \\\\@ \"d MMM\"}{\\fldrslt 1 May}} c}");
        file.close();
        platform::RichEdit edit;
        edit.resize(400, 200);
        edit.show();
        QVERIFY(QTest::qWaitForWindowExposed(&edit));
        QVERIFY(edit.loadFromFile(path));
        edit.setFocus();
        QTextCursor c(edit.document());
        c.setPosition(4);   // "<N|ame>"
        edit.setTextCursor(c);
        QTest::keyClicks(&edit, QStringLiteral("x"));
        c.setPosition(12);
        c.setPosition(17, QTextCursor::KeepAnchor);   // "1 May", the whole result
        edit.setTextCursor(c);
        QTest::keyClick(&edit, Qt::Key_Backspace);
        QCOMPARE(edit.toPlainText(), QStringLiteral("a <Nxame> b  c"));

        edit.saveToFile(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray saved = file.readAll();
        QVERIFY2(saved.contains("{\\field\\fldlock{\\*\\fldinst{MERGEFIELD Name}}{\\fldrslt{"), saved.constData());
        QVERIFY2(!saved.contains("DATE"), saved.constData());
        QTextDocument back;
        QVERIFY(bool(rtf::read(saved, back)));
        QCOMPARE(testutil::fieldRuns(back), QStringLiteral("a |<Nxame>[0 MERGEFIELD]| b  c"));
    }

    // Each note's mark is the number the file gives it: automatic references
    // counted in order, footnotes and endnotes apart, in the document's
    // styles from its start numbers; a mark the file spells out is left to
    // its text. A save keeps the numbering.
    void noteMarksNumberTheNotes_data()
    {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<QByteArray>("notes");
        QTest::addColumn<QStringList>("marks");
        const QByteArray foot = "x{\\super\\chftn}{\\footnote \\chftn f}";
        const QByteArray end = "x{\\super\\chftn}{\\footnote\\ftnalt \\chftn e}";
        QTest::newRow("footnotes in Arabic numerals") << QByteArray() << foot.repeated(3)
                                                      << QStringList{"1", "2", "3"};
        QTest::newRow("lower Roman") << QByteArray("\\ftnnrlc") << foot.repeated(4)
                                     << QStringList{"i", "ii", "iii", "iv"};
        QTest::newRow("upper letters from 26") << QByteArray("\\ftnnauc\\ftnstart26") << foot.repeated(2)
                                               << QStringList{"Z", "AA"};
        QTest::newRow("Chicago") << QByteArray("\\ftnnchi") << foot.repeated(5)
                                 << QStringList{"*", "\u2020", "\u2021", "\u00a7", "**"};
        QTest::newRow("endnotes apart, lower Roman unless said")
            << QByteArray() << foot + end + foot + end << QStringList{"1", "i", "2", "ii"};
        QTest::newRow("endnotes in their own style and start")
            << QByteArray("\\ftnnalc\\aftnnar\\aftnstart5") << end + foot << QStringList{"5", "a"};
        QTest::newRow("a mark spelled out is not counted")
            << QByteArray() << foot + "x{\\super a}{\\footnote {\\super a} s}" + foot << QStringList{"1", "", "2"};
        QTest::newRow("an annotation") << QByteArray() << QByteArray("x{\\*\\atnid AB}\\chatn{\\*\\annotation a}") + foot
                                       << QStringList{"*", "1"};
        QTest::newRow("letters far beyond the alphabet") << QByteArray("\\ftnnalc\\ftnstart100000") << foot
                                                         << QStringList{"100000"};
    }
    void noteMarksNumberTheNotes()
    {
        QFETCH(QByteArray, head);
        QFETCH(QByteArray, notes);
        QFETCH(QStringList, marks);
        QTextDocument doc;
        QVERIFY(rtf::read("{\\rtf1" + head + " " + notes + "}", doc));
        auto marksOf = [](const QTextDocument &d) {
            QStringList out;
            for (const platform::NoteMark &note : platform::noteMarks(d)) {
                out.append(note.mark);
                if (platform::noteMarkAt(&d, note.position) != note.mark)
                    out.append(QStringLiteral("(shown otherwise)"));
            }
            return out;
        };
        QCOMPARE(marksOf(doc), marks);
        QTextDocument saved;
        QVERIFY(rtf::read(rtf::write(doc), saved));
        QCOMPARE(marksOf(saved), marks);
    }

    // The marks follow the text: a note added before the others renumbers them.
    void noteMarksFollowEdits()
    {
        QTextDocument doc;
        QVERIFY(rtf::read("{\\rtf1 a{\\super\\chftn}{\\footnote \\chftn one}b}", doc));
        const int first = platform::noteMarks(doc).value(0).position;
        QCOMPARE(platform::noteMarkAt(&doc, first), QStringLiteral("1"));
        QTextCursor(&doc).insertFragment(QTextDocumentFragment(&doc));   // the whole text again, before it
        const QList<platform::NoteMark> after = platform::noteMarks(doc);
        QCOMPARE(after.size(), 2);
        QCOMPARE(platform::noteMarkAt(&doc, after[0].position), QStringLiteral("1"));
        QCOMPARE(platform::noteMarkAt(&doc, after[1].position), QStringLiteral("2"));
    }

    // A first line the file starts in the page's margin is shown from the
    // window's edge, none of it cut off, in the editor's layout and in Qt's;
    // the document is not changed by it: nothing to save, nothing to undo,
    // and a save keeps the indent.
    void firstLineIntoTheMarginIsShown_data()
    {
        QTest::addColumn<QByteArray>("rtf");
        const QByteArray outdented = "{\\rtf1\\pard\\li360\\fi-1440 Outdented\\par\\pard Next\\par";
        QTest::newRow("our layout") << outdented + "}";
        QTest::newRow("Qt's layout") << outdented + "\\trowd\\cellx1000\\intbl x\\cell\\row}";
    }
    void firstLineIntoTheMarginIsShown()
    {
        QFETCH(QByteArray, rtf);
        platform::RichEdit edit;
        showLoaded(edit, rtf);
        if (QTest::currentTestFailed())
            return;
        QTextDocument *doc = edit.document();
        const QTextBlock first = doc->begin();
        const QRectF box = doc->documentLayout()->blockBoundingRect(first);
        QVERIFY(first.layout()->lineCount() > 0);
        const qreal x = box.left() + first.layout()->lineAt(0).x();
        QVERIFY2(x >= 0, qPrintable(QString::number(x)));
        QVERIFY(!doc->isModified());
        QVERIFY(!doc->isUndoAvailable());
        QVERIFY(rtf::write(*doc).contains("\\fi-1440"));
    }

    // The tab order follows the order of creation, so Tab goes from the editor to the line edit
    // and Backtab returns. The empty text and the clear modified flag show that neither key
    // reached the document.
    void tabMovesTheFocusAndTypesNothing()
    {
        QWidget window;
        auto *editor = new platform::RichEdit(&window);
        auto *next = new QLineEdit(&window);
        editor->move(0, 0);
        next->move(0, 200);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        editor->setFocus();
        QTest::keyClick(editor, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), next);
        QTest::keyClick(next, Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), editor);
        QCOMPARE(editor->toPlainText(), QString());
        QVERIFY(!editor->isModified());
    }

    void selectionIsDrawnOnlyWithTheFocus()
    {
        QWidget window;
        auto *editor = new platform::RichEdit(&window);
        auto *other = new QLineEdit(&window);
        other->move(0, 200);
        editor->resize(200, 100);
        editor->setPlainText(QStringLiteral("some selected text"));
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // The line edit keeps the focus for both of the next grabs, so the selection is the only
        // thing that differs between them.
        other->setFocus();
        const QImage plain = editor->viewport()->grab().toImage();
        editor->selectAll();
        QCOMPARE(editor->viewport()->grab().toImage(), plain);
        QVERIFY(editor->textCursor().hasSelection());   // kept, only not drawn
        editor->setFocus();
        QVERIFY(editor->viewport()->grab().toImage() != plain);
    }

    void changeNotificationForEditsNotForLoading()
    {
        QTemporaryDir tmp;
        const QString file = tmp.filePath(QStringLiteral("a.txt"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("line one\nline two");
        f.close();

        platform::RichEdit editor;
        // Connected before the load, so a signal sent while loading would be counted.
        QSignalSpy changed(&editor, &platform::RichEdit::changed);
        editor.loadFromFile(file);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(editor.toPlainText(), QStringLiteral("line one\nline two"));
        QVERIFY(!editor.isModified());
        QCOMPARE(editor.textCursor().position(), 0);
        editor.insertPlainText(QStringLiteral("x"));
        QCOMPARE(changed.count(), 1);
        QVERIFY(editor.isModified());
    }

    void failedLoadLeavesItEmpty()
    {
        platform::RichEdit editor;
        // Text and flag are set first; a fresh editor is empty and unmodified anyway, and the
        // checks below would then prove nothing about the failed load.
        editor.setPlainText(QStringLiteral("before"));
        editor.setModified(true);
        QVERIFY_THROWS_EXCEPTION(platform::Error, editor.loadFromFile(QStringLiteral("/nonexistent/x")));
        QVERIFY(editor.document()->isEmpty());
        QVERIFY(!editor.isModified());
    }
};

QTEST_MAIN(TestRichEdit)
#include "tst_platformrichedit.moc"
