#pragma once
// The platform's pointer list. It owns nothing itself; a descendant that owns
// its items frees them in Notify, which hears of every non-nil item that
// enters or leaves the list (after it left). Out-of-range indexes raise
// EListError "Listenindex überschreitet das Maximum (n)".

#include "framework/vcl/InterfaceList.h"  // EListError
#include "framework/vcl/Object.h"

#include <functional>
#include <vector>

enum TListNotification { lnAdded, lnExtracted, lnDeleted };

// <0, 0 or >0 for two items.
using TListSortCompare = std::function<int(void* item1, void* item2)>;

class TList : public TObject {
  BV_CLASS(TList, TObject)
public:
  TList() = default;
  // Does not notify: a descendant whose Notify frees items clears itself in
  // its own destructor. Free() clears through Notify before destruction.
  ~TList() override = default;

  int Add(void* item);
  void Insert(int index, void* item);
  void Delete(int index);
  // Deletes the first occurrence; answers its former index, -1 when absent.
  int Remove(void* item);
  // Takes the first occurrence out without deleting it (Notify hears lnExtracted).
  void* Extract(void* item);
  int IndexOf(void* item);
  void Exchange(int index1, int index2);
  void Move(int curIndex, int newIndex);
  // Stable; safe with any comparer.
  void Sort(const TListSortCompare& compare);
  // Deletes the items from the last to the first.
  virtual void Clear();

  int GetCount() { return static_cast<int>(FList.size()); }
  int Count() { return GetCount(); }
  // Growing adds nil items; shrinking deletes from the end.
  void SetCount(int count);
  void* Get(int index);
  // The old item is deleted, the new one added (for Notify).
  void Put(int index, void* item);
  void* First();
  void* Last();

  // Clears through Notify, so owned items are freed.
  void BeforeDestruction() override;

protected:
  virtual void Notify(void* item, TListNotification action);
  void CheckIndex(int index, int limit) const;

private:
  std::vector<void*> FList;
};
