/*
 * Converts long double to and from the 10-byte extended format. The portable pair takes the number
 * apart with frexp and rebuilds it with ldexp, sharing one bias and one denormal scale so that
 * both directions agree. The preprocessor picks what the general functions do: copy the bytes
 * where the host's long double has this format, otherwise call the portable pair.
 */
#include "platform/LittleEndian.h"

#include <cfloat>
#include <cmath>
#include <limits>

namespace {
constexpr std::uint64_t kIntegerBit = std::uint64_t(1) << 63;
constexpr int kBias = 16383;
// A denormal's value is mantissa * 2^(1 - bias - 63).
constexpr int kDenormalShift = kBias - 1 + 63;

// The exponent must already be biased and within 0 to 0x7FFF, or it would spill into the sign bit.
void StoreExtended(std::uint8_t out[10], bool negative, int exponent, std::uint64_t mantissa) {
  WriteLE(out, mantissa);
  WriteLE(out + 8, static_cast<std::uint16_t>((negative ? 0x8000 : 0) | exponent));
}
}  // namespace

void LongDoubleToExtendedPortable(long double value, std::uint8_t out[10]) {
  const bool negative = std::signbit(value);
  if (std::isnan(value)) return StoreExtended(out, negative, 0x7FFF, kIntegerBit | (kIntegerBit >> 1));
  if (std::isinf(value)) return StoreExtended(out, negative, 0x7FFF, kIntegerBit);
  // Zero is handled before frexp, whose zero exponent would otherwise yield a nonzero biased one.
  // The sign of -0 is kept.
  if (value == 0) return StoreExtended(out, negative, 0, 0);

  const long double magnitude = std::fabs(value);
  int e = 0;
  const long double fraction = std::frexp(magnitude, &e);  // magnitude = fraction * 2^e, fraction in [0.5, 1)
  // The format wants a significand in [1, 2), hence e - 1. For 1.0, frexp gives 0.5 and e = 1, so
  // exponent is 16383 and mantissa 2^63.
  int exponent = e - 1 + kBias;
  std::uint64_t mantissa = 0;
  if (exponent >= 1) {
    long double scaled = std::nearbyint(std::ldexp(fraction, 64));
    // 2^64 does not fit the 64-bit mantissa, so it is halved and the exponent raised.
    if (scaled >= std::ldexp(1.0L, 64)) {  // rounding carried into a new bit
      scaled = std::ldexp(1.0L, 63);
      ++exponent;
    }
    mantissa = static_cast<std::uint64_t>(scaled);
  } else {
    // Below the smallest normal: a denormal, or the smallest normal when rounding carries.
    mantissa = static_cast<std::uint64_t>(std::nearbyint(std::ldexp(magnitude, kDenormalShift)));
    exponent = (mantissa & kIntegerBit) ? 1 : 0;
  }
  // Too large for the format, possibly only through the carry above: becomes infinity.
  if (exponent >= 0x7FFF) return StoreExtended(out, negative, 0x7FFF, kIntegerBit);
  StoreExtended(out, negative, exponent, mantissa);
}

long double ExtendedToLongDoublePortable(const std::uint8_t in[10]) {
  const std::uint64_t mantissa = ReadLE<std::uint64_t>(in);
  const std::uint16_t signAndExponent = ReadLE<std::uint16_t>(in + 8);
  const bool negative = (signAndExponent & 0x8000) != 0;
  const int exponent = signAndExponent & 0x7FFF;
  long double result;
  if (exponent == 0x7FFF) {
    // Only the canonical bit pattern is infinity; pseudo-infinities are invalid operands on the x87.
    result = mantissa == kIntegerBit ? std::numeric_limits<long double>::infinity()
                                     : std::numeric_limits<long double>::quiet_NaN();
  } else if (exponent == 0) {
    // Exponent 0 scales like exponent 1, so a set integer bit still gives the right value.
    result = std::ldexp(static_cast<long double>(mantissa), -kDenormalShift);
  } else if ((mantissa & kIntegerBit) == 0) {
    result = std::numeric_limits<long double>::quiet_NaN();  // an "unnormal", invalid on the x87
  } else {
    // The mantissa is read as an integer, hence the extra 63: 2^63 with exponent 16383 gives 1.0.
    result = std::ldexp(static_cast<long double>(mantissa), exponent - kBias - 63);
  }
  return negative ? -result : result;
}

#if (defined(__x86_64__) || defined(__i386__)) && LDBL_MANT_DIG == 64

// Only the first 10 bytes hold the value; the rest of the object is padding.
void LongDoubleToExtended(long double value, std::uint8_t out[10]) { std::memcpy(out, &value, 10); }

long double ExtendedToLongDouble(const std::uint8_t in[10]) {
  long double value = 0;
  std::memcpy(&value, in, 10);
  return value;
}

#else

void LongDoubleToExtended(long double value, std::uint8_t out[10]) { LongDoubleToExtendedPortable(value, out); }

long double ExtendedToLongDouble(const std::uint8_t in[10]) { return ExtendedToLongDoublePortable(in); }

#endif
