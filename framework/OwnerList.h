#pragma once
// Owner links between objects and the lists that hold them.
//
// An owning TOwnerList makes itself the owner of every object put into it
// that supports IHasOwner, and sets the owner back to nil when the object
// leaves; this is how an item finds its parent. A list that does not own its
// objects (a selection) never touches owners.

#include "framework/HasOwnerInt.h"
#include "framework/InterfaceImp.h"
#include "framework/ObjectListEvent.h"

class TOwnerList : public TObjectListEvent {
  BV_CLASS(TOwnerList, TObjectListEvent)
public:
  TOwnerList() = default;
  explicit TOwnerList(bool ownsObjects) : TObjectListEvent(ownsObjects) {}
  ~TOwnerList() override;

  void ItemSet(int index) override;
  // Called for every object that leaves the list, before an owning list frees it.
  virtual void ReleaseItemOwner(TObject* item);

  // Drops all events and empties the list first, so every owned object loses
  // its owner (and its reference to the list) and is freed without events.
  void BeforeDestruction() override;

protected:
  void Notify(void* item, TListNotification action) override;
  // The list as owner of its items.
  IInterface* AsOwner() { return static_cast<IInterface*>(this); }
};

// IHasOwner for classes that delegate to it; holds a counted reference.
class THasOwnerImplement : public TInterfaceImp, public IHasOwner {
  BV_CLASS(THasOwnerImplement, TInterfaceImp)
  BV_INTERFACES(TInterfaceImp, IHasOwner)
public:
  IPtr<IInterface> GetOwner() override { return FOwner; }
  void SetOwner(IInterface* owner) override { FOwner = owner; }

private:
  IPtr<IInterface> FOwner;
};
