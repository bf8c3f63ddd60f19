#pragma once
// Turning EXIF values into display texts: byte-order reads, decode lists,
// number formatting and the formatting routines of the tag tables.
//
// Numbers are always written with a '.' as decimal point, whatever the
// process locale says: the texts are compared and parsed by other code.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pictures/ExifTags.h"

std::uint16_t ReadExifU16(const char* p, bool motorola);
std::uint32_t ReadExifU32(const char* p, bool motorola);

// Bytes per component of a TIFF field type (1..12); 0 for types it does not know.
std::uint32_t ExifFormatSize(std::uint16_t format);

// The text the decode list gives a value ("1:Normal,3:Rotated 180°" gives
// "Normal" for 1); empty when the list has no entry for it.
std::string DecodeListText(std::string_view list, std::int64_t value);
// The whole entry, number and colon included ("1:Normal"); empty when none.
std::string DecodeListEntry(std::string_view list, std::int64_t value);

// A rational text "b/c" or "a b/c" (a whole part, a blank, then b/c) as a
// number; a plain number is taken as it is; anything else, or c = 0, gives 0.
double RationalTextValue(std::string_view text);

// printf's "%W.Pf" with '.' as decimal point.
std::string FormatFloat(double value, int precision, int width = 0);
// The format text with its placeholder filled: "%s" takes text, "%W.Pf"
// takes value; "%%" stands for "%".
std::string ApplyFormatText(std::string_view formatText, std::string_view text, double value);

// The components of a value of a numeric field type, at most 128, joined by
// ", ", through the row's decode list or format text. raw holds the value's
// bytes (count components of format).
std::string FormatNumbers(std::string_view raw, std::uint16_t format, std::uint32_t count, bool motorola,
                          const TTagEntry& row);
// The first component as a number (a rational as its quotient); nothing for
// text types, an empty value or a zero denominator.
std::optional<double> FirstComponentValue(std::string_view raw, std::uint16_t format, bool motorola);

// Strips every character up to and including the blank (so
// zero bytes too) from both ends.
std::string TrimText(std::string_view text);
// The items of a list, split at sep and trimmed.
std::vector<std::string> SplitItems(std::string_view text, char sep);
// Every character below 32 becomes ".".
std::string ReplaceControlChars(std::string text);
// The bytes before the first zero byte.
std::string_view UpToZero(std::string_view bytes);

// The formatting routines of the main and GPS tables.
std::string ComponentsText(std::string_view raw);
std::string ShutterSpeedText(std::string_view valueText);
std::string FlashText(std::uint32_t value);
// UserComment: its first eight bytes name the character code.
std::string UserCommentText(std::string_view raw, bool motorola);
// The Windows XP tags: UTF-16LE up to the first zero character.
std::string Utf16LeText(std::string_view raw);
std::string DegreesText(std::string_view valueText);
std::string TimeText(std::string_view valueText);
