#include "pictures/PSPGraphic.h"

#include "framework/vcl/PictureLimits.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <limits>
#include <cstring>
#include <optional>
#include <vector>

namespace {

constexpr const char* kPSPFormat = "PSP";
constexpr std::string_view kPSPSignature = "Paint Shop Pro Image File";
constexpr std::uint64_t kPSPHeaderSize = 32;  // the signature padded, before the version
constexpr std::uint64_t kFirstBlock = kPSPHeaderSize + 4;

// Block identifiers.
constexpr std::uint16_t kImageBlock = 0;
constexpr std::uint16_t kColorBlock = 2;
constexpr std::uint16_t kLayerStartBlock = 3;
constexpr std::uint16_t kLayerBlock = 4;

// Channel types and the one bitmap type that holds the layer's colours
// (masks and selections come as channels of their own).
constexpr std::uint16_t kCompositeChannel = 0;
constexpr std::uint16_t kBlueChannel = 3;
constexpr std::uint16_t kImageBitmap = 0;

// A version 3 layer: its name, then the record whose first byte is the type.
constexpr std::uint64_t kVersion3NameSize = 256;
constexpr std::uint64_t kLayerRecordSize = 115;

// How far each packing can stretch its bytes: a run-length pair gives at most
// 127 bytes, deflate at most 1032 per byte. A channel whose packed bytes
// cannot fill its rows is short before anything is allocated for it.
constexpr std::uint64_t kMaxRunLengthRatio = 64;
constexpr std::uint64_t kMaxDeflateRatio = 1032;

struct TBlock {
  std::uint16_t Id = 0;
  std::uint32_t InitialLength = 0;  // version 3 only
  TByteCursor Data;
};

// The next block of the cursor, or nothing when no whole block header
// follows or the bytes there do not start with the marker. A block longer
// than the bytes left raises the stream read error.
std::optional<TBlock> NextBlock(TByteCursor& data, std::uint32_t majorVersion) {
  const std::uint64_t headerSize = majorVersion == 3 ? 14 : 10;
  if (!data.Has(headerSize) || data.Rest()[0] != '~') return std::nullopt;
  data.Skip(4);
  const std::uint16_t id = data.ReadLE<std::uint16_t>();
  std::uint32_t initialLength = 0;
  if (majorVersion == 3) initialLength = data.ReadLE<std::uint32_t>();
  const std::uint32_t totalLength = data.ReadLE<std::uint32_t>();
  return TBlock{id, initialLength, data.Take(totalLength)};
}

// After version 3 a block's first chunk begins with its own length (which
// counts these four bytes); the rest of the chunk is skipped. Version 3
// blocks have no such length and the chunk goes on to what follows.
TByteCursor OpenChunk(TByteCursor& block, std::uint32_t majorVersion) {
  if (majorVersion == 3) return block.Take(block.Remaining());
  const std::uint32_t length = block.ReadLE<std::uint32_t>();
  if (length < 4) GraphicExError(SInvalidLayerData);
  return block.Take(length - 4);
}

struct TAttributes {
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  double Resolution = 0;
  std::uint8_t ResolutionUnit = 0;
  std::uint16_t Compression = 0;
  std::uint16_t BitDepth = 0;
  bool Greyscale = false;
};

TAttributes ReadAttributes(TByteCursor& chunk) {
  TAttributes attributes;
  attributes.Width = chunk.ReadLE<std::int32_t>();
  attributes.Height = chunk.ReadLE<std::int32_t>();
  attributes.Resolution = chunk.ReadLE<double>();
  attributes.ResolutionUnit = chunk.ReadByte();
  attributes.Compression = chunk.ReadLE<std::uint16_t>();
  attributes.BitDepth = chunk.ReadLE<std::uint16_t>();
  chunk.Skip(2 + 4);  // plane count, colour count
  attributes.Greyscale = chunk.ReadByte() != 0;
  return attributes;
}

}  // namespace

// --- one load ---

class TPSPGraphic::TLoad {
public:
  TLoad(TPSPGraphic& graphic, const std::uint8_t* memory, std::uint64_t size)
      : FGraphic(graphic), FInfo(graphic.FImageProperties), FFile(memory, size, kPSPFormat) {}

  void Run();

private:
  void SetUpColors();
  void ReadPalette(TBlock& block);
  bool ReadLayerBank(TBlock& bank);
  void ReadLayer(TByteCursor& layer);
  void ReadChannel(TBlock& block);
  void Unpack(std::span<const std::uint8_t> packed, std::vector<std::uint8_t>& plane);
  void FillBitmap();

