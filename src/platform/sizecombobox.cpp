#include "platform/sizecombobox.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace platform {

// The box's field. Keys reach it either directly or forwarded by the box, so
// the completion and the Backspace rule live here rather than in a filter.
class SizeLineEdit : public QLineEdit {
public:
    SizeLineEdit(SizeComboBox *box)
        : QLineEdit(box), m_box(box) {}

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        const Qt::KeyboardModifiers mods = event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
        if (event->key() == Qt::Key_Backspace && mods == Qt::NoModifier) {
            const QString before = text();
            QLineEdit::keyPressEvent(event);
            m_box->backspacePressed(text() != before);
            return;
        }
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            // Enter neither adds the text to the list nor picks an entry.
            event->ignore();
            return;
        }
        const QString typed = event->text();
        if (mods == Qt::NoModifier && typed.size() == 1 && typed.at(0).isPrint() && m_box->complete(typed)) {
            event->accept();
            return;
        }
        QLineEdit::keyPressEvent(event);
    }

private:
    SizeComboBox *m_box;
};

QStringList SizeComboBox::sizes()
{
    return {QStringLiteral("6"), QStringLiteral("7"), QStringLiteral("8"), QStringLiteral("9"),
            QStringLiteral("10"), QStringLiteral("12"), QStringLiteral("14"), QStringLiteral("18"),
            QStringLiteral("20"), QStringLiteral("22"), QStringLiteral("24"), QStringLiteral("30"),
            QStringLiteral("38"), QStringLiteral("40"), QStringLiteral("42"), QStringLiteral("45"),
            QStringLiteral("48"), QStringLiteral("50"), QStringLiteral("52"), QStringLiteral("54"),
            QStringLiteral("62"), QStringLiteral("72")};
}

SizeComboBox::SizeComboBox(QWidget *parent)
    : QComboBox(parent)
{
    setEditable(true);
    setLineEdit(new SizeLineEdit(this));
    setCompleter(nullptr);              // completion is ours, from the start of the list
    setInsertPolicy(QComboBox::NoInsert);
    setMaxVisibleItems(8);
    setFixedSize(41, 21);
    addItems(sizes());
    setCurrentIndex(-1);
    setEditText(QStringLiteral("12"));

    // The box picks the entry that matches its field whenever the field's
    // editing finishes (its focus goes, say to the list when that opens) and
    // reports it as chosen, though the text never changed: only the list's
    // own choice counts here.
    disconnect(lineEdit(), &QLineEdit::editingFinished, this, nullptr);
    connect(lineEdit(), &QLineEdit::textEdited, this, &SizeComboBox::sizeTextChanged);
    connect(this, &QComboBox::activated, this, [this] { emit sizeTextChanged(currentText()); });
}

// Called before `typed` goes into the field. Where the field's text with
// `typed` in place of the selection (the caret then at the end) begins the
// first entry that is longer, the field takes that entry with the part not
// typed yet selected, and the key is used up.
bool SizeComboBox::complete(const QString &typed)
{
    QLineEdit *edit = lineEdit();
    const QString text = edit->text();
    const int start = edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
    const int end = edit->hasSelectedText() ? start + int(edit->selectedText().size()) : start;
    if (end != text.size())
        return false;
    const QString prefix = text.left(start) + typed;
    for (int i = 0; i < count(); ++i) {
        const QString entry = itemText(i);
        if (!entry.startsWith(prefix, Qt::CaseInsensitive))
            continue;
        if (entry.size() == prefix.size())
            return false;   // typed in full: an ordinary key
        edit->setSelection(start, end - start);
        edit->insert(typed + entry.mid(prefix.size()));   // one edit, one textEdited
        edit->setSelection(int(text.left(start).size() + typed.size()), int(entry.size() - prefix.size()));
        return true;
    }
    return false;
}

void SizeComboBox::backspacePressed(bool changed)
{
    if (!changed)
        emit sizeTextChanged(lineEdit()->text());   // a change already told of itself
}

} // namespace platform
