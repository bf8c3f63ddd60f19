/*
 * Copies state in two steps: the default Assign asks the source's AssignTo, whose own default
 * raises EConvertError naming both classes, or "nil" for no source.
 */
#include "framework/vcl/Persistent.h"

namespace {
[[noreturn]] void AssignError(const TPersistent* source, const TPersistent* dest) {
  std::string sourceName = source ? source->ClassName() : "nil";
  throw EConvertError(sourceName + " kann nicht zu " + dest->ClassName() + " zugewiesen werden");
}
}  // namespace

void TPersistent::Assign(TPersistent* source) {
  if (source == nullptr) AssignError(nullptr, this);
  source->AssignTo(this);
}

void TPersistent::AssignTo(TPersistent* dest) { AssignError(this, dest); }
