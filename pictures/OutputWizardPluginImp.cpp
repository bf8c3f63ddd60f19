#include "pictures/OutputWizardPluginImp.h"

#include "framework/InterfaceFactoryTools.h"
#include "pictures/BitmapTools.h"

IPtr<IGUIDList> TOutputWizardPluginImp::GetFolderIDs() { return CreateInterfaceAs<IGUIDList>(); }

IPtr<IBitmap32> TOutputWizardPluginImp::GetIcon() {
  IPtr<IBitmap32> result = CreateInterfaceAs<IBitmap32>();
  try {
    // The class's metaclass object lives in the module that compiled the class.
    const TModuleHandle module = ModuleHandleOfAddress(ClassType());
    // A missing or unreadable picture leaves the bitmap empty, which the
    // selection draws as a cross.
    result->LoadFromResource(module, ClassName(), "PNG");
    if (Supports<IDemoOutputWizardPlugin>(static_cast<IOutputWizardPlugin*>(this))) FadeDemoOutputWizardIcon(result.get());
  } catch (...) {
    result = nullptr;
  }
  return result;
}

void FadeDemoOutputWizardIcon(IBitmap32* icon) {
  icon->SetMasterAlpha(200);
  if (icon->Empty()) return;
  const std::size_t count = static_cast<std::size_t>(icon->GetWidth()) * static_cast<std::size_t>(icon->GetHeight());
  ChangeColor32Saturation(std::span(icon->GetBits(), count), 50, true);
}
