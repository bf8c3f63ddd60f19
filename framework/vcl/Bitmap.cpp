/*
 * Keeps a picture as one block of scanlines, row y starting at y times the row pitch, with its
 * palette and pixel format beside it. Changes of size or format build the new block first and swap
 * it in afterwards, so a refused size leaves the old picture whole. Conversions between depths
 * pass row by row through 32-bit BGRA, and BMP streams pass through a TBmpImage. Methods that
 * alter the picture end in Changed(), directly or through the setter they call.
 */
#include "framework/vcl/Bitmap.h"

#include "framework/vcl/Stream.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

// Reading a stream stops here: more than the largest BMP a reader accepts.
constexpr std::int64_t kMaxBmpStreamBytes = (std::int64_t(1) << 30) + (std::int64_t(1) << 20);

// The reverse of BitsPerPixelOf, except that 32 gives pf32bit and never pfDevice. An unknown depth
// throws, so AssignBmpImage asks here before it touches a field.
TPixelFormat FormatOfBits(int bits) {
  switch (bits) {
    case 1:
      return pf1bit;
    case 4:
      return pf4bit;
    case 8:
      return pf8bit;
    case 15:
      return pf15bit;
    case 16:
      return pf16bit;
    case 24:
      return pf24bit;
    case 32:
      return pf32bit;
    default:
      throw EInvalidGraphic("Ungültiges Bitmap: unbekanntes Pixelformat");
  }
}

// Tested by division because pitch * height could itself overflow; a pitch of 0 skips the
// division. The zero fill is what rows and columns added by SetSize show: index 0 or zero colour
// bytes.
std::vector<std::uint8_t> NewPixels(std::int64_t pitch, int height) {
  if (pitch > 0 && height > INT64_MAX / pitch) throw EInvalidGraphic("Das Bitmap ist zu groß");
  return std::vector<std::uint8_t>(static_cast<std::size_t>(pitch * height), 0);
}

}  // namespace

// 0 stands for a format without a depth of its own, which SetPixelFormat refuses. pf15bit gives 15
// although its pixels take two bytes, so code that counts bytes must treat 15 as 16.
int BitsPerPixelOf(TPixelFormat format) {
  switch (format) {
    case pf1bit:
      return 1;
    case pf4bit:
      return 4;
    case pf8bit:
      return 8;
    case pf15bit:
      return 15;
    case pf16bit:
      return 16;
    case pf24bit:
      return 24;
    case pfDevice:
    case pf32bit:
      return 32;
    default:
      return 0;
  }
}

// Null empties the picture but keeps format, palette and transparency settings. Another bitmap is
// copied in full, pixels included, so the two can be changed independently.
void TBitmap::Assign(TPersistent* source) {
  if (source == nullptr) {
    FWidth = 0;
    FHeight = 0;
    FBits.clear();
    Changed();
    return;
  }
  if (!source->InheritsFrom(ClassOf<TBitmap>())) {
    TGraphic::Assign(source);
    return;
  }
  if (source == this) return;
  const auto* other = static_cast<const TBitmap*>(source);
  FPixelFormat = other->FPixelFormat;
  FWidth = other->FWidth;
  FHeight = other->FHeight;
  FBits = other->FBits;
  FPalette = other->FPalette;
  FTransparentMode = other->FTransparentMode;
  FTransparentColor = other->FTransparentColor;
  FTransparent = other->FTransparent;
  Changed();
}

