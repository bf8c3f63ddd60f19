#include "framework/ModuleInstance.h"

#include <dlfcn.h>
#include <link.h>

TModuleHandle ModuleHandleOfAddress(const void* address) {
  Dl_info info{};
  if (dladdr(address, &info) == 0) return 0;
  return reinterpret_cast<TModuleHandle>(info.dli_fbase);
}

// The base of the object that holds the library's dynamic section.
TModuleHandle ModuleHandleOfLibrary(void* dlopenHandle) {
  link_map* map = nullptr;
  if (::dlinfo(dlopenHandle, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr) return 0;
  return ModuleHandleOfAddress(map->l_ld);
}

namespace {
// Lives in this module's copy of the framework, so its address names the module.
const char moduleMarker = 0;
}  // namespace

TModuleHandle HInstance() {
  static const TModuleHandle handle = ModuleHandleOfAddress(&moduleMarker);
  return handle;
}
