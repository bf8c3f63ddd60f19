#pragma once
// The integer list behind IIntegerList.

#include "browser/services/IntegerListInt.h"
#include "framework/InterfaceImp.h"
#include "framework/vcl/List.h"
#include "framework/vcl/OwnedObject.h"

// Keeps the values themselves in a pointer list, so index errors are the
// pointer list's EListError.
class TInterfacedIntegerList : public TInterfaceImp, public IIntegerList {
  BV_CLASS(TInterfacedIntegerList, TInterfaceImp)
  BV_INTERFACES(TInterfaceImp, IIntegerList)
public:
  TInterfacedIntegerList();

  int Add(std::int32_t value) override;
  void Insert(int index, std::int32_t value) override;
  int IndexOf(std::int32_t value) override;
  std::int32_t GetItem(int index) override;
  void SetItem(int index, std::int32_t value) override;
  // A zero step raises EListError: it would never reach the end. With from
  // above to nothing is added, as no value of the run lies at or below to.
  void AddRange(std::int32_t from, std::int32_t to, std::int32_t step) override;
  int GetCount() override;
  void Clear() override;
  void Delete(int index) override;
  int Remove(std::int32_t value) override;
  void Clone(IPtr<IIntegerList>& list) override;
  void Assign(IIntegerList* source) override;
  void Sort() override;
  std::int32_t GetAverage() override;

private:
  TOwnedObject<TList> FList;
};
