#include "platform/application.h"
#include "platform/command.h"
#include "platform/error.h"
#include "platform/resources.h"

#include <QCloseEvent>
#include <QHelpEvent>
#include <QMessageBox>
#include <QPointer>
#include <QProxyStyle>
#include <QSessionManager>
#include <QStyleOption>
#include <QToolTip>

namespace platform {

namespace {

// The platform's style with the program's tooltip delay, and the icons of a
// menu bar's extension button made only when first drawn: every menu bar
// asks for them when it is created, and Qt builds them from pictures whose
// format it first checks with every installed image-format plugin, while the
// button only shows on a bar too narrow for its menus.
class ToolTipStyle : public QProxyStyle {
public:
    QIcon standardIcon(StandardPixmap icon, const QStyleOption *option,
                       const QWidget *widget) const override
    {
        if (icon != SP_ToolBarHorizontalExtensionButton && icon != SP_ToolBarVerticalExtensionButton)
            return QProxyStyle::standardIcon(icon, option, widget);
        QStyleOption direction;   // the one thing these pictures depend on
        direction.direction = option ? option->direction : QGuiApplication::layoutDirection();
        QPointer<QStyle> base = baseStyle();
        return deferredIcon([base, icon, direction] {
            return base ? base->standardIcon(icon, &direction, nullptr) : QIcon();
        });
    }

    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        switch (hint) {
        case SH_ToolTip_WakeUpDelay:
            return ToolTipShowDelay;
        default:
            return QProxyStyle::styleHint(hint, option, widget, returnData);
        }
    }
};

} // namespace

QString errorBoxText(const QString &message)
{
    if (!message.isEmpty() && message.back() > QLatin1Char('.'))
        return message + QLatin1Char('.');
    return message;
}

Application::Application(int &argc, char **argv) : QApplication(argc, argv)
{
    setStyle(new ToolTipStyle);
    setQuitOnLastWindowClosed(true);
    connect(this, &QGuiApplication::commitDataRequest, this, [this](QSessionManager &session) {
        if (!session.allowsInteraction())
            return;
        const bool agreed = querySessionEnd();
        session.release();
        if (!agreed)
            session.cancel();
    });
}

Application *Application::instance()
{
    return qobject_cast<Application *>(QCoreApplication::instance());
}

void Application::setTitle(const QString &title)
{
    // The application name, not the display name: Qt appends a display name
    // to every window caption.
    setApplicationName(title);
}

QString Application::title() const
{
    return applicationName();
}

void Application::setSessionCloseQuery(std::function<bool()> query)
{
    m_sessionCloseQuery = std::move(query);
}

bool Application::querySessionEnd()
{
    if (!m_sessionCloseQuery)
        return true;
    bool agreed = false;   // a save that failed keeps the session going
    runCommand([&] { agreed = m_sessionCloseQuery(); });
    return agreed;
}

void Application::showError(const QString &message)
{
    QMessageBox box(QMessageBox::Critical, title(), errorBoxText(message), QMessageBox::Ok,
                    activeWindow());
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

// The last resort: every command is run through runCommand (command.h), so
// nothing should arrive here; what does has already unwound through Qt.
bool Application::notify(QObject *receiver, QEvent *event)
{
    try {
        if (event->type() == QEvent::ToolTip && receiver->isWidgetType()
            && showToolTip(static_cast<QWidget *>(receiver), event))
            return true;
        return QApplication::notify(receiver, event);
    } catch (const Error &e) {
        qWarning("An error escaped its command: %s", qPrintable(e.message()));
        if (event->type() == QEvent::Close)
            event->ignore();   // a close query that failed keeps the window
        showError(e.message());
    } catch (const std::exception &e) {
        qWarning("An error escaped its command: %s", e.what());
        if (event->type() == QEvent::Close)
            event->ignore();
        showError(QString::fromLocal8Bit(e.what()));
    }
    return false;
}

// Shows a control's own tooltip for the fixed time; Qt's own time grows with
// the length of the text.
bool Application::showToolTip(QWidget *widget, QEvent *event)
{
    if (widget->toolTip().isEmpty())
        return false;
    auto *help = static_cast<QHelpEvent *>(event);
    QToolTip::showText(help->globalPos(), widget->toolTip(), widget, widget->rect(),
                       ToolTipHideDelay);
    return true;
}

} // namespace platform
