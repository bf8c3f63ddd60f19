/*
 * Checks the functions that turn raw EXIF values into display text, calling each one directly with
 * literal bytes or strings, so no picture file or directory decoding is involved. The tests go
 * from small helpers (decode lists, rational texts, format texts) up to FormatNumbers, which
 * combines bytes, field type, count, byte order and a tag row. They share no state and can run in
 * any order. Strings that hold zero bytes are built with an explicit length, because a plain
 * literal would end at its first zero.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "pictures/ExifFormat.h"
#include "pictures/ExifMakerNoteTables.h"
#include "pictures/ExifTags.h"

namespace {

TEST(ExifFormat, DecodeListsFindTheEntryOfAValue) {
  const std::string list = "1:Normal,3:Rotated 180°,6:CounterClockwise 90°,8:Clockwise 90°";
  EXPECT_EQ(DecodeListText(list, 1), "Normal");
  EXPECT_EQ(DecodeListText(list, 8), "Clockwise 90°");
  EXPECT_EQ(DecodeListText(list, 2), "");   // no entry
  EXPECT_EQ(DecodeListText(list, 80), "");  // "8:" must not match "80"
  // DecodeListEntry returns the whole item with its number, while DecodeListText returns just what
  // follows the colon.
  EXPECT_EQ(DecodeListEntry("0: Off,1: On", 1), "1: On");
  EXPECT_EQ(DecodeListEntry("0: Off,1: On", 2), "");
  EXPECT_EQ(DecodeListText("65535:Low,0:Normal,1:High", 65535), "Low");
}

TEST(ExifFormat, TheTablesDecodeListsAreUsedAsWritten) {
  struct TCase {
    const TTagTable& Table;
    std::uint16_t Tag;
    std::int64_t Value;
    const char* Shown;
  };
  // Items end at a comma, so the text of 6 in the Nikon list runs on through "10:2 Mpixel Basic"
  // and a lookup of 10 finds nothing. A changed separator in one of these table rows shows up
  // here.
  const TCase cases[] = {
      {MainTagTable(), 0x0106, 1, "Monochrome"},
      {MainTagTable(), 0x0106, 2, ""},  // ", 2:RGB": a blank after the comma
      {MainTagTable(), 0x0106, 6, ""},
      {MainTagTable(), 0x0103, 6, "Jpeg"},
      {Nikon1TagTable(), 0x0003, 6, "SXGA Fine10:2 Mpixel Basic"},
      {Nikon1TagTable(), 0x0003, 10, ""},
      {Nikon1TagTable(), 0x0003, 11, "2 Mpixel Normal"},
      {OlympusTagTable(), 0x0202, 0, ""},  // "0=Normal"
      {OlympusTagTable(), 0x0202, 1, "Macro;"},
      {GPSTagTable(), 0x0005, 0, "Sealevel"},
  };
  for (const TCase& c : cases) {
    const TTagEntry* row = FindTagRow(c.Table, c.Tag);
    ASSERT_NE(row, nullptr) << c.Tag;
    EXPECT_EQ(DecodeListText(row->DecodeList, c.Value), c.Shown) << row->Name << " " << c.Value;
  }
}

TEST(ExifFormat, RationalTextsAreReadAsNumbers) {
  EXPECT_DOUBLE_EQ(RationalTextValue("28/10"), 2.8);
  // A whole part before the fraction is added to it: 1 + 1/2 = 1.5. A zero denominator and
  // unreadable text both give 0.
  EXPECT_DOUBLE_EQ(RationalTextValue(" 1 1/2 "), 1.5);
  EXPECT_DOUBLE_EQ(RationalTextValue("-1/4"), -0.25);
  EXPECT_DOUBLE_EQ(RationalTextValue("7"), 7.0);
  EXPECT_DOUBLE_EQ(RationalTextValue("1/0"), 0.0);
  EXPECT_DOUBLE_EQ(RationalTextValue("abc"), 0.0);
  EXPECT_DOUBLE_EQ(RationalTextValue(""), 0.0);
}

TEST(ExifFormat, FormatTextsTakeTheirOnePlaceholder) {
  EXPECT_EQ(ApplyFormatText("F%0.1f", "", 2.8), "F2.8");
  // The width of 5 pads "9.00" with one blank; "135.00" is already longer and gets none.
  EXPECT_EQ(ApplyFormatText("%5.2f", "", 9), " 9.00");
  EXPECT_EQ(ApplyFormatText("%5.2f mm", "", 135), "135.00 mm");
  EXPECT_EQ(ApplyFormatText("%s sec", "1/250", 0), "1/250 sec");
  EXPECT_EQ(ApplyFormatText("100%%", "", 0), "100%");
  EXPECT_EQ(FormatFloat(0.00390625, 4, 4), "0.0039");
  EXPECT_EQ(FormatFloat(1e300, 1).size(), 303u);  // no overflow of a fixed buffer
}

TEST(ExifFormat, RoutinesMakeTheirTexts) {
  // The stored value is an exponent: the time is 2 to the power of minus the value, so 8 gives
  // 1/256 = 0.0039 sec. At 2 seconds the fraction in brackets is left out, and at 100000 the time
  // underflows to 0, so the input text comes back.
  EXPECT_EQ(ShutterSpeedText("8/1"), "0.0039 sec (1/256)");
  EXPECT_EQ(ShutterSpeedText("1/1"), "0.5000 sec (1/2)");
  EXPECT_EQ(ShutterSpeedText("-1/1"), "2.0000 sec");
  EXPECT_EQ(ShutterSpeedText("100000/1"), "100000/1");  // no time left to show

  // Bit 0 says fired, bits 1-2 strobe return, bits 3-4 the mode, bit 5 no flash function and bit 6
  // red-eye reduction. 0x19 is 11001 in binary: fired, with mode 3 for auto.
  EXPECT_EQ(FlashText(0x19), "On, auto mode");
  EXPECT_EQ(FlashText(0x00), "Off");
  EXPECT_EQ(FlashText(0x0F), "On, strobe return, forced");
  EXPECT_EQ(FlashText(0x20), "Off, no flash function");
  EXPECT_EQ(FlashText(0x41 | 0x10), "On, surpressed, red-eye reduction");

  EXPECT_EQ(ComponentsText(std::string("\x01\x02\x03\x00", 4)), "YCbCr");
  EXPECT_EQ(ComponentsText(std::string("\x04\x05\x06\x09", 4)), "RGB");

  // Seconds are rounded, 1407/500 = 2.814 to 3, and a fraction of the minutes moves into the
  // seconds: 53.5 becomes 53 and 30.
  EXPECT_EQ(DegreesText("43/1, 28/1, 1407/500"), "43 Degrees 28 Minutes 3 Seconds");
  EXPECT_EQ(DegreesText("11/1, 5350/100, 0/1"), "11 Degrees 53 Minutes 30 Seconds");  // minutes with a fraction
  EXPECT_EQ(TimeText("7/1, 30/1, 14/1"), "7:30:14");
  EXPECT_EQ(TimeText(""), "0:0:0");
}

TEST(ExifFormat, UserCommentsFollowTheirCharacterCode) {
  EXPECT_EQ(UserCommentText(std::string("ASCII\0\0\0Hello", 13), false), "Hello");
  EXPECT_EQ(UserCommentText(std::string("ASCII\0\0\0Hello\0\0  ", 17), false), "Hello");
  EXPECT_EQ(UserCommentText(std::string("UNICODE\0H\0i\0\xFC\0\0\0", 16), false), "Hiü");
  EXPECT_EQ(UserCommentText(std::string("UNICODE\0\0H\0i", 12), true), "Hi");
  // Eight zero bytes name no character set; the bytes after them are read one per character, so
  // 0xFC becomes ü.
  EXPECT_EQ(UserCommentText(std::string(8, '\0') + "  M\xFCnchen ", false), "München");
  EXPECT_EQ(UserCommentText(std::string(8, '\0') + std::string(20, ' '), false), "");
  EXPECT_EQ(UserCommentText("ASC", false), "");
}

TEST(ExifFormat, WindowsXpTagsAreWholeUtf16Text) {
  std::string raw;
  for (char16_t c : std::u16string(u"Grüße aus Köln, mit mehr als vierundsechzig Zeichen in einem einzigen Titel"))
    raw += {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
  raw += std::string("\0\0", 2);
  EXPECT_EQ(Utf16LeText(raw), "Grüße aus Köln, mit mehr als vierundsechzig Zeichen in einem einzigen Titel");
  EXPECT_EQ(Utf16LeText(std::string("A\0B", 3)), "A");  // an odd last byte is no character
}

TEST(ExifFormat, NumbersKeepTheirSignAndType) {
  TTagEntry plain;
  auto format = [&](std::uint16_t type, std::uint32_t count, const std::string& raw, bool motorola = false) {
    return FormatNumbers(raw, type, count, motorola, plain);
  };
  EXPECT_EQ(format(3, 2, std::string("\x01\x00\xFF\xFF", 4)), "1, 65535");
  EXPECT_EQ(format(8, 2, std::string("\x01\x00\xFF\xFF", 4)), "1, -1");
  // These two calls pass the same eight bytes and differ by type: 10 is a signed rational, 5 an
  // unsigned one.
  EXPECT_EQ(format(10, 1, std::string("\xFF\xFF\xFF\xFF\x03\x00\x00\x00", 8)), "-1/3");
  EXPECT_EQ(format(5, 1, std::string("\xFF\xFF\xFF\xFF\x03\x00\x00\x00", 8)), "4294967295/3");
  EXPECT_EQ(format(4, 1, std::string("\x00\x00\x01\x00", 4), true), "256");
  EXPECT_EQ(format(11, 1, std::string("\x00\x00\xC0\x3F", 4)), "1.5");
  EXPECT_EQ(format(12, 1, std::string("\x00\x00\x00\x00\x00\x00\x04\xC0", 8)), "-2.5");
  EXPECT_EQ(format(0, 1, "x"), "?");
  EXPECT_EQ(format(3, 0, ""), "0");

  std::string many;
  for (int i = 0; i < 200; ++i) many += std::string(1, static_cast<char>(i));
  const std::string text = format(1, 200, many);
  EXPECT_EQ(std::count(text.begin(), text.end(), ','), 127);  // at most 128 components
  EXPECT_EQ(format(4, 5, std::string(8, '\0')), "0, 0");      // never more than the bytes hold

  TTagEntry fNumber;
  fNumber.FormatText = "F%0.1f";
  // In Intel order the bytes are 28 and 10, so the row's format receives 2.8.
  EXPECT_EQ(FormatNumbers(std::string("\x1C\0\0\0\x0A\0\0\0", 8), 5, 1, false, fNumber), "F2.8");
  EXPECT_EQ(FormatNumbers(std::string(8, '\0'), 5, 1, false, fNumber), "0/0");  // no value to format
}

TEST(ExifFormat, TrimTakesZeroBytesAndBlanks) {
  EXPECT_EQ(TrimText(std::string("\0 a b \0\t", 8)), "a b");
  EXPECT_EQ(SplitItems(" 1, 2 ,,3", ','), (std::vector<std::string>{"1", "2", "", "3"}));
  EXPECT_EQ(ReplaceControlChars(std::string("a\0b\nc", 5)), "a.b.c");
}

}  // namespace
