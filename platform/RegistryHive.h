#pragma once
// One registry hive in memory, and its text form in the layout of a .reg
// export, which keeps hives readable and editable by hand:
//
//   [Software\Vantora\Brisvue\1.x]
//   @=sz:"default value"
//   "Name"=sz:"text with \\ \" \r \n \t \x01 escaped"
//   "Count"=dword:0000002a
//   "Blob"=hex:01,02,ff      (long data goes on over lines that end in ",\")
//
// Every key has its own [path] line (so empty keys survive); "[]" holds values
// of the hive's root. Names compare without regard to ASCII case and keep the
// case of their first writing. Strings round-trip byte for byte: control
// characters and bytes that are not part of valid UTF-8 are written as \xHH.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

enum TRegDataType { rdUnknown, rdString, rdInteger, rdBinary };

struct RegistryValue {
  std::string Name;  // empty: the key's default value
  TRegDataType Type = rdString;
  std::string Text;
  std::int32_t Integer = 0;
  std::vector<std::uint8_t> Data;
};

struct RegistryKeyNode {
  std::string Name;
  std::vector<RegistryValue> Values;  // in order of creation
  // Indexed by the upper-cased name, so keys list in case-insensitive order.
  std::map<std::string, std::unique_ptr<RegistryKeyNode>> SubKeys;

  RegistryKeyNode* FindSubKey(std::string_view name) const;
  // Answers the existing sub-key of that name or a new one named as given.
  RegistryKeyNode& AddSubKey(std::string_view name);
  bool DeleteSubKey(std::string_view name);

  const RegistryValue* FindValue(std::string_view name) const;
  RegistryValue* FindValue(std::string_view name);
  // Replaces the value of that name (keeping the stored name's case) or adds it.
  void SetValue(RegistryValue value);
  bool DeleteValue(std::string_view name);
};

// Deeper paths are refused (as Windows does), so a hostile hive cannot nest
// keys deep enough to exhaust the stack of the recursive writer and destructor.
constexpr std::size_t kMaxRegistryKeyDepth = 512;

// A key path split at "\": one leading "\" and one trailing "\" are ignored.
// False for an empty component (as in "a\\b"), a control character in a name,
// or more than kMaxRegistryKeyDepth components.
bool SplitRegistryPath(std::string_view path, std::vector<std::string>& components);

// Parses the text form into root (which must be empty). False with a message
// naming the line on any syntax error: the hive is then damaged as a whole.
bool ParseRegistryHive(std::string_view text, RegistryKeyNode& root, std::string& error);
std::string SerializeRegistryHive(const RegistryKeyNode& root);
