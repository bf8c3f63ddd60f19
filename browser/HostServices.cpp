#include "browser/HostServices.h"

#include "framework/ChangeNotifierImp.h"
#include "framework/GUIDListImp.h"
#include "framework/ModuleResources.h"
#include "framework/OrvStreamImp.h"
#include "framework/StreamImp.h"
#include "framework/InterfaceFactoryTools.h"

namespace {
template <class TCreator>
void RegisterCreator(IInterfaceFactory* factory, const TGUID& iid) {
  IPtr<ICreator> creator(NewObject<TCreator>());
  factory->RegisterCreator(iid, creator.get(), HInstance());
}
}  // namespace

void InitializeHostServices() {
  IPtr<IInterfaceFactory> factory = GetInterfaceFactory();
  if (!factory) return;
  RegisterModuleResourcePrefix(HInstance(), "brisvue");
  RegisterCreator<TIMemoryStreamCreator>(factory.get(), IIDOf<IMemoryStream>());
  RegisterCreator<TIResourceStreamCreator>(factory.get(), IIDOf<IResourceStream>());
  RegisterCreator<TIOrvStreamCreator>(factory.get(), IIDOf<IOrvStream>());
  RegisterCreator<TIChangeNotifierCreator>(factory.get(), IIDOf<IChangeNotifier>());
  RegisterCreator<TIGUIDListCreator>(factory.get(), IIDOf<IGUIDList>());
}

void FinalizeHostServices() {
  IPtr<IInterfaceFactory> factory = GetInterfaceFactory();
  if (!factory) return;
  for (const TGUID& iid : {IIDOf<IGUIDList>(), IIDOf<IChangeNotifier>(), IIDOf<IOrvStream>(), IIDOf<IResourceStream>(),
                          IIDOf<IMemoryStream>()})
    factory->UnregisterInterface(iid);
  UnregisterModuleResourcePrefix(HInstance());
}
