// The program as a user meets it: the frame, document windows, their files,
// the close question and program exit.
#include "MDIEdit.h"
#include "MDIFrame.h"
#include "Startup.h"
#include "Unit2.h"
#include "platform/application.h"
#include "platform/menumerge.h"
#include "platform/richedit.h"
#include "testutil.h"

#include <QDialogButtonBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QDeadlineTimer>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

using testutil::whenModal;
using testutil::runCommand;

// A separator has no text, so it comes out as an empty string at its place. That is why the File
// menu's expected list in startsWithTheFrameAlone() has "" before "&Выход".
QStringList titles(const QList<QAction *> &actions)
{
    QStringList out;
    for (QAction *a : actions)
        out << a->text();
    return out;
}

QStringList barTitles(TFrameForm *frame)
{
    return titles(frame->menuBar()->actions());
}

// QVERIFY returns from the function it stands in, so a failed open is recorded as a failure here
// while the calling test goes on. The file is closed, and so flushed, when `f` goes out of scope,
// which puts the bytes on disk before the caller opens the file again.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// What one modal box looked like when it came up.
struct Seen {
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons;
    QString defaultButton;
    // The two pointers are only noted, not owned. A test that follows them after the box has gone
    // needs the document window to be there still.
    QWidget *parent = nullptr;
    QMdiSubWindow *activeWindow = nullptr;
    Qt::WindowModality modality = Qt::NonModal;
    bool centredOnScreen = false;
};

// Must be called while the box is still up, before it is answered, since position, active window
// and modality are read from the live box.
Seen describe(QMessageBox *box, QMdiArea *area)
{
    Seen s;
    s.title = box->windowTitle();
    s.text = box->text();
    s.icon = box->icon();
    // The list from QDialogButtonBox is not promised to be in screen order, so it is sorted by x.
    // The names then read left to right, as the user sees them.
    QList<QAbstractButton *> buttons = box->findChild<QDialogButtonBox *>()->buttons();
    std::sort(buttons.begin(), buttons.end(),
              [](QAbstractButton *a, QAbstractButton *b) { return a->x() < b->x(); });
    for (QAbstractButton *b : buttons)
        s.buttons << b->text();
    if (box->defaultButton())
        s.defaultButton = box->defaultButton()->text();
    s.parent = box->parentWidget();
    s.modality = box->windowModality();
    // Both centres are in whole pixels, so an odd width or height can move each by one. A total
    // offset of 2, one pixel across and one down, still counts as centred. The available geometry
    // leaves out panels and docks.
    const QPoint offset = box->frameGeometry().center() - box->screen()->availableGeometry().center();
    s.centredOnScreen = offset.manhattanLength() <= 2;
    s.activeWindow = area ? area->activeSubWindow() : nullptr;
    return s;
}

// Answers a message box: "yes", "no", "cancel", "escape", "closebox" or "ok".
void answerBox(QWidget *w, const QString &answer)
{
    auto *box = qobject_cast<QMessageBox *>(w);
    // Some other modal window came up where a message box was expected. Closing it lets its event
    // loop end, so the test can fail on its checks and not hang.
    if (!box) {
        w->close();
        return;
    }
    if (answer == QLatin1String("escape")) {
        QTest::keyClick(box, Qt::Key_Escape);
    } else if (answer == QLatin1String("closebox")) {
        box->close();
    } else {
        // The labels are compared whole, with the ampersand of the shortcut, so "&Yes" matches and
        // "Yes" would not. An answer that is none of the three names, such as "ok", selects the OK
        // button.
        const QString text = answer == QLatin1String("yes") ? QStringLiteral("&Yes")
            : answer == QLatin1String("no")                  ? QStringLiteral("&No")
            : answer == QLatin1String("cancel")              ? QStringLiteral("Cancel")
                                                             : QStringLiteral("OK");
        for (QAbstractButton *b : box->findChild<QDialogButtonBox *>()->buttons())
            if (b->text() == text)
                return b->click();
        // No button bears the wanted text. The box is closed all the same, because the code that
        // opened it waits until it goes.
        w->close();
    }
}

// Answers every message box that comes up, in turn, with the next of
// `answers`, and records each.
struct Boxes {
    QList<Seen> seen;
    // Works as a chain: each handler takes one answer and sets up the handler for the rest. With
    // {"yes", "ok"} the first box gets "yes", the second "ok", and the call with the empty list
    // ends the chain. The handlers keep `this`, so the Boxes object must outlive the boxes it
    // answers.
    void answer(QStringList answers, QMdiArea *area = nullptr)
    {
        if (answers.isEmpty())
            return;
        whenModal([this, answers, area](QWidget *w) mutable {
            // Recorded before the answer is given, while the box is still on screen. A modal
            // window of another kind uses up an answer but leaves no entry in `seen`.
            if (auto *box = qobject_cast<QMessageBox *>(w))
                seen << describe(box, area);
            const QString next = answers.takeFirst();
            answerBox(w, next);
            // Set up for the next box only after this one is answered, otherwise the new handler
            // could catch the same box again.
            answer(answers, area);
        });
    }
};

// The filter entries as the dialog's list shows them.
QStringList shownFilters(QFileDialog *dialog)
{
    QStringList out;
    // "fileTypeCombo" is the object name of the filter list in Qt's own file dialog. Where no such
    // child exists the result is an empty list, which fails the caller's comparison.
    if (auto *list = dialog->findChild<QComboBox *>(QStringLiteral("fileTypeCombo")))
        for (int i = 0; i < list->count(); ++i)
            out << list->itemText(i);
    return out;
}

