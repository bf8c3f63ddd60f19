/*
 * Turns calendar fields into a TDateTime and back, writes dates, times and numbers as German text,
 * and converts Unix seconds to local time. A TDateTime is a double: whole days from 30 December
 * 1899, with the time of day as the fraction. The last test changes the TZ variable of the whole
 * process and restores it at its end.
 */
#include "framework/DateTimeTools.h"

#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>

namespace {

TEST(DateTimeTools, EncodesAndDecodesTheCalendar) {
  struct TCase {
    int Year, Month, Day, Hour, Minute, Second, Millisecond;
    double Value;
  };
  // Before day zero the fraction still counts forward from midnight: 29 December 1899, 06:00 is
  // day -1 and a quarter day, written -1.25 and not -0.75.
  const TCase cases[] = {
      {1899, 12, 30, 0, 0, 0, 0, 0.0},       {1900, 1, 1, 0, 0, 0, 0, 2.0},
      {2000, 2, 29, 12, 0, 0, 0, 36585.5},   {1899, 12, 29, 6, 0, 0, 0, -1.25},
      {9999, 12, 31, 23, 59, 59, 999, 0.0},  {1, 1, 1, 0, 0, 0, 0, -693593.0},
  };
  for (const TCase& c : cases) {
    TDateTime value = 0;
    ASSERT_TRUE(TryEncodeDateTime(c.Year, c.Month, c.Day, c.Hour, c.Minute, c.Second, c.Millisecond, value));
    // For the year 9999 the 0.0 is only a marker: the number is not compared, just the way there
    // and back.
    if (c.Value != 0.0 || c.Year == 1899) {
      EXPECT_DOUBLE_EQ(value, c.Value) << c.Year;
    }
    TDateTimeParts p = DecodeDateTime(value);
    EXPECT_EQ(p.Year, c.Year);
    EXPECT_EQ(p.Month, c.Month);
    EXPECT_EQ(p.Day, c.Day);
    EXPECT_EQ(p.Hour, c.Hour);
    EXPECT_EQ(p.Minute, c.Minute);
    EXPECT_EQ(p.Second, c.Second);
    EXPECT_EQ(p.Millisecond, c.Millisecond);
  }
  TDateTime untouched = 7;
  for (auto [y, m, d] : {std::tuple{2001, 2, 29}, {2000, 13, 1}, {0, 1, 1}, {10000, 1, 1}, {2000, 4, 31}})
    EXPECT_FALSE(TryEncodeDate(y, m, d, untouched));
  EXPECT_FALSE(TryEncodeTime(24, 0, 0, 0, untouched));
  EXPECT_FALSE(TryEncodeTime(0, 60, 0, 0, untouched));
  // Seven calls have been refused by now, and a failed encoding must leave the output as it was.
  EXPECT_EQ(untouched, 7);
}

TEST(DateTimeTools, WritesGermanTexts) {
  TDateTime value = 0;
  ASSERT_TRUE(TryEncodeDateTime(2003, 7, 4, 9, 5, 3, 0, value));
  EXPECT_EQ(DateToStr(value), "04.07.2003");
  EXPECT_EQ(TimeToStr(value), "09:05:03");
  EXPECT_EQ(DateTimeToStr(value), "04.07.2003 09:05:03");
  ASSERT_TRUE(TryEncodeDate(2003, 7, 4, value));
  EXPECT_EQ(DateTimeToStr(value), "04.07.2003");

  struct TCase {
    double Value;
    const char* Text;
  };
  // 1234567.5 rounds up to 1.234.568, and -0.4 rounds to zero and loses its sign.
  for (const TCase& c : {TCase{0, "0"}, {999, "999"}, {1000, "1.000"}, {1234567.5, "1.234.568"},
                         {-1234.4, "-1.234"}, {-0.4, "0"}, {5e9, "5.000.000.000"}})
    EXPECT_EQ(FormatThousands(c.Value), c.Text) << c.Value;
}

TEST(DateTimeTools, LocalTimeFollowsTheRulesInForceAtThatMoment) {
  // The text is copied because setenv may invalidate the pointer; afterwards old only tells
  // whether TZ was set.
  const char* old = std::getenv("TZ");
  std::string saved = old ? old : "";
  setenv("TZ", "Europe/Berlin", 1);
  tzset();
  // Winter (UTC+1) and summer (UTC+2) moments of the same year.
  EXPECT_EQ(DateTimeToStr(UnixTimeToLocalDateTime(1105092000, 0)), "07.01.2005 11:00:00");
  // The second argument is in nanoseconds: 250000000 gives 250 ms, which the text drops.
  EXPECT_EQ(DateTimeToStr(UnixTimeToLocalDateTime(1120730400, 250000000)), "07.07.2005 12:00:00");
  EXPECT_EQ(DecodeDateTime(UnixTimeToLocalDateTime(1120730400, 250000000)).Millisecond, 250);
  if (old) setenv("TZ", saved.c_str(), 1); else unsetenv("TZ");
  tzset();
}

}  // namespace
