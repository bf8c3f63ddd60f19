#pragma once
// The player's info dialog: the player windows hand it the show being played
// and run it modally. Nothing in this program provides one; GetInfoDialog
// (SetApplication.h) then answers nil and the players go without.

#include "framework/vcl/Interface.h"

class TObject;

struct IInfoDialog : IInterface {
  BV_GUID(IInfoDialog, "{90765EAD-F545-4B30-9D1C-68D06D44BB7D}")
  // The show the dialog tells about (a TSlideShow); not owned, kept only until Execute returns.
  virtual void SetSlideShow(TObject* show) = 0;
  // Shows the dialog modally.
  virtual void Execute() = 0;
};
