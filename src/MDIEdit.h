// The document window: one rich-text document in its editor, with the File
// menu's life cycle (open, save, save as, close) and the close question.
#pragma once

#include <QWidget>

class QAction;
class QFileDialog;
class QFrame;
class QMdiSubWindow;
class QMenu;
class QStatusBar;
class TFrameForm;

namespace platform {
class MainMenu;
class RichEdit;
}

extern const QString DefaultFileName;   // "Новый текст.rtf"

class TEditForm : public QWidget {
    Q_OBJECT
public:
    explicit TEditForm(TFrameForm *frame);

    QString DocFileName;

    QFrame *Panel1;              // main toolbar, top
    QFrame *Panel3;              // symbol panel, left
    platform::RichEdit *Editor;
    QFrame *Panel2;              // alignment toolbar, bottom
    QStatusBar *StatusBar1;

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
    QMenu *Character1;
    QMenu *N1;
    QAction *N6;

    QFileDialog *SaveFileDialog;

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

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void FormCreate();
    void FormClose();
    void createPanels();
    void createEditor();
    void createStatusBar();
    void createLayout();
    void createMenus();
    void createFileMenu();
    void createEditMenu();
    void createTextMenu();
    void createHelpMenu();
    void createDialogs();
    QMdiSubWindow *subWindow() const;

    TFrameForm *m_frame;
};
