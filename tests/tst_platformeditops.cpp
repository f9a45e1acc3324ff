// Clipboard through the RTF engine, the keyboard routing of a document
// window, and the symbol panel's line insertion.
#include "platform/clipboard.h"
#include "platform/error.h"
#include "platform/keyrouter.h"
#include "platform/symbols.h"
#include "platform/resources.h"
#include "platform/texture.h"
#include "rtf/rtf.h"
#include "testutil.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QImage>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QSignalSpy>
#include <QStringDecoder>
#include <QTest>
#include <QTextBlock>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QUrl>
#include <memory>

namespace {

// A text control wired to the clipboard functions the way the rich-edit
// control is.
class ClipboardEdit : public QTextEdit {
protected:
    // QTextEdit calls this from copy() and cut(), so the direct copies in the tests and those made
    // through the Edit menu put the same mimeFromSelection() data on the clipboard.
    QMimeData *createMimeDataFromSelection() const override
    { return platform::mimeFromSelection(textCursor()); }
    // Qt asks this for canPaste() and for drops, so both follow the same rule as the platform
    // function and not QTextEdit's own list of formats.
    bool canInsertFromMimeData(const QMimeData *source) const override
    { return platform::canInsertFromMime(source); }
    // textCursor() returns a copy: inserting through it changes the document, but the control
    // takes over the resulting position only through setTextCursor(). copyPasteKeepsFormatting
    // relies on that when it expects the caret just behind the pasted text.
    void insertFromMimeData(const QMimeData *source) override
    { QTextCursor c = textCursor(); platform::insertFromMime(c, source); setTextCursor(c); ensureCursorVisible(); }
};

// Counts the key presses (other than of a modifier key alone) that reach the
// widgets it watches.
class KeyProbe : public QObject {
public:
    // Tests read this either as a yes or no (did the key get to a control) or as an exact zero (it
    // was taken before that).
    int presses = 0;
    // Purely an observer: returning false lets the event go on to the widget, so watching a
    // control does not change what the key does there.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            // QTest::keyClick with Ctrl first sends a press of the Ctrl key itself. Counting that
            // press would make a Ctrl+X taken by the router look as if it had reached the control.
            if (key != Qt::Key_Control && key != Qt::Key_Shift && key != Qt::Key_Alt)
                ++presses;
        }
        return false;
    }
};

// A frame with the Edit menu and a document window holding an editor, a size
// box (editable) and a colour box, routed as a document window is.
struct EditWindow {
    // Owns the whole widget tree: doc becomes its central widget, and the layout makes the editor
    // and the boxes children of doc. The raw pointers below are therefore not deleted here.
    QMainWindow frame;
    QWidget *doc = new QWidget;
    ClipboardEdit *editor = new ClipboardEdit;
    QComboBox *sizeBox = new QComboBox;
    QComboBox *colourBox = new QComboBox;
    QMenu *edit1 = nullptr;
    // The actions belong to the menu; this map only finds them by the names the test rows use.
    QMap<QString, QAction *> entries;
    // Names in the order in which the entries fired. Tests join them with a comma, so an entry
    // that fires twice gives "Delete1,Delete1" and fails the comparison.
    QStringList triggered;
    // Runs of the open command handed to the router; nothing is really opened.
    int opened = 0;
    // Declared after the frame and so destroyed before it; Qt drops a destroyed filter object from
    // the widgets it was installed on.
    KeyProbe probe;
    platform::KeyRouter *router = nullptr;

    EditWindow()
    {
        auto *layout = new QHBoxLayout(doc);
        layout->addWidget(editor);
        layout->addWidget(sizeBox);
        layout->addWidget(colourBox);
        // An editable combo box is the focus proxy of its inner line edit. Focus and key presses
        // therefore arrive at the box itself, which is what showAndFocus() compares and what the
        // probe watches.
        sizeBox->setEditable(true);
        sizeBox->addItems({"8", "10", "12"});
        // A known text that is not the first item: Del with the caret at 0 turns "10" into "0", so
        // a key handled by the box shows in its text.
        sizeBox->setEditText("10");
        colourBox->addItems({"Чёрный", "Красный"});
        frame.setCentralWidget(doc);

        edit1 = frame.menuBar()->addMenu(QStringLiteral("Пр&авка"));
        // The key stands in the caption behind a tab, which Qt merely displays; no QKeySequence is
        // set. When one of these entries fires on a key press, it is the router that matched it
        // and not Qt's shortcut system.
        addEntry("Cut1", QStringLiteral("Выре&зать\tCtrl+X"), [this] { editor->cut(); });
        addEntry("Copy1", QStringLiteral("Копи&ровать\tCtrl+C"), [this] { editor->copy(); });
        addEntry("Paste1", QStringLiteral("Встави&ть\tCtrl+V"), [this] { editor->paste(); });
        addEntry("Delete1", QStringLiteral("У&далить\tCtrl+D"), [this] { platform::deleteSelection(editor); });
        edit1->addSeparator();
        // Left out of the disabling loop below and not touched by edit1Click(), so this entry
        // stays enabled even with an empty document.
        addEntry("Selectall1", QStringLiteral("Вы&брать всё\tCtrl+A"), [this] { editor->selectAll(); });
        // Stale until the menu's enabling handler runs: a stand-in for the
        // program's, so that the router is seen to run it before judging an
        // entry (the program's own rules are tested through its window).
        for (const char *name : {"Cut1", "Copy1", "Paste1", "Delete1"})
            entries[name]->setEnabled(false);
        QObject::connect(edit1, &QMenu::aboutToShow, edit1, [this] { edit1Click(); });

        router = new platform::KeyRouter(doc);
        platform::addStandardActions(*router, [this] { ++opened; });
        router->setMenuBar([this] { return frame.menuBar(); });
        // The casts give the braced list a single element type, without which the loop over it
        // does not compile.
        for (QWidget *w : {static_cast<QWidget *>(editor), static_cast<QWidget *>(sizeBox),
                           static_cast<QWidget *>(colourBox)})
            w->installEventFilter(&probe);
    }

