// The rich-edit control's own behaviour: focus keys, the hidden selection,
// the change notification, and its files.
#include "platform/error.h"
#include "platform/richedit.h"
#include "testutil.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// Each slot builds its own editor, so no test sees text, focus or a modified flag left by another.
// The first two tests show a window and the last two need none.
class TestRichEdit : public QObject {
    Q_OBJECT

private slots:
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
