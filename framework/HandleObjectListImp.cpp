/*
 * Manages pairs of an object and its owner module. Access by index goes through the range check in
 * Record, while searches compare object pointers and stop at the first hit.
 */
#include "framework/HandleObjectListImp.h"

#include "framework/vcl/InterfaceList.h"

THandleObjectRecord& THandleObjectList::Record(int index) {
  if (index < 0 || index >= GetCount())
    throw EListError("Listenindex überschreitet das Maximum (" + std::to_string(index) + ")");
  return *FRecords[index];
}

THandleObjectRecord* THandleObjectList::Add(TObject* value, TModuleHandle owner) {
  FRecords.push_back(std::make_unique<THandleObjectRecord>(THandleObjectRecord{value, owner}));
  return FRecords.back().get();
}

void THandleObjectList::Delete(int index) {
  // Called just for its range check, since erasing at a bad index is undefined behaviour.
  Record(index);
  FRecords.erase(FRecords.begin() + index);
}

void THandleObjectList::Remove(TObject* value) {
  int index = IndexOf(value);
  if (index >= 0) Delete(index);
}

int THandleObjectList::IndexOf(TObject* value) {
  for (size_t i = 0; i < FRecords.size(); ++i)
    if (FRecords[i]->Value == value) return static_cast<int>(i);
  return -1;
}

TObject* THandleObjectList::GetValue(int index, TModuleHandle owner) {
  const THandleObjectRecord& record = Record(index);
  if (owner != 0 && record.Owner != owner) return nullptr;
  return record.Value;
}

void THandleObjectList::SetValue(int index, TObject* value, TModuleHandle owner) {
  THandleObjectRecord& record = Record(index);
  // Changes the record in place, so a pointer obtained earlier from Add sees the new value and
  // owner.
  record.Value = value;
  record.Owner = owner;
}
