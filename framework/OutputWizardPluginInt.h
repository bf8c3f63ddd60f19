#pragma once
// The entries of the output wizard, as the program's selection dialog and the
// plug-in libraries that offer entries see them. Every entry implements
// IOutputWizardPlugin; a folder of entries also IFolderOutputWizardPlugin, an
// entry that does something when chosen also IRunnableOutputWizardPlugin.
// Entries are registered with the plug-in factory under the GUID of
// IOutputWizardPlugin and made anew each time the dialog fills its list.
//
// The order of the operations is binding: other modules call through it.

#include "framework/Bitmap32Int.h"
#include "framework/GUIDListInt.h"
#include "framework/vcl/Interface.h"

#include <string>

struct IOutputWizardPlugin : IInterface {
  BV_GUID(IOutputWizardPlugin, "{9C6D84FE-03C2-447E-9354-C4F7ABEA7F47}")
  // Shown under the entry's icon.
  virtual std::string GetName() = 0;
  // The folders that show the entry; empty: the top level only.
  virtual IPtr<IGUIDList> GetFolderIDs() = 0;
  // The heading of the entry's group inside a folder; empty: the group without heading.
  virtual std::string GetCategory() = 0;
  virtual std::string GetDescription() = 0;
  // 48 by 48 pixels; empty when the entry has no picture, nil when making it failed.
  virtual IPtr<IBitmap32> GetIcon() = 0;
  // Two entries with the same identifier stand for the same output.
  virtual std::string GetIdentifier() = 0;
};

struct IFolderOutputWizardPlugin : IInterface {
  BV_GUID(IFolderOutputWizardPlugin, "{1AF6F23E-AD39-481E-9026-AF05C835DBB3}")
  // The folder this entry opens: entries that list it are shown inside.
  virtual TGUID GetFolderID() = 0;
};

struct IRunnableOutputWizardPlugin : IInterface {
  BV_GUID(IRunnableOutputWizardPlugin, "{84EFCC8D-C6F9-43C0-A737-EFB7B1BEA221}")
  // True closes the selection dialog with OK, False leaves it open.
  virtual bool Run() = 0;
  // The entry runs only on a current slideshow that holds an object.
  virtual bool NeedsSlideShow() = 0;
};

// An entry whose real plug-in is not installed: its icon is faded, and the
// selection hides it when a real entry of the same identifier is registered.
struct IDemoOutputWizardPlugin : IInterface {
  BV_GUID(IDemoOutputWizardPlugin, "{3865EFE5-3C53-46FF-B0AE-E41F5C062FCC}")
};
