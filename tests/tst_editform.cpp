// The document window as wired together: its Edit and Text menus, the pop-up
// menu, the keys, the toolbars, the status texts and the symbol panel.
#include "MDIEdit.h"
#include "MDIFrame.h"
#include "platform/application.h"
#include "platform/colorbox.h"
#include "platform/fontdialog.h"
#include "platform/formatting.h"
#include "platform/panel.h"
#include "platform/printing.h"
#include "platform/richedit.h"
#include "platform/sizecombobox.h"
#include "platform/speedbutton.h"
#include "cups/privatecups.h"
#include "testutil.h"

#include <QClipboard>
#include <QDeadlineTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QScopeGuard>
#include <QScrollBar>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <QTest>
#include <QTextBlock>
#include <QTextList>
#include <QTimer>
#include <QToolTip>
#include <QAbstractTextDocumentLayout>

#include <sys/inotify.h>
#include <unistd.h>

namespace {

using testutil::whenModal;
using testutil::watcherScope;

// Runs `fn`, closing every modal window that comes up meanwhile; returns
// what came up: the class name, and for a message box ": " and its text.
QStringList modalsDuring(const std::function<void()> &fn)
{
    auto seen = std::make_shared<QStringList>();
    auto *timer = new QTimer(watcherScope);
    QObject::connect(timer, &QTimer::timeout, timer, [seen] {
        if (QWidget *w = QApplication::activeModalWidget()) {
            QString what = QString::fromLatin1(w->metaObject()->className());
            if (auto *box = qobject_cast<QMessageBox *>(w))
                what += QStringLiteral(": ") + box->text();
            *seen << what;
            w->close();
        }
    });
    timer->start(20);
    fn();
    QTest::qWait(150);
    delete timer;
    return *seen;
}

void select(QTextEdit *edit, int from, int to)
{
    QTextCursor c = edit->textCursor();
    c.setPosition(from);
    c.setPosition(to, QTextCursor::KeepAnchor);
    edit->setTextCursor(c);
}

// A left click as the user makes it: pressed and released over the button.
void click(QWidget *button)
{
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
}

void moveMouseOver(QWidget *widget, QPoint pos)
{
    QMouseEvent move(QEvent::MouseMove, pos, widget->mapToGlobal(pos), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}

// Types `text` into the focused widget, one key per character (Cyrillic too).
void type(const QString &text)
{
    for (QChar ch : text)
        QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), Qt::Key_unknown, QString(ch),
                            Qt::NoModifier);
}

void setClipboard(const QString &kind)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (kind == QLatin1String("text")) {
        clipboard->setText(QStringLiteral("clip"));
    } else if (kind == QLatin1String("image")) {
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(Qt::red);
        clipboard->setImage(image);
    } else if (kind == QLatin1String("rtf")) {   // RTF without a plain-text form
        auto *mime = new QMimeData;
        mime->setData(QStringLiteral("text/rtf"), "{\\rtf1\\ansi clip}");
        clipboard->setMimeData(mime);
    } else {
        clipboard->clear();
    }
}

// Names the files opened under a folder while it watches.
class OpenWatch {
public:
    explicit OpenWatch(const QString &dir) : m_fd(inotify_init1(IN_NONBLOCK))
    {
        inotify_add_watch(m_fd, QFile::encodeName(dir).constData(), IN_OPEN | IN_ACCESS);
    }
    ~OpenWatch() { ::close(m_fd); }
    QStringList opened() const
    {
        QStringList names;
        alignas(inotify_event) char buffer[4096];
        for (ssize_t n; (n = ::read(m_fd, buffer, sizeof buffer)) > 0;) {
            for (char *p = buffer; p < buffer + n;) {
                auto *event = reinterpret_cast<inotify_event *>(p);
                if (event->len)
                    names << QFile::decodeName(event->name);
                p += sizeof(inotify_event) + event->len;
            }
        }
        return names;
    }

private:
    int m_fd;
};

} // namespace

class TestEditForm : public QObject, testutil::AppFixture {
    Q_OBJECT

private:
    QTemporaryDir printServerDir;
    testutil::PrivateCups printServer;
    QTemporaryDir tmp;

    TEditForm *newForm()
    {
        TEditForm *form = AppFixture::newForm();
        form->Editor->setFocus();
        return form;
    }

    // A new window holding `text`, unmodified, the editor focused.
    TEditForm *formWith(const QString &text)
    {
        TEditForm *form = newForm();
        form->Editor->setPlainText(text);
        form->Editor->setModified(false);
        return form;
    }

    // True when `widget` (or a part of it) has the frame's keyboard focus, or
    // gets it back when the frame is active again after a menu or a box.
    bool holdsFocus(QWidget *widget) const
    {
        QWidget *focus = frame->focusWidget();
        return focus == widget || widget->isAncestorOf(focus);
    }

    // Puts the focus where a row says: "editor", "colour" or "size".
    static QWidget *focusIn(TEditForm *form, const QString &where)
    {
        QWidget *target = form->Editor;
        if (where == QLatin1String("colour"))
            target = form->ColorBox1;
        else if (where == QLatin1String("size"))
            target = form->ComboBox1;
        target->setFocus(Qt::OtherFocusReason);
        return target;
    }

    // Runs an input the way a row names it: a key ("Ctrl+X", "Del"), a
    // toolbar button ("SpeedButton4") or an Edit menu entry ("Cut1"), the
    // menu opened first as the user opens it.
    static void run(TEditForm *form, const QString &input)
    {
        if (input.startsWith(QLatin1String("SpeedButton"))) {
            click(form->findChild<platform::SpeedButton *>(input));
            return;
        }
        const QHash<QString, QAction *> entries{
            {"Cut1", form->Cut1}, {"Copy1", form->Copy1}, {"Paste1", form->Paste1},
            {"Delete1", form->Delete1}, {"Selectall1", form->Selectall1}};
        if (QAction *entry = entries.value(input)) {
            form->Edit1->popup(form->mapToGlobal(QPoint(0, 0)));
            if (entry->isEnabled())
                entry->trigger();
            form->Edit1->close();
            return;
        }
        const QKeyCombination key = QKeySequence::fromString(input)[0];
        QTest::keyClick(QApplication::focusWidget(), key.key(), key.keyboardModifiers());
    }

private slots:
    // The print buttons print on a private server with one default printer.
    void initTestCase()
    {
        QVERIFY(printServerDir.isValid());
        if (!printServer.start(printServerDir.path()))
            QVERIFY2(printServer.error().isEmpty(), printServer.error().constData());
    }

