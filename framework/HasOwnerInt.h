#pragma once
// An object that knows who holds it (the list it is in, the document it belongs to).

#include "framework/vcl/Interface.h"

struct IHasOwner : IInterface {
  BV_GUID(IHasOwner, "{318EC4C7-FBFF-46BF-A533-7609DD9A0893}")
  virtual IPtr<IInterface> GetOwner() = 0;
  virtual void SetOwner(IInterface* owner) = 0;
};
