#pragma once
// JPEG files through libjpeg: decoding a file held in memory into 24-bit
// B,G,R rows, at full size or reduced by the codec's DCT scaling, and
// encoding a 24-bit bitmap.
//
// The bytes are outside input. libjpeg's fatal errors become EInvalidGraphic
// ("Ungültiges JPEG-Bild: " and libjpeg's reason); its warnings (corrupt or
// missing data) do not stop decoding, so a truncated file gives the picture
// with a grey rest, as viewers show it. Pictures beyond the limits of
// PictureLimits.h and files with an absurd number of progressive scans are
// refused before the work starts.

#include "framework/vcl/BmpCodec.h"
#include "framework/vcl/PictureLimits.h"

#include <cstdint>
#include <string>
#include <string_view>

class TBitmap;
class TStream;

// The scale denominators the codec decodes at (1/1, 1/2, 1/4, 1/8).
inline constexpr int kJpegScaleDenominators[] = {1, 2, 4, 8};

// A file with more scans than this, or whose scans times its pixels exceed
// the budget, is refused: every scan is a pass over the whole picture, so a
// forged progressive file can keep the decoder busy for minutes with empty
// scans. The budget leaves twenty scans to the largest picture allowed.
inline constexpr int kMaxJpegScans = 1000;
inline constexpr std::int64_t kMaxJpegScanPixels = 20 * kMaxPicturePixels;

// What the file's header says, without decoding.
struct TJpegHeader {
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  int Components = 0;    // 1 grey, 3 colour, 4 CMYK or YCCK
  bool Progressive = false;
};

// Raises EInvalidGraphic when the bytes do not begin with a readable JPEG header.
TJpegHeader ReadJpegHeader(std::string_view data);

// The size the codec decodes at with that denominator (sides rounded up).
std::int32_t JpegScaledSide(std::int32_t side, int denominator);

// Decodes the whole picture into 24-bit top-down rows (B,G,R). denominator is
// one of kJpegScaleDenominators (others raise EInvalidGraphicOperation). Grey
// pictures come out as 24-bit too; CMYK and YCCK pictures are converted to RGB.
TBmpImage DecodeJpeg(std::string_view data, int denominator = 1);

// The encoder's settings; values out of range are clamped (quality, smoothing)
// or taken as the default (colour space, DCT method).
struct TJpegEncodeSettings {
  std::uint8_t ColorSpace = 2;  // 0 RGB, 1 grey scale, 2 YCbCr
  std::int32_t Quality = 50;    // 1 to 100
  std::uint8_t DctMethod = 2;   // 0 slow integer, 1 fast integer, 2 floating point
  bool OptimalHuffman = true;
  std::int32_t Smoothing = 0;  // 0 to 100
  bool Progressive = false;
};

// A JPEG file of a 24-bit bitmap (other pixel formats raise
// EInvalidGraphicOperation); libjpeg's errors (an empty bitmap, one too large
// for JPEG) raise EInvalidGraphic.
std::string EncodeJpeg(const TBitmap& bitmap, const TJpegEncodeSettings& settings);
// The same, written to the stream at its position.
void EncodeJpeg(const TBitmap& bitmap, const TJpegEncodeSettings& settings, TStream& stream);
