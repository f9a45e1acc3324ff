// The document window: one rich-text document in its editor, with the File
// menu's life cycle (open, save, save as, close) and the close question, the
// edit and formatting commands, the two toolbars, the symbol panel and the
// status bar.
#pragma once

#include <QWidget>
#include <initializer_list>

class QAction;
class QFileDialog;
class QMdiSubWindow;
class QMenu;
class QStatusBar;
class TFrameForm;

namespace platform {
class ColorBox;
class FontDialog;
class KeyRouter;
class MainMenu;
class Panel;
class RichEdit;
class SizeComboBox;
class SpeedButton;
}

extern const QString DefaultFileName;   // "Новый текст.rtf"

class TEditForm : public QWidget {
    Q_OBJECT
public:
    explicit TEditForm(TFrameForm *frame);

    QString DocFileName;

    platform::Panel *Panel1;     // main toolbar, top
    platform::Panel *Panel3;     // symbol panel, left
    platform::RichEdit *Editor;
    platform::Panel *Panel2;     // alignment toolbar, bottom
    QStatusBar *StatusBar1;

    // Main toolbar, left to right.
    platform::SpeedButton *SpeedButton12, *SpeedButton1, *SpeedButton2, *SpeedButton8,
        *SpeedButton3, *SpeedButton19, *SpeedButton5, *SpeedButton6, *SpeedButton7,
        *SpeedButton4, *SpeedButton13, *SpeedButton11;
    platform::ColorBox *ColorBox1;
    platform::SizeComboBox *ComboBox1;
    platform::SpeedButton *SpeedButton9, *SpeedButton10, *SpeedButton14, *SpeedButton15;
    // Alignment toolbar.
    platform::SpeedButton *SpeedButton16, *SpeedButton17, *SpeedButton18;
    // Symbol panel, top to bottom: SpeedButton20 ... SpeedButton40.
    QList<platform::SpeedButton *> SymbolButtons;

    platform::MainMenu *MainMenu1;
    QMenu *File1;
    QAction *New1;
    QAction *Open1;
    QAction *Close1;
    QAction *Save1;
    QAction *Saveas1;
    QAction *Print1;
    QAction *Printersetup1;
    QAction *N2;
    QAction *Exit1;
    QMenu *Edit1;
    QAction *Cut1;
    QAction *Copy1;
    QAction *Paste1;
    QAction *Delete1;
    QAction *N3;
    QAction *Selectall1;
    QMenu *Character1;
    QAction *Left1;
    QAction *Right1;
    QAction *Center1;
    QAction *N4;
    QAction *Wordwrap1;
    QAction *N5;
    QAction *Font1;
    QMenu *N1;
    QAction *N6;

    QMenu *PopupMenu1;
    QAction *Cut2;
    QAction *Copy2;
    QAction *Paste2;

    platform::KeyRouter *ActionList1;

    QFileDialog *SaveFileDialog;
    platform::FontDialog *FontDialog1;

    // Loads `path` into this (new) window; see the file errors in RichEdit.
    void OpenFile(const QString &path);

    // True when the window may close; asks first if the document is modified.
    bool FormCloseQuery();

    // The text after the last "/" of a path.
    static QString fileNamePart(const QString &path);

public slots:
    void New1Click(QObject *sender = nullptr);
    void Open1Click(QObject *sender = nullptr);
    void Close1Click(QObject *sender = nullptr);
    void Save1Click(QObject *sender = nullptr);
    void Saveas1Click(QObject *sender = nullptr);
    void Print1Click(QObject *sender = nullptr);
    void Printersetup1Click(QObject *sender = nullptr);
    void Exit1Click(QObject *sender = nullptr);
    void N6Click(QObject *sender = nullptr);
    void EditorChange(QObject *sender = nullptr);

    void Edit1Click(QObject *sender = nullptr);
    void Cut1Click(QObject *sender = nullptr);
    void Copy1Click(QObject *sender = nullptr);
    void Paste1Click(QObject *sender = nullptr);
    void Delete1Click(QObject *sender = nullptr);
    void Selectall1Click(QObject *sender = nullptr);

    void AlignClick(QObject *sender);
    void Wordwrap1Click(QObject *sender = nullptr);
    void Font1Click(QObject *sender = nullptr);
    void SpeedButton9Click(QObject *sender = nullptr);
    void SpeedButton10Click(QObject *sender = nullptr);
    void SpeedButton14Click(QObject *sender = nullptr);
    void SpeedButton15Click(QObject *sender = nullptr);
    void SpeedButton16Click(QObject *sender = nullptr);
    void SpeedButton17Click(QObject *sender = nullptr);
    void SpeedButton18Click(QObject *sender = nullptr);
    void ColorBox1Change(QObject *sender = nullptr);
    // Takes the size box's text as it was when it changed (the change is
    // handled once the box has finished with the key).
    void ComboBox1Change(const QString &text);

    // The mouse-move handler of every button with a status text.
    void SpeedButtonMouseMove(QObject *sender);
    // The click handler of every symbol button.
    void SymbolClick(QObject *sender);

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void FormCreate();
    void FormClose();
    struct ButtonRow;
    void addButtons(platform::Panel *panel, std::initializer_list<ButtonRow> rows);
    void createPanels();
    void createToolbar();
    void createAlignmentToolbar();
    void createSymbolPanel();
    void createEditor();
    void createStatusBar();
    void createLayout();
    void createMenus();
    void createFileMenu();
    void createEditMenu();
    void createTextMenu();
    void createHelpMenu();
    void createPopupMenu();
    void createActionList();
    void createDialogs();
    void createTabOrder();
    QMdiSubWindow *subWindow() const;

    TFrameForm *m_frame;
};
