#include "framework/vcl/BmpCodec.h"

#include "framework/vcl/BmpFixture.h"
#include "framework/vcl/Graphic.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

TBmpImage Decode(const std::string& file, std::size_t* consumed = nullptr) {
  return DecodeBmp(reinterpret_cast<const std::uint8_t*>(file.data()), file.size(), consumed);
}

// The message of the EInvalidGraphic that decoding raises, "" when it does not raise.
std::string DecodeError(const std::string& file) {
  try {
    Decode(file);
  } catch (const EInvalidGraphic& e) {
    return e.Message();
  }
  return "";
}

// Pixel x of row y as B,G,R,A.
std::vector<int> Bgra(const TBmpImage& image, int x, int y) {
  const std::vector<std::uint8_t> all = BmpToBgra32(image);
  const std::uint8_t* p = &all[(std::size_t(y) * image.Width + x) * 4];
  return {p[0], p[1], p[2], p[3]};
}

// An image of the layout with every pixel byte set from a pattern, the row
// padding left zero (as the decoder leaves it).
TBmpImage PatternImage(int bitsPerPixel, bool hasAlpha) {
  TBmpImage image;
  image.Width = 5;
  image.Height = 3;
  image.BitsPerPixel = bitsPerPixel;
  image.HasAlpha = hasAlpha;
  if (IsIndexedLayout(bitsPerPixel)) image.Palette = GreyPalette(1 << bitsPerPixel);
  image.Pixels.assign(static_cast<std::size_t>(image.RowPitch() * image.Height), 0);
  const std::int64_t rowBits = std::int64_t(image.Width) * (bitsPerPixel == 15 ? 16 : bitsPerPixel);
  for (int y = 0; y < image.Height; ++y)
    for (std::int64_t bit = 0; bit < rowBits; bit += 8) {
      auto value = static_cast<std::uint8_t>(37 * y + 11 * (bit / 8) + 5);
      if (rowBits - bit < 8) value = static_cast<std::uint8_t>(value & (0xFF00 >> (rowBits - bit)));  // pixels only
      if (bitsPerPixel == 15 && (bit / 8) % 2 == 1) value &= 0x7F;  // the unused top bit
      image.ScanLine(y)[bit / 8] = value;
    }
  return image;
}

TEST(BmpCodecTest, EveryLayoutComesBackAsItWasWritten) {
  const struct {
    int Bits;
    bool Alpha;
  } cases[] = {{1, false}, {4, false}, {8, false}, {15, false}, {16, false}, {24, false}, {32, false}, {32, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Bits << " bits, alpha " << c.Alpha);
    const TBmpImage original = PatternImage(c.Bits, c.Alpha);
    std::size_t consumed = 0;
    const std::string file = EncodeBmp(original);
    const TBmpImage decoded = Decode(file, &consumed);
    EXPECT_EQ(consumed, file.size());
    EXPECT_EQ(decoded.Width, original.Width);
    EXPECT_EQ(decoded.Height, original.Height);
    EXPECT_EQ(decoded.BitsPerPixel, original.BitsPerPixel);
    EXPECT_EQ(decoded.HasAlpha, original.HasAlpha);
    EXPECT_EQ(decoded.Palette, original.Palette);
    EXPECT_EQ(decoded.Pixels, original.Pixels);
  }
}

TEST(BmpCodecTest, TopDownAndBottomUpRowsGiveTheSamePicture) {
  // Two rows of 24-bit pixels: top row blue, bottom row red (each padded to 4 bytes).
  const std::string top("\xFF\x00\x00\x00", 4);
  const std::string bottom("\x00\x00\xFF\x00", 4);
  const TBmpFixture bottomUp = TBmpFixture(1, 2).Pixels(bottom + top);
  const TBmpFixture topDown = TBmpFixture(1, -2).Pixels(top + bottom);
  for (const TBmpFixture& fixture : {bottomUp, topDown}) {
    const TBmpImage image = Decode(fixture.Build());
    EXPECT_EQ(Bgra(image, 0, 0), (std::vector<int>{255, 0, 0, 255}));
    EXPECT_EQ(Bgra(image, 0, 1), (std::vector<int>{0, 0, 255, 255}));
  }
}

