#pragma once
// A small ini file: "[Section]" lines, each followed by "Key=Value" lines.
//
// Sections and keys keep the order they were read or added in. Section names
// compare exactly (they name folders, and folder names are case-sensitive);
// key names compare without regard to ASCII case, as in Windows ini files.
//
// Whatever would break a line is escaped with a backslash, so every name and
// value reads back exactly as written, whatever bytes it holds: "\\" for a
// backslash, "\r", "\n", "\t", "\xHH" for other control bytes, "\]" in
// section names, "\=" in key names, "\;", "\#", "\[" and "\ " where the
// character would otherwise be taken for a comment, a section or blanks to
// trim. Bytes of 0x80 and above are written as they are (names that are not
// valid UTF-8 stay as they were).
//
// Reading is lenient: lines that are neither a section, a key nor a comment
// are skipped, a key before the first section is dropped, unknown escapes
// stand for the escaped character. A damaged file never raises while parsing.

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

class TIniFile {
public:
  TIniFile() = default;

  // Reads the file; a missing file gives an empty ini. Raises EFOpenError
  // when the file exists but cannot be read or is larger than maxBytes.
  void LoadFromFile(const std::string& fileName, std::size_t maxBytes = kMaxIniBytes);
  // Replaces the content with the text's sections.
  void LoadFromText(std::string_view text);
  // Writes the file whole or not at all (a temporary file renamed into
  // place). Raises EStreamError when it fails; the old file then stays.
  void SaveToFile(const std::string& fileName) const;
  std::string SaveToText() const;

  bool SectionExists(const std::string& section) const;
  // The value, or defaultValue when the section or key is missing.
  std::string ReadString(const std::string& section, const std::string& key,
                         const std::string& defaultValue = std::string()) const;
  // Adds the section and the key when missing.
  void WriteString(const std::string& section, const std::string& key, const std::string& value);
  void DeleteKey(const std::string& section, const std::string& key);
  void EraseSection(const std::string& section);
  void Clear();

  std::vector<std::string> ReadSections() const;
  // The key names of the section, in order.
  std::vector<std::string> ReadSection(const std::string& section) const;

  // The escaping rules above, public for tests.
  static std::string EscapeSection(std::string_view name);
  static std::string EscapeKey(std::string_view name);
  static std::string EscapeValue(std::string_view value);
  static std::string Unescape(std::string_view text);

  static constexpr std::size_t kMaxIniBytes = std::size_t(16) << 20;

private:
  struct TSection {
    std::string Name;
    std::vector<std::pair<std::string, std::string>> Keys;
    // key in ASCII lower case -> its index in Keys
    std::unordered_map<std::string, std::size_t> KeyIndex;
  };
  TSection* FindSection(const std::string& name);
  const TSection* FindSection(const std::string& name) const;
  TSection& AddSection(const std::string& name);
  static const std::pair<std::string, std::string>* FindKey(const TSection& section, const std::string& key);
  static void AddKey(TSection& section, std::string key, std::string value);

  // Indexes keep a large or hostile file linear to read.
  std::vector<TSection> FSections;
  std::unordered_map<std::string, std::size_t> FSectionIndex;
};
