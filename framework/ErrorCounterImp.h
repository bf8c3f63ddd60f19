#pragma once
// The error counter as the interface factory hands it out: reference-counted,
// so it dies with the last reference of its holders.

#include "framework/CountedComponent.h"
#include "framework/ErrorCounter.h"
#include "framework/InterfaceFactoryInt.h"

class TErrorCounterImp : public TCountedComponent<TErrorCounter> {
  BV_CLASS(TErrorCounterImp, TErrorCounter)
};

// Makes a new TErrorCounterImp on every call.
class TIErrorCounterCreator : public TInterfaceImp, public ICreator {
  BV_CLASS(TIErrorCounterCreator, TInterfaceImp)
  BV_INTERFACES(TInterfaceImp, ICreator)
public:
  IPtr<IInterface> CreateInterface() override;
};
