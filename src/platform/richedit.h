// The rich-text edit control of a document window: a QTextEdit that reads and
// writes files through the RTF engine.
//
// - Modified flag: the document's own (isModified()/setModified()); set by
//   every change, cleared by loading.
// - changed(): the change notification; sent for edits, not for loading.
// - Tab and Shift+Tab move the keyboard focus; they insert nothing.
// - The selection is kept but not drawn while the control has no focus.
// - Base font "MS Sans Serif" 8 pt in the window-text colour, which is also
//   the automatic colour of text without a colour of its own.
// - Its document is an rtf::SafeDocument: pictures show only from data the
//   document holds, never from a file or resource a name points at.
// - Clipboard and drag-and-drop through RTF and plain text (clipboard.h).
// - Word wrap at the control's width, a vertical scroll bar only when needed,
//   no horizontal one, no border.
#pragma once

#include <QTextEdit>

#include <memory>

namespace platform {

class LoadProgressBox;

// The font of text that names none: what the editor shows it in and saves it with.
QFont baseFont();

class RichEdit : public QTextEdit {
    Q_OBJECT
public:
    explicit RichEdit(QWidget *parent = nullptr);

    bool isModified() const;
    void setModified(bool modified);

    // Replaces the content by the file's (see loadDocument); the caret goes to
    // the start and the modified flag is cleared; the undo history is empty.
    // The file is read into a document of its own, handed to the control once
    // complete, so the half-read document is never shown or edited. A load
    // that takes longer than half a second shows a progress box (modal to the
    // frame window) with a cancel button; events are processed every 25 ms
    // meanwhile, RTF and plain text alike, and between the steps that follow
    // the reading. Returns false where the user cancelled; the control is
    // then empty. Throws platform::Error (the control is then empty too).
    bool loadFromFile(const QString &path);

    // True where the last loadFromFile() read a file that is not RTF and
    // holds bytes no text file has (a Word document, say) as plain text:
    // saving that reading over the file would replace it by garbage.
    bool loadedBinary() const { return m_loadedBinary; }

    // True while loadFromFile() runs (events are processed meanwhile).
    bool isLoading() const { return m_loading; }

    // Writes the content as RTF (see saveDocument). The modified flag is left
    // alone. Throws platform::Error.
    void saveToFile(const QString &path) const;

signals:
    void changed();

protected:
    void paintEvent(QPaintEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    QMimeData *createMimeDataFromSelection() const override;
    bool canInsertFromMimeData(const QMimeData *source) const override;
    void insertFromMimeData(const QMimeData *source) override;

private:
    std::unique_ptr<QTextDocument> readDocument(const QString &path, LoadProgressBox &progress);
    void showDocument(std::unique_ptr<QTextDocument> next);
    void paintUnselected(const QRect &rect);

    bool m_loading = false;
    bool m_loadedBinary = false;
};

} // namespace platform
