// Loaded ahead of a program (LD_PRELOAD), it makes dlopen fail for the
// library whose name holds BRISVUE_TEST_REFUSED_LIBRARY, as if that library
// were not installed: the metafile tests show what the helper says when the
// libraries an EMF needs are missing. Every other name is loaded as ever.
#include <dlfcn.h>

#include <cstdlib>
#include <cstring>

extern "C" void* dlopen(const char* file, int mode) {
  using TDlopen = void* (*)(const char*, int);
  static const auto next = reinterpret_cast<TDlopen>(::dlsym(RTLD_NEXT, "dlopen"));
  const char* refused = std::getenv("BRISVUE_TEST_REFUSED_LIBRARY");
  if (file != nullptr && refused != nullptr && *refused != '\0' && std::strstr(file, refused) != nullptr)
    return nullptr;
  return next != nullptr ? next(file, mode) : nullptr;
}
