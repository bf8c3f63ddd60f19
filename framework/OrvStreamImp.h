#pragma once
// The container stream as the interface factory hands it out: reference-counted.

#include "framework/InterfaceFactoryInt.h"
#include "framework/OrvStreamWinTypes.h"

class TOrvStreamImp : public TOrvStream {
  BV_CLASS(TOrvStreamImp, TOrvStream)
public:
  using TOrvStream::TOrvStream;
  bool DefaultReferenceCounted() override { return true; }
};

// Makes a TOrvStreamImp without a stream (mode 0); InitFromInterface follows.
class TIOrvStreamCreator : public TInterfaceImp, public ICreator {
  BV_CLASS(TIOrvStreamCreator, TInterfaceImp)
  BV_INTERFACES(TInterfaceImp, ICreator)
public:
  IPtr<IInterface> CreateInterface() override;
};
