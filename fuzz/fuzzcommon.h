// Set-up shared by the fuzz targets: the engine needs a QGuiApplication (fonts,
// images), made once on the offscreen platform.
#pragma once

#include <QGuiApplication>
#include <cstdlib>

namespace fuzz {

inline void startApplication()
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "fuzz";
    static char *argv[] = {name, nullptr};
    static QGuiApplication app(argc, argv);
}

} // namespace fuzz
