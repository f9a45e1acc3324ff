// The open and save dialogs of the program: Qt's own file dialog (not the
// desktop's), showing the filter labels as the program gives them.
#pragma once

#include <QFileDialog>

#include <utility>

namespace platform {

// One filter entry: the label the user sees, and the patterns it stands for
// ("*.rtf", or several separated by spaces).
using FileFilter = std::pair<QString, QString>;

// Gives `dialog` the filters, the first selected; the list shows the labels
// exactly, without Qt's pattern details appended.
void setFileFilters(QFileDialog *dialog, std::initializer_list<FileFilter> filters);

// An open dialog: a name typed for a file that does not exist is returned too.
QFileDialog *createOpenDialog(QWidget *parent, std::initializer_list<FileFilter> filters);

// Qt's file dialog, closing its file-name completer's list before it goes:
// the list holds the keyboard while it shows, and a window that takes the
// focus meanwhile (the one the window manager gives it to once the dialog
// has gone) never hears that it got it.
class FileDialog : public QFileDialog {
    Q_OBJECT
public:
    using QFileDialog::QFileDialog;

    void done(int result) override;
};

// Runs `dialog` modally; once it has gone, the window that opened it is
// brought forward and made active again (where no window manager does it).
// The dialog's result.
int execFileDialog(QFileDialog *dialog);

// The save dialog: replaces an existing file without asking, but refuses a
// file that is read-only and a folder that is write-protected with a message
// of its own, staying open for another name; not resizable.
class SaveDialog : public FileDialog {
    Q_OBJECT
public:
    SaveDialog(QWidget *parent, std::initializer_list<FileFilter> filters);

    // Why the dialog would refuse `path`, or an empty text where it takes it.
    static QString refusal(const QString &path);

    void accept() override;

protected:
    void showEvent(QShowEvent *event) override;
};

} // namespace platform