// Answers the next file dialog with `path` (empty: cancels it), then runs
// `after` on it (for the box that may follow).
void answerFileDialog(const QString &path, std::function<void(QFileDialog *)> inspect = {},
                      std::function<void()> after = {})
{
    // Everything is captured by copy, because this function returns before the dialog comes up.
    // The callbacks may still hold references to the test's locals, which live on while the
    // command that opens the dialog runs.
    whenModal([=](QWidget *w) {
        auto *dialog = qobject_cast<QFileDialog *>(w);
        if (!dialog) {
            w->close();
            return;
        }
        // Runs before the name is typed, so it sees what the dialog proposes by itself. It may
        // also change the dialog, as openTwiceGivesTwoWindows() does with the filter.
        if (inspect)
            inspect(dialog);
        // Must come before accept(): QFileDialog puts its overwrite question from inside accept(),
        // and a handler set up afterwards would be too late for it.
        if (after)
            after();
        if (path.isEmpty()) {
            dialog->reject();
        } else {
            // Typed into the name field, as a user may (selectFile() leaves a
            // focused name field alone).
            dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(path);
            // QFileDialog declares accept() protected, while in QDialog it is public. The call is
            // virtual, so it still runs the file dialog's own version.
            static_cast<QDialog *>(dialog)->accept();   // as the OK button does
        }
    });
}

// Runs `fn` and tells whether a modal window came up meanwhile (it is closed).
bool anyModalDuring(const std::function<void()> &fn)
{
    // Shared with the handler, so the flag stays valid for as long as either side needs it.
    auto appeared = std::make_shared<bool>(false);
    // The QPointer turns null if the timer is deleted before the end of this function, and the
    // delete below then does nothing.
    QPointer<QTimer> watcher = whenModal([appeared](QWidget *w) { *appeared = true; w->close(); });
    fn();
    // Gives a box that is opened later from the event loop, after `fn` has returned, time to
    // appear.
    QTest::qWait(100);
    // A watcher left behind could close the first dialog of whatever runs next.
    delete watcher;
    return *appeared;
}

} // namespace

// Each test gets a new frame from init() and loses it in cleanup(), and this holds for every row
// of a test with a _data function. The fixture base supplies `frame`, newForm() and windows().
// QObject has to stay the first base, as moc requires.
class TestLifecycle : public QObject, testutil::AppFixture {
    Q_OBJECT

private:
    // One folder serves the whole run, so files made by one test or row are still there for the
    // next. Tests that check whether a file exists must use a name of their own or remove the file
    // first.
    QTemporaryDir tmp;

    QString path(const QString &name) const { return tmp.filePath(name); }

    // A close question that ends in no save: asked by closing the window or
    // by ending the program.
    static void closingOrEnding_data()
    {
        // The column name and type must match the QFETCH(bool, exit) of both tests that use these
        // rows.
        QTest::addColumn<bool>("exit");
        QTest::newRow("closing the window") << false;
        QTest::newRow("ending the program") << true;
    }

private slots:
    void init() { startFrame(); }
    void cleanup() { stopFrame(); }

    void startsWithTheFrameAlone()
    {
        QCOMPARE(frame->windowTitle(), QStringLiteral("Pelinor v.5.8"));
        QCOMPARE(barTitles(frame), (QStringList{"&Файл", "&Окно"}));
        QCOMPARE(titles(frame->File1->actions()), (QStringList{"&Новый", "Откр&ыть", "", "&Выход"}));
        QCOMPARE(titles(frame->Window1->actions()),
                 (QStringList{"Разв&ернуть", "&Каскадом", "&Упорядочить значки"}));
        QVERIFY(windows().isEmpty());
        // With no document window open the three window commands must do nothing and, above all,
        // must not create a window or fail.
        frame->Tile1Click(nullptr);
        frame->Cascade1Click(nullptr);
        frame->Arrangeicons1Click(nullptr);
        QVERIFY(windows().isEmpty());
        bool closed = false;
        // With no documents there is nothing to ask about, so the close is accepted at once.
        QVERIFY(!anyModalDuring([&] { closed = frame->close(); }));
        QVERIFY(closed);
    }

    void newTwiceGivesTwoListedWindows()
    {
        TEditForm *a = newForm();
        TEditForm *b = newForm();
        QVERIFY(a != b);
        QCOMPARE(windows().size(), 2);
        for (TEditForm *f : {a, b}) {
            QCOMPARE(f->windowTitle(), QStringLiteral("Новый "));
            QCOMPARE(f->DocFileName, QStringLiteral("Новый текст.rtf"));
            QVERIFY(f->Editor->document()->isEmpty());
            QVERIFY(!f->Editor->isModified());
        }
        QCOMPARE(frame->ClientArea->activeSubWindow()->widget(), b);
        // Focus may arrive only through the event loop, so this check is retried where the ones
        // above are immediate.
        QTRY_COMPARE(QApplication::focusWidget(), b->Editor);
        // The document's menus are merged into the frame's: its File menu takes the place of the
        // frame's, its other menus follow, and the frame's Window menu stays last.
        QCOMPARE(barTitles(frame), (QStringList{"&Файл", "Пр&авка", "Текс&т", "Помощь", "&Окно"}));
        // Both File menus are titled "&Файл", so the titles cannot tell them apart. Comparing the
        // actions proves which of the two is in the bar.
        QCOMPARE(frame->menuBar()->actions().first(), b->File1->menuAction());
        QCOMPARE(frame->menuBar()->actions().last(), frame->Window1->menuAction());

        // Sent by hand in place of opening the menu, so that whatever the menu does before it is
        // shown has been done when the list is read.
        emit frame->Window1->aboutToShow();
        // Indexes 0 to 2 are the fixed commands and 3 is the entry that divides them from the
        // list, so the windows start at index 4.
        QList<QAction *> list = frame->Window1->actions().mid(4);
        QCOMPARE(titles(list), (QStringList{"Новый ", "Новый "}));
        QVERIFY(!list[0]->isChecked());
        QVERIFY(!list[0]->isCheckable());   // no empty box beside an inactive window
        QVERIFY(list[1]->isChecked());
        list[0]->trigger();
        QCOMPARE(frame->ClientArea->activeSubWindow()->widget(), a);
        QCOMPARE(frame->menuBar()->actions().first(), a->File1->menuAction());
    }

