/*
 * Recognises and decodes pictures of 256 palette colours behind a 32-byte header. LoadImage calls
 * ReadInfo, which calls IsOwnFormat, so the header is checked before its fields are used. ReadInfo
 * leaves the size in FImageProperties, from where LoadImage takes it.
 */
#include "pictures/AutodeskGraphic.h"

#include "framework/vcl/PictureLimits.h"
#include "platform/LittleEndian.h"

#include <vector>

namespace {

constexpr std::uint64_t kHeaderSize = 32;
constexpr std::uint16_t kMagic = 0x9119;

}  // namespace

bool TAutodeskGraphic::IsOwnFormat(const std::uint8_t* memory, std::uint64_t size) {
  // Null and the length are tested first, because the reads that follow reach up to byte 11.
  return memory != nullptr && size > kHeaderSize && ReadLE<std::uint16_t>(memory) == kMagic && memory[10] == 8 &&
         memory[11] == 0;
}

bool TAutodeskGraphic::ReadInfo(const std::uint8_t* memory, std::uint64_t size, std::uint32_t imageIndex) {
  TGraphicExGraphic::ReadInfo(memory, size, imageIndex);
  if (!IsOwnFormat(memory, size)) return false;
  TImageProperties& info = FImageProperties;
  info.Width = ReadLE<std::uint16_t>(memory + 2);
  info.Height = ReadLE<std::uint16_t>(memory + 4);
  info.SampleCount = 1;
  info.SampleBits = 8;
  info.PixelBits = 8;
  info.Scheme = ssIndexed;
  info.Packing = pkNone;
  return true;
}

void TAutodeskGraphic::LoadImage(const std::uint8_t* memory, std::uint64_t size, std::uint32_t imageIndex) {
  TGraphicExGraphic::LoadImage(memory, size, imageIndex);
  if (!ReadInfo(memory, size, imageIndex)) GraphicExError(SInvalidImage, SAutodeskFormatName);
  const int width = FImageProperties.Width, height = FImageProperties.Height;
  // Width and height are raw 16-bit header values of up to 65535, so they are checked before the
  // bitmap is sized.
  if (!PictureSizeAllowed(width, height)) GraphicExError(SInvalidImage, SAutodeskFormatName);

  TByteCursor file(memory, size, SAutodeskFormatName);
  file.Seek(kHeaderSize);
  // Six bits per colour; a value above 63 keeps the low bits of its product.
  const std::span<const std::uint8_t> colors = file.ReadBytes(256 * 3);
  std::vector<TRGBQuad> palette(256);
  for (std::size_t i = 0; i < palette.size(); ++i) {
    // The shift maps 0..63 to 0..252 in steps of 4: 63 becomes 252, while 64 would wrap to 0.
    palette[i].rgbRed = static_cast<std::uint8_t>(colors[i * 3] << 2);
    palette[i].rgbGreen = static_cast<std::uint8_t>(colors[i * 3 + 1] << 2);
    palette[i].rgbBlue = static_cast<std::uint8_t>(colors[i * 3 + 2] << 2);
  }
  SetPixelFormat(pf8bit);
  SetPalette(palette);
  SetSize(width, height);
  // Rows follow each other without padding.
  for (int y = 0; y < height; ++y) file.ReadInto({ScanLine(y), static_cast<std::size_t>(width)});
}
