#pragma once
// The plug-ins among which the user chooses what a double-click (or Enter)
// on an object of the catalog does. Each acts on the main application's
// current focus or selection.

#include "framework/InterfacedPlugin.h"

class TDoubleClickPlugin : public TInterfacedPlugin {
  BV_CLASS(TDoubleClickPlugin, TInterfacedPlugin)
public:
  virtual void Execute() = 0;
};