    void clientEdgeHidesWhileAWindowIsMaximised()
    {
        // QFrame keeps shape and shadow in one number, and frameStyle() returns the two combined.
        const int sunken = QFrame::Panel | QFrame::Sunken;
        QCOMPARE(frame->ClientArea->frameStyle(), sunken);
        QPointer<TEditForm> form = newForm();
        auto *window = qobject_cast<QMdiSubWindow *>(form->parentWidget());
        window->showMaximized();
        QCOMPARE(frame->ClientArea->frameStyle(), int(QFrame::NoFrame));
        window->showNormal();
        QCOMPARE(frame->ClientArea->frameStyle(), sunken);
        window->showMaximized();
        // Closing a maximised window never passes through showNormal(), so the edge has to come
        // back by another way than the one checked above.
        form->Close1Click(nullptr);
        QTRY_VERIFY(form.isNull());
        QTRY_COMPARE(frame->ClientArea->frameStyle(), sunken);
    }

    void mergeByGroup_data()
    {
        // Menus written "name:group"; the frame's are upper case.
        QTest::addColumn<QString>("frameMenus");
        QTest::addColumn<QString>("childMenus");
        QTest::addColumn<QString>("bar");
        QTest::newRow("document window") << "F:0 W:9" << "f:0 e:1 t:1 h:1" << "f e t h W";
        QTest::newRow("no document window") << "F:0 W:9" << "" << "F W";
        // A group is replaced whole, not menu by menu: the single child menu "c" in group 1
        // removes both "A" and "B", which leaves "c W".
        QTest::newRow("child replaces a whole group") << "A:1 B:1 W:9" << "c:1" << "c W";
        QTest::newRow("groups interleave") << "F:0 E:4 W:9" << "g:2 h:7" << "F g E h W";
        // Groups are sorted by number, but inside group 3 "b" stays before "a" because it was
        // added first. "c" in group 0 goes to the front and displaces "F".
        QTest::newRow("own order within a group") << "F:0" << "b:3 a:3 c:0" << "c b a";
        QTest::newRow("frame order kept") << "Z:2 Y:2 X:1" << "" << "X Z Y";
    }

    void mergeByGroup()
    {
        QFETCH(QString, frameMenus);
        QFETCH(QString, childMenus);
        QFETCH(QString, bar);
        QWidget owner;
        platform::MainMenu f(&owner), c(&owner);
        // An item such as "E:4" is split at the colon into the title "E" and the group 4. Skipping
        // empty parts makes an empty string mean no menus at all, where a plain split would give
        // one menu without a name.
        for (auto [names, menu] : {std::pair{frameMenus, &f}, std::pair{childMenus, &c}})
            for (const QString &item : names.split(' ', Qt::SkipEmptyParts))
                menu->addMenu(item.section(':', 0, 0), item.section(':', 1).toInt());
        QStringList merged;
        for (QMenu *m : platform::mergeMenus(f.menus(), c.menus()))
            merged << m->title();
        QCOMPARE(merged.join(' '), bar);
    }

    // Losing activation alone must not change the menu bar. It changes when another window becomes
    // active or when the last one closes.
    void menusStayUntilAnotherWindowIsActive()
    {
        QPointer<TEditForm> a = newForm();
        QPointer<TEditForm> b = newForm();
        auto barFile = [this] { return frame->menuBar()->actions().first(); };
        QCOMPARE(barFile(), b->File1->menuAction());

        frame->ClientArea->setActiveSubWindow(nullptr);   // b loses activation
        QCOMPARE(barFile(), b->File1->menuAction());

        frame->ClientArea->setActiveSubWindow(qobject_cast<QMdiSubWindow *>(a->parentWidget()));
        QCOMPARE(barFile(), a->File1->menuAction());

        // The window that closes here is not the one whose menus are in the bar, so the bar must
        // stay with `a`.
        frame->ClientArea->setActiveSubWindow(nullptr);   // a inactive; b goes away
        b->Close1Click(nullptr);
        QTRY_VERIFY(b.isNull());
        QCOMPARE(barFile(), a->File1->menuAction());

        a->Close1Click(nullptr);
        QTRY_VERIFY(a.isNull());
        // Only the three fixed commands are left. The check is retried because the list may be
        // brought up to date after the window is gone.
        QTRY_COMPARE(frame->Window1->actions().size(), 3);   // the list is empty again
        QCOMPARE(barTitles(frame), (QStringList{"&Файл", "&Окно"}));
        QCOMPARE(barFile(), frame->File1->menuAction());
    }

    void ctrlF4ClosesTheWindow()
    {
        QPointer<TEditForm> form = newForm();
        // The key is sent to the editor, so the test first waits until the editor really has the
        // focus, as it would for a user.
        QTRY_COMPARE(QApplication::focusWidget(), form->Editor);
        QTest::keyClick(form->Editor, Qt::Key_F4, Qt::ControlModifier);
        QTRY_VERIFY(form.isNull());
        QVERIFY(windows().isEmpty());
        // The frame must not keep a pointer to the deleted form.
        QCOMPARE(frame->newestEditForm(), nullptr);   // forgotten with the window
    }

