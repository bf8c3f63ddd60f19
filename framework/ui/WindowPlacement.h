#pragma once
// The one rule by which every window placement the program stores comes back
// onto whatever screen it meets: the main window (normal and maximised), the
// floating views of a layout and the dialogs that remember where they were.
// A placement another screen stored is fitted into this screen's available
// area; a maximised one comes back maximised, its normal geometry fitted for
// when it is made normal again.
//
// Main thread only.

#include <QByteArray>
#include <QMargins>
#include <QRect>
#include <QSize>

class QScreen;
class QWidget;

// A placement in the layout QWidget::saveGeometry writes (versions 1 to 3).
struct TStoredWindowPlacement {
  QRect Frame;   // the window with its frame
  QRect Normal;  // the client area when the window is normal
  QRect Client;  // the client area as it was (version 3; else Normal)
  int ScreenNumber = 0;
  bool Maximized = false;
  bool FullScreen = false;
  int ScreenWidth = 0;  // the width of the screen it was stored on (0: unknown)

  // The frame's margins round the client area as stored.
  QMargins FrameMargins() const;
};

// The margins of frame round client; none on a side where the frame does not
// reach round it (no window manager framed the window).
QMargins FrameMarginsBetween(const QRect& frame, const QRect& client);

// Reads a stored placement; false when it is not one or does not read back
// whole (restoreGeometry takes zeros for what is missing: a 1 x 1 window).
bool ReadStoredWindowPlacement(const QByteArray& stored, TStoredWindowPlacement& placement);

// Where a window whose client area (and frame round it) was stored comes
// back on the available area: at the stored client area, cut to the area
// where its frame would be larger, and moved only as far as its frame would
// leave the area, its top and left edge (the title bar, the window menu)
// winning over the others.
QRect FitPlacementIntoArea(const QRect& client, const QMargins& frame, const QRect& available);

// Whether a rectangle could have been on some screen at all: X places every
// screen at non-negative coordinates below 32768, so a window wholly left of
// or above the origin, or beyond that range, was stored damaged. Any other
// one, also off today's screens, is fitted onto one.
bool PlacementCouldBeOnAScreen(const QRect& frame);

// The screen a stored frame comes back on: the one holding most of it; else
// the one of the stored number; else the primary screen. Null without any.
QScreen* ScreenForPlacement(const QRect& frame, int screenNumber = -1);

// The frame round a window's client area as the window manager has it now;
// none before it framed the window.
QMargins WindowFrameMargins(const QWidget* window);
// The frame round the window's client area when it is known; else a title
// bar of the style's height (a window manager that started after the
// program, or none, leaves the frame unknown).
QMargins AssumedFrameMargins(const QWidget* window);
// The frame as WindowFrameMargins for a window that is normal; none for a maximised or full-screen
// one, whose frame is not the one it has when normal.
QMargins CurrentFrameMargins(const QWidget* window);

// The client area the stored placement's normal geometry comes back at on
// today's screens: fitted with the larger of the stored frame and the frame
// the window has now. Empty when no screen exists.
QRect FittedNormalGeometry(const TStoredWindowPlacement& placement, const QMargins& currentFrame);

// Fits the window once more, as above, whenever the window manager's frame
// round the normal window becomes known or grows (a frame not known when its
// placement was applied may reach off the area), and each time the window
// leaves its maximised or full-screen state, once the window manager has
// given its normal geometry back: frame and client within the area.
void FitIntoAreaWhenFramed(QWidget* window);

// Applies a stored placement to a window through the fitting rule: the
// normal geometry fitted, then maximised or full screen when it was so.
// Refused (false, the window left as it is) when the placement is damaged,
// could not have been on a screen, or would leave the window smaller than
// minimum. The window is fitted again once its frame is known.
bool RestoreWindowPlacement(QWidget* window, const QByteArray& stored, const QSize& minimum);
