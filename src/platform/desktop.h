// How the program meets the desktop it runs on: the platform's own dialogs
// (open, save, print, font) speak the user's language, and Qt keeps none of
// its settings files for the program.
#pragma once

class QCoreApplication;

namespace platform {

// Loads Qt's own translations for the system's language, where installed
// (Debian's qt6-translations-l10n), so that the standard dialogs speak it.
// The program's own texts are not translated. True where one was loaded.
bool loadPlatformTranslations(QCoreApplication &app);

// Points Qt's per-user settings at a place where no file can be made: Qt's
// file dialog would otherwise read and write its history, sidebar and last
// folder in ~/.config/QtProject.conf. The dialogs still remember their last
// folder and file while the program runs.
void keepNoSettings();

} // namespace platform
