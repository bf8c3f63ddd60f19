#include "framework/OwnerList.h"

#include "framework/ObjectInterface.h"

TOwnerList::~TOwnerList() {
  // Only reached with items left when the list was deleted without Free();
  // they still lose their owner, which the base class's destructor cannot do.
  ClearAllEvents();
  while (GetCount() > 0) {
    try {
      TObjectList::Delete(GetCount() - 1);
    } catch (...) {
      // The list let go of an object that refused to be freed.
    }
  }
}

void TOwnerList::ItemSet(int index) {
  TObjectListEvent::ItemSet(index);
  if (!GetOwnsObjects()) return;
  if (auto hasOwner = ObjectSupports<IHasOwner>(GetItem(index))) hasOwner->SetOwner(AsOwner());
}

void TOwnerList::ReleaseItemOwner(TObject* item) {
  if (!GetOwnsObjects()) return;
  if (auto hasOwner = ObjectSupports<IHasOwner>(item)) hasOwner->SetOwner(nullptr);
}

void TOwnerList::Notify(void* item, TListNotification action) {
  // An extracted object has left the list as well as a deleted one.
  if (action != lnAdded) ReleaseItemOwner(static_cast<TObject*>(item));
  TObjectListEvent::Notify(item, action);
}

void TOwnerList::BeforeDestruction() {
  ClearAllEvents();
  Clear();
  TObjectListEvent::BeforeDestruction();
}
