#pragma once
// Dates and times as the program keeps them (TDateTime: days since
// 1899-12-30, the time of day as the fraction) and their texts.
//
// The texts follow the German formats the program's users have always seen:
// short date "dd.mm.yyyy", long time "hh:nn:ss", "." as thousands separator.
// Callers take fixed character positions out of these texts (day 1-2, month
// 4-5, year 7-10, hour 12-13 ...), so they do not follow the process locale.

#include <cstdint>
#include <string>

using TDateTime = double;

inline constexpr double HoursPerDay = 24.0;
inline constexpr double MSecsPerDay = 86400000.0;

// False for a date or time outside the calendar (month 13, 25:00, years
// outside 1..9999); result is then left alone.
bool TryEncodeDate(int year, int month, int day, TDateTime& result);
bool TryEncodeTime(int hour, int minute, int second, int millisecond, TDateTime& result);
bool TryEncodeDateTime(int year, int month, int day, int hour, int minute, int second, int millisecond,
                       TDateTime& result);

struct TDateTimeParts {
  int Year = 0, Month = 0, Day = 0, Hour = 0, Minute = 0, Second = 0, Millisecond = 0;
};
// The parts of a value (rounded to the millisecond); a value outside the
// years 1..9999 gives all parts 0.
TDateTimeParts DecodeDateTime(TDateTime value);

// The local time of a moment given in seconds (and nanoseconds) since the
// Unix epoch, by the time-zone rules in force at that moment.
TDateTime UnixTimeToLocalDateTime(std::int64_t seconds, std::int32_t nanoseconds);
// Now and today's date (midnight), local time.
TDateTime NowLocal();
TDateTime Today();

// "dd.mm.yyyy"
std::string DateToStr(TDateTime value);
// "hh:nn:ss"
std::string TimeToStr(TDateTime value);
// The date, then a blank and the time unless the time is exactly midnight.
std::string DateTimeToStr(TDateTime value);
// The inverse of DateTimeToStr: "dd.mm.yyyy" (midnight) or "dd.mm.yyyy
// hh:nn:ss", nothing more or less; False for any other text or an
// impossible date or time (result is then left alone).
bool TryStrToDateTime(const std::string& text, TDateTime& result);

// A number rounded to a whole number with thousands separators ("1.234.567"),
// the "%.0n" form.
std::string FormatThousands(double value);
