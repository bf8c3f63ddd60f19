#pragma once
// Reference-counted base objects.
//
// TInterfaceImp lives exactly as long as interface references to it exist.
// TSwitchableReference is either owned by one holder (the owner's hold counts
// as one reference and the owner frees it) or reference-counted, and can
// switch between the two while it lives.
//
// Both start with count 1 while their constructors run, so a reference taken
// and dropped inside a constructor cannot destroy the half-built object; the
// after-construction step (NewObject) then settles the count. Freeing an
// object whose count does not match its life raises and leaves it alive.

#include "framework/ModuleInstance.h"
#include "framework/vcl/Interface.h"
#include "framework/vcl/Object.h"

#include <cstdint>

// Locked increment and decrement of a reference count; both answer the new value.
std::int32_t AtomicIncrement(std::int32_t& target);
std::int32_t AtomicDecrement(std::int32_t& target);

// Raised when an object is freed while references remain.
std::string StillReferencedMessage(std::int32_t count, const char* className);

class TInterfaceImp : public TObject, public IInterface {
  BV_CLASS(TInterfaceImp, TObject)
public:
  TInterfaceImp() = default;

  HRESULT QueryInterface(const TGUID& iid, void** obj) override;
  std::int32_t AddRef() override;
  std::int32_t Release() override;

  std::int32_t GetRefCount() const;
  // The object's IInterface identity.
  IInterface* AsIInterface() { return static_cast<IInterface*>(this); }

  void AfterConstruction() override;
  void BeforeDestruction() override;

protected:
  // The count the object must have for Free to destroy it.
  virtual std::int32_t CountAtRest() const { return 0; }
  std::int32_t FRefCount = 1;
};

struct ISwitchableReference : IInterface {
  BV_GUID(ISwitchableReference, "{47222277-2867-4270-A66F-091521AB0B5E}")
  // The instance handle of the module whose code implements the object.
  virtual TModuleHandle GetModuleInstance() = 0;
};

class TSwitchableReference;

struct IReferenceSwitch : IInterface {
  BV_GUID(IReferenceSwitch, "{E1BB874A-0456-434B-AFC9-AC1B1E6CB1F9}")
  virtual std::int32_t GetRefCount() = 0;
  virtual bool IsReferenceCounted() = 0;
  virtual bool DefaultReferenceCounted() = 0;
  virtual IPtr<IInterface> MakeReferenceCounted() = 0;
  virtual TSwitchableReference* MakeOwned() = 0;
};

class TSwitchableReference : public TInterfaceImp, public ISwitchableReference, public IReferenceSwitch {
  BV_CLASS(TSwitchableReference, TInterfaceImp)
  BV_INTERFACES(TInterfaceImp, ISwitchableReference, IReferenceSwitch)
public:
  // Without arguments the life is the class's default (DefaultReferenceCounted),
  // settled once the object is fully built.
  TSwitchableReference() = default;
  explicit TSwitchableReference(bool referenceCounted);

  TModuleHandle GetModuleInstance() override { return HInstance(); }
  std::int32_t GetRefCount() override { return TInterfaceImp::GetRefCount(); }
  bool IsReferenceCounted() override { return FReferenceCounted; }
  // False here; classes whose objects are normally shared answer True.
  bool DefaultReferenceCounted() override { return false; }
  // Hands the object over to reference counting; the former owner must not free it.
  IPtr<IInterface> MakeReferenceCounted() override;
  // Takes the object back into ownership; the caller frees it.
  TSwitchableReference* MakeOwned() override;

  void AfterConstruction() override;

protected:
  std::int32_t CountAtRest() const override { return FReferenceCounted ? 0 : 1; }

private:
  bool FReferenceCounted = false;
  bool FLifeGiven = false;
};

// Adds one reference that is never given back: the object outlives its last
// ordinary reference. DropInterfaceReference gives one back without touching
// the caller's variable.
void KeepInterfaceReference(IInterface* intf);
void DropInterfaceReference(IInterface* intf);

// Makes a reference-counted object and hands out its first reference.
template <class T, class... Args>
IPtr<T> MakeRef(Args&&... args) {
  return IPtr<T>(NewObject<T>(std::forward<Args>(args)...));
}