    void cleanupTestCase()
    {
        printServer.stop();
    }

    void init()
    {
        startFrame(QSize(1000, 700));
        QGuiApplication::clipboard()->clear();
    }

    void cleanup() { stopFrame(); }

    void menusHoldTheirEntries()
    {
        TEditForm *form = newForm();
        auto captions = [](QMenu *menu) {
            QStringList out;
            for (QAction *a : menu->actions())
                out << (a->isSeparator() ? QStringLiteral("-") : a->text());
            return out;
        };
        QCOMPARE(form->Edit1->title(), QStringLiteral("Пр&авка"));
        QCOMPARE(captions(form->Edit1),
                 (QStringList{"Выре&зать\tCtrl+X", "Копи&ровать\tCtrl+C", "Встави&ть\tCtrl+V",
                              "У&далить\tCtrl+D", "-", "Вы&брать всё\tCtrl+A"}));
        QCOMPARE(captions(form->PopupMenu1), (QStringList{"Вырезать", "Копировать", "Вставить"}));
        QCOMPARE(form->Character1->title(), QStringLiteral("Текс&т"));
        QCOMPARE(captions(form->Character1),
                 (QStringList{"Cлева", "Справа", "По цетру", "-", "Вдавленый текст", "-", "&Шрифт..."}));

        // Once opened, the one entry with a Latin letter gets it as access key.
        form->Character1->popup(form->mapToGlobal(QPoint(0, 0)));
        form->Character1->close();
        QCOMPARE(captions(form->Character1).first(), QStringLiteral("&Cлева"));
        QCOMPARE(form->Right1->text(), QStringLiteral("Справа"));
    }

    void alignmentMarks_data()
    {
        QTest::addColumn<QStringList>("clicks");
        QTest::addColumn<QString>("checked");
        QTest::addColumn<int>("alignment");
        QTest::newRow("at first") << QStringList{} << "Left1" << int(Qt::AlignLeft);
        QTest::newRow("Справа") << QStringList{"Right1"} << "Right1" << int(Qt::AlignRight);
        QTest::newRow("По цетру") << QStringList{"Center1"} << "Center1" << int(Qt::AlignHCenter);
        QTest::newRow("Cлева again") << QStringList{"Right1", "Left1"} << "Left1" << int(Qt::AlignLeft);
        QTest::newRow("checked entry again") << QStringList{"Right1", "SpeedButton16", "Right1"}
                                             << "Right1" << int(Qt::AlignRight);
        QTest::newRow("right-align button") << QStringList{"SpeedButton18"} << "Left1" << int(Qt::AlignRight);
        QTest::newRow("centre button") << QStringList{"Right1", "SpeedButton17"} << "Right1"
                                       << int(Qt::AlignHCenter);
        QTest::newRow("left button") << QStringList{"Center1", "SpeedButton16"} << "Center1"
                                     << int(Qt::AlignLeft);
    }

    void alignmentMarks()
    {
        QFETCH(QStringList, clicks);
        QFETCH(QString, checked);
        QFETCH(int, alignment);
        TEditForm *other = formWith(QStringLiteral("other"));
        TEditForm *form = formWith(QStringLiteral("one\ntwo"));
        const QHash<QString, QAction *> marks{{"Left1", form->Left1}, {"Right1", form->Right1},
                                              {"Center1", form->Center1}};
        for (const QString &c : clicks) {
            if (QAction *entry = marks.value(c))
                entry->trigger();
            else
                click(form->findChild<platform::SpeedButton *>(c));
        }
        for (auto it = marks.begin(); it != marks.end(); ++it)
            QCOMPARE(it.value()->isChecked(), it.key() == checked);
        QCOMPARE(int(form->Editor->textCursor().blockFormat().alignment() & Qt::AlignHorizontal_Mask),
                 alignment);
        QCOMPARE(form->Editor->document()->lastBlock().blockFormat().alignment(), Qt::AlignLeft);   // untouched
        QVERIFY(other->Left1->isChecked() && !other->Right1->isChecked() && !other->Center1->isChecked());
    }

    void wordWrapToggles()
    {
        TEditForm *form = formWith(QString(400, QLatin1Char('w')) + QStringLiteral(" end"));
        form->Editor->setModified(true);
        QCOMPARE(form->Editor->lineWrapMode(), QTextEdit::WidgetWidth);
        QVERIFY(form->Wordwrap1->isChecked());
        form->Wordwrap1->trigger();
        QVERIFY(!form->Wordwrap1->isChecked());
        QVERIFY(!platform::wordWrap(form->Editor));
        QTRY_VERIFY(form->Editor->horizontalScrollBar()->isVisible());
        QVERIFY(form->Editor->isModified());
        QVERIFY(form->Editor->hasFocus());
        form->Wordwrap1->trigger();
        QVERIFY(form->Wordwrap1->isChecked());
        QTRY_VERIFY(!form->Editor->horizontalScrollBar()->isVisible());
        QVERIFY(form->Editor->isModified());
    }

    void editMenuEnabling_data()
    {
        QTest::addColumn<bool>("selection");
        QTest::addColumn<QString>("clipboard");
        QTest::newRow("selection, text") << true << "text";
        QTest::newRow("selection, image") << true << "image";
        QTest::newRow("selection, RTF only") << true << "rtf";
        QTest::newRow("no selection, text") << false << "text";
        QTest::newRow("no selection, nothing") << false << "";
    }