    void openTwiceGivesTwoWindows()
    {
        const QString file = path("twice.txt");
        // The carriage return checks that line ends are converted: the editor is expected to hold
        // "abc\ndef".
        writeFile(file, "abc\r\ndef");
        const QStringList labels{"Богатый текстовый формат (*.rtf)", "Текстовые файлы (*.txt)", "Все файлы"};
        QStringList seenLabels, filters;
        QString firstFilter;
        answerFileDialog(file, [&](QFileDialog *d) {
            seenLabels = shownFilters(d);
            filters = d->nameFilters();
            firstFilter = d->selectedNameFilter();
            // Picks the second filter for this opening only to see, in the next dialog, that the
            // choice is remembered. value(1) gives an empty string if the list is too short, where
            // an index would stop the program.
            d->selectNameFilter(filters.value(1));
        });
        frame->Open1Click(nullptr);
        QCOMPARE(seenLabels, labels);
        QCOMPARE(filters.size(), 3);
        QCOMPARE(firstFilter, labels[0]);

        // The second dialog must propose the file and the filter used in the first.
        QString proposed, proposedFilter;
        answerFileDialog(file, [&](QFileDialog *d) {
            proposed = d->selectedFiles().value(0);
            proposedFilter = d->selectedNameFilter();
        });
        frame->Open1Click(nullptr);
        QCOMPARE(proposed, file);
        QCOMPARE(proposedFilter, labels[1]);

        QCOMPARE(windows().size(), 2);
        // The same file is opened in a second window and not brought forward in the first, so its
        // name is listed twice.
        QCOMPARE(titles(frame->Window1->actions().mid(4)), (QStringList{"twice.txt", "twice.txt"}));
        for (QMdiSubWindow *w : windows()) {
            auto *form = qobject_cast<TEditForm *>(w->widget());
            QCOMPARE(form->windowTitle(), QStringLiteral("twice.txt"));
            QCOMPARE(w->windowTitle(), QStringLiteral("twice.txt"));
            QCOMPARE(form->DocFileName, file);
            QCOMPARE(form->Editor->toPlainText(), QStringLiteral("abc\ndef"));
            QCOMPARE(form->Editor->textCursor().position(), 0);
            QVERIFY(!form->Editor->isModified());
        }
    }

    void openCancelledCreatesNoWindow()
    {
        answerFileDialog(QString());
        frame->Open1Click(nullptr);
        QVERIFY(windows().isEmpty());
    }

    void closeQuestion_data()
    {
        QTest::addColumn<bool>("modified");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<bool>("saved");
        // An empty answer stands for "no question expected", and the test then checks that no
        // modal window appears.
        QTest::newRow("unchanged asks nothing") << false << QString() << true << false;
        QTest::newRow("yes saves and closes") << true << "yes" << true << true;
        QTest::newRow("no closes unsaved") << true << "no" << true << false;
        QTest::newRow("cancel keeps it") << true << "cancel" << false << false;
        QTest::newRow("escape is cancel") << true << "escape" << false << false;
        QTest::newRow("close box is cancel") << true << "closebox" << false << false;
    }

    void closeQuestion()
    {
        QFETCH(bool, modified);
        QFETCH(QString, answer);
        QFETCH(bool, closes);
        QFETCH(bool, saved);
        const QString file = path("close.rtf");
        // The old content is not RTF, so the opening "{\\rtf" afterwards shows by itself whether
        // the file was written again.
        writeFile(file, "old");
        // The QPointer becomes null when the form is deleted, which is how the test sees that the
        // window has closed.
        QPointer<TEditForm> form = newForm();
        form->OpenFile(file);
        if (modified)
            form->Editor->insertPlainText(QStringLiteral("new"));

        Boxes boxes;
        if (answer.isEmpty()) {
            QVERIFY(!anyModalDuring([&] { form->Close1Click(nullptr); }));
        } else {
            // The answer has to be ready before the close command, which does not return until the
            // question is answered.
            boxes.answer({answer});
            form->Close1Click(nullptr);
        }

        QCOMPARE(boxes.seen.size(), answer.isEmpty() ? 0 : 1);
        if (!answer.isEmpty()) {
            const Seen &s = boxes.seen.first();
            QCOMPARE(s.title, QStringLiteral("Confirm"));
            QCOMPARE(s.text, QStringLiteral("Сохранить изменения в новом файле?"));
            QCOMPARE(s.icon, QMessageBox::Question);
            QCOMPARE(s.buttons, (QStringList{"&Yes", "&No", "Cancel"}));
            QCOMPARE(s.defaultButton, QStringLiteral("&Yes"));
            QCOMPARE(s.modality, Qt::ApplicationModal);
            QVERIFY(s.centredOnScreen);
        }
        if (closes) {
            QTRY_VERIFY(form.isNull());
        } else {
            // A form deleted through the event loop would go during this wait, so a wrong close
            // cannot slip past the next check.
            QTest::qWait(50);
            QVERIFY(!form.isNull());
            QVERIFY(form->Editor->isModified());
        }
        const QByteArray content = testutil::readAll(file);
        QCOMPARE(content.startsWith("{\\rtf"), saved);
        if (saved)
            QVERIFY(content.contains("new"));
        else
            QCOMPARE(content, QByteArray("old"));
    }

