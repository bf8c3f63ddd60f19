#pragma once
// The thumbnail inside Arts & Letters files (".ged").
//
// The file begins "A&L-" and a zero byte; its thumbnail record (type 81: a
// 16-bit type, a 32-bit length, then a device-independent bitmap with an
// info header) follows the record of type 95 that begins at byte 52. The
// bitmap is decoded by the class library's BMP codec, so its colour table
// has the size its header gives and every DIB layout the codec knows is
// read; the picture takes the bitmap's pixel format and palette.
//
// A file that does not have this layout leaves the picture empty without an
// error; a thumbnail whose bitmap is damaged or cut short raises
// EInvalidGraphic.

#include "framework/Localizer.h"
#include "pictures/GraphicEx.h"

#include <cstdint>

// The picture-format list's description.
inline constexpr TResourceString SArtsAndLettersImages{"GEDGraphic.SArtsAndLettersImages",
                                                       "Arts & Letters Thumbnail Bilder"};

class TGEDGraphic : public TGraphicExGraphic {
  BV_CLASS(TGEDGraphic, TGraphicExGraphic)
public:
  // "A&L-" and a zero byte (letters in any case), byte 31 at least 133,
  // byte 32 95 and byte 127 81.
  static bool IsOwnFormat(const std::uint8_t* memory, std::uint64_t size);

  // The thumbnail's size and layout from its bitmap header. False when the
  // file has no thumbnail record where the format keeps it.
  bool ReadInfo(const std::uint8_t* memory, std::uint64_t size, std::uint32_t imageIndex) override;
  void LoadImage(const std::uint8_t* memory, std::uint64_t size, std::uint32_t imageIndex) override;
};
