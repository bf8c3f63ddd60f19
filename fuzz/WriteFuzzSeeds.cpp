// Writes the seed inputs of the pictures fuzz targets, made by our own JPEG
// and BMP encoders and the tests' builders, into <folder>/<target>/ (the
// committed copies are in fuzz/seeds/). Built with the fuzz targets; run it as
//   build/fuzz/fuzz/WriteFuzzSeeds fuzz/seeds

#include "fuzz/PicturesFuzzSetUp.h"

#include "framework/DropFiles.h"
#include "framework/OrvStream.h"
#include "framework/vcl/BmpCodec.h"
#include "framework/vcl/MemoryStream.h"
#include "framework/vcl/OwnedObject.h"
#include "fuzz/OrvFraming.h"
#include "pictures/JPEG2000.h"
#include "pictures/JPEGSavePlugin.h"
#include "pictures/MetaDataContainers.h"
#include "pictures/SoundTagData.h"
#include "pictures/SoundWaveData.h"
#include "pictures/ThumbnailHelper.h"
#include "platform/LittleEndian.h"
#include "tests/framework/vcl/BmpFixture.h"
#include "tests/pictures/ExifTestBuilder.h"
#include "tests/pictures/Jpeg2000Fixtures.h"
#include "tests/pictures/JpegTestPictures.h"
#include "tests/pictures/PngTestBuilder.h"
#include "tests/pictures/TIFFTestWriter.h"

#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// Set once in main from the command line, before the seed functions run; WriteSeed puts its target
// folders under it.
fs::path seedRoot;

// The folder is made on demand, and a seed of the same name is overwritten, so a second run
// refreshes the set. Writing with an explicit length keeps the zero bytes that many seeds contain.
void WriteSeed(const char* target, const char* name, const std::string& bytes) {
  const fs::path folder = seedRoot / target;
  fs::create_directories(folder);
  std::ofstream(folder / name, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  std::printf("%s/%s: %zu bytes\n", target, name, bytes.size());
}

// Copies the whole stream from its start, wherever its position is, so the result outlives the
// stream.
std::string Contents(TMemoryStream& stream) {
  return std::string(static_cast<const char*>(stream.Memory()), static_cast<std::size_t>(stream.GetSize()));
}

// The seed names below show the colour space numbers: 0 for RGB, 1 for grey, 2 for YCbCr.
std::string EncodeWith(const TBitmap& bitmap, std::uint8_t colorSpace, bool progressive, int quality = 80) {
  TJpegEncodeSettings settings;
  settings.ColorSpace = colorSpace;
  settings.Progressive = progressive;
  settings.Quality = quality;
  return EncodeJpeg(bitmap, settings);
}

// Keeps the low 16 bits only, so a length passed here must stay below 65536.
std::string BigEndian16(std::size_t v) { return {static_cast<char>(v >> 8), static_cast<char>(v & 0xFF)}; }
// High half first: 0x12345 becomes 00 01 23 45.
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
  // Tag 0x8769 is the pointer by which EXIF readers find the sub-directory; without it the entries
  // added to exifDir would be unreachable.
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
  // Chained after directory 0, where EXIF expects the thumbnail directory.
  tiff.SetNext(0, thumbDir);
  // Compression 6 marks the thumbnail as JPEG, which is then located by the offset and length
  // entries 0x0201 and 0x0202.
  tiff.Short(thumbDir, 0x0103, {6});
  // The preview's offset is patched in below, once the layout is known.
  tiff.Long(thumbDir, 0x0201, {0});
  // The length is known already, as the preview was encoded first; only the offset has to wait for
  // Build.
  tiff.Long(thumbDir, 0x0202, {static_cast<std::uint32_t>(preview.size())});
  std::string bytes = tiff.Build();
  // TIFF offsets count from the first byte of the TIFF data, so the size before appending is the
  // preview's offset. It must be taken before the next line, and before the APP1 wrapping puts
  // anything in front.
  const std::size_t previewAt = bytes.size();
  bytes += preview;
  // The JPEGInterchangeFormat value is the first LONG 0 after the thumbnail
  // directory's compression entry; find the entry by its tag and format.
  const std::string entryTag = motorola ? std::string("\x02\x01\x00\x04", 4) : std::string("\x01\x02\x04\x00", 4);
  // The pattern is tag 0x0201 followed by type 4 (LONG) in the file's byte order. Searching
  // backwards from previewAt finds the last such entry and keeps out chance matches inside the
  // preview's own bytes.
  const std::size_t entry = bytes.rfind(entryTag, previewAt);
  if (entry != std::string::npos) {
    std::string value;
    tiff.Put32(value, static_cast<std::uint32_t>(previewAt));
    // A directory entry is tag (2 bytes), type (2), count (4), value (4), hence the 8. Four bytes
    // replace four, so no other offset in the block moves.
    bytes.replace(entry + 8, 4, value);
  }
  return TTiffBuilder::App1FromTiff(bytes);
}

