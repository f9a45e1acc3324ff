// What the frame's Window menu does with the document windows of a QMdiArea.
#pragma once

class QMdiArea;
class QMenu;

namespace platform {

// Keeps the entries below `menu`'s own commands listing the sub-windows of
// `area`, titled with their captions, the active one checked; choosing an
// entry activates that window.
void attachWindowList(QMenu *menu, QMdiArea *area);

// Lines the minimised sub-windows up along the bottom edge of the area, left
// to right in creation order.
void arrangeIcons(QMdiArea *area);

} // namespace platform
