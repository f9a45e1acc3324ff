// The font-size box of the document window's toolbar: an editable drop-down
// of 22 sizes whose field completes what the user types from the list.
#pragma once

#include <QComboBox>

namespace platform {

class SizeComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit SizeComboBox(QWidget *parent = nullptr);

    // The entries, in list order: "6", "7", ... "72".
    static QStringList sizes();

signals:
    // The field's text after every change the user makes: choosing an entry,
    // typing (with its completion: one signal for the completed text),
    // deleting, pasting, undoing; and after every Backspace, even one that
    // deleted nothing. Not emitted when the program sets the text.
    void sizeTextChanged(const QString &text);

private:
    friend class SizeLineEdit;
    bool complete(const QString &typed);
    void backspacePressed(bool changed);
};

} // namespace platform
