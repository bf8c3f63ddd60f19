// The PCX reader: files made by netpbm and ImageMagick from pictures the
// tests write (1-bit, planes of 1 bit, 4-bit, 8-bit with its palette, 24-bit
// in planes), and hand-made files for the palettes of old versions.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RasterFixtureTools.h"
#include "pictures/PCXGraphic.h"
#include "platform/LittleEndian.h"

using namespace RasterFixture;

namespace {

// A 128-byte header for an uncompressed picture; the pixels as given.
std::string HandMade(int version, int bits, int planes, int width, int height, int bytesPerLine, int paletteType,
                     const std::string& pixels) {
  // Every field not set below stays 0, so the window's upper left corner (bytes 4 to 7) is 0,0 and
  // the header palette at 16 to 63 is black until a test fills it.
  std::string file(128, '\0');
  auto* p = reinterpret_cast<std::uint8_t*>(file.data());
  p[0] = 10;
  p[1] = static_cast<std::uint8_t>(version);
  // Zero marks the pixels as stored without compression. A test that wants run-length data sets
  // this byte to 1 afterwards.
  p[2] = 0;
  p[3] = static_cast<std::uint8_t>(bits);
  // The format stores the last column and row, not the size: a width of 16 is written as 15. A
  // width of 65535 therefore still fits as 65534.
  WriteLE<std::uint16_t>(p + 8, static_cast<std::uint16_t>(width - 1));
  WriteLE<std::uint16_t>(p + 10, static_cast<std::uint16_t>(height - 1));
  // The two resolutions differ so that a reader which swaps them is caught.
  WriteLE<std::uint16_t>(p + 12, 300);
  WriteLE<std::uint16_t>(p + 14, 150);
  p[65] = static_cast<std::uint8_t>(planes);
  // The length of one line in one plane. It is not derived from the width, so a test can give
  // lines too short for their pixels.
  WriteLE<std::uint16_t>(p + 66, static_cast<std::uint16_t>(bytesPerLine));
  WriteLE<std::uint16_t>(p + 68, static_cast<std::uint16_t>(paletteType));
  return file + pixels;
}

// One run of a converter. Bits and Planes say what layout the tool must have written, Format what
// the reader must make of it.
struct TToolCase {
  const char* Name;
  std::vector<std::uint32_t> Colors;
  const char* Tool;
  std::vector<std::string> Options;
  int Bits;  // per plane
  int Planes;
  TPixelFormat Format;
};

}  // namespace

TEST(PCXGraphic, FilesOfNetpbmAndImageMagickGiveTheSourcePixels) {
  if (const std::string tool = TFixtureMaker::Missing({"ppmtopcx", "convert"}); !tool.empty())
    GTEST_SKIP() << tool << " is missing (netpbm and imagemagick make these fixtures)";
  // The argument of Colors and the options choose the layout: 4 colours fit 2 planes (2² = 4), 7
  // need 3, 13 need 4, and 300 are too many for a palette of 256.
  const std::vector<std::uint32_t> blackAndWhite = {Argb(0, 0, 0), Argb(255, 255, 255)};
  const std::vector<TToolCase> cases = {
      {"1 bit", blackAndWhite, "ppmtopcx", {}, 1, 1, pf1bit},
      {"2 planes of 1 bit", Colors(4), "ppmtopcx", {}, 1, 2, pf4bit},
      {"3 planes of 1 bit", Colors(7), "ppmtopcx", {}, 1, 3, pf4bit},
      {"4 planes of 1 bit", Colors(13), "ppmtopcx", {}, 1, 4, pf4bit},
      {"4 bits packed", Colors(13), "ppmtopcx", {"-packed"}, 4, 1, pf4bit},
      {"2 bits packed", Colors(4), "ppmtopcx", {"-packed"}, 2, 1, pf4bit},
      {"8 bits", Colors(100), "ppmtopcx", {"-8bit"}, 8, 1, pf8bit},
      {"24 bits in planes", Colors(300), "ppmtopcx", {"-24bit"}, 8, 3, pf24bit},
      {"8 bits by ImageMagick", Colors(100), "convert", {"-type", "palette"}, 8, 1, pf8bit},
      {"24 bits by ImageMagick", Colors(300), "convert", {}, 8, 3, pf24bit},
  };
  TFixtureMaker maker;
  for (const TToolCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // A width of 45 is no multiple of 8: a 1-bit row uses five bits of its sixth byte, so a
    // mistake in handling the rest of a row shows.
    const TPixels source = Pattern(45, 21, c.Colors);
    const std::string input = maker.Write(std::string(c.Name) + ".ppm", Pnm(source));
    const std::string file = maker.Made(c.Tool, c.Options, input, std::string(c.Name) + ".pcx");
    // Must come before the two header checks, which read bytes 3 and 65 of the file.
    ASSERT_GT(file.size(), 128u);
    ASSERT_EQ(file[3], c.Bits) << "the tool wrote another layout";
    ASSERT_EQ(file[65], c.Planes) << "the tool wrote another layout";
    auto reader = Loaded<TPCXGraphic>(file);
    // Files of 2 bits, and those of 2 or 3 planes, widen to 4 bits per pixel like the 16-colour
    // ones.
    EXPECT_EQ(reader->GetPixelFormat(), c.Format);
    EXPECT_EQ(reader->ImageProperties().Packing, pkRLE);
    EXPECT_TRUE(SamePixels(ColorsOf(*reader), source));
  }
}

