/*
 * Recognises, loads and saves pictures with an 18-byte Targa header. The format check, the
 * property reader and the loader parse that header through the same two helpers, so they agree on
 * what is accepted. Loading runs ReadInfo first, which leaves size, colour scheme and packing in
 * FImageProperties. It then walks the data in file order: header, identification field, colour
 * map, pixels. The pixels are complete in memory before the bitmap gets its format, palette and
 * size. Saving goes the other way and sends header, colour map and packed rows to the stream as it
 * goes.
 */
#include "pictures/TargaGraphic.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "framework/vcl/PictureLimits.h"
#include "framework/vcl/PixelRows.h"
#include "framework/vcl/Stream.h"
#include "platform/LittleEndian.h"

namespace {

constexpr const char* kTargaFormat = "TGA";
constexpr std::uint64_t kTargaHeaderSize = 18;

// The header fields the reader uses, in file order; the two it skips have no member here.
struct TTargaHeader {
  std::uint8_t IdLength = 0;
  std::uint8_t ColorMapType = 0;
  std::uint8_t ImageType = 0;
  std::uint16_t ColorMapLength = 0;
  std::uint8_t ColorMapEntrySize = 0;
  std::uint16_t Width = 0;
  std::uint16_t Height = 0;
  std::uint8_t Depth = 0;
  std::uint8_t Descriptor = 0;
};

// Consumes exactly 18 bytes, skipped ones included, so the cursor stands at the identification
// field afterwards. LoadImage depends on that.
TTargaHeader ReadTargaHeader(TByteCursor& file) {
  TTargaHeader header;
  header.IdLength = file.ReadByte();
  header.ColorMapType = file.ReadByte();
  header.ImageType = file.ReadByte();
  file.Skip(2);  // the first entry's index, which the pixels do not count from
  header.ColorMapLength = file.ReadLE<std::uint16_t>();
  header.ColorMapEntrySize = file.ReadByte();
  file.Skip(4);  // the origin on the screen
  header.Width = file.ReadLE<std::uint16_t>();
  header.Height = file.ReadLE<std::uint16_t>();
  header.Depth = file.ReadByte();
  header.Descriptor = file.ReadByte();
  return header;
}

// Types 9 to 11 are the run-length coded forms of 1 to 3. Type 0 passes here, so ReadInfo has to
// turn it away itself.
bool KnownImageType(int type) { return (type >= 0 && type <= 3) || (type >= 9 && type <= 11); }
bool KnownDepth(int depth) { return depth == 8 || depth == 15 || depth == 16 || depth == 24 || depth == 32; }

// Targa has no signature at the start, so recognition rests on these fields all being plausible. A
// header of zeros, for example, passes every test but the last, because depth 0 is not known.
bool HeaderFits(const TTargaHeader& header) {
  return KnownImageType(header.ImageType) && header.ColorMapType <= 1 &&
         (header.ColorMapEntrySize == 0 || header.ColorMapEntrySize == 15 || header.ColorMapEntrySize == 16 ||
          header.ColorMapEntrySize == 24 || header.ColorMapEntrySize == 32) &&
         KnownDepth(header.Depth);
}

// The colour map as a palette: 24- and 32-bit entries are blue, green, red
// (and a fourth byte), 15- and 16-bit ones five bits a colour.
std::vector<TRGBQuad> ReadColorMap(TByteCursor& file, const TTargaHeader& header) {
  std::vector<TRGBQuad> palette;
  // Rounds up to whole bytes: 15 and 16 bits give 2, 24 gives 3, 32 gives 4.
  const int entryBytes = (header.ColorMapEntrySize + 7) / 8;
  for (int i = 0; i < header.ColorMapLength; ++i) {
    const std::span<const std::uint8_t> entry = file.ReadBytes(static_cast<std::uint64_t>(entryBytes));
    TRGBQuad quad;
    if (entryBytes >= 3) {
      quad.rgbBlue = entry[0];
      quad.rgbGreen = entry[1];
      quad.rgbRed = entry[2];
    } else if (entryBytes == 2) {
      // Little-endian, blue in the lowest five bits. Times 8 brings 0..31 to 0..248, so 0x7C00
      // becomes red 248 with green and blue 0.
      const int word = entry[0] | entry[1] << 8;
      quad.rgbBlue = static_cast<std::uint8_t>((word & 0x1F) * 8);
      quad.rgbGreen = static_cast<std::uint8_t>((word >> 5 & 0x1F) * 8);
      quad.rgbRed = static_cast<std::uint8_t>((word >> 10 & 0x1F) * 8);
    }
    // Entries past the 256th are dropped but still read, since the pixels begin only after the
    // whole map.
    if (palette.size() < 256) palette.push_back(quad);
  }
  return palette;
}

// The size of the run-length data that makes pixelCount pixels, checked
// packet by packet before anything is allocated for them; data that ends
// first raises the read error.
std::uint64_t PackedSize(std::span<const std::uint8_t> data, std::uint64_t pixelCount, int pixelSize) {
  std::uint64_t position = 0, pixels = 0;
  while (pixels < pixelCount) {
    if (position >= data.size()) RaiseStreamReadError(kTargaFormat);
    const std::uint8_t header = data[position++];
    // The low seven bits hold the count less one, the top bit marks a run. With 3-byte pixels,
    // 0x83 is four pixels from one stored value (3 bytes), 0x03 four stored pixels (12 bytes).
    const std::uint64_t count = (header & 0x7F) + 1u;
    position += (header & 0x80) ? pixelSize : count * pixelSize;
    // Tested before the packet's pixels count, so a last packet whose bytes are cut off raises the
    // error too.
    if (position > data.size()) RaiseStreamReadError(kTargaFormat);
    pixels += count;
  }
  return position;
}

}  // namespace

