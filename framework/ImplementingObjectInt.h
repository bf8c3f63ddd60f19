#pragma once
// Reaching the object behind an interface, for code that must test its class.

#include "framework/vcl/Interface.h"

class TObject;

struct IImplementingObject : IInterface {
  BV_GUID(IImplementingObject, "{6A675CAD-3648-4D0E-B412-0FFD04F2B23A}")
  virtual TObject* GetImplementingObject() = 0;
};
