/*
 * Parses ini text into ordered sections of ordered keys, looks values up, changes them in memory
 * and writes the text back. Beside each vector stands a hash index from name to position, so
 * whatever changes a vector must change its index too. Loading trims the raw text first and
 * unescapes it afterwards, the reverse of saving, which is why blanks at the ends of a value
 * survive. Lookups go from FindSection to FindKey; the pointers they answer hold only until the
 * vector behind them is next changed. Nothing reaches the disk before SaveToFile.
 */
#include "framework/IniFile.h"

#include "framework/vcl/FileErrors.h"
#include "framework/vcl/WholeFile.h"

#include <cerrno>
#include <cstring>

#include <sys/stat.h>

namespace {

// Folds A to Z only and leaves other bytes alone, so the result does not depend on the locale and
// UTF-8 sequences stay whole.
std::string LowerKey(std::string_view key) {
  std::string lower(key);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lower;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Narrows the view without copying; the result points into the caller's text and must not outlive
// it.
std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// Blanks at either end are written as hex escapes, so trimming a read line
// never removes a blank that belongs to the text.
std::string Escape(std::string_view text, std::string_view specials, std::string_view leadingSpecials) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size() + 8);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // Unsigned, so that bytes from 0x80 up are not negative and do not pass for control bytes
    // below 0x20.
    const auto byte = static_cast<unsigned char>(c);
    // A one-character text is at both ends. With this, " a b" becomes "\x20a b": the inner blank
    // stays as it is.
    const bool atEnd = i == 0 || i + 1 == text.size();
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (byte < 0x20 || byte == 0x7F || (c == ' ' && atEnd)) {
      out += "\\x";
      // High digit first: byte 0x1B gives 1 and B, written "\x1B".
      out += hex[byte >> 4];
      out += hex[byte & 15];
    } else if (specials.find(c) != std::string_view::npos ||
               (i == 0 && leadingSpecials.find(c) != std::string_view::npos)) {
      out += '\\';
      out += c;
    } else {
      out += c;
    }
  }
  return out;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The position of the first stop character that no backslash escapes, or npos.
std::size_t FindUnescaped(std::string_view text, char stop, std::size_t from) {
  for (std::size_t i = from; i < text.size(); ++i) {
    if (text[i] == '\\') {
      // Steps over the escaped character too. In "a\=b=c" the search for '=' passes index 2 and
      // answers 4.
      ++i;
    } else if (text[i] == stop) {
      return i;
    }
  }
  return std::string_view::npos;
}

}  // namespace

std::string TIniFile::EscapeSection(std::string_view name) { return Escape(name, "]", "[;#"); }

std::string TIniFile::EscapeKey(std::string_view name) { return Escape(name, "=", "[;#"); }

// Needs no specials: a line is split at its first unescaped '=', so "a=b" can stand in a value as
// it is.
std::string TIniFile::EscapeValue(std::string_view value) { return Escape(value, "", ""); }

std::string TIniFile::Unescape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // A backslash that ends the text has nothing to escape and is kept as a plain character.
    if (c != '\\' || i + 1 == text.size()) {
      out += c;
      continue;
    }
    const char next = text[++i];
    switch (next) {
      case 'r':
        out += '\r';
        break;
      case 'n':
        out += '\n';
        break;
      case 't':
        out += '\t';
        break;
      case 'x': {
        // Digits past the end count as invalid. "\x41" gives 4 * 16 + 1 = 65, the letter A; "\x4"
        // at the end of the text gives "x4", since only the x is consumed here.
        const int high = i + 1 < text.size() ? HexDigit(text[i + 1]) : -1;
        const int low = i + 2 < text.size() ? HexDigit(text[i + 2]) : -1;
        if (high >= 0 && low >= 0) {
          out += static_cast<char>(high * 16 + low);
          i += 2;
        } else {
          out += 'x';
        }
        break;
      }
      default:
        // Also serves "\\", "\]", "\=" and the escaped leading characters, which stand for
        // themselves.
        out += next;
        break;
    }
  }
  return out;
}

void TIniFile::LoadFromFile(const std::string& fileName, std::size_t maxBytes) {
  struct stat info {};
  // Only a file that does not exist counts as empty. Other failures of stat fall through to the
  // read, so that an unreadable file is not mistaken for an empty one.
  if (::stat(fileName.c_str(), &info) != 0 && errno == ENOENT) {
    Clear();
    return;
  }
  LoadFromText(ReadWholeFile(fileName, maxBytes));
}

void TIniFile::LoadFromText(std::string_view text) {
  Clear();
  TSection* current = nullptr;
  std::size_t start = 0;
  // The last line needs no newline: end is then text.size() and start becomes one more, which ends
  // the loop. An empty text makes one pass over an empty line.
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    // Must go before Trim, which does not count '\r' as a blank and would leave blanks in front of
    // it.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    line = Trim(line);
    if (line.empty() || line.front() == ';' || line.front() == '#') continue;
    if (line.front() == '[') {
      const std::size_t close = FindUnescaped(line, ']', 1);
      // A section line without its bracket is damage: its keys are dropped
      // rather than filed under a wrong name.
      if (close == std::string_view::npos) {
        current = nullptr;
        continue;
      }
      // Trimmed before unescaping; the other way round, a blank written as "\x20" would be lost.
      const std::string name = Unescape(Trim(line.substr(1, close - 1)));
      // A section that appears again continues the first one. The pointer is fetched anew at each
      // header because AddSection may move the vector's elements.
      current = FindSection(name);
      if (current == nullptr) current = &AddSection(name);
      continue;
    }
    const std::size_t equals = FindUnescaped(line, '=', 0);
    if (equals == std::string_view::npos || current == nullptr) continue;
    std::string key = Unescape(Trim(line.substr(0, equals)));
    std::string value = Unescape(Trim(line.substr(equals + 1)));
    // The first of repeated keys counts, as Windows reads them.
    if (FindKey(*current, key) == nullptr) AddKey(*current, std::move(key), std::move(value));
  }
}