  TPSPGraphic& FGraphic;
  const TImageProperties& FInfo;
  TByteCursor FFile;
  std::uint32_t FVersion = 0;
  std::uint64_t FStride = 0;  // bytes of a channel row
  std::uint64_t FPlaneSize = 0;
  bool FWithAlpha = false;
  std::optional<std::vector<TRGBQuad>> FPalette;
  // The composite plane, then red, green and blue; empty until a channel fills it.
  std::array<std::vector<std::uint8_t>, 4> FPlanes;
};

void TPSPGraphic::TLoad::Run() {
  FVersion = FInfo.FormatVersion;
  if (FInfo.Width <= 0 || FInfo.Height <= 0 || !PictureSizeAllowed(FInfo.Width, FInfo.Height))
    GraphicExError(SInvalidImage, kPSPFormat);
  if (FInfo.Packing != pkNone && FInfo.Packing != pkRLE && FInfo.Packing != pkLZ77)
    GraphicExError(SUnsupportedFeature, LoadResString(SCompressionFormat), kPSPFormat);
  SetUpColors();

  FFile.Seek(kFirstBlock);
  bool layersFound = false;
  bool layerTaken = false;
  while (std::optional<TBlock> block = NextBlock(FFile, FVersion)) {
    if (block->Id == kColorBlock) {
      ReadPalette(*block);
    } else if (block->Id == kLayerStartBlock && !layerTaken) {
      layersFound = true;
      layerTaken = ReadLayerBank(*block);
    }
  }
  // A file cut between its blocks ends the walk without its layers.
  if (!layersFound) RaiseStreamReadError(kPSPFormat);
  FillBitmap();
}

void TPSPGraphic::TLoad::SetUpColors() {
  TColorManager& colors = *FGraphic.FColorManager;
  switch (FInfo.SampleBits) {
    case 1: FStride = (std::uint64_t(FInfo.Width) + 7) / 8; break;
    case 4: FStride = std::uint64_t(FInfo.Width) / 2 + 1; break;
    case 8: FStride = std::uint64_t(FInfo.Width); break;
    default: GraphicExError(SInvalidColorFormat, kPSPFormat);
  }
  FPlaneSize = FStride * std::uint64_t(FInfo.Height);
  colors.SetInputFlags(0);
  colors.SetOutputFlags(0);
  colors.SetInputBits(FInfo.SampleBits);
  colors.SetOutputBits(FInfo.SampleBits);
  colors.SetInputSamples(FInfo.SampleCount);
  colors.SetOutputSamples(FInfo.SampleCount);
  colors.SetInputScheme(FInfo.Scheme);
  colors.SetOutputScheme(FInfo.Scheme == ssRGB ? ssBGR : FInfo.Scheme);
}

void TPSPGraphic::TLoad::ReadPalette(TBlock& block) {
  TByteCursor chunk = OpenChunk(block.Data, FVersion);
  const std::uint32_t count = chunk.ReadLE<std::uint32_t>();
  // After version 3 the entries follow the chunk; before, the count.
  TByteCursor& entries = FVersion == 3 ? chunk : block.Data;
  const std::span<const std::uint8_t> data = entries.ReadBytes(std::uint64_t(count) * 4);
  // A bitmap of fewer bits holds fewer entries.
  const std::uint32_t kept = std::min<std::uint32_t>(count, 1u << FInfo.SampleBits);
  FPalette = FGraphic.FColorManager->MakeColorPalette(data, 1, static_cast<int>(kept), true);
}

// Whether the bank held a raster layer, which is then read.
bool TPSPGraphic::TLoad::ReadLayerBank(TBlock& bank) {
  while (std::optional<TBlock> block = NextBlock(bank.Data, FVersion)) {
    if (block->Id != kLayerBlock) continue;
    TByteCursor& layer = block->Data;
    std::uint8_t type;
    if (FVersion == 3) {
      layer.Skip(kVersion3NameSize);
      TByteCursor record = layer.Take(kLayerRecordSize);
      type = record.ReadByte();
      if (type != 0) continue;
    } else {
      TByteCursor chunk = OpenChunk(layer, FVersion);
      chunk.Skip(chunk.ReadLE<std::uint16_t>());  // the name
      TByteCursor record = chunk.Take(kLayerRecordSize);
      type = record.ReadByte();
      if (type >= 2) continue;
    }
    ReadLayer(layer);
    return true;
  }
  return false;
}

