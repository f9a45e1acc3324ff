#include "platform/desktop.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QSettings>
#include <QTranslator>

namespace platform {

bool loadPlatformTranslations(QCoreApplication &app)
{
    auto *translator = new QTranslator(&app);
    // Only Qt's base catalogue: its dialogs, message boxes and the window
    // menus of the document windows. Texts of the program's own are no
    // translatable strings, so none of them can change.
    if (!translator->load(QLocale::system(), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    app.installTranslator(translator);
    return true;
}

void keepNoSettings()
{
    // A path below a device that is no folder: opening or creating a settings
    // file there fails for everyone, root included, so settings read nothing
    // and write nothing.
    const QString nowhere = QStringLiteral("/dev/null");
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, nowhere);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, nowhere);
}

} // namespace platform
