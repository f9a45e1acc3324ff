#include "platform/command.h"

#include "platform/application.h"
#include "platform/error.h"

#include <QDebug>

namespace platform {

namespace {

void show(const QString &message)
{
    if (Application *app = Application::instance())
        app->showError(message);
    else
        qWarning().noquote() << message;
}

} // namespace

bool runCommand(const std::function<void()> &handler)
{
    try {
        handler();
        return true;
    } catch (const Error &e) {
        show(e.message());
    } catch (const std::exception &e) {
        show(QString::fromLocal8Bit(e.what()));
    }
    return false;
}

} // namespace platform
