#pragma once
// The library's demo entries of the output wizard: four folders, one for each
// of the maker's plug-in lines, and ten entries for outputs those plug-ins
// make. Chosen, a demo entry tells the user the plug-in is missing and opens
// the maker's plug-in page; an installed plug-in registers an entry of the
// same identifier, which hides the demo.

#include "pictures/OutputWizardPluginImp.h"

#include <string>

class TDemoFolderOutputWizardPlugin : public TFolderOutputWizardPluginImp, public IDemoOutputWizardPlugin {
  BV_CLASS(TDemoFolderOutputWizardPlugin, TFolderOutputWizardPluginImp)
  BV_INTERFACES(TFolderOutputWizardPluginImp, IDemoOutputWizardPlugin)
};

class TKeepsyFolderOutputWizardPlugin : public TDemoFolderOutputWizardPlugin {
  BV_CLASS(TKeepsyFolderOutputWizardPlugin, TDemoFolderOutputWizardPlugin)
public:
  std::string GetName() override;
  std::string GetCategory() override;
  std::string GetDescription() override;
  TGUID GetFolderID() override;
};

class TTessaryFolderOutputWizardPlugin : public TDemoFolderOutputWizardPlugin {
  BV_CLASS(TTessaryFolderOutputWizardPlugin, TDemoFolderOutputWizardPlugin)
public:
  std::string GetName() override;
  std::string GetCategory() override;
  std::string GetDescription() override;
  TGUID GetFolderID() override;
};

class TStrevaFolderOutputWizardPlugin : public TDemoFolderOutputWizardPlugin {
  BV_CLASS(TStrevaFolderOutputWizardPlugin, TDemoFolderOutputWizardPlugin)
public:
  std::string GetName() override;
  std::string GetCategory() override;
  std::string GetDescription() override;
  TGUID GetFolderID() override;
};

class TRavelleFolderOutputWizardPlugin : public TDemoFolderOutputWizardPlugin {
  BV_CLASS(TRavelleFolderOutputWizardPlugin, TDemoFolderOutputWizardPlugin)
public:
  std::string GetName() override;
  std::string GetCategory() override;
  std::string GetDescription() override;
  TGUID GetFolderID() override;
};

class TDemoRunnableOutputWizardPlugin : public TRunnableOutputWizardPluginImp, public IDemoOutputWizardPlugin {
  BV_CLASS(TDemoRunnableOutputWizardPlugin, TRunnableOutputWizardPluginImp)
  BV_INTERFACES(TRunnableOutputWizardPluginImp, IDemoOutputWizardPlugin)
public:
  bool NeedsSlideShow() override { return false; }
  // The note (unless the user silenced it), then the maker's plug-in page;
  // False, so the selection stays open.
  bool Run() override;
};

// The four plug-in lines; not registered themselves.
class TKeepsyOutputWizardPlugin : public TDemoRunnableOutputWizardPlugin {
  BV_CLASS(TKeepsyOutputWizardPlugin, TDemoRunnableOutputWizardPlugin)
public:
  IPtr<IGUIDList> GetFolderIDs() override;
};

class TTessaryOutputWizardPlugin : public TDemoRunnableOutputWizardPlugin {
  BV_CLASS(TTessaryOutputWizardPlugin, TDemoRunnableOutputWizardPlugin)
public:
  IPtr<IGUIDList> GetFolderIDs() override;
};

class TStrevaOutputWizardPlugin : public TDemoRunnableOutputWizardPlugin {
  BV_CLASS(TStrevaOutputWizardPlugin, TDemoRunnableOutputWizardPlugin)
public:
  IPtr<IGUIDList> GetFolderIDs() override;
};

class TRavelleOutputWizardPlugin : public TDemoRunnableOutputWizardPlugin {
  BV_CLASS(TRavelleOutputWizardPlugin, TDemoRunnableOutputWizardPlugin)
public:
  IPtr<IGUIDList> GetFolderIDs() override;
};

#define BV_DEMO_OUTPUT_WIZARD_PLUGIN(Cls, Parent) \
  class Cls : public Parent {                     \
    BV_CLASS(Cls, Parent)                         \
  public:                                         \
    std::string GetName() override;               \
    std::string GetDescription() override;        \
    IPtr<IGUIDList> GetFolderIDs() override;      \
  };

BV_DEMO_OUTPUT_WIZARD_PLUGIN(TPdfKeepsyOutputWizardPlugin, TKeepsyOutputWizardPlugin)
BV_DEMO_OUTPUT_WIZARD_PLUGIN(TExeKeepsyOutputWizardPlugin, TKeepsyOutputWizardPlugin)
BV_DEMO_OUTPUT_WIZARD_PLUGIN(TPrintKeepsyOutputWizardPlugin, TKeepsyOutputWizardPlugin)
BV_DEMO_OUTPUT_WIZARD_PLUGIN(TSinglePicKeepsyOutputWizardPlugin, TKeepsyOutputWizardPlugin)
BV_DEMO_OUTPUT_WIZARD_PLUGIN(TPdfTessaryOutputWizardPlugin, TTessaryOutputWizardPlugin)
BV_DEMO_OUTPUT_WIZARD_PLUGIN(TExeTessaryOutputWizardPlugin, TTessaryOutputWizardPlugin)
BV_DEMO_OUTPUT_WIZARD_PLUGIN(TPrintTessaryOutputWizardPlugin, TTessaryOutputWizardPlugin)
BV_DEMO_OUTPUT_WIZARD_PLUGIN(TSinglePicTessaryOutputWizardPlugin, TTessaryOutputWizardPlugin)
BV_DEMO_OUTPUT_WIZARD_PLUGIN(TWebGalleryOutputWizardPlugin, TStrevaOutputWizardPlugin)
BV_DEMO_OUTPUT_WIZARD_PLUGIN(TScreenSaverOutputWizardPlugin, TRavelleOutputWizardPlugin)

#undef BV_DEMO_OUTPUT_WIZARD_PLUGIN

// Registers the fourteen entries with the program's plug-in factory, tagged
// with this library; does nothing unless both factories are set.
void RegisterDemoOutputWizardPlugins();

// Queues the registration in the after-initialization list.
void InitializeVitrineOutputWizardPlugins();

// The address of the maker's plug-in page for a product folder name.
std::string VitrinePluginPageAddress(const std::string& homepageHost, const std::string& productFolderName);
