#include "framework/ObjectInterface.h"

#include "framework/InterfaceImp.h"
#include "framework/InterfacedPlugin.h"
#include "framework/ObjectListEvent.h"

IInterface* GetObjectIInterface(TObject* object) {
  if (object == nullptr) return nullptr;
  // A class that implements several interfaces holds several IInterface
  // bases, so the cast to IInterface alone fails for it; the counted base
  // classes name their identity.
  if (auto* single = dynamic_cast<IInterface*>(object)) return single;
  if (auto* imp = dynamic_cast<TInterfaceImp*>(object)) return imp->AsIInterface();
  if (auto* plugin = dynamic_cast<TInterfacedPlugin*>(object)) return static_cast<IInterfacedPlugin*>(plugin);
  if (auto* list = dynamic_cast<TObjectListEvent*>(object)) return static_cast<IInterface*>(list);
  return nullptr;
}
