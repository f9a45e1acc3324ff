// The program's pictures: the button pictures (":/buttons/NAME.svg"), the
// texture (":/texture.jpg") and the program icon.
#pragma once

#include <QIcon>

#include <functional>

namespace platform {

// Registers the pictures, which live in a static library and so are not
// registered on their own. Cheap to call again.
void ensureResources();

// The program's icon: a white page with a folded corner and lines of text on
// a grey bevelled square, drawn crisply at any size.
QIcon programIcon();

// An icon that `make` makes when it is first drawn or measured, for icons
// that are costly to build and often never shown.
QIcon deferredIcon(std::function<QIcon()> make);

} // namespace platform
