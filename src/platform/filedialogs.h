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

// Runs `dialog` modally and tidies what it leaves: its file-name completer's
// list, which a window manager can leave on the screen (and holding the
// keyboard) after the dialog is gone, is closed, and the window that opened
// the dialog is brought forward and made active again. The dialog's result.
int execFileDialog(QFileDialog *dialog);

// The save dialog: replaces an existing file without asking, but refuses a
// file that is read-only and a folder that is write-protected with a message
// of its own, staying open for another name; not resizable.
class SaveDialog : public QFileDialog {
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
