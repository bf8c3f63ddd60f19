#pragma once
// Windows BMP files and class-library bitmaps as 32-bit bitmaps, through the
// class library's BMP codec (which checks every size and offset of the file).
//
// Alpha: a file with an alpha mask gives its alpha; a 32-bit file without one
// keeps its fourth bytes as alpha unless every pixel has 0 there (then the
// picture is opaque, as such files meant); all other layouts are opaque.
// Failures raise EInvalidGraphic and leave the target as it was; only size
// and pixels of the target change.

#include "framework/vcl/BmpCodec.h"
#include "framework/vcl/Stream.h"

#include <cstdint>
#include <span>

class TBitmap;
class TBitmap32;

// A BMP file from the stream's position on; the position ends after it.
void ReadBmp(TStream& stream, TBitmap32& target);
// A BMP file in memory.
void ReadBmp(std::span<const std::uint8_t> file, TBitmap32& target);
// A packed DIB as bitmap resources hold it (header, colours, pixels); a BMP
// file is taken too.
void ReadDib(std::span<const std::uint8_t> dib, TBitmap32& target);
// A 32-bit BMP with an alpha mask.
void WriteBmp(const TBitmap32& source, TStream& stream);

// Size and pixels of a decoded picture, with the alpha rules above.
void BmpImageToBitmap32(const TBmpImage& image, TBitmap32& target);
// The same for a bitmap's pixels, converted row by row straight into the
// target (no copy of the picture on the way).
void BitmapToBitmap32(const TBitmap& bitmap, TBitmap32& target);
// The pixels as a 32-bit picture whose fourth byte is alpha.
TBmpImage Bitmap32ToBmpImage(const TBitmap32& source);
