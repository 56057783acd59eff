// A small dialog sized by its input alone can be narrower than its title: the window manager
// then cuts the title in the middle ("Specify... Service"). The title bar is drawn by the
// window manager, not by Qt, so its font and buttons are not known here; the width asked for
// is a generous estimate of the common ones: the title in a bold font a quarter larger than the
// dialog's, beside room for an icon and four buttons.
//
// GUI thread only.
#pragma once

class QWidget;

namespace orvane {

// The width window needs for a title bar that shows its whole windowTitle().
int widthForWholeTitle(const QWidget& window);

// Makes window's minimum width at least widthForWholeTitle (it never shrinks it); call it once
// the title is set.
void keepTitleWhole(QWidget& window);

}  // namespace orvane