bool TTargaGraphic::IsOwnFormat(const std::uint8_t* memory, std::uint64_t size) {
  if (memory == nullptr || size <= kTargaHeaderSize) return false;
  TByteCursor file(memory, size, kTargaFormat);
  return HeaderFits(ReadTargaHeader(file));
}

bool TTargaGraphic::ReadInfo(const std::uint8_t* memory, std::uint64_t size, std::uint32_t imageIndex) {
  TGraphicExGraphic::ReadInfo(memory, size, imageIndex);
  if (memory == nullptr || size <= kTargaHeaderSize) return false;
  TByteCursor file(memory, size, kTargaFormat);
  const TTargaHeader header = ReadTargaHeader(file);
  // Image type 0 has no pixels.
  if (!HeaderFits(header) || header.ImageType == 0) return false;
  TImageProperties& info = FImageProperties;
  info.Width = header.Width;
  info.Height = header.Height;
  switch (header.Depth) {
    case 8:
      info.SampleCount = 1;
      info.SampleBits = 8;
      // Only types 3 and 11 are grey; every other 8-bit picture is taken as palette indices.
      info.Scheme = header.ImageType == 3 || header.ImageType == 11 ? ssGray : ssIndexed;
      break;
    case 15:
    case 16:
      info.SampleCount = 3;
      // Both depths are treated as five bits a colour; the 16th bit is not counted as a sample.
      info.SampleBits = 5;
      info.Scheme = ssRGB;
      break;
    case 24:
      info.SampleCount = 3;
      info.SampleBits = 8;
      info.Scheme = ssRGB;
      break;
    default:
      info.SampleCount = 4;
      info.SampleBits = 8;
      info.Scheme = ssRGBA;
      break;
  }
  info.PixelBits = header.Depth;
  info.Packing = header.ImageType >= 9 ? pkRLE : pkNone;
  return true;
}

void TTargaGraphic::LoadImage(const std::uint8_t* memory, std::uint64_t size, std::uint32_t imageIndex) {
  TGraphicExGraphic::LoadImage(memory, size, imageIndex);
  if (!ReadInfo(memory, size, imageIndex)) return;
  TByteCursor file(memory, size, kTargaFormat);
  const TTargaHeader header = ReadTargaHeader(file);
  const int width = header.Width, height = header.Height;
  if (width == 0 || height == 0 || !PictureSizeAllowed(width, height)) GraphicExError(SInvalidImage, kTargaFormat);

  file.Skip(header.IdLength);
  std::vector<TRGBQuad> palette;
  // Read at any pixel depth, even though only 8-bit pictures use the palette, because the cursor
  // must get past the map to reach the pixels.
  if (header.ColorMapType == 1) palette = ReadColorMap(file, header);

  FColorManager->SetInputScheme(FImageProperties.Scheme);
  FColorManager->SetInputSamples(FImageProperties.SampleCount);
  FColorManager->SetInputBits(FImageProperties.SampleBits);
  const TPixelFormat format = FColorManager->PixelFormatFor(TColorSide::Input);
  // Gives whole bytes for the accepted depths: 8 is 1, 15 and 16 are 2, 24 is 3, 32 is 4.
  const int pixelSize = (header.Depth + 1) / 8;
  const std::uint64_t rowBytes = std::uint64_t(width) * pixelSize;
  const std::uint64_t pixelCount = std::uint64_t(width) * height;

  // The pixels, all of them, checked against the data before the bitmap is made.
  std::vector<std::uint8_t> unpacked;
  std::span<const std::uint8_t> pixels;
  if (FImageProperties.Packing == pkRLE) {
    const std::span<const std::uint8_t> data = file.Rest();
    const std::uint64_t packedSize = PackedSize(data, pixelCount, pixelSize);
    unpacked.resize(pixelCount * pixelSize);
    FDecoder.reset(NewObject<TTargaRLEDecoder>(header.Depth));
    const std::uint8_t* source = data.data();
    std::uint8_t* dest = unpacked.data();
    // The decoder is given only the measured packet bytes, so whatever follows the pixels in the
    // file stays out of its input.
    FDecoder->Unpack(source, dest, static_cast<std::int64_t>(packedSize), static_cast<std::int64_t>(pixelCount));
    // A view, not a copy: unpacked has to live until the rows are copied below.
    pixels = unpacked;
  } else {
    pixels = file.ReadBytes(pixelCount * pixelSize);
  }

  SetPixelFormat(format);
  if (FImageProperties.Scheme == ssGray) {
    FColorManager->SetOutputBits(8);
    FColorManager->SetOutputSamples(1);
    FColorManager->SetOutputFlags(0);
    SetPalette(FColorManager->MakeGrayPalette(false));
  } else if (!palette.empty() && header.Depth == 8) {
    SetPalette(palette);
  }
  SetSize(width, height);

  const bool fromTop = (header.Descriptor & 0x20) != 0;
  for (int y = 0; y < height; ++y) {
    const int target = fromTop ? y : height - 1 - y;
    std::memcpy(ScanLine(target), pixels.data() + std::uint64_t(y) * rowBytes, static_cast<std::size_t>(rowBytes));
  }
}

