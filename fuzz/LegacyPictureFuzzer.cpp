// libFuzzer target: the older raster formats. The first byte picks a reader
// by its extension through the picture-format list (an extension the list
// does not hold is passed over); the other bytes are loaded as that format,
// as the program loads a picture whose extension it knows: the class made
// through its virtual constructor, the header read alone, then the whole
// load through a stream. Properties:
// (a) Every failure is one of the readers' errors: EInvalidGraphic, the
//     colour manager's EColorConversionError or a decoder's
//     EGraphicCompression; never a crash, a read beside the data or a hang.
// (b) The decoder slot is empty after every load.
// (c) A load that succeeds gives a bitmap within the picture limits, whose
//     rows are all there in full.
// The bytes lie in a block of exactly their size, so the sanitizer sees any
// read beside them. Files whose header asks for more than kFuzzPixelBudget
// pixels are read up to their header only.
//
// With BRISVUE_LEGACY_READER=<extension> (one of kExtensions) every input
// goes to that one reader, whatever its first byte says, so each reader can be
// fuzzed on its own (fuzz/run.sh <seconds> LegacyPictureFuzzer <extension>).
//
// With BRISVUE_WRITE_SEEDS=<folder> the binary writes its seeds (small files
// of each format, each behind the byte that picks its reader) into that
// folder and exits:
//   BRISVUE_WRITE_SEEDS=fuzz/seeds/LegacyPictureFuzzer build/fuzz/fuzz/LegacyPictureFuzzer

#include "fuzz/PicturesFuzzSetUp.h"

#include "framework/vcl/MemoryStream.h"
#include "framework/vcl/OwnedObject.h"
#include "framework/vcl/PictureLimits.h"
#include "pictures/GraphicEx.h"
#include "tests/pictures/GEDTestBuilder.h"
#include "tests/pictures/GIFTestBuilder.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr const char* kTarget = "LegacyPictureFuzzer";

// One extension of each reader, in the order of the format list.
constexpr const char* kExtensions[] = {"tga", "pcx", "rla", "sgi", "psd", "ppm",
                                       "cel", "pcd", "gif", "cut", "psp", "ged"};
constexpr std::size_t kReaderCount = std::size(kExtensions);

void Check(bool ok, const char* what) {
  if (!ok) FuzzFault(kTarget, what);
}

// A memory stream over the input block itself, not a copy.
class TInputStream : public TCustomMemoryStream {
public:
  TInputStream(void* memory, std::int64_t size) { SetPointer(memory, size); }
  std::int64_t Write(const void*, std::int64_t) override { return 0; }
};

// Runs a reader step; false when it raised one of the readers' errors.
template <class F>
bool Survives(F&& step, const char* what) {
  try {
    step();
    return true;
  } catch (const EInvalidGraphic&) {
  } catch (const EColorConversionError&) {
  } catch (const EGraphicCompression&) {
  } catch (const Exception&) {
    FuzzFault(kTarget, what);
  }
  return false;
}

// --- seeds ---

std::string Le16(unsigned v) { return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)}; }
std::string Le32(unsigned v) { return Le16(v & 0xFFFF) + Le16(v >> 16); }
std::string Be16(unsigned v) { return {static_cast<char>((v >> 8) & 0xFF), static_cast<char>(v & 0xFF)}; }
std::string Be32(unsigned v) { return Be16(v >> 16) + Be16(v & 0xFFFF); }

// Bytes of a little pattern.
std::string Pattern(std::size_t count, unsigned seed = 1) {
  std::string bytes;
  for (std::size_t i = 0; i < count; ++i) bytes += static_cast<char>((i * 37 + seed * 11 + i / 7) & 0xFF);
  return bytes;
}

