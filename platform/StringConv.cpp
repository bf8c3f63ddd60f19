/*
 * Converts between UTF-8, UTF-16 and Windows-1252 and compares or maps text without regard to
 * case. DecodeUtf8Char and AppendUtf8 are the base for the other UTF-8 work, and kCp1252 supplies
 * the code points of single bytes. There are two families of case functions: UpperCase, LowerCase,
 * SameText and CompareText work on bytes and change ASCII letters alone, while the Ansi ones go
 * through ForEachAnsiChar and the code point mappings. The two can disagree on accented letters,
 * so stored keys and their lookups must stay within one family. Nothing here keeps state between
 * calls.
 */
#include "platform/StringConv.h"

#include <array>
#include <cstdint>

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Windows-1252 in its 0x80..0x9F row; every other byte is its Latin-1 code point.
// The five bytes Windows-1252 leaves undefined map to the C1 control of the same number.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80..87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88..8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90..97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98..9F
};

// Built at compile time: every byte first maps to itself, then the row from 0x80 is overlaid. So
// 0xE9 stays U+00E9, while 0x80 becomes U+20AC.
constexpr std::array<char16_t, 256> kCp1252 = [] {
  std::array<char16_t, 256> table{};
  for (int b = 0; b < 256; ++b) table[b] = static_cast<char16_t>(b);
  for (int i = 0; i < 32; ++i) table[0x80 + i] = kCp1252High[i];
  return table;
}();

// The inverse of kCp1252. Bytes outside the special row equal their code point; the rest is
// searched, so U+20AC gives 0x80. U+0080 gives -1, because that byte already belongs to U+20AC.
int Cp1252ByteOf(char32_t cp) {
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<int>(cp);
  for (int i = 0; i < 32; ++i)
    if (kCp1252High[i] == cp) return 0x80 + i;
  return -1;
}

bool In(char32_t c, char32_t first, char32_t last) { return c >= first && c <= last; }

// Ranges of case pairs where the capital sits at the even code point (or the odd one).
bool EvenUpperPair(char32_t c) {
  // Each range starts even and ends odd, so that no pair is cut and the callers can switch case by
  // the low bit alone: U+0101 and U+0100 belong together. U+0130, U+0131 and U+0138 are left out
  // because they do not follow this pattern.
  return In(c, 0x100, 0x12F) || In(c, 0x132, 0x137) || In(c, 0x14A, 0x177) || In(c, 0x370, 0x373) ||
         In(c, 0x376, 0x377) || In(c, 0x3D8, 0x3EF) || In(c, 0x460, 0x481) || In(c, 0x48A, 0x4BF) ||
         In(c, 0x4D0, 0x52F);
}
bool OddUpperPair(char32_t c) { return In(c, 0x139, 0x148) || In(c, 0x179, 0x17E) || In(c, 0x4C1, 0x4CE); }

// The pair ranges are tried first, then the single exceptions, then blocks with a constant
// distance. U+03C2 needs its own case and a gap in the block, since subtracting 0x20 would give
// U+03A2, which is no letter.
char32_t ToUpperChar(char32_t c) {
  if (c < 0x80) return In(c, 'a', 'z') ? c - 32 : c;
  if (c < 0x100) {
    // U+00F7 is the division sign amid the letters. U+00DF lies below the range and so stays as it
    // is.
    if (In(c, 0xE0, 0xFE) && c != 0xF7) return c - 32;
    return c == 0xFF ? 0x178 : c;
  }
  if (EvenUpperPair(c)) return (c & 1) ? c - 1 : c;
  if (OddUpperPair(c)) return (c & 1) ? c : c - 1;
  switch (c) {
    case 0x131: return 'I';
    case 0x17F: return 'S';
    case 0x3AC: return 0x386;
    case 0x3C2: return 0x3A3;
    case 0x3CC: return 0x38C;
    case 0x3D0: return 0x392;
    case 0x3D1: return 0x398;
    case 0x3D5: return 0x3A6;
    case 0x3D6: return 0x3A0;
    case 0x3D7: return 0x3CF;
    case 0x3F0: return 0x39A;
    case 0x3F1: return 0x3A1;
    case 0x3F2: return 0x3F9;
    case 0x3F3: return 0x37F;
    case 0x3F5: return 0x395;
    case 0x3F8: return 0x3F7;
    case 0x3FB: return 0x3FA;
    case 0x4CF: return 0x4C0;
    default: break;
  }
  if (In(c, 0x37B, 0x37D)) return c + 0x82;
  if (In(c, 0x3AD, 0x3AF)) return c - 0x25;
  if (In(c, 0x3B1, 0x3C1) || In(c, 0x3C3, 0x3CB)) return c - 0x20;
  if (In(c, 0x3CD, 0x3CE)) return c - 0x3F;
  if (In(c, 0x430, 0x44F)) return c - 0x20;
  if (In(c, 0x450, 0x45F)) return c - 0x50;
  return c;
}

