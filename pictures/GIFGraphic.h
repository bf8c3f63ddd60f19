#pragma once
// The first image of a GIF file (GIF87a, GIF89a) as an 8-bit palette bitmap.
//
// The blocks before the first image are read for what they say about it: a
// graphic control extension's transparent index, comment texts; plain-text,
// application and unknown extensions are passed over. The image's data
// sub-blocks are joined and unpacked by the GIF LZW decoder into its
// width × height indexes, interlaced rows put back in their four passes. The
// image's own position on the logical screen is not used: the bitmap is the
// image's size. Frames after the first are not read.
//
// A file whose trailer comes before any image leaves the bitmap empty. Image
// data cut short by the end of the file raises "Stream Lesefehler in GIF
// Datei." after the rows it held are in the bitmap; LZW data that ends early
// or breaks off leaves the remaining pixels at index 0.

#include "framework/Localizer.h"
#include "pictures/GraphicEx.h"

#include <cstdint>

// The picture-format list's description.
inline constexpr TResourceString SCompuServeImages{"GIFGraphic.SCompuServeImages", "CompuServe Bilder"};

class TGIFGraphic : public TGraphicExGraphic {
  BV_CLASS(TGIFGraphic, TGraphicExGraphic)
public:
  // At least 23 bytes beginning with "GIF" (its letters in any case).
  static bool IsOwnFormat(const std::uint8_t* memory, std::uint64_t size);

  // The logical screen, the extensions up to the first image (comments go to
  // CommentText) and the first image's descriptor: its size (the screen's
  // where it says 0), local colour table and interlacing. False when the
  // file does not begin with "GIF".
  bool ReadInfo(const std::uint8_t* memory, std::uint64_t size, std::uint32_t imageIndex) override;
  void LoadImage(const std::uint8_t* memory, std::uint64_t size, std::uint32_t imageIndex) override;

  // The palette index the graphic control extension before the first image
  // makes transparent; -1 when it makes none.
  int TransparentIndex() const { return FTransparentIndex; }

private:
  int FTransparentIndex = -1;
};
