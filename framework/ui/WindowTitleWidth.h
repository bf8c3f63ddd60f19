#pragma once
// How wide a window must be for a window manager to show its title whole.
//
// The title bar is the window manager's: it draws the title in a font of its
// own choice (an active window's title often bold) beside the window's icon
// and buttons, and Qt's X11 platform hands it the title followed by " — " and
// the application's display name. A window as wide as its title in the
// window's own font is narrower than that, and the title is cut.

#include <QString>

// The outer width a window needs for title: the title as the window manager
// gets it, in the desktop's title font at its boldest, and room for the
// window's icon and buttons.
int WindowTitleWidth(const QString& title);
