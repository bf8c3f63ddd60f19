/*
 * Recognises PCX data, reports its properties and turns it into a bitmap. ReadInfo fills
 * FImageProperties from the header, and LoadImage calls it first because the size and packing it
 * works with come from there. LoadImage then settles the layout, sets up the colour manager for
 * it, picks a palette, brings the lines of all planes into one buffer and writes them row by row
 * into the bitmap. The layout and the length of the data are checked before that buffer is
 * allocated and before the bitmap gets its format and size.
 */
#include "pictures/PCXGraphic.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "framework/vcl/PictureLimits.h"
#include "framework/vcl/PixelRows.h"

namespace {

constexpr const char* kPCXFormat = "PCX";
constexpr const char* kFormatNames = "PCX or SCR";
constexpr std::uint64_t kHeaderSize = 128;
// The 256-colour palette behind the pixels: a marker byte and 768 bytes.
constexpr std::uint64_t kTrailingPaletteSize = 769;

struct TPCXHeader {
  std::uint8_t Manufacturer = 0;
  std::uint8_t Version = 0;
  std::uint8_t Encoding = 0;
  std::uint8_t BitsPerPixel = 0;
  std::uint16_t XMin = 0, YMin = 0, XMax = 0, YMax = 0;
  std::uint16_t HorizontalDpi = 0, VerticalDpi = 0;
  // A view into the file's memory, not a copy, so a header must not outlive that memory.
  std::span<const std::uint8_t> Palette;  // 16 entries of red, green, blue
  std::uint8_t Planes = 0;
  // Bytes of one line of one plane, padding included. It is the distance from plane to plane
  // within a line.
  std::uint16_t BytesPerLine = 0;
  std::uint16_t PaletteType = 0;
};

// Reads the fields in file order, 70 bytes in all. Both callers have made sure of the whole
// 128-byte header by then.
TPCXHeader ReadHeader(const std::uint8_t* memory, std::uint64_t size) {
  TByteCursor file(memory, size, kPCXFormat);
  TPCXHeader header;
  header.Manufacturer = file.ReadByte();
  header.Version = file.ReadByte();
  header.Encoding = file.ReadByte();
  header.BitsPerPixel = file.ReadByte();
  header.XMin = file.ReadLE<std::uint16_t>();
  header.YMin = file.ReadLE<std::uint16_t>();
  header.XMax = file.ReadLE<std::uint16_t>();
  header.YMax = file.ReadLE<std::uint16_t>();
  header.HorizontalDpi = file.ReadLE<std::uint16_t>();
  header.VerticalDpi = file.ReadLE<std::uint16_t>();
  header.Palette = file.ReadBytes(48);
  // Offset 64 is not used. Without the skip the plane count would be read one byte early.
  file.Skip(1);
  header.Planes = file.ReadByte();
  header.BytesPerLine = file.ReadLE<std::uint16_t>();
  header.PaletteType = file.ReadLE<std::uint16_t>();
  return header;
}

// How many bytes of run-length data make produced bytes, checked before
// anything is allocated for them; data that ends first raises the read error.
std::uint64_t PackedSize(std::span<const std::uint8_t> data, std::uint64_t produced) {
  // Walks the codes without writing anything. Runs may cross line and plane ends, since the data
  // is counted as one stretch.
  std::uint64_t position = 0, made = 0;
  while (made < produced) {
    if (position >= data.size()) RaiseStreamReadError(kPCXFormat);
    const std::uint8_t byte = data[position++];
    // The two top bits mark a run, the other six are its length, and the next byte is the value:
    // C5 07 makes five bytes of 07. A single byte of 192 or more therefore has to be stored as a
    // run of one. A run of length zero uses up two bytes and makes none.
    if (byte >= 192) {
      if (position >= data.size()) RaiseStreamReadError(kPCXFormat);
      ++position;
      made += byte & 63;
    } else {
      ++made;
    }
  }
  // The last run may reach past produced, so made can be larger than asked for; the position is
  // still the end of that run.
  return position;
}

// The first count entries of red, green, blue triples.
std::vector<TRGBQuad> RGBPalette(std::span<const std::uint8_t> data, int count) {
  // There is no bounds check here: data must hold count * 3 bytes, as the callers' 48 bytes for 16
  // entries and 768 for 256 do. The quad starts with blue, so FF 80 00 in the file becomes {00,
  // 80, FF, 0}.
  std::vector<TRGBQuad> palette(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) palette[i] = TRGBQuad{data[i * 3 + 2], data[i * 3 + 1], data[i * 3], 0};
  return palette;
}

}  // namespace

