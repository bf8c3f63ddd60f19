#pragma once
// Objects that can copy their state from another object of a compatible class.

#include "framework/vcl/Object.h"

class EConvertError : public Exception {
public:
  using Exception::Exception;
};

class TPersistent : public TObject {
  BV_CLASS(TPersistent, TObject)
public:
  // Copies Source's state into this object; a class that cannot raises EConvertError.
  virtual void Assign(TPersistent* source);

protected:
  // Asked by Assign when this class does not know the source: the source may
  // know how to copy itself into dest.
  virtual void AssignTo(TPersistent* dest);
};
