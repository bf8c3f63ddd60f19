/*
 * Loads the bitmap thumbnail embedded in a file as the picture. FindThumbnail checks the version
 * and the first record, steps over that record and returns the place of the bitmap. ReadInfo fills
 * the image properties from the bitmap header there, and LoadImage decodes the bitmap only after
 * ReadInfo has succeeded. IsOwnFormat tests fixed bytes and does not search for the record.
 */
#include "pictures/GEDGraphic.h"

#include "framework/vcl/BmpCodec.h"
#include "platform/LittleEndian.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

namespace {

constexpr std::uint8_t kSignature[5] = {'A', '&', 'L', '-', 0};

constexpr std::uint64_t kVersionOffset = 50;     // 16 bits, at least kMinimumVersion
constexpr std::uint64_t kFirstRecordOffset = 52;  // its 16-bit type, then the byte that sizes it
constexpr std::uint16_t kMinimumVersion = 133;
constexpr std::uint16_t kFirstRecordType = 95;
constexpr std::uint16_t kThumbnailRecordType = 81;
constexpr std::uint64_t kFirstRecordFixedSize = 55;
constexpr std::uint32_t kInfoHeaderSize = 40;
constexpr std::uint32_t kLargestHeaderSize = 124;  // BITMAPV5HEADER

// Where the thumbnail record's bitmap lies in the file.
struct TThumbnail {
  std::uint64_t Offset = 0;  // of the bitmap header
  std::uint64_t Size = 0;    // the record's length, cut to the bytes the file has
};

// The thumbnail record, or nothing when the file does not have the layout.
std::optional<TThumbnail> FindThumbnail(const std::uint8_t* memory, std::uint64_t size) {
  // The byte that sizes the first record is at 54, so at least 55 bytes are needed.
  if (memory == nullptr || size < kFirstRecordOffset + 3) return std::nullopt;
  if (ReadLE<std::uint16_t>(memory + kVersionOffset) < kMinimumVersion) return std::nullopt;
  if (ReadLE<std::uint16_t>(memory + kFirstRecordOffset) != kFirstRecordType) return std::nullopt;
  const std::uint64_t sized = kFirstRecordOffset + 2;
  // Example: with 18 in the sizing byte the next record starts at 54 + 18 + 55 = 127, and its
  // bitmap at 133.
  const std::uint64_t record = sized + memory[sized] + kFirstRecordFixedSize;
  // Room for the 16-bit type and the 32-bit length; it also keeps the subtraction below from going
  // under 0.
  if (size < record + 6) return std::nullopt;
  if (ReadLE<std::uint16_t>(memory + record) != kThumbnailRecordType) return std::nullopt;
  TThumbnail thumbnail;
  thumbnail.Offset = record + 6;
  thumbnail.Size = std::min<std::uint64_t>(ReadLE<std::uint32_t>(memory + record + 2), size - thumbnail.Offset);
  return thumbnail;
}

}  // namespace

bool TGEDGraphic::IsOwnFormat(const std::uint8_t* memory, std::uint64_t size) {
  // The bytes tested reach to 127.
  if (memory == nullptr || size < 128) return false;
  for (std::size_t i = 0; i < sizeof kSignature; ++i) {
    const std::uint8_t expected = kSignature[i];
    const bool letter = expected >= 'A' && expected <= 'Z';
    // Clearing bit 0x20 turns "a" (0x61) into "A" (0x41), so letters match in either case. The
    // other bytes must match exactly, since the mask would change them: "&" (0x26) would become
    // 0x06.
    if (letter ? (memory[i] & ~0x20) != expected : memory[i] != expected) return false;
  }
  return memory[31] >= 133 && memory[32] == 95 && memory[127] == 81;
}

bool TGEDGraphic::ReadInfo(const std::uint8_t* memory, std::uint64_t size, std::uint32_t imageIndex) {
  TGraphicExGraphic::ReadInfo(memory, size, imageIndex);
  const std::optional<TThumbnail> thumbnail = FindThumbnail(memory, size);
  // The fields read below lie within the first 40 bytes, so a shorter record is refused.
  if (!thumbnail || thumbnail->Size < kInfoHeaderSize) return false;
  const std::uint8_t* header = memory + thumbnail->Offset;
  const std::uint32_t headerSize = ReadLE<std::uint32_t>(header);
  if (headerSize < kInfoHeaderSize || headerSize > kLargestHeaderSize) return false;

  TImageProperties& info = FImageProperties;
  info.Flags = 0;
  info.Width = ReadLE<std::int32_t>(header + 4);
  const std::int32_t height = ReadLE<std::int32_t>(header + 8);
  // INT32_MIN has no positive counterpart in 32 bits, so it is taken as 0; -96 becomes 96.
  info.Height = height == INT32_MIN ? 0 : std::abs(height);  // negative: rows stored from the top
  const std::uint16_t bitCount = ReadLE<std::uint16_t>(header + 14);
  const std::uint32_t compression = ReadLE<std::uint32_t>(header + 16);
  // Capped because the field has 8 bits: 256 would otherwise be stored as 0.
  info.PixelBits = static_cast<std::uint8_t>(std::min<std::uint16_t>(bitCount, 255));
  if (bitCount <= 8) {
    info.Scheme = ssIndexed;
    info.SampleCount = 1;
    info.SampleBits = info.PixelBits;
  } else if (bitCount == 32) {
    info.Scheme = ssBGRA;
    info.SampleCount = 4;
    info.SampleBits = 8;
  } else {
    info.Scheme = ssBGR;
    info.SampleCount = 3;
    // 16-bit pixels count as 5 bits per sample, while 24-bit ones have 8.
    info.SampleBits = bitCount == 16 ? 5 : 8;
  }
  // Compression 1 and 2 are the run-length forms of the bitmap format (8 and 4 bits per pixel).
  info.Packing = compression == 1 || compression == 2 ? pkRLE : pkNone;
  return true;
}

void TGEDGraphic::LoadImage(const std::uint8_t* memory, std::uint64_t size, std::uint32_t imageIndex) {
  TGraphicExGraphic::LoadImage(memory, size, imageIndex);
  // Returns without an exception and without assigning a bitmap.
  if (!ReadInfo(memory, size, imageIndex)) return;
  const std::optional<TThumbnail> thumbnail = FindThumbnail(memory, size);
  // The result needs no test: ReadInfo succeeded on the same bytes, so FindThumbnail finds the
  // record again.
  AssignBmpImage(DecodeDib(memory + thumbnail->Offset, static_cast<std::size_t>(thumbnail->Size)));
}
