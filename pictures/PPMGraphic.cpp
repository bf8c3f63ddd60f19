#include "pictures/PPMGraphic.h"

#include "framework/vcl/PictureLimits.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The largest number kept; anything longer is no size or sample we could use.
constexpr std::uint32_t kNumberLimit = 0x7FFFFFFF;

bool IsDigit(std::uint8_t c) { return c >= '0' && c <= '9'; }

// The text part of a file: numbers between blanks and "#" comments.
class TNumberReader {
public:
  explicit TNumberReader(TByteCursor& file) : FFile(file) {}

  // Skips everything up to the next digit ("#" to the end of its line).
  void SkipToDigit() {
    for (;;) {
      const std::uint8_t c = FFile.ReadByte();
      if (IsDigit(c)) {
        FFile.Seek(FFile.Position() - 1);
        return;
      }
      if (c == '#') SkipComment();
    }
  }

  // The next decimal number; the character after it is consumed.
  std::uint32_t Number() {
    SkipToDigit();
    std::uint32_t value = 0;
    while (!FFile.AtEnd()) {
      const std::uint8_t c = FFile.ReadByte();
      if (!IsDigit(c)) break;
      value = std::min<std::uint32_t>(kNumberLimit, value * 10 + (c - '0'));
    }
    return value;
  }

  // One digit as one value (plain bitmaps need no blanks between pixels).
  std::uint8_t Digit() {
    SkipToDigit();
    return static_cast<std::uint8_t>(FFile.ReadByte() - '0');
  }

private:
  // A line ends at a line feed or a carriage return (a carriage return with
  // its line feed counts once).
  void SkipComment() {
    while (!FFile.AtEnd()) {
      const std::uint8_t c = FFile.ReadByte();
      if (c == '\n') return;
      if (c == '\r') {
        if (FFile.Has(1) && FFile.Rest()[0] == '\n') FFile.Skip(1);
        return;
      }
    }
  }

  TByteCursor& FFile;
};

struct TPPMHeader {
  int Kind = 0;  // the digit after "P"
  std::uint32_t Width = 0;
  std::uint32_t Height = 0;
  std::uint32_t Maximum = 1;
};

bool HasSignature(const std::uint8_t* memory, std::uint64_t size) {
  return memory != nullptr && size >= 2 && memory[0] == 'P' && memory[1] >= '1' && memory[1] <= '6';
}

// The header; the cursor ends at the first byte of the pixel data.
TPPMHeader ReadPPMHeader(TByteCursor& file) {
  TPPMHeader header;
  file.Skip(1);
  header.Kind = file.ReadByte() - '0';
  TNumberReader numbers(file);
  header.Width = numbers.Number();
  header.Height = numbers.Number();
  if (header.Kind != 1 && header.Kind != 4) header.Maximum = numbers.Number();
  return header;
}

// Samples as they stand in the file, kept within a byte.
std::uint8_t Clamped(std::uint32_t value) { return static_cast<std::uint8_t>(std::min<std::uint32_t>(value, 255)); }

}  // namespace

bool TPPMGraphic::IsOwnFormat(const std::uint8_t* memory, std::uint64_t size) {
  return size > 10 && HasSignature(memory, size);
}

bool TPPMGraphic::ReadInfo(const std::uint8_t* memory, std::uint64_t size, std::uint32_t imageIndex) {
  TGraphicExGraphic::ReadInfo(memory, size, imageIndex);
  if (!HasSignature(memory, size)) return false;
  TByteCursor file(memory, size, SPPMFormatName);
  const TPPMHeader header = ReadPPMHeader(file);
  TImageProperties& info = FImageProperties;
  info.Width = static_cast<std::int32_t>(header.Width);
  info.Height = static_cast<std::int32_t>(header.Height);
  switch (header.Kind) {
    case 1:
    case 4:
      info.SampleCount = 1;
      info.SampleBits = 1;
      info.Scheme = ssIndexed;
      break;
    case 2:
    case 5:
      info.SampleCount = 1;
      info.SampleBits = 8;
      info.Scheme = ssIndexed;
      break;
    default:
      info.SampleCount = 3;
      info.SampleBits = 8;
      info.Scheme = ssRGB;
      break;
  }
  info.PixelBits = static_cast<std::uint8_t>(info.SampleCount * info.SampleBits);
  info.Packing = pkNone;
  return true;
}