void TBitmap::SetSize(int width, int height) {
  if (width < 0 || height < 0) throw EInvalidGraphic("Ungültige Bitmap-Größe");
  if (width == FWidth && height == FHeight) return;
  const int bits = BitsPerPixel();
  const std::int64_t newPitch = BytesPerScanline(width, bits);
  std::vector<std::uint8_t> pixels = NewPixels(newPitch, height);
  const std::int64_t oldPitch = RowPitch();
  // Rounded up to whole bytes, 15 bits counted as 16: 10 pixels keep 20 bytes, where 15 would give
  // 19 and cut the last pixel in half.
  const std::int64_t keptBytes = (std::int64_t(std::min(width, FWidth)) * (bits == 15 ? 16 : bits) + 7) / 8;
  for (int y = 0; y < std::min(height, FHeight); ++y)
    std::memcpy(pixels.data() + y * newPitch, FBits.data() + y * oldPitch, static_cast<std::size_t>(keptBytes));
  FBits = std::move(pixels);
  FWidth = width;
  FHeight = height;
  // GetPixel looks indices up in FPalette without a check, so an indexed bitmap must have one once
  // it has pixels.
  if (IsIndexedLayout(bits) && FPalette.empty()) FPalette = DefaultPalette(bits);
  Changed();
}

void TBitmap::SetPixelFormat(TPixelFormat format) {
  if (format == FPixelFormat) return;
  if (format == pfCustom || BitsPerPixelOf(format) == 0) throw EInvalidGraphic("Ungültiges Pixelformat");
  const int oldBits = BitsPerPixel();
  const int newBits = BitsPerPixelOf(format);
  // Going to an indexed format matches the pixels against the default palette; the old palette
  // serves only to read the old rows.
  std::vector<TRGBQuad> newPalette = IsIndexedLayout(newBits) ? DefaultPalette(newBits) : std::vector<TRGBQuad>();
  if (oldBits != newBits && !GetEmpty()) {
    const std::int64_t newPitch = BytesPerScanline(FWidth, newBits);
    std::vector<std::uint8_t> pixels = NewPixels(newPitch, FHeight);
    std::vector<std::uint8_t> bgra(static_cast<std::size_t>(FWidth) * 4);
    TPaletteMatcher matcher(newPalette);
    for (int y = 0; y < FHeight; ++y) {
      RowToBgra32(ScanLine(y), FWidth, oldBits, FPalette.data(), bgra.data());
      Bgra32ToRow(bgra.data(), FWidth, newBits, pixels.data() + y * newPitch, &matcher);
    }
    FBits = std::move(pixels);
  }
  // Set only after the loop: ScanLine finds the old rows by the old format.
  FPixelFormat = format;
  // pfDevice and pf32bit share their storage: nothing to convert.
  if (oldBits != newBits || IsIndexedLayout(newBits)) FPalette = std::move(newPalette);
  Changed();
}

// Writing through this pointer does not call Changed(), and the pointer dies when the pixel block
// is replaced.
std::uint8_t* TBitmap::ScanLine(int y) {
  return const_cast<std::uint8_t*>(static_cast<const TBitmap*>(this)->ScanLine(y));
}

const std::uint8_t* TBitmap::ScanLine(int y) const {
  if (y < 0 || y >= FHeight) throw EInvalidGraphicOperation("Zeilenindex außerhalb des zulässigen Bereichs");
  return FBits.data() + y * RowPitch();
}

void TBitmap::SetPalette(const std::vector<TRGBQuad>& palette) {
  const int bits = BitsPerPixel();
  if (!IsIndexedLayout(bits)) return;
  FPalette = palette;
  // Cut or filled up to 2^bits entries, 16 at 4 bits, so that every index a pixel can hold has an
  // entry. The pixels keep their indices and so take on the new colours.
  FPalette.resize(std::size_t(1) << bits);
  Changed();
}

TColor TBitmap::GetPixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= FWidth || y >= FHeight) return clNone;
  const int bits = BitsPerPixel();
  const std::uint8_t* row = ScanLine(y);
  std::uint8_t bgra[4];
  if (IsIndexedLayout(bits)) {
    const TRGBQuad& entry = FPalette[GetPixelIndex(row, x, bits)];
    return RGBToColor(entry.rgbRed, entry.rgbGreen, entry.rgbBlue);
  }
  const int bytes = bits == 15 ? 2 : bits / 8;
  RowToBgra32(row + x * bytes, 1, bits, nullptr, bgra);
  return RGBToColor(bgra[2], bgra[1], bgra[0]);
}

