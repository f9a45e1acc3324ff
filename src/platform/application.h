// The application object: runs the message loop, shows the error box (for
// the commands run through command.h, and as a last resort for an error that
// reached the loop), times the tooltips, and puts the program's close queries
// to the desktop session when it ends.
#pragma once

#include <QApplication>
#include <functional>

namespace platform {

class Application : public QApplication {
    Q_OBJECT
public:
    Application(int &argc, char **argv);

    // The application title: the name of the program in the task bar and the
    // caption of the error box. It is never appended to window captions.
    void setTitle(const QString &title);
    QString title() const;

    // Asked when the desktop session ends; returning false vetoes the log-off.
    void setSessionCloseQuery(std::function<bool()> query);

    // What the session's end is answered: the close query's verdict, where
    // an error it raises is shown and counts as a refusal.
    bool querySessionEnd();

    // Shows `message` in the error box, application-modal, and returns when
    // the user has dismissed it.
    void showError(const QString &message);

    // Shows an error that escaped its command (and warns: every command
    // should be run through command.h) and goes on.
    bool notify(QObject *receiver, QEvent *event) override;

    static Application *instance();

private:
    bool showToolTip(QWidget *widget, QEvent *event);

    std::function<bool()> m_sessionCloseQuery;
};

// The error box's text: the message with a full stop appended where its last
// character sorts after "." (letters, digits, ":" and "?" get one; ".", "!",
// ")", ",", "-" and a space do not).
QString errorBoxText(const QString &message);

// Tooltip timing: shown after this long at rest over a control, hidden this
// long after showing.
constexpr int ToolTipShowDelay = 500;
constexpr int ToolTipHideDelay = 2500;

} // namespace platform
