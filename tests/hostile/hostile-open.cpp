// Opens one input through the editor's own Open, as a user picking it in the
// file dialog of "Откр&ыть" does, then a small good document, to show that the
// program went on.
//
//     hostile-open INPUT GOOD_DOCUMENT GOOD_TEXT
//
// Prints one line on standard output and exits with
//   0  "document: P paragraphs, C characters, open S s": INPUT is shown in a
//      document window and no message box came up;
//   3  "error: TEXT, open S s": exactly one message box came up for INPUT,
//      with a text;
//   1  "FAIL: ...": anything else (more boxes, an empty box, another dialog,
//      the document window gone, the good document not shown after it).
// The progress box of a long load is allowed; every message box is answered
// with its default button, every other dialog is closed and counts as a fault.
#include "MDIEdit.h"
#include "MDIFrame.h"
#include "platform/application.h"
#include "platform/richedit.h"
#include "testutil.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileDialog>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QTextDocument>
#include <QTimer>

#include <cstdio>

namespace {

// Answers the dialogs that come up: the file dialog with the path to open,
// a message box by accepting it; records what it saw.
class Dialogs : public QObject {
public:
    QString pathToOpen;
    QStringList boxes;        // the text of every message box
    QStringList unexpected;   // the class of every other dialog

    bool eventFilter(QObject *object, QEvent *event) override
    {
        if (event->type() != QEvent::Show || !object->isWidgetType())
            return false;
        auto *window = static_cast<QWidget *>(object);
        if (!window->isWindow())
            return false;
        if (auto *dialog = qobject_cast<QFileDialog *>(window)) {
            const QString path = pathToOpen;
            QTimer::singleShot(0, dialog, [dialog, path] {
                // Typed into the name field, then OK, as a user does.
                dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(path);
                static_cast<QDialog *>(dialog)->accept();   // QFileDialog::accept, as OK does
            });
        } else if (auto *box = qobject_cast<QMessageBox *>(window)) {
            boxes << box->text();
            QTimer::singleShot(0, box, &QMessageBox::accept);
        } else if (!qobject_cast<QProgressDialog *>(window) && window->isModal()) {
            unexpected << QString::fromLatin1(window->metaObject()->className());
            QTimer::singleShot(0, window, &QWidget::close);
        }
        return false;
    }
};

// Lets the windows show and paint, as the event loop would after the command.
void settle()
{
    QEventLoop loop;
    QTimer::singleShot(50, &loop, &QEventLoop::quit);
    loop.exec();
}

struct Opened {
    TEditForm *form = nullptr;   // the document window made for it, if it is still there
    double seconds = 0;
};

// Chooses File > Open in the frame's menu and picks `path` in its dialog.
Opened openThroughMenu(TFrameForm *frame, Dialogs &dialogs, const QString &path)
{
    TEditForm *before = frame->newestEditForm();
    dialogs.pathToOpen = path;
    QElapsedTimer clock;
    clock.start();
    testutil::runCommand([frame] { frame->Open1->trigger(); });
    Opened opened;
    opened.seconds = clock.elapsed() / 1000.0;
    settle();
    QPointer<TEditForm> form = frame->newestEditForm();
    if (form && form != before) {
        const auto windows = frame->ClientArea->subWindowList();
        for (QMdiSubWindow *window : windows)
            if (window->widget() == form)
                opened.form = form;
    }
    if (opened.form)
        opened.form->grab();   // the first screen drawn
    return opened;
}

int report(int status, const QString &line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
    return status;
}

} // namespace

int main(int argc, char **argv)
{
    platform::Application app(argc, argv);
    app.setTitle(QStringLiteral("Pelinor 6.0"));
    const QStringList args = app.arguments();
    if (args.size() != 4)
        return report(2, QStringLiteral("usage: hostile-open INPUT GOOD_DOCUMENT GOOD_TEXT"));

    auto *frame = new TFrameForm;
    FrameForm = frame;
    frame->show();
    settle();
    Dialogs dialogs;
    app.installEventFilter(&dialogs);

    const Opened hostile = openThroughMenu(frame, dialogs, args[1]);
    const QString took = QStringLiteral(", open %1 s").arg(hostile.seconds, 0, 'f', 2);
    if (!dialogs.unexpected.isEmpty())
        return report(1, QStringLiteral("FAIL: unexpected dialog %1").arg(dialogs.unexpected.join(u' ')));
    if (dialogs.boxes.size() > 1 || (dialogs.boxes.size() == 1 && dialogs.boxes.first().trimmed().isEmpty()))
        return report(1, QStringLiteral("FAIL: %1 message boxes: \"%2\"")
                             .arg(dialogs.boxes.size()).arg(dialogs.boxes.join(QStringLiteral("\" \""))));
    if (dialogs.boxes.isEmpty() && !hostile.form)
        return report(1, QStringLiteral("FAIL: no document window and no message") + took);
    const bool shown = dialogs.boxes.isEmpty();
    QString outcome;
    if (shown) {
        const QTextDocument *doc = hostile.form->Editor->document();
        outcome = QStringLiteral("document: %1 paragraphs, %2 characters")
                      .arg(doc->blockCount()).arg(doc->characterCount() - 1) + took;
    } else {
        outcome = QStringLiteral("error: ") + dialogs.boxes.first() + took;
    }

    // The program goes on: the next Open shows a good document.
    dialogs.boxes.clear();
    const Opened good = openThroughMenu(frame, dialogs, args[2]);
    if (!frame->isVisible() || !good.form || !dialogs.boxes.isEmpty() || !dialogs.unexpected.isEmpty()
        || !good.form->Editor->toPlainText().contains(args[3]))
        return report(1, QStringLiteral("FAIL: after \"%1\" the good document did not open (%2 boxes: %3)")
                             .arg(outcome).arg(dialogs.boxes.size()).arg(dialogs.boxes.join(u'|')));

    delete frame;
    return report(shown ? 0 : 3, outcome);
}
