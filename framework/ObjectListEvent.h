#pragma once
// An object list that announces every change, folds a burst of changes into
// one change event, and can be handed out as an interface while its holder
// keeps it alive.
//
// Inside an update bracket the item events (OnAdded, OnDeleting, OnReplaced)
// and OnChange stay silent; closing the outermost bracket raises OnEndUpdate
// and then one OnChange when anything changed. OnItemSet is raised at once,
// even inside brackets, because owner links must be set immediately. One add
// outside brackets raises OnItemSet, OnAdded, OnChange in that order.
//
// The holder's reference counts as one: interface references add to it, and
// the holder frees the list with Free(), which raises while interface
// references remain.

#include "framework/vcl/Interface.h"
#include "framework/vcl/NotifyEvent.h"
#include "framework/vcl/ObjectList.h"

#include <cstdint>
#include <functional>

using TListIndexEvent = std::function<void(TObject* sender, int index)>;

class TObjectListEvent : public TObjectList, public IInterface {
  BV_CLASS(TObjectListEvent, TObjectList)
public:
  TObjectListEvent() : TObjectListEvent(true) {}
  explicit TObjectListEvent(bool ownsObjects);

  HRESULT QueryInterface(const TGUID& iid, void** obj) override;
  std::int32_t AddRef() override;
  std::int32_t Release() override;
  std::int32_t GetRefCount() const;

  // One OnChange for the whole clear; owned objects are freed.
  void Clear() override;
  virtual void Changed();
  virtual void Added(int index);
  virtual void Deleting(int index);
  virtual void Replaced(int index);
  virtual void ItemSet(int index);
  // Resets the bracket state and drops OnChange, OnAdded, OnDeleting and OnReplaced.
  virtual void ClearEvents();
  virtual void BeginUpdate();
  // Without an open bracket it does nothing.
  virtual void EndUpdate();
  // True when the list implements the interface.
  virtual bool Supports(const TGUID& iid);

  int Add(TObject* object);
  void Insert(int index, TObject* object);
  // The index is checked before OnDeleting, so handlers only hear of items that exist.
  void Delete(int index);
  // Answers the object's former index; -1 and no events when it is not in the list.
  int Remove(TObject* object);
  void SetItem(int index, TObject* object);
  void Move(int curIndex, int newIndex);
  TObject* GetItem(int index) { return Get(index); }

  int GetUpdateCount() const { return FUpdateCount; }
  bool GetChangePending() const { return FChangePending; }

  TNotifyEvent OnChange;
  TListIndexEvent OnAdded;
  TListIndexEvent OnDeleting;
  TListIndexEvent OnReplaced;
  TListIndexEvent OnItemSet;
  TNotifyEvent OnBeginUpdate;
  TNotifyEvent OnEndUpdate;

  // Raises while interface references remain; then drops all events, so
  // freeing a list raises none, and frees the owned objects.
  void BeforeDestruction() override;

protected:
  // Drops all seven events.
  void ClearAllEvents();
  void CheckRefCountAtRest() const;

private:
  std::int32_t FUpdateCount = 0;
  bool FChangePending = false;
  std::int32_t FRefCount = 1;  // the holder's reference
};
