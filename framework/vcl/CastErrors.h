#pragma once
// A value was read as a type it does not have.

#include "platform/Exception.h"

class EInvalidCast : public Exception {
public:
  using Exception::Exception;
  EInvalidCast() : Exception("Ungültige Typumwandlung") {}
};