// Not a strict inverse of ToUpperChar: several small forms share a capital, and U+03A3 lowers to
// U+03C3 wherever it stands in a word, as no context is looked at.
char32_t ToLowerChar(char32_t c) {
  if (c < 0x80) return In(c, 'A', 'Z') ? c + 32 : c;
  if (c < 0x100) return (In(c, 0xC0, 0xDE) && c != 0xD7) ? c + 32 : c;
  if (EvenUpperPair(c)) return (c & 1) ? c : c + 1;
  if (OddUpperPair(c)) return (c & 1) ? c + 1 : c;
  switch (c) {
    case 0x130: return 'i';
    case 0x178: return 0xFF;
    case 0x37F: return 0x3F3;
    case 0x386: return 0x3AC;
    case 0x38C: return 0x3CC;
    case 0x3CF: return 0x3D7;
    case 0x3F4: return 0x3B8;
    case 0x3F7: return 0x3F8;
    case 0x3F9: return 0x3F2;
    case 0x3FA: return 0x3FB;
    case 0x4C0: return 0x4CF;
    default: break;
  }
  if (In(c, 0x388, 0x38A)) return c + 0x25;
  if (In(c, 0x38E, 0x38F)) return c + 0x3F;
  if (In(c, 0x391, 0x3A1) || In(c, 0x3A3, 0x3AB)) return c + 0x20;
  if (In(c, 0x3FD, 0x3FF)) return c - 0x82;
  if (In(c, 0x400, 0x40F)) return c + 0x50;
  if (In(c, 0x410, 0x42F)) return c + 0x20;
  return c;
}

// Both steps are needed. U+0130 has no upper mapping and reaches 'I' through 'i', while U+0131 has
// no lower mapping and reaches 'I' in the second step.
char32_t FoldChar(char32_t c) { return ToUpperChar(ToLowerChar(c)); }

// Calls f for each code point of an ANSI string (valid UTF-8, else Windows-1252).
template <class F>
void ForEachAnsiChar(std::string_view text, F f) {
  // The choice is made for the whole string before f sees anything. One bad byte switches all of
  // it: C3 A9 E9 gives the three characters U+00C3, U+00A9 and U+00E9, not U+00E9 twice.
  if (IsValidUtf8(text)) {
    std::size_t pos = 0;
    char32_t cp = 0;
    while (pos < text.size() && DecodeUtf8Char(text, pos, cp)) f(cp);
  } else {
    for (unsigned char b : text) f(kCp1252[b]);
  }
}

std::u32string AnsiCodePoints(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  ForEachAnsiChar(text, [&](char32_t cp) { out.push_back(cp); });
  return out;
}

template <class Map>
std::string MapAnsi(std::string_view text, Map map) {
  std::string out;
  out.reserve(text.size());
  // The result can differ in byte length from the input: U+0131 takes two bytes and its capital
  // 'I' one.
  ForEachAnsiChar(text, [&](char32_t cp) { AppendUtf8(out, map(cp)); });
  return out;
}

// Bytes from 0x80 up fall outside the letter range whether char is signed or not, so UTF-8
// sequences pass unchanged.
char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

}  // namespace

bool DecodeUtf8Char(std::string_view text, std::size_t& pos, char32_t& cp) {
  if (pos >= text.size()) return false;
  auto byteAt = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byteAt(pos);
  if (lead < 0x80) {
    cp = lead;
    ++pos;
    return true;
  }
  std::size_t length;
  char32_t value;
  // The smallest code point that needs this length; a lower result is an overlong form, such as E0
  // 80 80 for zero.
  char32_t minimum;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, value = lead & 0x1F, minimum = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, value = lead & 0x0F, minimum = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, value = lead & 0x07, minimum = 0x10000;
  } else {
    return false;  // continuation byte, overlong lead C0/C1, or F5..FF
  }
  // Subtracting from the size cannot wrap, as pos is known to be below it.
  if (text.size() - pos < length) return false;
  for (std::size_t i = 1; i < length; ++i) {
    const unsigned char b = byteAt(pos + i);
    if ((b & 0xC0) != 0x80) return false;
    // Each continuation byte adds six bits: for E2 82 AC the value goes from 0x2 to 0x82 to
    // 0x20AC.
    value = (value << 6) | (b & 0x3F);
  }
  if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return false;
  // The outputs are set after the last check, which is how a failed call leaves them untouched.
  cp = value;
  pos += length;
  return true;
}

