#include "browser/HostServices.h"

#include "framework/ChangeNotifierImp.h"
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
  RegisterCreator<TIChangeNotifierCreator>(factory.get(), IIDOf<IChangeNotifier>());
}

void FinalizeHostServices() {
  IPtr<IInterfaceFactory> factory = GetInterfaceFactory();
  if (!factory) return;
  factory->UnregisterInterface(IIDOf<IChangeNotifier>());
}
