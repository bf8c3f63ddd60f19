#pragma once
// The value types of 32-bit bitmaps, shared by the bitmap interface and its
// implementation: pixels, fixed-point and float geometry, draw and combine
// modes, and the few Windows structures the interface still names.
//
// A pixel is one 32-bit word: blue in bits 0-7, green 8-15, red 16-23,
// alpha 24-31 (alpha 255 is opaque), not premultiplied.

#include "framework/vcl/NotifyEvent.h"
#include "framework/vcl/PixelRows.h"
#include "framework/vcl/Types.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

class QPainter;

using TColor32 = std::uint32_t;
using PColor32 = TColor32*;
using TArrayOfColor32 = std::vector<TColor32>;

inline constexpr TColor32 clBlack32 = 0xFF000000;
inline constexpr TColor32 clWhite32 = 0xFFFFFFFF;
inline constexpr TColor32 clTransparent32 = 0x00000000;

constexpr TColor32 Color32(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a = 0xFF) {
  return (TColor32(a) << 24) | (TColor32(r) << 16) | (TColor32(g) << 8) | TColor32(b);
}
constexpr std::uint8_t AlphaComponent(TColor32 c) { return std::uint8_t(c >> 24); }
constexpr std::uint8_t RedComponent(TColor32 c) { return std::uint8_t(c >> 16); }
constexpr std::uint8_t GreenComponent(TColor32 c) { return std::uint8_t(c >> 8); }
constexpr std::uint8_t BlueComponent(TColor32 c) { return std::uint8_t(c); }
constexpr TColor32 SetAlpha(TColor32 c, std::uint8_t a) { return (c & 0x00FFFFFF) | (TColor32(a) << 24); }

// An RGB colour value (0x00BBGGRR) as an opaque 32-bit colour. System-colour
// constants are not resolved here: their low bytes are taken as they stand.
constexpr TColor32 WinColorToColor32(TColor c) {
  return Color32(std::uint8_t(c), std::uint8_t(c >> 8), std::uint8_t(c >> 16));
}
// The RGB colour value of a 32-bit colour; alpha is dropped.
constexpr TColor Color32ToWinColor(TColor32 c) {
  return TColor(RedComponent(c)) | (TColor(GreenComponent(c)) << 8) | (TColor(BlueComponent(c)) << 16);
}

// 16.16 fixed point, two's complement.
using TFixed = std::int32_t;
inline constexpr TFixed FixedOne = 0x10000;
inline constexpr TFixed FixedHalf = 0x8000;

using TFloat = float;

// Float to fixed rounds to nearest with ties to even, as the processor does.
inline TFixed Fixed(double value) { return static_cast<TFixed>(std::nearbyint(value * 65536.0)); }
constexpr TFixed Fixed(std::int32_t value) { return static_cast<TFixed>(static_cast<std::uint32_t>(value) << 16); }
constexpr double FixedToFloat(TFixed value) { return value / 65536.0; }

struct TFixedPoint {
  TFixed X = 0;
  TFixed Y = 0;
  bool operator==(const TFixedPoint&) const = default;
};
struct TFloatPoint {
  TFloat X = 0;
  TFloat Y = 0;
  bool operator==(const TFloatPoint&) const = default;
};
struct TFloatRect {
  TFloat Left = 0;
  TFloat Top = 0;
  TFloat Right = 0;
  TFloat Bottom = 0;
  bool operator==(const TFloatRect&) const = default;
};
struct TFixedRect {
  TFixed Left = 0;
  TFixed Top = 0;
  TFixed Right = 0;
  TFixed Bottom = 0;
  bool operator==(const TFixedRect&) const = default;
};
using TArrayOfFixedPoint = std::vector<TFixedPoint>;
using TArrayOfArrayOfFixedPoint = std::vector<TArrayOfFixedPoint>;
using TArrayOfFloatPoint = std::vector<TFloatPoint>;

struct TSize {
  std::int32_t cx = 0;
  std::int32_t cy = 0;
  bool operator==(const TSize&) const = default;
};

// How a bitmap is drawn onto another: copied, blended by its alpha (and the
// master alpha) with the combine mode, or through OnPixelCombine.
enum TDrawMode : std::uint8_t { dmOpaque = 0, dmBlend = 1, dmCustom = 2 };
// cmBlend lays the colour over the background as if the background were
// opaque; cmMerge composites correctly onto translucent backgrounds.
enum TCombineMode : std::uint8_t { cmBlend = 0, cmMerge = 1 };
// What sampling finds beyond the edges.
enum TWrapMode : std::uint8_t { wmClamp = 0, wmRepeat = 1, wmMirror = 2 };

// Combines foreground F into background B with master alpha M.
using TPixelCombineEvent = std::function<void(TColor32 F, TColor32& B, TColor32 M)>;

// A device context is a QPainter; a bitmap handle has no counterpart (always 0).
using HDC = QPainter*;
using HBITMAP = std::uintptr_t;

// The Windows bitmap information block: a 40-byte header and one colour entry.
#pragma pack(push, 1)
struct TBitmapInfoHeader {
  std::uint32_t biSize = 0;
  std::int32_t biWidth = 0;
  std::int32_t biHeight = 0;
  std::uint16_t biPlanes = 0;
  std::uint16_t biBitCount = 0;
  std::uint32_t biCompression = 0;
  std::uint32_t biSizeImage = 0;
  std::int32_t biXPelsPerMeter = 0;
  std::int32_t biYPelsPerMeter = 0;
  std::uint32_t biClrUsed = 0;
  std::uint32_t biClrImportant = 0;
};
struct TBitmapInfo {
  TBitmapInfoHeader bmiHeader;
  TRGBQuad bmiColors[1];
};
#pragma pack(pop)
static_assert(sizeof(TBitmapInfo) == 44);

// Flags of formatted text output, with the Windows values.
inline constexpr std::uint32_t DT_TOP = 0x0;
inline constexpr std::uint32_t DT_LEFT = 0x0;
inline constexpr std::uint32_t DT_CENTER = 0x1;
inline constexpr std::uint32_t DT_RIGHT = 0x2;
inline constexpr std::uint32_t DT_VCENTER = 0x4;
inline constexpr std::uint32_t DT_BOTTOM = 0x8;
inline constexpr std::uint32_t DT_WORDBREAK = 0x10;
inline constexpr std::uint32_t DT_SINGLELINE = 0x20;
inline constexpr std::uint32_t DT_EXPANDTABS = 0x40;
inline constexpr std::uint32_t DT_NOCLIP = 0x100;
inline constexpr std::uint32_t DT_CALCRECT = 0x400;
inline constexpr std::uint32_t DT_NOPREFIX = 0x800;
inline constexpr std::uint32_t DT_PATH_ELLIPSIS = 0x4000;
inline constexpr std::uint32_t DT_END_ELLIPSIS = 0x8000;
inline constexpr std::uint32_t DT_WORD_ELLIPSIS = 0x40000;
