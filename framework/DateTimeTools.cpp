/*
 * Converts between calendar dates, clock times, day-count values and their texts. Encoding checks
 * the fields, turns the date into a whole day number by integer arithmetic and joins the time of
 * day as a fraction; decoding splits the value and runs the arithmetic backwards. The date and
 * time formatters go through DecodeDateTime, while the parser and the clock functions end in
 * TryEncodeDateTime. Nothing here keeps state between calls.
 */
#include "framework/DateTimeTools.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace {

// Days from 1899-12-30 to the civil date (proleptic Gregorian calendar).
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  // Years are counted from March, so a leap day falls at the end of its year and one formula
  // covers the month lengths. January 1970 becomes year 1969, month index 10.
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // For 1970-01-01: era 4, yoe 369, doy 306 and doe 135080, so 4 * 146097 + 135080 - 719468 = 0.
  // 146097 is the number of days in 400 years.
  const std::int64_t unixDays = era * 146097 + static_cast<std::int64_t>(doe) - 719468;
  return unixDays + 25569;  // 1970-01-01 is day 25569
}

// Inverse of DaysFromCivil. Day 0 gives era 4, doe 109511, yoe 299, doy 304 and mp 9, hence
// 1899-12-30.
void CivilFromDays(std::int64_t days, int& year, int& month, int& day) {
  std::int64_t z = days - 25569 + 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (month <= 2));
}

bool IsLeapYear(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

int DaysInMonth(int year, int month) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

// The smallest and largest values of the years 1..9999.
constexpr double kMinDateTime = -693593.0;
constexpr double kMaxDateTime = 2958466.0;

std::string TwoDigits(int value) {
  char text[8];
  std::snprintf(text, sizeof text, "%02d", value);
  return text;
}

}  // namespace

bool TryEncodeDate(int year, int month, int day, TDateTime& result) {
  // The month is checked before DaysInMonth runs, since that function indexes its table with month
  // - 1 unchecked.
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month)) return false;
  result = static_cast<double>(DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)));
  return true;
}

bool TryEncodeTime(int hour, int minute, int second, int millisecond, TDateTime& result) {
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || millisecond < 0 ||
      millisecond > 999)
    return false;
  // 06:00 gives 21600000 / 86400000 = 0.25. The largest input, 23:59:59.999, stays below 1, so a
  // time cannot spill into the next day.
  result = (((hour * 60.0 + minute) * 60.0 + second) * 1000.0 + millisecond) / MSecsPerDay;
  return true;
}

bool TryEncodeDateTime(int year, int month, int day, int hour, int minute, int second, int millisecond,
                       TDateTime& result) {
  // Both halves go into locals first, so a valid date with a bad time leaves result untouched.
  // 1899-12-29 06:00 becomes -1 - 0.25 = -1.25.
  TDateTime date = 0, time = 0;
  if (!TryEncodeDate(year, month, day, date) || !TryEncodeTime(hour, minute, second, millisecond, time))
    return false;
  // Before the epoch the time still counts forward from midnight.
  result = date >= 0 ? date + time : date - time;
  return true;
}

TDateTimeParts DecodeDateTime(TDateTime value) {
  TDateTimeParts parts;
  if (!std::isfinite(value) || value < kMinDateTime || value >= kMaxDateTime) return parts;
  // Truncation toward zero matches how negative values are encoded: -1.25 splits into day -1 and
  // 0.25, which is 06:00. Rounding down would give day -2.
  double whole = std::trunc(value);
  auto days = static_cast<std::int64_t>(whole);
  auto msecs = static_cast<std::int64_t>(std::llround(std::fabs(value - whole) * MSecsPerDay));
  if (msecs >= static_cast<std::int64_t>(MSecsPerDay)) {
    msecs -= static_cast<std::int64_t>(MSecsPerDay);
    days += value >= 0 ? 1 : -1;
  }
  CivilFromDays(days, parts.Year, parts.Month, parts.Day);
  parts.Millisecond = static_cast<int>(msecs % 1000);
  std::int64_t seconds = msecs / 1000;
  parts.Second = static_cast<int>(seconds % 60);
  parts.Minute = static_cast<int>(seconds / 60 % 60);
  parts.Hour = static_cast<int>(seconds / 3600);
  return parts;
}

