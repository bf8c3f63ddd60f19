/*
 * Reads pictures stored channel after channel, either plain or with run-length packed rows found
 * through two tables. ReadHeader and Magic serve recognition, description and loading alike.
 * ReadInfo fills FImageProperties, from which LoadImage takes the scheme and packing. LoadImage
 * then checks the data's size, prepares FColorManager and the bitmap, and gathers each row's
 * channels from their separate places before translating them into one scan line.
 */
#include "pictures/SGIGraphic.h"

#include <algorithm>
#include <cstring>
#include <span>

#include "framework/vcl/PictureLimits.h"

namespace {

constexpr const char* kFormat = "SGI";
// What the invalid-format message calls the format.
constexpr const char* kFormatNames = "sgi, bw or rgb(a)";
constexpr std::uint16_t kMagic = 474;
// The pixel data, or in a packed file the row tables, begin at this offset.
constexpr std::uint64_t kHeaderSize = 512;

struct THeader {
  std::uint8_t Storage = 0;  // 1: run-length rows
  std::uint8_t BytesPerSample = 0;
  // Only IsOwnFormat looks at this; loading goes by the channel count.
  std::uint16_t Dimension = 0;
  std::uint16_t Width = 0;
  std::uint16_t Height = 0;
  std::uint16_t Channels = 0;
};

THeader ReadHeader(const std::uint8_t* memory, std::uint64_t size) {
  TByteCursor file(memory, size, kFormat);
  THeader header;
  file.Skip(2);
  header.Storage = file.ReadByte();
  header.BytesPerSample = file.ReadByte();
  header.Dimension = file.ReadBE<std::uint16_t>();
  header.Width = file.ReadBE<std::uint16_t>();
  header.Height = file.ReadBE<std::uint16_t>();
  header.Channels = file.ReadBE<std::uint16_t>();
  return header;
}

// Big-endian: bytes 1 and 218 give 256 + 218 = 474. Needs two bytes of data, so callers test the
// size first.
std::uint16_t Magic(const std::uint8_t* memory) { return static_cast<std::uint16_t>(memory[0] << 8 | memory[1]); }

}  // namespace

bool TSGIGraphic::IsOwnFormat(const std::uint8_t* memory, std::uint64_t size) {
  if (memory == nullptr || size <= kHeaderSize || Magic(memory) != kMagic) return false;
  const THeader header = ReadHeader(memory, size);
  return (header.BytesPerSample == 1 || header.BytesPerSample == 2) && header.Dimension >= 1 && header.Dimension <= 3;
}

bool TSGIGraphic::ReadInfo(const std::uint8_t* memory, std::uint64_t size, std::uint32_t imageIndex) {
  TGraphicExGraphic::ReadInfo(memory, size, imageIndex);
  if (memory == nullptr || size < kHeaderSize || Magic(memory) != kMagic) return false;
  const THeader header = ReadHeader(memory, size);
  TImageProperties& info = FImageProperties;
  info.Flags = ifBigEndian;
  info.SampleBits = static_cast<std::uint8_t>(8 * header.BytesPerSample);
  info.Width = header.Width;
  info.Height = header.Height;
  info.SampleCount = static_cast<std::uint8_t>(std::min<std::uint16_t>(header.Channels, 255));
  // Goes by the true channel count, not the capped one. Counts such as 1, 2 or 5 become ssIndexed.
  info.Scheme = header.Channels == 3 ? ssRGB : header.Channels == 4 ? ssRGBA : ssIndexed;
  info.PixelBits = static_cast<std::uint8_t>(info.SampleBits * info.SampleCount);
  info.Packing = header.Storage == 1 ? pkRLE : pkNone;
  return true;
}