void AppendUtf8(std::string& out, char32_t cp) {
  // The replacement comes before the length is chosen, so it is encoded like any other three-byte
  // character.
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = kReplacement;
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// Empty text and plain ASCII count as valid.
bool IsValidUtf8(std::string_view text) {
  std::size_t pos = 0;
  char32_t cp = 0;
  while (pos < text.size()) {
    // Plain ASCII runs are the common case.
    if (static_cast<unsigned char>(text[pos]) < 0x80) {
      ++pos;
      continue;
    }
    if (!DecodeUtf8Char(text, pos, cp)) return false;
  }
  return true;
}

std::string AnsiToUtf8(std::string_view bytes) {
  if (IsValidUtf8(bytes)) return std::string(bytes);
  return Windows1252ToUtf8(bytes);
}

std::string Utf8ToAnsi(std::string_view text) { return std::string(text); }

// No test for UTF-8 is made here: C3 A9 comes out as two characters, so text that may already be
// UTF-8 belongs in AnsiToUtf8. The reserve is an estimate, since one byte can grow to three.
std::string Windows1252ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 2);
  for (unsigned char b : bytes) AppendUtf8(out, kCp1252[b]);
  return out;
}

char32_t Windows1252CodePoint(unsigned char byte) { return kCp1252[byte]; }

bool Utf8ToWindows1252(std::string_view text, std::string& out) {
  out.clear();
  out.reserve(text.size());
  bool complete = true;
  std::size_t pos = 0;
  while (pos < text.size()) {
    char32_t cp = 0;
    if (!DecodeUtf8Char(text, pos, cp)) {
      ++pos;
      out.push_back('?');
      complete = false;
      continue;
    }
    const int b = Cp1252ByteOf(cp);
    if (b < 0) {
      out.push_back('?');
      complete = false;
    } else {
      out.push_back(static_cast<char>(b));
    }
  }
  return complete;
}

std::u16string Utf8ToUtf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  ForEachAnsiChar(text, [&](char32_t cp) {
    if (cp >= 0x10000) {
      // Twenty bits remain and are split ten and ten: U+1F600 leaves 0xF600, which gives D83D and
      // DE00.
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  });
  return out;
}

std::string Utf16ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    // The bounds test comes before text[i + 1] is read, for a high surrogate at the very end. If
    // no low surrogate follows, just this unit is replaced and the next one is examined on its
    // own.
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      AppendUtf8(out, 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00));
      ++i;
    } else {
      AppendUtf8(out, unit);  // a lone surrogate becomes U+FFFD there
    }
  }
  return out;
}

// RegistryKeyNode uses the result as its map index, so a change in this mapping changes which key
// names count as the same.
std::string UpperCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = AsciiUpper(c);
  return out;
}

std::string LowerCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = AsciiLower(c);
  return out;
}

// Comparing sizes first is sound because ASCII folding keeps the byte length.
bool SameText(std::string_view a, std::string_view b) { return a.size() == b.size() && CompareText(a, b) == 0; }

int CompareText(std::string_view a, std::string_view b) {
  const std::size_t n = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < n; ++i) {
    // Unsigned bytes place non-ASCII text after ASCII on every platform. Folding upwards puts '_'
    // (0x5F) after all letters.
    const auto ca = static_cast<unsigned char>(AsciiUpper(a[i]));
    const auto cb = static_cast<unsigned char>(AsciiUpper(b[i]));
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

std::string AnsiUpperCase(std::string_view text) { return MapAnsi(text, ToUpperChar); }

std::string AnsiLowerCase(std::string_view text) { return MapAnsi(text, ToLowerChar); }

// Byte lengths must not be compared first here: U+0131 in two bytes equals "i" in one.
bool AnsiSameText(std::string_view a, std::string_view b) { return AnsiCompareText(a, b) == 0; }

// Each side is decoded on its own, so the single byte E9 equals the UTF-8 pair C3 A9. If one text
// is the beginning of the other, the one with fewer code points comes first.
int AnsiCompareText(std::string_view a, std::string_view b) {
  const std::u32string ca = AnsiCodePoints(a);
  const std::u32string cb = AnsiCodePoints(b);
  const std::size_t n = ca.size() < cb.size() ? ca.size() : cb.size();
  for (std::size_t i = 0; i < n; ++i) {
    const char32_t fa = FoldChar(ca[i]);
    const char32_t fb = FoldChar(cb[i]);
    if (fa != fb) return fa < fb ? -1 : 1;
  }
  if (ca.size() == cb.size()) return 0;
  return ca.size() < cb.size() ? -1 : 1;
}
