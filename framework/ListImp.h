#pragma once
// Reference-counted pointer lists.
//
// TInterfacedList carries its own reference count with the rules of
// TInterfaceImp: 1 while the constructors run, 0 once NewObject has finished;
// the last Release frees the list; freeing it while references remain raises
// "Interface wird noch referenziert! <count> <class>" and leaves it alive.

#include "framework/vcl/Interface.h"
#include "framework/vcl/List.h"

#include <cstdint>

class TInterfacedList : public TList, public IInterface {
  BV_CLASS(TInterfacedList, TList)
public:
  TInterfacedList() = default;

  HRESULT QueryInterface(const TGUID& iid, void** obj) override;
  std::int32_t AddRef() override;
  std::int32_t Release() override;
  std::int32_t GetRefCount() const;
  IInterface* AsIInterface() { return static_cast<IInterface*>(this); }

  void AfterConstruction() override;
  // Checks the count first, then clears the list (through Notify).
  void BeforeDestruction() override;

protected:
  std::int32_t FRefCount = 1;
};

// A list whose items know an order.
class TInterfacedListEx : public TInterfacedList {
  BV_CLASS(TInterfacedListEx, TInterfacedList)
public:
  // <0, 0 or >0 for the items at index1 and index2.
  virtual int CompareItems(int index1, int index2) = 0;
};
