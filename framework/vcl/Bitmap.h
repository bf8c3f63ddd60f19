#pragma once
// The class library's bitmap: a device-independent picture in one of the
// pixel formats of PixelRows.h, with a palette for the indexed formats and
// the transparency settings of the class library.
//
// Rows are top-down and padded to four bytes; ScanLine(0) is the top row and
// the rows follow each other RowPitch() bytes apart. pfDevice (the format of
// a new bitmap, "like the screen") is stored as 32 bits per pixel.
// Loading and saving go through the BMP codec.

#include "framework/vcl/BmpCodec.h"
#include "framework/vcl/Colors.h"
#include "framework/vcl/Graphic.h"
#include "framework/vcl/Types.h"

#include <cstdint>
#include <vector>

enum TPixelFormat { pfDevice, pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit, pfCustom };

// Automatic: the transparent colour is the bottom-left pixel's; fixed: the
// colour set through TransparentColor.
enum TTransparentMode { tmAuto, tmFixed };

// Bits per pixel of a pixel format as it is stored (pfDevice: 32; pfCustom: 0).
int BitsPerPixelOf(TPixelFormat format);

class TBitmap : public TGraphic {
  BV_CLASS(TBitmap, TGraphic)
public:
  TBitmap() = default;

  // Another bitmap is copied whole (pixels, palette, transparency); nullptr
  // empties this one.
  void Assign(TPersistent* source) override;

  int GetWidth() const override { return FWidth; }
  int GetHeight() const override { return FHeight; }
  void SetWidth(int width) override { SetSize(width, FHeight); }
  void SetHeight(int height) override { SetSize(FWidth, height); }
  // Keeps the pixels that stay inside; new pixels are zero (black, or palette
  // entry 0). Negative sizes raise EInvalidGraphic.
  void SetSize(int width, int height);
  bool GetEmpty() const override { return FWidth == 0 || FHeight == 0; }

  TPixelFormat GetPixelFormat() const { return FPixelFormat; }
  TPixelFormat PixelFormat() const { return FPixelFormat; }
  // Converts the pixels to the new format; an indexed format gets its default
  // palette (DefaultPalette) and each pixel its nearest entry. pfCustom
  // cannot be set (EInvalidGraphic).
  void SetPixelFormat(TPixelFormat format);
  int BitsPerPixel() const { return BitsPerPixelOf(FPixelFormat); }

  std::int64_t RowPitch() const { return BytesPerScanline(FWidth, BitsPerPixel()); }
  // Row y from the top; a row outside the bitmap raises EInvalidGraphicOperation.
  std::uint8_t* ScanLine(int y);
  const std::uint8_t* ScanLine(int y) const;

  // 2^bits entries for the indexed formats, empty for the others. Setting it
  // on an indexed bitmap fills a short palette with black and drops extra
  // entries; the pixels keep their indexes. Other formats ignore it.
  const std::vector<TRGBQuad>& GetPalette() const { return FPalette; }
  void SetPalette(const std::vector<TRGBQuad>& palette);

  // The colour of a pixel (alpha not included); outside the bitmap clNone.
  TColor GetPixel(int x, int y) const;
  // Sets a pixel (indexed bitmaps: the nearest palette entry; 32 bits: alpha
  // 255). Outside the bitmap nothing happens.
  void SetPixel(int x, int y, TColor color);

  // In tmAuto the bottom-left pixel's colour (clDefault for an empty bitmap);
  // setting a colour switches to tmFixed.
  TColor GetTransparentColor() const;
  void SetTransparentColor(TColor color);
  TTransparentMode GetTransparentMode() const { return FTransparentMode; }
  // Switching to tmAuto forgets the fixed colour.
  void SetTransparentMode(TTransparentMode mode);

  // A BMP file from the stream's position on (the position ends after it).
  // Bad data raises EInvalidGraphic and leaves the bitmap unchanged.
  void LoadFromStream(TStream* stream) override;
  // A BMP file in the bitmap's pixel format (pfDevice as 32 bits).
  void SaveToStream(TStream* stream) override;

  // Takes the decoded picture's pixels as they are.
  void AssignBmpImage(TBmpImage image);
  TBmpImage ToBmpImage() const;

private:
  TPixelFormat FPixelFormat = pfDevice;
  int FWidth = 0;
  int FHeight = 0;
  std::vector<std::uint8_t> FBits;
  std::vector<TRGBQuad> FPalette;
  TTransparentMode FTransparentMode = tmAuto;
  TColor FTransparentColor = clDefault;
};
