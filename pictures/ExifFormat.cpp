/*
 * Turns the raw bytes of EXIF values into display texts. The byte-order reads at the bottom feed
 * the component readers, and FormatNumbers joins their results into one text, passing it through a
 * tag's decode list or format text. A second group of routines starts from such finished texts:
 * RationalTextValue parses them back into numbers for the shutter speed, degrees and time texts.
 * Nothing is shared between calls, and unusable input gives an empty text, a zero or the unchanged
 * text rather than an error.
 */
#include "pictures/ExifFormat.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/StringConv.h"

namespace {

constexpr std::uint32_t kMaxFormattedComponents = 128;

// Text (2) and undefined bytes (7) are left out, so FormatNumbers shows a "?" for each of their
// components.
bool IsIntegerFormat(std::uint16_t format) {
  return format == 1 || format == 3 || format == 4 || format == 6 || format == 8 || format == 9;
}

// The integer of one component of an integer type; signed types keep their sign.
std::int64_t IntegerComponent(const char* p, std::uint16_t format, bool motorola) {
  switch (format) {
    case 1:
      return static_cast<std::uint8_t>(*p);
    case 6:
      return static_cast<std::int8_t>(*p);
    case 3:
      return ReadExifU16(p, motorola);
    case 8:
      return static_cast<std::int16_t>(ReadExifU16(p, motorola));
    case 4:
      return ReadExifU32(p, motorola);
    case 9:
      return static_cast<std::int32_t>(ReadExifU32(p, motorola));
    default:
      return 0;
  }
}

float FloatComponent(const char* p, bool motorola) {
  const std::uint32_t bits = ReadExifU32(p, motorola);
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

double DoubleComponent(const char* p, bool motorola) {
  // The 32-bit reads settle the byte order within each half only. Little-endian data stores the
  // low half first, hence the swap.
  std::uint64_t hi = ReadExifU32(p, motorola);
  std::uint64_t lo = ReadExifU32(p + 4, motorola);
  if (!motorola) std::swap(hi, lo);
  const std::uint64_t bits = (hi << 32) | lo;
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// Shortest text that reads back as the same value.
template <class F>
std::string ShortestText(F value) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

// The numerator and denominator of a rational component.
std::pair<std::int64_t, std::int64_t> RationalComponent(const char* p, std::uint16_t format, bool motorola) {
  const std::uint32_t num = ReadExifU32(p, motorola);
  const std::uint32_t den = ReadExifU32(p + 4, motorola);
  // The casts to 32-bit signed must come before widening: the bits FFFFFFFF then give -1 and not
  // 4294967295.
  if (format == 10) return {static_cast<std::int32_t>(num), static_cast<std::int32_t>(den)};
  return {num, den};
}

// Succeeds only when the number uses up the whole text, so "12x" fails. from_chars takes no
// leading plus sign, which is why it is removed, and it does accept "inf" and "nan", so callers
// test the result for being finite.
bool ParseNumber(std::string_view text, double& value) {
  if (text.empty()) return false;
  if (text.front() == '+') text.remove_prefix(1);
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

// Where the entry for value starts in list. The list is searched with a comma
// put in front of it, so the comma found stands one place before the entry.
std::size_t FindEntry(std::string_view list, std::int64_t value) {
  // The comma and colon around the number keep 1 from matching inside "11:". In
  // "1:Normal,3:Rotated" the needle ",3:" is found at 9, which is the index of the "3" in the list
  // itself.
  const std::string haystack = ',' + std::string(list);
  const std::string needle = ',' + std::to_string(value) + ':';
  return haystack.find(needle);
}

}  // namespace

std::uint16_t ReadExifU16(const char* p, bool motorola) {
  const auto b0 = static_cast<std::uint8_t>(p[0]);
  const auto b1 = static_cast<std::uint8_t>(p[1]);
  // motorola means most significant byte first: the bytes 01 02 give 258 with it and 513 without.
  return motorola ? static_cast<std::uint16_t>(b0 << 8 | b1) : static_cast<std::uint16_t>(b1 << 8 | b0);
}

std::uint32_t ReadExifU32(const char* p, bool motorola) {
  const std::uint32_t hi = ReadExifU16(p, motorola);
  const std::uint32_t lo = ReadExifU16(p + 2, motorola);
  // Both halves are already in the right byte order; only their places differ, so hi is the first
  // half in the data, not necessarily the upper one.
  return motorola ? (hi << 16 | lo) : (lo << 16 | hi);
}

std::uint32_t ExifFormatSize(std::uint16_t format) {
  // Indexed by the type number. The 0 doubles as the mark for an unknown type, which callers must
  // test before dividing by the size.
  static constexpr std::uint32_t sizes[] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8};
  return format < std::size(sizes) ? sizes[format] : 0;
}

std::string DecodeListText(std::string_view list, std::int64_t value) {
  const std::size_t at = FindEntry(list, value);
  if (at == std::string::npos) return {};
  // at points to the number, so the first colon after it ends the number. The text runs to the
  // next comma and therefore cannot contain one itself.
  const std::size_t start = list.find(':', at) + 1;
  const std::size_t end = list.find(',', start);
  return std::string(list.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
}

std::string DecodeListEntry(std::string_view list, std::int64_t value) {
  const std::size_t at = FindEntry(list, value);
  if (at == std::string::npos) return {};
  const std::size_t end = list.find(',', at);
  return std::string(list.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
}

double RationalTextValue(std::string_view text) {
  const std::string trimmed = TrimText(text);
  std::string_view t = trimmed;
  const std::size_t slash = t.find('/');
  if (slash == std::string_view::npos) {
    double value = 0;
    return ParseNumber(t, value) && std::isfinite(value) ? value : 0.0;
  }
  std::string_view left = t.substr(0, slash);
  const std::string_view right = t.substr(slash + 1);
  double whole = 0;
  // The last blank before the slash parts the whole number from the fraction: "1 1/2" gives whole
  // 1, num 1, den 2 and so (1 × 2 + 1) / 2 = 1.5. A blank after the slash makes the parse fail and
  // gives 0.
  const std::size_t blank = left.rfind(' ');
  if (blank != std::string_view::npos) {
    if (!ParseNumber(left.substr(0, blank), whole)) return 0.0;
    left = left.substr(blank + 1);
  }
  double num = 0, den = 0;
  if (!ParseNumber(left, num) || !ParseNumber(right, den) || den == 0) return 0.0;
  const double value = (whole * den + num) / den;
  return std::isfinite(value) ? value : 0.0;
}

std::string FormatFloat(double value, int precision, int width) {
  // Large enough for the longest result: a sign, 309 digits, the point and the 30 decimals that
  // the precision is limited to.
  char buffer[400];
  std::string text;
  if (std::isnan(value))
    text = "NAN";
  else if (std::isinf(value))
    text = value < 0 ? "-INF" : "INF";
  else {
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, std::clamp(precision, 0, 30));
    text.assign(buffer, result.ec == std::errc() ? result.ptr : buffer);
  }
  // Padding goes on the left, and a text longer than width is never cut.
  if (static_cast<int>(text.size()) < width) text.insert(0, static_cast<std::size_t>(width) - text.size(), ' ');
  return text;
}

// Flags after the "%" are skipped without effect. "%6.1f" with 3.14 gives "3.1" behind three
// blanks.
std::string ApplyFormatText(std::string_view formatText, std::string_view text, double value) {
  std::string out;
  for (std::size_t i = 0; i < formatText.size(); ++i) {
    if (formatText[i] != '%') {
      out += formatText[i];
      continue;
    }
    std::size_t j = i + 1;
    if (j < formatText.size() && formatText[j] == '%') {
      out += '%';
      i = j;
      continue;
    }
    while (j < formatText.size() && std::strchr("-+ #0", formatText[j]) && formatText[j] != '\0') ++j;
    // As in printf, six decimals apply when no precision is given; a point without digits means
    // none.
    int width = 0, precision = 6;
    while (j < formatText.size() && formatText[j] >= '0' && formatText[j] <= '9')
      width = width * 10 + (formatText[j++] - '0');
    if (j < formatText.size() && formatText[j] == '.') {
      precision = 0;
      ++j;
      while (j < formatText.size() && formatText[j] >= '0' && formatText[j] <= '9')
        precision = precision * 10 + (formatText[j++] - '0');
    }
    // A placeholder cut off by the end of the format text is dropped, so "5%" gives "5".
    if (j >= formatText.size()) break;
    const char conversion = formatText[j];
    // "%s" ignores the width. "%d" rounds to a whole number, halves to even by default, so 2.5
    // gives 2; other letters are treated like "f".
    if (conversion == 's')
      out += text;
    else if (conversion == 'd')
      out += FormatFloat(std::nearbyint(value), 0, width);
    else
      out += FormatFloat(value, precision, width);
    i = j;
  }
  return out;
}

std::string FormatNumbers(std::string_view raw, std::uint16_t format, std::uint32_t count, bool motorola,
                          const TTagEntry& row) {
  if (raw.empty()) return "0";
  const std::uint32_t size = ExifFormatSize(format);
  std::uint32_t n = std::min(count, kMaxFormattedComponents);
  // The count is not relied on: ten bytes of 16-bit values with a count of 20 yield five
  // components. For an unknown type the size is 0, and the loop then writes "?" without reading
  // any bytes.
  if (size > 0) n = std::min<std::uint32_t>(n, static_cast<std::uint32_t>(raw.size() / size));

  std::string text;
  for (std::uint32_t i = 0; i < n; ++i) {
    if (i > 0) text += ", ";
    const char* p = raw.data() + static_cast<std::size_t>(i) * size;
    if (IsIntegerFormat(format)) {
      const std::int64_t value = IntegerComponent(p, format, motorola);
      // A value the decode list does not hold adds an empty text, but its separator stays.
      text += row.DecodeList.empty() ? std::to_string(value) : DecodeListText(row.DecodeList, value);
    } else if (format == 5 || format == 10) {
      const auto [num, den] = RationalComponent(p, format, motorola);
      text += std::to_string(num) + "/" + std::to_string(den);
    } else if (format == 11) {
      text += ShortestText(FloatComponent(p, motorola));
    } else if (format == 12) {
      text += ShortestText(DoubleComponent(p, motorola));
    } else {
      text += "?";
    }
  }
  if (row.FormatText.empty()) return text;
  // "%s" takes the joined text of the components, so the number passed along is not used.
  if (row.FormatText.find("%s") != std::string::npos) return ApplyFormatText(row.FormatText, text, 0);
  // A format for a number: the first component, unless it has no value.
  const std::optional<double> value = FirstComponentValue(raw, format, motorola);
  // A first rational such as 5/0 has no value, and the plain text is returned without the format.
  return value ? ApplyFormatText(row.FormatText, text, *value) : text;
}

std::optional<double> FirstComponentValue(std::string_view raw, std::uint16_t format, bool motorola) {
  const std::uint32_t size = ExifFormatSize(format);
  if (size == 0 || raw.size() < size) return std::nullopt;
  if (IsIntegerFormat(format)) return static_cast<double>(IntegerComponent(raw.data(), format, motorola));
  if (format == 5 || format == 10) {
    const auto [num, den] = RationalComponent(raw.data(), format, motorola);
    // Tested before dividing, so a zero denominator is reported as no value and not as infinity.
    if (den == 0) return std::nullopt;
    return static_cast<double>(num) / static_cast<double>(den);
  }
  if (format == 11) return FloatComponent(raw.data(), motorola);
  if (format == 12) return DoubleComponent(raw.data(), motorola);
  return std::nullopt;
}

std::string TrimText(std::string_view text) {
  // The comparisons below go through unsigned char, so UTF-8 bytes above 127 do not count as
  // negative and are not stripped.
  std::size_t start = 0, end = text.size();
  while (start < end && static_cast<unsigned char>(text[start]) <= ' ') ++start;
  while (end > start && static_cast<unsigned char>(text[end - 1]) <= ' ') --end;
  return std::string(text.substr(start, end - start));
}

std::vector<std::string> SplitItems(std::string_view text, char sep) {
  std::vector<std::string> items;
  std::size_t start = 0;
  // The item is added before the end is tested, so an empty text gives one empty item and a
  // separator at the end gives an empty last one.
  while (true) {
    const std::size_t at = text.find(sep, start);
    items.push_back(TrimText(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start)));
    if (at == std::string_view::npos) break;
    start = at + 1;
  }
  return items;
}

std::string ReplaceControlChars(std::string text) {
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 32) c = '.';
  return text;
}

// Without a zero byte, find answers npos and the whole text is kept.
std::string_view UpToZero(std::string_view bytes) { return bytes.substr(0, bytes.find('\0')); }

std::string ComponentsText(std::string_view raw) {
  static constexpr const char* names[] = {"", "Y", "Cb", "Cr", "R", "G", "B"};
  std::string text;
  // At most four codes are read. The bytes 1 2 3 0 give "YCbCr": code 0 adds nothing, and codes
  // above 6 are passed over.
  for (std::size_t i = 0; i < std::min<std::size_t>(raw.size(), 4); ++i) {
    const auto c = static_cast<std::uint8_t>(raw[i]);
    if (c < std::size(names)) text += names[c];
  }
  return text;
}

std::string ShutterSpeedText(std::string_view valueText) {
  const double apex = RationalTextValue(valueText);
  // The exposure value is a power of two: 7 gives 1/128 second, shown as "0.0078 sec (1/128)".
  const double seconds = 1.0 / std::exp(apex * std::log(2.0));
  // Extreme values make the result 0 or infinite; the text is then handed back as it came.
  if (!std::isfinite(seconds) || seconds <= 0) return std::string(valueText);
  std::string text = FormatFloat(seconds, 4, 4) + " sec";
  const double reciprocal = 1.0 / seconds;
  // The fraction is added only up to half a second, and only while its denominator fits a 32-bit
  // integer.
  if (seconds <= 0.5 && reciprocal < static_cast<double>(std::numeric_limits<std::int32_t>::max()))
    text += " (1/" + std::to_string(static_cast<long long>(std::nearbyint(reciprocal))) + ")";
  return text;
}

// Bit 0 tells whether the flash fired, bits 1 and 2 hold the strobe return, bits 3 and 4 the mode.
// 89 is 64 + 24 + 1 and gives "On, auto mode, red-eye reduction".
std::string FlashText(std::uint32_t value) {
  std::string text = (value & 1) ? "On" : "Off";
  switch (value & 6) {
    case 2:
      text += ", UNKNOWN";
      break;
    case 4:
      text += ", no strobe return";
      break;
    case 6:
      text += ", strobe return";
      break;
    default:
      break;
  }
  switch (value & 24) {
    case 8:
      text += ", forced";
      break;
    case 16:
      text += ", surpressed";
      break;
    case 24:
      text += ", auto mode";
      break;
    default:
      break;
  }
  if (value & 32) text += ", no flash function";
  if (value & 64) text += ", red-eye reduction";
  return text;
}

std::string UserCommentText(std::string_view raw, bool motorola) {
  // Trimming also removes the zero bytes that pad a short code to eight, so the comparisons can
  // use the bare names.
  const std::string code = TrimText(raw.substr(0, 8));
  if (code == "UNICODE") {
    std::u16string wide;
    // Starts behind the eight code bytes; a single byte left over at the end is ignored.
    for (std::size_t i = 8; i + 1 < raw.size(); i += 2) {
      const char16_t c = ReadExifU16(raw.data() + i, motorola);
      if (c == 0) break;
      wide += c;
    }
    return TrimText(Utf16ToUtf8(wide));
  }
  // For ASCII the text is taken from right behind the five letters. The three padding bytes, when
  // they are zeros or blanks, go in the trimming, which must come before UpToZero or the first of
  // them would end the text.
  const std::string text = code == "ASCII" ? TrimText(raw.size() > 5 ? raw.substr(5) : std::string_view())
                                           : TrimText(raw.size() > 8 ? raw.substr(8) : std::string_view());
  // The cut at the zero byte comes first, since ReplaceControlChars would turn zeros into dots.
  return AnsiToUtf8(ReplaceControlChars(std::string(UpToZero(text))));
}

std::string Utf16LeText(std::string_view raw) {
  std::u16string wide;
  for (std::size_t i = 0; i + 1 < raw.size(); i += 2) {
    // The byte order is fixed here and does not follow that of the file.
    const char16_t c = ReadExifU16(raw.data() + i, false);
    if (c == 0) break;
    wide += c;
  }
  return Utf16ToUtf8(wide);
}

std::string DegreesText(std::string_view valueText) {
  const std::vector<std::string> items = SplitItems(valueText, ',');
  // Missing items count as 0, so a shorter list still gives a full text.
  auto item = [&](std::size_t i) { return i < items.size() ? RationalTextValue(items[i]) : 0.0; };
  const double degrees = item(0);
  double minutes = item(1);
  double seconds = item(2);
  // Some values carry the seconds as a fraction of the minutes: "51/1, 61/2, 0/1" has 30.5 minutes
  // and becomes 51 degrees, 30 minutes and 30 seconds.
  if (seconds == 0) {
    double whole = 0;
    seconds = std::modf(minutes, &whole) * 60;
    minutes = whole;
  }
  return FormatFloat(degrees, 0) + " Degrees " + FormatFloat(minutes, 0) + " Minutes " + FormatFloat(seconds, 0) +
         " Seconds";
}

std::string TimeText(std::string_view valueText) {
  const std::vector<std::string> items = SplitItems(valueText, ',');
  auto item = [&](std::size_t i) { return i < items.size() ? RationalTextValue(items[i]) : 0.0; };
  // Parts are rounded to whole numbers and not padded with zeros: "9/1, 5/1, 7/1" gives "9:5:7".
  return FormatFloat(item(0), 0) + ":" + FormatFloat(item(1), 0) + ":" + FormatFloat(item(2), 0);
}
