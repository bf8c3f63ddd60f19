// The SGI reader: files made by netpbm and ImageMagick from pictures the
// tests write (run-length and plain, 8 and 16 bits, grey, RGB, RGBA), and
// hand-made files for channel counts no tool writes.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RasterFixtureTools.h"
#include "pictures/SGIGraphic.h"

using namespace RasterFixture;

namespace {

// A PPM or PGM of 16-bit samples (maximum 65535), each colour channel c
// written as c × 257 + the pixel's position mod 200, so that the low byte
// matters.
std::string Pnm16(const TPixels& pixels, bool grey) {
  // A maximum above 255 makes each sample two bytes, high byte first, which is the order written
  // below.
  std::string file = std::string(grey ? "P5\n" : "P6\n") + std::to_string(pixels.Width) + " " +
                     std::to_string(pixels.Height) + "\n65535\n";
  for (std::size_t i = 0; i < pixels.Colors.size(); ++i)
    for (int shift : grey ? std::vector<int>{16} : std::vector<int>{16, 8, 0}) {
      // Colour 100 at position 150 gives 25700 + 150 = 25850, bytes 0x64 and 0xFA. The cap is
      // needed for 255, where 255 × 257 is already 65535.
      const int value = std::min(Channel(pixels.Colors[i], shift) * 257 + static_cast<int>(i % 200), 65535);
      file += static_cast<char>(value >> 8);
      file += static_cast<char>(value & 0xFF);
    }
  return file;
}

// What the 16-bit samples of Pnm16 become: the colour manager's 16-to-8 rule.
TPixels Reduced16(const TPixels& pixels) {
  TPixels result = pixels;
  for (std::size_t i = 0; i < pixels.Colors.size(); ++i) {
    int channels[3];
    for (int k = 0; k < 3; ++k) {
      const int value = std::min(Channel(pixels.Colors[i], 16 - 8 * k) * 257 + static_cast<int>(i % 200), 65535);
      // Multiplies before the truncating division; 65535 × 255 still fits an int. The 25850 of the
      // example above becomes 100, where rounding would give 101. As the added position stays
      // below 257, the result is the source colour again.
      channels[k] = value * 255 / 65535;
    }
    result.Colors[i] = Argb(channels[0], channels[1], channels[2]);
  }
  return result;
}

std::string PamWithAlpha(const TPixels& pixels) {
  // The header must end with the ENDHDR line, as the samples begin right after it. Colours hold
  // alpha in their top byte, while the file wants it last, hence the shift order 16, 8, 0, 24.
  std::string file = "P7\nWIDTH " + std::to_string(pixels.Width) + "\nHEIGHT " + std::to_string(pixels.Height) +
                     "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
  for (std::uint32_t c : pixels.Colors)
    for (int shift : {16, 8, 0, 24}) file += static_cast<char>(Channel(c, shift));
  return file;
}

// A plain (uncompressed) file of 8-bit channels, each a plane of rows from
// the bottom.
std::string HandMade(int width, int height, const std::vector<std::vector<std::uint8_t>>& channels) {
  // The header takes 512 bytes whatever it holds; fields not set below stay zero.
  std::string file(512, '\0');
  // SGI numbers are stored high byte first, so 474 (0x01DA) becomes the bytes 0x01 and 0xDA.
  auto put16 = [&](int at, int value) {
    file[at] = static_cast<char>(value >> 8);
    file[at + 1] = static_cast<char>(value);
  };
  put16(0, 474);
  file[2] = 0;  // plain
  file[3] = 1;  // one byte a sample
  // Three dimensions: width, height and channels.
  put16(4, 3);
  put16(6, width);
  put16(8, height);
  put16(10, static_cast<int>(channels.size()));
  // The planes follow one another without padding. Each should hold width × height bytes; the
  // sizes are not checked here.
  for (const auto& channel : channels) file.append(channel.begin(), channel.end());
  return file;
}

struct TToolCase {
  const char* Name;
  bool Grey;
  bool Alpha;
  // Chooses 16-bit input, the expected SampleBits and the reduced comparison picture together.
  bool Sixteen;
  const char* Tool;
  std::vector<std::string> Options;
  // The bitmap format the reader must choose. Files with 16-bit samples also end up with 8 bits a
  // channel.
  TPixelFormat Format;
  TPackingKind Packing;
};

}  // namespace

