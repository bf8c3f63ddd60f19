/*
 * Answers class tests by walking up the metaclass parent chain and destroys objects once
 * BeforeDestruction returns without raising.
 */
#include "framework/vcl/Object.h"

bool TClass::InheritsFrom(const TClass* other) const {
  for (const TClass* c = this; c != nullptr; c = c->ClassParent())
    if (c == other) return true;
  return false;
}

const TClass* TObject::ClassType() const { return ClassOf<TObject>(); }

void TObject::Free() {
  BeforeDestruction();
  delete this;
}