void TSGIGraphic::LoadImage(const std::uint8_t* memory, std::uint64_t size, std::uint32_t imageIndex) {
  TGraphicExGraphic::LoadImage(memory, size, imageIndex);
  // Emptied before anything can fail, so the tables of an earlier picture do not linger.
  FRowStart.clear();
  FRowSize.clear();
  if (!ReadInfo(memory, size, imageIndex)) GraphicExError(SInvalidImage, kFormatNames);
  const THeader header = ReadHeader(memory, size);
  // ReadInfo lets any sample size through, so it is refused here; from here on a sample has 1 or 2
  // bytes.
  if (header.BytesPerSample != 1 && header.BytesPerSample != 2) GraphicExError(SInvalidColorFormat, kFormat);
  if (header.Channels == 0 || header.Width == 0 || header.Height == 0 ||
      !PictureSizeAllowed(header.Width, header.Height))
    GraphicExError(SInvalidImage, kFormatNames);

  const int width = header.Width, height = header.Height;
  const int bytes = header.BytesPerSample;
  const TSampleScheme scheme = FImageProperties.Scheme;
  // Colour pictures read three or four channels as planes; every other
  // count shows its first channel through a grey palette.
  const int used = scheme == ssRGB ? 3 : scheme == ssRGBA ? 4 : 1;
  const std::size_t rowBytes = static_cast<std::size_t>(width) * bytes;

  TByteCursor file(memory, size, kFormat);
  const bool packed = FImageProperties.Packing == pkRLE;
  if (packed) {
    // Both tables are checked against the data before they are made.
    const std::uint64_t entries = std::uint64_t(height) * header.Channels;
    file.Seek(kHeaderSize);
    if (!file.Has(entries * 8)) RaiseStreamReadError(kFormat);
    FRowStart.resize(entries);
    FRowSize.resize(entries);
    for (std::uint32_t& start : FRowStart) start = file.ReadBE<std::uint32_t>();
    for (std::uint32_t& length : FRowSize) length = file.ReadBE<std::uint32_t>();
  } else if (!file.At(kHeaderSize).Has(std::uint64_t(used) * height * rowBytes)) {
    // Plain data need only hold the channels that are shown; further ones may be missing.
    RaiseStreamReadError(kFormat);
  }

  FColorManager->SetInputFlags(sfSwapBytes);
  FColorManager->SetOutputFlags(0);
  FColorManager->SetInputBits(8 * bytes);
  FColorManager->SetOutputBits(8);
  FColorManager->SetInputSamples(used);
  FColorManager->SetOutputSamples(used);
  FColorManager->SetInputScheme(scheme == ssRGB || scheme == ssRGBA ? scheme : ssIndexed);
  FColorManager->SetOutputScheme(scheme == ssRGB ? ssBGR : scheme == ssRGBA ? ssBGRA : ssIndexed);
  // Asked for after the settings above, since the format follows from the output side.
  SetPixelFormat(FColorManager->PixelFormatFor(TColorSide::Output));
  if (used == 1) SetPalette(FColorManager->MakeGrayPalette(false));
  SetSize(width, height);

  if (packed) {
    FDecoder.reset(NewObject<TSGIRLEDecoder>(8 * bytes));
  }
  std::vector<std::vector<std::uint8_t>> channels(static_cast<std::size_t>(used), std::vector<std::uint8_t>(rowBytes));
  std::vector<TSampleRow> planes;
  // Made once for all rows, so the channel buffers must be refilled in place and never resized.
  for (const auto& channel : channels) planes.emplace_back(channel);

  BeginProgress(width, height);
  StartSection(0, LoadResString(SLoadingData));
  for (int row = 0; row < height; ++row) {
    for (int c = 0; c < used; ++c) {
      std::vector<std::uint8_t>& target = channels[static_cast<std::size_t>(c)];
      // Rows are numbered through channel by channel: with 100 rows, row 5 of channel 2 is entry
      // 205. Plain data follows the same order, times rowBytes.
      const std::size_t index = static_cast<std::size_t>(c) * height + row;
      if (packed) {
        const std::uint64_t start = FRowStart[index], length = FRowSize[index];
        // Comparing length with what is left after start avoids a sum that could pass the end, and
        // needs the first test to keep the subtraction from wrapping.
        if (start > size || length > size - start) RaiseStreamReadError(kFormat);
        // A row that ends early leaves zeros, not the row before.
        std::fill(target.begin(), target.end(), 0);
        const std::uint8_t* source = memory + start;
        std::uint8_t* dest = target.data();
        FDecoder->Unpack(source, dest, static_cast<std::int64_t>(length), static_cast<std::int64_t>(rowBytes));
      } else {
        file.Seek(kHeaderSize + (std::uint64_t(c) * height + row) * rowBytes);
        file.ReadInto(target);
      }
    }
    const std::span<std::uint8_t> line(ScanLine(height - 1 - row), static_cast<std::size_t>(RowPitch()));
    if (used == 1)
      FColorManager->TranslateRow(planes[0], line, width, 0xFF);
    else
      FColorManager->TranslateRow(planes, line, width, 0xFF);
    // Each row counts for an equal share of 100, so 200 rows advance by 0.5 each.
    AdvanceSection(100.0f / height, 0, 0, false);
  }
  FinishSection(false);
}
