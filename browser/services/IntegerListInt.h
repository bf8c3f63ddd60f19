#pragma once
// A reference-counted list of 32-bit integers.

#include "framework/vcl/Interface.h"

#include <cstdint>

// Indexes outside the list raise EListError.
struct IIntegerList : IInterface {
  BV_GUID(IIntegerList, "{4954D42A-64D6-465A-A23E-AE0D313886BA}")
  // Appends; answers the new index.
  virtual int Add(std::int32_t value) = 0;
  // Inserts before index; index == count appends.
  virtual void Insert(int index, std::int32_t value) = 0;
  // The first index holding value, -1 when absent.
  virtual int IndexOf(std::int32_t value) = 0;
  virtual std::int32_t GetItem(int index) = 0;
  virtual void SetItem(int index, std::int32_t value) = 0;
  // Appends from, from + |step|, ... while the value is not above to.
  virtual void AddRange(std::int32_t from, std::int32_t to, std::int32_t step) = 0;
  virtual int GetCount() = 0;
  virtual void Clear() = 0;
  virtual void Delete(int index) = 0;
  // Removes the first equal value; answers its former index, -1 when absent.
  virtual int Remove(std::int32_t value) = 0;
  // A new list of the same class holding the same values.
  virtual void Clone(IPtr<IIntegerList>& list) = 0;
  // Clears, then appends the source's values in order.
  virtual void Assign(IIntegerList* source) = 0;
  // Ascending numeric order.
  virtual void Sort() = 0;
  // The sum (in 64 bits) divided by the count, truncated toward zero; 0 when empty.
  virtual std::int32_t GetAverage() = 0;
};