TEST(BmpCodecTest, ShortPalettesAndTheCoreHeader) {
  // 8-bit pixels with a palette of two entries: index 1 is white, index 7 (beyond it) black.
  const TBmpFixture shortPalette =
      TBmpFixture(2, 1, 8).ClrUsed(2).Palette(GreyPalette(2)).Pixels(std::string("\x01\x07\x00\x00", 4));
  TBmpImage image = Decode(shortPalette.Build());
  ASSERT_EQ(image.Palette.size(), 256u);
  EXPECT_EQ(Bgra(image, 0, 0), (std::vector<int>{255, 255, 255, 255}));
  EXPECT_EQ(Bgra(image, 1, 0), (std::vector<int>{0, 0, 0, 255}));

  // OS/2 core header: 3-byte palette entries.
  const TBmpFixture core = TBmpFixture(3, 1, 1)
                               .HeaderSize(12)
                               .Palette({TRGBQuad{10, 20, 30, 0}, TRGBQuad{40, 50, 60, 0}})
                               .Pixels(std::string("\xA0\x00\x00\x00", 4));
  image = Decode(core.Build());
  EXPECT_EQ(image.BitsPerPixel, 1);
  EXPECT_EQ(Bgra(image, 0, 0), (std::vector<int>{40, 50, 60, 255}));
  EXPECT_EQ(Bgra(image, 1, 0), (std::vector<int>{10, 20, 30, 255}));
  EXPECT_EQ(Bgra(image, 2, 0), (std::vector<int>{40, 50, 60, 255}));
}

TEST(BmpCodecTest, TwoBitPixelsBecomeFourBitIndexes) {
  const TBmpFixture fixture =
      TBmpFixture(5, 1, 2).Palette(GreyPalette(4)).Pixels(std::string("\x1B\x80\x00\x00", 4));  // 0 1 2 3 | 2
  const TBmpImage image = Decode(fixture.Build());
  ASSERT_EQ(image.BitsPerPixel, 4);
  ASSERT_EQ(image.Palette.size(), 16u);
  const int expected[] = {0, 85, 170, 255, 170};
  for (int x = 0; x < 5; ++x) EXPECT_EQ(Bgra(image, x, 0)[0], expected[x]) << x;
}

TEST(BmpCodecTest, BitFieldsKeepKnownLayoutsAndConvertTheRest) {
  // 16 bits without masks: 5-5-5.
  const TBmpFixture rgb555 = TBmpFixture(1, 1, 16).Pixels(std::string("\x1F\x7C\x00\x00", 4));
  TBmpImage image = Decode(rgb555.Build());
  EXPECT_EQ(image.BitsPerPixel, 15);
  EXPECT_EQ(Bgra(image, 0, 0), (std::vector<int>{255, 0, 255, 255}));

  const TBmpFixture rgb565 =
      TBmpFixture(1, 1, 16).Compression(3).Masks({0xF800, 0x07E0, 0x001F}).Pixels(std::string("\xE0\x07\x00\x00", 4));
  image = Decode(rgb565.Build());
  EXPECT_EQ(image.BitsPerPixel, 16);
  EXPECT_EQ(Bgra(image, 0, 0), (std::vector<int>{0, 255, 0, 255}));

  // 4-4-4-4 with alpha in a V4 header: converted to 32 bits with alpha.
  const TBmpFixture argb4444 = TBmpFixture(1, 1, 16)
                                   .HeaderSize(108)
                                   .Compression(3)
                                   .Masks({0x0F00, 0x00F0, 0x000F, 0xF000})
                                   .Pixels(std::string("\x5F\x8A\x00\x00", 4));
  image = Decode(argb4444.Build());
  EXPECT_EQ(image.BitsPerPixel, 32);
  EXPECT_TRUE(image.HasAlpha);
  EXPECT_EQ(Bgra(image, 0, 0), (std::vector<int>{255, 85, 170, 136}));

  // The alpha-bit-fields compression with its masks after the info header.
  const TBmpFixture alphaBitFields = TBmpFixture(1, 1, 32)
                                         .Compression(6)
                                         .Masks({0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000})
                                         .Pixels(std::string("\x01\x02\x03\x04", 4));
  image = Decode(alphaBitFields.Build());
  EXPECT_EQ(Bgra(image, 0, 0), (std::vector<int>{3, 2, 1, 4}));

  // 32-bit without masks: the fourth byte is kept, but it is not alpha.
  const TBmpFixture plain32 = TBmpFixture(1, 1, 32).Pixels(std::string("\x01\x02\x03\x04", 4));
  image = Decode(plain32.Build());
  EXPECT_FALSE(image.HasAlpha);
  EXPECT_EQ(image.Pixels[3], 4);
  EXPECT_EQ(Bgra(image, 0, 0)[3], 255);
}