    // Adds an entry whose command is preceded by a record of its name, so a test can tell an edit
    // made by the menu from the same edit made by the router's action list, which leaves the
    // record empty.
    void addEntry(const QString &name, const QString &caption, std::function<void()> command)
    {
        QAction *entry = edit1->addAction(caption);
        entries[name] = entry;
        // The lambda holds copies of name and command because it outlives this call; the entry as
        // context object ends the connection along with the action.
        QObject::connect(entry, &QAction::triggered, entry, [this, name, command] {
            triggered << name;
            command();
        });
    }

    // Judges Cut, Copy and Delete by the editor's selection even when one of the boxes has the
    // focus. That is why Ctrl+C in the size box copies "Hello" from the editor, and fires nothing
    // when the editor has no selection.
    void edit1Click()
    {
        entries["Paste1"]->setEnabled(platform::clipboardHasPlainText());
        const bool selection = editor->textCursor().hasSelection();
        for (const char *name : {"Cut1", "Copy1", "Delete1"})
            entries[name]->setEnabled(selection);
    }

    // The order matters: QApplication::focusWidget() reports a widget only in the active window,
    // so the window is shown and activated before the focus is set. A false result means the key
    // test would prove nothing, and callers wrap the call in QVERIFY to stop there.
    bool showAndFocus(QWidget *focus)
    {
        frame.show();
        QApplication::setActiveWindow(&frame);
        if (!QTest::qWaitForWindowActive(&frame))
            return false;
        focus->setFocus();
        return QApplication::focusWidget() == focus;
    }

    QWidget *widget(const QString &name)
    {
        if (name == "size")
            return sizeBox;
        if (name == "colour")
            return colourBox;
        // Any name other than the two boxes means the editor, so a misspelt name in a row would
        // silently test the editor.
        return editor;
    }

    // Equal anchor and position give a plain caret, which is how the "none" rows ask for no
    // selection. The caret ends at position, which may also lie before the anchor.
    void select(int anchor, int position)
    {
        QTextCursor c = editor->textCursor();
        c.setPosition(anchor);
        c.setPosition(position, QTextCursor::KeepAnchor);
        editor->setTextCursor(c);
    }
};

// Fills the system clipboard, which outlives a single test, so tests that depend on its contents
// set it first. An unlisted kind such as "nothing" empties it.
void setClipboard(const QString &kind)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (kind == "text") {
        clipboard->setText(QStringLiteral("seed"));
    } else if (kind == "image") {
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(Qt::red);
        clipboard->setImage(image);
    } else if (kind == "rtf") {
        // The clipboard takes ownership of the object. It has only the RTF type and no text part,
        // unlike what a copy from the editor offers.
        auto *mime = new QMimeData;
        mime->setData("text/rtf", "{\\rtf1\\ansi seed}");
        clipboard->setMimeData(mime);
    } else {
        clipboard->clear();
    }
}

// One flat colour, so a single pixel is enough to recognise the picture after a round trip.
QImage filled(QColor colour)
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// A document that records every resource it would load instead of loading it.
class SpyDocument : public QTextDocument {
public:
    // Holds the names in the order they were asked for; a name may appear more than once because
    // the answer below is invalid and gives Qt no image to keep.
    QStringList requests;

protected:
    // QTextDocument calls this for a resource it does not already hold, so data added with
    // addResource() leaves no entry here.
    QVariant loadResource(int, const QUrl &name) override
    {
        requests << name.toString();
        return {};
    }
};

// Collects the image formats in document order. A fragment is a run of one character format, so
// two neighbouring images with an identical format count once; pictures under different names are
// listed separately.
QList<QTextImageFormat> imagesOf(const QTextDocument *doc)
{
    QList<QTextImageFormat> images;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat())
                images << it.fragment().charFormat().toImageFormat();
    return images;
}

} // namespace

// Qt Test runs the private slots in the order declared. Where a slot has a partner ending in
// _data, that one builds the table first and the test then runs once per row, fetching the columns
// by name. Test documents and windows are local to each run; the clipboard is the state they
// share.
class TestPlatformEditOps : public QObject {
    Q_OBJECT

private slots:
    void clipboardHasPlainText_data();
    void clipboardHasPlainText();
    void keys_data();
    void keys();
    void ctrlOOpensDocument_data();
    void ctrlOOpensDocument();
    void noMenuShortcutWhileModal_data();
    void noMenuShortcutWhileModal();
    void liveShortcutsStayWithTheRouter_data();
    void liveShortcutsStayWithTheRouter();

    void copyOffersRtfAndText();
    void copyPasteKeepsFormatting_data();
    void copyPasteKeepsFormatting();
    void pastedPicturesKeepTheirOwnData();
    void pastedPictureKeepsItsBytes();
    void noteGoesWithItsSelection();
    void pasteTakesNothingUnsafe_data();
    void pasteTakesNothingUnsafe();
    void pasteTakesEachRtfType_data();
    void pasteTakesEachRtfType();

    void symbolTable_data();
    void symbolTable();
    void appendLine_data();
    void appendLine();
    void appendLineCannotBeUndone();
    void appendLineInsertionError_data();
    void appendLineInsertionError();
};

// Which clipboard contents enable Paste; the Edit menu's own enabling is
// the program's, tested through its window.
void TestPlatformEditOps::clipboardHasPlainText_data()
{
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<bool>("plainText");
    QTest::newRow("text") << "text" << true;
    QTest::newRow("image") << "image" << false;
    // RTF alone has no plain text part, so it has to answer false here although the editor has a
    // path for reading RTF.
    QTest::newRow("rtf only") << "rtf" << false;
    QTest::newRow("nothing") << "nothing" << false;
}

