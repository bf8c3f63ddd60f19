#pragma once
// The module-wide list of singleton objects with the module that made them.
// All modules share the first module's list.

#include "framework/HandleObjectListInt.h"
#include "framework/InterfaceImp.h"

class TObjectPlugins : public TInterfaceImp, public IObjectPlugins {
  BV_CLASS(TObjectPlugins, TInterfaceImp)
  BV_INTERFACES(TInterfaceImp, IObjectPlugins)
public:
  TObjectPlugins();
  IPtr<IHandleObjectList> GetObjectList() override { return FObjectList; }

private:
  IPtr<IHandleObjectList> FObjectList;
};

// Registers a TObjectPlugins as singleton with this module's handle when the
// interface factory has none yet.
void RegisterObjectPluginList();
// The shared object list; nil when none is registered.
IPtr<IHandleObjectList> GetObjectPluginList();
