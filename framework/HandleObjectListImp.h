/*
 * Implements the object list on a vector of records that the list owns; the objects they point to
 * are not freed with them.
 */
#pragma once

#include "framework/HandleObjectListInt.h"
#include "framework/InterfaceImp.h"

#include <memory>
#include <vector>

class THandleObjectList : public TInterfaceImp, public IHandleObjectList {
  BV_CLASS(THandleObjectList, TInterfaceImp)
  BV_INTERFACES(TInterfaceImp, IHandleObjectList)
public:
  THandleObjectRecord* Add(TObject* value, TModuleHandle owner) override;
  void Delete(int index) override;
  void Remove(TObject* value) override;
  int IndexOf(TObject* value) override;
  int GetCount() override { return static_cast<int>(FRecords.size()); }
  TObject* GetValue(int index, TModuleHandle owner) override;
  void SetValue(int index, TObject* value, TModuleHandle owner) override;

private:
  THandleObjectRecord& Record(int index);
  /* Allocated one by one so that the pointer Add returns stays valid while the vector grows or
     other records are deleted. */
  std::vector<std::unique_ptr<THandleObjectRecord>> FRecords;
};
