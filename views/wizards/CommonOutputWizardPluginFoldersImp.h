#pragma once
// The program's eight folders of the output wizard. Each is registered with
// the plug-in factory; the selection shows only those some entry lists.

#include "pictures/OutputWizardPluginImp.h"

#include <string>

#define BV_COMMON_OUTPUT_WIZARD_FOLDER(Cls)         \
  class Cls : public TFolderOutputWizardPluginImp { \
    BV_CLASS(Cls, TFolderOutputWizardPluginImp)     \
  public:                                           \
    std::string GetName() override;                 \
    std::string GetDescription() override;          \
    TGUID GetFolderID() override;                   \
  };

BV_COMMON_OUTPUT_WIZARD_FOLDER(TCdDvdFolderOutputWizardPlugin)
BV_COMMON_OUTPUT_WIZARD_FOLDER(TWebFolderOutputWizardPlugin)
BV_COMMON_OUTPUT_WIZARD_FOLDER(TPdfFolderOutputWizardPlugin)
BV_COMMON_OUTPUT_WIZARD_FOLDER(TPrintFolderOutputWizardPlugin)
BV_COMMON_OUTPUT_WIZARD_FOLDER(TPcExeFolderOutputWizardPlugin)
BV_COMMON_OUTPUT_WIZARD_FOLDER(TSinglePicFolderOutputWizardPlugin)
BV_COMMON_OUTPUT_WIZARD_FOLDER(TScreenSaverFolderOutputWizardPlugin)
BV_COMMON_OUTPUT_WIZARD_FOLDER(TMobileDeviceFolderOutputWizardPlugin)

#undef BV_COMMON_OUTPUT_WIZARD_FOLDER

// Registers the eight folders with the plug-in factory, in the order above,
// tagged with the program's module.
void RegisterCommonOutputWizardPluginFolders();
// Registers them once the factories exist (the after-initialization list).
void InitializeCommonOutputWizardPluginFolders();
