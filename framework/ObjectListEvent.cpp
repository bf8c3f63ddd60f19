/*
 * Wraps the plain list's changing calls so that they report what they did, and counts interface
 * references to the list itself. The item hooks raise their own event unless a bracket is open and
 * then go through Changed, which also marks a change as pending; EndUpdate reads that mark to
 * decide on the single closing event. ItemSet stands outside this scheme. Destruction checks the
 * references, drops the handlers and then hands over to the base class.
 */
#include "framework/ObjectListEvent.h"

#include "framework/InterfaceImp.h"  // AtomicIncrement, AtomicDecrement

#include <atomic>
#include <string>

TObjectListEvent::TObjectListEvent(bool ownsObjects) : TObjectList(ownsObjects) { ClearEvents(); }

HRESULT TObjectListEvent::QueryInterface(const TGUID& iid, void** obj) {
  if (iid == IIDOf<IInterface>()) {
    AddRef();
    *obj = static_cast<IInterface*>(this);
    return S_OK;
  }
  *obj = nullptr;
  return E_NOINTERFACE;
}

std::int32_t TObjectListEvent::AddRef() { return AtomicIncrement(FRefCount); }

std::int32_t TObjectListEvent::Release() {
  std::int32_t count = AtomicDecrement(FRefCount);
  if (count == 0) Free();
  return count;
}

std::int32_t TObjectListEvent::GetRefCount() const {
  return std::atomic_ref<std::int32_t>(const_cast<std::int32_t&>(FRefCount)).load(std::memory_order_acquire);
}

void TObjectListEvent::Clear() {
  BeginUpdate();
  try {
    TObjectList::Clear();
  } catch (...) {
    // An owned object refused to be freed: what was cleared is still reported.
    Changed();
    EndUpdate();
    throw;
  }
  Changed();
  EndUpdate();
}

// The mark is set outside a bracket too; the outermost BeginUpdate resets it, so only changes made
// inside the bracket count.
void TObjectListEvent::Changed() {
  if (FUpdateCount == 0 && OnChange) OnChange(this);
  FChangePending = true;
}

void TObjectListEvent::Added(int index) {
  if (FUpdateCount == 0 && OnAdded) OnAdded(this, index);
  Changed();
}

void TObjectListEvent::Deleting(int index) {
  if (FUpdateCount == 0 && OnDeleting) OnDeleting(this, index);
  Changed();
}

void TObjectListEvent::Replaced(int index) {
  if (FUpdateCount == 0 && OnReplaced) OnReplaced(this, index);
  Changed();
}

void TObjectListEvent::ItemSet(int index) {
  if (OnItemSet) OnItemSet(this, index);
}

void TObjectListEvent::ClearEvents() {
  FUpdateCount = 0;
  FChangePending = false;
  OnChange = nullptr;
  OnAdded = nullptr;
  OnDeleting = nullptr;
  OnReplaced = nullptr;
}

void TObjectListEvent::ClearAllEvents() {
  ClearEvents();
  OnItemSet = nullptr;
  OnBeginUpdate = nullptr;
  OnEndUpdate = nullptr;
}

void TObjectListEvent::BeginUpdate() {
  // Only the outermost bracket resets the mark: a change made before an inner bracket opens has to
  // survive it.
  if (FUpdateCount == 0) {
    if (OnBeginUpdate) OnBeginUpdate(this);
    FChangePending = false;
  }
  ++FUpdateCount;
}

void TObjectListEvent::EndUpdate() {
  if (FUpdateCount <= 0) return;
  if (--FUpdateCount > 0) return;
  if (OnEndUpdate) OnEndUpdate(this);
  // The count is 0 again here, so Changed raises OnChange; it also sets the mark, which is why the
  // reset follows.
  if (FChangePending) {
    Changed();
    FChangePending = false;
  }
}

bool TObjectListEvent::Supports(const TGUID& iid) {
  IPtr<IInterface> found;
  return QueryInterface(iid, found.put()) == S_OK;
}

int TObjectListEvent::Add(TObject* object) {
  int index = TObjectList::Add(object);
  ItemSet(index);
  Added(index);
  return index;
}

void TObjectListEvent::Insert(int index, TObject* object) {
  TObjectList::Insert(index, object);
  ItemSet(index);
  Added(index);
}

void TObjectListEvent::Delete(int index) {
  CheckIndex(index, GetCount());
  // Raised while the item is still in the list, so a handler can read it by its index.
  Deleting(index);
  TObjectList::Delete(index);
}

int TObjectListEvent::Remove(TObject* object) {
  int index = IndexOf(object);
  if (index < 0) return -1;
  Deleting(index);
  TObjectList::Delete(index);
  return index;
}

void TObjectListEvent::SetItem(int index, TObject* object) {
  Put(index, object);
  ItemSet(index);
  Replaced(index);
}

void TObjectListEvent::Move(int curIndex, int newIndex) {
  TObjectList::Move(curIndex, newIndex);
  Changed();
}

void TObjectListEvent::CheckRefCountAtRest() const {
  std::int32_t count = GetRefCount();
  // 1 is the holder's own reference and 0 means the last Release is freeing the list; from 2 on an
  // interface is still in use.
  if (count > 1)
    throw Exception("Interface wird noch referenziert! " + std::to_string(count) + " Klasse: " + ClassName());
}

void TObjectListEvent::BeforeDestruction() {
  CheckRefCountAtRest();
  ClearAllEvents();
  TObjectList::BeforeDestruction();
}