std::string IptcBlock() {
  // Layout of a dataset: the marker 1C, record, number, a 16-bit big-endian length, the value.
  // dataset(2, 5, "Seed") gives 1C 02 05 00 04 and the four letters. A value must stay below 32768
  // bytes, since a set top bit in the length means an extended dataset.
  auto dataset = [](int record, int number, const std::string& value) {
    return std::string("\x1C", 1) + static_cast<char>(record) + static_cast<char>(number) + BigEndian16(value.size()) +
           value;
  };
  // 1:90 holds the escape sequence that declares UTF-8, so it comes before the text it applies to.
  // 2:25 appears twice on purpose: keywords are a repeatable dataset, and a reader has to collect
  // both.
  const std::string datasets = dataset(1, 90, "\x1B%G") + dataset(2, 5, "Seed") + dataset(2, 25, "one") +
                               dataset(2, 25, "two") + dataset(2, 90, "Bern") + dataset(2, 120, "A caption");
  // A Photoshop resource: signature, id 0x0404 for IPTC, an empty name padded to two bytes, then
  // the data size. The explicit 8 keeps the two zeros that would otherwise end the literal.
  std::string resource = std::string("8BIM\x04\x04\0\0", 8) + BigEndian32(datasets.size()) + datasets;
  // Resource data is padded to an even length, while the size field keeps the unpadded count. The
  // present datasets come to 56 bytes, so no pad is added; changing a text by one letter brings it
  // into play.
  if (datasets.size() & 1) resource += '\0';
  const std::string payload = std::string("Photoshop 3.0\0", 14) + resource;
  // A JPEG segment's length counts its own two bytes, hence the + 2.
  return TTiffBuilder::LengthBytes(payload.size() + 2) + payload;
}

// Goes through the save plugin rather than EncodeJpeg, because the plugin takes the metadata
// blocks. A refused save throws, and as nothing here catches it, the run ends instead of leaving
// out a seed quietly.
std::string SaveWithMetaData(TBitmap* bitmap, const TEXIFSaveData& metaData, std::uint8_t colorSpace,
                             bool progressive) {
  TOwnedObject<TPicFormatSaveJPEGPlugin> plugin(NewObject<TPicFormatSaveJPEGPlugin>());
  // Defaults come first; the setters below then override single options.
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
  // 13x9 is no multiple of the 8x8 block in either direction, so the picture ends in partly used
  // blocks.
  WriteSeed(target, "grey-13x9.jpg", EncodeWith(*MakeGradient(13, 9), 1, false));
  WriteSeed(target, "rgb-adobe-9x8.jpg", EncodeWith(*MakeGradient(9, 8), 0, false));
  TEXIFSaveData metaData;
  // The size in the EXIF block matches the 33x17 picture it is saved with.
  metaData.ExifBlock = ExifBlock(true, false, 33, 17);
  metaData.IptcBlock = IptcBlock();
  WriteSeed(target, "exif-iptc-33x17.jpg", SaveWithMetaData(MakeNoise(33, 17).get(), metaData, 2, false));
}

// Layout: settings byte, 16-bit EXIF length, 16-bit IPTC length, then the EXIF, IPTC and comment
// bytes. The comment needs no length, as it is whatever remains. A block over 65535 bytes would
// have its length cut and the split would shift.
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
  // Going by the seed names, the low bits of the settings are the colour space and 4 asks for
  // progressive; 1 | 4 is thus grey and progressive. IPTC and comment stay empty, which gives an
  // IPTC length of 0.
  WriteSeed(target, "motorola-long-size-grey-progressive.bin", ExifSaveInput(1 | 4, motorola));
  TEXIFSaveData iptcOnly;
  iptcOnly.IptcBlock = IptcBlock();
  WriteSeed(target, "iptc-only-rgb.bin", ExifSaveInput(0, iptcOnly));
}

