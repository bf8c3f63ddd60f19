#pragma once
// The common part of the metadata creators registered in the plug-in factory
// under IMetaDataCreator: each also answers ICreator (a new creator of its own
// class, through the class's virtual constructor) and IInterfaceIdent (the
// GUID of its main container kind).

#include "framework/InterfaceFactoryInt.h"
#include "framework/InterfaceImp.h"
#include "framework/OrvStreamTools.h"
#include "pictures/MetaDataInt.h"

class TMetaDataCreator : public TInterfaceImp, public IInterfaceIdent, public IMetaDataCreator, public ICreator {
  BV_CLASS(TMetaDataCreator, TInterfaceImp)
  BV_INTERFACES(TInterfaceImp, IInterfaceIdent, IMetaDataCreator, ICreator)
public:
  IPtr<IInterface> CreateInterface() override {
    return Query<IInterface>(static_cast<TMetaDataCreator*>(ClassType()->Create()));
  }
};
