// libFuzzer target: the bytes as a file-drop block from the clipboard or a
// drag. The names read, written into a new block and read again, must be the
// same names.

#include "fuzz/FuzzFault.h"

#include "framework/DropFiles.h"
#include "framework/FrameworkUnits.h"
#include "framework/vcl/StringList.h"
#include "platform/MainThread.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace {

constexpr const char* kTarget = "DropFilesFuzzer";

void Check(bool ok, const char* what) {
  if (!ok) FuzzFault(kTarget, what);
}

std::vector<std::string> Lines(TStrings& list) {
  std::vector<std::string> lines;
  for (int i = 0; i < list.GetCount(); ++i) lines.push_back(list.Get(i));
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  InitMainThread();
  InitializeFramework();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // libFuzzer's buffer has exactly the input's size, so the sanitizer sees any read past it.
  TStringList names;
  const bool any = ReadDropFiles(std::span<const std::uint8_t>(data, size), &names);
  Check(any == (names.GetCount() > 0), "the answer does not say whether names were read");
  for (const std::string& name : Lines(names)) Check(!name.empty(), "an empty name was read");

  TStgMedium medium;
  Check(WriteDropFiles(&names, medium) == S_OK, "the names read cannot be written");
  Check(medium.tymed == TYMED_HGLOBAL, "the block written is not a memory block");
  TStringList again;
  ReadDropFiles(std::span<const std::uint8_t>(medium.hGlobal), &again);
  Check(Lines(again) == Lines(names), "the names written read back differently");
  return 0;
}
