// The program's start-up, in its order: Qt's settings kept from disk and
// Qt's translations loaded for its dialogs, the application's title and icon,
// the frame window, the About window (made hidden), and the question asked
// when the desktop session ends. The frame is left for the caller to show.
#pragma once

namespace platform {
class Application;
}

void CreateForms(platform::Application &app);
