#pragma once
// A command that a plug-in library offers for the main window's menus. The
// library registers its items with the plug-in factory; the main window
// makes one action per item, places it after the anchor the item names and
// keeps the action's caption, hint and states in step with the item.
//
// Main thread only. The program releases every item before the library is
// unloaded.

#include "framework/Bitmap32Int.h"
#include "framework/ChangeNotifierInt.h"
#include "framework/vcl/Interface.h"

#include <string>

class QWidget;

struct IMenuItem : IInterface {
  BV_GUID(IMenuItem, "{8F137366-90C0-49C9-8272-459AF2065258}")
  // The item's picture; nil when it has none. Read once when the item is
  // bound to an action.
  virtual IPtr<IBitmap32> GetPicture() = 0;
  // The caption of the anchor after which the item goes, e.g. "FileAnchor".
  virtual std::string GetAnchorName() = 0;
  virtual std::string GetHint() = 0;
  // "&" marks the mnemonic.
  virtual std::string GetCaption() = 0;
  virtual bool GetEnabled() = 0;
  virtual bool GetVisible() = 0;
  // Runs the command; parentWindow (may be nil) is the window to own any
  // dialog the command shows.
  virtual void Execute(QWidget* parentWindow) = 0;
  // The item notifies it whenever its caption, hint or states change; nil
  // when they never change.
  virtual IPtr<IChangeNotifier> GetChangeNotifier() = 0;
};