// Builds a drop-files block: a header, zero but for two fields, then the names. The field at 0 is
// where the names start, here right behind the header; the one at 16 is 1 for UTF-16 names.
std::string DropBlock(bool wide, const std::u16string& names) {
  std::string block(DropFilesHeaderSize, '\0');
  WriteLE<std::uint32_t>(reinterpret_cast<std::uint8_t*>(block.data()), DropFilesHeaderSize);
  WriteLE<std::uint32_t>(reinterpret_cast<std::uint8_t*>(block.data()) + 16, wide ? 1 : 0);
  // Narrow names keep just the low byte of a unit, so they must stay below U+0100: U+00E4 becomes
  // E4, but in a wide block E4 00.
  for (char16_t unit : names) {
    block += static_cast<char>(unit & 0xFF);
    if (wide) block += static_cast<char>(unit >> 8);
  }
  return block;
}

void DropFilesSeeds() {
  const char* target = "DropFilesFuzzer";
  // The s suffix keeps the zeros inside the literal. One zero ends a name, and the second one at
  // the end closes the list.
  WriteSeed(target, "narrow-two-names.bin", DropBlock(false, u"/home/a/B\u00e4r.jpg\0/tmp/x y.png\0\0"s));
  // U+1F600 lies beyond 16 bits and is stored as the surrogate pair D83D DE00, that is 3D D8 00 DE
  // in the block.
  WriteSeed(target, "wide-two-names.bin", DropBlock(true, u"/home/a/\u00c4rger \u20ac.jpg\0/tmp/\U0001F600.gif\0\0"s));
  // The list closes at once: a single zero after the header.
  WriteSeed(target, "no-names.bin", DropBlock(false, std::u16string(1, u'\0')));
}

// A 32-bit stamp, a 32-bit JPEG length, then the JPEG. With an empty JPEG the block is these 8
// bytes alone.
std::string ThumbnailBlock(std::int32_t stamp, const std::string& jpeg) {
  std::string block;
  AppendLE(block, stamp);
  AppendLE(block, static_cast<std::int32_t>(jpeg.size()));
  return block + jpeg;
}

