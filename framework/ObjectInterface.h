#pragma once
// Asking a plain object pointer for its interfaces, as lists that store
// objects must do with their items.
//
// Taking and dropping a reference of an object that rests at count 0 frees
// it, so ask only objects that are owned or held by a reference.

#include "framework/vcl/Interface.h"
#include "framework/vcl/Object.h"

// The object's IInterface identity, without a reference; nullptr for an
// object without interfaces.
IInterface* GetObjectIInterface(TObject* object);

// The object's interface I (counted); empty when it has none.
template <class I>
IPtr<I> ObjectSupports(TObject* object) {
  if (object == nullptr) return {};
  // Unambiguous when the class derives from I once; otherwise its table answers.
  if (I* direct = dynamic_cast<I*>(object)) return IPtr<I>(direct);
  return Query<I>(GetObjectIInterface(object));
}
