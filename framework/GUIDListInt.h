#pragma once
// A list of GUIDs handed across module boundaries.

#include "framework/vcl/Duplicates.h"
#include "framework/vcl/Interface.h"

struct IGUIDList : IInterface {
  BV_GUID(IGUIDList, "{C5E6105D-20E1-4BEA-AAD5-138AB2BBBA21}")
  virtual void Clear() = 0;
  // Answers the index of the new item, or under dupIgnore of the equal one already there.
  virtual int Add(const TGUID& guid) = 0;
  virtual void Delete(int index) = 0;
  // The first equal item, -1 when there is none.
  virtual int IndexOf(const TGUID& guid) = 0;
  virtual void Insert(int index, const TGUID& guid) = 0;
  virtual int GetCount() = 0;
  virtual TDuplicates GetDuplicates() = 0;
  virtual void SetDuplicates(TDuplicates duplicates) = 0;
  virtual void GetItem(int index, TGUID& guid) = 0;
  virtual void SetItem(int index, const TGUID& guid) = 0;
};