    void saveNewDocumentGoesThroughSaveAs()
    {
        TEditForm *form = newForm();
        form->Editor->insertPlainText(QStringLiteral("first"));
        const QString file = path("named.rtf");
        QString proposed;
        QStringList filters;
        QFileDialog::Options options;
        // The starting values of `suffix` and `mode` differ from the expected ones, so the checks
        // can pass only if the dialog was really inspected.
        QString suffix = QStringLiteral("unset");
        QFileDialog::AcceptMode mode = QFileDialog::AcceptOpen;
        answerFileDialog(file, [&](QFileDialog *d) {
            proposed = d->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->text();
            filters = shownFilters(d);
            options = d->options();
            suffix = d->defaultSuffix();
            mode = d->acceptMode();
        });
        form->Save1Click(nullptr);
        QCOMPARE(proposed, QStringLiteral("Новый текст.rtf"));
        QCOMPARE(filters, (QStringList{"Богатый текстовый формат (*.rtf)", "Все файлы"}));
        QVERIFY(options.testFlag(QFileDialog::DontConfirmOverwrite));
        QCOMPARE(suffix, QString());
        QCOMPARE(mode, QFileDialog::AcceptSave);

        QCOMPARE(form->windowTitle(), QStringLiteral("named.rtf"));
        QCOMPARE(form->DocFileName, file);
        QVERIFY(!form->Editor->isModified());
        QVERIFY(testutil::readAll(file).contains("first"));

        // The cursor stands after "first", so the text becomes "first second". The document now
        // has a name, and this save must go to the same file without a dialog.
        form->Editor->insertPlainText(QStringLiteral(" second"));
        QVERIFY(!anyModalDuring([&] { form->Save1Click(nullptr); }));
        QVERIFY(testutil::readAll(file).contains("first second"));
        QVERIFY(!form->Editor->isModified());
    }

    void saveAsReplacesAnExistingFileWithoutAsking()
    {
        const QString file = path("existing.rtf");
        writeFile(file, "old content");
        TEditForm *form = newForm();
        form->Editor->insertPlainText(QStringLiteral("fresh"));
        bool asked = false;
        // The watcher is set before the dialog is accepted, so it would also catch an overwrite
        // question put from inside accept().
        answerFileDialog(file, {}, [&] {
            whenModal([&](QWidget *w) { asked = true; w->close(); }, 300);
        });
        form->Saveas1Click(nullptr);
        QTest::qWait(100);
        QVERIFY(!asked);
        const QByteArray content = testutil::readAll(file);
        QVERIFY(content.startsWith("{\\rtf"));
        QVERIFY(content.contains("fresh"));
        QVERIFY(!content.contains("old content"));
    }

