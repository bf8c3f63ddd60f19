#pragma once
// The Paint Shop Pro reader (".psp", ".pfr", ".tub"): the first raster layer
// of a Jasc Paint Shop Pro file, major version 3 or later, into the reader's
// bitmap.
//
// The file is a 36-byte header (signature and version) and a run of blocks,
// each starting with a "~BK\0" marker and its identifier. Version 3 blocks
// give an initial-data length and a total length; later ones only a total
// length, and their chunks inside start with their own length. Channels are
// stored raw, run-length packed or as zlib streams (the file's compression).
//
// What a file becomes:
//   24 bits                 24 bits (32 bits, opaque, for layers carrying
//                           more than three channels)
//   1, 4, 8 bits            the same depth with the file's palette
//   1, 4, 8 bits, grey      the same depth with a grey palette
//
// Damaged files raise EInvalidGraphic and leave the bitmap empty: a channel
// that inflates with an error or ends before its rows is a compression
// error, a channel compressed with JPEG or unknown to us is refused with the
// compression message, other depths with the colour-format message.

#include "pictures/GraphicEx.h"

#include <cstdint>

class TPSPGraphic : public TGraphicExGraphic {
  BV_CLASS(TPSPGraphic, TGraphicExGraphic)
public:
  // At least 37 bytes, "Paint Shop Pro Image File" at the start (its
  // letters in any case) and a major version of 3 or more.
  static bool IsOwnFormat(const std::uint8_t* memory, std::uint64_t size);

  void LoadImage(const std::uint8_t* memory, std::uint64_t size, std::uint32_t imageIndex) override;
  // The version and the general image attributes (the first block): size,
  // resolution in dots per inch, compression, depth and scheme. False when
  // the file is not one of ours or its first block is missing or cut.
  bool ReadInfo(const std::uint8_t* memory, std::uint64_t size, std::uint32_t imageIndex) override;

private:
  class TLoad;
};