// Wraps any block in a container with one chunk of id 7; the sound seeds use it too, through
// WriteFramedSeeds.
std::string ThumbnailContainer(const std::string& block) {
  TOwnedObject<TMemoryStream> memory(NewObject<TMemoryStream>());
  {
    // The writer works on memory, so the inner scope ends it first. Contents must come after
    // Close, or the copy could lack what is written while closing.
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
  // The first byte tells the target how the rest is framed: 0 for a bare block, 1 for a whole
  // container, 2 for a block to be read within a chunk.
  WriteSeed(target, "headerless.bin", std::string(1, '\0') + block);
  WriteSeed(target, "container.bin", std::string(1, '\1') + ThumbnailContainer(block));
  WriteSeed(target, "in-chunk.bin", std::string(1, '\2') + block);
  WriteSeed(target, "in-chunk-no-jpeg.bin", std::string(1, '\2') + ThumbnailBlock(99, {}));
}

// A block in the three framings of OrvFraming.h.
void WriteFramedSeeds(const char* target, const std::string& name, const std::string& block) {
  // The headerless and in-chunk seeds differ in the first byte only; the container one has its own
  // bytes around the block.
  WriteSeed(target, (name + "-headerless.bin").c_str(), std::string(1, '\0') + block);
  WriteSeed(target, (name + "-container.bin").c_str(), std::string(1, '\1') + ThumbnailContainer(block));
  WriteSeed(target, (name + "-in-chunk.bin").c_str(), std::string(1, '\2') + block);
}

// The size is set before the peaks, which are then stored by index.
TOwnedObject<TSoundWaveData> SeedWaveData(std::int32_t totalMs, std::int32_t count) {
  TOwnedObject<TSoundWaveData> wave(NewObject<TSoundWaveData>());
  wave->SetTotalMs(totalMs);
  wave->SetSize(count);
  // The cast wraps, so the peaks take both signs: i = 3 gives 111, i = 4 gives 148, stored as
  // -108.
  for (std::int32_t i = 0; i < count; ++i) wave->SetPeak(i, static_cast<std::int8_t>(i * 37));
  return wave;
}

void SoundSeeds() {
  const TOwnedObject<TSoundWaveData> wave = SeedWaveData(1500, 40);
  WriteFramedSeeds("SoundWaveDataFuzzer", "peaks",
                   SavedFuzzBytes([&](TOrvStream& s) { wave->SaveToStream(&s); }));
  TOwnedObject<TSoundWaveData> none(NewObject<TSoundWaveData>());
  // No size is set here, so the data has no peaks, together with a negative total time.
  none->SetTotalMs(-1);
  WriteSeed("SoundWaveDataFuzzer", "no-peaks.bin",
            std::string(1, '\2') + SavedFuzzBytes([&](TOrvStream& s) { none->SaveToStream(&s); }));

  TOwnedObject<TSoundThumbnailHelper> thumb(NewObject<TSoundThumbnailHelper>());
  // release gives up our ownership, so the helper is the one that holds the wave data from here
  // on.
  thumb->SetWaveData(SeedWaveData(800, 12).release());
  thumb->UpdateStamp("/nonexistent", 120, 90);
  WriteFramedSeeds("SoundThumbnailBlockFuzzer", "wave",
                   SavedFuzzBytes([&](TOrvStream& s) { thumb->SaveToStream(&s); }));
  // Must follow the framed seeds above, which save the same helper while it still has its wave
  // data.
  thumb->Clear();
  WriteSeed("SoundThumbnailBlockFuzzer", "empty-in-chunk.bin",
            std::string(1, '\2') + SavedFuzzBytes([&](TOrvStream& s) { thumb->SaveToStream(&s); }));

  IPtr<TMP3MetaDataContainer> container = MakeRef<TMP3MetaDataContainer>();
  // A reference into the container, which therefore has to live until the last tags seed is saved.
  TSoundTagData& tags = container->SoundTagData();
  auto* v1 = NewObject<TFMODSoundTagCategory>("ID3v1");
  for (const char* name : {"Title", "Artist", "Album", "Year", "Comment", "Genre"})
    v1->Tags->Add(NewObject<TFMODSoundTag>(name, std::string("Wert von ") + name, 1));
  tags.Categories->Add(v1);
  // A category without tags, so that an empty list is saved next to a filled one.
  tags.Categories->Add(NewObject<TFMODSoundTagCategory>("ID3v2"));
  WriteFramedSeeds("SoundTagDataFuzzer", "tags", SavedFuzzBytes([&](TOrvStream& s) { tags.SaveToStream(&s); }));
  // The same tag data as above, but behind a byte of 1 and inside a sub-chunk.
  WriteFramedSeeds("MP3MetaDataFuzzer", "tags", SavedFuzzBytes([&](TOrvStream& s) {
                     s.WriteByte(1);
                     s.BeginWriteSubChunk();
                     tags.SaveToStream(&s);
                     s.EndWriteSubChunk();
                   }));
  // The first byte is the framing; the second stands where the seed above has its 1, and no
  // sub-chunk follows.
  WriteSeed("MP3MetaDataFuzzer", "nothing-found.bin", std::string(1, '\0') + std::string(1, '\2'));
}

// Decoder inputs: kind, parameter, target size (little-endian), where the
// data is cut, then the packed data (see DecodersFuzzer.cpp).
std::string DecoderInput(int kind, int parameter, int targetSize, const std::string& packed, int cut = 255) {
  // Five bytes of header; the target size is split low byte first, so 300 becomes 2C 01, and must
  // fit 16 bits. The brace list keeps zero bytes, which a C string would not.
  std::string input = {static_cast<char>(kind), static_cast<char>(parameter), static_cast<char>(targetSize & 0xFF),
                       static_cast<char>(targetSize >> 8), static_cast<char>(cut)};
  return input + packed;
}

// compressBound gives the worst-case size for the buffer; compress2 then replaces size with the
// bytes really used, and the string is cut to that.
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
  // 80 is a no-op, FE 07 repeats 07 three times, 02 copies three bytes, 80 is skipped again. The
  // closing 7F announces 128 literals with none left, so the input runs out in the middle of a
  // packet.
  WriteSeed(target, "packbits.bin", DecoderInput(0, 0, 16, "\x80\xFE\x07\x02\x01\x02\x03\x80\x7F"s));
  // C3 09 is three times 09, 05 stands for itself, C0 09 is a run of length 0. FF 01 then asks for
  // 63 bytes where 4 of the 8 are left.
  WriteSeed(target, "pcx.bin", DecoderInput(1, 0, 8, "\xC3\x09\x05\xC0\x09\xFF\x01"s));
  // A set top bit means literals here: 82 copies two bytes, 03 07 repeats 07 three times, 00 ends
  // the row. That fills 5 of the 8 bytes.
  WriteSeed(target, "sgi-8.bin", DecoderInput(2, 0, 8, "\x82\x01\x02\x03\x07\x00"s));
  // The same scheme in big-endian 16-bit units: two literals and a run of three make 5 values,
  // exactly the 10 bytes asked for.
  WriteSeed(target, "sgi-16.bin", DecoderInput(3, 0, 10, "\x00\x82\x01\x02\x03\x04\x00\x03\x05\x06\x00\x00"s));
  // The first two bytes, 8 in little-endian, equal the number of bytes after them.
  WriteSeed(target, "cut.bin", DecoderInput(4, 0, 8, "\x08\x00\x83\x09\x02\x01\x02\x00\x81\x04"s, 128));
  WriteSeed(target, "psp.bin", DecoderInput(5, 0, 5, "\x83\x09\x02\x01\x02"s));
  // The sign works the other way round: 02 09 is a run of three, FE (-2) copies two literals,
  // together the 5 bytes asked for.
  WriteSeed(target, "rla.bin", DecoderInput(6, 0, 5, "\x02\x09\xFE\x01\x02"s));
  // Code size 2: clear, 1, 6, end (3-bit codes, least significant bit first).
  WriteSeed(target, "gif-lzw.bin", DecoderInput(7, 3, 3, "\x8C\x0B"s));
  // 81 repeats one three-byte pixel twice, 01 copies two pixels: four in all, as the target size
  // says.
  WriteSeed(target, "targa-24.bin", DecoderInput(11, 0, 4, "\x81\x01\x02\x03\x01\x04\x05\x06\x07\x08\x09"s, 100));
  // FF 05 gives 128 pixels and 00 06 one more, so the data ends at 129 of 300. The explicit length
  // is needed for the zero in the middle.
  WriteSeed(target, "targa-8.bin", DecoderInput(8, 0, 300, std::string("\xFF\x05\x00\x06", 4)));
  std::string text;
  // Squares modulo 97 repeat after 97 rows, which gives the compressor long matches to refer back
  // to. A row is 6 or 7 characters, so the text stays below the 2048 bytes of the first zlib seed.
  for (int i = 0; i < 200; ++i) text += "row " + std::to_string(i * i % 97) + ";";
  WriteSeed(target, "zlib-partial-flush.bin", DecoderInput(13, 2, 2048, Zlib(text), 100));
  WriteSeed(target, "zlib-reset-finish.bin", DecoderInput(13, 9, 600, Zlib(text.substr(0, 500))));
}