void TPSPGraphic::TLoad::ReadLayer(TByteCursor& layer) {
  TByteCursor counts = OpenChunk(layer, FVersion);
  counts.Skip(2);  // bitmap count
  const std::uint16_t channels = counts.ReadLE<std::uint16_t>();
  if (FInfo.Scheme == ssRGB && channels > 3) FWithAlpha = true;
  for (std::uint16_t i = 0; i < channels; ++i) {
    std::optional<TBlock> block = NextBlock(FVersion == 3 ? counts : layer, FVersion);
    if (!block) GraphicExError(SInvalidLayerData);
    ReadChannel(*block);
  }
}

void TPSPGraphic::TLoad::ReadChannel(TBlock& block) {
  TByteCursor info = OpenChunk(block.Data, FVersion);
  const std::uint32_t packedSize = info.ReadLE<std::uint32_t>();
  info.Skip(4);  // the unpacked size: the rows are what counts
  const std::uint16_t bitmapType = info.ReadLE<std::uint16_t>();
  const std::uint16_t channelType = info.ReadLE<std::uint16_t>();
  TByteCursor& data = FVersion == 3 ? info : block.Data;
  const std::span<const std::uint8_t> packed = data.ReadBytes(packedSize);
  if (bitmapType != kImageBitmap || channelType > kBlueChannel) return;
  std::vector<std::uint8_t>& plane = FPlanes[channelType];
  Unpack(packed, plane);
}

void TPSPGraphic::TLoad::Unpack(std::span<const std::uint8_t> packed, std::vector<std::uint8_t>& plane) {
  const auto shortChannel = [] { GraphicExError(SDecompressionError, kPSPFormat); };
  const std::uint64_t ratio =
      FInfo.Packing == pkNone ? 1 : FInfo.Packing == pkRLE ? kMaxRunLengthRatio : kMaxDeflateRatio;
  if (FPlaneSize > std::uint64_t(packed.size()) * ratio) shortChannel();
  plane.assign(FPlaneSize, 0);

  const std::uint8_t* source = packed.data();
  std::uint8_t* target = plane.data();
  const auto packedSize = static_cast<std::int64_t>(packed.size());
  const auto planeSize = static_cast<std::int64_t>(FPlaneSize);
  switch (FInfo.Packing) {
    case pkNone: std::memcpy(target, source, FPlaneSize); break;
    case pkRLE: {
      // The decoder stops quietly where the data ends; count what it gives.
      std::uint64_t produced = 0;
      for (std::size_t i = 0; i < packed.size() && produced < FPlaneSize;) {
        const std::uint8_t header = packed[i];
        if (header >= 128) {
          if (i + 1 >= packed.size()) break;
          produced += header - 128;
          i += 2;
        } else {
          produced += std::min<std::uint64_t>(header, packed.size() - i - 1);
          i += 1 + header;
        }
      }
      if (produced < FPlaneSize) shortChannel();
      FGraphic.FDecoder.reset(NewObject<TPSPRLEDecoder>());
      FGraphic.FDecoder->Unpack(source, target, packedSize, planeSize);
      break;
    }
    default: {
      auto* decoder = NewObject<TLZ77Decoder>(Z_FINISH, false);
      FGraphic.FDecoder.reset(decoder);
      decoder->BeginUnpack();
      decoder->Unpack(source, target, packedSize, planeSize);
      // A stream longer than the rows is cut at their end (zlib then reports
      // that it had no room left), anything else must have filled them.
      const int status = decoder->LastStatus();
      const bool filled = decoder->AvailableOutput() == 0;
      if (!filled || (status != Z_STREAM_END && status != Z_OK && status != Z_BUF_ERROR)) shortChannel();
      decoder->EndUnpack();
      break;
    }
  }
  FGraphic.FDecoder.reset();
}

