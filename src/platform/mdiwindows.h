// What the frame does with the document windows of a QMdiArea: the window
// list of its Window menu, where a new window goes, and the arrangements.
#pragma once

class QMdiArea;
class QMdiSubWindow;
class QMenu;

namespace platform {

// The client area's own settings: scroll bars while a window lies partly
// outside it, so that every part of every window can be reached.
void setUpClientArea(QMdiArea *area);

// Keeps the entries below `menu`'s own commands listing the sub-windows of
// `area`, titled with their captions, a check mark beside the active one
// alone; choosing an entry activates that window.
void attachWindowList(QMenu *menu, QMdiArea *area);

// Sizes and places a window just added to `area`: three quarters of the
// area's size, one caption height down and right of the window created
// before it, or at the top-left corner where it would not fit in the area
// there (and for the first one).
void placeNewSubWindow(QMdiArea *area, QMdiSubWindow *window);

// Tiles the sub-windows one above another, each as wide as the area, sharing
// its height in creation order. Minimised windows keep their place along the
// bottom edge, and the row they take is left free.
void tileHorizontally(QMdiArea *area);

// Cascades the sub-windows that are not minimised: each two thirds of the
// area's width and height, the first at the top-left corner, every next one
// a caption height down and right of the one before, back at the corner
// where it would leave the area. They go in their stacking order, so the
// active window ends up in front; minimised windows keep their place.
void cascade(QMdiArea *area);

// Lines the minimised sub-windows up along the bottom edge of the area, left
// to right in creation order.
void arrangeIcons(QMdiArea *area);

} // namespace platform
