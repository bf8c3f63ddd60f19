#pragma once
// The component: an object whose interfaces do not count references. Holding
// a component through an interface never frees it; whoever made it frees it.
// A descendant that wants counted life overrides AddRef and Release (see
// framework/CountedComponent.h).

#include "framework/vcl/Interface.h"
#include "framework/vcl/Persistent.h"

class TComponent : public TPersistent, public IInterface {
  BV_CLASS(TComponent, TPersistent)
public:
  TComponent() = default;

  HRESULT QueryInterface(const TGUID& iid, void** obj) override;
  // -1: not counted.
  std::int32_t AddRef() override { return -1; }
  std::int32_t Release() override { return -1; }

  IInterface* AsIInterface() { return static_cast<IInterface*>(this); }
};