std::string Targa(int type, int depth, bool colorMap, bool top) {
  const int width = 5, height = 3, pixelBytes = (depth + 1) / 8;
  std::string file;
  file += '\0';                              // identifier length
  file += static_cast<char>(colorMap ? 1 : 0);
  file += static_cast<char>(type);
  file += Le16(0) + Le16(colorMap ? 4 : 0);  // map origin and length
  file += static_cast<char>(colorMap ? 24 : 0);
  file += Le16(0) + Le16(0) + Le16(width) + Le16(height);
  file += static_cast<char>(depth);
  file += static_cast<char>(top ? 32 : 0);
  if (colorMap) file += Pattern(12, 3);
  if (type >= 9) {
    // A run of 3, then literal pixels for the rest.
    file += static_cast<char>(0x82) + Pattern(pixelBytes, 2);
    const int rest = width * height - 3;
    file += static_cast<char>(rest - 1);
    std::string literal = Pattern(std::size_t(rest) * pixelBytes, 4);
    if (colorMap)
      for (char& c : literal) c = static_cast<char>(c & 3);
    file += literal;
  } else {
    std::string pixels = Pattern(std::size_t(width) * height * pixelBytes, 5);
    if (colorMap)
      for (char& c : pixels) c = static_cast<char>(c & 3);
    file += pixels;
  }
  return file;
}

std::string Pcx(int bitsPerPixel, int planes, bool packed) {
  const int width = 6, height = 3;
  const int bytesPerLine = ((width * bitsPerPixel + 7) / 8 + 1) & ~1;
  std::string header(128, '\0');
  header[0] = 10;
  header[1] = 5;
  header[2] = static_cast<char>(packed ? 1 : 0);
  header[3] = static_cast<char>(bitsPerPixel);
  header.replace(4, 8, Le16(0) + Le16(0) + Le16(width - 1) + Le16(height - 1));
  header.replace(12, 4, Le16(72) + Le16(72));
  header.replace(16, 48, Pattern(48, 6));
  header[65] = static_cast<char>(planes);
  header.replace(66, 4, Le16(bytesPerLine) + Le16(1));
  // Packed: a run of two, then every byte alone (those of 192 and above as
  // runs of one).
  std::string data;
  const std::string raw = Pattern(std::size_t(bytesPerLine) * planes * height - 2, 7);
  if (packed) data = "\xC2\x11";
  else data = "\x11\x11";
  for (const char c : raw) {
    if (packed && static_cast<std::uint8_t>(c) >= 0xC0) data += '\xC1';
    data += c;
  }
  std::string file = header + data;
  if (bitsPerPixel == 8 && planes == 1) file += '\x0C' + Pattern(768, 8);
  return file;
}

std::string Sgi(int channels, bool rle, int bytesPerSample) {
  const int width = 4, height = 3;
  std::string header(512, '\0');
  header.replace(0, 2, Be16(474));
  header[2] = static_cast<char>(rle ? 1 : 0);
  header[3] = static_cast<char>(bytesPerSample);
  header.replace(4, 8, Be16(channels == 1 ? 2 : 3) + Be16(width) + Be16(height) + Be16(channels));
  header.replace(12, 8, Be32(0) + Be32(bytesPerSample == 1 ? 255 : 65535));
  if (!rle) return header + Pattern(std::size_t(width) * height * channels * bytesPerSample, 9);
  // One row: a literal of the width, then the end marker.
  std::string row;
  if (bytesPerSample == 1)
    row = static_cast<char>(0x80 | width) + Pattern(width, 10) + '\0';
  else
    row = Be16(0x80 | width) + Pattern(std::size_t(width) * 2, 10) + Be16(0);
  const int rows = height * channels;
  std::string starts, lengths, data;
  const unsigned first = 512 + 8 * rows;
  for (int i = 0; i < rows; ++i) {
    starts += Be32(first + static_cast<unsigned>(i * row.size()));
    lengths += Be32(static_cast<unsigned>(row.size()));
    data += row;
  }
  return header + starts + lengths + data;
}

std::string Rla(int channels, bool matte, const std::string& gamma) {
  const int width = 4, height = 2;
  std::string header(740, '\0');
  header.replace(0, 8, Be16(0) + Be16(width - 1) + Be16(0) + Be16(height - 1));   // window
  header.replace(8, 8, Be16(0) + Be16(width - 1) + Be16(0) + Be16(height - 1));   // active window
  header.replace(20, 6, Be16(channels) + Be16(matte ? 1 : 0) + Be16(0));
  header.replace(26, 2, Be16(0xFEFF));
  header.replace(28, gamma.size(), gamma);
  header.replace(580, 3, "rgb");
  header.replace(658, 4, Be16(8) + Be16(0));
  header.replace(662, 2, Be16(8));
  std::string rows;
  std::string offsets;
  const unsigned first = 740 + 4 * height;
  // Each channel: a literal run of the width.
  const std::string channel = Be16(width + 1) + static_cast<char>(-width) + Pattern(width, 11);
  const int perRow = channels + (matte ? 1 : 0);
  for (int y = 0; y < height; ++y) {
    offsets += Be32(first + static_cast<unsigned>(rows.size()));
    for (int c = 0; c < perRow; ++c) rows += channel;
  }
  return header + offsets + rows;
}