TEST(PCXGraphic, PalettesOfOlderAndShorterFiles) {
  // Sixteen 4-bit pixels 0 to 15 in one row; sixteen 8-bit ones.
  std::string nibbles, bytes;
  // The left pixel is in the high half of the byte: i = 2 gives 0x23, pixels 2 and 3.
  for (int i = 0; i < 16; i += 2) nibbles += static_cast<char>(i << 4 | (i + 1));
  // Indices 3, 19, 35 up to 243, spread over the whole palette, so a table with only its first
  // entries right fails.
  for (int i = 0; i < 16; ++i) bytes += static_cast<char>(i * 16 + 3);
  struct TCase {
    const char* Name;
    std::string File;
    std::vector<TRGBQuad> Expected;  // entry of each pixel's index
  };
  std::vector<TRGBQuad> grey16, grey256;
  // Multiplying by 17 spreads 0 to 15 evenly over 0 to 255, since 15 × 17 = 255.
  for (int i = 0; i < 16; ++i)
    grey16.push_back(TRGBQuad{std::uint8_t(i * 17), std::uint8_t(i * 17), std::uint8_t(i * 17), 0});
  for (int i = 0; i < 256; ++i) grey256.push_back(TRGBQuad{std::uint8_t(i), std::uint8_t(i), std::uint8_t(i), 0});
  std::string withHeaderPalette = HandMade(5, 4, 1, 16, 1, 8, 1, nibbles);
  std::vector<TRGBQuad> headerPalette;
  // The file holds red, green, blue from byte 16 on, while TRGBQuad starts with blue. Each channel
  // has its own formula, so a swap shows: entry 5 is 50, 250, 15 in the file and {15, 250, 50}
  // here.
  for (int i = 0; i < 16; ++i) {
    withHeaderPalette[16 + i * 3] = static_cast<char>(i * 10);
    withHeaderPalette[17 + i * 3] = static_cast<char>(255 - i);
    withHeaderPalette[18 + i * 3] = static_cast<char>(i * 3);
    headerPalette.push_back(TRGBQuad{std::uint8_t(i * 3), std::uint8_t(255 - i), std::uint8_t(i * 10), 0});
  }
  const std::vector<TCase> cases = {
      // Version 3 has no palette of its own: the standard 16 colours, not
      // the (here garbage) header bytes.
      {"version 3",
       [&] {
         // Only the version byte differs from the version 5 case, so the version alone must decide
         // which palette is used.
         std::string f = withHeaderPalette;
         f[1] = 3;
         return f;
       }(),
       DefaultPalette(4)},
      {"version 5 with the header's palette", withHeaderPalette, headerPalette},
      {"grey by palette type", HandMade(5, 4, 1, 16, 1, 8, 2, nibbles), grey16},
      // No marker before the last 768 bytes (the file is shorter than a
      // palette): the bitmap's default palette, or grey by palette type.
      {"8 bits without a palette", HandMade(5, 8, 1, 16, 1, 16, 1, bytes), DefaultPalette(8)},
      {"8 bits grey", HandMade(5, 8, 1, 16, 1, 16, 2, bytes), grey256},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    auto reader = Loaded<TPCXGraphic>(c.File);
    ASSERT_EQ(reader->GetWidth(), 16);
    EXPECT_EQ(reader->ImageProperties().Packing, pkNone);
    EXPECT_EQ(reader->ImageProperties().DpiX, 300);
    EXPECT_EQ(reader->ImageProperties().DpiY, 150);
    // The index is worked out from the test's own pattern: column 2 holds 35 in the 8-bit files
    // and 2 in the 4-bit ones.
    const bool eightBits = reader->BitsPerPixel() == 8;
    for (int x = 0; x < 16; ++x) {
      const std::size_t index = eightBits ? static_cast<std::size_t>(x * 16 + 3) : static_cast<std::size_t>(x);
      const TRGBQuad& e = c.Expected[index];
      EXPECT_EQ(reader->GetPixel(x, 0), RGBToColor(e.rgbRed, e.rgbGreen, e.rgbBlue)) << "pixel " << x;
    }
  }
}

