/*
 * Cuts text into parts at a separator and writes durations, sizes and whole numbers as text. The
 * line functions are the token functions with CR LF as separator; GetToken walks the parts through
 * ForEachToken, while CountTokens counts the separators itself, so both must search in the same
 * way. The size and number formats first make plain digits with "." as decimal point and put in
 * the given separators only afterwards.
 */
#include "framework/StringTools.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <system_error>

#include <langinfo.h>

namespace {

// Only the pair splits: "a\nb" is a single line.
constexpr std::string_view CrLf = "\r\n";

// Splits text at each separator, left to right without overlaps, and calls
// visit(part, index) until it returns false.
template <class Visit>
void ForEachToken(std::string_view text, std::string_view separator, Visit visit) {
  // An empty separator is found at every position and has no length, so start would never advance
  // in the loop below.
  if (separator.empty()) {
    visit(text, 0);
    return;
  }
  std::size_t start = 0;
  for (std::int32_t index = 0;; ++index) {
    const std::size_t found = text.find(separator, start);
    const std::size_t end = found == std::string_view::npos ? text.size() : found;
    // The part is visited before the end is tested, so a text ending in a separator still yields
    // its empty last part: "a\r\n" gives "a", then "".
    if (!visit(text.substr(start, end - start), index) || found == std::string_view::npos) return;
    start = found + separator.size();
  }
}

// Inserts the separator between groups of three digits of an unsigned decimal integer.
std::string GroupThousands(std::string_view digits, std::string_view separator) {
  // A separator goes before a digit when the count of digits from there on is a multiple of three:
  // in 1234567 before the 2 (six left) and the 5 (three left). A sign would count as a digit, so
  // callers take it off first.
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += separator;
    out += digits[i];
  }
  return out;
}

// value with the given number of decimals and "." as the decimal point,
// whatever the C library's locale says.
template <class T>
std::string Fixed(T value, int decimals) {
  // Ample for the callers, whose values come from 64-bit integers and have at most 19 digits
  // before the point. A value that did not fit would give an empty text.
  char buffer[128];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  return error == std::errc() ? std::string(buffer, end) : std::string();
}

}  // namespace

std::int32_t CountTokens(std::string_view text, std::string_view separator) {
  if (text.empty()) return 0;
  if (separator.empty()) return 1;
  std::int32_t separators = 0;
  // The search resumes behind the separator found, as in ForEachToken: "aaa" holds "aa" once.
  for (std::size_t pos = text.find(separator); pos != std::string_view::npos;
       pos = text.find(separator, pos + separator.size()))
    ++separators;
  // A text of nothing but separators gets no extra token: "\r\n\r\n" has 4 bytes, 2 * 2, and
  // counts 2; "a\r\n" has 3 bytes, more than 1 * 2, and also counts 2.
  const bool holdsOther = text.size() > static_cast<std::size_t>(separators) * separator.size();
  return separators + (holdsOther ? 1 : 0);
}

std::string GetToken(std::string_view text, std::string_view separator, std::int32_t index) {
  if (index < 0) index = 0;
  std::string result;
  ForEachToken(text, separator, [&](std::string_view part, std::int32_t i) {
    // True goes on to the next part. False, after the wanted one, spares searching the rest; if
    // the parts run out first, result stays empty.
    if (i < index) return true;
    result = part;
    return false;
  });
  return result;
}

std::int32_t CountLines(std::string_view text) { return CountTokens(text, CrLf); }

std::string GetLine(std::string_view text, std::int32_t index) { return GetToken(text, CrLf, index); }

std::string StripControlChars(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // Where char is signed, the bytes of UTF-8 sequences are negative; without the cast they would
  // be dropped as control characters.
  for (const char c : text)
    if (static_cast<unsigned char>(c) >= 32) out += c;
  return out;
}

