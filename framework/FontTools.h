#pragma once
// Fonts as byte blocks (the form documents and settings store them in), and
// the file of an installed TrueType or OpenType font.
//
// Block layout, little-endian, packed:
//   0       int32   block size = 17 + n (not relied on when reading)
//   4       uint32  colour
//   8       int32   n = length of the face name in bytes
//   12      n       face name, no terminator
//   12 + n  int32   size in points
//   16 + n  uint8   style bits: 1 bold, 2 italic, 4 underline, 8 strike-out

#include "framework/vcl/Font.h"
#include "platform/Exception.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

class EFontBlockError : public Exception {
public:
  using Exception::Exception;
};

// Fills block with font's block and answers its size; for nullptr answers -1
// and leaves block empty.
std::int32_t FontToBlock(const TFont* font, std::vector<std::uint8_t>& block);

// A font with the colour, name, size and style of block (other fields keep
// their defaults). Raises EFontBlockError when block is too short for the
// lengths it declares.
TFont BlockToFont(std::span<const std::uint8_t> block);

// The full path of the TrueType or OpenType font file of family faceName
// whose style matches style (bit 0 bold, bit 1 italic): bold means a weight
// of at least 700, italic includes oblique. The family's fonts are tried
// regular width first and nearest to normal weight first; fonts of other
// formats (Type 1, bitmap fonts) are passed over. Without a match the last
// font tried is answered; for an unknown family, or one without a TrueType or
// OpenType font, "". Safe to call from any thread.
void GetFontFileName(const std::string& faceName, std::uint8_t style, std::string& fileName);

// The family of the installed font that fontconfig matches best for
// faceName and style (bit 0 bold, bit 1 italic), after its substitutions: a
// metric twin for a Windows family ("Arial" gives "Liberation Sans"), the
// default family for a name no font answers. Empty only when fontconfig has
// no fonts at all. Safe to call from any thread.
std::string MatchFontFamily(const std::string& faceName, std::uint8_t style);

// A font file the program registered for itself alone (a show's own fonts):
// from AddPrivateFontFile until the matching RemovePrivateFontFile it takes
// part in MatchFontFamily and GetFontFileName as an installed font does. A
// file added twice stays until removed twice. Safe to call from any thread.
void AddPrivateFontFile(const std::string& fileName);
void RemovePrivateFontFile(const std::string& fileName);
