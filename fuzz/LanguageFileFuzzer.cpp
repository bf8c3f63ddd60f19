// libFuzzer target: the reader of the language files the translations, the
// shortcuts' key names among them, come from.
//
// (a) Any bytes read as a language file never raise or crash.
// (b) Every key read is not empty, holds no line break and no upper-case
// ASCII letter (keys compare without regard to case).
// (c) Reading is repeatable: the same text gives the same table, and text
// already read into a table adds the same keys again.

#include "fuzz/FuzzFault.h"

#include "framework/Localizer.h"

#include <cstdint>
#include <string>
#include <unordered_map>

namespace {

constexpr const char* kTarget = "LanguageFileFuzzer";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::unordered_map<std::string, std::string> table;
  TLocalizer::ParseLanguageText(text, table);
  for (const auto& [key, value] : table) {
    if (key.empty()) FuzzFault(kTarget, "an empty key");
    if (key.find_first_of("\r\n") != std::string::npos) FuzzFault(kTarget, "a key with a line break");
    for (char c : key)
      if (c >= 'A' && c <= 'Z') FuzzFault(kTarget, "a key with an upper-case letter");
  }
  std::unordered_map<std::string, std::string> again;
  TLocalizer::ParseLanguageText(text, again);
  if (again != table) FuzzFault(kTarget, "the same text read twice differs");
  std::unordered_map<std::string, std::string> twice = table;
  TLocalizer::ParseLanguageText(text, twice);
  if (twice != table) FuzzFault(kTarget, "reading into the table read changed it");
  return 0;
}
