// libFuzzer target: the update server's answer and the version comparison.
//
// (a) Reading the "version" line of any bytes and comparing it never raises
// or crashes.
// (b) The comparison is a comparison: a version equals itself, and swapping
// the sides turns the sign round.
// (c) The version read back from an answer that names it on a line of its
// own, in any letter case, is that version.

#include "fuzz/FuzzFault.h"

#include "views/update/AutoUpdate.h"

#include <cstdint>
#include <string>

namespace {

constexpr const char* kTarget = "UpdateAnswerFuzzer";

int Sign(int value) { return (value > 0) - (value < 0); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::string version = VersionOfAnswer(text);
  const int newer = CompareVersions(version, "2.0.08");
  if (Sign(newer) != -Sign(CompareVersions("2.0.08", version))) FuzzFault(kTarget, "swapped sides keep the sign");
  if (CompareVersions(version, version) != 0) FuzzFault(kTarget, "a version differs from itself");
  // The input split in two gives two versions to compare both ways.
  const std::string first = text.substr(0, size / 2);
  const std::string second = text.substr(size / 2);
  if (Sign(CompareVersions(first, second)) != -Sign(CompareVersions(second, first)))
    FuzzFault(kTarget, "swapped sides keep the sign");
  if (version.find_first_of("\r\n") != std::string::npos) FuzzFault(kTarget, "a version runs over its line");
  if (first.find_first_of("\r\n") == std::string::npos &&
      VersionOfAnswer("name=x\r\nVeRsIoN=" + first + "\r\n") != first)
    FuzzFault(kTarget, "the version line does not read back");
  return 0;
}
