#pragma once
// The progress as the interface factory hands it out: reference-counted, so it
// dies with the last reference of its holders.

#include "framework/CountedComponent.h"
#include "framework/InterfaceFactoryInt.h"
#include "framework/ProgressUnit.h"

class TProgressImp : public TCountedComponent<TProgress> {
  BV_CLASS(TProgressImp, TProgress)
};

// Makes a new TProgressImp on every call.
class TIProgressCreator : public TInterfaceImp, public ICreator {
  BV_CLASS(TIProgressCreator, TInterfaceImp)
  BV_INTERFACES(TInterfaceImp, ICreator)
public:
  IPtr<IInterface> CreateInterface() override;
};