std::string Psd(int channels, int mode, int depth, bool packBits) {
  const int width = 5, height = 3;
  std::string file = "8BPS" + Be16(1) + std::string(6, '\0') + Be16(channels) + Be32(height) + Be32(width) +
                     Be16(depth) + Be16(mode);
  file += mode == 2 ? Be32(768) + Pattern(768, 12) : Be32(0);  // colour mode data
  const std::string grid = Be32(1) + Be32(576) + Be32(576) + Be32(1) + Be32(64) + '\x01';
  file += Be32(static_cast<unsigned>(12 + grid.size() + 1)) + "8BIM" + Be16(1032) + Be16(0) +
          Be32(static_cast<unsigned>(grid.size())) + grid + '\0';
  file += Be32(0);  // no layers
  const int rowBytes = width * depth / 8;
  if (!packBits) return file + Be16(0) + Pattern(std::size_t(rowBytes) * height * channels, 13);
  std::string counts, rows;
  const std::string row = static_cast<char>(rowBytes - 1) + Pattern(rowBytes, 14);
  for (int i = 0; i < height * channels; ++i) {
    counts += Be16(static_cast<unsigned>(row.size()));
    rows += row;
  }
  return file + Be16(1) + counts + rows;
}

std::string Autodesk() {
  std::string header(32, '\0');
  header.replace(0, 6, Le16(0x9119) + Le16(6) + Le16(4));
  header[10] = 8;
  return header + Pattern(768, 15) + Pattern(24, 16);
}

std::string Pcd(bool overview, int rotation) {
  std::string file(8192 + 192 * 128 * 3 / 2 + 4096, '\0');
  if (overview) {
    file.replace(0, 7, "PCD_OPA");
    file.replace(10, 2, Be16(1));
  } else {
    file.replace(2048, 3, "PCD");
  }
  file[3586] = static_cast<char>(rotation);
  const std::size_t data = overview ? 5 * 2048 : 4 * 2048;
  file.replace(data, 192 * 128 * 3 / 2, Pattern(192 * 128 * 3 / 2, 17));
  return file;
}

std::string Cut() {
  const int width = 6, height = 2;
  std::string file = Le16(width) + Le16(height) + Le16(0);
  for (int y = 0; y < height; ++y) {
    const std::string line = static_cast<char>(0x83) + std::string(1, '\x05') + '\x03' + Pattern(3, 18) + '\0';
    file += Le16(static_cast<unsigned>(line.size())) + line;
  }
  return file;
}

std::string Psp(int major, int compression) {
  std::string file = "Paint Shop Pro Image File\n\x1a";
  file.resize(32, '\0');
  file += Le16(major) + Le16(0);
  const int width = 4, height = 2;
  std::string attributes = Le32(width) + Le32(height);
  const double resolution = 72;
  char bytes[8];
  std::memcpy(bytes, &resolution, 8);
  attributes += std::string(bytes, 8) + '\x01' + Le16(compression) + Le16(8) + Le16(1) + Le32(256) + '\0' +
                Le32(width * height) + Le32(0) + Le16(1);
  auto block = [major](int id, const std::string& data, bool withHeaderLength) {
    std::string body = withHeaderLength && major > 3 ? Le32(4 + static_cast<unsigned>(data.size())) + data : data;
    std::string head = "~BK" + std::string(1, '\0') + Le16(id);
    if (major == 3) head += Le32(static_cast<unsigned>(body.size()));
    return head + Le32(static_cast<unsigned>(body.size())) + body;
  };
  file += block(0, attributes, true);
  std::string palette = Le32(256);
  for (int i = 0; i < 256; ++i) palette += Pattern(3, static_cast<unsigned>(i)) + '\0';
  file += block(2, major > 3 ? Le32(8) + palette : palette, false);
  // A layer bank with one raster layer of one channel.
  const std::string pixels = Pattern(width * height, 19);
  std::string channelData = compression == 1 ? std::string(1, static_cast<char>(width * height)) + pixels : pixels;
  std::string channelInfo = Le32(static_cast<unsigned>(channelData.size())) + Le32(width * height) + Le16(0) + Le16(0);
  const std::string channel = block(5, major > 3 ? Le32(4 + 12) + channelInfo.substr(0, 12) + channelData
                                                 : channelInfo + channelData, false);
  std::string record(115, '\0');
  std::string info = major == 3 ? std::string(256, '\0') + record
                                : Le32(4 + 2 + 5 + 115) + Le16(5) + "Layer" + record;
  // Bitmap and channel counts (after version 3 in a chunk of their own).
  const std::string counts = (major > 3 ? Le32(8) : std::string()) + Le16(1) + Le16(1);
  const std::string layer = block(4, info + counts + channel, false);
  file += block(3, layer, false);
  return file;
}

