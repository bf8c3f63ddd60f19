/*
 * Keeps the reference counts of interface objects and refuses to free an object whose count is
 * wrong. Construction starts at 1 and AfterConstruction settles the count; Release frees at 0, and
 * BeforeDestruction compares the count with CountAtRest. Switching between owned and counted life
 * takes the owner's one reference out of the count or puts it back.
 */
#include "framework/InterfaceImp.h"

#include <atomic>

std::int32_t AtomicIncrement(std::int32_t& target) {
  return std::atomic_ref<std::int32_t>(target).fetch_add(1, std::memory_order_acq_rel) + 1;
}

std::int32_t AtomicDecrement(std::int32_t& target) {
  return std::atomic_ref<std::int32_t>(target).fetch_sub(1, std::memory_order_acq_rel) - 1;
}

std::string StillReferencedMessage(std::int32_t count, const char* className) {
  return "Interface wird noch referenziert! " + std::to_string(count) + " " + className;
}

HRESULT TInterfaceImp::QueryInterface(const TGUID& iid, void** obj) {
  if (iid == IIDOf<IInterface>()) {
    AddRef();
    *obj = AsIInterface();
    return S_OK;
  }
  *obj = nullptr;
  return E_NOINTERFACE;
}

std::int32_t TInterfaceImp::AddRef() { return AtomicIncrement(FRefCount); }

std::int32_t TInterfaceImp::Release() {
  // The new count is kept in a local because the object may be gone once Free returns.
  std::int32_t count = AtomicDecrement(FRefCount);
  if (count == 0) Free();
  return count;
}

std::int32_t TInterfaceImp::GetRefCount() const {
  return std::atomic_ref<std::int32_t>(const_cast<std::int32_t&>(FRefCount)).load(std::memory_order_acquire);
}

// Lowers the count from 1 to 0 directly, because Release would free the new object here.
void TInterfaceImp::AfterConstruction() { AtomicDecrement(FRefCount); }

void TInterfaceImp::BeforeDestruction() {
  std::int32_t count = GetRefCount();
  if (count != CountAtRest()) throw Exception(StillReferencedMessage(count, ClassName()));
}

TSwitchableReference::TSwitchableReference(bool referenceCounted)
    : FReferenceCounted(referenceCounted), FLifeGiven(true) {}

void TSwitchableReference::AfterConstruction() {
  // The class's default is asked only now, when virtual calls reach the final class.
  if (!FLifeGiven) FReferenceCounted = DefaultReferenceCounted();
  FLifeGiven = true;
  if (FReferenceCounted) AtomicDecrement(FRefCount);
}

// For an owned object without other references the count goes from 1 to 2 with result and back to
// 1, so it now dies with its last reference.
IPtr<IInterface> TSwitchableReference::MakeReferenceCounted() {
  IPtr<IInterface> result(AsIInterface());
  if (!FReferenceCounted) {
    FReferenceCounted = true;
    AtomicDecrement(FRefCount);  // the owner's hold is given up; result keeps the object alive
  }
  return result;
}

// If the caller holds the only reference, the count goes from 1 to 2, and dropping that reference
// leaves the owner's 1.
TSwitchableReference* TSwitchableReference::MakeOwned() {
  if (FReferenceCounted) {
    FReferenceCounted = false;
    AtomicIncrement(FRefCount);
  }
  return this;
}

void KeepInterfaceReference(IInterface* intf) {
  if (intf) intf->AddRef();
}

void DropInterfaceReference(IInterface* intf) {
  if (intf) intf->Release();
}