// A small picture of that layout, every pixel byte set.
TBmpImage BmpPattern(int bitsPerPixel, bool hasAlpha) {
  TBmpImage image;
  image.Width = 5;
  image.Height = 3;
  image.BitsPerPixel = bitsPerPixel;
  image.HasAlpha = hasAlpha;
  // One palette entry for each possible index: 4 bits give 16.
  if (IsIndexedLayout(bitsPerPixel)) image.Palette = GreyPalette(1 << bitsPerPixel);
  // RowPitch is asked for only now, after the width and the bit depth are set.
  image.Pixels.resize(static_cast<std::size_t>(image.RowPitch() * image.Height));
  for (std::size_t i = 0; i < image.Pixels.size(); ++i) image.Pixels[i] = static_cast<std::uint8_t>(i * 37 + 5);
  return image;
}

void BmpSeeds() {
  const char* target = "BmpFuzzer";
  for (int bits : {1, 4, 8, 15, 16, 24, 32})
    WriteSeed(target, ("layout-" + std::to_string(bits) + ".bmp").c_str(), EncodeBmp(BmpPattern(bits, false)));
  WriteSeed(target, "layout-32-alpha.bmp", EncodeBmp(BmpPattern(32, true)));
  // What our encoder does not write: the core header, 2 bits, run lengths,
  // masks after the header and ones to convert, top-down rows, OS/2 2.x.
  WriteSeed(target, "core-8.bmp",
            TBmpFixture(3, 2, 8).HeaderSize(12).Palette(GreyPalette(256)).Pixels("\1\2\3\0\4\5\6\0"s).Build());
  // Five 2-bit pixels take 10 bits, so a row is two bytes padded to four. 1B C0 holds the indexes
  // 0, 1, 2, 3 and 3.
  WriteSeed(target, "two-bits.bmp",
            TBmpFixture(5, 2, 2).Palette(GreyPalette(4)).Pixels("\x1B\xC0\0\0\xE4\x40\0\0"s).Build());
  // Covers the RLE8 codes in turn: a run (3 5), end of line (0 0), three literals with a pad byte
  // (0 3 1 2 3 0), a move by 1 across and 0 up (0 2 1 0), a run of one, and end of bitmap (0 1).
  WriteSeed(target, "rle8.bmp",
            TBmpFixture(4, 3, 8)
                .Compression(1)
                .Palette(GreyPalette(256))
                .Pixels("\3\5\0\0\0\3\1\2\3\0\0\0\0\2\1\0\1\7\0\1"s)
                .Build());
  // 5 with 12 alternates the two nibbles: 1 2 1 2 1. The three literals 3 4 5 fill two bytes,
  // already an even count, so no pad follows. Both rows stop short of the width of 6.
  WriteSeed(target, "rle4.bmp",
            TBmpFixture(6, 2, 4)
                .Compression(2)
                .Palette(GreyPalette(16))
                .Pixels("\5\x12\0\0\0\3\x34\x50\0\1"s)
                .Build());
  WriteSeed(target, "bitfields-555.bmp",
            TBmpFixture(3, 2, 16)
                .Compression(3)
                .Masks({0x7C00, 0x03E0, 0x001F})
                .Pixels(std::string(16, '\x5A'))
                .Build());
  // The 56-byte header is the 40-byte one plus four masks. Channels of 10 bits, with 2 for alpha,
  // have to be scaled to 8.
  WriteSeed(target, "bitfields-convert.bmp",
            TBmpFixture(2, 2, 32)
                .HeaderSize(56)
                .Compression(3)
                .Masks({0x000003FF, 0x000FFC00, 0x3FF00000, 0xC0000000})
                .Pixels(std::string(16, '\x96'))
                .Build());
  WriteSeed(target, "alpha-bitfields-16.bmp",
            TBmpFixture(2, 2, 16)
                .Compression(6)
                .Masks({0x0F00, 0x00F0, 0x000F, 0xF000})
                .Pixels(std::string(8, '\xC3'))
                .Build());
  // A negative height means the rows are stored from the top down. Two 24-bit pixels take 6 bytes,
  // padded to 8, hence 16 for two rows.
  WriteSeed(target, "top-down-24.bmp", TBmpFixture(2, -2, 24).Pixels(std::string(16, '\x3C')).Build());
  WriteSeed(target, "os2-64.bmp", TBmpFixture(2, 2, 24).HeaderSize(64).Pixels(std::string(16, '\x81')).Build());
}

