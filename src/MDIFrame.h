// The frame window: holds the document windows, creates them (New, Open),
// arranges them, and ends the program.
#pragma once

#include <QMainWindow>
#include <QPointer>

class QAction;
class QFileDialog;
class QMdiArea;
class QMenu;
class TEditForm;

namespace platform {
class MainMenu;
class MenuMerger;
}

class TFrameForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TFrameForm(QWidget *parent = nullptr);
    ~TFrameForm() override;

    platform::MainMenu *MainMenu1;
    QMenu *File1;
    QAction *New1;
    QAction *Open1;
    QAction *N1;
    QAction *Exit1;
    QMenu *Window1;
    QAction *Tile1;
    QAction *Cascade1;
    QAction *Arrangeicons1;
    QFileDialog *OpenFileDialog = nullptr;   // made on the first Open
    QMdiArea *ClientArea;

    // Asks the document windows, most recently active first, whether they may
    // close, each brought forward and made active before it asks; the first
    // refusal ends the asking. True when all agree.
    bool QueryCloseDocuments();

    // The document window created last by New1Click or Open1Click, or
    // nullptr once it has closed.
    TEditForm *newestEditForm() const;

public slots:
    void New1Click(QObject *sender = nullptr);
    void Open1Click(QObject *sender = nullptr);
    void Exit1Click(QObject *sender = nullptr);
    void Tile1Click(QObject *sender = nullptr);
    void Cascade1Click(QObject *sender = nullptr);
    void Arrangeicons1Click(QObject *sender = nullptr);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void createClientArea();
    void createMenus();
    void createDialogs();
    TEditForm *createEditForm();
    void subWindowActivated();
    void updateClientEdge();

    platform::MenuMerger *m_merger = nullptr;
    QPointer<TEditForm> m_newest;
};

extern TFrameForm *FrameForm;