std::string FormatDurationMs(std::int64_t milliseconds) {
  char buffer[64];
  if (milliseconds < 60000) {
    return Fixed(static_cast<double>(milliseconds) / 1000.0, 1) + " s";
  }
  const long long minutes = milliseconds / 60000;
  // 61500 gives 1 minute, 61 % 60 = 1 second and 500 / 10 = 50 hundredths. The last digit is cut
  // off, not rounded, so 120009 reads "2:00 min".
  const int seconds = static_cast<int>(milliseconds / 1000 % 60);
  const int hundredths = static_cast<int>(milliseconds % 1000 / 10);
  if (hundredths != 0)
    std::snprintf(buffer, sizeof buffer, "%lld:%02d.%02d min", minutes, seconds, hundredths);
  else
    std::snprintf(buffer, sizeof buffer, "%lld:%02d min", minutes, seconds);
  return buffer;
}

std::string FormatMinSec(std::int64_t milliseconds) {
  // The sign is written once, in front: -61500 gives "-1:01". Dividing the negative value would
  // leave a sign on the seconds too.
  const bool negative = milliseconds < 0;
  // Magnitude as unsigned, so the most negative value does not overflow.
  const std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(milliseconds)
                                           : static_cast<std::uint64_t>(milliseconds);
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "%s%llu:%02u", negative ? "-" : "",
                static_cast<unsigned long long>(magnitude / 60000),
                static_cast<unsigned>(magnitude / 1000 % 60));
  return buffer;
}

TNumberSeparators LocaleNumberSeparators() {
  // nl_langinfo answers for the calling thread's locale (uselocale), else the global one.
  TNumberSeparators separators{nl_langinfo(THOUSEP), nl_langinfo(RADIXCHAR)};
  // Without a decimal point the two parts would run together, 1.50 reading as 150.
  if (separators.Decimal.empty()) separators.Decimal = '.';
  return separators;
}

std::string FormatByteSize(std::int64_t size) { return FormatByteSize(size, LocaleNumberSeparators()); }

std::string FormatByteSize(std::int64_t size, const TNumberSeparators& separators) {
  static constexpr const char* Units[] = {" Bytes", " KB", " MB", " GB"};
  long double value = static_cast<long double>(size);
  std::size_t unit = 0;
  // The first condition keeps unit inside the table, so sizes beyond GB stay in GB. 1536 is
  // divided once and gives 1.5 KB; 1023 stays in bytes.
  while (unit + 1 < std::size(Units) && value / 1024 >= 1) {
    value /= 1024;
    ++unit;
  }
  const std::string fixed = Fixed(value, 2);
  std::string_view number(fixed);
  std::string out;
  if (!number.empty() && number.front() == '-') {
    out += '-';
    number.remove_prefix(1);
  }
  const std::size_t point = number.find('.');
  // Only the digits before the point are grouped; the decimals follow unchanged.
  out += GroupThousands(number.substr(0, point), separators.Thousands);
  if (point != std::string_view::npos) {
    out += separators.Decimal;
    out += number.substr(point + 1);
  }
  return out + Units[unit];
}

std::string FormatWholeNumber(std::int64_t value) { return FormatWholeNumber(value, LocaleNumberSeparators()); }

std::string FormatWholeNumber(std::int64_t value, const TNumberSeparators& separators) {
  // The sign is removed from the text, not by negating the value, which would overflow for the
  // smallest int64.
  const std::string digits = std::to_string(value);
  std::string_view number(digits);
  std::string out;
  if (!number.empty() && number.front() == '-') {
    out += '-';
    number.remove_prefix(1);
  }
  return out + GroupThousands(number, separators.Thousands);
}

std::int32_t RoundUp(double value) {
  // NaN fails both comparisons below and would reach the cast, whose result is then undefined.
  if (std::isnan(value)) return 0;
  const double up = std::ceil(value);
  // The limits are tested before the cast, because converting a double outside the int32 range is
  // undefined. Infinities end here as well.
  if (up >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
    return std::numeric_limits<std::int32_t>::max();
  if (up <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
    return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(up);
}