struct TSeed {
  const char* Extension;
  const char* Name;
  std::string File;
};

std::vector<TSeed> Seeds() {
  using namespace GifTestFiles;
  TImage gifImage;
  gifImage.Width = 7;
  gifImage.Height = 5;
  gifImage.Pixels = GifTestFiles::Pattern(7, 5, 16);
  TImage interlaced = gifImage;
  interlaced.Interlaced = true;
  interlaced.LocalTable = Ramp(16);

  TBmpImage thumb;
  thumb.Width = 5;
  thumb.Height = 3;
  thumb.BitsPerPixel = 8;
  thumb.Palette.assign(256, TRGBQuad{10, 20, 30, 0});
  thumb.Pixels.assign(static_cast<std::size_t>(thumb.RowPitch() * thumb.Height), 7);
  TBmpImage thumb24 = thumb;
  thumb24.BitsPerPixel = 24;
  thumb24.Palette.clear();
  thumb24.Pixels.assign(static_cast<std::size_t>(thumb24.RowPitch() * thumb24.Height), 99);

  return {
      {"tga", "true-colour.tga", Targa(2, 24, false, true)},
      {"tga", "run-length-32.tga", Targa(10, 32, false, false)},
      {"tga", "colour-map-rle.tga", Targa(9, 8, true, true)},
      {"tga", "grey.tga", Targa(3, 8, false, false)},
      {"tga", "hicolor.tga", Targa(2, 16, false, true)},
      {"pcx", "palette-8.pcx", Pcx(8, 1, true)},
      {"pcx", "planes-24.pcx", Pcx(8, 3, true)},
      {"pcx", "planes-4x1.pcx", Pcx(1, 4, false)},
      {"pcx", "mono.pcx", Pcx(1, 1, true)},
      {"rla", "rgb.rla", Rla(3, false, "2.2")},
      {"rla", "rgb-matte.rla", Rla(3, true, "")},
      {"sgi", "rgb.sgi", Sgi(3, false, 1)},
      {"sgi", "rgba-rle.sgi", Sgi(4, true, 1)},
      {"sgi", "grey-16-rle.sgi", Sgi(1, true, 2)},
      {"sgi", "grey-alpha.sgi", Sgi(2, false, 1)},
      {"psd", "rgb-raw.psd", Psd(3, 3, 8, false)},
      {"psd", "cmyk-packbits.psd", Psd(4, 4, 8, true)},
      {"psd", "indexed.psd", Psd(1, 2, 8, false)},
      {"psd", "grey-16.psd", Psd(1, 1, 16, false)},
      {"ppm", "p1.pbm", "P1\n# comment\n5 2\n1 0 1 0 1\n0 1 0 1 0\n"},
      {"ppm", "p2.pgm", "P2\n3 2\n15\n0 5 10\n15 7 1\n"},
      {"ppm", "p3.ppm", "P3\n2 2\n255\n255 0 0 0 255 0\n0 0 255 9 9 9\n"},
      {"ppm", "p4.pbm", "P4\n9 2\n" + Pattern(4, 20)},
      {"ppm", "p5.pgm", "P5\n4 3\n255\n" + Pattern(12, 21)},
      {"ppm", "p6.ppm", "P6\r\n3 2\r\n15\n" + Pattern(18, 22)},
      {"cel", "autodesk.cel", Autodesk()},
      {"pcd", "base.pcd", Pcd(false, 1)},
      {"pcd", "overview.pcd", Pcd(true, 0)},
      {"gif", "global-table.gif", Header(7, 5, Ramp(16)) + GraphicControl(3) + Comment("seed") + Image(gifImage) +
                                     kTrailer},
      {"gif", "interlaced-local.gif", Header(9, 9, Ramp(4), "87a") + Application() + Image(interlaced) + kTrailer},
      {"cut", "halo.cut", Cut()},
      {"psp", "version-3.psp", Psp(3, 0)},
      {"psp", "version-5-rle.psp", Psp(5, 1)},
      {"ged", "thumbnail-8.ged", GedTestFiles::File(EncodeBmp(thumb).substr(14))},
      {"ged", "thumbnail-24.ged", GedTestFiles::File(EncodeBmp(thumb24).substr(14))},
  };
}

