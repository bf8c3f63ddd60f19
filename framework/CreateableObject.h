#pragma once
// Reference-counted objects whose class reference can make instances, and the
// creator that makes them on demand for the interface factory.

#include "framework/InterfaceFactoryInt.h"
#include "framework/InterfaceImp.h"

class TCreateableObject : public TInterfaceImp {
  BV_CLASS(TCreateableObject, TInterfaceImp)
};

class TCreatorImplement : public TInterfaceImp, public ICreator {
  BV_CLASS(TCreatorImplement, TInterfaceImp)
  BV_INTERFACES(TInterfaceImp, ICreator)
public:
  // Raises EClassError unless objectClass is TCreateableObject or derives from it.
  explicit TCreatorImplement(const TClass* objectClass);
  // A new instance of the class; the caller's reference is the only one.
  IPtr<IInterface> CreateInterface() override;
  const TClass* ObjectClass() const { return FObjectClass; }

private:
  const TClass* FObjectClass;
};

IPtr<ICreator> NewCreatorImplement(const TClass* objectClass);