void TTargaGraphic::SaveToStream(TStream* stream) {
  if (GetEmpty()) return;
  const int width = GetWidth(), height = GetHeight();
  // The header stores width and height in 16 bits each; a larger value would be cut off.
  if (width > 0xFFFF || height > 0xFFFF) GraphicExError(SInvalidImage, kTargaFormat);

  // What is written: the bitmap itself, or a copy in a depth Targa stores.
  const TBitmap* source = this;
  std::unique_ptr<TBitmap> copy;
  int bits = BitsPerPixel();
  if (bits == 1 || bits == 4) {
    // Widened index by index, the palette kept and filled up with black.
    copy.reset(NewObject<TBitmap>());
    copy->SetPixelFormat(pf8bit);
    std::vector<TRGBQuad> palette = GetPalette();
    palette.resize(256);
    copy->SetPalette(palette);
    copy->SetSize(width, height);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) copy->ScanLine(y)[x] = GetPixelIndex(ScanLine(y), x, bits);
    source = copy.get();
    bits = 8;
  } else if (GetPixelFormat() == pf16bit) {
    // Targa's 16 bits are five a colour; the bitmap's 16 bits give green six.
    copy.reset(NewObject<TBitmap>());
    copy->Assign(this);
    copy->SetPixelFormat(pf15bit);
    source = copy.get();
    bits = 15;
  }
  // 15 bits round up to 2 bytes, and the header then states 16 as the depth.
  const int pixelSize = (bits + 7) / 8;
  const bool mapped = pixelSize == 1;

  std::uint8_t header[kTargaHeaderSize] = {};
  header[1] = mapped ? 1 : 0;
  // 9 is run-length coded with a colour map, 10 run-length coded true colour. Grey 8-bit bitmaps
  // are written as 9 too, their greys held in the map.
  header[2] = mapped ? 9 : 10;
  if (mapped) {
    // The map always has 256 entries of 3 bytes, 768 in all, and a shorter palette leaves the rest
    // black. Count and entry size here must match what is written below.
    WriteLE<std::uint16_t>(header + 5, 256);
    header[7] = 24;
  }
  WriteLE<std::uint16_t>(header + 12, static_cast<std::uint16_t>(width));
  WriteLE<std::uint16_t>(header + 14, static_cast<std::uint16_t>(height));
  header[16] = static_cast<std::uint8_t>(pixelSize * 8);
  // Our rows lie top-down in memory and are written from the top.
  header[17] = 0x20;
  stream->WriteBuffer(header, sizeof header);

  if (mapped) {
    std::vector<std::uint8_t> map(256 * 3, 0);
    const std::vector<TRGBQuad>& palette = source->GetPalette();
    for (std::size_t i = 0; i < std::min<std::size_t>(palette.size(), 256); ++i) {
      map[i * 3] = palette[i].rgbBlue;
      map[i * 3 + 1] = palette[i].rgbGreen;
      map[i * 3 + 2] = palette[i].rgbRed;
    }
    stream->WriteBuffer(map.data(), static_cast<std::int64_t>(map.size()));
  }

  TTargaRLEDecoder packer(pixelSize * 8);
  // Room for one packed row, used again for each: a row is written to the stream before the next
  // is packed.
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(packer.PackedSizeLimit(width)));
  packer.BeginPack();
  for (int y = 0; y < height; ++y) {
    std::int64_t written = 0;
    packer.Pack(source->ScanLine(y), buffer.data(), written, width);
    stream->WriteBuffer(buffer.data(), written);
  }
  packer.EndPack();
}
