/*
 * Turns the text form of a hive into a tree of RegistryKeyNode and back, and gives that tree its
 * lookup and editing methods. Parsing goes line by line: LineReader cuts and trims, a bracketed
 * line picks the current key through SplitRegistryPath and AddSubKey, and a value line passes
 * through ParseValueLine into SetValue on that key. Writing walks the tree recursively from
 * AppendKey. The Append helpers mirror the Consume and Parse helpers, so a change to the format on
 * one side needs its match on the other, or saved text stops loading.
 */
#include "platform/RegistryHive.h"

#include "platform/StringConv.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr std::size_t kBytesPerHexLine = 25;

bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Dropping a trailing \r lets text with Windows line ends parse, and dropping leading blanks
// removes the indent of hex continuation lines. Blanks inside a quoted string survive because the
// quotes enclose them.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// On a mismatch s stays as it was, so ParseValueLine can try one type tag after another on the
// same text.
bool ConsumePrefix(std::string_view& s, std::string_view prefix) {
  if (s.substr(0, prefix.size()) != prefix) return false;
  s.remove_prefix(prefix.size());
  return true;
}

// Line breaks must leave in escaped form, because the reader splits lines before it looks at
// quotes. A lone byte 0xE9 does not decode and leaves as \xe9, while the pair 0xC3 0xA9 is copied
// through.
void AppendQuoted(std::string& out, std::string_view text) {
  static const char kHex[] = "0123456789abcdef";
  out.push_back('"');
  std::size_t pos = 0;
  while (pos < text.size()) {
    const auto c = static_cast<unsigned char>(text[pos]);
    if (c >= 0x80) {
      // Valid UTF-8 stays readable; a stray byte is escaped so it round-trips.
      std::size_t next = pos;
      char32_t cp = 0;
      if (DecodeUtf8Char(text, next, cp)) {
        out.append(text.substr(pos, next - pos));
        pos = next;
        continue;
      }
    }
    ++pos;
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      default:
        if (IsControl(c) || c >= 0x80) {
          out += "\\x";
          out.push_back(kHex[c >> 4]);
          out.push_back(kHex[c & 15]);
        } else {
          out.push_back(static_cast<char>(c));
        }
    }
  }
  out.push_back('"');
}

// Reads a quoted string at the start of s and removes it from s.
bool ConsumeQuoted(std::string_view& s, std::string& out) {
  out.clear();
  if (s.empty() || s.front() != '"') return false;
  std::size_t pos = 1;
  while (pos < s.size()) {
    const char c = s[pos++];
    if (c == '"') {
      // s moves only on success; after a failure the caller's view is unchanged, though out may
      // hold the part decoded so far.
      s.remove_prefix(pos);
      return true;
    }
    if (c != '\\') {
      out.push_back(c);
      continue;
    }
    if (pos >= s.size()) return false;
    const char e = s[pos++];
    switch (e) {
      case '\\': out.push_back('\\'); break;
      case '"': out.push_back('"'); break;
      case 'r': out.push_back('\r'); break;
      case 'n': out.push_back('\n'); break;
      case 't': out.push_back('\t'); break;
      case 'x': {
        if (s.size() - pos < 2) return false;
        const int hi = HexDigit(s[pos]);
        const int lo = HexDigit(s[pos + 1]);
        if (hi < 0 || lo < 0) return false;
        out.push_back(static_cast<char>(hi * 16 + lo));
        pos += 2;
        break;
      }
      default: return false;
    }
  }
  return false;  // no closing quote
}

// Takes one to eight hex digits, so value cannot overflow 32 bits. The bits are then read as
// signed: "2a" gives 42 and "ffffffff" gives -1.
bool ParseDword(std::string_view s, std::int32_t& out) {
  if (s.empty() || s.size() > 8) return false;
  std::uint32_t value = 0;
  for (char c : s) {
    const int d = HexDigit(c);
    if (d < 0) return false;
    value = value * 16 + static_cast<std::uint32_t>(d);
  }
  out = static_cast<std::int32_t>(value);
  return true;
}

// Empty text is a valid value of no bytes, but an empty piece is not: "01,02" gives two bytes,
// while "01," fails because the piece after the comma has no digits.
bool ParseHexBytes(std::string_view s, std::vector<std::uint8_t>& out) {
  out.clear();
  if (s.empty()) return true;
  for (;;) {
    const std::size_t comma = s.find(',');
    const std::string_view piece = Trim(s.substr(0, comma));
    if (piece.size() != 2) return false;
    const int hi = HexDigit(piece[0]);
    const int lo = HexDigit(piece[1]);
    if (hi < 0 || lo < 0) return false;
    out.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
    if (comma == std::string_view::npos) return true;
    s.remove_prefix(comma + 1);
  }
}