    void editMenuEnabling()
    {
        QFETCH(bool, selection);
        QFETCH(QString, clipboard);
        TEditForm *form = formWith(QStringLiteral("abc def"));
        select(form->Editor, 4, selection ? 7 : 4);
        setClipboard(clipboard);
        const bool paste = clipboard == QLatin1String("text");

        form->Edit1->popup(form->mapToGlobal(QPoint(0, 0)));
        QList<bool> edit;
        for (QAction *a : {form->Cut1, form->Copy1, form->Paste1, form->Delete1, form->Selectall1})
            edit << a->isEnabled();
        form->Edit1->close();
        QCOMPARE(edit, (QList<bool>{selection, selection, paste, selection, true}));

        // A right click in the editor shows the window's pop-up menu.
        QList<bool> popup;
        QPointer<QMenu> shown;
        QTimer::singleShot(50, form, [&] {
            shown = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            for (QAction *a : {form->Cut2, form->Copy2, form->Paste2})
                popup << a->isEnabled();
            if (shown)
                shown->close();
        });
        const QPoint at(10, 10);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, form->Editor->viewport()->mapToGlobal(at));
        QApplication::sendEvent(form->Editor->viewport(), &event);
        QCOMPARE(shown.data(), form->PopupMenu1);
        QCOMPARE(popup, (QList<bool>{selection, selection, paste}));
    }

    // "abc def" with "def" selected or the caret at the start; "clip" or an
    // image on the clipboard.
    void editCommands_data()
    {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<QString>("input");
        QTest::addColumn<bool>("selection");
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("clipboardAfter");
        QTest::addColumn<QString>("selectedAfter");
        QTest::addColumn<QString>("boxText");

        const QString all = QStringLiteral("abc def");
        for (const char *focus : {"editor", "size", "colour"}) {
            auto row = [focus](const char *name) -> QTestData & {
                return QTest::addRow("%s: %s", focus, name);
            };
            row("Ctrl+X cuts") << focus << "Ctrl+X" << true << "text" << "abc " << "def" << "" << "12";
            row("Ctrl+X without selection") << focus << "Ctrl+X" << false << "text" << all << "clip" << "" << "12";
            row("Ctrl+C copies") << focus << "Ctrl+C" << true << "text" << all << "def" << "def" << "12";
            row("Ctrl+C without selection") << focus << "Ctrl+C" << false << "text" << all << "clip" << "" << "12";
            row("Ctrl+V pastes text") << focus << "Ctrl+V" << true << "text" << "abc clip" << "clip" << "" << "12";
            row("Ctrl+V with an image") << focus << "Ctrl+V" << true << "image" << all << "" << "def" << "12";
            row("Ctrl+V with RTF only") << focus << "Ctrl+V" << true << "rtf" << all << "" << "def" << "12";
            row("Ctrl+A") << focus << "Ctrl+A" << false << "text" << all << "clip" << all << "12";
            row("Ctrl+D deletes") << focus << "Ctrl+D" << true << "text" << "abc " << "clip" << "" << "12";
            row("Ctrl+D without selection") << focus << "Ctrl+D" << false << "text" << all << "clip" << "" << "12";
        }
        QTest::newRow("editor: Del deletes the selection") << "editor" << "Del" << true << "text" << "abc " << "clip" << "" << "12";
        QTest::newRow("editor: Del deletes the next character") << "editor" << "Del" << false << "text" << "bc def" << "clip" << "" << "12";
        QTest::newRow("size: Del goes to the box") << "size" << "Del" << true << "text" << all << "clip" << "def" << "2";
        QTest::newRow("colour: Del goes to the box") << "colour" << "Del" << true << "text" << all << "clip" << "def" << "12";

        QTest::newRow("menu Cut1") << "size" << "Cut1" << true << "text" << "abc " << "def" << "" << "12";
        QTest::newRow("menu Copy1") << "editor" << "Copy1" << true << "" << all << "def" << "def" << "12";
        QTest::newRow("menu Paste1") << "colour" << "Paste1" << false << "text" << "clipabc def" << "clip" << "" << "12";
        QTest::newRow("menu Paste1 with an image") << "editor" << "Paste1" << false << "image" << all << "" << "" << "12";
        QTest::newRow("menu Delete1") << "editor" << "Delete1" << true << "text" << "abc " << "clip" << "" << "12";
        QTest::newRow("menu Selectall1") << "size" << "Selectall1" << false << "" << all << "" << all << "12";

        QTest::newRow("button cut") << "editor" << "SpeedButton4" << true << "text" << "abc " << "def" << "" << "12";
        QTest::newRow("button cut, no selection") << "editor" << "SpeedButton4" << false << "text" << all << "clip" << "" << "12";
        QTest::newRow("button copy") << "size" << "SpeedButton5" << true << "" << all << "def" << "def" << "12";
        QTest::newRow("button copy, no selection") << "editor" << "SpeedButton5" << false << "text" << all << "clip" << "" << "12";
        QTest::newRow("button paste") << "editor" << "SpeedButton6" << true << "text" << "abc clip" << "clip" << "" << "12";
        QTest::newRow("button paste, image") << "editor" << "SpeedButton6" << true << "image" << all << "" << "def" << "12";
        QTest::newRow("button delete") << "editor" << "SpeedButton7" << true << "text" << "abc " << "clip" << "" << "12";
        QTest::newRow("button delete, no selection") << "editor" << "SpeedButton7" << false << "text" << all << "clip" << "" << "12";
        QTest::newRow("button select all") << "colour" << "SpeedButton13" << false << "" << all << "" << all << "12";
    }

    void editCommands()
    {
        QFETCH(QString, focus);
        QFETCH(QString, input);
        QFETCH(bool, selection);
        QFETCH(QString, clipboard);
        QFETCH(QString, text);
        QFETCH(QString, clipboardAfter);
        QFETCH(QString, selectedAfter);
        QFETCH(QString, boxText);

        TEditForm *form = formWith(QStringLiteral("abc def"));
        select(form->Editor, selection ? 4 : 0, selection ? 7 : 0);
        setClipboard(clipboard);
        QWidget *target = focusIn(form, focus);
        QTRY_VERIFY(target->hasFocus());
        form->ComboBox1->lineEdit()->setCursorPosition(0);

        QCOMPARE(modalsDuring([&] { run(form, input); }), QStringList());
        QCOMPARE(form->Editor->toPlainText(), text);
        QCOMPARE(QGuiApplication::clipboard()->text(), clipboardAfter);
        QCOMPARE(form->Editor->textCursor().selectedText(), selectedAfter);
        QCOMPARE(form->ComboBox1->currentText(), boxText);
        QVERIFY(holdsFocus(target));
    }

    void noShortcutWhileAModalWindowIsUp()
    {
        TEditForm *form = formWith(QStringLiteral("abc def"));
        select(form->Editor, 0, 7);
        whenModal([](QWidget *box) {
            // The keys go where the user's keys go: into the modal box. The
            // application's focus may not have moved there yet.
            QWidget *target = box->focusWidget() ? box->focusWidget() : box;
            for (Qt::Key key : {Qt::Key_D, Qt::Key_X, Qt::Key_A, Qt::Key_O})
                QTest::keyClick(target, key, Qt::ControlModifier);
            box->close();
        });
        QMessageBox box(QMessageBox::Information, QStringLiteral("t"), QStringLiteral("modal"));
        box.exec();
        QCOMPARE(form->Editor->toPlainText(), QStringLiteral("abc def"));
        QVERIFY(QGuiApplication::clipboard()->text().isEmpty());
    }

    // An error raised by a command is shown in one box however the command
    // was given (a key, a toolbar button, a menu entry), and the program goes
    // on; it never passes out of the command into Qt (init() fails a test
    // where one reaches the application's last resort).
    void openErrorFromEachInput_data()
    {
        QTest::addColumn<QString>("input");
        QTest::newRow("key Ctrl+O") << "Ctrl+O";
        QTest::newRow("toolbar button") << "SpeedButton12";
        QTest::newRow("menu entry") << "Open1";
    }

    void openErrorFromEachInput()
    {
        QFETCH(QString, input);
        const QString missing = tmp.filePath(QStringLiteral("absent.rtf"));
        TEditForm *form = formWith(QStringLiteral("first"));
        QStringList boxes;
        whenModal([&](QWidget *w) {
            whenModal([&](QWidget *box) {
                if (auto *message = qobject_cast<QMessageBox *>(box))
                    boxes << message->text();
                box->close();
            });
            auto *dialog = qobject_cast<QFileDialog *>(w);
            QVERIFY(dialog);
            dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(missing);
            static_cast<QDialog *>(dialog)->accept();
        });
        if (input == QLatin1String("Ctrl+O"))
            QTest::keyClick(form->Editor, Qt::Key_O, Qt::ControlModifier);
        else if (input == QLatin1String("Open1"))
            form->Open1->trigger();
        else
            click(form->SpeedButton12);
        QTRY_COMPARE(boxes, QStringList{QStringLiteral("Cannot open file %1.").arg(missing)});
        QTRY_VERIFY(!QApplication::activeModalWidget());
        QCOMPARE(frame->ClientArea->subWindowList().size(), 2);
        QCOMPARE(frame->newestEditForm()->DocFileName, missing);
        QCOMPARE(form->Editor->toPlainText(), QStringLiteral("first"));
    }

    void ctrlOOpensADocumentAsTheFileMenuDoes()
    {
        const QString path = tmp.filePath(QStringLiteral("opened.txt"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("opened text");
        file.close();
        TEditForm *form = formWith(QStringLiteral("first"));
        whenModal([path](QWidget *w) {
            auto *dialog = qobject_cast<QFileDialog *>(w);
            QVERIFY(dialog);
            QCOMPARE(dialog, FrameForm->OpenFileDialog);
            dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(path);
            static_cast<QDialog *>(dialog)->accept();
        });
        QTest::keyClick(form->Editor, Qt::Key_O, Qt::ControlModifier);
        QCOMPARE(frame->ClientArea->subWindowList().size(), 2);
        TEditForm *opened = frame->newestEditForm();
        QCOMPARE(opened->DocFileName, path);
        QCOMPARE(opened->Editor->toPlainText(), QStringLiteral("opened text"));
        QCOMPARE(form->Editor->toPlainText(), QStringLiteral("first"));
    }

    void selectAllThenDeleteEmptiesTheDocument_data()
    {
        QTest::addColumn<QString>("selectAll");
        QTest::addColumn<QString>("remove");
        QTest::newRow("menu") << "Selectall1" << "Delete1";
        QTest::newRow("keys") << "Ctrl+A" << "Ctrl+D";
        QTest::newRow("toolbar") << "SpeedButton13" << "SpeedButton7";
        QTest::newRow("Del") << "Ctrl+A" << "Del";
    }

    void selectAllThenDeleteEmptiesTheDocument()
    {
        QFETCH(QString, selectAll);
        QFETCH(QString, remove);
        TEditForm *form = formWith(QStringLiteral("first line\nsecond line"));
        QTRY_VERIFY(form->Editor->hasFocus());
        run(form, selectAll);
        run(form, remove);
        QVERIFY(form->Editor->document()->isEmpty());
        QVERIFY(form->Editor->isModified());
    }

    // Where the window's focus goes when nothing else decides (its window
    // activated without a focus widget of its own): the editor.
    void theEditorIsFirstInTheTabOrder()
    {
        TEditForm *form = newForm();
        QWidget *w = form->nextInFocusChain();
        while (w != form && !(form->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus)))
            w = w->nextInFocusChain();
        QCOMPARE(w, form->Editor);
    }

    void tabCyclesThroughTheThreeControls()
    {
        TEditForm *form = formWith(QStringLiteral("text"));
        QTRY_VERIFY(form->Editor->hasFocus());
        const QList<QWidget *> forward{form->ColorBox1, form->ComboBox1, form->Editor};
        for (QWidget *next : forward) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QVERIFY(next->hasFocus());
        }
        const QList<QWidget *> backward{form->ComboBox1, form->ColorBox1, form->Editor};
        for (QWidget *next : backward) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
            QVERIFY(next->hasFocus());
        }
        QCOMPARE(form->Editor->toPlainText(), QStringLiteral("text"));
    }

    void toolbarButtons_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("panel");
        QTest::addColumn<QRect>("place");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<QString>("status");
        auto row = [](const char *name, const char *panel, QRect place, const char *hint, const char *status) {
            QTest::newRow(name) << name << panel << place << QString::fromUtf8(hint) << QString::fromUtf8(status);
        };
        row("SpeedButton12", "Panel1", {0, 2, 23, 23}, "Открыть...", "Открыть документ");
        row("SpeedButton1", "Panel1", {24, 2, 25, 23}, "Новый файл", "Создать новый документ");
        row("SpeedButton2", "Panel1", {48, 2, 25, 23}, "Закрыть", "Закрыть");
        row("SpeedButton8", "Panel1", {72, 2, 25, 23}, "", "Сохранить");
        row("SpeedButton3", "Panel1", {104, 2, 25, 23}, "Печать", "Печать документа");
        row("SpeedButton19", "Panel1", {129, 2, 25, 22}, "", "Настройка принтера");
        row("SpeedButton5", "Panel1", {160, 2, 25, 23}, "Копировать", "Копировать в буфер");
        row("SpeedButton6", "Panel1", {184, 2, 24, 23}, "Вставить", "Вставить...");
        row("SpeedButton7", "Panel1", {208, 2, 25, 23}, "Удалить", "Удалить");
        row("SpeedButton4", "Panel1", {232, 2, 25, 23}, "Вырезать", "Вырезать");
        row("SpeedButton13", "Panel1", {256, 2, 23, 23}, "Выделить всё", "Выделить всё");
        row("SpeedButton11", "Panel1", {288, 2, 23, 23}, "Выбрать шрифт...", "Подробный выбор шрифта...");
        row("SpeedButton9", "Panel1", {400, 2, 23, 22}, "", "Жирный шрифт");
        row("SpeedButton10", "Panel1", {424, 2, 23, 22}, "", "Курсивный (Наклонный) шрифт");
        row("SpeedButton14", "Panel1", {448, 2, 23, 22}, "", "Подчоркнутый шрифт");
        row("SpeedButton15", "Panel1", {480, 2, 23, 22}, "", "");
        row("SpeedButton16", "Panel2", {224, 2, 23, 22}, "", "Шрифт по левому краю");
        row("SpeedButton17", "Panel2", {248, 2, 23, 22}, "", "Шрифт по центру");
        row("SpeedButton18", "Panel2", {272, 2, 23, 22}, "", "Шрифт по правому краю");
    }

    // Place, hint and status text; the text stays after the mouse leaves, and
    // a button without one leaves the bar alone.
    void toolbarButtons()
    {
        QFETCH(QString, name);
        QFETCH(QString, panel);
        QFETCH(QRect, place);
        QFETCH(QString, hint);
        QFETCH(QString, status);
        TEditForm *form = newForm();
        auto *button = form->findChild<platform::SpeedButton *>(name);
        QVERIFY(button);
        QCOMPARE(button->parentWidget()->objectName(), panel);
        QCOMPARE(button->geometry(), place);
        QCOMPARE(button->toolTip(), hint);
        QVERIFY(!button->picture().isEmpty());
        QVERIFY(!button->accessibleName().isEmpty() || (hint.isEmpty() && status.isEmpty()));
        QCOMPARE(button->focusPolicy(), Qt::NoFocus);

        QVERIFY(form->StatusBar1->currentMessage().isEmpty());
        moveMouseOver(button, QPoint(3, 3));
        QCOMPARE(form->StatusBar1->currentMessage(), status);
        moveMouseOver(form->Editor->viewport(), QPoint(30, 30));
        QTest::qWait(20);
        QCOMPARE(form->StatusBar1->currentMessage(), status);
    }

    void statusTextFollowsEditsNotFormats()
    {
        TEditForm *form = newForm();
        QTRY_VERIFY(form->Editor->hasFocus());
        QVERIFY(form->StatusBar1->currentMessage().isEmpty());
        type(QStringLiteral("ж"));
        QCOMPARE(form->StatusBar1->currentMessage(), QStringLiteral("Редактируем текст"));
        moveMouseOver(form->SpeedButton8, QPoint(2, 2));
        QCOMPARE(form->StatusBar1->currentMessage(), QStringLiteral("Сохранить"));

        // Formatting the selected text is no edit of the text.
        form->Editor->selectAll();
        click(form->SpeedButton15);
        click(form->SpeedButton9);
        focusIn(form, QStringLiteral("colour"));
        QTest::keyClick(form->ColorBox1, Qt::Key_Down);
        focusIn(form, QStringLiteral("size"));
        form->ComboBox1->lineEdit()->selectAll();
        type(QStringLiteral("2"));
        QTest::qWait(20);
        QCOMPARE(form->StatusBar1->currentMessage(), QStringLiteral("Сохранить"));
        QVERIFY(form->Editor->document()->firstBlock().textList());
        QCOMPARE(form->Editor->textCursor().charFormat().fontPointSize(), 20.0);

        focusIn(form, QStringLiteral("editor"));
        type(QStringLiteral("x"));
        QCOMPARE(form->StatusBar1->currentMessage(), QStringLiteral("Редактируем текст"));
    }

    void statusBarAndPanels()
    {
        TEditForm *form = newForm();
        QCOMPARE(form->StatusBar1->height(), 19);
        QVERIFY(form->StatusBar1->isSizeGripEnabled());
        QCOMPARE(form->StatusBar1->font(), QToolTip::font());
        QCOMPARE(form->StatusBar1->geometry().bottom(), form->rect().bottom());
        QCOMPARE(form->Panel1->height(), 25);
        QCOMPARE(form->Panel1->bevel(), platform::Panel::Bevel::RaisedLowered);
        QCOMPARE(form->Panel1->caption(), QStringLiteral("Panel1"));
        QCOMPARE(form->Panel2->height(), 25);
        QCOMPARE(form->Panel2->bevel(), platform::Panel::Bevel::Raised);
        QCOMPARE(form->Panel2->caption(), QStringLiteral("Panel2"));
        QCOMPARE(form->Panel2->geometry().bottom() + 1, form->StatusBar1->y());
        QCOMPARE(form->Panel3->width(), 17);
        QCOMPARE(form->Panel3->bevel(), platform::Panel::Bevel::Raised);
        QCOMPARE(form->Panel3->y(), form->Panel1->height());

        auto places = [](QWidget *panel) {
            QList<QRect> out;
            for (auto *p : panel->findChildren<platform::Picture *>(Qt::FindDirectChildrenOnly))
                out << p->geometry();
            return out;
        };
        auto rects = [](const QList<QPoint> &points, QSize size) {
            QList<QRect> out;
            for (QPoint p : points)
                out << QRect(p, size);
            return out;
        };
        QCOMPARE(places(form->Panel1), rects({{-8, 0}, {120, -64}, {248, -64}, {376, -64}, {504, -64},
                                               {632, -80}, {760, -80}}, {129, 105}));
        QCOMPARE(places(form->Panel2), rects({{-8, -80}, {120, -72}, {248, -80}, {376, -72}, {504, -80},
                                               {632, -80}, {760, -80}}, {129, 105}));
        QCOMPARE(places(form->Panel3), rects({{-8, 0}, {-72, 104}, {-80, 200}, {-80, 312}, {-80, 416}},
                                              {105, 105}));

        // The drop-downs lie above everything on the main toolbar.
        QCOMPARE(form->ColorBox1->geometry(), QRect(312, 2, 38, 22));
        QCOMPARE(form->ComboBox1->geometry(), QRect(352, 2, 41, 21));
        for (QWidget *box : {static_cast<QWidget *>(form->ColorBox1), static_cast<QWidget *>(form->ComboBox1)}) {
            QWidget *top = form->Panel1->childAt(box->geometry().center());
            QVERIFY(top == box || box->isAncestorOf(top));
            QVERIFY(!box->accessibleName().isEmpty());
        }
    }

    void formatButtons_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("weight");
        QTest::addColumn<bool>("italic");
        QTest::addColumn<bool>("underline");
        QTest::newRow("bold") << "SpeedButton9" << int(QFont::Bold) << false << false;
        QTest::newRow("italic") << "SpeedButton10" << int(QFont::Normal) << true << false;
        QTest::newRow("underline") << "SpeedButton14" << int(QFont::Normal) << false << true;
    }

    // Each replaces the whole style set of bold italic underlined text.
    void formatButtons()
    {
        QFETCH(QString, button);
        QFETCH(int, weight);
        QFETCH(bool, italic);
        QFETCH(bool, underline);
        TEditForm *form = formWith(QStringLiteral("styled"));
        form->Editor->selectAll();
        QTextCharFormat all;
        all.setFontWeight(QFont::Bold);
        all.setFontItalic(true);
        all.setFontUnderline(true);
        form->Editor->mergeCurrentCharFormat(all);
        for (int i = 0; i < 2; ++i) {   // no toggle: twice is once
            click(form->findChild<platform::SpeedButton *>(button));
            const QTextCharFormat f = QTextCursor(form->Editor->document()->findBlock(0)).block().begin().fragment().charFormat();
            QCOMPARE(f.fontWeight(), weight);
            QCOMPARE(f.fontItalic(), italic);
            QCOMPARE(f.fontUnderline(), underline);
        }
    }

    void bulletsButtonNeverRemovesBullets()
    {
        TEditForm *form = formWith(QStringLiteral("one\ntwo"));
        form->Editor->selectAll();
        for (int i = 0; i < 2; ++i) {
            click(form->SpeedButton15);
            for (QTextBlock b = form->Editor->document()->begin(); b.isValid(); b = b.next()) {
                QVERIFY(b.textList());
                QCOMPARE(b.textList()->format().style(), QTextListFormat::ListDisc);
                QVERIFY(platform::bulletIndent(b) >= platform::MinBulletIndentPoints);
            }
        }
        QCOMPARE(form->Editor->document()->firstBlock().textList(),
                 form->Editor->document()->lastBlock().textList());
    }

    void commandButtons_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("modal");
        QTest::addColumn<int>("windows");
        QTest::newRow("open") << "SpeedButton12" << "platform::FileDialog" << 1;
        QTest::newRow("new") << "SpeedButton1" << "" << 2;
        QTest::newRow("close") << "SpeedButton2" << "" << 0;
        QTest::newRow("save a new document") << "SpeedButton8" << "platform::SaveDialog" << 1;
        QTest::newRow("font") << "SpeedButton11" << "platform::FontDialog" << 1;
        QTest::newRow("print") << "SpeedButton3" << "QPrintDialog" << 1;
        QTest::newRow("printer set-up") << "SpeedButton19" << "QPrintDialog" << 1;
    }

    // The dialog each opens is cancelled.
    void commandButtons()
    {
        QFETCH(QString, button);
        QFETCH(QString, modal);
        QFETCH(int, windows);
        if (modal == QLatin1String("QPrintDialog") && !printServer.running())
            SKIP_OR_FAIL_IN_CI(printServer.missing().constData());
        TEditForm *form = formWith(QStringLiteral("text"));
        const QStringList seen = modalsDuring([&] { click(form->findChild<platform::SpeedButton *>(button)); });
        QCOMPARE(seen, modal.isEmpty() ? QStringList() : QStringList{modal});
        QTRY_COMPARE(frame->ClientArea->subWindowList().size(), windows);
        if (windows)
            QCOMPARE(form->Editor->toPlainText(), QStringLiteral("text"));
    }

    // With the print server gone there is no default printer: each print
    // button shows that in one box and the document stays open.
    void printButtonsWithoutAPrinter()
    {
        printServer.stop();
        TEditForm *form = formWith(QStringLiteral("text"));
        for (auto *button : {form->SpeedButton3, form->SpeedButton19}) {
            QCOMPARE(modalsDuring([&] { click(button); }),
                     QStringList{QStringLiteral("QMessageBox: There is no default printer currently selected.")});
            QCOMPARE(frame->ClientArea->subWindowList().size(), 1);
        }
    }

    void fontDialogStartsFromTheBaseFontAndAppliesTheAutomaticColour()
    {
        TEditForm *form = formWith(QStringLiteral("coloured"));
        form->Editor->selectAll();
        QTextCharFormat red;
        red.setForeground(Qt::red);
        red.setFontPointSize(30);
        form->Editor->mergeCurrentCharFormat(red);
        QFont opened;
        whenModal([&opened](QWidget *w) {
            auto *dialog = qobject_cast<platform::FontDialog *>(w);
            QVERIFY(dialog);
            opened = dialog->currentFont();
            QFont chosen(QStringLiteral("DejaVu Serif"), 14);
            chosen.setBold(true);
            dialog->setCurrentFont(chosen);
            dialog->accept();
        });
        form->Font1->trigger();
        QCOMPARE(opened.pointSize(), 8);
        QVERIFY(!opened.bold() && !opened.italic());
        const QTextCharFormat f = form->Editor->document()->firstBlock().begin().fragment().charFormat();
        QVERIFY(!f.hasProperty(QTextFormat::ForegroundBrush));
        QCOMPARE(f.fontFamilies().toStringList().value(0), QStringLiteral("DejaVu Serif"));
        QCOMPARE(f.fontPointSize(), 14.0);
        QCOMPARE(f.fontWeight(), int(QFont::Bold));
    }

    void sizeBoxErrorsKeepTheFocusInTheBox()
    {
        TEditForm *form = formWith(QStringLiteral("sized"));
        form->Editor->selectAll();
        focusIn(form, QStringLiteral("size"));
        QTRY_VERIFY(form->ComboBox1->hasFocus());
        form->ComboBox1->lineEdit()->selectAll();
        QStringList seen = modalsDuring([] { type(QStringLiteral("1")); type(QStringLiteral("4")); });
        QCOMPARE(seen, QStringList());
        QCOMPARE(form->ComboBox1->currentText(), QStringLiteral("14"));
        QCOMPARE(form->Editor->document()->firstBlock().begin().fragment().charFormat().fontPointSize(), 14.0);

        seen = modalsDuring([] { type(QStringLiteral("z")); });
        QCOMPARE(seen, QStringList{QStringLiteral("QMessageBox: '14z' is not a valid integer value.")});
        QCOMPARE(form->ComboBox1->currentText(), QStringLiteral("14z"));
        QVERIFY(holdsFocus(form->ComboBox1));
        QCOMPARE(form->Editor->toPlainText(), QStringLiteral("sized"));
        QCOMPARE(form->Editor->document()->firstBlock().begin().fragment().charFormat().fontPointSize(), 14.0);
    }

    void colourBoxColoursTheSelection()
    {
        TEditForm *form = formWith(QStringLiteral("colour"));
        form->Editor->selectAll();
        focusIn(form, QStringLiteral("colour"));
        QTRY_VERIFY(form->ColorBox1->hasFocus());
        QTest::keyClick(form->ColorBox1, Qt::Key_Down);
        QCOMPARE(form->Editor->document()->firstBlock().begin().fragment().charFormat().foreground().color(),
                 QColor(128, 0, 0));
        QVERIFY(form->ColorBox1->hasFocus());
        QTest::keyClick(form->ColorBox1, Qt::Key_End);   // clWindowText: the automatic colour
        QVERIFY(!form->Editor->document()->firstBlock().begin().fragment().charFormat().hasProperty(
            QTextFormat::ForegroundBrush));
    }

    void symbolButtons_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<QString>("before");
        QTest::addColumn<int>("clicks");
        QTest::addColumn<QString>("after");
        QTest::newRow("(С) in an empty document") << 20 << "" << 1 << "©\n";
        QTest::newRow(":) after text without a final break") << 22 << "abc" << 1 << "abc\n:)";
        QTest::newRow("TM after a final break") << 28 << "abc\n" << 1 << "abc\n™\n";
        QTest::newRow("twice") << 24 << "abc" << 2 << "abc\n;)\n;)";
        QTest::newRow("pilcrow and space") << 39 << "" << 1 << "¶ \n";
        QTest::newRow("white square") << 40 << "x" << 1 << "x\n□";
        QTest::newRow("ї") << 36 << "" << 1 << "ї\n";
    }

    // Whatever the caret and selection: appended at the end, the selection
    // dropped, the document modified and its change told.
    void symbolButtons()
    {
        QFETCH(int, button);
        QFETCH(QString, before);
        QFETCH(int, clicks);
        QFETCH(QString, after);
        TEditForm *form = formWith(before);
        select(form->Editor, 0, int(before.size() > 1 ? 1 : 0));
        auto *symbolButton = form->findChild<platform::SpeedButton *>(QStringLiteral("SpeedButton%1").arg(button));
        QVERIFY(symbolButton);
        QCOMPARE(symbolButton->geometry(), QRect(0, 8 + 16 * (button - 20), 17, 17));
        QCOMPARE(symbolButton->parentWidget(), form->Panel3);
        QVERIFY(!symbolButton->accessibleName().isEmpty());
        QVERIFY(symbolButton->toolTip().isEmpty() && symbolButton->statusText().isEmpty());
        for (int i = 0; i < clicks; ++i)
            click(symbolButton);
        QCOMPARE(form->Editor->toPlainText(), after);
        QVERIFY(!form->Editor->textCursor().hasSelection());
        QCOMPARE(form->Editor->textCursor().position(), form->Editor->document()->characterCount() - 1);
        QVERIFY(form->Editor->isModified());
        QCOMPARE(form->StatusBar1->currentMessage(), QStringLiteral("Редактируем текст"));
    }

    void symbolFaces()
    {
        TEditForm *form = newForm();
        QCOMPARE(form->SymbolButtons.size(), 21);
        QStringList captions;
        for (platform::SpeedButton *b : form->SymbolButtons)
            captions << (b->caption().isEmpty() ? b->accessibleName() : b->caption());
        QCOMPARE(captions, (QStringList{"(С)", "(R)", ":)", ":(", ";)", ":()", "8)", ")>(", "TM",
                                        "°", "†", "‡", "§", "µ", "€", "‰", "ї", "|", "±", "¶ ", "□"}));
        QCOMPARE(form->SymbolButtons[0]->font(), form->font());
    }

    void rtfCopyAndPasteBetweenWindowsKeepsBold()
    {
        TEditForm *source = formWith(QStringLiteral("bold words"));
        source->Editor->selectAll();
        click(source->SpeedButton9);
        QTest::keyClick(source->Editor, Qt::Key_C, Qt::ControlModifier);
        QVERIFY(QGuiApplication::clipboard()->mimeData()->hasFormat(QStringLiteral("text/rtf")));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("bold words"));

        TEditForm *target = formWith(QString());
        QTRY_VERIFY(target->Editor->hasFocus());
        QTest::keyClick(target->Editor, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(target->Editor->toPlainText(), QStringLiteral("bold words"));
        QCOMPARE(target->Editor->document()->firstBlock().begin().fragment().charFormat().fontWeight(),
                 int(QFont::Bold));
        QVERIFY(target->Editor->isModified());
    }

    void formattingSurvivesSaveAndReopen()
    {
        TEditForm *form = formWith(QStringLiteral("alpha beta gamma delta\nsecond paragraph"));
        QTRY_VERIFY(form->Editor->hasFocus());
        select(form->Editor, 0, 5);
        click(form->SpeedButton9);
        select(form->Editor, 6, 10);
        click(form->SpeedButton10);
        focusIn(form, QStringLiteral("colour"));
        QTest::keyClick(form->ColorBox1, Qt::Key_Down);   // clMaroon
        select(form->Editor, 11, 16);
        click(form->SpeedButton14);
        focusIn(form, QStringLiteral("size"));
        form->ComboBox1->lineEdit()->selectAll();
        type(QStringLiteral("20"));
        QTest::qWait(20);
        select(form->Editor, 17, 22);
        whenModal([](QWidget *w) {
            auto *dialog = qobject_cast<platform::FontDialog *>(w);
            QVERIFY(dialog);
            dialog->setCurrentFont(QFont(QStringLiteral("DejaVu Serif"), 12));
            dialog->accept();
        });
        click(form->SpeedButton11);
        select(form->Editor, 25, 25);
        form->Right1->trigger();
        click(form->SpeedButton15);

        form->DocFileName = tmp.filePath(QStringLiteral("formatted.rtf"));
        form->Save1Click(nullptr);
        QVERIFY(!form->Editor->isModified());

        frame->New1Click(nullptr);
        TEditForm *reopened = frame->newestEditForm();
        reopened->OpenFile(form->DocFileName);
        QTextDocument *doc = reopened->Editor->document();
        QCOMPARE(doc->toPlainText(), form->Editor->toPlainText());
        auto formatAt = [doc](int position) {
            QTextCursor c(doc);
            c.setPosition(position + 1);
            return c.charFormat();
        };
        QCOMPARE(formatAt(0).fontWeight(), int(QFont::Bold));
        QVERIFY(formatAt(6).fontItalic() && formatAt(6).fontWeight() != QFont::Bold);
        QCOMPARE(formatAt(6).foreground().color(), QColor(128, 0, 0));
        QVERIFY(formatAt(11).fontUnderline() && !formatAt(11).fontItalic());
        QCOMPARE(formatAt(11).fontPointSize(), 20.0);
        QCOMPARE(formatAt(17).fontFamilies().toStringList().value(0), QStringLiteral("DejaVu Serif"));
        QCOMPARE(formatAt(17).fontPointSize(), 12.0);
        const QTextBlock second = doc->lastBlock();
        QCOMPARE(second.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
        QVERIFY(second.textList());
        QCOMPARE(second.textList()->format().style(), QTextListFormat::ListDisc);
        QVERIFY(!doc->firstBlock().textList());
    }

    // A picture named after a local file is never read from it: not by the
    // editor's layout, not by printing.
    void picturesNamedInADocumentAreNeverReadFromFiles()
    {
        QTemporaryDir dir;
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::blue);
        QVERIFY(image.save(dir.filePath(QStringLiteral("absolute.png"))));
        QVERIFY(image.save(dir.filePath(QStringLiteral("relative.png"))));
        const QString previous = QDir::currentPath();
        QDir::setCurrent(dir.path());
        auto restore = qScopeGuard([&] { QDir::setCurrent(previous); });

        TEditForm *form = newForm();
        OpenWatch watch(dir.path());
        form->Editor->setHtml(QStringLiteral("<p>a<img src=\"%1\">b<img src=\"relative.png\"></p>")
                                  .arg(dir.filePath(QStringLiteral("absolute.png"))));
        form->Editor->document()->documentLayout()->documentSize();
        form->Editor->viewport()->grab();
        platform::printToPdf(*form->Editor->document(), tmp.filePath(QStringLiteral("pictures.pdf")),
                             QStringLiteral("t"));
        QCOMPARE(watch.opened(), QStringList());
        const QVariant placeholder = form->Editor->document()->resource(QTextDocument::ImageResource,
                                                                        QUrl(QStringLiteral("relative.png")));
        QVERIFY(qvariant_cast<QImage>(placeholder).pixelColor(0, 0) != QColor(Qt::blue));
    }
};

PELINOR_APP_TEST_MAIN(TestEditForm)

#include "tst_editform.moc"
