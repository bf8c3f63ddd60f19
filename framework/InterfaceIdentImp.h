#pragma once
// The identity of a kind of stored interface object: its GUID paired with the
// creator that makes an empty object of the kind. Units register one per kind
// as a singleton of the plug-in factory under IInterfaceIdent, so that
// ReadInterface (OrvStreamTools.h) can make a stored object again.

#include "framework/InterfaceFactoryInt.h"
#include "framework/InterfaceImp.h"
#include "framework/OrvStreamTools.h"

class TInterfaceIdent : public TInterfaceImp, public IInterfaceIdent, public ICreator {
  BV_CLASS(TInterfaceIdent, TInterfaceImp)
  BV_INTERFACES(TInterfaceImp, IInterfaceIdent, ICreator)
public:
  TInterfaceIdent(const TGUID& ident, ICreator* creator) : FIdent(ident), FCreator(creator) {}

  TGUID GetIdent() override { return FIdent; }
  // A new object from the held creator; nil without one.
  IPtr<IInterface> CreateInterface() override { return FCreator ? FCreator->CreateInterface() : nullptr; }

private:
  TGUID FIdent;
  IPtr<ICreator> FCreator;
};
