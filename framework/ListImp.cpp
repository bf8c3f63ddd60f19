#include "framework/ListImp.h"

#include "framework/InterfaceImp.h"

#include <atomic>

HRESULT TInterfacedList::QueryInterface(const TGUID& iid, void** obj) {
  if (iid == IIDOf<IInterface>()) {
    AddRef();
    *obj = AsIInterface();
    return S_OK;
  }
  *obj = nullptr;
  return E_NOINTERFACE;
}

std::int32_t TInterfacedList::AddRef() { return AtomicIncrement(FRefCount); }

std::int32_t TInterfacedList::Release() {
  std::int32_t count = AtomicDecrement(FRefCount);
  if (count == 0) Free();
  return count;
}

std::int32_t TInterfacedList::GetRefCount() const {
  return std::atomic_ref<std::int32_t>(const_cast<std::int32_t&>(FRefCount)).load(std::memory_order_acquire);
}

void TInterfacedList::AfterConstruction() {
  TList::AfterConstruction();
  AtomicDecrement(FRefCount);
}

void TInterfacedList::BeforeDestruction() {
  std::int32_t count = GetRefCount();
  if (count != 0) throw Exception(StillReferencedMessage(count, ClassName()));
  // Items freed while clearing may take and drop references to this list;
  // the extra count keeps such a drop from freeing it a second time.
  AtomicIncrement(FRefCount);
  try {
    TList::BeforeDestruction();
  } catch (...) {
    AtomicDecrement(FRefCount);
    throw;
  }
  AtomicDecrement(FRefCount);
}
