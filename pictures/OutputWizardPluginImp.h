#pragma once
// The base classes of every output-wizard entry. The program and each plug-in
// library compile their own copy; an entry reaches the program's services
// (the GUID list, the bitmap) only through the interface factory this module
// holds, so the objects it hands out may be of another module.

#include "framework/CreateableObject.h"
#include "framework/OutputWizardPluginInt.h"

class TOutputWizardPluginImp : public TCreateableObject, public IOutputWizardPlugin {
  BV_CLASS(TOutputWizardPluginImp, TCreateableObject)
  BV_INTERFACES(TCreateableObject, IOutputWizardPlugin)
public:
  std::string GetName() override = 0;
  // A new empty list from the interface factory: derived entries add their
  // folders after their parent's.
  IPtr<IGUIDList> GetFolderIDs() override;
  std::string GetCategory() override { return {}; }
  std::string GetDescription() override { return {}; }
  // The PNG resource named after the class, of the module that holds the
  // class; faded when the entry is a demo. Empty when the resource is missing
  // or unreadable; nil when it could not be faded.
  IPtr<IBitmap32> GetIcon() override;
  std::string GetIdentifier() override { return ClassName(); }
};

class TFolderOutputWizardPluginImp : public TOutputWizardPluginImp, public IFolderOutputWizardPlugin {
  BV_CLASS(TFolderOutputWizardPluginImp, TOutputWizardPluginImp)
  BV_INTERFACES(TOutputWizardPluginImp, IFolderOutputWizardPlugin)
public:
  TGUID GetFolderID() override = 0;
};

class TRunnableOutputWizardPluginImp : public TOutputWizardPluginImp, public IRunnableOutputWizardPlugin {
  BV_CLASS(TRunnableOutputWizardPluginImp, TOutputWizardPluginImp)
  BV_INTERFACES(TOutputWizardPluginImp, IRunnableOutputWizardPlugin)
public:
  bool NeedsSlideShow() override { return false; }
  bool Run() override = 0;
};

// The fade of a demo entry's icon: master alpha 200, every pixel at
// saturation 50. Works on the bitmap's interface alone, since the bitmap may
// be another module's object.
void FadeDemoOutputWizardIcon(IBitmap32* icon);
