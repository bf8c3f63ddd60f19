#pragma once
// Gives a component class the life of a reference-counted object: the count is
// 1 while the constructors run and 0 once the object is built, every interface
// reference counts, the last Release frees it, and Free at any other count
// raises "Interface wird noch referenziert! <count> <class>" and leaves it alive.
//
//   class TFooImp : public TCountedComponent<TFoo> { BV_CLASS(TFooImp, TFoo) ... };

#include "framework/InterfaceImp.h"

#include <atomic>

template <class TBase>
class TCountedComponent : public TBase {
public:
  using TBase::TBase;

  std::int32_t AddRef() override { return AtomicIncrement(FRefCount); }
  std::int32_t Release() override {
    std::int32_t count = AtomicDecrement(FRefCount);
    if (count == 0) this->Free();
    return count;
  }
  std::int32_t GetRefCount() const {
    return std::atomic_ref<std::int32_t>(const_cast<std::int32_t&>(FRefCount)).load(std::memory_order_acquire);
  }

  void AfterConstruction() override {
    TBase::AfterConstruction();
    AtomicDecrement(FRefCount);
  }
  void BeforeDestruction() override {
    std::int32_t count = GetRefCount();
    if (count != 0) throw Exception(StillReferencedMessage(count, this->ClassName()));
    TBase::BeforeDestruction();
  }

private:
  std::int32_t FRefCount = 1;
};
