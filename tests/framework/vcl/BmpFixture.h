/*
 * Assembles a BMP file in memory from separately chosen header fields, masks, palette and pixel
 * bytes. The chained setters only store values, and Build writes them out in file order without
 * checking that they fit together, which is what lets a test contradict itself on purpose. Build
 * changes nothing, so a fixture can be altered and built again.
 */
#pragma once
// Builds BMP files field by field, so that tests can write any header, also
// broken ones.

#include "framework/vcl/PixelRows.h"
#include "platform/LittleEndian.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The setters return a reference to the object itself. A chain begun on a temporary must be built
// or copied within the same statement, or the reference dangles.
class TBmpFixture {
public:
  TBmpFixture(std::int32_t width, std::int32_t height, std::uint16_t bitCount = 24)
      : FWidth(width), FHeight(height), FBitCount(bitCount) {}

  // 12: the core header, with 3-byte palette entries.
  TBmpFixture& HeaderSize(std::uint32_t size) {
    FHeaderSize = size;
    return *this;
  }
  TBmpFixture& Compression(std::uint32_t compression) {
    FCompression = compression;
    return *this;
  }
  // Not derived from the palette, so a count without matching entries can be written.
  TBmpFixture& ClrUsed(std::uint32_t count) {
    FClrUsed = count;
    return *this;
  }
  // Red, green, blue(, alpha): inside the header from 52 bytes on, else after it.
  TBmpFixture& Masks(std::vector<std::uint32_t> masks) {
    FMasks = std::move(masks);
    return *this;
  }
  TBmpFixture& Palette(std::vector<TRGBQuad> palette) {
    FPalette = std::move(palette);
    return *this;
  }
  // Exactly as they stand in the file.
  TBmpFixture& Pixels(std::string pixels) {
    FPixels = std::move(pixels);
    return *this;
  }
  TBmpFixture& OffBits(std::uint32_t offBits) {
    FOffBits = offBits;
    return *this;
  }

  std::string Build() const {
    std::string header;
    // The core header has 16-bit sizes, so larger values are cut, and compression, colour count
    // and masks are not written.
    if (FHeaderSize == 12) {
      AppendLE<std::uint32_t>(header, 12);
      AppendLE<std::uint16_t>(header, static_cast<std::uint16_t>(FWidth));
      AppendLE<std::uint16_t>(header, static_cast<std::uint16_t>(FHeight));
      AppendLE<std::uint16_t>(header, 1);
      AppendLE<std::uint16_t>(header, FBitCount);
    } else {
      AppendLE<std::uint32_t>(header, FHeaderSize);
      AppendLE<std::int32_t>(header, FWidth);
      AppendLE<std::int32_t>(header, FHeight);
      AppendLE<std::uint16_t>(header, 1);
      AppendLE<std::uint16_t>(header, FBitCount);
      AppendLE<std::uint32_t>(header, FCompression);
      AppendLE<std::uint32_t>(header, 0);
      AppendLE<std::int32_t>(header, 2835);
      AppendLE<std::int32_t>(header, 2835);
      AppendLE<std::uint32_t>(header, FClrUsed);
      AppendLE<std::uint32_t>(header, 0);
      // 40 bytes stand here. A 40-byte header has no room, so all masks follow it; 52 bytes take
      // three and a fourth follows; 108 take all four.
      std::size_t mask = 0;
      while (header.size() + 4 <= FHeaderSize && mask < FMasks.size()) AppendLE<std::uint32_t>(header, FMasks[mask++]);
      // Pads with zeros or cuts: a size of 8 leaves just the size field and the width. It must run
      // before the remaining masks are appended.
      header.resize(FHeaderSize, '\0');
      while (mask < FMasks.size()) AppendLE<std::uint32_t>(header, FMasks[mask++]);
    }
    for (const TRGBQuad& entry : FPalette) {
      header += static_cast<char>(entry.rgbBlue);
      header += static_cast<char>(entry.rgbGreen);
      header += static_cast<char>(entry.rgbRed);
      if (FHeaderSize != 12) header += '\0';
    }
    std::string file = "BM";
    AppendLE<std::uint32_t>(file, static_cast<std::uint32_t>(14 + header.size() + FPixels.size()));
    AppendLE<std::uint32_t>(file, 0);
    // By default the pixels start right behind the palette: 14 + 40 = 54 for a plain 24-bit file.
    AppendLE<std::uint32_t>(file, FOffBits.value_or(static_cast<std::uint32_t>(14 + header.size())));
    return file + header + FPixels;
  }

private:
  std::int32_t FWidth;
  std::int32_t FHeight;
  std::uint16_t FBitCount;
  std::uint32_t FHeaderSize = 40;
  std::uint32_t FCompression = 0;
  std::uint32_t FClrUsed = 0;
  std::vector<std::uint32_t> FMasks;
  std::vector<TRGBQuad> FPalette;
  std::string FPixels;
  std::optional<std::uint32_t> FOffBits;
};

// Spreads the greys evenly from 0 to 255: four entries give 0, 85, 170, 255. A single entry is
// black, its divisor being 1 to avoid dividing by zero.
inline std::vector<TRGBQuad> GreyPalette(int entries) {
  std::vector<TRGBQuad> palette;
  for (int i = 0; i < entries; ++i) {
    const auto v = static_cast<std::uint8_t>(i * 255 / (entries > 1 ? entries - 1 : 1));
    palette.push_back(TRGBQuad{v, v, v, 0});
  }
  return palette;
}
