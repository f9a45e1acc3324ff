#include "MDIEdit.h"
#include "MDIFrame.h"
#include "Unit2.h"
#include "platform/confirmbox.h"
#include "platform/menumerge.h"
#include "platform/printing.h"
#include "platform/richedit.h"

#include <QBoxLayout>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QFileDialog>
#include <QFrame>
#include <QMdiSubWindow>
#include <QMenu>
#include <QStatusBar>

const QString DefaultFileName = QStringLiteral("Новый текст.rtf");

TEditForm::TEditForm(TFrameForm *frame) : QWidget(frame), m_frame(frame)
{
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
    setWindowTitle(QStringLiteral("Новый "));
    createPanels();
    createEditor();
    createStatusBar();
    createLayout();
    createMenus();
    createDialogs();
    FormCreate();
}

void TEditForm::FormCreate()
{
    DocFileName = DefaultFileName;
}

void TEditForm::createPanels()
{
    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(25);
    Panel3 = new QFrame(this);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    Panel3->setFixedWidth(17);
    Panel2 = new QFrame(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setFixedHeight(25);
}

void TEditForm::createEditor()
{
    Editor = new platform::RichEdit(this);
    Editor->setObjectName(QStringLiteral("Editor"));
    connect(Editor, &platform::RichEdit::changed, this, [this] { EditorChange(Editor); });
    setFocusProxy(Editor);
}

void TEditForm::createStatusBar()
{
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setFixedHeight(19);
    StatusBar1->setSizeGripEnabled(true);
}

// Panel1 across the top; Panel3 on the left between the two toolbars with the
// editor beside it; Panel2 across the bottom above the status bar.
void TEditForm::createLayout()
{
    auto *middle = new QHBoxLayout;
    middle->setContentsMargins(0, 0, 0, 0);
    middle->setSpacing(0);
    middle->addWidget(Panel3);
    middle->addWidget(Editor);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Panel1);
    layout->addLayout(middle, 1);
    layout->addWidget(Panel2);
    layout->addWidget(StatusBar1);
}

void TEditForm::createMenus()
{
    MainMenu1 = new platform::MainMenu(this);
    createFileMenu();
    createEditMenu();
    createTextMenu();
    createHelpMenu();
}

void TEditForm::createFileMenu()
{
    File1 = MainMenu1->addMenu(QStringLiteral("&Файл"), 0);
    New1 = File1->addAction(QStringLiteral("&Новый"), this, [this] { New1Click(New1); });
    Open1 = File1->addAction(QStringLiteral("&Открыть..."), this, [this] { Open1Click(Open1); });
    Close1 = File1->addAction(QStringLiteral("&Закрыть"), this, [this] { Close1Click(Close1); });
    Save1 = File1->addAction(QStringLiteral("&Сохранить"), this, [this] { Save1Click(Save1); });
    Saveas1 = File1->addAction(QStringLiteral("Сохранить &как..."), this, [this] { Saveas1Click(Saveas1); });
    Print1 = File1->addAction(QStringLiteral("&Печать"), this, [this] { Print1Click(Print1); });
    Printersetup1 = File1->addAction(QStringLiteral("Настройка принтера..."), this,
                                     [this] { Printersetup1Click(Printersetup1); });
    N2 = File1->addSeparator();
    Exit1 = File1->addAction(QStringLiteral("В&ыход"), this, [this] { Exit1Click(Exit1); });
}

void TEditForm::createEditMenu()
{
    Edit1 = MainMenu1->addMenu(QStringLiteral("Пр&авка"), 1);
}

void TEditForm::createTextMenu()
{
    Character1 = MainMenu1->addMenu(QStringLiteral("Текс&т"), 1);
}

void TEditForm::createHelpMenu()
{
    N1 = MainMenu1->addMenu(QStringLiteral("Помощь"), 1);
    N6 = N1->addAction(QStringLiteral("О программе"), this, [this] { N6Click(N6); });
}

void TEditForm::createDialogs()
{
    SaveFileDialog = new QFileDialog(this);
    SaveFileDialog->setOption(QFileDialog::DontUseNativeDialog);
    SaveFileDialog->setOption(QFileDialog::DontConfirmOverwrite);
    SaveFileDialog->setAcceptMode(QFileDialog::AcceptSave);
    SaveFileDialog->setFileMode(QFileDialog::AnyFile);
    SaveFileDialog->setNameFilters({QStringLiteral("Богатый текстовый формат (*.rtf)"),
                                    QStringLiteral("Все файлы (*)")});
    SaveFileDialog->setSizeGripEnabled(false);
}

QMdiSubWindow *TEditForm::subWindow() const
{
    return qobject_cast<QMdiSubWindow *>(parentWidget());
}

QString TEditForm::fileNamePart(const QString &path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

void TEditForm::OpenFile(const QString &path)
{
    DocFileName = path;
    setWindowTitle(fileNamePart(path));
    Editor->loadFromFile(path);
}

void TEditForm::New1Click(QObject *)
{
    m_frame->New1Click(nullptr);
}

void TEditForm::Open1Click(QObject *)
{
    m_frame->Open1Click(nullptr);
}

void TEditForm::Close1Click(QObject *)
{
    if (QMdiSubWindow *window = subWindow())
        window->close();
    else
        close();
}

void TEditForm::Save1Click(QObject *)
{
    if (DocFileName == DefaultFileName) {
        Saveas1Click(nullptr);
        return;
    }
    Editor->saveToFile(DocFileName);
    Editor->setModified(false);
}

void TEditForm::Saveas1Click(QObject *)
{
    SaveFileDialog->selectFile(DocFileName);
    if (SaveFileDialog->exec() != QDialog::Accepted)
        return;
    DocFileName = SaveFileDialog->selectedFiles().value(0);
    setWindowTitle(fileNamePart(DocFileName));
    Save1Click(nullptr);
}

void TEditForm::Print1Click(QObject *)
{
    platform::printWithDialog(this, *Editor->document(), DocFileName);
}

void TEditForm::Printersetup1Click(QObject *)
{
    platform::printerSetup(this);
}

void TEditForm::Exit1Click(QObject *)
{
    m_frame->Exit1Click(nullptr);
}

void TEditForm::N6Click(QObject *)
{
    Form2->exec();
}

void TEditForm::EditorChange(QObject *)
{
    StatusBar1->showMessage(QStringLiteral("Редактируем текст"));
}

bool TEditForm::FormCloseQuery()
{
    if (!Editor->isModified())
        return true;
    switch (platform::confirm(QStringLiteral("Сохранить изменения в новом файле?"), this)) {
    case platform::Answer::Cancel:
        return false;
    case platform::Answer::No:
        return true;
    case platform::Answer::Yes:
        Save1Click(nullptr);
        return !Editor->isModified();   // a Save As cancelled keeps the window and its changes
    }
    return false;
}

void TEditForm::FormClose()
{
    // The sub-window frees itself (and this form with it) once closed; its
    // menus then leave the frame's bar and its entry the window list.
}

// Ctrl+F4 closes the window as its close box does, also where the
// sub-window's own shortcut does not reach it.
void TEditForm::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F4 && event->modifiers() == Qt::ControlModifier)
        Close1Click(nullptr);
    else
        QWidget::keyPressEvent(event);
}

void TEditForm::closeEvent(QCloseEvent *event)
{
    event->ignore();   // stays ignored when the close query throws
    if (FormCloseQuery()) {
        FormClose();
        event->accept();
    }
}
