/*
 * Gives plug-in objects one reference count for both owned and counted life, by starting at 2,
 * taking 1 off after construction and another when the object becomes reference-counted.
 */
#include "framework/InterfacedPlugin.h"

#include <atomic>

HRESULT TInterfacedPlugin::QueryInterface(const TGUID& iid, void** obj) {
  if (iid == IIDOf<IInterface>() || iid == IIDOf<IInterfacedPlugin>()) {
    AddRef();
    *obj = static_cast<IInterfacedPlugin*>(this);
    return S_OK;
  }
  *obj = nullptr;
  return E_NOINTERFACE;
}

std::int32_t TInterfacedPlugin::AddRef() { return AtomicIncrement(FRefCount); }

std::int32_t TInterfacedPlugin::Release() {
  std::int32_t count = AtomicDecrement(FRefCount);
  if (count == 0) Free();
  return count;
}

std::int32_t TInterfacedPlugin::GetRefCount() const {
  return std::atomic_ref<std::int32_t>(const_cast<std::int32_t&>(FRefCount)).load(std::memory_order_acquire);
}

IPtr<IInterfaceList> TInterfacedPlugin::GetInterfaceList(IInterfaceList* list) {
  return list ? IPtr<IInterfaceList>(list) : NewInterfaceList();
}

void TInterfacedPlugin::AfterConstruction() { AtomicDecrement(FRefCount); }

void TInterfacedPlugin::BeforeDestruction() {
  std::int32_t count = GetRefCount();
  if (count != (FReferenceCounted ? 0 : 1)) throw Exception(StillReferencedMessage(count, ClassName()));
}

// Called in a constructor, this takes the count from 2 to 1, and AfterConstruction then brings it
// to 0. The early return keeps a second call from taking off one more.
void TInterfacedPlugin::BecomeReferenceCounted() {
  if (FReferenceCounted) return;
  FReferenceCounted = true;
  AtomicDecrement(FRefCount);
}
