// Writes the seed inputs of the pictures fuzz targets, made by our own JPEG
// encoder and metadata builders, into <folder>/<target>/ (the committed
// copies are in fuzz/seeds/). Built with the fuzz targets; run it as
//   build/fuzz/fuzz/WriteFuzzSeeds fuzz/seeds

#include "fuzz/PicturesFuzzSetUp.h"

#include "framework/DropFiles.h"
#include "framework/OrvStream.h"
#include "framework/vcl/MemoryStream.h"
#include "framework/vcl/OwnedObject.h"
#include "pictures/JPEGSavePlugin.h"
#include "pictures/ThumbnailHelper.h"
#include "platform/LittleEndian.h"
#include "tests/pictures/ExifTestBuilder.h"
#include "tests/pictures/JpegTestPictures.h"

#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

fs::path seedRoot;

void WriteSeed(const char* target, const char* name, const std::string& bytes) {
  const fs::path folder = seedRoot / target;
  fs::create_directories(folder);
  std::ofstream(folder / name, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  std::printf("%s/%s: %zu bytes\n", target, name, bytes.size());
}

std::string Contents(TMemoryStream& stream) {
  return std::string(static_cast<const char*>(stream.Memory()), static_cast<std::size_t>(stream.GetSize()));
}

std::string EncodeWith(const TBitmap& bitmap, std::uint8_t colorSpace, bool progressive, int quality = 80) {
  TJpegEncodeSettings settings;
  settings.ColorSpace = colorSpace;
  settings.Progressive = progressive;
  settings.Quality = quality;
  return EncodeJpeg(bitmap, settings);
}

std::string BigEndian16(std::size_t v) { return {static_cast<char>(v >> 8), static_cast<char>(v & 0xFF)}; }
std::string BigEndian32(std::size_t v) { return BigEndian16(v >> 16) + BigEndian16(v & 0xFFFF); }

// An EXIF block with camera, date, the picture size (SHORT or LONG), a
// sub-directory and a second directory holding a small preview JPEG.
std::string ExifBlock(bool motorola, bool longSize, int width, int height) {
  TTiffBuilder tiff(motorola);
  tiff.Ascii(0, 0x010F, "Brisvue");
  tiff.Ascii(0, 0x0110, "Seed Camera");
  tiff.Short(0, 0x0112, {1});
  tiff.Ascii(0, 0x0132, "2024:05:06 07:08:09");
  const int exifDir = tiff.AddDir();
  tiff.Link(0, 0x8769, exifDir);
  tiff.Ascii(exifDir, 0x9003, "2024:05:06 07:08:09");
  tiff.Bytes(exifDir, 0x9000, 7, "0230");
  if (longSize) {
    tiff.Long(exifDir, 0xA002, {static_cast<std::uint32_t>(width)});
    tiff.Long(exifDir, 0xA003, {static_cast<std::uint32_t>(height)});
  } else {
    tiff.Short(exifDir, 0xA002, {static_cast<std::uint16_t>(width)});
    tiff.Short(exifDir, 0xA003, {static_cast<std::uint16_t>(height)});
  }
  tiff.Rational(exifDir, 0x829A, {{1, 125}});
  const std::string preview = EncodeWith(*MakeGradient(8, 8), 2, false, 40);
  const int thumbDir = tiff.AddDir();
  tiff.SetNext(0, thumbDir);
  tiff.Short(thumbDir, 0x0103, {6});
  // The preview's offset is patched in below, once the layout is known.
  tiff.Long(thumbDir, 0x0201, {0});
  tiff.Long(thumbDir, 0x0202, {static_cast<std::uint32_t>(preview.size())});
  std::string bytes = tiff.Build();
  const std::size_t previewAt = bytes.size();
  bytes += preview;
  // The JPEGInterchangeFormat value is the first LONG 0 after the thumbnail
  // directory's compression entry; find the entry by its tag and format.
  const std::string entryTag = motorola ? std::string("\x02\x01\x00\x04", 4) : std::string("\x01\x02\x04\x00", 4);
  const std::size_t entry = bytes.rfind(entryTag, previewAt);
  if (entry != std::string::npos) {
    std::string value;
    tiff.Put32(value, static_cast<std::uint32_t>(previewAt));
    bytes.replace(entry + 8, 4, value);
  }
  return TTiffBuilder::App1FromTiff(bytes);
}

std::string IptcBlock() {
  auto dataset = [](int record, int number, const std::string& value) {
    return std::string("\x1C", 1) + static_cast<char>(record) + static_cast<char>(number) + BigEndian16(value.size()) +
           value;
  };
  const std::string datasets = dataset(1, 90, "\x1B%G") + dataset(2, 5, "Seed") + dataset(2, 25, "one") +
                               dataset(2, 25, "two") + dataset(2, 90, "Bern") + dataset(2, 120, "A caption");
  std::string resource = std::string("8BIM\x04\x04\0\0", 8) + BigEndian32(datasets.size()) + datasets;
  if (datasets.size() & 1) resource += '\0';
  const std::string payload = std::string("Photoshop 3.0\0", 14) + resource;
  return TTiffBuilder::LengthBytes(payload.size() + 2) + payload;
}

std::string SaveWithMetaData(TBitmap* bitmap, const TEXIFSaveData& metaData, std::uint8_t colorSpace,
                             bool progressive) {
  TOwnedObject<TPicFormatSaveJPEGPlugin> plugin(NewObject<TPicFormatSaveJPEGPlugin>());
  plugin->SetDefaultOptions();
  plugin->SetColorSpace(colorSpace);
  plugin->SetProgressive(progressive);
  plugin->SetQuality(75);
  TOwnedObject<TMemoryStream> out(NewObject<TMemoryStream>());
  if (!plugin->SaveEXIFGraphicToStream(out.get(), bitmap, &metaData)) throw Exception("seed not saved");
  return Contents(*out);
}

void JpegSeeds() {
  const char* target = "JpegFuzzer";
  WriteSeed(target, "baseline-16x16.jpg", EncodeWith(*MakeGradient(16, 16), 2, false));
  WriteSeed(target, "progressive-24x16.jpg", EncodeWith(*MakeGradient(24, 16), 2, true));
  WriteSeed(target, "grey-13x9.jpg", EncodeWith(*MakeGradient(13, 9), 1, false));
  WriteSeed(target, "rgb-adobe-9x8.jpg", EncodeWith(*MakeGradient(9, 8), 0, false));
  TEXIFSaveData metaData;
  metaData.ExifBlock = ExifBlock(true, false, 33, 17);
  metaData.IptcBlock = IptcBlock();
  WriteSeed(target, "exif-iptc-33x17.jpg", SaveWithMetaData(MakeNoise(33, 17).get(), metaData, 2, false));
}

std::string ExifSaveInput(std::uint8_t settings, const TEXIFSaveData& metaData) {
  std::string input(1, static_cast<char>(settings));
  AppendLE(input, static_cast<std::uint16_t>(metaData.ExifBlock.size()));
  AppendLE(input, static_cast<std::uint16_t>(metaData.IptcBlock.size()));
  return input + metaData.ExifBlock + metaData.IptcBlock + metaData.Comment;
}

void ExifSaveSeeds() {
  const char* target = "ExifSaveFuzzer";
  TEXIFSaveData full;
  full.ExifBlock = ExifBlock(false, false, 640, 480);
  full.IptcBlock = IptcBlock();
  full.Comment = "A comment";
  WriteSeed(target, "intel-short-size-ycbcr.bin", ExifSaveInput(2, full));
  TEXIFSaveData motorola;
  motorola.ExifBlock = ExifBlock(true, true, 4000, 3000);
  WriteSeed(target, "motorola-long-size-grey-progressive.bin", ExifSaveInput(1 | 4, motorola));
  TEXIFSaveData iptcOnly;
  iptcOnly.IptcBlock = IptcBlock();
  WriteSeed(target, "iptc-only-rgb.bin", ExifSaveInput(0, iptcOnly));
}

std::string DropBlock(bool wide, const std::u16string& names) {
  std::string block(DropFilesHeaderSize, '\0');
  WriteLE<std::uint32_t>(reinterpret_cast<std::uint8_t*>(block.data()), DropFilesHeaderSize);
  WriteLE<std::uint32_t>(reinterpret_cast<std::uint8_t*>(block.data()) + 16, wide ? 1 : 0);
  for (char16_t unit : names) {
    block += static_cast<char>(unit & 0xFF);
    if (wide) block += static_cast<char>(unit >> 8);
  }
  return block;
}

void DropFilesSeeds() {
  const char* target = "DropFilesFuzzer";
  WriteSeed(target, "narrow-two-names.bin", DropBlock(false, u"/home/a/B\u00e4r.jpg\0/tmp/x y.png\0\0"s));
  WriteSeed(target, "wide-two-names.bin", DropBlock(true, u"/home/a/\u00c4rger \u20ac.jpg\0/tmp/\U0001F600.gif\0\0"s));
  WriteSeed(target, "no-names.bin", DropBlock(false, std::u16string(1, u'\0')));
}

std::string ThumbnailBlock(std::int32_t stamp, const std::string& jpeg) {
  std::string block;
  AppendLE(block, stamp);
  AppendLE(block, static_cast<std::int32_t>(jpeg.size()));
  return block + jpeg;
}

std::string ThumbnailContainer(const std::string& block) {
  TOwnedObject<TMemoryStream> memory(NewObject<TMemoryStream>());
  {
    TOwnedObject<TOrvStream> orv(NewObject<TOrvStream>(memory.get(), omCreate));
    orv->BeginWriteChunk(7);
    orv->WriteBuffer(block.data(), static_cast<std::int64_t>(block.size()));
    orv->EndWriteChunk();
    orv->Close();
  }
  return Contents(*memory);
}

void ThumbnailSeeds() {
  const char* target = "ThumbnailBlockFuzzer";
  const std::string block = ThumbnailBlock(0x1234567, EncodeWith(*MakeGradient(20, 15), 2, false, 60));
  WriteSeed(target, "headerless.bin", std::string(1, '\0') + block);
  WriteSeed(target, "container.bin", std::string(1, '\1') + ThumbnailContainer(block));
  WriteSeed(target, "in-chunk.bin", std::string(1, '\2') + block);
  WriteSeed(target, "in-chunk-no-jpeg.bin", std::string(1, '\2') + ThumbnailBlock(99, {}));
}

// Decoder inputs: kind, parameter, target size (little-endian), where the
// data is cut, then the packed data (see DecodersFuzzer.cpp).
std::string DecoderInput(int kind, int parameter, int targetSize, const std::string& packed, int cut = 255) {
  std::string input = {static_cast<char>(kind), static_cast<char>(parameter), static_cast<char>(targetSize & 0xFF),
                       static_cast<char>(targetSize >> 8), static_cast<char>(cut)};
  return input + packed;
}

std::string Zlib(const std::string& data) {
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  std::string packed(size, '\0');
  compress2(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
            static_cast<uLong>(data.size()), 9);
  packed.resize(size);
  return packed;
}

void DecoderSeeds() {
  const char* target = "DecodersFuzzer";
  WriteSeed(target, "packbits.bin", DecoderInput(0, 0, 16, "\x80\xFE\x07\x02\x01\x02\x03\x80\x7F"s));
  WriteSeed(target, "pcx.bin", DecoderInput(1, 0, 8, "\xC3\x09\x05\xC0\x09\xFF\x01"s));
  WriteSeed(target, "sgi-8.bin", DecoderInput(2, 0, 8, "\x82\x01\x02\x03\x07\x00"s));
  WriteSeed(target, "sgi-16.bin", DecoderInput(3, 0, 10, "\x00\x82\x01\x02\x03\x04\x00\x03\x05\x06\x00\x00"s));
  WriteSeed(target, "cut.bin", DecoderInput(4, 0, 8, "\x08\x00\x83\x09\x02\x01\x02\x00\x81\x04"s, 128));
  WriteSeed(target, "psp.bin", DecoderInput(5, 0, 5, "\x83\x09\x02\x01\x02"s));
  WriteSeed(target, "rla.bin", DecoderInput(6, 0, 5, "\x02\x09\xFE\x01\x02"s));
  // Code size 2: clear, 1, 6, end (3-bit codes, least significant bit first).
  WriteSeed(target, "gif-lzw.bin", DecoderInput(7, 3, 3, "\x8C\x0B"s));
  WriteSeed(target, "targa-24.bin", DecoderInput(11, 0, 4, "\x81\x01\x02\x03\x01\x04\x05\x06\x07\x08\x09"s, 100));
  WriteSeed(target, "targa-8.bin", DecoderInput(8, 0, 300, std::string("\xFF\x05\x00\x06", 4)));
  std::string text;
  for (int i = 0; i < 200; ++i) text += "row " + std::to_string(i * i % 97) + ";";
  WriteSeed(target, "zlib-partial-flush.bin", DecoderInput(13, 2, 2048, Zlib(text), 100));
  WriteSeed(target, "zlib-reset-finish.bin", DecoderInput(13, 9, 600, Zlib(text.substr(0, 500))));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <seed folder>\n", argv[0]);
    return 2;
  }
  seedRoot = argv[1];
  SetUpPicturesForFuzzing();
  JpegSeeds();
  ExifSaveSeeds();
  DropFilesSeeds();
  ThumbnailSeeds();
  DecoderSeeds();
  return 0;
}