// RLE8 of a 4 × 3 picture, rows from the bottom:
//   row 0: a run of 3 × index 5, end of line
//   row 1: literal 1 2 3 (padded), end of line
//   row 2: delta 2 right, run 1 × index 9, end of bitmap
TEST(BmpCodecTest, RunLengthEncodedPixels) {
  const std::string rle8(
      "\x03\x05\x00\x00"
      "\x00\x03\x01\x02\x03\x00\x00\x00"
      "\x00\x02\x02\x00\x01\x09\x00\x01",
      20);
  const TBmpFixture fixture = TBmpFixture(4, 3, 8).Compression(1).Palette(GreyPalette(256)).Pixels(rle8);
  TBmpImage image = Decode(fixture.Build());
  ASSERT_EQ(image.BitsPerPixel, 8);
  const int expected8[3][4] = {{0, 0, 9, 0}, {1, 2, 3, 0}, {5, 5, 5, 0}};
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(image.ScanLine(y)[x], expected8[y][x]) << x << "," << y;

  // RLE4 of 5 × 1: a run of 3 alternating 1 and 2, literal 4 5 6 (the 6 cut at the row's end), end of bitmap.
  const std::string rle4("\x03\x12\x00\x03\x45\x60\x00\x01", 8);
  const TBmpFixture fixture4 = TBmpFixture(5, 1, 4).Compression(2).Palette(GreyPalette(16)).Pixels(rle4);
  image = Decode(fixture4.Build());
  ASSERT_EQ(image.BitsPerPixel, 4);
  const int expected4[] = {1, 2, 1, 4, 5};
  for (int x = 0; x < 5; ++x) EXPECT_EQ(GetPixelIndex(image.ScanLine(0), x, 4), expected4[x]) << x;
}

TEST(BmpCodecTest, RunsPastTheRowAreCutAndBrokenStreamsStop) {
  // 2 × 2: a run of 200 pixels and a literal of 5 in the bottom row, then a
  // run in the top row: only the first two pixels of each land, nothing spills over.
  const std::string rle(
      "\xC8\x07"
      "\x00\x05\x01\x02\x03\x04\x05\x00"
      "\x00\x00\x02\x08\x00\x01",
      16);
  TBmpFixture fixture = TBmpFixture(2, 2, 8).Compression(1).Palette(GreyPalette(256)).Pixels(rle);
  TBmpImage image = Decode(fixture.Build());
  EXPECT_EQ(image.ScanLine(1)[0], 7);
  EXPECT_EQ(image.ScanLine(1)[1], 7);
  EXPECT_EQ(image.ScanLine(0)[0], 8);
  EXPECT_EQ(image.ScanLine(0)[1], 8);

  // A literal announced longer than the data, a delta off the picture, no end marker: all stop quietly.
  for (const std::string& broken : {std::string("\x00\x40\x01\x02", 4), std::string("\x00\x02\xFF\xFF\x01\x05", 6),
                                    std::string("\x02\x03", 2), std::string("\x00", 1)}) {
    fixture.Pixels(broken);
    EXPECT_NO_THROW(Decode(fixture.Build()));
  }
}

TEST(BmpCodecTest, EveryCutOfAFileIsRefusedOrDecodedWithinItsBytes) {
  std::vector<std::string> files = {EncodeBmp(PatternImage(8, false)), EncodeBmp(PatternImage(32, true)),
                                    EncodeBmp(PatternImage(16, false))};
  const TBmpFixture rle = TBmpFixture(4, 3, 8)
                              .Compression(1)
                              .Palette(GreyPalette(256))
                              .Pixels(std::string("\x03\x05\x00\x00\x00\x03\x01\x02\x03\x00\x00\x00\x00\x01", 14));
  files.push_back(rle.Build());
  for (const std::string& file : files)
    for (std::size_t size = 0; size < file.size(); ++size) {
      // Copied so that AddressSanitizer sees any read past the cut.
      const std::vector<std::uint8_t> cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(size));
      try {
        DecodeBmp(cut.data(), cut.size());
      } catch (const EInvalidGraphic&) {
      }
    }
  // Without its pixel bytes an uncompressed file is refused.
  const std::string file = EncodeBmp(PatternImage(24, false));
  EXPECT_NE(DecodeError(file.substr(0, file.size() - 5)).find("unvollständig"), std::string::npos);
}