void TestPlatformEditOps::clipboardHasPlainText()
{
    QFETCH(QString, clipboard);
    QFETCH(bool, plainText);
    setClipboard(clipboard);
    QCOMPARE(platform::clipboardHasPlainText(), plainText);
}

// The first six columns set the scene and the key, the others are the expected result. The
// clipboard starts as "seed", so "seed" in a row without a paste means that nothing was copied.
// toControl tells whether the key got to the focused widget, and menuEntry names the entry that
// fired, empty for none.
void TestPlatformEditOps::keys_data()
{
    QTest::addColumn<QString>("focus");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("anchor");
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("editorText");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QString>("sizeText");
    QTest::addColumn<bool>("toControl");
    QTest::addColumn<QString>("menuEntry");

    const QString hw = "Hello world";
    // Plain ints, like the casts on the keys, because a value must have exactly the type its
    // column was declared with.
    const int ctrl = Qt::ControlModifier;
    const int none = Qt::NoModifier;
    // Editor focused: the action list takes what it can, the menu entries the rest.
    QTest::newRow("editor ctrl+x sel") << "editor" << hw << 0 << 5 << int(Qt::Key_X) << ctrl << " world" << "" << "Hello" << "10" << false << "";
    // Without a selection the key is still taken: text and clipboard stay, the editor does not see
    // the key, and Cut1 does not fire because edit1Click() has it disabled.
    QTest::newRow("editor ctrl+x none") << "editor" << hw << 5 << 5 << int(Qt::Key_X) << ctrl << hw << "" << "seed" << "10" << false << "";
    QTest::newRow("editor ctrl+c sel") << "editor" << hw << 0 << 5 << int(Qt::Key_C) << ctrl << hw << "Hello" << "Hello" << "10" << false << "";
    QTest::newRow("editor ctrl+c none") << "editor" << hw << 5 << 5 << int(Qt::Key_C) << ctrl << hw << "" << "seed" << "10" << false << "";
    QTest::newRow("editor ctrl+v sel") << "editor" << hw << 0 << 5 << int(Qt::Key_V) << ctrl << "seed world" << "" << "seed" << "10" << false << "";
    QTest::newRow("editor ctrl+a") << "editor" << hw << 5 << 5 << int(Qt::Key_A) << ctrl << hw << hw << "seed" << "10" << false << "";
    // With nothing to select, the key goes on to the menu and Selectall1 fires. In the row above,
    // with text present, the same key is handled without the menu.
    QTest::newRow("editor ctrl+a empty") << "editor" << "" << 0 << 0 << int(Qt::Key_A) << ctrl << "" << "" << "seed" << "10" << false << "Selectall1";
    // Ctrl+D works through the menu even in the editor. The clipboard keeps "seed", which sets
    // this deletion apart from a cut.
    QTest::newRow("editor ctrl+d sel") << "editor" << hw << 0 << 5 << int(Qt::Key_D) << ctrl << " world" << "" << "seed" << "10" << false << "Delete1";
    QTest::newRow("editor ctrl+d none") << "editor" << hw << 5 << 5 << int(Qt::Key_D) << ctrl << hw << "" << "seed" << "10" << false << "";
    QTest::newRow("editor del sel") << "editor" << hw << 0 << 5 << int(Qt::Key_Delete) << none << " world" << "" << "seed" << "10" << false << "";
    // Del without a selection is left to the editor, which removes the character behind the caret:
    // position 5 is the space, so "Hello world" becomes "Helloworld".
    QTest::newRow("editor del none") << "editor" << hw << 5 << 5 << int(Qt::Key_Delete) << none << "Helloworld" << "" << "seed" << "10" << true << "";
    // Size box focused: the edit actions decline, the menu entries act on the editor; Del is the box's.
    QTest::newRow("size ctrl+x sel") << "size" << hw << 0 << 5 << int(Qt::Key_X) << ctrl << " world" << "" << "Hello" << "10" << false << "Cut1";
    QTest::newRow("size ctrl+c sel") << "size" << hw << 0 << 5 << int(Qt::Key_C) << ctrl << hw << "Hello" << "Hello" << "10" << false << "Copy1";
    QTest::newRow("size ctrl+c none") << "size" << hw << 5 << 5 << int(Qt::Key_C) << ctrl << hw << "" << "seed" << "10" << false << "";
    QTest::newRow("size ctrl+v sel") << "size" << hw << 0 << 5 << int(Qt::Key_V) << ctrl << "seed world" << "" << "seed" << "10" << false << "Paste1";
    QTest::newRow("size ctrl+a") << "size" << hw << 5 << 5 << int(Qt::Key_A) << ctrl << hw << hw << "seed" << "10" << false << "Selectall1";
    QTest::newRow("size ctrl+d sel") << "size" << hw << 0 << 5 << int(Qt::Key_D) << ctrl << " world" << "" << "seed" << "10" << false << "Delete1";
    // The box deletes the "1" behind its own caret and keeps "0", while "Hello" stays both present
    // and selected in the editor.
    QTest::newRow("size del sel") << "size" << hw << 0 << 5 << int(Qt::Key_Delete) << none << hw << "Hello" << "seed" << "0" << true << "";
    // Colour box focused: the same.
    QTest::newRow("colour ctrl+c sel") << "colour" << hw << 0 << 5 << int(Qt::Key_C) << ctrl << hw << "Hello" << "Hello" << "10" << false << "Copy1";
    // This box is not editable, so the key reaches it and changes nothing.
    QTest::newRow("colour del sel") << "colour" << hw << 0 << 5 << int(Qt::Key_Delete) << none << hw << "Hello" << "seed" << "10" << true << "";
}