// Splits text into lines; the line number counts from 1.
class LineReader {
public:
  explicit LineReader(std::string_view text) : FText(text) {}
  // The line is a view into FText, so that text must outlive it. A final line feed yields no extra
  // empty line, and without one FPos ends one past the size, which the >= test also catches.
  bool Next(std::string_view& line) {
    if (FPos >= FText.size()) return false;
    const std::size_t end = std::min(FText.find('\n', FPos), FText.size());
    line = Trim(FText.substr(FPos, end - FPos));
    FPos = end + 1;
    ++FLine;
    return true;
  }
  int Line() const { return FLine; }

private:
  std::string_view FText;
  std::size_t FPos = 0;
  int FLine = 0;
};

// The line must not be empty, since front() is read at once. The reader is passed along because a
// hex value may take further lines; an error found after that is reported with the number of the
// last line taken.
bool ParseValueLine(std::string_view line, LineReader& reader, RegistryValue& value) {
  if (line.front() == '@') {
    line.remove_prefix(1);
    value.Name.clear();
  } else if (!ConsumeQuoted(line, value.Name)) {
    return false;
  }
  if (!ConsumePrefix(line, "=")) return false;
  if (ConsumePrefix(line, "sz:")) {
    value.Type = rdString;
    return ConsumeQuoted(line, value.Text) && line.empty();
  }
  if (ConsumePrefix(line, "dword:")) {
    value.Type = rdInteger;
    return ParseDword(line, value.Integer);
  }
  if (ConsumePrefix(line, "hex:")) {
    value.Type = rdBinary;
    // The pieces are not adjacent in the source text, so they are joined in a copy. Lines arrive
    // trimmed, which puts the backslash last and leaves the comma before it to separate the bytes
    // across the break. A backslash on the last line of the text is an error.
    std::string joined(line);
    while (!joined.empty() && joined.back() == '\\') {
      joined.pop_back();
      std::string_view next;
      if (!reader.Next(next)) return false;
      joined.append(next);
    }
    return ParseHexBytes(joined, value.Data);
  }
  return false;
}

void AppendValue(std::string& out, const RegistryValue& value) {
  if (value.Name.empty())
    out.push_back('@');
  else
    AppendQuoted(out, value.Name);
  out.push_back('=');
  switch (value.Type) {
    case rdString:
      out += "sz:";
      AppendQuoted(out, value.Text);
      break;
    case rdInteger: {
      char digits[16];
      // The cast keeps the bits of a negative number, so -1 is written as ffffffff and ParseDword
      // restores it. Prefix, eight digits and terminator take 15 of the 16 bytes.
      std::snprintf(digits, sizeof digits, "dword:%08x", static_cast<std::uint32_t>(value.Integer));
      out += digits;
      break;
    }
    case rdBinary:
    // A value of unknown type is written from its Data and comes back as rdBinary, because the
    // text has no tag for it.
    case rdUnknown: {
      static const char kHex[] = "0123456789abcdef";
      out += "hex:";
      for (std::size_t i = 0; i < value.Data.size(); ++i) {
        // With 25 bytes to a line, the break falls before index 25, 50 and so on; the comma stays
        // at the end of the old line.
        if (i > 0) out += (i % kBytesPerHexLine == 0) ? ",\\\n  " : ",";
        out.push_back(kHex[value.Data[i] >> 4]);
        out.push_back(kHex[value.Data[i] & 15]);
      }
      break;
    }
  }
  out.push_back('\n');
}

// A key's values come before its sub-keys, since the next bracketed line redirects whatever
// follows it. The root has an empty path and gets its line only when it holds values. Names are
// written unescaped, so they must be ones SplitRegistryPath accepts.
void AppendKey(std::string& out, const RegistryKeyNode& key, const std::string& path) {
  if (!path.empty() || !key.Values.empty()) {
    out += '[' + path + "]\n";
    for (const RegistryValue& value : key.Values) AppendValue(out, value);
    out.push_back('\n');
  }
  for (const auto& [folded, sub] : key.SubKeys)
    AppendKey(out, *sub, path.empty() ? sub->Name : path + '\\' + sub->Name);
}

}  // namespace