TEST(BmpCodecTest, BrokenHeadersAreRefusedWithAClearMessage) {
  const std::string pixels(64, '\0');
  auto file = [&](TBmpFixture f) { return f.Pixels(pixels).Build(); };
  std::string hugeHeader = file(TBmpFixture(1, 1));
  hugeHeader.replace(14, 4, std::string("\xFF\xFF\xFF\x7F", 4));
  const struct {
    const char* What;
    std::string File;
    const char* Message;
  } cases[] = {
      {"wider than 65535", file(TBmpFixture(65536, 1)), "65535"},
      {"higher than 65535", file(TBmpFixture(1, 65536)), "65535"},
      {"higher than 65535, top-down", file(TBmpFixture(1, -65536)), "65535"},
      {"the lowest height", file(TBmpFixture(1, INT_MIN)), "65535"},
      {"more than 2^28 pixels", file(TBmpFixture(20000, 20000)), "268435456"},
      {"negative width", file(TBmpFixture(-1, 1)), "negativ"},
      {"pixels past the end", file(TBmpFixture(1, 1).OffBits(100000)), "außerhalb"},
      {"pixels inside the header", file(TBmpFixture(1, 1).OffBits(20)), "Kopf"},
      {"palette past the end", file(TBmpFixture(1, 1, 8).ClrUsed(200)), "unvollständig"},
      {"header past the end", hugeHeader, "unvollständig"},
      {"header too small", file(TBmpFixture(1, 1).HeaderSize(8)), "Kopf"},
      {"3 bits per pixel", file(TBmpFixture(1, 1, 3)), "Farbtiefe"},
      {"embedded JPEG", file(TBmpFixture(1, 1).Compression(4)), "Kompression"},
      {"RLE8 at 4 bits", file(TBmpFixture(1, 1, 4).Compression(1)), "RLE8"},
      {"top-down RLE", file(TBmpFixture(1, -1, 8).Compression(1)), "RLE"},
      {"bit fields at 24 bits", file(TBmpFixture(1, 1).Compression(3).Masks({1, 2, 4})), "Farbmasken"},
      {"scattered mask", file(TBmpFixture(1, 1, 16).Compression(3).Masks({0x5, 0x30, 0xC0})), "Farbmasken"},
      {"masks past the end", TBmpFixture(0, 0, 32).Compression(3).Build(), "unvollständig"},
      {"not a BMP file", "GIF89a" + pixels, "keine BMP-Datei"},
      {"too short for a file header", "BM", "unvollständig"},
  };
  for (const auto& c : cases) {
    const std::string message = DecodeError(c.File);
    EXPECT_EQ(message.rfind("Ungültiges Bitmap", 0), 0u) << c.What << ": " << message;
    EXPECT_NE(message.find(c.Message), std::string::npos) << c.What << ": " << message;
  }
}

TEST(BmpCodecTest, ConsumedCountsTheFileNotWhatFollows) {
  const std::string file = EncodeBmp(PatternImage(24, false));
  std::size_t consumed = 0;
  Decode(file + "trailing bytes", &consumed);
  EXPECT_EQ(consumed, file.size());
}

