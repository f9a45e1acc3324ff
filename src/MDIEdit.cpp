#include "MDIEdit.h"
#include "MDIFrame.h"
#include "Unit2.h"
#include "platform/clipboard.h"
#include "platform/colorbox.h"
#include "platform/command.h"
#include "platform/confirmbox.h"
#include "platform/error.h"
#include "platform/filedialogs.h"
#include "platform/fontdialog.h"
#include "platform/formatting.h"
#include "platform/keyrouter.h"
#include "platform/menumerge.h"
#include "platform/panel.h"
#include "platform/printing.h"
#include "platform/richedit.h"
#include "platform/sizecombobox.h"
#include "platform/speedbutton.h"
#include "platform/strtoint.h"
#include "platform/symbols.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolTip>

const QString DefaultFileName = QStringLiteral("Новый текст.rtf");

// One toolbar button: where it sits, what it shows and says, what it runs.
struct TEditForm::ButtonRow {
    platform::SpeedButton *TEditForm::*member;
    const char *name;
    QRect place;
    const char *picture;
    const char *hint;         // UTF-8; empty for none
    const char *statusText;   // UTF-8; empty for none
    void (TEditForm::*command)(QObject *);
};

namespace {

// The texture's picture controls: on the toolbars 129 by 105, on the symbol
// panel 105 by 105, each showing the texture from its own top-left corner.
const QSize ToolbarTextureSize(129, 105);
const QSize SymbolTextureSize(105, 105);

} // namespace

TEditForm::TEditForm(TFrameForm *frame) : QWidget(frame), m_frame(frame)
{
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
    setWindowTitle(QStringLiteral("Новый "));
    createEditor();   // first in the focus chain: the window's focus goes to it
    createPanels();
    createStatusBar();
    createLayout();
    createMenus();
    createPopupMenu();
    createActionList();
    createDialogs();
    createTabOrder();
    FormCreate();
}

void TEditForm::FormCreate()
{
    DocFileName = DefaultFileName;
}

