/*
 * Converts a GUID between its fields, its 16-byte layout and its braced text. The byte and text
 * conversions each have an inverse, so a value survives the round trip, and hashing runs over the
 * byte form.
 */
#include "platform/Guid.h"

#include "platform/Exception.h"

#include <cstdio>

std::array<std::uint8_t, 16> TGUID::ToBytes() const {
  std::array<std::uint8_t, 16> b{};
  // Lowest byte first: D1 = 0x01020304 is stored as 04 03 02 01.
  for (int i = 0; i < 4; ++i) b[i] = static_cast<std::uint8_t>(D1 >> (8 * i));
  b[4] = static_cast<std::uint8_t>(D2);
  b[5] = static_cast<std::uint8_t>(D2 >> 8);
  b[6] = static_cast<std::uint8_t>(D3);
  b[7] = static_cast<std::uint8_t>(D3 >> 8);
  for (int i = 0; i < 8; ++i) b[8 + i] = D4[i];
  return b;
}

// The caller must supply 16 readable bytes; no length is passed that could be checked.
TGUID TGUID::FromBytes(const std::uint8_t* b) {
  TGUID g;
  g.D1 = std::uint32_t(b[0]) | (std::uint32_t(b[1]) << 8) | (std::uint32_t(b[2]) << 16) | (std::uint32_t(b[3]) << 24);
  g.D2 = static_cast<std::uint16_t>(b[4] | (b[5] << 8));
  g.D3 = static_cast<std::uint16_t>(b[6] | (b[7] << 8));
  for (int i = 0; i < 8; ++i) g.D4[i] = b[8 + i];
  return g;
}

std::string GUIDToString(const TGUID& g) {
  // 38 characters plus the terminating zero.
  char text[39];
  std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", unsigned(g.D1), unsigned(g.D2),
                unsigned(g.D3), g.D4[0], g.D4[1], g.D4[2], g.D4[3], g.D4[4], g.D4[5], g.D4[6], g.D4[7]);
  return text;
}

TGUID StringToGUID(std::string_view text) {
  TGUID g;
  if (!TGUID::TryParse(text, g)) throw Exception("'" + std::string(text) + "' ist kein gültiger GUID-Wert");
  return g;
}

bool IsEqualGUID(const TGUID& a, const TGUID& b) { return a == b; }

std::size_t std::hash<TGUID>::operator()(const TGUID& g) const noexcept {
  // Equal GUIDs give equal bytes and so equal hashes, as unordered containers require.
  auto b = g.ToBytes();
  std::size_t h = 1469598103934665603ull;
  for (auto byte : b) h = (h ^ byte) * 1099511628211ull;
  return h;
}
