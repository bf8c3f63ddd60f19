#pragma once
// An object that can hand out a copy of itself.

#include "framework/vcl/Interface.h"

struct ICloneable : IInterface {
  BV_GUID(ICloneable, "{0DFFF4FA-EB1E-4F25-BAF0-0B85D564CD64}")
  // A new, independent copy that lives by its reference count.
  virtual IPtr<IInterface> Clone() = 0;
};