void TEditForm::createPanels()
{
    Panel1 = new platform::Panel(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(25);
    Panel1->setBevel(platform::Panel::Bevel::RaisedLowered);
    Panel1->setCaption(QStringLiteral("Panel1"));
    Panel1->addTexturePictures({{-8, 0}, {120, -64}, {248, -64}, {376, -64}, {504, -64},
                                {632, -80}, {760, -80}}, ToolbarTextureSize);
    createToolbar();

    Panel3 = new platform::Panel(this);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    Panel3->setFixedWidth(17);
    Panel3->setBevel(platform::Panel::Bevel::Raised);
    Panel3->addTexturePictures({{-8, 0}, {-72, 104}, {-80, 200}, {-80, 312}, {-80, 416}},
                               SymbolTextureSize);
    createSymbolPanel();

    Panel2 = new platform::Panel(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setFixedHeight(25);
    Panel2->setBevel(platform::Panel::Bevel::Raised);
    Panel2->setCaption(QStringLiteral("Panel2"));
    Panel2->addTexturePictures({{-8, -80}, {120, -72}, {248, -80}, {376, -72}, {504, -80},
                                {632, -80}, {760, -80}}, ToolbarTextureSize);
    createAlignmentToolbar();
}

void TEditForm::addButtons(platform::Panel *panel, std::initializer_list<ButtonRow> rows)
{
    for (const ButtonRow &row : rows) {
        auto *button = new platform::SpeedButton(panel);
        this->*row.member = button;
        button->setObjectName(QLatin1String(row.name));
        button->setGeometry(row.place);
        button->setPicture(QLatin1String(row.picture));
        button->setHint(QString::fromUtf8(row.hint));
        button->setStatusText(QString::fromUtf8(row.statusText));
        connect(button, &platform::SpeedButton::clicked, this, platform::command(this, row.command, button));
        if (!button->statusText().isEmpty())
            connect(button, &platform::SpeedButton::mouseMoved, this,
                    platform::command(this, &TEditForm::SpeedButtonMouseMove, button));
    }
}

void TEditForm::createToolbar()
{
    using F = TEditForm;
    addButtons(Panel1, {
        {&F::SpeedButton12, "SpeedButton12", {0, 2, 23, 23}, ":/buttons/open.svg",
         "Открыть...", "Открыть документ", &F::Open1Click},
        {&F::SpeedButton1, "SpeedButton1", {24, 2, 25, 23}, ":/buttons/new.svg",
         "Новый файл", "Создать новый документ", &F::New1Click},
        {&F::SpeedButton2, "SpeedButton2", {48, 2, 25, 23}, ":/buttons/close.svg",
         "Закрыть", "Закрыть", &F::Close1Click},
        {&F::SpeedButton8, "SpeedButton8", {72, 2, 25, 23}, ":/buttons/save.svg",
         "", "Сохранить", &F::Save1Click},
        {&F::SpeedButton3, "SpeedButton3", {104, 2, 25, 23}, ":/buttons/print.svg",
         "Печать", "Печать документа", &F::Print1Click},
        {&F::SpeedButton19, "SpeedButton19", {129, 2, 25, 22}, ":/buttons/printer-setup.svg",
         "", "Настройка принтера", &F::Printersetup1Click},
        {&F::SpeedButton5, "SpeedButton5", {160, 2, 25, 23}, ":/buttons/copy.svg",
         "Копировать", "Копировать в буфер", &F::Copy1Click},
        {&F::SpeedButton6, "SpeedButton6", {184, 2, 24, 23}, ":/buttons/paste.svg",
         "Вставить", "Вставить...", &F::Paste1Click},
        {&F::SpeedButton7, "SpeedButton7", {208, 2, 25, 23}, ":/buttons/delete.svg",
         "Удалить", "Удалить", &F::Delete1Click},
        {&F::SpeedButton4, "SpeedButton4", {232, 2, 25, 23}, ":/buttons/cut.svg",
         "Вырезать", "Вырезать", &F::Cut1Click},
        {&F::SpeedButton13, "SpeedButton13", {256, 2, 23, 23}, ":/buttons/select-all.svg",
         "Выделить всё", "Выделить всё", &F::Selectall1Click},
        {&F::SpeedButton11, "SpeedButton11", {288, 2, 23, 23}, ":/buttons/font.svg",
         "Выбрать шрифт...", "Подробный выбор шрифта...", &F::Font1Click},
        {&F::SpeedButton9, "SpeedButton9", {400, 2, 23, 22}, ":/buttons/bold.svg",
         "", "Жирный шрифт", &F::SpeedButton9Click},
        {&F::SpeedButton10, "SpeedButton10", {424, 2, 23, 22}, ":/buttons/italic.svg",
         "", "Курсивный (Наклонный) шрифт", &F::SpeedButton10Click},
        {&F::SpeedButton14, "SpeedButton14", {448, 2, 23, 22}, ":/buttons/underline.svg",
         "", "Подчоркнутый шрифт", &F::SpeedButton14Click},
        {&F::SpeedButton15, "SpeedButton15", {480, 2, 23, 22}, ":/buttons/bullets.svg",
         "", "", &F::SpeedButton15Click},
    });
    // No hint and no status text: screen readers still need a name for it.
    SpeedButton15->setAccessibleName(QStringLiteral("Маркеры"));

    // The two drop-downs lie above the pictures and the buttons.
    ColorBox1 = new platform::ColorBox(Panel1);
    ColorBox1->setObjectName(QStringLiteral("ColorBox1"));
    ColorBox1->setAccessibleName(QStringLiteral("Цвет текста"));
    ColorBox1->move(312, 2);
    ColorBox1->raise();
    connect(ColorBox1, &platform::ColorBox::colorChosen, this,
            platform::command(this, &TEditForm::ColorBox1Change, ColorBox1));

    ComboBox1 = new platform::SizeComboBox(Panel1);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setAccessibleName(QStringLiteral("Размер шрифта"));
    ComboBox1->move(352, 2);
    ComboBox1->raise();
    // Queued: the conversion error is raised once the box has finished with
    // the key, not from inside the field's own key handling.
    connect(ComboBox1, &platform::SizeComboBox::sizeTextChanged, this,
            platform::command(this, &TEditForm::ComboBox1Change), Qt::QueuedConnection);
}

void TEditForm::createAlignmentToolbar()
{
    using F = TEditForm;
    addButtons(Panel2, {
        {&F::SpeedButton16, "SpeedButton16", {224, 2, 23, 22}, ":/buttons/align-left.svg",
         "", "Шрифт по левому краю", &F::SpeedButton16Click},
        {&F::SpeedButton17, "SpeedButton17", {248, 2, 23, 22}, ":/buttons/align-center.svg",
         "", "Шрифт по центру", &F::SpeedButton17Click},
        {&F::SpeedButton18, "SpeedButton18", {272, 2, 23, 22}, ":/buttons/align-right.svg",
         "", "Шрифт по правому краю", &F::SpeedButton18Click},
    });
}

// SpeedButton20 ... SpeedButton40, 17 by 17 at left 0, each overlapping the
// one above by a pixel. Picture faces are named by the symbol they add.
void TEditForm::createSymbolPanel()
{
    for (const platform::Symbol &symbol : platform::symbols) {
        auto *button = new platform::SpeedButton(Panel3);
        button->setObjectName(QStringLiteral("SpeedButton%1").arg(symbol.button));
        button->setGeometry(0, symbol.top, 17, 17);
        if (symbol.caption) {
            button->setCaption(QString::fromUtf16(symbol.caption));
        } else {
            button->setPicture(QLatin1String(symbol.picture));
            button->setAccessibleName(QString::fromUtf16(symbol.text));
        }
        connect(button, &platform::SpeedButton::clicked, this, platform::command(this, &TEditForm::SymbolClick, button));
        SymbolButtons.append(button);
    }
}

void TEditForm::createEditor()
{
    Editor = new platform::RichEdit(this);
    Editor->setObjectName(QStringLiteral("Editor"));
    Editor->setContextMenuPolicy(Qt::NoContextMenu);   // the window's pop-up menu serves it
    connect(Editor, &platform::RichEdit::changed, this, platform::command(this, &TEditForm::EditorChange, Editor));
    setFocusProxy(Editor);
}

void TEditForm::createStatusBar()
{
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setFixedHeight(19);
    StatusBar1->setSizeGripEnabled(true);
    StatusBar1->setFont(QToolTip::font());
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
    New1 = platform::addCommand(File1, QStringLiteral("&Новый"), this, &TEditForm::New1Click);
    Open1 = platform::addCommand(File1, QStringLiteral("&Открыть..."), this, &TEditForm::Open1Click);
    Close1 = platform::addCommand(File1, QStringLiteral("&Закрыть"), this, &TEditForm::Close1Click);
    Save1 = platform::addCommand(File1, QStringLiteral("&Сохранить"), this, &TEditForm::Save1Click);
    Saveas1 = platform::addCommand(File1, QStringLiteral("Сохранить &как..."), this, &TEditForm::Saveas1Click);
    Print1 = platform::addCommand(File1, QStringLiteral("&Печать"), this, &TEditForm::Print1Click);
    Printersetup1 = platform::addCommand(File1, QStringLiteral("Настройка принтера..."), this, &TEditForm::Printersetup1Click);
    N2 = File1->addSeparator();
    Exit1 = platform::addCommand(File1, QStringLiteral("В&ыход"), this, &TEditForm::Exit1Click);
}

void TEditForm::createEditMenu()
{
    Edit1 = MainMenu1->addMenu(QStringLiteral("Пр&авка"), 1);
    connect(Edit1, &QMenu::aboutToShow, this, platform::command(this, &TEditForm::Edit1Click, Edit1));
    Cut1 = platform::addCommand(Edit1, QStringLiteral("Выре&зать\tCtrl+X"), this, &TEditForm::Cut1Click);
    Copy1 = platform::addCommand(Edit1, QStringLiteral("Копи&ровать\tCtrl+C"), this, &TEditForm::Copy1Click);
    Paste1 = platform::addCommand(Edit1, QStringLiteral("Встави&ть\tCtrl+V"), this, &TEditForm::Paste1Click);
    Delete1 = platform::addCommand(Edit1, QStringLiteral("У&далить\tCtrl+D"), this, &TEditForm::Delete1Click);
    N3 = Edit1->addSeparator();
    Selectall1 = platform::addCommand(Edit1, QStringLiteral("Вы&брать всё\tCtrl+A"), this, &TEditForm::Selectall1Click);
}

void TEditForm::createTextMenu()
{
    Character1 = MainMenu1->addMenu(QStringLiteral("Текс&т"), 1);
    Left1 = platform::addCommand(Character1, QStringLiteral("Cлева"), this, &TEditForm::AlignClick);
    Right1 = platform::addCommand(Character1, QStringLiteral("Справа"), this, &TEditForm::AlignClick);
    Center1 = platform::addCommand(Character1, QStringLiteral("По цетру"), this, &TEditForm::AlignClick);
    N4 = Character1->addSeparator();
    Wordwrap1 = platform::addCommand(Character1, QStringLiteral("Вдавленый текст"), this, &TEditForm::Wordwrap1Click);
    N5 = Character1->addSeparator();
    Font1 = platform::addCommand(Character1, QStringLiteral("&Шрифт..."), this, &TEditForm::Font1Click);
    for (QAction *item : {Left1, Right1, Center1, Wordwrap1})
        item->setCheckable(true);
    Left1->setChecked(true);
    Wordwrap1->setChecked(true);
}

void TEditForm::createHelpMenu()
{
    N1 = MainMenu1->addMenu(QStringLiteral("Помощь"), 1);
    N6 = platform::addCommand(N1, QStringLiteral("О программе"), this, &TEditForm::N6Click);
}

// The pop-up menu of the whole window: the editor and every control without
// a menu of its own defer to the window's contextMenuEvent.
void TEditForm::createPopupMenu()
{
    PopupMenu1 = new QMenu(this);
    connect(PopupMenu1, &QMenu::aboutToShow, this, platform::command(this, &TEditForm::Edit1Click, PopupMenu1));
    Cut2 = platform::addCommand(PopupMenu1, QStringLiteral("Вырезать"), this, &TEditForm::Cut1Click);
    Copy2 = platform::addCommand(PopupMenu1, QStringLiteral("Копировать"), this, &TEditForm::Copy1Click);
    Paste2 = platform::addCommand(PopupMenu1, QStringLiteral("Вставить"), this, &TEditForm::Paste1Click);
}

// Keys go to the action list first, then to the frame's merged menu bar
// (which holds this window's Edit menu), then to the focused control.
void TEditForm::createActionList()
{
    ActionList1 = new platform::KeyRouter(this);
    platform::addStandardActions(*ActionList1, [this] { Open1Click(nullptr); });
    ActionList1->setMenuBar([this] { return m_frame->menuBar(); });
}

// Tab and Shift+Tab cycle through Editor, ColorBox1 and ComboBox1.
void TEditForm::createTabOrder()
{
    setTabOrder(Editor, ColorBox1);
    setTabOrder(ColorBox1, ComboBox1);
}

// The three form a ring of their own: Tab never leaves the window for the
// controls of another document window.
bool TEditForm::focusNextPrevChild(bool next)
{
    const QList<QWidget *> order{Editor, ColorBox1, ComboBox1};
    QWidget *focus = QApplication::focusWidget();
    for (qsizetype i = 0; i < order.size(); ++i) {
        if (focus == order[i] || order[i]->isAncestorOf(focus)) {
            order[(i + (next ? 1 : order.size() - 1)) % order.size()]->setFocus(
                next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    return QWidget::focusNextPrevChild(next);
}

void TEditForm::createDialogs()
{
    SaveFileDialog = new platform::SaveDialog(this, {
        {QStringLiteral("Богатый текстовый формат (*.rtf)"), QStringLiteral("*.rtf")},
        {QStringLiteral("Все файлы"), QStringLiteral("*")},
    });

    FontDialog1 = new platform::FontDialog(this);
}

QMdiSubWindow *TEditForm::subWindow() const
{
    return qobject_cast<QMdiSubWindow *>(parentWidget());
}

QString TEditForm::fileNamePart(const QString &path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

// A cancelled load closes the new window: it holds nothing yet. Where an
// existing regular file failed to load, or was a binary file read as text,
// the window forgets its name, so that a Save goes through Save As instead of
// replacing the file by the empty or garbled document. A missing file keeps
// its name: Save then creates it.
void TEditForm::OpenFile(const QString &path)
{
    DocFileName = path;
    setWindowTitle(fileNamePart(path));
    try {
        if (!Editor->loadFromFile(path))
            Close1Click(nullptr);
        else if (Editor->loadedBinary())
            DocFileName = DefaultFileName;
    } catch (const platform::Error &) {
        if (QFileInfo(path).isFile())
            DocFileName = DefaultFileName;
        throw;
    }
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
    if (platform::execFileDialog(SaveFileDialog) != QDialog::Accepted)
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

void TEditForm::SpeedButtonMouseMove(QObject *sender)
{
    StatusBar1->showMessage(static_cast<platform::SpeedButton *>(sender)->statusText());
}

void TEditForm::Edit1Click(QObject *)
{
    Paste1->setEnabled(platform::clipboardHasPlainText());
    Paste2->setEnabled(Paste1->isEnabled());
    const bool selection = Editor->textCursor().hasSelection();
    for (QAction *item : {Cut1, Cut2, Copy1, Copy2, Delete1})
        item->setEnabled(selection);
}

void TEditForm::Cut1Click(QObject *)
{
    Editor->cut();
}

void TEditForm::Copy1Click(QObject *)
{
    Editor->copy();
}

void TEditForm::Paste1Click(QObject *)
{
    Editor->paste();
}

void TEditForm::Delete1Click(QObject *)
{
    platform::deleteSelection(Editor);
}

void TEditForm::Selectall1Click(QObject *)
{
    Editor->selectAll();
}

void TEditForm::AlignClick(QObject *sender)
{
    for (QAction *item : {Left1, Right1, Center1})
        item->setChecked(item == sender);
    platform::setParagraphAlignment(Editor, Left1->isChecked()    ? Qt::AlignLeft
                                            : Right1->isChecked() ? Qt::AlignRight
                                                                  : Qt::AlignHCenter);
}

void TEditForm::Wordwrap1Click(QObject *)
{
    platform::setWordWrap(Editor, !platform::wordWrap(Editor));
    Wordwrap1->setChecked(platform::wordWrap(Editor));
}

// The colour comes back only where the user picked one in the dialog's
// list; otherwise the font goes on in the automatic colour, as the base font
// has it.
void TEditForm::Font1Click(QObject *)
{
    FontDialog1->setCurrentFont(platform::baseFontForDialog());
    if (FontDialog1->exec() != QDialog::Accepted)
        return;
    platform::applyFont(Editor, FontDialog1->selectedFont(), FontDialog1->selectedColor());
}

void TEditForm::SpeedButton9Click(QObject *)
{
    platform::setStyleSet(Editor, true, false, false, false);
}

void TEditForm::SpeedButton10Click(QObject *)
{
    platform::setStyleSet(Editor, false, true, false, false);
}

void TEditForm::SpeedButton14Click(QObject *)
{
    platform::setStyleSet(Editor, false, false, true, false);
}

// The button is no toggle (it never stays down), so every click sets bullets.
void TEditForm::SpeedButton15Click(QObject *)
{
    if (SpeedButton15->isChecked())
        platform::removeBullets(Editor);
    else
        platform::setBullets(Editor);
}

void TEditForm::SpeedButton16Click(QObject *)
{
    platform::setParagraphAlignment(Editor, Qt::AlignLeft);
}

void TEditForm::SpeedButton17Click(QObject *)
{
    platform::setParagraphAlignment(Editor, Qt::AlignHCenter);
}

void TEditForm::SpeedButton18Click(QObject *)
{
    platform::setParagraphAlignment(Editor, Qt::AlignRight);
}

void TEditForm::ColorBox1Change(QObject *)
{
    platform::setTextColor(Editor, ColorBox1->currentColor());
}

void TEditForm::ComboBox1Change(const QString &text)
{
    platform::setFontSize(Editor, platform::strToInt(text));   // throws for a text that is no number
}

void TEditForm::SymbolClick(QObject *sender)
{
    const int button = 20 + int(SymbolButtons.indexOf(static_cast<platform::SpeedButton *>(sender)));
    platform::appendLine(Editor, platform::symbolText(button));
}

bool TEditForm::FormCloseQuery()
{
    if (Editor->isLoading())
        return false;   // the load finishes or is cancelled first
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
        platform::runCommand([this] { Close1Click(nullptr); });
    else
        QWidget::keyPressEvent(event);
}

void TEditForm::contextMenuEvent(QContextMenuEvent *event)
{
    PopupMenu1->exec(event->globalPos());
}

// A close query whose save fails keeps the window.
void TEditForm::closeEvent(QCloseEvent *event)
{
    bool agreed = false;
    platform::runCommand([&] { agreed = FormCloseQuery(); });
    if (agreed)
        FormClose();
    event->setAccepted(agreed);
}
