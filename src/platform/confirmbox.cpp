/*
 * Builds a modal question box on the stack, runs it until the user answers and turns the clicked
 * button into an Answer, while a small subclass centres the box as it is shown.
 */
#include "platform/confirmbox.h"

#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>

namespace platform {

namespace {

class ConfirmBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent *event) override
    {
        // The base handler fits the box to its text, so the centre has to be worked out
        // afterwards.
        QMessageBox::showEvent(event);
        const QScreen *s = screen() ? screen() : QGuiApplication::primaryScreen();
        QRect frame = frameGeometry();
        frame.moveCenter(s->availableGeometry().center());
        move(frame.topLeft());
    }
};

} // namespace

Answer confirm(const QString &text, QWidget *parent)
{
    ConfirmBox box(QMessageBox::Question, QStringLiteral("Confirm"), text, QMessageBox::NoButton,
                   parent);
    box.setWindowModality(Qt::ApplicationModal);
    // One role for all three keeps them in this order, left to right, whatever
    // button layout the desktop prefers.
    QPushButton *yes = box.addButton(QStringLiteral("&Yes"), QMessageBox::ActionRole);
    QPushButton *no = box.addButton(QStringLiteral("&No"), QMessageBox::ActionRole);
    QPushButton *cancel = box.addButton(QStringLiteral("Cancel"), QMessageBox::ActionRole);
    if (auto *buttons = box.findChild<QDialogButtonBox *>())
        buttons->setCenterButtons(true);
    box.setDefaultButton(yes);
    // With no button in a reject role, Qt could not pick one for Esc by itself.
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() == yes)
        return Answer::Yes;
    if (box.clickedButton() == no)
        return Answer::No;
    // Also the answer where no button was recorded as clicked.
    return Answer::Cancel;
}

} // namespace platform
