#pragma once
// A font as the core keeps it: a plain record. A QFont is made from it only
// where text is drawn, so documents and settings never depend on a GUI.

#include "framework/vcl/Types.h"

#include <cstdint>
#include <initializer_list>
#include <string>

// The ordinals are the bit numbers of the style byte files store.
enum TFontStyle : std::uint8_t { fsBold = 0, fsItalic = 1, fsUnderline = 2, fsStrikeOut = 3 };

class TFontStyles {
public:
  TFontStyles() = default;
  TFontStyles(std::initializer_list<TFontStyle> styles) {
    for (TFontStyle s : styles) Include(s);
  }

  // Bits above the four styles carry nothing and are dropped.
  static TFontStyles FromByte(std::uint8_t bits) {
    TFontStyles styles;
    styles.FBits = bits & kAllBits;
    return styles;
  }
  std::uint8_t ToByte() const { return FBits; }

  bool Contains(TFontStyle s) const { return (FBits & Bit(s)) != 0; }
  void Include(TFontStyle s) { FBits = static_cast<std::uint8_t>(FBits | Bit(s)); }
  void Exclude(TFontStyle s) { FBits = static_cast<std::uint8_t>(FBits & ~Bit(s)); }
  bool Empty() const { return FBits == 0; }

  bool operator==(const TFontStyles&) const = default;

private:
  static constexpr std::uint8_t kAllBits = 0x0F;
  static constexpr std::uint8_t Bit(TFontStyle s) { return static_cast<std::uint8_t>(1u << s); }
  std::uint8_t FBits = 0;
};

inline constexpr std::uint8_t ANSI_CHARSET = 0;
inline constexpr std::uint8_t DEFAULT_CHARSET = 1;

struct TFont {
  // Height in pixels and size in points convert at this resolution, the
  // screen resolution the stored fonts were made for.
  static constexpr int kPixelsPerInch = 96;

  // The class library's default font; black stands for its window-text colour.
  std::string Name = "MS Sans Serif";
  // Points; a negative size is the cell height (character height plus
  // internal leading) instead of the character height.
  std::int32_t Size = 8;
  TFontStyles Style;
  TColor Color = 0x000000;
  std::uint8_t Charset = DEFAULT_CHARSET;

  // Pixels, with the sign the other way round: negative for a character
  // height, positive for a cell height.
  std::int32_t Height() const { return Narrow(-MulDiv(Size, kPixelsPerInch, 72)); }
  void SetHeight(std::int32_t height) { Size = Narrow(-MulDiv(height, 72, kPixelsPerInch)); }

  bool operator==(const TFont&) const = default;

private:
  // a * b / c rounded half away from zero, as the Windows function does.
  static std::int64_t MulDiv(std::int32_t a, std::int32_t b, std::int32_t c) {
    const std::int64_t product = static_cast<std::int64_t>(a) * b;
    const std::int64_t half = c / 2;
    return product >= 0 ? (product + half) / c : (product - half) / c;
  }
  // Sizes read from files may be absurd; keep them in range instead of overflowing.
  static std::int32_t Narrow(std::int64_t v) {
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<std::int32_t>(v);
  }
};