void TestPlatformEditOps::keys()
{
    QFETCH(QString, focus);
    QFETCH(QString, text);
    QFETCH(int, anchor);
    QFETCH(int, position);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, editorText);
    QFETCH(QString, selected);
    QFETCH(QString, clipboard);
    QFETCH(QString, sizeText);
    QFETCH(bool, toControl);
    QFETCH(QString, menuEntry);

    EditWindow w;
    w.editor->setPlainText(text);
    w.select(anchor, position);
    // setEditText() leaves the caret at the end, where Del has nothing to remove; at 0 the effect
    // of the key on the box becomes visible.
    w.sizeBox->lineEdit()->setCursorPosition(0);
    setClipboard("text");
    QWidget *target = w.widget(focus);
    QVERIFY(w.showAndFocus(target));

    QTest::keyClick(target, Qt::Key(key), Qt::KeyboardModifiers(modifiers));

    QCOMPARE(w.editor->toPlainText(), editorText);
    QCOMPARE(w.editor->textCursor().selectedText(), selected);
    QCOMPARE(QGuiApplication::clipboard()->text(), clipboard);
    QCOMPARE(w.sizeBox->currentText(), sizeText);
    // Reduced to a yes or no, since the rows state whether the control saw the key and not how
    // often.
    QCOMPARE(w.probe.presses > 0, toControl);
    QCOMPARE(w.triggered.join(","), menuEntry);
    // No row uses Ctrl+O, so a count here would mean that another key ran the open command.
    QCOMPARE(w.opened, 0);
}

// Ctrl+O runs the window's open command, whatever has the focus.
void TestPlatformEditOps::ctrlOOpensDocument_data()
{
    QTest::addColumn<QString>("focus");
    QTest::newRow("editor") << "editor";
    QTest::newRow("size") << "size";
}

void TestPlatformEditOps::ctrlOOpensDocument()
{
    QFETCH(QString, focus);
    EditWindow w;
    w.editor->setPlainText("abc");
    QVERIFY(w.showAndFocus(w.widget(focus)));
    QTest::keyClick(w.widget(focus), Qt::Key_O, Qt::ControlModifier);
    // Exactly one run: a key handled both by the router and by some second route would count
    // twice.
    QCOMPARE(w.opened, 1);
    QCOMPARE(w.probe.presses, 0);
    QCOMPARE(w.editor->toPlainText(), QString("abc"));
}

// While a modal window is up no menu shortcut fires: neither for the keys
// typed in the dialog nor for a key that still reaches the document window
// (a modal window shown without taking the focus).
void TestPlatformEditOps::noMenuShortcutWhileModal_data()
{
    QTest::addColumn<bool>("activated");
    QTest::newRow("dialog has the focus") << true;
    QTest::newRow("focus left in the editor") << false;
}

void TestPlatformEditOps::noMenuShortcutWhileModal()
{
    QFETCH(bool, activated);
    EditWindow w;
    w.editor->setPlainText("Hello world");
    // With "Hello" selected the enabling handler would allow Delete1, so a shortcut that got
    // through would visibly delete text instead of being stopped for want of a selection.
    w.select(0, 5);
    QVERIFY(w.showAndFocus(w.editor));

    QDialog dialog(&w.frame);
    auto *line = new QLineEdit(&dialog);
    // keyClick hands the event straight to the named widget, so the editor gets its keys even
    // while the dialog blocks its window. Both targets receive one key of the menu, Ctrl+D, and
    // one of the router's own action, Ctrl+O.
    auto pressKeys = [&] {
        for (QWidget *target : {static_cast<QWidget *>(line), static_cast<QWidget *>(w.editor)}) {
            QTest::keyClick(target, Qt::Key_D, Qt::ControlModifier);
            QTest::keyClick(target, Qt::Key_O, Qt::ControlModifier);
        }
    };
    if (activated) {
        bool answered = false;
        // exec() returns only when the dialog has closed, so the key presses have to be arranged
        // beforehand and run inside its event loop; reject() then ends that loop.
        testutil::whenModal([&](QWidget *) {
            pressKeys();
            answered = true;
            dialog.reject();
        });
        dialog.exec();
        // Shows that the callback ran; without it, keys that were not pressed at all would pass
        // the checks at the end.
        QVERIFY(answered);
    } else {
        // Must be set before show(), as it decides whether showing takes the activation away from
        // the frame.
        dialog.setAttribute(Qt::WA_ShowWithoutActivating);
        dialog.setModal(true);
        dialog.show();
        // The two comparisons confirm the situation the row is about, a modal dialog up and the
        // focus still in the editor, before any key is pressed.
        QCOMPARE(QApplication::activeModalWidget(), &dialog);
        QCOMPARE(QApplication::focusWidget(), w.editor);
        pressKeys();
    }

    QCOMPARE(w.triggered, QStringList());
    QCOMPARE(w.opened, 0);
    QCOMPARE(w.editor->toPlainText(), QString("Hello world"));
}

// A menu entry that carries a live shortcut is still judged by the router
// alone, after the menu's enabling handler: it fires once when enabled, and
// when the handler disables it (it was left enabled) it takes the key and
// does nothing.
void TestPlatformEditOps::liveShortcutsStayWithTheRouter_data()
{
    QTest::addColumn<bool>("selection");
    QTest::addColumn<QString>("editorText");
    QTest::addColumn<QString>("menuEntry");
    QTest::newRow("enabled") << true << " world" << "Delete1";
    QTest::newRow("disabled at key time") << false << "Hello world" << "";
}