    // Only the exact default name, with no folder and in the same case, means "not named yet".
    // "новый текст.rtf" and "sub/Новый текст.rtf" count as names the user chose.
    void savedInPlaceUnlessExactlyTheDefaultName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("dialog");
        QTest::newRow("default name") << "Новый текст.rtf" << true;
        QTest::newRow("other case") << "новый текст.rtf" << false;
        QTest::newRow("default name in a folder") << "sub/Новый текст.rtf" << false;
        QTest::newRow("text file") << "plain.txt" << false;
    }

    void savedInPlaceUnlessExactlyTheDefaultName()
    {
        QFETCH(QString, name);
        QFETCH(bool, dialog);
        QDir(tmp.path()).mkpath(QStringLiteral("sub"));
        // The names in the rows are relative, so the temporary folder is made the current one. The
        // guard puts the old folder back even when a failed check leaves the test early.
        const QString previous = QDir::currentPath();
        QDir::setCurrent(tmp.path());
        auto back = qScopeGuard([&] { QDir::setCurrent(previous); });
        // A file left by an earlier row would make the existence check below meaningless.
        QFile::remove(name);

        TEditForm *form = newForm();
        form->DocFileName = name;
        form->Editor->insertPlainText(QStringLiteral("text"));
        // Where a dialog comes up it is closed, not accepted, so in that row no file may appear.
        QCOMPARE(anyModalDuring([&] { form->Save1Click(nullptr); }), dialog);
        QCOMPARE(QFile::exists(name), !dialog);
        if (!dialog) {
            // The format does not follow the extension: "plain.txt" is written as RTF too.
            QVERIFY(testutil::readAll(name).startsWith("{\\rtf"));
            QVERIFY(!form->Editor->isModified());
        }
    }

    void exitAsksMostRecentlyActiveFirst_data()
    {
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<bool>("ends");
        QTest::newRow("cancel on the first") << QStringList{"cancel"} << false;
        QTest::newRow("no then cancel") << QStringList{"no", "cancel"} << false;
        QTest::newRow("no to both") << QStringList{"no", "no"} << true;
        // Stays the last row, because it is the one that creates newer.rtf. The other rows expect
        // that file not to exist, and the folder is shared between rows.
        QTest::newRow("yes then cancel") << QStringList{"yes", "cancel"} << false;
    }

    void exitAsksMostRecentlyActiveFirst()
    {
        QFETCH(QStringList, answers);
        QFETCH(bool, ends);
        TEditForm *older = newForm();
        TEditForm *newer = newForm();
        // This is the newer window, active since it was created. Going to the older one and back
        // leaves the order newer, then older, which is the order the questions must follow.
        QMdiSubWindow *active = frame->ClientArea->activeSubWindow();
        // Make the older window the one active before the newer.
        frame->ClientArea->setActiveSubWindow(qobject_cast<QMdiSubWindow *>(older->parentWidget()));
        frame->ClientArea->setActiveSubWindow(active);
        // Names other than the default let "yes" save straight away, without a Save As dialog in
        // between.
        older->DocFileName = path("older.rtf");
        newer->DocFileName = path("newer.rtf");
        for (TEditForm *f : {older, newer})
            f->Editor->insertPlainText(QStringLiteral("changed"));

        Boxes boxes;
        boxes.answer(answers, frame->ClientArea);
        frame->Exit1Click(nullptr);
        QTest::qWait(50);

        QCOMPARE(boxes.seen.size(), answers.size());
        QCOMPARE(boxes.seen[0].parent, newer);
        if (answers.size() > 1)
            QCOMPARE(boxes.seen[1].parent, older);
        // Each question is up over its own document, brought forward and active.
        for (const Seen &s : boxes.seen)
            QCOMPARE(s.activeWindow, qobject_cast<QMdiSubWindow *>(s.parent->parentWidget()));
        QCOMPARE(frame->isVisible(), !ends);
        // A "yes" takes effect at once: the first document stays saved even if the second question
        // is cancelled. No row answers "yes" for the older one, so its file must never exist.
        QCOMPARE(QFile::exists(newer->DocFileName), answers.first() == QLatin1String("yes"));
        QVERIFY(!QFile::exists(older->DocFileName));
        if (!ends)
            QCOMPARE(windows().size(), 2);
    }

    // The end of the desktop session puts the same close queries; a refusal
    // or a failed save vetoes it.
    void sessionEndAsksTheDocuments_data()
    {
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<bool>("saveFails");
        QTest::addColumn<bool>("agreed");
        QTest::newRow("no") << QStringList{"no"} << false << true;
        QTest::newRow("cancel") << QStringList{"cancel"} << false << false;
        QTest::newRow("yes, the save fails") << QStringList{"yes", "ok"} << true << false;
    }

    void sessionEndAsksTheDocuments()
    {
        QFETCH(QStringList, answers);
        QFETCH(bool, saveFails);
        QFETCH(bool, agreed);
        // The program's own start-up makes the frame and puts the question.
        auto *app = platform::Application::instance();
        // The fixture's frame gives way to the one made by CreateForms(), and `frame` is set to it
        // so that the helpers and cleanup() work on the new one.
        delete frame;
        CreateForms(*app);
        frame = FrameForm;
        // Start-up leaves a close query in the application and a second form in a global. Both are
        // undone however the test ends, so that later tests do not meet them.
        auto reset = qScopeGuard([app] {
            app->setSessionCloseQuery({});
            delete Form2;
            Form2 = nullptr;
        });
        frame->show();
        TEditForm *form = newForm();
        // A path in a folder that does not exist makes the save fail. The "yes" is then followed
        // by an error box, which takes the second answer, "ok".
        form->DocFileName = saveFails ? path("no such folder/x.rtf") : path("session.rtf");
        form->Editor->insertPlainText(QStringLiteral("work"));
        Boxes boxes;
        boxes.answer(answers);
        QCOMPARE(app->querySessionEnd(), agreed);
        QCOMPARE(boxes.seen.size(), answers.size());
        QCOMPARE(windows().size(), 1);   // asked only; nothing closes
    }

    // Yes, then Cancel in Save As: nothing was saved, so nothing closes.
    void yesThenCancelledSaveAsKeepsTheWork_data() { closingOrEnding_data(); }

    void yesThenCancelledSaveAsKeepsTheWork()
    {
        QFETCH(bool, exit);
        QPointer<TEditForm> form = newForm();
        form->Editor->insertPlainText(QStringLiteral("work"));
        // The handler for the file dialog is set up from inside the one for the question, since
        // either would take whatever modal window comes first. The empty path cancels Save As.
        whenModal([](QWidget *box) {
            answerBox(box, QStringLiteral("yes"));
            answerFileDialog(QString());
        });
        if (exit)
            frame->Exit1Click(nullptr);
        else
            form->Close1Click(nullptr);
        QTest::qWait(50);
        QVERIFY(!form.isNull());
        QVERIFY(frame->isVisible());
        QVERIFY(form->Editor->isModified());
        QCOMPARE(form->Editor->toPlainText(), QStringLiteral("work"));
        QCOMPARE(form->windowTitle(), QStringLiteral("Новый "));
    }

    // A save that fails inside the close question abandons the close.
    void failedSaveInTheCloseQuestionKeepsTheWindow_data() { closingOrEnding_data(); }

    void failedSaveInTheCloseQuestionKeepsTheWindow()
    {
        QFETCH(bool, exit);
        QPointer<TEditForm> form = newForm();
        form->DocFileName = path("no such folder/doc.rtf");
        form->Editor->insertPlainText(QStringLiteral("work"));
        Boxes boxes;
        boxes.answer({"yes", "ok"});
        if (exit)
            frame->Exit1Click(nullptr);
        else
            form->Close1Click(nullptr);
        QTest::qWait(50);
        // First the close question, then the error from the failed save. There is no third box:
        // the close is given up without asking again.
        QCOMPARE(boxes.seen.size(), 2);
        QCOMPARE(boxes.seen[1].text, QStringLiteral("Cannot create file %1.").arg(form->DocFileName));
        QVERIFY(!form.isNull());
        QVERIFY(frame->isVisible());
        QVERIFY(form->Editor->isModified());
    }

    void openErrors_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("missing") << "missing";
        QTest::newRow("folder") << "folder";
        QTest::newRow("fifo without a writer") << "fifo";
        QTest::newRow("device") << "device";
    }

    void openErrors()
    {
        QFETCH(QString, kind);
        QString file;
        if (kind == QLatin1String("missing"))
            file = path("nothing here.rtf");
        else if (kind == QLatin1String("folder"))
            file = tmp.path();
        else if (kind == QLatin1String("fifo")) {
            // Opening a pipe for reading normally blocks until something opens it for writing.
            // Here the program must report an error and not hang.
            file = path("pipe");
            QFile::remove(file);
            QCOMPARE(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
        } else
            file = QStringLiteral("/dev/null");

        TEditForm *form = newForm();
        Boxes boxes;
        boxes.answer({"ok"});
        runCommand([&] { form->OpenFile(file); });
        QCOMPARE(boxes.seen.size(), 1);
        const Seen &s = boxes.seen.first();
        QCOMPARE(s.title, QStringLiteral("Pelinor 6.0"));
        QCOMPARE(s.icon, QMessageBox::Critical);
        QCOMPARE(s.buttons, QStringList{"OK"});
        QCOMPARE(s.modality, Qt::ApplicationModal);
        QCOMPARE(s.text, QStringLiteral("Cannot open file %1.").arg(file));

        // The window takes the name although loading failed, so a later Save goes to that path.
        // openedMissingFileIsCreatedBySave() relies on this.
        QCOMPARE(form->DocFileName, file);
        QCOMPARE(form->windowTitle(), TEditForm::fileNamePart(file));
        QVERIFY(form->Editor->document()->isEmpty());
        QVERIFY(!form->Editor->isModified());
        QVERIFY(frame->isVisible());
        QCOMPARE(windows().size(), 1);
    }

    // A typed name of a file that does not exist: the window stays, and Save
    // then creates the file without a dialog.
    void openedMissingFileIsCreatedBySave()
    {
        const QString file = path("typed.rtf");
        Boxes boxes;
        // The answer is set up through `after` because a handler set up before the command would
        // take the file dialog itself as its first window.
        answerFileDialog(file, {}, [&] { boxes.answer({"ok"}); });
        frame->Open1->trigger();
        QCOMPARE(boxes.seen.size(), 1);
        TEditForm *form = frame->newestEditForm();
        QVERIFY(form);
        QCOMPARE(form->windowTitle(), QStringLiteral("typed.rtf"));
        QVERIFY(!anyModalDuring([&] { form->Save1Click(nullptr); }));
        QVERIFY(testutil::readAll(file).startsWith("{\\rtf"));
    }

    void binaryFileIsSavedThroughSaveAs_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("keepsName");
        QTest::newRow("word document") << QByteArray("\xd0\xcf\x11\xe0\0\0Word\0text", 14) << false;
        // The length is given because the text holds zero bytes, and a QByteArray made from the
        // pointer alone would end at the first one. Here it is 6: FF, FE, H, 0, i, 0.
        QTest::newRow("utf-16 text") << QByteArray("\xff\xfeH\0i\0", 6) << true;
        QTest::newRow("plain text") << QByteArray("plain") << true;
    }

    // A file read as text though no text file holds its bytes: its garbled
    // reading never goes back over it; Save asks for a name.
    void binaryFileIsSavedThroughSaveAs()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, keepsName);
        const QString file = path("letter.doc");
        writeFile(file, bytes);
        frame->New1Click(nullptr);
        TEditForm *form = frame->newestEditForm();
        form->OpenFile(file);
        QCOMPARE(form->windowTitle(), QStringLiteral("letter.doc"));
        QVERIFY(!form->Editor->document()->isEmpty());
        // Going back to the default name is what makes Save ask, as that name counts as "not named
        // yet". The caption still shows the file that was read.
        QCOMPARE(form->DocFileName, keepsName ? file : DefaultFileName);
        form->Editor->insertPlainText(QStringLiteral("x"));
        if (keepsName) {
            QVERIFY(!anyModalDuring([&] { form->Save1Click(nullptr); }));
        } else {
            QString proposed;
            answerFileDialog(QString(), [&](QFileDialog *d) { proposed = d->selectedFiles().value(0); });
            form->Save1Click(nullptr);
            QCOMPARE(QFileInfo(proposed).fileName(), DefaultFileName);
        }
        // Where the name is kept, Save has replaced the file with RTF. Otherwise the bytes on disk
        // must still be the original ones.
        QCOMPARE(testutil::readAll(file).startsWith("{\\rtf"), keepsName);
    }

    // Chosen from the menu as a user does: the error passes out of the menu's
    // own event handling to the application, and the menus go on working.
    void errorFromAMenuCommandLeavesTheProgramRunning()
    {
        Boxes boxes;
        answerFileDialog(path("absent.rtf"), {}, [&] { boxes.answer({"ok"}); });
        // popup() returns at once, unlike exec(), so the test can go on to send the key that
        // chooses the command.
        frame->File1->popup(QPoint(0, 0));
        QVERIFY(QTest::qWaitForWindowExposed(frame->File1));
        frame->File1->setActiveAction(frame->Open1);
        QTest::keyClick(frame->File1, Qt::Key_Return);
        QTRY_COMPARE(boxes.seen.size(), 1);
        QTRY_VERIFY(!QApplication::activeModalWidget());
        QCOMPARE(windows().size(), 1);
        QVERIFY(!frame->File1->isVisible());

        // The same is done again from the document's own File menu, to show that menu handling
        // still works after the error.
        TEditForm *form = frame->newestEditForm();
        form->File1->popup(QPoint(0, 0));
        QVERIFY(QTest::qWaitForWindowExposed(form->File1));
        form->File1->setActiveAction(form->New1);
        QTest::keyClick(form->File1, Qt::Key_Return);
        QTRY_COMPARE(windows().size(), 2);
    }

    void saveErrors_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("saveAs");
        QTest::newRow("folder missing, save as") << "no such folder/doc.rtf" << true;
        QTest::newRow("folder missing, save") << "no such folder/doc.rtf" << false;
        // An empty target stands for the temporary folder itself, a path that exists but cannot be
        // written as a file.
        QTest::newRow("a folder") << "" << false;
    }

    void saveErrors()
    {
        QFETCH(QString, target);
        QFETCH(bool, saveAs);
        const QString file = target.isEmpty() ? tmp.path() : path(target);
        TEditForm *form = newForm();
        form->Editor->insertPlainText(QStringLiteral("unsaved"));
        Boxes boxes;
        if (saveAs) {
            answerFileDialog(file, {}, [&] { boxes.answer({"ok"}); });
            form->Saveas1->trigger();
        } else {
            form->DocFileName = file;
            boxes.answer({"ok"});
            form->Save1->trigger();
        }
        QCOMPARE(boxes.seen.size(), 1);
        QCOMPARE(boxes.seen.first().text, QStringLiteral("Cannot create file %1.").arg(file));
        // The document takes the chosen name even though the save failed, but it stays modified,
        // so the text still counts as unsaved.
        QCOMPARE(form->DocFileName, file);
        if (saveAs)
            QCOMPARE(form->windowTitle(), TEditForm::fileNamePart(file));
        QVERIFY(form->Editor->isModified());
    }

    // A save that fails part-way leaves the old file as it was.
    void failedWriteKeepsTheOldFile()
    {
        const QString file = path("kept.rtf");
        writeFile(file, "old");
        TEditForm *form = newForm();
        form->DocFileName = file;
        // 5000 lines of 15 characters make 75,000 bytes of text, far above the limit of 4096 set
        // below, so the write is sure to stop part-way.
        form->Editor->setPlainText(QStringLiteral("a line of text\n").repeated(5000));
        // setPlainText() clears the modified flag. It is set again so that the check at the end
        // can tell whether the failed save cleared it.
        form->Editor->setModified(true);

        // The signal a file size limit sends is the system's default (which
        // ends the process): the save itself must keep it from killing us.
        struct sigaction action {};
        QCOMPARE(::sigaction(SIGXFSZ, nullptr, &action), 0);
        QVERIFY(action.sa_handler == SIG_DFL);
        rlimit saved{};
        QCOMPARE(::getrlimit(RLIMIT_FSIZE, &saved), 0);
        // Only the soft limit is lowered. The hard one stays as it was, which lets the process
        // raise the soft limit again without special rights.
        rlimit small = saved;
        small.rlim_cur = 4096;
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
        Boxes boxes;
        boxes.answer({"ok"});
        form->Save1->trigger();
        ::setrlimit(RLIMIT_FSIZE, &saved);

        // The limit is already back to its old value here. A failed check returns at once, and
        // with the small limit still in force the later tests could not write their files.
        QCOMPARE(boxes.seen.size(), 1);
        QCOMPARE(boxes.seen.first().text, QStringLiteral("Failed to Save Stream."));
        QCOMPARE(testutil::readAll(file), QByteArray("old"));
        QVERIFY(form->Editor->isModified());
        // The pattern also matches names that begin with "kept.rtf", so a partly written file left
        // beside the old one would be found.
        QCOMPARE(QDir(tmp.path()).entryList({"kept.rtf*"}, QDir::Files), QStringList{"kept.rtf"});
    }

    void errorText_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("letter") << "Failed to Load Stream" << "Failed to Load Stream.";
        QTest::newRow("cyrillic letter") << "Ошибка" << "Ошибка.";
        QTest::newRow("digit") << "code 7" << "code 7.";
        // A colon or a question mark does not count as an ending, so a full stop is added after
        // it, just as after a letter or digit. The marks in the rows from "done." to "a-", and a
        // space, are left as they are.
        QTest::newRow("colon") << "reason:" << "reason:.";
        QTest::newRow("question mark") << "why?" << "why?.";
        QTest::newRow("full stop") << "done." << "done.";
        QTest::newRow("exclamation") << "stop!" << "stop!";
        QTest::newRow("parenthesis") << "(x)" << "(x)";
        QTest::newRow("comma") << "a," << "a,";
        QTest::newRow("hyphen") << "a-" << "a-";
        QTest::newRow("space") << "a " << "a ";
        // With no last character to look at, the text stays empty and gets no full stop.
        QTest::newRow("empty") << "" << "";
    }

    void errorText()
    {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QCOMPARE(platform::errorBoxText(message), shown);
    }

    void captionIsTheTextAfterTheLastSlash_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("caption");
        QTest::newRow("plain") << "/home/u/letter.rtf" << "letter.rtf";
        // The dot in the folder name checks that the cut is made at the last slash and nowhere
        // else.
        QTest::newRow("no extension") << "/home/u.d/notes" << "notes";
        QTest::newRow("backslash and colon are name characters") << "/tmp/a\\b:c.txt" << "a\\b:c.txt";
        // Without a slash the whole text is the caption.
        QTest::newRow("bare name") << "Новый текст.rtf" << "Новый текст.rtf";
    }

    void captionIsTheTextAfterTheLastSlash()
    {
        // This local `path` hides the member function of the same name, so the helper for
        // temporary files cannot be called in this test.
        QFETCH(QString, path);
        QFETCH(QString, caption);
        QCOMPARE(TEditForm::fileNamePart(path), caption);
    }
};

// The class with Q_OBJECT is defined in this source file and not in a header, so the moc output
// has to be included after it, as the last line does.
PELINOR_APP_TEST_MAIN(TestLifecycle)

#include "tst_lifecycle.moc"