void TPPMGraphic::LoadImage(const std::uint8_t* memory, std::uint64_t size, std::uint32_t imageIndex) {
  TGraphicExGraphic::LoadImage(memory, size, imageIndex);
  if (!ReadInfo(memory, size, imageIndex)) GraphicExError(SInvalidImage, SPortableMapFormatNames);
  TByteCursor file(memory, size, SPPMFormatName);
  const TPPMHeader header = ReadPPMHeader(file);
  if (header.Width == 0 || header.Height == 0 || !PictureSizeAllowed(header.Width, header.Height))
    GraphicExError(SInvalidImage, SPortableMapFormatNames);
  // Raw samples of two bytes are not read; a P6 maximum of 0 scales nothing.
  const bool raw = header.Kind >= 4;
  if (raw && header.Kind != 4 && (header.Maximum > 255 || (header.Kind == 6 && header.Maximum == 0)))
    GraphicExError(SInvalidImage, SPortableMapFormatNames);

  const int width = static_cast<int>(header.Width), height = static_cast<int>(header.Height);
  TNumberReader numbers(file);
  switch (header.Kind) {
    case 1:
    case 4: {
      SetPixelFormat(pf1bit);
      SetPalette({{255, 255, 255, 0}, {0, 0, 0, 0}});
      SetSize(width, height);
      const std::size_t rowBytes = (header.Width + 7) / 8;
      for (int y = 0; y < height; ++y) {
        std::uint8_t* row = ScanLine(y);
        if (header.Kind == 4) {
          file.ReadInto({row, rowBytes});
          continue;
        }
        std::memset(row, 0, rowBytes);
        for (int x = 0; x < width; ++x)
          if (numbers.Digit() & 1) row[x >> 3] |= static_cast<std::uint8_t>(0x80 >> (x & 7));
      }
      break;
    }
    case 2:
    case 5: {
      SetPixelFormat(pf8bit);
      FColorManager->SetOutputBits(8);
      FColorManager->SetOutputSamples(1);
      FColorManager->SetOutputFlags(0);
      SetPalette(FColorManager->MakeGrayPalette(false));
      SetSize(width, height);
      for (int y = 0; y < height; ++y) {
        std::uint8_t* row = ScanLine(y);
        if (header.Kind == 5) {
          file.ReadInto({row, header.Width});
          continue;
        }
        for (int x = 0; x < width; ++x) row[x] = Clamped(numbers.Number());
      }
      break;
    }
    default: {
      SetPixelFormat(pf24bit);
      SetSize(width, height);
      // Raw samples scaled to 0 to 255 (halves to even); bytes above the
      // maximum stay white.
      std::uint8_t scale[256];
      for (std::uint32_t v = 0; v < 256; ++v)
        scale[v] = header.Kind != 6 || header.Maximum == 255
                       ? static_cast<std::uint8_t>(v)
                       : Clamped(static_cast<std::uint32_t>(std::nearbyint(double(v) * 255 / header.Maximum)));
      for (int y = 0; y < height; ++y) {
        std::uint8_t* row = ScanLine(y);
        if (header.Kind == 6) {
          const std::span<const std::uint8_t> samples = file.ReadBytes(std::uint64_t(header.Width) * 3);
          for (std::size_t x = 0; x < header.Width; ++x)
            for (std::size_t c = 0; c < 3; ++c) row[x * 3 + 2 - c] = scale[samples[x * 3 + c]];
          continue;
        }
        for (std::size_t x = 0; x < header.Width; ++x)
          for (std::size_t c = 0; c < 3; ++c) row[x * 3 + 2 - c] = Clamped(numbers.Number());
      }
      break;
    }
  }
}
