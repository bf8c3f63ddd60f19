#pragma once
// The help service of the interface factory: hands each request to the
// main-application facade, whose help ends in the main window's help
// display.

#include "framework/InterfaceImp.h"
#include "views/MainApplicationInterfaces.h"

class TApplicationHelpBrisvue : public TInterfaceImp, public IApplicationHelp {
  BV_CLASS(TApplicationHelpBrisvue, TInterfaceImp)
  BV_INTERFACES(TInterfaceImp, IApplicationHelp)
public:
  // Both raise the factory's error when no IMainApplication is registered
  // and do nothing when the facade offers no help.
  void ShowHelp(std::int32_t helpContext, const std::string& keyword) override;
  void ShowHelpFile(const std::string& keyword, const std::string& helpFile) override;
};
