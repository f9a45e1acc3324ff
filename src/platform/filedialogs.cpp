#include "platform/filedialogs.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QFileInfo>
#include <QMessageBox>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// Writable for this process, and with a write permission for someone: a
// file or folder without any counts as read-only also for root, who could
// write it anyway.
bool writable(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    return ::stat(native.constData(), &st) == 0 && (st.st_mode & 0222) != 0
        && ::faccessat(AT_FDCWD, native.constData(), W_OK, AT_EACCESS) == 0;
}

} // namespace

void setFileFilters(QFileDialog *dialog, std::initializer_list<FileFilter> filters)
{
    // With the details hidden, the list shows what comes before the last
    // parenthesised patterns: the label, parentheses of its own included.
    QStringList entries;
    for (const FileFilter &f : filters)
        entries.append(QStringLiteral("%1 (%2)").arg(f.first, f.second));
    dialog->setOption(QFileDialog::HideNameFilterDetails);
    dialog->setNameFilters(entries);
}

QFileDialog *createOpenDialog(QWidget *parent, std::initializer_list<FileFilter> filters)
{
    auto *dialog = new FileDialog(parent);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::AnyFile);   // a name typed that does not exist is returned too
    setFileFilters(dialog, filters);
    return dialog;
}

void FileDialog::done(int result)
{
    for (QCompleter *completer : findChildren<QCompleter *>())
        if (QAbstractItemView *list = completer->popup(); list && list->isVisible())
            list->hide();
    QFileDialog::done(result);
}

int execFileDialog(QFileDialog *dialog)
{
    const int result = dialog->exec();
    if (QWidget *owner = dialog->parentWidget()) {
        owner->window()->raise();
        owner->window()->activateWindow();
    }
    return result;
}

SaveDialog::SaveDialog(QWidget *parent, std::initializer_list<FileFilter> filters) : FileDialog(parent)
{
    setOption(QFileDialog::DontUseNativeDialog);
    setOption(QFileDialog::DontConfirmOverwrite);
    setAcceptMode(QFileDialog::AcceptSave);
    setFileMode(QFileDialog::AnyFile);
    setFileFilters(this, filters);
    setSizeGripEnabled(false);
}

QString SaveDialog::refusal(const QString &path)
{
    const QFileInfo info(path);
    if (info.exists()) {
        if (info.isFile() && !writable(path))
            return tr("%1\nThis file is read-only.\nUse a different file name.").arg(info.fileName());
        return QString();
    }
    const QFileInfo folder(info.absolutePath());
    if (folder.isDir() && !writable(folder.absoluteFilePath()))
        return tr("%1\nThis folder is write-protected.\nSave the file in a different folder.")
            .arg(QDir::toNativeSeparators(info.absolutePath()));
    return QString();
}

void SaveDialog::accept()
{
    const QStringList files = selectedFiles();
    if (files.size() == 1 && !QFileInfo(files.first()).isDir()) {
        const QString why = refusal(files.first());
        if (!why.isEmpty()) {
            QMessageBox::warning(this, windowTitle(), why);
            return;
        }
    }
    FileDialog::accept();   // a folder is entered, a file taken
}

// The size the dialog first takes is the one it keeps.
void SaveDialog::showEvent(QShowEvent *event)
{
    QFileDialog::showEvent(event);
    setFixedSize(size());
}

} // namespace platform