bool TPCXGraphic::IsOwnFormat(const std::uint8_t* memory, std::uint64_t size) {
  // This test comes first because bytes 0 to 2 are read below.
  if (memory == nullptr || size <= kHeaderSize) return false;
  const std::uint8_t version = memory[1];
  return (memory[0] == 10 || memory[0] == 12) && (version == 0 || version == 2 || version == 3 || version == 5) &&
         memory[2] <= 1;
}

bool TPCXGraphic::ReadInfo(const std::uint8_t* memory, std::uint64_t size, std::uint32_t imageIndex) {
  TGraphicExGraphic::ReadInfo(memory, size, imageIndex);
  if (memory == nullptr || size < kHeaderSize || (memory[0] != 10 && memory[0] != 205)) return false;
  const TPCXHeader header = ReadHeader(memory, size);
  TImageProperties& info = FImageProperties;
  // The corners are inclusive: 0 to 639 is 640 pixels. A maximum below the minimum gives zero or a
  // negative number, which is reported as it is and rejected by LoadImage.
  info.Width = header.XMax - header.XMin + 1;
  info.Height = header.YMax - header.YMin + 1;
  info.SampleCount = header.Planes;
  info.SampleBits = header.BitsPerPixel;
  info.PixelBits = static_cast<std::uint8_t>(header.Planes * header.BitsPerPixel);
  // Three planes of 8 bits make 24 and count as RGB; four planes of 1 bit make 4 and count as
  // indexed.
  info.Scheme = header.Planes * header.BitsPerPixel > 8 ? ssRGB : ssIndexed;
  // Any encoding but 1 is taken as uncompressed.
  info.Packing = header.Encoding == 1 ? pkRLE : pkNone;
  info.DpiX = header.HorizontalDpi;
  info.DpiY = header.VerticalDpi;
  return true;
}