// Every colour type, interlaced and not, with the chunks the reader takes,
// all five filters, and image data over two chunks.
void PngSeeds() {
  namespace png = PngTestFiles;
  const char* target = "PNGFuzzer";
  // Gives the filter type for row n. It takes five rows to use all five, as in the 7x5 picture
  // below.
  auto turns = [](int n) { return n % 5; };
  WriteSeed(target, "rgb8.png", png::PngOf(png::MakeImage(7, 5, 8, 2, png::Pattern), false, {}, turns));
  WriteSeed(target, "rgba16-interlaced.png",
            png::PngOf(png::MakeImage(9, 9, 16, 6, png::Pattern), true, {png::Chunk("gAMA", png::BigEndian32(45455))},
                       turns));
  WriteSeed(target, "grey2-chunks.png",
            png::PngOf(png::MakeImage(11, 3, 2, 0, png::Pattern), false,
                       {png::Chunk("gAMA", png::BigEndian32(100000)), png::Chunk("bKGD", png::BigEndian16(1)),
                        png::Chunk("tRNS", png::BigEndian16(2)), png::Chunk("tEXt", "Comment\0seed"s)},
                       turns));
  // The tRNS chunk has three entries for a palette of 16; by the PNG rules the other colours are
  // opaque.
  WriteSeed(target, "palette4-interlaced.png",
            png::PngOf(png::MakeImage(6, 7, 4, 3, png::Pattern), true,
                       {png::Chunk("PLTE", png::GreyPalette(16)), png::Chunk("tRNS", "\x00\x80\xFF"s),
                        png::Chunk("bKGD", "\x03"s)},
                       turns));
  WriteSeed(target, "greyalpha8.png", png::PngOf(png::MakeImage(5, 4, 8, 4, png::Pattern), false, {}, turns));
  // With two rows, the interlace passes that begin at rows 4 and 2 hold no pixels and must be
  // skipped.
  WriteSeed(target, "grey1-interlaced.png", png::PngOf(png::MakeImage(17, 2, 1, 0, png::Pattern), true));
  const png::TImage rgb16 = png::MakeImage(4, 4, 16, 2, png::Pattern);
  // Compressed as one zlib stream and then halved below, so neither IDAT chunk can be unpacked by
  // itself.
  const std::string data = png::Zlib(png::ImageData(rgb16, false, turns));
  WriteSeed(target, "rgb16-two-chunks.png",
            png::Png({png::Header(4, 4, 16, 2), png::Chunk("tRNS", std::string(6, '\x10')),
                      png::Chunk("IDAT", data.substr(0, data.size() / 2)),
                      png::Chunk("IDAT", data.substr(data.size() / 2))}));
}