void TestPlatformEditOps::liveShortcutsStayWithTheRouter()
{
    QFETCH(bool, selection);
    QFETCH(QString, editorText);
    QFETCH(QString, menuEntry);

    EditWindow w;
    QAction *entry = w.entries["Delete1"];
    // Removes the key from the caption, so that the QKeySequence set next is the only place that
    // names it.
    entry->setText(QStringLiteral("У&далить"));
    entry->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
    w.frame.addAction(entry);   // live in the window even with the menu closed
    entry->setEnabled(true);     // stale until the enabling handler runs
    w.editor->setPlainText("Hello world");
    // Without a selection this is select(5, 5), a caret behind "Hello", for which edit1Click()
    // disables Delete1.
    w.select(selection ? 0 : 5, 5);
    QVERIFY(w.showAndFocus(w.editor));

    QTest::keyClick(w.editor, Qt::Key_D, Qt::ControlModifier);
    QCOMPARE(w.editor->toPlainText(), editorText);
    // Had both Qt's shortcut and the router fired the entry, this would read "Delete1,Delete1".
    QCOMPARE(w.triggered.join(","), menuEntry);
    QCOMPARE(w.probe.presses, 0);
}

void TestPlatformEditOps::copyOffersRtfAndText()
{
    QTextEdit edit;
    edit.setPlainText("first\nsecond line\nthird");
    QTextCursor c(edit.document());
    c.setPosition(2);
    c.setPosition(12, QTextCursor::KeepAnchor);   // "rst", a break, "second"
    std::unique_ptr<QMimeData> mime(platform::mimeFromSelection(c));

    // The paragraph break comes out as a plain line feed, not as the U+2029 separator that
    // QTextCursor::selectedText() would give.
    QCOMPARE(mime->text(), QString("rst\nsecond"));
    for (const QString &type : platform::rtfMimeTypes()) {
        QVERIFY2(mime->data(type).startsWith("{\\rtf1"), qPrintable(type));
        // The RTF types are different names for the same bytes, so it makes no difference which
        // one a receiving program picks.
        QCOMPARE(mime->data(type), mime->data("text/rtf"));
    }
    QVERIFY(platform::rtfMimeTypes().contains("text/rtf"));

    // A cursor without a selection still yields an object, owned by the caller, but one that
    // offers no format at all.
    std::unique_ptr<QMimeData> empty(platform::mimeFromSelection(QTextCursor(edit.document())));
    QVERIFY(empty->formats().isEmpty());
}

// Copy in one window, paste in another: the formatting travels as RTF.
void TestPlatformEditOps::copyPasteKeepsFormatting_data()
{
    // Positions count the paragraph break as one character: "plain " is 0 to 6, "bold " to 11,
    // "italic " to 18, "red" to 21, the break to 22 and "next line" to 31. So 3 to 15 is "in bold
    // ital", and 8 to 27 is "ld italic red", the break and "next ".
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    // "plain bold italic red" then "next line"
    QTest::newRow("whole text") << 0 << 31;
    QTest::newRow("inside a paragraph") << 3 << 15;
    QTest::newRow("across paragraphs") << 8 << 27;
}

void TestPlatformEditOps::copyPasteKeepsFormatting()
{
    QFETCH(int, from);
    QFETCH(int, to);

    ClipboardEdit source;
    QTextCursor c(source.document());
    // Starts from a fresh format for each run, so bold does not carry over into the italic run and
    // so on.
    auto run = [&c](const QString &text, auto setup) {
        QTextCharFormat f;
        setup(f);
        c.insertText(text, f);
    };
    run("plain ", [](QTextCharFormat &) {});
    run("bold ", [](QTextCharFormat &f) { f.setFontWeight(QFont::Bold); });
    run("italic ", [](QTextCharFormat &f) { f.setFontItalic(true); });
    run("red", [](QTextCharFormat &f) { f.setForeground(QColor(255, 0, 0)); });
    c.insertBlock();
    run("next line", [](QTextCharFormat &f) { f.setFontWeight(QFont::Bold); });
    QTextCursor sel(source.document());
    sel.setPosition(from);
    sel.setPosition(to, QTextCursor::KeepAnchor);
    source.setTextCursor(sel);
    source.copy();
    QVERIFY(QGuiApplication::clipboard()->mimeData()->hasFormat("text/rtf"));

    ClipboardEdit target;
    // The brackets on both sides of the caret show that the paste lands between them and neither
    // replaces nor swallows what was there.
    target.setPlainText("[]");
    QTextCursor at(target.document());
    at.setPosition(1);
    target.setTextCursor(at);
    target.paste();

    const QString copied = sel.selection().toPlainText();
    QCOMPARE(target.toPlainText(), "[" + copied + "]");
    QCOMPARE(target.textCursor().position(), 1 + copied.size());
    for (int i = 0; i < copied.size(); ++i) {
        // A paragraph break has no glyph of its own to compare, and the position behind it is the
        // start of a block, where charFormat() does not describe a preceding character of that
        // block.
        if (copied.at(i) == '\n')
            continue;
        // charFormat() describes the character before the cursor, hence the extra 1. Character i
        // lies at from + i in the source and, behind the "[", at 1 + i in the target: for from = 3
        // and i = 0 the cursors stand at 4 and 2.
        QTextCursor s(source.document()), t(target.document());
        s.setPosition(from + i + 1);
        t.setPosition(1 + i + 1);
        const QTextCharFormat sf = s.charFormat(), tf = t.charFormat();
        const QByteArray where = QByteArray::number(i);
        QVERIFY2(sf.fontWeight() == tf.fontWeight(), where);
        QVERIFY2(sf.fontItalic() == tf.fontItalic(), where);
        QVERIFY2(sf.foreground().color() == tf.foreground().color(), where);
    }
}

