#pragma once
// The one place for string conversions and case folding.
//
// Strings in memory are UTF-8. The program's "ANSI" strings are written as
// UTF-8 (Linux's code page); when read back, a whole string that is not valid
// UTF-8 comes from the Windows era and is taken as Windows-1252. iconv is not
// used: it rejects the five bytes Windows-1252 leaves undefined, which Windows
// itself passes through as the C1 controls of the same number.
//
// Case folding never depends on the process locale (a Turkish locale must not
// turn "i" into a dotted capital I in a settings key).

#include <cstddef>
#include <string>
#include <string_view>

// Decodes one strictly valid UTF-8 sequence at pos (no overlong forms, no
// surrogates, nothing above U+10FFFF). On success advances pos and returns
// true; otherwise leaves pos and cp unchanged.
bool DecodeUtf8Char(std::string_view text, std::size_t& pos, char32_t& cp);
// Appends the UTF-8 form of cp; surrogates and values above U+10FFFF become U+FFFD.
void AppendUtf8(std::string& out, char32_t cp);

bool IsValidUtf8(std::string_view text);

// An "ANSI" string read from a file: kept when the whole string is valid UTF-8,
// otherwise the whole string is decoded as Windows-1252.
std::string AnsiToUtf8(std::string_view bytes);
// An "ANSI" string for a file: the UTF-8 bytes unchanged.
std::string Utf8ToAnsi(std::string_view text);

// Every byte maps to a code point (the undefined 0x81, 0x8D, 0x8F, 0x90 and
// 0x9D to the C1 controls U+0081 and so on), so this never fails.
std::string Windows1252ToUtf8(std::string_view bytes);
// The code point of one Windows-1252 byte (the undefined ones as above).
char32_t Windows1252CodePoint(unsigned char byte);
// False when a character has no Windows-1252 byte or text is not valid UTF-8;
// out then holds the conversion with '?' in place of what could not be mapped.
bool Utf8ToWindows1252(std::string_view text, std::string& out);

// Invalid UTF-8 is decoded as ANSI first (see AnsiToUtf8).
std::u16string Utf8ToUtf16(std::string_view text);
// Lone surrogates become U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);

// ASCII letters only, like the class library's UpperCase/LowerCase: other
// bytes are left alone, so file names and keys keep their exact bytes.
std::string UpperCase(std::string_view text);
std::string LowerCase(std::string_view text);
// Case-insensitive for ASCII letters only; CompareText orders by the
// upper-cased bytes and answers <0, 0 or >0.
bool SameText(std::string_view a, std::string_view b);
int CompareText(std::string_view a, std::string_view b);

// A fixed simple Unicode case mapping: ASCII, Latin-1 Supplement (ß has no
// single capital and stays; ÿ and Ÿ pair; µ stays µ as in Windows-1252),
// Latin Extended-A (İ lowers to i, ı uppers to I, ſ uppers to S), Greek and
// Coptic, Cyrillic and Cyrillic Supplement. Other code points are unchanged.
// Invalid UTF-8 is decoded as ANSI first, so the result is always valid UTF-8.
std::string AnsiUpperCase(std::string_view text);
std::string AnsiLowerCase(std::string_view text);
// Compare code points after folding each through lower then upper case, so
// that ς, σ and Σ or ı, i and I compare equal; <0, 0 or >0.
bool AnsiSameText(std::string_view a, std::string_view b);
int AnsiCompareText(std::string_view a, std::string_view b);