TEST(SGIGraphic, FilesOfNetpbmAndImageMagickGiveTheSourcePixels) {
  if (const std::string tool = TFixtureMaker::Missing({"pnmtosgi", "convert"}); !tool.empty())
    GTEST_SKIP() << tool << " is missing (netpbm and imagemagick make these fixtures)";
  // Without an option pnmtosgi packs by run length, and "-verbatim" makes it write plain rows.
  // Packing is compared as well, so a tool that ignored its option would not pass unnoticed.
  const std::vector<TToolCase> cases = {
      {"RGB run-length", false, false, false, "pnmtosgi", {}, pf24bit, pkRLE},
      {"RGB plain", false, false, false, "pnmtosgi", {"-verbatim"}, pf24bit, pkNone},
      {"grey run-length", true, false, false, "pnmtosgi", {}, pf8bit, pkRLE},
      {"grey plain", true, false, false, "pnmtosgi", {"-verbatim"}, pf8bit, pkNone},
      {"16-bit RGB run-length", false, false, true, "pnmtosgi", {}, pf24bit, pkRLE},
      {"16-bit grey plain", true, false, true, "pnmtosgi", {"-verbatim"}, pf8bit, pkNone},
      {"RGB run-length by ImageMagick", false, false, false, "convert", {"-compress", "RLE"}, pf24bit, pkRLE},
      {"RGBA by ImageMagick", false, true, false, "convert", {"-compress", "RLE"}, pf32bit, pkRLE},
      {"16-bit RGB by ImageMagick", false, false, true, "convert", {"-depth", "16"}, pf24bit, pkNone},
  };
  TFixtureMaker maker;
  for (const TToolCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Colors searches until it has enough distinct values. There are only 256 greys, so a count
    // above that would never end; 250 leaves room.
    TPixels source = Pattern(41, 19, Colors(250, c.Grey));
    // Pattern makes every pixel opaque, so alpha is put in afterwards. Steps of 5 modulo 256 run
    // through all 256 values, and the 779 pixels are enough to include each of them.
    if (c.Alpha)
      for (std::size_t i = 0; i < source.Colors.size(); ++i)
        source.Colors[i] = (source.Colors[i] & 0xFFFFFF) | std::uint32_t((i * 5) % 256) << 24;
    const std::string bytes = c.Alpha ? PamWithAlpha(source) : c.Sixteen ? Pnm16(source, c.Grey) : Pnm(source, c.Grey);
    const std::string input = maker.Write(std::string(c.Name) + (c.Alpha ? ".pam" : c.Grey ? ".pgm" : ".ppm"), bytes);
    const std::string file = maker.Made(c.Tool, c.Options, input, std::string(c.Name) + ".sgi");
    // The maker reports a failed tool with EXPECT only and goes on. An empty result stops the
    // whole test here, before the reader is given nothing to read.
    ASSERT_FALSE(file.empty());
    auto reader = Loaded<TSGIGraphic>(file);
    EXPECT_EQ(reader->GetPixelFormat(), c.Format);
    EXPECT_EQ(reader->ImageProperties().Packing, c.Packing);
    // The properties tell the depth of the file, not that of the bitmap, which is 8 bits a channel
    // in both cases.
    EXPECT_EQ(reader->ImageProperties().SampleBits, c.Sixteen ? 16 : 8);
    EXPECT_TRUE(SamePixels(ColorsOf(*reader), c.Sixteen ? Reduced16(source) : source));
  }
}

TEST(SGIGraphic, OtherChannelCountsShowTheFirstChannelInGrey) {
  // Grey with alpha, and five channels: only the first one counts. Rows
  // are stored from the bottom.
  const std::vector<std::uint8_t> first = {10, 20, 30, 40, 50, 60};  // bottom row 10 20 30
  // Values of 255 and 0 would visibly change the greys if another channel were mixed in or taken
  // for alpha.
  const std::vector<std::uint8_t> other = {255, 255, 255, 0, 0, 0};
  // One count below and one above the three and four channels that give RGB and RGBA.
  for (int count : {2, 5}) {
    SCOPED_TRACE(count);
    std::vector<std::vector<std::uint8_t>> channels = {first};
    for (int i = 1; i < count; ++i) channels.push_back(other);
    auto reader = Loaded<TSGIGraphic>(HandMade(3, 2, channels));
    EXPECT_EQ(reader->GetPixelFormat(), pf8bit);
    EXPECT_EQ(reader->ImageProperties().Scheme, ssIndexed);
    const TPixels colors = ColorsOf(*reader);
    // The first stored byte, 10, belongs at the bottom left, and the last, 60, at the top right. A
    // reader that did not turn the rows round would swap them.
    EXPECT_EQ(colors.At(0, 1), Argb(10, 10, 10));
    EXPECT_EQ(colors.At(2, 0), Argb(60, 60, 60));
  }
}