// Pictures travel in the RTF and land under names of their own: two pastes
// whose pictures had the same name keep their own pictures.
// A footnote is one character where its reference was: a selection holding
// it copies it (its RTF goes to the clipboard) and deletes it, and a paste
// brings it back with its text.
void TestPlatformEditOps::noteGoesWithItsSelection()
{
    const QByteArray note = "{\\super\\chftn}{\\*\\footnote \\chftn\\pard\\plain \\u1042?\\u1089? note}";
    QTextEdit edit;
    QTextCursor c(edit.document());
    c.insertText(QStringLiteral("before "));
    QTextCharFormat mark;
    mark.setObjectType(rtf::NoteObject);
    mark.setProperty(rtf::NoteRtfProperty, note);
    mark.setProperty(rtf::NoteTextProperty, QStringLiteral("Вс note"));
    // The note takes up a single position, 7, directly behind the seven characters of "before ".
    c.insertText(QString(QChar::ObjectReplacementCharacter), mark);
    // The explicit default format keeps the text behind the note from inheriting the mark's object
    // type and properties.
    c.insertText(QStringLiteral(" after"), QTextCharFormat());

    c.setPosition(4);
    c.setPosition(10, QTextCursor::KeepAnchor);   // "re ", the note, " a"
    std::unique_ptr<QMimeData> mime(platform::mimeFromSelection(c));
    // The plain text leaves the note out entirely, so the spaces on both sides of it meet.
    QCOMPARE(mime->text(), QStringLiteral("re  a"));
    QVERIFY2(mime->data("text/rtf").contains(note), mime->data("text/rtf").constData());

    c.removeSelectedText();
    QCOMPARE(edit.toPlainText(), QStringLiteral("befofter"));

    // Removing the selection left the cursor at 4, between "befo" and "fter", so the paste
    // restores the text in its old place without moving the cursor.
    platform::insertFromMime(c, mime.get());
    QCOMPARE(edit.toPlainText(), QStringLiteral("before ") + QChar(QChar::ObjectReplacementCharacter) + QStringLiteral(" after"));
    const QTextCharFormat back = [&] {
        QTextCursor at(edit.document());
        at.setPosition(8);   // just after the note
        return at.charFormat();
    }();
    QCOMPARE(back.objectType(), int(rtf::NoteObject));
    QCOMPARE(back.property(rtf::NoteRtfProperty).toByteArray(), note);
    QCOMPARE(back.stringProperty(rtf::NoteTextProperty), QStringLiteral("Вс note"));
}

void TestPlatformEditOps::pastedPicturesKeepTheirOwnData()
{
    ClipboardEdit target;
    for (QColor colour : {QColor(Qt::red), QColor(Qt::blue)}) {
        ClipboardEdit source;
        // The picture exists only in this source document, which is gone after the loop pass, so
        // the target can show it later only from data that travelled with the paste.
        source.document()->addResource(QTextDocument::ImageResource, QUrl("picture"), filled(colour));
        QTextImageFormat image;
        image.setName("picture");
        source.textCursor().insertImage(image);
        source.selectAll();
        source.copy();
        // Each paste leaves the caret behind what it inserted, so the second picture follows the
        // first and the order is red, then blue.
        target.paste();
    }
    const QList<QTextImageFormat> images = imagesOf(target.document());
    QCOMPARE(images.size(), 2);
    QVERIFY(images[0].name() != images[1].name());
    const QColor expected[] = {Qt::red, Qt::blue};
    for (int i = 0; i < 2; ++i) {
        const QImage got = target.document()
                               ->resource(QTextDocument::ImageResource, QUrl(images[i].name()))
                               .value<QImage>();
        QVERIFY2(!got.isNull(), qPrintable(images[i].name()));
        QCOMPARE(got.pixelColor(4, 4), expected[i]);
    }
}

// A picture copied and pasted is saved as the bytes it was read as (a JPEG
// stays that JPEG), not as the image re-encoded.
void TestPlatformEditOps::pastedPictureKeepsItsBytes()
{
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QVERIFY(filled(Qt::green).save(&buffer, "JPEG", 70));
    ClipboardEdit source, target;
    // The goal sizes are in twips: 120 of them are 8 pixels at 96 dpi, the size of the image from
    // filled().
    QVERIFY(bool(rtf::read("{\\rtf1 a{\\pict\\jpegblip\\picwgoal120\\pichgoal120 " + jpeg.toHex() + "}b}", *source.document())));
    source.selectAll();
    source.copy();
    target.paste();
    // The second paste shows that one copy can be used repeatedly, with the original bytes kept
    // both times.
    target.paste();
    const QByteArray saved = rtf::write(*target.document());
    QCOMPARE(saved.count("{\\pict\\jpegblip\\picwgoal120\\pichgoal120\r\n"), 2);
    QVERIFY(!saved.contains("pngblip"));
    // The written hex is broken into lines, so the breaks are removed before searching for it in
    // one piece. This works on a copy because replace() changes the array it is called on.
    QVERIFY(QByteArray(saved).replace("\r\n", "").contains(jpeg.toHex()));
}

// HTML, images and URLs are never taken; nothing named in the data is read.
void TestPlatformEditOps::pasteTakesNothingUnsafe_data()
{
    // The text column separates an empty string from a null one: "" demands that nothing was
    // inserted, while QString() skips the text comparison.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text");

    QTest::newRow("html with a local picture") << "html" << "";
    QTest::newRow("html and text") << "html+text" << "plain";
    QTest::newRow("image") << "image" << "";
    // QMimeData returns the URLs as text when no text was set, so the address arrives as ordinary
    // characters and is not followed.
    QTest::newRow("file urls come as their text") << "urls" << "file:///etc/passwd";
    QTest::newRow("rtf including a local picture") << "rtf" << QString();
}