RegistryKeyNode* RegistryKeyNode::FindSubKey(std::string_view name) const {
  auto it = SubKeys.find(UpperCase(name));
  return it == SubKeys.end() ? nullptr : it->second.get();
}

// Indexing the map creates an empty slot for a new name, which is filled at once. Nodes live
// behind unique_ptr, so the returned reference stays valid while other keys are added.
RegistryKeyNode& RegistryKeyNode::AddSubKey(std::string_view name) {
  auto& slot = SubKeys[UpperCase(name)];
  if (!slot) {
    slot = std::make_unique<RegistryKeyNode>();
    slot->Name = std::string(name);
  }
  return *slot;
}

// The whole subtree is destroyed with the key, so pointers to any node or value below it dangle
// afterwards.
bool RegistryKeyNode::DeleteSubKey(std::string_view name) { return SubKeys.erase(UpperCase(name)) > 0; }

// The pointer leads into the Values vector; adding or deleting a value can invalidate it.
const RegistryValue* RegistryKeyNode::FindValue(std::string_view name) const {
  for (const RegistryValue& value : Values)
    if (SameText(value.Name, name)) return &value;
  return nullptr;
}

RegistryValue* RegistryKeyNode::FindValue(std::string_view name) {
  // The cast to const selects the other overload; without it the method would call itself
  // endlessly.
  return const_cast<RegistryValue*>(static_cast<const RegistryKeyNode*>(this)->FindValue(name));
}

void RegistryKeyNode::SetValue(RegistryValue value) {
  if (RegistryValue* existing = FindValue(value.Name)) {
    // The stored name is moved into the new value before the whole value is overwritten: setting
    // "COUNT" over "Count" keeps "Count" and its place in the list.
    value.Name = std::move(existing->Name);
    *existing = std::move(value);
  } else {
    Values.push_back(std::move(value));
  }
}

bool RegistryKeyNode::DeleteValue(std::string_view name) {
  auto it = std::find_if(Values.begin(), Values.end(), [&](const RegistryValue& v) { return SameText(v.Name, name); });
  if (it == Values.end()) return false;
  Values.erase(it);
  return true;
}

// "\a\b\" gives a and b, and "\" alone gives no components, meaning the root. On failure
// components may hold the names split so far.
bool SplitRegistryPath(std::string_view path, std::vector<std::string>& components) {
  components.clear();
  if (!path.empty() && path.front() == '\\') path.remove_prefix(1);
  if (!path.empty() && path.back() == '\\') path.remove_suffix(1);
  if (path.empty()) return true;
  for (;;) {
    const std::size_t sep = path.find('\\');
    const std::string_view name = path.substr(0, sep);
    if (name.empty()) return false;
    for (unsigned char c : name)
      if (IsControl(c)) return false;
    // Checked before adding, so the 512th component is still accepted and the 513th is refused.
    if (components.size() == kMaxRegistryKeyDepth) return false;
    components.emplace_back(name);
    if (sep == std::string_view::npos) return true;
    path.remove_prefix(sep + 1);
  }
}

bool ParseRegistryHive(std::string_view text, RegistryKeyNode& root, std::string& error) {
  // Without this a UTF-8 byte order mark would make the first line fail as unexpected text.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  LineReader reader(text);
  RegistryKeyNode* current = nullptr;
  std::string_view line;
  auto fail = [&](const char* what) {
    error = "line " + std::to_string(reader.Line()) + ": " + what;
    return false;
  };
  while (reader.Next(line)) {
    if (line.empty() || line.front() == ';') continue;
    if (line.front() == '[') {
      if (line.back() != ']' || line.size() < 2) return fail("key line without closing bracket");
      std::vector<std::string> components;
      if (!SplitRegistryPath(line.substr(1, line.size() - 2), components)) return fail("malformed key path");
      // Each path starts again from the root and creates missing parents on the way. A key line
      // that repeats an earlier path returns to the same node, where a repeated value name
      // replaces the earlier value. An empty path leaves current at the root.
      current = &root;
      for (const std::string& name : components) current = &current->AddSubKey(name);
      continue;
    }
    if (line.front() != '"' && line.front() != '@') return fail("unexpected text");
    if (current == nullptr) return fail("value before the first key line");
    RegistryValue value;
    if (!ParseValueLine(line, reader, value)) return fail("malformed value");
    current->SetValue(std::move(value));
  }
  return true;
}

std::string SerializeRegistryHive(const RegistryKeyNode& root) {
  std::string out = "; Brisvue registry hive (UTF-8)\n\n";
  AppendKey(out, root, std::string());
  return out;
}
