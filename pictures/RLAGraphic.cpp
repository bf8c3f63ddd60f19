/*
 * Decodes a picture whose rows are found through a table of offsets and whose channels lie one
 * after another within each row. ReadRLAHeader is the single parser behind recognising, describing
 * and loading. ReadInfo turns its result into FImageProperties, and LoadImage takes size, scheme,
 * gamma and row direction from there, so it must run first. LoadImage then sets up FColorManager,
 * gives the bitmap its format and size, and for each row unpacks the channels into planes that the
 * colour manager merges into one scan line.
 */
#include "pictures/RLAGraphic.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "framework/vcl/PictureLimits.h"

namespace {

constexpr const char* kRLAFormat = "RLA";
// The row offset table begins right behind the header, so this is also where LoadImage seeks to.
constexpr std::uint64_t kRLAHeaderSize = 740;
constexpr std::uint16_t kRevision = 0xFEFF;

// The two text fields are views, not copies, so a header must not outlive the memory it was read
// from.
struct TRLAHeader {
  std::int16_t Left = 0, Right = 0, Bottom = 0, Top = 0;  // the active window
  std::int16_t Channels = 0;
  std::int16_t Mattes = 0;
  std::uint16_t Revision = 0;
  std::string_view Gamma;
  std::string_view ChannelNames;
  std::int16_t ChannelBits = 0;
};

// A fixed-size text field up to its first zero byte.
std::string_view Field(std::span<const std::uint8_t> bytes) {
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  // Without a zero byte find gives npos and the whole field is kept, so a completely filled field
  // needs no terminator.
  return text.substr(0, text.find('\0'));
}

TRLAHeader ReadRLAHeader(const std::uint8_t* memory, std::uint64_t size) {
  // Callers first make sure of 740 bytes. The last field read here ends at byte 660, so these
  // reads stay inside the data.
  TByteCursor file(memory, size, kRLAFormat);
  TRLAHeader header;
  file.Skip(8);  // the whole window
  header.Left = file.ReadBE<std::int16_t>();
  header.Right = file.ReadBE<std::int16_t>();
  header.Bottom = file.ReadBE<std::int16_t>();
  header.Top = file.ReadBE<std::int16_t>();
  file.Skip(4);  // frame and storage type
  header.Channels = file.ReadBE<std::int16_t>();
  header.Mattes = file.ReadBE<std::int16_t>();
  file.Skip(2);  // auxiliary channels
  header.Revision = file.ReadBE<std::uint16_t>();
  header.Gamma = Field(file.ReadBytes(16));
  file.Seek(580);
  header.ChannelNames = Field(file.ReadBytes(32));
  file.Seek(658);
  header.ChannelBits = file.ReadBE<std::int16_t>();
  return header;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  // Setting bit 0x20 turns an ASCII capital into its small letter ('R' 0x52 becomes 'r' 0x72), so
  // the prefix itself must be given in small letters.
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if ((text[i] | 0x20) != prefix[i]) return false;
  return true;
}

// The gamma text's number; 0 when it holds none.
float ParseGamma(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  // std::from_chars accepts neither leading blanks nor a plus sign, so both are removed
  // beforehand.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  double value = 0;
  // Text behind the number is ignored: "2.2 x" gives 2.2. A number out of range counts as none and
  // gives 0.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() ? static_cast<float>(value) : 0.0f;
}

}  // namespace

bool TRLAGraphic::IsOwnFormat(const std::uint8_t* memory, std::uint64_t size) {
  if (memory == nullptr || size <= kRLAHeaderSize) return false;
  const TRLAHeader header = ReadRLAHeader(memory, size);
  // A file with "xyz" channels is recognised here, yet ReadInfo gives it ssUnknown and LoadImage
  // then refuses it with the colour format error.
  return header.Revision == kRevision &&
         (StartsWithNoCase(header.ChannelNames, "rgb") || StartsWithNoCase(header.ChannelNames, "xyz"));
}

bool TRLAGraphic::ReadInfo(const std::uint8_t* memory, std::uint64_t size, std::uint32_t imageIndex) {
  TGraphicExGraphic::ReadInfo(memory, size, imageIndex);
  if (memory == nullptr || size < kRLAHeaderSize) return false;
  const TRLAHeader header = ReadRLAHeader(memory, size);
  if (header.Revision != kRevision) return false;
  TImageProperties& info = FImageProperties;
  info.Flags = ifBigEndian;
  // Only a count of exactly 1 is taken as alpha. It adds one sample to the channels: 3 channels
  // and a matte make 4 samples, at 8 bits 32 bits a pixel.
  const bool matte = header.Mattes == 1;
  info.SampleCount = static_cast<std::uint8_t>(std::clamp<int>(header.Channels + (matte ? 1 : 0), 0, 255));
  info.SampleBits = static_cast<std::uint8_t>(std::clamp<int>(header.ChannelBits, 0, 255));
  info.PixelBits = static_cast<std::uint8_t>(std::min(info.SampleBits * info.SampleCount, 255));
  info.Scheme = StartsWithNoCase(header.ChannelNames, "rgb") ? (matte ? ssRGBA : ssRGB) : ssUnknown;
  info.SourceGamma = ParseGamma(header.Gamma);
  info.Packing = pkRLE;
  // The window's bounds are inclusive: Left 0 and Right 639 give 640. A Right far enough below
  // Left gives zero or less, which LoadImage rejects; the height is at least 1 because of the abs.
  info.Width = header.Right - header.Left + 1;
  info.Height = std::abs(header.Bottom - header.Top) + 1;
  info.RowsUpward = header.Bottom < header.Top;
  return true;
}