TEST(PCXGraphic, LayoutsItDoesNotReadRaiseAndForeignHeadersStayEmpty) {
  const std::string invalidColors = "Ungültiges Farbformat in PCX Bild.";
  // The pixel data has its full length here and in the next case (4 × 2 and 4 × 4 bytes), so the
  // refusal comes from the layout and not from missing data.
  EXPECT_EQ(LoadError(*NewReader<TPCXGraphic>(), HandMade(5, 8, 2, 4, 1, 4, 1, std::string(8, '\0'))), invalidColors);
  EXPECT_EQ(LoadError(*NewReader<TPCXGraphic>(), HandMade(5, 2, 4, 4, 1, 4, 1, std::string(16, '\0'))), invalidColors);
  // Lines shorter than their pixels.
  EXPECT_EQ(LoadError(*NewReader<TPCXGraphic>(), HandMade(5, 8, 1, 40, 1, 4, 1, std::string(40, '\0'))),
            "Bild konnte nicht geladen werden. Ungültiges oder unerwartetes PCX or SCR Bildformat.");
  std::string foreign = HandMade(5, 8, 1, 4, 1, 4, 1, std::string(4, '\0'));
  // A PCX file starts with 10. Any other first byte raises nothing and leaves the picture empty,
  // unlike a bad layout.
  foreign[0] = 11;
  auto reader = NewReader<TPCXGraphic>();
  EXPECT_EQ(LoadError(*reader, foreign), "");
  EXPECT_TRUE(reader->GetEmpty());

  const std::string good = HandMade(5, 8, 1, 4, 1, 4, 1, std::string(4, '\0'));
  const auto* p = reinterpret_cast<const std::uint8_t*>(good.data());
  EXPECT_TRUE(TPCXGraphic::IsOwnFormat(p, good.size()));
  // A bare header of 128 bytes is not enough; the good file has four pixel bytes more.
  EXPECT_FALSE(TPCXGraphic::IsOwnFormat(p, 128));
  std::string version4 = good;
  version4[1] = 4;
  EXPECT_FALSE(TPCXGraphic::IsOwnFormat(reinterpret_cast<const std::uint8_t*>(version4.data()), version4.size()));
}

TEST(PCXGraphic, CutAndDamagedFilesRaiseOrStayEmpty) {
  if (const std::string tool = TFixtureMaker::Missing({"ppmtopcx"}); !tool.empty())
    GTEST_SKIP() << tool << " is missing (netpbm makes these fixtures)";
  TFixtureMaker maker;
  // Files whose last byte is pixel data (an 8-bit file cut into its palette
  // is a file without a palette and still a picture).
  for (const auto& [name, colors, options] :
       {std::tuple<const char*, int, std::vector<std::string>>{"24 bits", 300, {"-24bit"}},
        std::tuple<const char*, int, std::vector<std::string>>{"4 planes", 13, {}}}) {
    SCOPED_TRACE(name);
    const std::string input = maker.Write(std::string(name) + ".ppm", Pnm(Pattern(33, 17, Colors(colors))));
    // The options are copied because the input path has to follow them on the command line.
    std::vector<std::string> args = options;
    args.push_back(input);
    ExpectDamagedCopiesRefused<TPCXGraphic>(maker.Netpbm("ppmtopcx", args), 128, true);
  }
  // A size far beyond the data is refused before anything is allocated.
  std::string huge = HandMade(5, 8, 3, 65535, 4000, 65535, 1, "\xFF\x01");
  // With run-length packing on, the two data bytes are one run of 63 bytes, against 65535 × 3 ×
  // 4000 = 786,420,000 that the header asks for.
  huge[2] = 1;
  EXPECT_EQ(LoadError(*NewReader<TPCXGraphic>(), huge), "Stream Lesefehler in PCX Datei.");
}
