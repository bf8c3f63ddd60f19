#pragma once
// Little-endian integers and IEEE floats as the program's files hold them, and
// the 80-bit x87 "Extended" format. The byte order is built with shifts, so the
// helpers are right on any host; callers check bounds before calling.

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

namespace LittleEndianDetail {
template <std::size_t N>
struct UnsignedOfSize;
template <>
struct UnsignedOfSize<1> {
  using type = std::uint8_t;
};
template <>
struct UnsignedOfSize<2> {
  using type = std::uint16_t;
};
template <>
struct UnsignedOfSize<4> {
  using type = std::uint32_t;
};
template <>
struct UnsignedOfSize<8> {
  using type = std::uint64_t;
};

// bool is left out: a file byte other than 0 or 1 is not a valid bool object.
template <class T>
constexpr bool kSupportedKind = (std::is_integral_v<T> && !std::is_same_v<T, bool>) || std::is_enum_v<T> ||
                                std::is_same_v<T, float> || std::is_same_v<T, double>;
template <class T>
constexpr bool kSupported = kSupportedKind<T> && (sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8);

template <class T>
using Bits = typename UnsignedOfSize<sizeof(T)>::type;
}  // namespace LittleEndianDetail

template <class T>
T ReadLE(const std::uint8_t* p) {
  static_assert(LittleEndianDetail::kSupported<T>);
  using U = LittleEndianDetail::Bits<T>;
  U bits = 0;
  for (std::size_t i = 0; i < sizeof(T); ++i) bits = static_cast<U>(bits | (U(p[i]) << (8 * i)));
  return std::bit_cast<T>(bits);
}

template <class T>
void WriteLE(std::uint8_t* p, T value) {
  static_assert(LittleEndianDetail::kSupported<T>);
  using U = LittleEndianDetail::Bits<T>;
  const U bits = std::bit_cast<U>(value);
  for (std::size_t i = 0; i < sizeof(T); ++i) p[i] = static_cast<std::uint8_t>(bits >> (8 * i));
}

template <class T>
void AppendLE(std::vector<std::uint8_t>& buffer, T value) {
  const std::size_t at = buffer.size();
  buffer.resize(at + sizeof(T));
  WriteLE(buffer.data() + at, value);
}

template <class T>
void AppendLE(std::string& buffer, T value) {
  std::uint8_t bytes[sizeof(T)];
  WriteLE(bytes, value);
  buffer.append(reinterpret_cast<const char*>(bytes), sizeof(T));
}

template <class T>
T ReadLE(const char* p) {
  return ReadLE<T>(reinterpret_cast<const std::uint8_t*>(p));
}

// Delphi's Extended: 64-bit mantissa with explicit integer bit, 15-bit
// exponent biased by 16383, sign; 10 bytes little-endian. On x86 long double is
// this format and the bytes are copied; elsewhere the value is converted (and
// rounded to the host's long double).
void LongDoubleToExtended(long double value, std::uint8_t out[10]);
long double ExtendedToLongDouble(const std::uint8_t in[10]);

// The conversion through sign, exponent and mantissa that hosts without the x87
// format use; exported so that it is tested on every host.
void LongDoubleToExtendedPortable(long double value, std::uint8_t out[10]);
long double ExtendedToLongDoublePortable(const std::uint8_t in[10]);