// Small TIFF files of the layouts the reader treats differently, and an EPS
// file around one of them.
void TIFFSeeds() {
  const char* target = "TIFFFuzzer";
  // Values go row by row with a pixel's samples side by side. levels has to be 2 to the power of
  // the bits per sample, or values would not fit or would leave part of the range unused.
  auto samples = [](const TTIFFPageLayout& layout, int levels) {
    std::vector<std::uint16_t> values;
    for (std::uint32_t y = 0; y < layout.Height; ++y)
      for (std::uint32_t x = 0; x < layout.Width; ++x)
        for (int s = 0; s < layout.SamplesPerPixel; ++s)
          values.push_back(static_cast<std::uint16_t>((x * 7 + y * 13 + s * 50) % levels));
    return values;
  };
  auto layout = [](std::uint32_t width, std::uint32_t height, std::uint16_t samples, std::uint16_t bits,
                 std::uint16_t photometric, std::uint16_t compression) {
    TTIFFPageLayout s;
    s.Width = width;
    s.Height = height;
    s.SamplesPerPixel = samples;
    s.BitsPerSample = bits;
    s.Photometric = photometric;
    s.Compression = compression;
    // With 8 rows a strip, the 17 rows of the first picture make strips of 8, 8 and 1.
    s.RowsPerStrip = 8;
    return s;
  };
  const TTIFFPageLayout rgbLZW = layout(20, 17, 3, 8, PHOTOMETRIC_RGB, COMPRESSION_LZW);
  WriteSeed(target, "rgb-lzw.tif", WriteTIFF(rgbLZW, samples(rgbLZW, 256)));
  TTIFFPageLayout rgbaTiles = layout(40, 20, 4, 8, PHOTOMETRIC_RGB, COMPRESSION_ADOBE_DEFLATE);
  rgbaTiles.ExtraSample = EXTRASAMPLE_UNASSALPHA;
  // Tiles of 16 over 40x20 make 3 by 2, with the right and bottom ones reaching past the picture.
  rgbaTiles.TileSize = 16;
  WriteSeed(target, "rgba-deflate-tiled.tif", WriteTIFF(rgbaTiles, samples(rgbaTiles, 256)));
  TTIFFPageLayout planes = layout(9, 9, 4, 16, PHOTOMETRIC_RGB, COMPRESSION_PACKBITS);
  planes.PlanarConfig = PLANARCONFIG_SEPARATE;
  planes.ExtraSample = EXTRASAMPLE_ASSOCALPHA;
  WriteSeed(target, "rgba16-planes-packbits-mm.tif", WriteTIFF({{planes, samples(planes, 65536)}}, true));
  TTIFFPageLayout ycbcr = layout(32, 16, 3, 8, PHOTOMETRIC_YCBCR, COMPRESSION_JPEG);
  // Puts all 16 rows in one strip, which holds whole JPEG blocks even when the colour is halved
  // vertically.
  ycbcr.RowsPerStrip = 16;
  ycbcr.JpegQuality = 50;
  WriteSeed(target, "ycbcr-jpeg.tif", WriteTIFF(ycbcr, samples(ycbcr, 256)));
  TTIFFPageLayout palette = layout(19, 6, 1, 4, PHOTOMETRIC_PALETTE, COMPRESSION_NONE);
  // A TIFF colour map lists all reds, then all greens, then all blues, so the channel is the outer
  // loop.
  for (int c = 0; c < 3; ++c)
    for (int i = 0; i < 16; ++i) palette.ColorMap.push_back(static_cast<std::uint16_t>((i * 4099 + c * 20000) & 0xFFFF));
  palette.Orientation = ORIENTATION_BOTRIGHT;
  WriteSeed(target, "palette4-orientation3.tif", WriteTIFF(palette, samples(palette, 16)));
  TTIFFPageLayout fax = layout(64, 12, 1, 1, PHOTOMETRIC_MINISWHITE, COMPRESSION_CCITTFAX4);
  WriteSeed(target, "fax-g4.tif", WriteTIFF(fax, samples(fax, 2)));
  TTIFFPageLayout grey2 = layout(33, 5, 1, 2, PHOTOMETRIC_MINISBLACK, COMPRESSION_LZW);
  // At 33 pixels wide, the third tile holds a single column of the picture.
  grey2.TileSize = 16;
  TTIFFPageLayout grey16 = layout(10, 7, 1, 16, PHOTOMETRIC_MINISBLACK, COMPRESSION_ADOBE_DEFLATE);
  const std::string pages = WriteTIFF({{grey2, samples(grey2, 4)}, {grey16, samples(grey16, 65536)}});
  WriteSeed(target, "grey2-tiled-and-grey16-pages.tif", pages);
  const std::string postScript = "%!PS-Adobe-3.0 EPSF-3.0\n";
  std::string eps("\xC5\xD0\xD3\xC6", 4);
  // The fields are offset and length of the PostScript, the metafile (none, so two zeros) and the
  // TIFF. The header is 4 + 6 * 4 + 2 = 30 bytes, so the PostScript starts at 30 and the TIFF,
  // after 24 bytes of text, at 54.
  for (std::uint32_t field : {30u, static_cast<std::uint32_t>(postScript.size()), 0u, 0u,
                              static_cast<std::uint32_t>(30 + postScript.size()),
                              static_cast<std::uint32_t>(pages.size())})
    AppendLE<std::uint32_t>(eps, field);
  // FFFF in place of the checksum means there is none to compare. These two bytes complete the 30
  // counted above.
  eps += "\xFF\xFF" + postScript + pages;
  WriteSeed(target, "preview.eps", eps);
}

