#pragma once
// An owning pointer for objects of the model, which die through Free().
//
// An object that refuses to be freed (still referenced) stays alive; its
// error is dropped, because the pointer lets go of it while it may be
// unwinding from another exception.

#include "framework/vcl/Object.h"

#include <memory>

struct TFreeObject {
  void operator()(TObject* object) const noexcept {
    try {
      object->Free();
    } catch (...) {
    }
  }
};

template <class T>
using TOwnedObject = std::unique_ptr<T, TFreeObject>;
