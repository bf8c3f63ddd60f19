#pragma once
// Reference-counted interfaces identified by GUID, and the one smart pointer
// that holds them.
//
// An interface is an abstract struct derived from IInterface that names its
// GUID with BV_GUID. An object implements interfaces by deriving from them and
// listing them with BV_INTERFACES(Base, I1, I2, ...): that is the class's
// interface table, searched before the base class's table. All interfaces of
// an object share its one reference count.

#include "platform/Guid.h"

#include <cstdint>
#include <type_traits>
#include <utility>

using HRESULT = std::int32_t;
constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);

#define BV_GUID(Intf, text)                                         \
  using InterfaceSelf = Intf;                                       \
  static constexpr TGUID IID = TGUID::Literal(text);

struct IInterface {
  BV_GUID(IInterface, "{00000000-0000-0000-C000-000000000046}")
  virtual HRESULT QueryInterface(const TGUID& iid, void** obj) = 0;
  virtual std::int32_t AddRef() = 0;
  virtual std::int32_t Release() = 0;

protected:
  ~IInterface() = default;  // objects die through Release, never through an interface
};

template <class I>
constexpr const TGUID& IIDOf() {
  static_assert(std::is_same_v<typename I::InterfaceSelf, I>, "the interface lacks BV_GUID");
  return I::IID;
}

// An intrusive reference to an interface or to an object with AddRef/Release,
// with the semantics of an automatic interface variable: copying adds a
// reference, going out of scope gives one back.
template <class T>
class IPtr {
public:
  IPtr() = default;
  IPtr(std::nullptr_t) {}
  IPtr(T* raw) : FPtr(raw) {
    if (FPtr) FPtr->AddRef();
  }
  IPtr(const IPtr& other) : IPtr(other.FPtr) {}
  IPtr(IPtr&& other) noexcept : FPtr(std::exchange(other.FPtr, nullptr)) {}
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  IPtr(const IPtr<U>& other) : IPtr(static_cast<T*>(other.get())) {}
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  IPtr(IPtr<U>&& other) noexcept : FPtr(other.detach()) {}
  ~IPtr() { reset(); }

  IPtr& operator=(const IPtr& other) {
    IPtr(other).swap(*this);
    return *this;
  }
  IPtr& operator=(IPtr&& other) noexcept {
    IPtr(std::move(other)).swap(*this);
    return *this;
  }
  IPtr& operator=(std::nullptr_t) {
    reset();
    return *this;
  }

  // Takes over a reference the caller already owns.
  static IPtr Attach(T* raw) {
    IPtr p;
    p.FPtr = raw;
    return p;
  }
  // Hands the reference over to the caller.
  T* detach() { return std::exchange(FPtr, nullptr); }
  void reset() {
    if (T* old = std::exchange(FPtr, nullptr)) old->Release();
  }
  void swap(IPtr& other) noexcept { std::swap(FPtr, other.FPtr); }
  // For out-parameters of QueryInterface-like calls: releases what is held and
  // answers the slot that receives a new reference.
  void** put() {
    reset();
    return reinterpret_cast<void**>(&FPtr);
  }

  T* get() const { return FPtr; }
  T* operator->() const { return FPtr; }
  T& operator*() const { return *FPtr; }
  explicit operator bool() const { return FPtr != nullptr; }

  friend bool operator==(const IPtr& a, const IPtr& b) { return a.FPtr == b.FPtr; }
  friend bool operator==(const IPtr& a, std::nullptr_t) { return a.FPtr == nullptr; }

private:
  T* FPtr = nullptr;
};

// Asks an object or interface for another interface; empty when it has none.
template <class I, class T>
IPtr<I> Query(T* source) {
  IPtr<I> result;
  if (source) source->QueryInterface(IIDOf<I>(), result.put());
  return result;
}
template <class I, class T>
IPtr<I> Query(const IPtr<T>& source) {
  return Query<I>(source.get());
}
template <class I, class T>
bool Supports(T* source, IPtr<I>& out) {
  out = Query<I>(source);
  return bool(out);
}
template <class I, class T>
bool Supports(const IPtr<T>& source, IPtr<I>& out) {
  return Supports(source.get(), out);
}
template <class I, class T>
bool Supports(T* source) {
  return bool(Query<I>(source));
}

// Two references denote the same object when their IInterface identities match.
template <class A, class B>
bool SameObject(A* a, B* b) {
  if (!a || !b) return static_cast<void*>(a) == static_cast<void*>(b);
  return Query<IInterface>(a).get() == Query<IInterface>(b).get();
}

// An entry of an interface table for an interface reached through a
// descendant interface the class derives from (e.g. IImageList via IBaseImageList).
template <class I, class Path>
struct Via {};

namespace interface_table {
template <class Entry>
struct Caster {
  template <class Self>
  static void* Cast(Self* self) {
    return static_cast<Entry*>(self);
  }
  static constexpr const TGUID& Id() { return IIDOf<Entry>(); }
};
template <class I, class Path>
struct Caster<Via<I, Path>> {
  template <class Self>
  static void* Cast(Self* self) {
    return static_cast<I*>(static_cast<Path*>(self));
  }
  static constexpr const TGUID& Id() { return IIDOf<I>(); }
};

template <class Self, class... Entries>
bool Find(Self* self, const TGUID& iid, void** obj) {
  void* found = nullptr;
  ((found == nullptr && iid == Caster<Entries>::Id() ? (found = Caster<Entries>::Cast(self)) : nullptr), ...);
  if (found == nullptr) return false;
  self->AddRef();
  *obj = found;
  return true;
}
}  // namespace interface_table

#define BV_INTERFACES(Base, ...)                                                   \
public:                                                                            \
  HRESULT QueryInterface(const TGUID& iid, void** obj) override {                  \
    if (::interface_table::Find<std::remove_pointer_t<decltype(this)>, __VA_ARGS__>(this, iid, obj)) \
      return S_OK;                                                                 \
    return Base::QueryInterface(iid, obj);                                         \
  }                                                                                \
  std::int32_t AddRef() override { return Base::AddRef(); }                        \
  std::int32_t Release() override { return Base::Release(); }                      \
                                                                                   \
private:
