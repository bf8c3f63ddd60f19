// libFuzzer target: the bytes as a container, read by OrvReadAll the way the
// program's readers read; what was read in full is written again and must
// read back the same.

#include "fuzz/OrvReadAll.h"

#include "framework/FrameworkUnits.h"
#include "platform/MainThread.h"

#include <cstdio>
#include <cstdlib>

namespace {
constexpr TModuleHandle kFuzzKindsOwner = 0x0F022;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  InitMainThread();
  InitializeFramework();
  orv_read_all::Register(kFuzzKindsOwner);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  orv_read_all::TReadResult result = orv_read_all::ReadAll(data, size);
  std::string mismatch = orv_read_all::RoundTripMismatch(result);
  if (!mismatch.empty()) {
    std::fprintf(stderr, "OrvStreamFuzzer: round trip: %s\n", mismatch.c_str());
    std::abort();
  }
  return 0;
}
