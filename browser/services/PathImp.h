#pragma once
// The tree path behind IPath (apart from the slideshow document's own path
// class) and the pre-order comparison of two paths.

#include "browser/services/IntegerListImp.h"
#include "browser/services/PathInt.h"
#include "framework/OrvStreamTools.h"

class TInterfacedPath : public TInterfacedIntegerList, public IPath, public IOrvStreamPersistent {
  BV_CLASS(TInterfacedPath, TInterfacedIntegerList)
  BV_INTERFACES(TInterfacedIntegerList, IPath, IOrvStreamPersistent)
public:
  TInterfacedPath() = default;

  // IIntegerList through IPath: the same list.
  int Add(std::int32_t value) override { return TInterfacedIntegerList::Add(value); }
  void Insert(int index, std::int32_t value) override { TInterfacedIntegerList::Insert(index, value); }
  int IndexOf(std::int32_t value) override { return TInterfacedIntegerList::IndexOf(value); }
  std::int32_t GetItem(int index) override { return TInterfacedIntegerList::GetItem(index); }
  void SetItem(int index, std::int32_t value) override { TInterfacedIntegerList::SetItem(index, value); }
  void AddRange(std::int32_t from, std::int32_t to, std::int32_t step) override {
    TInterfacedIntegerList::AddRange(from, to, step);
  }
  int GetCount() override { return TInterfacedIntegerList::GetCount(); }
  void Clear() override { TInterfacedIntegerList::Clear(); }
  void Delete(int index) override { TInterfacedIntegerList::Delete(index); }
  int Remove(std::int32_t value) override { return TInterfacedIntegerList::Remove(value); }
  void Clone(IPtr<IIntegerList>& list) override { TInterfacedIntegerList::Clone(list); }
  void Assign(IIntegerList* source) override { TInterfacedIntegerList::Assign(source); }
  void Sort() override { TInterfacedIntegerList::Sort(); }
  std::int32_t GetAverage() override { return TInterfacedIntegerList::GetAverage(); }

  void ClonePath(IPtr<IPath>& path) override;
  // IPath and IOrvStreamPersistent share these two.
  bool SaveToStream(IOrvStream* stream) override;
  bool LoadFromStream(IOrvStream* stream) override;
};

// A new empty path.
IPtr<IPath> NewPath();

// Orders nodes in pre-order: 0 for the same or equal paths; at the first
// differing element the greater element is the greater path; else the longer
// path (a descendant) is the greater. Answers -1, 0 or 1.
int ComparePaths(IPath* a, IPath* b);
