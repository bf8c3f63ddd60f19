#pragma once
// The program's JPEG picture class: a bitmap that decodes JPEG files,
// at full size or reduced by the codec towards a requested size (which is
// how thumbnails of large photographs are made quickly).
//
// The picture is always 24 bits per pixel. A decoding error raises
// EInvalidGraphic and leaves the picture as it was.

#include "framework/Localizer.h"
#include "framework/vcl/Bitmap.h"

#include <cstdint>
#include <string>
#include <string_view>

// Descriptions of the JPEG formats in the picture-format lists.
inline constexpr TResourceString SJPEGImages{"ExtJPEG.SJPEGImages", "JPEG-Bilder"};
inline constexpr TResourceString SJPGImagesCommon{"ExtJPEG.SJPGImagesCommon", "JPG Bilder"};
inline constexpr TResourceString SJFIFImages{"ExtJPEG.SJFIFImages", "JFIF Bilder"};
inline constexpr TResourceString SJPEImages{"ExtJPEG.SJPEImages", "JPE Bilder"};
inline constexpr TResourceString SJPEGImagesIndividual{"ExtJPEG.SJPEGImagesIndividual", "JPEG Bilder"};

class TExtJPEGImage : public TBitmap {
  BV_CLASS(TExtJPEGImage, TBitmap)
public:
  TExtJPEGImage() = default;

  // Decodes everything from the stream's position to its end at full size.
  void LoadFromStream(TStream* stream) override;
  // Reads the file whole (without locking it against others) and decodes it
  // like LoadFromStreamScaled.
  void LoadFromFileScaled(const std::string& fileName, int width, int height);
  // Decodes at the scale (JpegScaleDenominatorFor) whose size comes nearest
  // to width x height; 0 x 0 means full size.
  void LoadFromStreamScaled(TStream* stream, int width, int height);
  // The same from a JPEG file held in memory.
  void LoadFromBytesScaled(std::string_view data, int width, int height);
};

// The denominator (1, 2, 4 or 8) whose scaled area (each side divided by it,
// rounded down) is nearest to width x height; the larger picture wins a tie,
// and a requested area of 0 (or less) means full size.
int JpegScaleDenominatorFor(std::int32_t pictureWidth, std::int32_t pictureHeight, int width, int height);

// Registers the JPEG extensions with the picture-format lists; after
// InitializeGraphicEx. FinalizeExtJPEG takes them out again.
void InitializeExtJPEG();
void FinalizeExtJPEG();
