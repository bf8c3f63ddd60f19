#pragma once
// A pointer list of objects that, while OwnsObjects is set (the default),
// frees every object deleted from it with Free().
//
// An object that refuses to be freed (a reference-counted object still
// referenced) raises from Free and stays alive; the list has let go of it.

#include "framework/vcl/List.h"

class TObjectList : public TList {
  BV_CLASS(TObjectList, TList)
public:
  explicit TObjectList(bool ownsObjects = true) : FOwnsObjects(ownsObjects) {}
  // Frees what Free() did not: errors of objects that refuse are dropped here,
  // as a destructor cannot raise.
  ~TObjectList() override;

  int Add(TObject* object) { return TList::Add(object); }
  void Insert(int index, TObject* object) { TList::Insert(index, object); }
  int Remove(TObject* object) { return TList::Remove(object); }
  TObject* Extract(TObject* object) { return static_cast<TObject*>(TList::Extract(object)); }
  int IndexOf(TObject* object) { return TList::IndexOf(object); }
  TObject* Get(int index) { return static_cast<TObject*>(TList::Get(index)); }
  void Put(int index, TObject* object) { TList::Put(index, object); }
  TObject* First() { return static_cast<TObject*>(TList::First()); }
  TObject* Last() { return static_cast<TObject*>(TList::Last()); }

  bool GetOwnsObjects() { return FOwnsObjects; }
  void SetOwnsObjects(bool owns) { FOwnsObjects = owns; }

protected:
  void Notify(void* item, TListNotification action) override;

private:
  bool FOwnsObjects;
};
