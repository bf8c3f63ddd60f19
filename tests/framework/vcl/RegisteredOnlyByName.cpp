/*
 * Keeps a class in an unnamed namespace, so other source files can reach it only through the
 * registry.
 */
#include "framework/vcl/RegisteredOnlyByName.h"

#include "framework/vcl/ClassRegistry.h"
#include "framework/vcl/Persistent.h"

namespace {
class TNamedOnly : public TPersistent {
  BV_CLASS(TNamedOnly, TPersistent)
};
}  // namespace

void RegisterNamedOnlyClass() { RegisterClass(ClassOf<TNamedOnly>()); }
void UnregisterNamedOnlyClass() { UnRegisterClass(ClassOf<TNamedOnly>()); }