void TRLAGraphic::LoadImage(const std::uint8_t* memory, std::uint64_t size, std::uint32_t imageIndex) {
  TGraphicExGraphic::LoadImage(memory, size, imageIndex);
  if (!ReadInfo(memory, size, imageIndex)) return;
  const TRLAHeader header = ReadRLAHeader(memory, size);
  const TImageProperties& info = FImageProperties;
  const int width = info.Width, height = info.Height;
  if (width <= 0 || !PictureSizeAllowed(width, height)) GraphicExError(SInvalidImage, kRLAFormat);
  const int bits = header.ChannelBits;
  // The first three channels fill the colour planes, so fewer cannot be shown.
  if (info.Scheme == ssUnknown || header.Channels < 3 || (bits != 8 && (bits < 9 || bits > 16)))
    GraphicExError(SInvalidColorFormat, kRLAFormat);

  const bool withAlpha = info.Scheme == ssRGBA;
  const int bytes = bits == 8 ? 1 : 2;
  const std::size_t rowBytes = static_cast<std::size_t>(width) * bytes;

  TByteCursor file(memory, size, kRLAFormat);
  file.Seek(kRLAHeaderSize);
  // Tested before the vector is made, so that a large height in a short file fails here instead of
  // allocating first. 480 rows need 1920 bytes.
  if (!file.Has(std::uint64_t(height) * 4)) RaiseStreamReadError(kRLAFormat);
  std::vector<std::uint32_t> offsets(static_cast<std::size_t>(height));
  for (std::uint32_t& offset : offsets) offset = file.ReadBE<std::uint32_t>();

  // These settings must precede PixelFormatFor, which derives the bitmap's format from the output
  // side.
  FColorManager->SetInputFlags(sfSwapBytes);
  FColorManager->SetOutputFlags(0);
  FColorManager->SetInputScheme(info.Scheme);
  FColorManager->SetOutputScheme(withAlpha ? ssBGRA : ssBGR);
  FColorManager->SetInputSamples(withAlpha ? 4 : 3);
  FColorManager->SetOutputSamples(withAlpha ? 4 : 3);
  FColorManager->SetInputBits(8 * bytes);
  FColorManager->SetOutputBits(8);
  if (info.SourceGamma != 1.0f) {
    // A file without a gamma (0 here) is corrected as one of gamma 1.
    FColorManager->ChangeGamma(2.2f, info.SourceGamma);
    FColorManager->SetOutputFlags(sfGamma);
    FImageProperties.Flags |= ifGamma;
  }
  SetPixelFormat(FColorManager->PixelFormatFor(TColorSide::Output));
  SetSize(width, height);

  FDecoder.reset(NewObject<TRLADecoder>());
  const int planeCount = withAlpha ? 4 : 3;
  std::vector<std::vector<std::uint8_t>> planes(static_cast<std::size_t>(planeCount),
                                                std::vector<std::uint8_t>(rowBytes));
  // Built once for all rows, so unpack must overwrite the planes in place; resizing one would
  // leave its entry here on old storage.
  std::vector<TSampleRow> sources(planes.begin(), planes.end());

  auto unpack = [&](TByteCursor& row, std::vector<std::uint8_t>* target) {
    const std::uint16_t length = row.ReadBE<std::uint16_t>();
    const std::span<const std::uint8_t> packed = row.ReadBytes(length);
    // The length and data are read even for an unwanted channel, because that moves the cursor on
    // to the next one.
    if (target == nullptr) return;
    // A channel that ends early leaves zeros, not the row before.
    std::fill(target->begin(), target->end(), 0);
    const std::uint8_t* source = packed.data();
    std::uint8_t* dest = target->data();
    FDecoder->Unpack(source, dest, length, static_cast<std::int64_t>(rowBytes));
    if (bytes == 2 && bits < 16) {
      // Big-endian samples of fewer than 16 bits, stretched to the full range.
      const std::uint32_t maximum = (1u << bits) - 1;
      for (std::size_t i = 0; i + 1 < target->size(); i += 2) {
        // The cap keeps stray high bits from overflowing the result. With 10 bits the maximum is
        // 1023: 512 becomes 32799 and 1023 becomes 65535. The product fits 32 bits even at 15 bits
        // a sample.
        const std::uint32_t value = std::min<std::uint32_t>((*target)[i] << 8 | (*target)[i + 1], maximum);
        const std::uint32_t scaled = value * 65535 / maximum;
        (*target)[i] = static_cast<std::uint8_t>(scaled >> 8);
        (*target)[i + 1] = static_cast<std::uint8_t>(scaled);
      }
    }
  };

  for (int y = 0; y < height; ++y) {
    TByteCursor row = file.At(offsets[static_cast<std::size_t>(y)]);
    // Channels past the third are read over, since the matte follows the last of them.
    for (int c = 0; c < header.Channels; ++c) unpack(row, c < 3 ? &planes[static_cast<std::size_t>(c)] : nullptr);
    if (withAlpha) unpack(row, &planes[3]);
    const int target = info.RowsUpward ? height - 1 - y : y;
    const std::span<std::uint8_t> line(ScanLine(target), static_cast<std::size_t>(RowPitch()));
    FColorManager->TranslateRow(sources, line, width, 0xFF);
  }
}
