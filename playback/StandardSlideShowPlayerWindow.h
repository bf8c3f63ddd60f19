#pragma once

#include "playback/PlayerWindow.h"

// The window of the standard player: the simple control window with the
// storyboard button, the program's logo and the standard player's keys.
class TStandardSlideShowPlayerWindowForm : public TPlayerWindowForm {
public:
  static TPlayerWindowForm* CreateForm() { return new TStandardSlideShowPlayerWindowForm(); }
};
