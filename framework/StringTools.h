#pragma once
// Texts split into lines or tokens, and the program's short formats for
// durations and byte sizes. All pure except FormatByteSize without
// separators, which takes them from the user's locale.

#include <cstdint>
#include <string>
#include <string_view>

// The number of CR LF pairs, plus one when the text holds anything else:
// "a" gives 1, "a\r\n" gives 2 (an empty last line), "" gives 0, "\r\n" gives 1.
std::int32_t CountLines(std::string_view text);
// The part after the index-th CR LF up to the next one or the end; empty when
// there are fewer parts; a negative index answers the first part.
std::string GetLine(std::string_view text, std::int32_t index);

// CountLines and GetLine with any separator. An empty separator splits
// nothing: the whole text is its one token.
std::int32_t CountTokens(std::string_view text, std::string_view separator);
std::string GetToken(std::string_view text, std::string_view separator, std::int32_t index);

// The bytes of code 32 and above, in order (UTF-8 sequences stay whole).
std::string StripControlChars(std::string_view text);

inline std::string IfThenStr(bool condition, std::string_view a, std::string_view b) {
  return std::string(condition ? a : b);
}

// Below a minute "12.3 s"; otherwise "1:01.50 min" (hundredths only when not
// zero: "2:00 min"). The decimal separator is always ".", whatever the locale.
std::string FormatDurationMs(std::int64_t milliseconds);
// Minutes and two-digit seconds: 61500 gives "1:01".
std::string FormatMinSec(std::int64_t milliseconds);

// How the user's locale writes numbers: the text between groups of three
// digits (may be empty, or several bytes such as a narrow no-break space) and
// the decimal point.
struct TNumberSeparators {
  std::string Thousands;
  std::string Decimal;
};
// The separators of the C library's numeric locale (LC_NUMERIC), which main
// takes from the user's environment with setlocale(LC_ALL, "") (as a
// QCoreApplication does). The "C" locale has no thousands separator and ".".
TNumberSeparators LocaleNumberSeparators();

// The size divided by 1024 while the result stays at least 1, up to GB, with
// two decimals and " Bytes", " KB", " MB" or " GB": "1.023,00 Bytes",
// "1,50 KB", "2.048,00 GB" with German separators. The first form takes the
// separators of the user's locale (LocaleNumberSeparators).
std::string FormatByteSize(std::int64_t size);
std::string FormatByteSize(std::int64_t size, const TNumberSeparators& separators);

// A whole number with the thousands separator and no decimals, the "%.0n"
// form: "1.234.567" with German separators. The first form takes the
// separators of the user's locale.
std::string FormatWholeNumber(std::int64_t value);
std::string FormatWholeNumber(std::int64_t value, const TNumberSeparators& separators);

// The smallest integer not below value (the integer part plus 1 when the
// fractional part is positive); saturates at the int32 range, NaN gives 0.
std::int32_t RoundUp(double value);

// Handler of actions that must stay enabled without doing anything.
inline void DoNothing() {}