void TestPlatformEditOps::pasteTakesNothingUnsafe()
{
    QFETCH(QString, kind);
    QFETCH(QString, text);
    const QString img = "<p>x<img src=\"file:///etc/passwd\" width=\"20\" height=\"20\">y</p>";

    // The spy does see what Qt's own HTML paste would load.
    {
        // Guards the final check: an empty request list means something only if the spy is known
        // to notice a load. The document is also drawn because an image may be asked for no
        // earlier than at layout or painting.
        SpyDocument probe;
        QTextCursor(&probe).insertHtml(img);
        QImage canvas(100, 100, QImage::Format_RGB32);
        QPainter painter(&canvas);
        probe.drawContents(&painter);
        QVERIFY(probe.requests.contains("file:///etc/passwd"));
    }

    auto *mime = new QMimeData;
    // Matches both HTML kinds; the second one gets its plain text in addition below.
    if (kind.startsWith("html"))
        mime->setHtml(img);
    if (kind == "html+text")
        mime->setText("plain");
    if (kind == "image")
        mime->setImageData(filled(Qt::red));
    if (kind == "urls")
        mime->setUrls({QUrl::fromLocalFile("/etc/passwd")});
    if (kind == "rtf")
        mime->setData("text/rtf", "{\\rtf1\\ansi a{\\field{\\*\\fldinst INCLUDEPICTURE \"file:///etc/passwd\" \\\\d}"
                                  "{\\fldrslt }}b}");
    QGuiApplication::clipboard()->setMimeData(mime);

    ClipboardEdit edit;
    SpyDocument spy;
    edit.setDocument(&spy);
    edit.resize(300, 200);
    edit.show();
    QVERIFY(QTest::qWaitForWindowExposed(&edit));
    edit.paste();
    // Images can be requested late, so the full layout and the painting by grab() are forced
    // before the request list is judged.
    edit.document()->documentLayout()->documentSize();
    edit.viewport()->grab();

    if (!text.isNull())
        QCOMPARE(edit.toPlainText(), text);
    QCOMPARE(imagesOf(edit.document()).size(), 0);
    QCOMPARE(spy.requests, QStringList());
    // spy was declared after edit and is destroyed before it; this gives the editor a document of
    // its own first. setDocument() did not take ownership.
    edit.setDocument(nullptr);
}

// Whichever of the RTF types is offered is read through the engine.
void TestPlatformEditOps::pasteTakesEachRtfType_data()
{
    QTest::addColumn<QString>("type");
    for (const QString &type : platform::rtfMimeTypes())
        QTest::newRow(qPrintable(type)) << type;
}

void TestPlatformEditOps::pasteTakesEachRtfType()
{
    QFETCH(QString, type);
    QMimeData mime;
    // In code page 1251 the bytes CF, F0 and E8 are the letters П, р and и. The text part set next
    // differs, so the result also shows that RTF wins when both are offered.
    mime.setData(type, "{\\rtf1\\ansi\\ansicpg1251 \\'cf\\'f0\\'e8}");
    mime.setText("plain");
    QVERIFY(platform::canInsertFromMime(&mime));

    QTextDocument doc;
    QTextCursor c(&doc);
    platform::insertFromMime(c, &mime);
    QCOMPARE(doc.toPlainText(), QStringLiteral("При"));
}

// The expected table: 21 buttons numbered 20 to 40, the symbol of each as bytes in code page 1251,
// and a caption for the first nine. The others get a null caption, which symbolTable() reads as
// "this button has a picture".
void TestPlatformEditOps::symbolTable_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("caption");

    const char *bytes[] = {"\xA9", "\xAE", ":)", ":(", ";)", ":()", "8)", ")>(", "\x99", "\xB0", "\x86",
                           "\x87", "\xA7", "\xB5", "\x88", "\x89", "\xBF", "|", "\xB1", "\xB6 ", "\x98"};
    const QString captions[] = {QStringLiteral("(С)"), "(R)", ":)", ":(", ";)", ":()", "8)", ")>(", "TM"};
    for (int i = 0; i < 21; ++i) {
        QTest::addRow("SpeedButton%d", 20 + i)
            << 20 + i << QByteArray(bytes[i]) << (i < 9 ? captions[i] : QString());
    }
}

void TestPlatformEditOps::symbolTable()
{
    QFETCH(int, button);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, caption);

    // The lookup by button number minus 20 holds only while the table is sorted by button without
    // gaps, which the next comparison confirms.
    const platform::Symbol &symbol = platform::symbols[button - 20];
    QCOMPARE(symbol.button, button);
    // Buttons stand 16 apart from 8 down: button 20 is at 8, button 40 at 8 + 16 * 20 = 328.
    QCOMPARE(symbol.top, 8 + 16 * (button - 20));
    QCOMPARE(symbol.caption ? QString::fromUtf16(symbol.caption) : QString(), caption);
    // A button has either a caption or a picture, and not both or neither.
    QCOMPARE(symbol.picture != nullptr, caption.isNull());
    if (symbol.picture) {
        platform::ensureResources();
        QVERIFY2(QFile::exists(QString::fromLatin1(symbol.picture)), symbol.picture);
    }

    // Whether Qt knows this encoding depends on how it was built and on the platform, so it is
    // checked before decoding.
    QStringDecoder cp1251("windows-1251");
    QVERIFY(cp1251.isValid());
    QString decoded = cp1251.decode(bytes);
    if (bytes == "\x98") {
        QCOMPARE(decoded, QString(QChar(0x98)));   // no character there: the face's box is inserted
        decoded = QString(QChar(0x25A1));
    }
    QCOMPARE(platform::symbolText(button), decoded);
    // The letter in the first caption is the Cyrillic С, U+0421, which looks just like the Latin
    // C, U+0043. This pins the literal down, as the two cannot be told apart by eye.
    QCOMPARE(QStringLiteral("(С)").at(1).unicode(), char16_t(0x0421));
}

