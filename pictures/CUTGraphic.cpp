/*
 * Loads run-length coded pictures of 8-bit palette indexes, with the colours taken from a separate
 * palette file beside the picture. Loading by file name notes that palette's name just for the
 * duration of the load; LoadImage then reads the header, fetches the colours, sets up the bitmap
 * and unpacks it line by line. A load that has no palette file to go by gets a grey palette.
 */
#include "pictures/CUTGraphic.h"

#include "framework/FilenameTools.h"
#include "framework/vcl/PictureLimits.h"
#include "framework/vcl/WholeFile.h"
#include "platform/LittleEndian.h"

#include <filesystem>
#include <memory>

namespace {

constexpr std::uint64_t kHeaderSize = 6;

// Dr. Halo palette files.
constexpr std::size_t kPaletteBlockSize = 512;
constexpr std::size_t kPaletteEntriesStart = 40;
constexpr std::size_t kPaletteEntrySize = 6;
// Far more than the 256 entries a palette file holds.
constexpr std::size_t kMaxPaletteFileBytes = 1 << 20;

// The error_code form reports a failed check as "not a file" instead of throwing.
bool IsFile(const std::string& name) {
  std::error_code error;
  return std::filesystem::is_regular_file(name, error);
}

}  // namespace

// The header as ReadInfo uses it offers only a width and a height, nothing to recognise the format
// by, so detection by content always declines.
bool TCUTGraphic::IsOwnFormat(const std::uint8_t* /*memory*/, std::uint64_t /*size*/) { return false; }

void TCUTGraphic::LoadFromFile(const std::string& fileName) {
  // Palette files of the DOS era are often named in capitals.
  const std::string stem = StripFileExt(fileName);
  std::string palette = stem + ".pal";
  // When neither spelling exists the name stays at ".pal", and LoadPalette falls back to grey.
  if (!IsFile(palette) && IsFile(stem + ".PAL")) palette = stem + ".PAL";
  FPaletteFile = palette;
  // Clears the name on every way out, exceptions included; otherwise a later load from memory
  // would pick up the colours of this file.
  struct TForget {
    std::string& Name;
    ~TForget() { Name.clear(); }
  } forget{FPaletteFile};
  TGraphicExGraphic::LoadFromFile(fileName);
}

bool TCUTGraphic::ReadInfo(const std::uint8_t* memory, std::uint64_t size, std::uint32_t imageIndex) {
  TGraphicExGraphic::ReadInfo(memory, size, imageIndex);
  if (memory == nullptr || size < kHeaderSize) return false;
  TImageProperties& info = FImageProperties;
  // Two little-endian words: the bytes 40 01 C8 00 mean 320 × 200.
  info.Width = ReadLE<std::uint16_t>(memory);
  info.Height = ReadLE<std::uint16_t>(memory + 2);
  info.SampleCount = 1;
  info.SampleBits = 8;
  info.PixelBits = 8;
  info.Scheme = ssIndexed;
  info.Packing = pkRLE;
  return true;
}

std::vector<TRGBQuad> TCUTGraphic::LoadPalette() const {
  if (FPaletteFile.empty() || !IsFile(FPaletteFile)) {
    FColorManager->SetOutputBits(8);
    FColorManager->SetOutputSamples(1);
    FColorManager->SetOutputFlags(0);
    return FColorManager->MakeGrayPalette(false);
  }
  const std::string bytes = ReadWholeFile(FPaletteFile, kMaxPaletteFileBytes);
  const auto invalid = [] { GraphicExError(SInvalidPalette, SCUTFormatName); };
  if (bytes.size() < kPaletteEntriesStart) invalid();
  // The byte holds the last index, so count is 1 to 256 and always fits the palette. The cast
  // matters where char is signed: 255 would otherwise read as −1. Entries beyond count stay black.
  const std::size_t count = std::size_t(std::uint8_t(bytes[12])) + 1;
  std::vector<TRGBQuad> palette(256);
  std::size_t position = kPaletteEntriesStart;
  for (std::size_t i = 0; i < count; ++i) {
    // An entry never straddles two blocks. From 40 on, 78 entries end at 508; the 4 bytes left are
    // too few for another, so the next entry starts at 512.
    if (position % kPaletteBlockSize > kPaletteBlockSize - kPaletteEntrySize)
      position += kPaletteBlockSize - position % kPaletteBlockSize;
    if (position + kPaletteEntrySize > bytes.size()) invalid();
    palette[i].rgbRed = static_cast<std::uint8_t>(bytes[position]);
    // Each component takes two bytes, of which only the first is used.
    palette[i].rgbGreen = static_cast<std::uint8_t>(bytes[position + 2]);
    palette[i].rgbBlue = static_cast<std::uint8_t>(bytes[position + 4]);
    position += kPaletteEntrySize;
  }
  return palette;
}

void TCUTGraphic::LoadImage(const std::uint8_t* memory, std::uint64_t size, std::uint32_t imageIndex) {
  TGraphicExGraphic::LoadImage(memory, size, imageIndex);
  if (!ReadInfo(memory, size, imageIndex)) return;
  const int width = FImageProperties.Width, height = FImageProperties.Height;
  if (!PictureSizeAllowed(width, height)) GraphicExError(SInvalidImage, SCUTFormatName);

  // Fetched before the bitmap is changed, so an invalid palette file raises while format and size
  // are still as they were.
  const std::vector<TRGBQuad> palette = LoadPalette();
  SetPixelFormat(pf8bit);
  SetPalette(palette);
  SetSize(width, height);
  if (width == 0) return;

  TByteCursor file(memory, size, SCUTFormatName);
  file.Seek(kHeaderSize);
  FDecoder.reset(NewObject<TCUTRLEDecoder>());
  for (int y = 0; y < height; ++y) {
    // Each line starts with its length: a line the data does not hold whole
    // is a file cut short.
    TByteCursor line = file.At(file.Position());
    // Read through a second cursor so that file stays in front of the length word, which the
    // decoder is handed too. A length of 10 needs 12 bytes from the line's start.
    const std::uint64_t length = line.ReadLE<std::uint16_t>();
    if (!line.Has(length)) RaiseStreamReadError(SCUTFormatName);
    const std::span<const std::uint8_t> rest = file.Rest();
    const std::uint8_t* source = rest.data();
    std::uint8_t* target = ScanLine(y);
    FDecoder->Unpack(source, target, static_cast<std::int64_t>(rest.size()), width);
    // Unpack moves source along; the distance covered, not the stored length, decides where the
    // next line starts.
    file.Skip(static_cast<std::uint64_t>(source - rest.data()));
  }
}
