// libFuzzer target: the bytes as a command-line text to split. Splitting
// always ends, reads nothing outside the text, and every item it makes is
// a piece of the text: no item is longer than the text, none starts or ends
// with a blank, and the accessors agree with the items.

#include "fuzz/FuzzFault.h"

#include "browser/startup/ParameterParser.h"

#include <cstdint>
#include <string>

namespace {

constexpr const char* kTarget = "ParameterParserFuzzer";

void Check(bool ok, const char* what) {
  if (!ok) FuzzFault(kTarget, what);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TParameterParser parser(true);
  parser.Text.assign(reinterpret_cast<const char*>(data), size);
  parser.Parse();
  for (const std::string& item : parser.Items) {
    Check(item.size() <= size, "an item is longer than the text");
    if (!item.empty()) {
      Check(static_cast<unsigned char>(item.front()) > ' ', "an item starts with a blank");
      Check(static_cast<unsigned char>(item.back()) > ' ', "an item ends with a blank");
      Check(parser.Text.find(item) != std::string::npos, "an item is not part of the text");
    }
  }
  if (size == 0) Check(parser.Items.empty(), "an empty text made items");
  Check(parser.GetItem(-1).empty() && parser.GetItem(parser.GetCount()).empty(), "an item out of range");
  for (int n = 1; n <= parser.GetCount() + 1; ++n) {
    const std::string param = parser.GetParam(n);
    Check(param.empty() || !IsOptionItem(param), "a parameter is an option");
    if (param.empty()) break;
  }
  for (char letter : std::string("lpaLPA\"-")) {
    const std::string option = parser.GetOption(letter);
    Check(option.empty() || IsOptionItem(option), "an option without its character");
    Check(parser.HasOption(letter) == !option.empty(), "HasOption disagrees with GetOption");
    const std::string value = parser.GetOptionValue(letter);
    Check(option.empty() ? value.empty() : option.compare(2, std::string::npos, value) == 0,
          "the option value is not the option's rest");
  }
  // Parsing the same text again gives the same items.
  const auto items = parser.Items;
  parser.Parse();
  Check(parser.Items == items, "parsing again differs");
  return 0;
}
