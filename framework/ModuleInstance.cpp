#include "framework/ModuleInstance.h"

#include <dlfcn.h>

TModuleHandle ModuleHandleOfAddress(const void* address) {
  Dl_info info{};
  if (dladdr(address, &info) == 0) return 0;
  return reinterpret_cast<TModuleHandle>(info.dli_fbase);
}

namespace {
// Lives in this module's copy of the framework, so its address names the module.
const char moduleMarker = 0;
}  // namespace

TModuleHandle HInstance() {
  static const TModuleHandle handle = ModuleHandleOfAddress(&moduleMarker);
  return handle;
}
