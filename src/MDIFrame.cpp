#include "MDIFrame.h"
#include "MDIEdit.h"
#include "platform/filedialogs.h"
#include "platform/mdiwindows.h"
#include "platform/richedit.h"
#include "platform/menumerge.h"
#include "platform/command.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>

#include <algorithm>

TFrameForm *FrameForm = nullptr;

TFrameForm::TFrameForm(QWidget *parent) : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Pelinor v.5.8"));
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
    // Must come before createMenus, which passes ClientArea to the window list.
    createClientArea();
    createMenus();
}

// The document windows go first, while the frame is still whole: as they
// go, the area activates the others and the frame's handlers see it. A frame
// half destroyed must hear nothing from the area.
TFrameForm::~TFrameForm()
{
    qDeleteAll(ClientArea->subWindowList());
    disconnect(ClientArea, nullptr, this, nullptr);
}

TEditForm *TFrameForm::newestEditForm() const
{
    return m_newest;
}

void TFrameForm::createClientArea()
{
    ClientArea = new QMdiArea(this);
    ClientArea->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    ClientArea->setBackground(palette().button());
    platform::setUpClientArea(ClientArea);
    setCentralWidget(ClientArea);
    connect(ClientArea, &QMdiArea::subWindowActivated, this, &TFrameForm::subWindowActivated);
}

void TFrameForm::createMenus()
{
    MainMenu1 = new platform::MainMenu(this);
    File1 = MainMenu1->addMenu(QStringLiteral("&Файл"), 0);
    New1 = platform::addCommand(File1, QStringLiteral("&Новый"), this, &TFrameForm::New1Click);
    Open1 = platform::addCommand(File1, QStringLiteral("Откр&ыть"), this, &TFrameForm::Open1Click);
    N1 = File1->addSeparator();
    Exit1 = platform::addCommand(File1, QStringLiteral("&Выход"), this, &TFrameForm::Exit1Click);

    Window1 = MainMenu1->addMenu(QStringLiteral("&Окно"), 9);
    Tile1 = platform::addCommand(Window1, QStringLiteral("Разв&ернуть"), this, &TFrameForm::Tile1Click);
    Cascade1 = platform::addCommand(Window1, QStringLiteral("&Каскадом"), this, &TFrameForm::Cascade1Click);
    Arrangeicons1 = platform::addCommand(Window1, QStringLiteral("&Упорядочить значки"), this,
                                         &TFrameForm::Arrangeicons1Click);
    platform::attachWindowList(Window1, ClientArea);

    menuBar()->setNativeMenuBar(false);
    m_merger = new platform::MenuMerger(menuBar(), MainMenu1);
}

// Made on first use: building a file dialog and its file-system model is a
// third of the frame's start-up. The one dialog then keeps its last path and
// filter for every later Open.
void TFrameForm::createDialogs()
{
    if (OpenFileDialog)
        return;
    OpenFileDialog = platform::createOpenDialog(this, {
        {QStringLiteral("Богатый текстовый формат (*.rtf)"), QStringLiteral("*.rtf")},
        {QStringLiteral("Текстовые файлы (*.txt)"), QStringLiteral("*.txt")},
        {QStringLiteral("Все файлы"), QStringLiteral("*")},
    });
}

TEditForm *TFrameForm::createEditForm()
{
    auto *form = new TEditForm(this);
    QMdiSubWindow *window = ClientArea->addSubWindow(form);
    window->setAttribute(Qt::WA_DeleteOnClose);
    platform::placeNewSubWindow(ClientArea, window);
    connect(window, &QMdiSubWindow::windowStateChanged, this, &TFrameForm::updateClientEdge);
    connect(window, &QObject::destroyed, this, &TFrameForm::updateClientEdge, Qt::QueuedConnection);
    window->showNormal();
    ClientArea->setActiveSubWindow(window);
    form->Editor->setFocus();
    m_newest = form;
    return form;
}

// The client area's sunken edge shows except while a document window is
// maximised.
void TFrameForm::updateClientEdge()
{
    const QList<QMdiSubWindow *> windows = ClientArea->subWindowList();
    const bool maximised = std::any_of(windows.begin(), windows.end(),
                                       [](QMdiSubWindow *w) { return w->isMaximized(); });
    ClientArea->setFrameStyle(maximised ? QFrame::NoFrame : QFrame::Panel | QFrame::Sunken);
}

void TFrameForm::subWindowActivated()
{
    // With no active sub-window the merger is left alone, so the bar keeps its present menus.
    if (QMdiSubWindow *window = ClientArea->activeSubWindow())
        if (auto *form = qobject_cast<TEditForm *>(window->widget()))
            m_merger->activate(form->MainMenu1);
}

void TFrameForm::New1Click(QObject *)
{
    createEditForm();
}

void TFrameForm::Open1Click(QObject *)
{
    createDialogs();
    if (platform::execFileDialog(OpenFileDialog) != QDialog::Accepted)
        return;
    const QString path = OpenFileDialog->selectedFiles().value(0);
    OpenFileDialog->selectFile(path);   // proposed again next time
    createEditForm()->OpenFile(path);
}

void TFrameForm::Exit1Click(QObject *)
{
    // Goes through closeEvent, so Exit asks the same questions as the close box.
    close();
}

void TFrameForm::Tile1Click(QObject *)
{
    platform::tileHorizontally(ClientArea);
}

void TFrameForm::Cascade1Click(QObject *)
{
    platform::cascade(ClientArea);
}

void TFrameForm::Arrangeicons1Click(QObject *)
{
    platform::arrangeIcons(ClientArea);
}

bool TFrameForm::QueryCloseDocuments()
{
    QList<QMdiSubWindow *> windows = ClientArea->subWindowList(QMdiArea::ActivationHistoryOrder);
    std::reverse(windows.begin(), windows.end());
    for (QMdiSubWindow *window : windows) {
        auto *form = qobject_cast<TEditForm *>(window->widget());
        if (!form)
            continue;
        // The question shows over the document it is about.
        if (window->isMinimized())
            window->showNormal();
        ClientArea->setActiveSubWindow(window);
        if (!form->FormCloseQuery())
            return false;
    }
    return true;
}

// A close query whose save fails keeps the program running.
void TFrameForm::closeEvent(QCloseEvent *event)
{
    bool agreed = false;
    platform::runCommand([&] { agreed = QueryCloseDocuments(); });
    event->setAccepted(agreed);
}