std::string TIniFile::SaveToText() const {
  std::string text;
  for (const TSection& section : FSections) {
    // Puts an empty line between sections but none before the first.
    if (!text.empty()) text += '\n';
    text += '[';
    text += EscapeSection(section.Name);
    text += "]\n";
    for (const auto& [key, value] : section.Keys) {
      text += EscapeKey(key);
      text += '=';
      text += EscapeValue(value);
      text += '\n';
    }
  }
  return text;
}

void TIniFile::SaveToFile(const std::string& fileName) const { WriteFileAtomically(fileName, SaveToText()); }

void TIniFile::Clear() {
  FSections.clear();
  FSectionIndex.clear();
}

TIniFile::TSection* TIniFile::FindSection(const std::string& name) {
  const auto it = FSectionIndex.find(name);
  return it == FSectionIndex.end() ? nullptr : &FSections[it->second];
}

const TIniFile::TSection* TIniFile::FindSection(const std::string& name) const {
  const auto it = FSectionIndex.find(name);
  return it == FSectionIndex.end() ? nullptr : &FSections[it->second];
}

// The caller must have checked that the name is absent: emplace would keep the old position while
// a second section is appended. The size before push_back is the new section's index. The returned
// reference holds until sections are next added or erased.
TIniFile::TSection& TIniFile::AddSection(const std::string& name) {
  FSectionIndex.emplace(name, FSections.size());
  FSections.push_back(TSection{name, {}, {}});
  return FSections.back();
}

const std::pair<std::string, std::string>* TIniFile::FindKey(const TSection& section, const std::string& key) {
  const auto it = section.KeyIndex.find(LowerKey(key));
  return it == section.KeyIndex.end() ? nullptr : &section.Keys[it->second];
}

void TIniFile::AddKey(TSection& section, std::string key, std::string value) {
  // The lower-cased copy has to be made before key is moved from on the next line. As with
  // sections, the key must not be present yet.
  section.KeyIndex.emplace(LowerKey(key), section.Keys.size());
  section.Keys.emplace_back(std::move(key), std::move(value));
}

bool TIniFile::SectionExists(const std::string& section) const { return FindSection(section) != nullptr; }

std::string TIniFile::ReadString(const std::string& section, const std::string& key,
                                 const std::string& defaultValue) const {
  if (const TSection* found = FindSection(section))
    if (const auto* entry = FindKey(*found, key)) return entry->second;
  return defaultValue;
}

void TIniFile::WriteString(const std::string& section, const std::string& key, const std::string& value) {
  TSection* found = FindSection(section);
  if (found == nullptr) found = &AddSection(section);
  if (const auto* entry = FindKey(*found, key)) {
    // FindKey answers a const pointer, so its distance from the start of Keys gives the index to
    // write through. The key keeps its place and its first spelling.
    found->Keys[std::size_t(entry - found->Keys.data())].second = value;
    return;
  }
  AddKey(*found, key, value);
}

void TIniFile::DeleteKey(const std::string& section, const std::string& key) {
  TSection* found = FindSection(section);
  if (found == nullptr) return;
  const auto it = found->KeyIndex.find(LowerKey(key));
  if (it == found->KeyIndex.end()) return;
  found->Keys.erase(found->Keys.begin() + std::ptrdiff_t(it->second));
  // Keys behind the erased one move down by one, so the index is rebuilt: with a, b, c and b
  // deleted, c goes from 2 to 1. The section stays, even without keys.
  found->KeyIndex.clear();
  for (std::size_t i = 0; i < found->Keys.size(); ++i) found->KeyIndex.emplace(LowerKey(found->Keys[i].first), i);
}

void TIniFile::EraseSection(const std::string& section) {
  const auto it = FSectionIndex.find(section);
  if (it == FSectionIndex.end()) return;
  FSections.erase(FSections.begin() + std::ptrdiff_t(it->second));
  // Rebuilt for the same reason as in DeleteKey, as later sections have moved down; each removal
  // therefore costs time in proportion to the number of sections.
  FSectionIndex.clear();
  for (std::size_t i = 0; i < FSections.size(); ++i) FSectionIndex.emplace(FSections[i].Name, i);
}

std::vector<std::string> TIniFile::ReadSections() const {
  std::vector<std::string> names;
  names.reserve(FSections.size());
  for (const TSection& section : FSections) names.push_back(section.Name);
  return names;
}

// A missing section gives an empty list, just like one without keys; SectionExists tells them
// apart.
std::vector<std::string> TIniFile::ReadSection(const std::string& section) const {
  std::vector<std::string> names;
  if (const TSection* found = FindSection(section))
    for (const auto& entry : found->Keys) names.push_back(entry.first);
  return names;
}
