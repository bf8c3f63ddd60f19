#pragma once
// Looks at the X screen from outside the program's own event loop: a
// connection of its own to the X server, usable from any thread, so a test
// sees what the user sees even while the main thread is busy.

#include <QRect>
#include <QRgb>

#include <memory>

class TOutsideScreenGrab {
public:
  // Connects to the display of $DISPLAY; Connected() tells whether it did.
  TOutsideScreenGrab();
  ~TOutsideScreenGrab();
  TOutsideScreenGrab(const TOutsideScreenGrab&) = delete;
  TOutsideScreenGrab& operator=(const TOutsideScreenGrab&) = delete;

  bool Connected() const;
  // Pixels of the area of the screen within 16 of the colour in each
  // channel; -1 when the area cannot be read.
  int CountNear(const QRect& area, QRgb colour);

private:
  struct State;
  std::unique_ptr<State> FState;
};