// The reader every input goes to, or kReaderCount when the first byte picks.
std::size_t pinnedReader = kReaderCount;

std::size_t ReaderIndexOf(const std::string& extension) {
  std::size_t index = 0;
  while (index < kReaderCount && extension != kExtensions[index]) ++index;
  return index;
}

void WriteSeeds(const std::string& folder) {
  std::filesystem::create_directories(folder);
  for (const TSeed& seed : Seeds()) {
    const std::size_t selector = ReaderIndexOf(seed.Extension);
    const std::string bytes = std::string(1, static_cast<char>(selector)) + seed.File;
    std::ofstream(folder + "/" + seed.Name, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SetUpPicturesForFuzzing();
  if (const char* folder = std::getenv("BRISVUE_WRITE_SEEDS")) {
    WriteSeeds(folder);
    std::exit(0);
  }
  if (const char* extension = std::getenv("BRISVUE_LEGACY_READER")) {
    pinnedReader = ReaderIndexOf(extension);
    if (pinnedReader == kReaderCount) {
      std::fprintf(stderr, "BRISVUE_LEGACY_READER: no reader for \"%s\"\n", extension);
      std::exit(2);
    }
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const TGraphicClass graphicClass = PictureFormats->GraphicClassFromExtension(
      kExtensions[pinnedReader < kReaderCount ? pinnedReader : data[0] % kReaderCount]);
  if (graphicClass == nullptr || !graphicClass->InheritsFrom(ClassOf<TGraphicExGraphic>())) return 0;

  const std::size_t fileSize = size - 1;
  std::unique_ptr<std::uint8_t[]> bytes(new std::uint8_t[fileSize]);
  if (fileSize > 0) std::memcpy(bytes.get(), data + 1, fileSize);
  const auto* readerClass = static_cast<const TGraphicExGraphicClass*>(graphicClass);
  readerClass->IsOwnFormat(bytes.get(), fileSize);

  TOwnedObject<TGraphicExGraphic> reader(CreateAs<TGraphicExGraphic>(graphicClass));
  bool known = false;
  if (!Survives([&] { known = reader->ReadInfo(bytes.get(), fileSize, 0); },
                "reading the header raised something other than the readers' errors"))
    return 0;
  const TImageProperties info = reader->ImageProperties();
  if (known && std::int64_t(info.Width) * info.Height > kFuzzPixelBudget) return 0;

  TOwnedObject<TInputStream> stream(NewObject<TInputStream>(bytes.get(), static_cast<std::int64_t>(fileSize)));
  const bool loaded =
      Survives([&] { reader->LoadFromStream(stream.get()); }, "loading raised something other than the readers' errors");
  Check(reader->Decoder() == nullptr, "a load kept its decoder");
  if (!loaded) return 0;
  Check(PictureSizeAllowed(reader->Width(), reader->Height()), "a loaded picture is beyond the limits");
  // Every row is there in full (the sanitizer sees a short pixel buffer).
  if (reader->Width() > 0) {
    volatile std::uint8_t sum = 0;
    for (int y = 0; y < reader->Height(); ++y) sum = sum + reader->ScanLine(y)[reader->RowPitch() - 1];
  }
  return 0;
}
