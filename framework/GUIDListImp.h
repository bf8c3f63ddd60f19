#pragma once
// The GUID list behind IGUIDList, its creator for the interface factory, and
// new GUIDs.

#include "framework/GUIDListInt.h"
#include "framework/InterfaceFactoryInt.h"
#include "framework/InterfaceImp.h"
#include "framework/ListImp.h"

// Each item is the list's own copy of a GUID. Add and Insert follow the
// duplicates policy (dupAccept after construction): dupIgnore keeps the item
// there (Add answers its index, Insert does nothing), dupError raises
// EListError "Duplikate in Liste nicht erlaubt" and adds nothing.
// Out-of-range indexes raise EListError.
class TGUIDList : public TInterfacedListEx, public IGUIDList {
  BV_CLASS(TGUIDList, TInterfacedListEx)
  BV_INTERFACES(TInterfacedListEx, IGUIDList)
public:
  TGUIDList() = default;
  ~TGUIDList() override;

  void Clear() override { TInterfacedListEx::Clear(); }
  int Add(const TGUID& guid) override;
  void Delete(int index) override { TInterfacedListEx::Delete(index); }
  int IndexOf(const TGUID& guid) override;
  void Insert(int index, const TGUID& guid) override;
  int GetCount() override { return TInterfacedListEx::GetCount(); }
  TDuplicates GetDuplicates() override { return FDuplicates; }
  void SetDuplicates(TDuplicates duplicates) override { FDuplicates = duplicates; }
  void GetItem(int index, TGUID& guid) override;
  void SetItem(int index, const TGUID& guid) override;

  // Orders by the GUIDs' fields (D1, D2, D3, then the bytes of D4).
  int CompareItems(int index1, int index2) override;

protected:
  void Notify(void* item, TListNotification action) override;

private:
  const TGUID& ItemAt(int index);
  // Under dupIgnore the index of an equal item, which stays instead of the
  // new one; raises under dupError when there is one; else -1.
  int KeptEqualItem(const TGUID& guid);

  TDuplicates FDuplicates = dupAccept;
};

// Makes a new, empty TGUIDList for each request.
class TIGUIDListCreator : public TInterfaceImp, public ICreator {
  BV_CLASS(TIGUIDListCreator, TInterfaceImp)
  BV_INTERFACES(TInterfaceImp, ICreator)
public:
  IPtr<IInterface> CreateInterface() override;
};

// A new random GUID (version 4, RFC 4122 variant) from the system's secure
// random source.
TGUID GenerateGUID();
