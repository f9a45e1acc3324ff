// The rich-edit control's own behaviour: focus keys, the hidden selection,
// the change notification, and its files.
#include "platform/error.h"
#include "platform/richedit.h"
#include "rtf/rtf.h"
#include "testutil.h"

#include <QApplication>
#include <QFile>
#include <QHelpEvent>
#include <QLineEdit>
#include <QTextCursor>
#include <QToolTip>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

class TestRichEdit : public QObject {
    Q_OBJECT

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
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("note.rtf"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(rtf);
        file.close();
        platform::RichEdit edit;
        edit.resize(400, 200);
        edit.show();
        QVERIFY(QTest::qWaitForWindowExposed(&edit));
        QVERIFY(edit.loadFromFile(path));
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
        editor.setPlainText(QStringLiteral("before"));
        editor.setModified(true);
        QVERIFY_THROWS_EXCEPTION(platform::Error, editor.loadFromFile(QStringLiteral("/nonexistent/x")));
        QVERIFY(editor.document()->isEmpty());
        QVERIFY(!editor.isModified());
    }
};

QTEST_MAIN(TestRichEdit)
#include "tst_platformrichedit.moc"
