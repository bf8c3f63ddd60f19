#pragma once
// A 16-byte globally unique identifier with the Windows field layout
// (D1, D2, D3 little-endian in memory, D4 as bytes) and its braced text form
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

struct TGUID {
  std::uint32_t D1 = 0;
  std::uint16_t D2 = 0;
  std::uint16_t D3 = 0;
  std::array<std::uint8_t, 8> D4{};

  // Parses the braced form at compile time; a malformed literal does not compile.
  static consteval TGUID Literal(std::string_view text) {
    TGUID g;
    if (!TryParse(text, g)) throw "malformed GUID literal";
    return g;
  }

  // Parses "{8-4-4-4-12}" (hex digits in either case); false on anything else.
  static constexpr bool TryParse(std::string_view text, TGUID& out) {
    if (text.size() != 38 || text.front() != '{' || text.back() != '}') return false;
    constexpr std::size_t dashes[] = {9, 14, 19, 24};
    for (std::size_t d : dashes)
      if (text[d] != '-') return false;
    std::uint8_t bytes[16]{};
    std::size_t pos = 1;
    for (int i = 0; i < 16; ++i) {
      if (text[pos] == '-') ++pos;
      int hi = HexValue(text[pos]);
      int lo = HexValue(text[pos + 1]);
      if (hi < 0 || lo < 0) return false;
      bytes[i] = static_cast<std::uint8_t>(hi * 16 + lo);
      pos += 2;
    }
    out.D1 = (std::uint32_t(bytes[0]) << 24) | (std::uint32_t(bytes[1]) << 16) | (std::uint32_t(bytes[2]) << 8) |
             bytes[3];
    out.D2 = static_cast<std::uint16_t>((bytes[4] << 8) | bytes[5]);
    out.D3 = static_cast<std::uint16_t>((bytes[6] << 8) | bytes[7]);
    for (int i = 0; i < 8; ++i) out.D4[i] = bytes[8 + i];
    return true;
  }

  // The 16 bytes as Windows keeps them in memory and files.
  std::array<std::uint8_t, 16> ToBytes() const;
  static TGUID FromBytes(const std::uint8_t* bytes);

  bool IsNull() const { return *this == TGUID{}; }

  friend constexpr bool operator==(const TGUID&, const TGUID&) = default;
  friend constexpr auto operator<=>(const TGUID&, const TGUID&) = default;

private:
  static constexpr int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }
};

constexpr TGUID GUID_NULL{};

// The braced upper-case text form.
std::string GUIDToString(const TGUID& guid);
// Parses the braced form; raises Exception on malformed text.
TGUID StringToGUID(std::string_view text);
bool IsEqualGUID(const TGUID& a, const TGUID& b);

template <>
struct std::hash<TGUID> {
  std::size_t operator()(const TGUID& g) const noexcept;
};