TDateTime UnixTimeToLocalDateTime(std::int64_t seconds, std::int32_t nanoseconds) {
  const std::time_t moment = static_cast<std::time_t>(seconds);
  std::tm local{};
  if (localtime_r(&moment, &local) == nullptr) return 0;
  TDateTime result = 0;
  // tm counts years from 1900 and months from 0. A leap second may arrive as 60, which
  // TryEncodeTime would refuse, so it is held at 59.
  if (!TryEncodeDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                         local.tm_sec > 59 ? 59 : local.tm_sec, nanoseconds / 1000000, result))
    return 0;
  return result;
}

TDateTime NowLocal() {
  using namespace std::chrono;
  const auto since = system_clock::now().time_since_epoch();
  const auto secs = duration_cast<seconds>(since);
  return UnixTimeToLocalDateTime(secs.count(), static_cast<std::int32_t>(duration_cast<nanoseconds>(since - secs).count()));
}

TDateTime Today() { return std::trunc(NowLocal()); }

std::string DateToStr(TDateTime value) {
  TDateTimeParts p = DecodeDateTime(value);
  char text[16];
  std::snprintf(text, sizeof text, "%02d.%02d.%04d", p.Day, p.Month, p.Year);
  return text;
}

std::string TimeToStr(TDateTime value) {
  TDateTimeParts p = DecodeDateTime(value);
  return TwoDigits(p.Hour) + ":" + TwoDigits(p.Minute) + ":" + TwoDigits(p.Second);
}

std::string DateTimeToStr(TDateTime value) {
  TDateTimeParts p = DecodeDateTime(value);
  std::string text = DateToStr(value);
  // Milliseconds count as well: half a second past midnight yields the date followed by 00:00:00.
  if (p.Hour != 0 || p.Minute != 0 || p.Second != 0 || p.Millisecond != 0) {
    text += ' ';
    text += TimeToStr(value);
  }
  return text;
}

namespace {

bool ReadDateTimeDigits(const std::string& text, std::size_t pos, std::size_t count, int& value) {
  value = 0;
  for (std::size_t i = pos; i < pos + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + (text[i] - '0');
  }
  return true;
}

}  // namespace

bool TryStrToDateTime(const std::string& text, TDateTime& result) {
  // The length test comes first because ReadDateTimeDigits and the separator checks read fixed
  // positions without bounds checks.
  if (text.size() != 10 && text.size() != 19) return false;
  int day, month, year, hour = 0, minute = 0, second = 0;
  if (!ReadDateTimeDigits(text, 0, 2, day) || text[2] != '.' || !ReadDateTimeDigits(text, 3, 2, month) ||
      text[5] != '.' || !ReadDateTimeDigits(text, 6, 4, year))
    return false;
  if (text.size() == 19 &&
      (text[10] != ' ' || !ReadDateTimeDigits(text, 11, 2, hour) || text[13] != ':' ||
       !ReadDateTimeDigits(text, 14, 2, minute) || text[16] != ':' || !ReadDateTimeDigits(text, 17, 2, second)))
    return false;
  return TryEncodeDateTime(year, month, day, hour, minute, second, 0, result);
}

std::string FormatThousands(double value) {
  if (!std::isfinite(value)) return "0";
  char digits[400];
  // round takes halves away from zero, 2.5 to 3, where the format alone would print 2. The largest
  // double has 309 digits, which the buffer holds.
  std::snprintf(digits, sizeof digits, "%.0f", std::round(value));
  std::string text(digits);
  const bool negative = !text.empty() && text[0] == '-';
  std::string number = negative ? text.substr(1) : text;
  std::string grouped;
  const std::size_t length = number.size();
  for (std::size_t i = 0; i < length; ++i) {
    // With 1234567 the dot goes in before index 1 and 4, where 6 and 3 digits remain.
    if (i > 0 && (length - i) % 3 == 0) grouped += '.';
    grouped += number[i];
  }
  // -0.4 rounds to negative zero and prints as "-0"; the sign is dropped there.
  if (negative && grouped != "0") grouped.insert(grouped.begin(), '-');
  return grouped;
}