void TPCXGraphic::LoadImage(const std::uint8_t* memory, std::uint64_t size, std::uint32_t imageIndex) {
  TGraphicExGraphic::LoadImage(memory, size, imageIndex);
  if (!ReadInfo(memory, size, imageIndex)) return;
  const TPCXHeader header = ReadHeader(memory, size);
  const int width = FImageProperties.Width, height = FImageProperties.Height;
  // The size has to pass before it enters the buffer arithmetic below.
  if (width <= 0 || height <= 0 || !PictureSizeAllowed(width, height)) GraphicExError(SInvalidImage, kFormatNames);

  const int bits = header.BitsPerPixel, planes = header.Planes;
  // Two to four planes of one bit each give 4-bit indexes.
  const bool mergedPlanes = bits == 1 && planes >= 2 && planes <= 4;
  // The three layouts exclude one another, and the row loop at the end relies on exactly one of
  // them being true.
  const bool colorPlanes = bits == 8 && planes == 3;
  const bool indexed = planes == 1 && (bits == 1 || bits == 2 || bits == 4 || bits == 8);
  if (!mergedPlanes && !colorPlanes && !indexed) GraphicExError(SInvalidColorFormat, kPCXFormat);
  // A line must hold its pixels.
  if (std::uint64_t(header.BytesPerLine) * 8 < std::uint64_t(width) * bits) GraphicExError(SInvalidImage, kFormatNames);

  // 2-bit pixels are written as 4-bit ones, and merged planes make 4-bit indexes as well; other
  // depths stay as they are.
  const int outputBits = mergedPlanes || bits == 2 ? 4 : bits;
  FColorManager->SetInputFlags(0);
  FColorManager->SetOutputFlags(0);
  FColorManager->SetInputScheme(colorPlanes ? ssRGB : ssIndexed);
  FColorManager->SetOutputScheme(colorPlanes ? ssBGR : ssIndexed);
  FColorManager->SetInputSamples(colorPlanes ? 3 : 1);
  FColorManager->SetOutputSamples(colorPlanes ? 3 : 1);
  FColorManager->SetInputBits(mergedPlanes ? 4 : bits);
  FColorManager->SetOutputBits(outputBits);

  // The 256 colours behind an 8-bit picture's pixels, when the file is long
  // enough to hold them behind its header.
  std::uint64_t dataEnd = size;
  bool trailingPalette = false;
  // The marker sits 769 bytes before the end, so the file needs at least 128 + 769 = 897 bytes.
  // Moving dataEnd in front of it keeps the palette from being unpacked as pixels.
  if (indexed && bits == 8 && size >= kHeaderSize + kTrailingPaletteSize && memory[size - kTrailingPaletteSize] == 12) {
    trailingPalette = true;
    dataEnd = size - kTrailingPaletteSize;
  }

  std::vector<TRGBQuad> palette;
  if (outputBits == 1) {
    palette = DefaultPalette(1);
  } else if (outputBits == 4) {
    // The version is tested before the palette type, so a version 3 file gets the default colours
    // even when its palette type is 2.
    if (header.Version == 3)
      palette = DefaultPalette(4);
    else if (header.PaletteType == 2)
      palette = FColorManager->MakeGrayPalette(false);
    else if (bits == 2)
      // The indexes are widened to 0, 5, 10, 15: the palette goes with them.
      palette = FColorManager->MakeColorPalette(header.Palette, 0, 4, false);
    else
      palette = RGBPalette(header.Palette, 16);
  } else if (outputBits == 8) {
    // With neither a palette behind the pixels nor palette type 2, the vector stays empty and
    // SetPalette is not called further down.
    if (trailingPalette)
      palette = RGBPalette(std::span<const std::uint8_t>(memory + size - 768, 768), 256);
    else if (header.PaletteType == 2)
      palette = FColorManager->MakeGrayPalette(false);
  }

  // The lines of every plane, unpacked at once after a check of the data.
  const std::uint64_t lineBytes = std::uint64_t(header.BytesPerLine) * planes;
  // Computed in 64 bits: with up to 65535 bytes a line, four planes and 65536 rows the product
  // does not fit into 32.
  const std::uint64_t total = lineBytes * height;
  // Cannot underflow: ReadInfo demanded at least the header, and the palette test above demanded
  // room for both.
  const std::span<const std::uint8_t> data(memory + kHeaderSize, static_cast<std::size_t>(dataEnd - kHeaderSize));
  std::vector<std::uint8_t> lines;
  if (FImageProperties.Packing == pkRLE) {
    // Raises when the codes run out before total bytes are made, so a short file claiming a huge
    // picture fails before the resize.
    const std::uint64_t packedSize = PackedSize(data, total);
    lines.resize(total);
    FDecoder.reset(NewObject<TPCXRLEDecoder>());
    // Unpack moves the pointers it is given, hence the local copies.
    const std::uint8_t* source = data.data();
    std::uint8_t* dest = lines.data();
    FDecoder->Unpack(source, dest, static_cast<std::int64_t>(packedSize), static_cast<std::int64_t>(total));
  } else {
    if (data.size() < total) RaiseStreamReadError(kPCXFormat);
    lines.assign(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(total));
  }

  // Merged planes are packed by the loop below and not by the colour manager, so their format is
  // set to 4 bits directly.
  SetPixelFormat(FColorManager->PixelFormatFor(TColorSide::Output) == pfCustom || mergedPlanes
                     ? pf4bit
                     : FColorManager->PixelFormatFor(TColorSide::Output));
  if (!palette.empty()) SetPalette(palette);
  SetSize(width, height);

  const std::size_t plane = header.BytesPerLine;
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* line = lines.data() + std::uint64_t(y) * lineBytes;
    std::uint8_t* target = ScanLine(y);
    const std::span<std::uint8_t> row(target, static_cast<std::size_t>(RowPitch()));
    if (mergedPlanes) {
      // Plane p gives bit p of each index; two indexes a byte, the first high.
      std::fill(row.begin(), row.end(), 0);
      for (int x = 0; x < width; ++x) {
        int index = 0;
        // For x = 10 the bit is 0x20 of byte 1 in each plane. Set in planes 0 and 2 only, it gives
        // index 1 + 4 = 5.
        for (int p = 0; p < planes; ++p)
          if (line[p * plane + x / 8] & (0x80 >> (x % 8))) index |= 1 << p;
        SetPixelIndex(target, x, 4, static_cast<std::uint8_t>(index));
      }
    } else if (colorPlanes) {
      // The planes lie behind one another in the line as red, green and blue; the colour manager
      // interleaves them as blue, green, red.
      const TSampleRow sources[3] = {{line, plane}, {line + plane, plane}, {line + 2 * plane, plane}};
      FColorManager->TranslateRow(sources, row, width, 0xFF);
    } else {
      // The span covers the whole stored line, padding included; width limits what is translated.
      FColorManager->TranslateRow(TSampleRow(line, plane), row, width, 0xFF);
    }
  }
}
