// A player module whose export answers the program's standard player: it
// asks the program itself (the handle of the main program) for the same
// export.
#include <dlfcn.h>

extern "C" __attribute__((visibility("default"))) const void* GetSlideShowPlayerClass() {
  using TExport = const void* (*)();
  void* program = ::dlopen(nullptr, RTLD_LAZY);
  auto programExport = program ? reinterpret_cast<TExport>(::dlsym(program, "GetSlideShowPlayerClass")) : nullptr;
  return programExport ? programExport() : nullptr;
}