void TBitmap::SetPixel(int x, int y, TColor color) {
  if (x < 0 || y < 0 || x >= FWidth || y >= FHeight) return;
  const int bits = BitsPerPixel();
  std::uint8_t* row = ScanLine(y);
  const std::uint8_t bgra[4] = {GetBValue(color), GetGValue(color), GetRValue(color), 255};
  if (IsIndexedLayout(bits)) {
    // Built anew for each pixel, and Changed() follows each one: costly for filling whole areas.
    TPaletteMatcher matcher(FPalette);
    SetPixelIndex(row, x, bits, matcher.IndexOf(bgra[0], bgra[1], bgra[2]));
  } else {
    const int bytes = bits == 15 ? 2 : bits / 8;
    Bgra32ToRow(bgra, 1, bits, row + x * bytes, nullptr);
  }
  Changed();
}

TColor TBitmap::GetTransparentColor() const {
  if (FTransparentMode == tmFixed) return FTransparentColor;
  if (GetEmpty()) return clDefault;
  // In automatic mode the bottom left pixel decides, so the colour follows the picture.
  return GetPixel(0, FHeight - 1);
}

void TBitmap::SetTransparentColor(TColor color) {
  FTransparentColor = color;
  FTransparentMode = color == clDefault ? tmAuto : tmFixed;
  Changed();
}

void TBitmap::SetTransparentMode(TTransparentMode mode) {
  if (mode == FTransparentMode) return;
  if (mode == tmAuto)
    SetTransparentColor(clDefault);
  else
    SetTransparentColor(GetTransparentColor());
}

void TBitmap::LoadFromStream(TStream* stream) {
  const std::int64_t start = stream->GetPosition();
  const std::int64_t available = std::clamp<std::int64_t>(stream->GetSize() - start, 0, kMaxBmpStreamBytes);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(available));
  if (available > 0) stream->ReadBuffer(bytes.data(), available);
  std::size_t consumed = 0;
  TBmpImage image = DecodeBmp(bytes.data(), bytes.size(), &consumed);
  // Everything left was read, so the stream is put back just behind the BMP for whatever follows
  // it: start 100 and 1078 bytes consumed give 1178.
  stream->SetPosition(start + static_cast<std::int64_t>(consumed));
  AssignBmpImage(std::move(image));
}

void TBitmap::SaveToStream(TStream* stream) {
  const std::string bytes = EncodeBmp(ToBmpImage());
  stream->WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
}

void TBitmap::AssignBmpImage(TBmpImage image) {
  const TPixelFormat format = FormatOfBits(image.BitsPerPixel);
  if (image.Width < 0 || image.Height < 0 || std::int64_t(image.Pixels.size()) < image.RowPitch() * image.Height)
    throw EInvalidGraphic("Ungültiges Bitmap: zu wenige Bildpunkte");
  if (IsIndexedLayout(image.BitsPerPixel))
    image.Palette.resize(std::size_t(1) << image.BitsPerPixel);
  else
    image.Palette.clear();
  FPixelFormat = format;
  FWidth = image.Width;
  FHeight = image.Height;
  FBits = std::move(image.Pixels);
  // Drops surplus bytes behind the last row. RowPitch() needs the new width and format, hence
  // after them.
  FBits.resize(static_cast<std::size_t>(RowPitch() * FHeight));
  FPalette = std::move(image.Palette);
  Changed();
}

TBmpImage TBitmap::ToBmpImage() const {
  TBmpImage image;
  image.Width = FWidth;
  image.Height = FHeight;
  image.BitsPerPixel = BitsPerPixel();
  image.Palette = FPalette;
  image.Pixels = FBits;
  return image;
}