// The JPEG 2000 tests' fixtures (made by opj_compress, when it is
// installed) and our own writer's JP2 file and codestream, colour and grey.
void Jpeg2000Seeds() {
  const char* target = "Jpeg2000Fuzzer";
  const fs::path work = fs::temp_directory_path() / "brisvue-jpeg2000-seeds";
  fs::create_directories(work);
  for (const Jpeg2000Fixture::TKind& kind : Jpeg2000Fixture::Kinds()) {
    const std::string bytes = Jpeg2000Fixture::Make(kind, work.string() + "/");
    // A fixture that cannot be made is reported and passed over, so the remaining seeds are still
    // written without the tool.
    if (bytes.empty())
      std::fprintf(stderr, "%s: opj_compress is missing or failed\n", kind.Name);
    else
      WriteSeed(target, (std::string(kind.Name) + kind.Extension).c_str(), bytes);
  }
  fs::remove_all(work);
  TOwnedObject<TJPEG2000Image> image(NewObject<TJPEG2000Image>());
  image->SetSize(19, 13);
  // The three parts stay in their own bytes: x * 13 reaches 234, y * 19 reaches 228, and x ^ y
  // reaches 30, which the shift by 18 makes 120 in the third byte. A larger picture would let them
  // overlap.
  for (int y = 0; y < 13; ++y)
    for (int x = 0; x < 19; ++x) image->SetPixel(x, y, static_cast<TColor>((x * 13) | (y * 19) << 8 | (x ^ y) << 18));
  for (bool colored : {true, false}) {
    image->SetColored(colored);
    // The two saves differ in the extension alone, and that decides between the JP2 file and the
    // bare codestream.
    for (const char* extension : {".jp2", ".jpc"}) {
      const fs::path file = fs::temp_directory_path() / (std::string("brisvue-jpeg2000-seed") + extension);
      image->SaveToFile(file.string());
      std::ifstream in(file, std::ios::binary);
      WriteSeed(target, (std::string(colored ? "ours-colour" : "ours-grey") + extension).c_str(),
                std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
      fs::remove(file);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <seed folder>\n", argv[0]);
    return 2;
  }
  seedRoot = argv[1];
  // Has to come before the seed functions, which use the picture classes and encoders.
  SetUpPicturesForFuzzing();
  JpegSeeds();
  ExifSaveSeeds();
  DropFilesSeeds();
  ThumbnailSeeds();
  SoundSeeds();
  DecoderSeeds();
  BmpSeeds();
  PngSeeds();
  TIFFSeeds();
  Jpeg2000Seeds();
  return 0;
}