// A picture 0 pixels wide has rows but no pixel buffer; nothing may be
// copied into it (found by fuzzing: memcpy to a null row).
TEST(BmpCodecTest, APictureWithoutColumnsDecodesEmpty) {
  const std::string rows(12, '\x55');
  const struct {
    const char* What;
    std::string File;
  } cases[] = {
      {"24 bits", TBmpFixture(0, 3).Pixels(rows).Build()},
      {"2 bits", TBmpFixture(0, 3, 2).Palette(GreyPalette(4)).Pixels(rows).Build()},
      {"10-bit masks", TBmpFixture(0, 3, 32).Compression(3).Masks({0x3FF, 0xFFC00, 0x3FF00000}).Pixels(rows).Build()},
      {"RLE8", TBmpFixture(0, 3, 8)
                   .Compression(1)
                   .Palette(GreyPalette(256))
                   .Pixels(std::string("\2\7\0\0\0\3\1\2\3\0\0\1", 12))
                   .Build()},
  };
  for (const auto& c : cases) {
    const TBmpImage image = Decode(c.File);
    EXPECT_EQ(image.Width, 0) << c.What;
    EXPECT_EQ(image.Height, 3) << c.What;
    EXPECT_TRUE(image.Pixels.empty()) << c.What;
    EXPECT_TRUE(BmpToBgra32(image).empty()) << c.What;
    const TBmpImage again = Decode(EncodeBmp(image));
    EXPECT_EQ(again.Height, 3) << c.What;
    EXPECT_EQ(again.BitsPerPixel, image.BitsPerPixel) << c.What;
  }
}

TEST(BmpCodecTest, ADibWithoutFileHeader) {
  const std::string file = EncodeBmp(PatternImage(4, false));
  const std::string dib = file.substr(14);
  const TBmpImage image = DecodeDib(reinterpret_cast<const std::uint8_t*>(dib.data()), dib.size());
  EXPECT_EQ(image.Pixels, PatternImage(4, false).Pixels);
}

TEST(BmpCodecTest, EncodingRefusesInconsistentImages) {
  TBmpImage image = PatternImage(8, false);
  image.Palette.clear();
  EXPECT_THROW(EncodeBmp(image), EInvalidGraphic);
  image = PatternImage(24, false);
  image.Pixels.pop_back();
  EXPECT_THROW(EncodeBmp(image), EInvalidGraphic);
  image.BitsPerPixel = 12;
  EXPECT_THROW(EncodeBmp(image), EInvalidGraphic);
}

// The BMP versions of the PNG test suite (V5 headers, 32-bit bit fields with
// alpha) against the suite's decoded RGBA values.
std::vector<int> ReadJsonNumbers(const std::filesystem::path& file) {
  std::ifstream in(file);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<int> numbers;
  int value = -1;
  for (char ch : text) {
    if (ch >= '0' && ch <= '9') {
      value = (value < 0 ? 0 : value * 10) + (ch - '0');
    } else if (value >= 0) {
      numbers.push_back(value);
      value = -1;
    }
  }
  return numbers;
}

TEST(BmpCodecTest, ThePngSuiteBitmapsMatchTheirDecodedValues) {
  const std::filesystem::path suite = std::filesystem::path(BRISVUE_SOURCE_DIR) / "../shared/corpora/pngsuite";
  if (!std::filesystem::is_directory(suite / "bmp")) GTEST_SKIP() << "no corpora at " << suite;
  int compared = 0;
  for (const auto& entry : std::filesystem::directory_iterator(suite / "bmp")) {
    const std::string name = entry.path().stem().string();
    // The suite gives 16-bit sources as 16-bit values; their 8-bit conversion rounds differently.
    if (name.find("16") != std::string::npos) continue;
    const std::filesystem::path json = suite / "json" / (name + ".json");
    if (!std::filesystem::exists(json)) continue;
    SCOPED_TRACE(name);
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const TBmpImage image = Decode(file);
    const std::vector<std::uint8_t> bgra = BmpToBgra32(image);
    const std::vector<int> rgba = ReadJsonNumbers(json);
    ASSERT_EQ(rgba.size(), bgra.size());
    for (std::size_t i = 0; i < rgba.size(); i += 4) {
      ASSERT_EQ(bgra[i + 3], rgba[i + 3]) << "pixel " << i / 4;
      if (rgba[i + 3] == 0) continue;  // the colour of invisible pixels differs between converters
      ASSERT_EQ(bgra[i + 2], rgba[i]) << "pixel " << i / 4;
      ASSERT_EQ(bgra[i + 1], rgba[i + 1]) << "pixel " << i / 4;
      ASSERT_EQ(bgra[i], rgba[i + 2]) << "pixel " << i / 4;
    }
    ++compared;
  }
  EXPECT_GT(compared, 100);
}

}  // namespace