void TPSPGraphic::TLoad::FillBitmap() {
  TColorManager& colors = *FGraphic.FColorManager;
  if (FWithAlpha) {
    // The layer's transparency is not applied: its alpha is a plane of 255.
    colors.SetInputScheme(ssRGBA);
    colors.SetInputSamples(4);
    colors.SetOutputScheme(ssBGRA);
    colors.SetOutputSamples(4);
  }
  const TPixelFormat format = colors.PixelFormatFor(TColorSide::Output);
  FGraphic.SetPixelFormat(format);
  if (FInfo.Scheme == ssGray) {
    FGraphic.SetPalette(colors.MakeGrayPalette(false));
  } else if (FInfo.Scheme == ssIndexed) {
    if (!FPalette) GraphicExError(SInvalidPalette, kPSPFormat);
    FGraphic.SetPalette(*FPalette);
  }
  FGraphic.SetSize(FInfo.Width, FInfo.Height);

  const bool rgb = FInfo.Scheme == ssRGB;
  // A layer without its colour channels keeps the rows the bitmap was made with.
  if (rgb ? (FPlanes[1].empty() || FPlanes[2].empty() || FPlanes[3].empty()) : FPlanes[0].empty()) return;
  const std::vector<std::uint8_t> opaque(FWithAlpha ? FStride : 0, 0xFF);
  const auto pitch = static_cast<std::size_t>(FGraphic.RowPitch());
  for (std::int32_t y = 0; y < FInfo.Height; ++y) {
    const std::uint64_t offset = std::uint64_t(y) * FStride;
    const auto row = [&](const std::vector<std::uint8_t>& plane) { return TSampleRow(plane.data() + offset, FStride); };
    const std::span<std::uint8_t> target(FGraphic.ScanLine(y), pitch);
    if (rgb) {
      std::array<TSampleRow, 4> planes = {row(FPlanes[1]), row(FPlanes[2]), row(FPlanes[3]), TSampleRow(opaque)};
      colors.TranslateRow(std::span<const TSampleRow>(planes.data(), FWithAlpha ? 4 : 3), target, FInfo.Width, 0xFF);
    } else {
      colors.TranslateRow(row(FPlanes[0]), target, FInfo.Width, 0xFF);
    }
  }
}

// --- the reader ---

bool TPSPGraphic::IsOwnFormat(const std::uint8_t* memory, std::uint64_t size) {
  if (memory == nullptr || size < 37) return false;
  for (std::size_t i = 0; i < kPSPSignature.size(); ++i)
    if (std::tolower(memory[i]) != std::tolower(static_cast<unsigned char>(kPSPSignature[i]))) return false;
  return ReadLE<std::uint16_t>(memory + kPSPHeaderSize) >= 3;
}

bool TPSPGraphic::ReadInfo(const std::uint8_t* memory, std::uint64_t size, std::uint32_t imageIndex) {
  TGraphicExGraphic::ReadInfo(memory, size, imageIndex);
  if (!IsOwnFormat(memory, size)) return false;
  TImageProperties& info = FImageProperties;
  TByteCursor file(memory, size, kPSPFormat);
  file.Seek(kPSPHeaderSize);
  info.FormatVersion = file.ReadLE<std::uint16_t>();
  file.Skip(2);  // minor version

  // A first block that is missing or cut tells too little to go on.
  TAttributes attributes;
  try {
    std::optional<TBlock> block = NextBlock(file, info.FormatVersion);
    if (!block || block->Id != kImageBlock) return false;
    TByteCursor chunk = OpenChunk(block->Data, info.FormatVersion);
    attributes = ReadAttributes(chunk);
  } catch (const EInvalidGraphic&) {
    return false;
  }

  info.Width = attributes.Width;
  info.Height = attributes.Height;
  double dpi = attributes.Resolution;
  if (attributes.ResolutionUnit == 2) dpi *= 2.54;
  // A float cannot hold every double a damaged file may give.
  if (!std::isfinite(dpi) || std::fabs(dpi) > std::numeric_limits<float>::max()) dpi = 0;
  info.DpiX = info.DpiY = static_cast<float>(dpi);
  switch (attributes.Compression) {
    case 0: info.Packing = pkNone; break;
    case 1: info.Packing = pkRLE; break;
    case 2: info.Packing = pkLZ77; break;
    case 3: info.Packing = pkJPEG; break;
    default: info.Packing = pkUnknown; break;
  }
  if (attributes.BitDepth == 24) {
    info.SampleBits = 8;
    info.SampleCount = 3;
    info.Scheme = ssRGB;
  } else {
    info.SampleBits = static_cast<std::uint8_t>(std::min<std::uint16_t>(attributes.BitDepth, 255));
    info.SampleCount = 1;
    info.Scheme = attributes.Greyscale ? ssGray : ssIndexed;
  }
  info.PixelBits = static_cast<std::uint8_t>(info.SampleBits * info.SampleCount);
  return true;
}

void TPSPGraphic::LoadImage(const std::uint8_t* memory, std::uint64_t size, std::uint32_t imageIndex) {
  TGraphicExGraphic::LoadImage(memory, size, imageIndex);
  if (!ReadInfo(memory, size, imageIndex)) GraphicExError(SInvalidImage, kPSPFormat);
  TLoad(*this, memory, size).Run();
}