TEST(SGIGraphic, TheFormatIsKnownByItsHeader) {
  std::string file = HandMade(1, 1, {{7}, {8}, {9}});
  const auto bytes = [](const std::string& s) { return reinterpret_cast<const std::uint8_t*>(s.data()); };
  EXPECT_TRUE(TSGIGraphic::IsOwnFormat(bytes(file), file.size()));
  // The header alone, without a byte of picture data, is not enough to be recognised.
  EXPECT_FALSE(TSGIGraphic::IsOwnFormat(bytes(file), 512));
  std::string threeBytes = file, fourDimensions = file;
  // Byte 3 is the sample size, where one and two are read, and byte 5 the low byte of the
  // dimension count.
  threeBytes[3] = 3;
  fourDimensions[5] = 4;
  EXPECT_FALSE(TSGIGraphic::IsOwnFormat(bytes(threeBytes), threeBytes.size()));
  EXPECT_FALSE(TSGIGraphic::IsOwnFormat(bytes(fourDimensions), fourDimensions.size()));

  // Messages are compared byte for byte, umlauts included, so this file and the reader must use
  // the same encoding.
  const std::string notSGI =
      "Bild konnte nicht geladen werden. Ungültiges oder unerwartetes sgi, bw or rgb(a) Bildformat.";
  std::string badMagic = file;
  // Clears the low byte of the magic number, turning 0x01DA into 0x0100.
  badMagic[1] = 0;
  EXPECT_EQ(LoadError(*NewReader<TSGIGraphic>(), badMagic), notSGI);
  std::string noChannels = file;
  noChannels[11] = 0;
  EXPECT_EQ(LoadError(*NewReader<TSGIGraphic>(), noChannels), notSGI);
  // A wrong sample size has a message of its own, unlike a bad magic number or a channel count of
  // zero.
  EXPECT_EQ(LoadError(*NewReader<TSGIGraphic>(), threeBytes), "Ungültiges Farbformat in SGI Bild.");
}

TEST(SGIGraphic, CutAndDamagedFilesRaise) {
  if (const std::string tool = TFixtureMaker::Missing({"pnmtosgi"}); !tool.empty())
    GTEST_SKIP() << tool << " is missing (netpbm makes these fixtures)";
  TFixtureMaker maker;
  const TPixels source = Pattern(30, 20, Colors(200));
  const std::string input = maker.Write("source.ppm", Pnm(source));
  // Both packings are damaged because a run-length file has row tables and packets to follow,
  // while a plain one has only rows at fixed places.
  for (bool packed : {true, false}) {
    SCOPED_TRACE(packed ? "run-length" : "plain");
    const std::string file = maker.Netpbm(
        "pnmtosgi", packed ? std::vector<std::string>{input} : std::vector<std::string>{"-verbatim", input});
    // 512 is the header's length, so some cuts fall inside it, at its end and just past it. With
    // false, an empty bitmap does not count as a refusal: every cut must raise.
    ExpectDamagedCopiesRefused<TSGIGraphic>(file, 512, false);
  }
  // Row tables far beyond the data are refused before they are made.
  std::string huge = HandMade(1, 1, {{7}, {8}, {9}});
  // Byte 2 marks the file as run-length. A height of 0xFFFF and 0x7F7F channels give 65535 × 32639
  // = 2138996865 rows, which still fits a signed 32-bit number. Their tables of four-byte entries
  // would take many gigabytes, though the file has 515 bytes.
  huge[2] = 1;
  huge[8] = huge[9] = '\xFF';
  huge[10] = huge[11] = '\x7F';
  EXPECT_EQ(LoadError(*NewReader<TSGIGraphic>(), huge), "Stream Lesefehler in SGI Datei.");
}
