// The portable bitmap reader: plain and raw files made by Netpbm's tools
// from pictures the tests write, hand-made headers for the edge cases, and
// cut or damaged copies.

#include "pictures/PPMGraphic.h"

#include "RasterFixtureTools.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace RasterFixture;

namespace {

const std::string kNotPortable =
    "Bild konnte nicht geladen werden. Ungültiges oder unerwartetes PBM, PGM or PPM Bildformat.";
const std::string kPpmReadError = "Stream Lesefehler in PPM Datei.";

enum class TKind { Bitmap, Grey, Color };

// A source picture: its raw file and the colours it shows.
struct TSource {
  std::string Raw;
  std::vector<std::uint32_t> Colors;
  std::vector<std::uint8_t> Samples;  // one per pixel (bitmap: 1 for black), or three
  int Width = 0;
  int Height = 0;
};

TSource MakeSource(TKind kind, int width, int height) {
  TSource source;
  source.Width = width;
  source.Height = height;
  const std::string size = std::to_string(width) + " " + std::to_string(height) + "\n";
  source.Raw = kind == TKind::Bitmap ? "P4\n" + size
               : kind == TKind::Grey  ? "P5\n" + size + "255\n"
                                      : "P6\n" + size + "255\n";
  for (int y = 0; y < height; ++y) {
    std::string bits(static_cast<std::size_t>((width + 7) / 8), '\0');
    for (int x = 0; x < width; ++x) {
      const int v = (x * 73 + y * 151 + x * y * 11) % 256;
      switch (kind) {
        case TKind::Bitmap: {
          const bool black = (x + 2 * y) % 3 == 0 || x == y;
          source.Samples.push_back(black);
          if (black) bits[static_cast<std::size_t>(x / 8)] |= static_cast<char>(0x80 >> (x % 8));
          source.Colors.push_back(black ? 0 : 0xFFFFFF);
          break;
        }
        case TKind::Grey:
          source.Samples.push_back(static_cast<std::uint8_t>(v));
          source.Raw += static_cast<char>(v);
          source.Colors.push_back(Rgb(v, v, v));
          break;
        case TKind::Color: {
          const int g = (x * y + 7) % 256, b = (255 - x * 5 + y * 9) & 255;
          for (int c : {v, g, b}) {
            source.Samples.push_back(static_cast<std::uint8_t>(c));
            source.Raw += static_cast<char>(c);
          }
          source.Colors.push_back(Rgb(v, g, b));
          break;
        }
      }
    }
    if (kind == TKind::Bitmap) source.Raw += bits;
  }
  return source;
}

// A Netpbm tool run over a file in the folder; false with the reason when
// the tool is missing.
bool Tool(const TTempFolder& folder, const std::string& tool, std::vector<std::string> args,
          const std::string& input, std::string& output, std::string& why) {
  args.push_back(folder.Write("input.pnm", input));
  return RunTool(tool, args, output, why);
}

std::vector<std::uint32_t> LoadColors(const std::string& file) {
  auto reader = NewReader<TPPMGraphic>();
  Load(*reader, file);
  return RgbColorsOf(*reader);
}

// The lengths at which a cut copy must be refused: every one for raw files;
// for plain files every one before the last number (a cut inside it leaves a
// shorter number, which no reader can tell from the real one).
std::size_t RefusedCutsBelow(const std::string& file, bool plain) {
  if (!plain) return file.size();
  const std::size_t end = file.find_last_not_of(" \t\r\n");
  return file.find_last_of(" \t\r\n", end);
}

TEST(PPMGraphic, IsOwnFormatWantsPAndADigitOneToSix) {
  struct {
    std::string Bytes;
    bool Own;
  } const cases[] = {
      {"P1 2 2 0101    ", true},  {"P6\n1 1\n255\n...", true}, {"P7 2 2 0101    ", false},
      {"P0 2 2 0101    ", false}, {"p6\n1 1\n255\n...", false}, {"P6\n1 1\n255", false},  // 10 bytes: too short
  };
  for (const auto& c : cases) {
    const auto copy = ExactCopy(c.Bytes);
    EXPECT_EQ(TPPMGraphic::IsOwnFormat(copy.get(), c.Bytes.size()), c.Own) << c.Bytes;
  }
}

TEST(PPMGraphic, ReadInfoGivesKindAndSize) {
  struct {
    std::string Header;
    TSampleScheme Scheme;
    int Bits, Samples;
  } const cases[] = {
      {"P1\n# c\n17 3\n", ssIndexed, 1, 1}, {"P4 17 3\n", ssIndexed, 1, 1}, {"P2 17 3 65535\n", ssIndexed, 8, 1},
      {"P5 17 3 255\n", ssIndexed, 8, 1},   {"P3 17 3 15\n", ssRGB, 8, 3},   {"P6 17 3 255\n", ssRGB, 8, 3},
  };
  for (const auto& c : cases) {
    auto reader = NewReader<TPPMGraphic>();
    ASSERT_TRUE(ReadInfo(*reader, c.Header)) << c.Header;
    const TImageProperties& info = reader->ImageProperties();
    EXPECT_EQ(info.Width, 17) << c.Header;
    EXPECT_EQ(info.Height, 3) << c.Header;
    EXPECT_EQ(info.Scheme, c.Scheme) << c.Header;
    EXPECT_EQ(info.SampleBits, c.Bits) << c.Header;
    EXPECT_EQ(info.SampleCount, c.Samples) << c.Header;
    EXPECT_EQ(info.PixelBits, c.Bits * c.Samples) << c.Header;
    EXPECT_EQ(info.Packing, pkNone) << c.Header;
  }
  auto reader = NewReader<TPPMGraphic>();
  EXPECT_FALSE(ReadInfo(*reader, "GIF89a......"));
}

// Netpbm writes plain bitmaps without blanks between the pixels, wraps
// plain lines at 70 characters, and writes raw files again from plain ones.
TEST(PPMGraphic, FilesFromNetpbmShowTheSourcePixels) {
  TTempFolder folder;
  for (TKind kind : {TKind::Bitmap, TKind::Grey, TKind::Color}) {
    const TSource source = MakeSource(kind, 37, 6);
    SCOPED_TRACE(source.Raw.substr(0, 2));
    std::string plain, raw, why;
    if (!Tool(folder, "pnmtoplainpnm", {}, source.Raw, plain, why) ||
        !Tool(folder, "pamtopnm", {}, plain, raw, why))
      GTEST_SKIP() << why;
    EXPECT_EQ(plain.substr(0, 2), kind == TKind::Bitmap ? "P1" : kind == TKind::Grey ? "P2" : "P3");
    EXPECT_EQ(LoadColors(plain), source.Colors);
    EXPECT_EQ(LoadColors(raw), source.Colors);
    EXPECT_EQ(LoadColors(source.Raw), source.Colors);
  }
}

TEST(PPMGraphic, PlainBitmapTakesTheLowestBitOfSeparatedNumbers) {
  auto reader = NewReader<TPPMGraphic>();
  Load(*reader, "P1\n# two rows\n10 2\n1 0 0 0 0 0 0 0 1 3\n0000000000\n");
  EXPECT_EQ(reader->GetPixelFormat(), pf1bit);
  ASSERT_EQ(reader->GetPalette().size(), 2u);
  EXPECT_EQ(reader->GetPalette()[0], (TRGBQuad{255, 255, 255, 0}));  // white first
  EXPECT_EQ(reader->ScanLine(0)[0], 0x80);
  EXPECT_EQ(reader->ScanLine(0)[1], 0xC0);  // partial last byte, left-aligned
  EXPECT_EQ(reader->ScanLine(1)[0], 0);
}

// A maximum of 15: the plain grey map keeps its values (dark greys), the raw
// pixel map is scaled to full brightness.
TEST(PPMGraphic, MaximumFifteen) {
  TTempFolder folder;
  for (TKind kind : {TKind::Grey, TKind::Color}) {
    const TSource source = MakeSource(kind, 11, 4);
    std::string reduced, plain, why;
    if (!Tool(folder, "pamdepth", {"15"}, source.Raw, reduced, why) ||
        !Tool(folder, "pnmtoplainpnm", {}, reduced, plain, why))
      GTEST_SKIP() << why;
    // pamdepth rounds each sample to the nearest of the 16 levels.
    std::vector<std::uint32_t> dark, bright;
    const std::size_t step = kind == TKind::Grey ? 1 : 3;
    for (std::size_t i = 0; i < source.Samples.size(); i += step) {
      int level[3];
      for (std::size_t c = 0; c < 3; ++c) level[c] = (source.Samples[i + (step == 1 ? 0 : c)] * 15 + 127) / 255;
      dark.push_back(Rgb(level[0], level[1], level[2]));
      bright.push_back(Rgb(level[0] * 17, level[1] * 17, level[2] * 17));
    }
    if (kind == TKind::Grey) {
      EXPECT_EQ(LoadColors(plain), dark);  // P2
      EXPECT_EQ(LoadColors(reduced), dark);  // P5
    } else {
      EXPECT_EQ(LoadColors(plain), dark);  // P3
      EXPECT_EQ(LoadColors(reduced), bright);  // P6
    }
  }
}

TEST(PPMGraphic, RawScalingRoundsHalvesToEven) {
  // Maximum 2: 1 × 255 / 2 = 127.5 → 128; maximum 10: 3 × 25.5 = 76.5 → 76, 1 × 25.5 = 25.5 → 26.
  EXPECT_EQ(LoadColors(std::string("P6 1 1 2\n") + '\1' + '\0' + '\2'), std::vector<std::uint32_t>{Rgb(128, 0, 255)});
  EXPECT_EQ(LoadColors(std::string("P6 1 1 10\n") + '\3' + '\1' + '\x0B'),
            std::vector<std::uint32_t>{Rgb(76, 26, 255)});  // above the maximum: white
}

TEST(PPMGraphic, CommentsAndLineEnds) {
  const std::string files[] = {
      "P2\r\n# made by hand\r\n3 1\r\n255\r\n1 2 3\r\n",
      "P2#comment right after the kind\r3#\r1 255 1\t2\n3",
      "P2 3 1 255 1,2;3",
  };
  for (const std::string& file : files)
    EXPECT_EQ(LoadColors(file), (std::vector<std::uint32_t>{Rgb(1, 1, 1), Rgb(2, 2, 2), Rgb(3, 3, 3)})) << file;
}

TEST(PPMGraphic, PlainValuesAboveAByteStayWhite) {
  EXPECT_EQ(LoadColors("P2 2 1 65535 300 65535\n"), (std::vector<std::uint32_t>{0xFFFFFF, 0xFFFFFF}));
  EXPECT_EQ(LoadColors("P3 1 1 1000 999 256 7\n"), std::vector<std::uint32_t>{Rgb(255, 255, 7)});
}

TEST(PPMGraphic, RefusedHeaders) {
  struct {
    std::string File;
    std::string Message;
  } const cases[] = {
      {"P7 1 1 255\n...", kNotPortable},
      {"Q6 1 1 255\n...", kNotPortable},
      {"P6 1 1 0\n...", kNotPortable},                          // nothing to scale by
      {"P6 1 1 65535\n......", kNotPortable},                   // two bytes per sample
      {"P5 1 1 256\n..", kNotPortable},                         // the same for grey
      {"P5 0 1 255\n", kNotPortable},                           // no pixels
      {"P4 65536 1\n", kNotPortable},                           // beyond the picture limits
      {"P5 40000 40000 255\n", kNotPortable},
      {"P5 99999999999999999999 1 255\n", kNotPortable},
      {"P6 1 ", kPpmReadError},
      {"P", kNotPortable},
  };
  for (const auto& c : cases) {
    auto reader = NewReader<TPPMGraphic>();
    EXPECT_EQ(LoadError(*reader, c.File), c.Message) << c.File;
    EXPECT_TRUE(reader->GetEmpty()) << c.File;
  }
}

TEST(PPMGraphic, CutCopiesAreRefused) {
  TTempFolder folder;
  std::vector<std::pair<std::string, bool>> fixtures;  // file, plain
  for (TKind kind : {TKind::Bitmap, TKind::Grey, TKind::Color}) {
    const TSource source = MakeSource(kind, 13, 3);
    fixtures.emplace_back(source.Raw, false);
    std::string plain, why;
    if (Tool(folder, "pnmtoplainpnm", {}, source.Raw, plain, why)) fixtures.emplace_back(plain, true);
  }
  for (const auto& [file, plain] : fixtures) {
    const std::size_t below = RefusedCutsBelow(file, plain);
    for (std::size_t length = 0; length < below; ++length) {
      auto reader = NewReader<TPPMGraphic>();
      EXPECT_NE(LoadError(*reader, file.substr(0, length)), "") << file.substr(0, 2) << " cut to " << length;
    }
  }
}

TEST(PPMGraphic, DamagedHeadersNeverCrash) {
  const TSource source = MakeSource(TKind::Color, 5, 4);
  for (std::size_t at = 0; at < 16; ++at)
    for (int value : {0, int('9'), int('#'), 0xFF}) {
      std::string file = source.Raw;
      file[at] = static_cast<char>(value);
      auto reader = NewReader<TPPMGraphic>();
      LoadError(*reader, file);
    }
}

}  // namespace