// The text goes to the end as a new last line, whatever the caret or selection.
void TestPlatformEditOps::appendLine_data()
{
    // The rows follow one rule: if the last line is empty, the symbol goes into it and a break
    // follows; otherwise a break comes first. So "abc" becomes "abc\n:)", "abc\n" becomes
    // "abc\n:)\n", and an empty document, whose single line is empty, becomes "©\n".
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("anchor");
    QTest::addColumn<int>("position");
    QTest::addColumn<QStringList>("symbols");
    QTest::addColumn<QString>("result");

    QTest::newRow("empty document") << "" << 0 << 0 << QStringList{"©"} << "©\n";
    QTest::newRow("no final line break") << "abc" << 3 << 3 << QStringList{":)"} << "abc\n:)";
    QTest::newRow("final line break") << "abc\n" << 0 << 0 << QStringList{":)"} << "abc\n:)\n";
    QTest::newRow("twice") << "abc" << 3 << 3 << QStringList{":)", ":)"} << "abc\n:)\n:)";
    // The first call leaves an empty last line, so the second fills it and adds a break again; no
    // blank line appears between the two.
    QTest::newRow("twice in an empty document") << "" << 0 << 0 << QStringList{"©", "©"} << "©\n©\n";
    QTest::newRow("caret at the start") << "abc\ndef" << 0 << 0 << QStringList{"¶ "} << "abc\ndef\n¶ ";
    QTest::newRow("a selection") << "abc\ndef" << 1 << 5 << QStringList{"±"} << "abc\ndef\n±";
    // Only the last line counts: the empty one holding the caret is not filled.
    QTest::newRow("empty line in the middle") << "abc\n\ndef" << 4 << 4 << QStringList{"§"} << "abc\n\ndef\n§";
}

void TestPlatformEditOps::appendLine()
{
    QFETCH(QString, text);
    QFETCH(int, anchor);
    QFETCH(int, position);
    QFETCH(QStringList, symbols);
    QFETCH(QString, result);

    QTextEdit edit;
    edit.setPlainText(text);
    // Cleared so that isModified() at the end can only come from appendLine().
    edit.document()->setModified(false);
    QTextCursor c = edit.textCursor();
    c.setPosition(anchor);
    c.setPosition(position, QTextCursor::KeepAnchor);
    edit.setTextCursor(c);
    // Created after the setup, so the change signalled by setPlainText() is not counted.
    QSignalSpy changed(&edit, &QTextEdit::textChanged);

    for (const QString &symbol : symbols)
        platform::appendLine(&edit, symbol);

    QCOMPARE(edit.toPlainText(), result);
    QVERIFY(!edit.textCursor().hasSelection());
    // characterCount() includes the final paragraph separator, so one less is the last position a
    // cursor can take.
    QCOMPARE(edit.textCursor().position(), edit.document()->characterCount() - 1);
    QVERIFY(edit.document()->isModified());
    // One signal per call: the symbol and its line break go in as a single change.
    QCOMPARE(changed.count(), symbols.size());
}

void TestPlatformEditOps::appendLineCannotBeUndone()
{
    QTextEdit edit;
    edit.setPlainText("abc");
    edit.document()->setModified(false);
    edit.moveCursor(QTextCursor::End);
    // Gives the undo stack a step of its own, since setPlainText() leaves none; otherwise the
    // check after appendLine() would hold trivially.
    edit.textCursor().insertText("x");
    QVERIFY(edit.document()->isUndoAvailable());

    platform::appendLine(&edit, ":)");
    QVERIFY(!edit.document()->isUndoAvailable());
    edit.undo();
    QCOMPARE(edit.toPlainText(), QString("abcx\n:)"));

    // Typing and undoing it again must not make the document look unmodified.
    edit.textCursor().insertText("y");
    // Takes back only the "y"; the appended line and the "x" before it are out of reach of undo.
    edit.undo();
    QCOMPARE(edit.toPlainText(), QString("abcx\n:)"));
    QVERIFY(edit.document()->isModified());
}

// Under a text limit the editor takes what fits; the error is raised and
// what was inserted stays.
void TestPlatformEditOps::appendLineInsertionError_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("maxLength");
    QTest::addColumn<QString>("result");
    QTest::addColumn<bool>("fails");

    // The limit counts the whole text including breaks: "abc", a break and ":)" make 6. One less
    // cuts off the ")", two less leaves only the break, and at 3 nothing fits.
    QTest::newRow("room enough") << "abc" << 6 << "abc\n:)" << false;
    QTest::newRow("part fits") << "abc" << 5 << "abc\n:" << true;
    QTest::newRow("only the break fits") << "abc" << 4 << "abc\n" << true;
    QTest::newRow("full") << "abc" << 3 << "abc" << true;
    // In an empty document the break comes last, so ":)" fits into 2 and the missing break alone
    // raises the error.
    QTest::newRow("empty document, break missing") << "" << 2 << ":)" << true;
}

void TestPlatformEditOps::appendLineInsertionError()
{
    QFETCH(QString, text);
    QFETCH(int, maxLength);
    QFETCH(QString, result);
    QFETCH(bool, fails);

    QTextEdit edit;
    edit.setPlainText(text);
    QString error;
    // The message stays empty when nothing is thrown, so one comparison below covers both the
    // failing rows and the one that succeeds.
    try {
        platform::appendLine(&edit, ":)", maxLength);
    } catch (const platform::Error &e) {
        error = e.message();
    }
    QCOMPARE(error, fails ? QString("RichEdit line insertion error") : QString());
    QCOMPARE(edit.toPlainText(), result);
    // The caret ends behind the inserted part even when the error was raised.
    QCOMPARE(edit.textCursor().position(), edit.document()->characterCount() - 1);
}

// Creates the QApplication that widgets and the clipboard need, then runs the slots.
QTEST_MAIN(TestPlatformEditOps)
#include "tst_platformeditops.moc"
