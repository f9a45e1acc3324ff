#include "platform/resources.h"

// Outside any namespace, as Q_INIT_RESOURCE requires.
static void registerPelinorResources()
{
    Q_INIT_RESOURCE(pelinor);
}

namespace platform {

void ensureResources()
{
    static const bool registered = (registerPelinorResources(), true);
    Q_UNUSED(registered);
}

QIcon programIcon()
{
    ensureResources();
    QIcon icon(QStringLiteral(":/pelinor.svg"));
    icon.addFile(QStringLiteral(":/pelinor-32.png"), QSize(32, 32));
    return icon;
}

} // namespace platform
