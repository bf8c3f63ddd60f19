// The Targa reader and writer: files made by netpbm and ImageMagick from
// pictures the tests write, hand-made files for the header's details, and
// bitmaps of every depth saved, read back by us and by ImageMagick.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RasterFixtureTools.h"
#include "framework/vcl/MemoryStream.h"
#include "pictures/TargaGraphic.h"
#include "platform/LittleEndian.h"

using namespace RasterFixture;

namespace {

// A PAM with alpha, for pamtotga's 32-bit files.
std::string PamWithAlpha(const TPixels& pixels) {
  // Builds the whole PAM in memory: a text header ended by ENDHDR and a line break, then four raw
  // bytes a pixel without padding, so DEPTH 4 and MAXVAL 255 must stay in step with the loop
  // below.
  std::string file = "P7\nWIDTH " + std::to_string(pixels.Width) + "\nHEIGHT " + std::to_string(pixels.Height) +
                     "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
  // The colours are held as 0xAARRGGBB, while the PAM wants red, green, blue, alpha; shifts 16, 8,
  // 0 and 24 give that order, so 0x80FF0000 is written as FF 00 00 80.
  for (std::uint32_t c : pixels.Colors)
    for (int shift : {16, 8, 0, 24}) file += static_cast<char>(Channel(c, shift));
  return file;
}

// An 18-byte header and the pixels as given (no colour map, no identifier).
std::string HandMade(int type, int depth, int width, int height, int descriptor, const std::string& pixels) {
  // The zero bytes already say that there is no identifier and no colour map, so only the type,
  // size, depth and descriptor are filled in. Tests for other header details change single bytes
  // afterwards.
  std::string file(18, '\0');
  file[2] = static_cast<char>(type);
  // Width and height are 16-bit little-endian fields at offsets 12 and 14. The cast keeps the low
  // 16 bits only, so 65535 is the largest size that can be asked for.
  WriteLE<std::uint16_t>(reinterpret_cast<std::uint8_t*>(file.data()) + 12, static_cast<std::uint16_t>(width));
  WriteLE<std::uint16_t>(reinterpret_cast<std::uint8_t*>(file.data()) + 14, static_cast<std::uint16_t>(height));
  file[16] = static_cast<char>(depth);
  file[17] = static_cast<char>(descriptor);
  return file + pixels;
}

std::string Saved(TTargaGraphic& graphic) {
  // Goes through SaveToStream into memory and copies the bytes out before the stream is freed on
  // return. A graphic that writes nothing gives an empty string.
  std::unique_ptr<TMemoryStream> stream(NewObject<TMemoryStream>());
  graphic.SaveToStream(stream.get());
  return std::string(static_cast<const char*>(stream->Memory()), static_cast<std::size_t>(stream->GetSize()));
}

struct TTargaToolCase {
  const char* Name;
  int Colors;  // of the source picture
  bool Grey;   // a grey source
  bool Alpha;  // a source with alpha, through a PAM
  const char* Tool;
  std::vector<std::string> Options;
  TPixelFormat Format;
  TPackingKind Packing;
};

}  // namespace

TEST(TargaGraphic, FilesOfNetpbmAndImageMagickGiveTheSourcePixels) {
  // Missing names a tool that is not installed, or nothing when both are there; without them there
  // are no fixtures to read, so the test is skipped rather than failed.
  if (const std::string tool = TFixtureMaker::Missing({"pamtotga", "convert"}); !tool.empty())
    GTEST_SKIP() << tool << " is missing (netpbm and imagemagick make these fixtures)";
  // 40 colours and 60 greys fit a map of 256 entries, 300 colours do not. The 37 x 23 picture has
  // 851 pixels, room enough for 300 different colours.
  const std::vector<TTargaToolCase> cases = {
      {"24 bits run-length, from the bottom", 300, false, false, "pamtotga", {"-rgb"}, pf24bit, pkRLE},
      {"24 bits plain, from the bottom", 300, false, false, "pamtotga", {"-rgb", "-norle"}, pf24bit, pkNone},
      {"colour map run-length", 40, false, false, "pamtotga", {"-cmap"}, pf8bit, pkRLE},
      {"colour map plain", 40, false, false, "pamtotga", {"-cmap", "-norle"}, pf8bit, pkNone},
      {"grey run-length", 60, true, false, "pamtotga", {"-mono"}, pf8bit, pkRLE},
      {"32 bits with alpha", 300, false, true, "pamtotga", {}, pf32bit, pkRLE},
      {"24 bits plain, from the top", 300, false, false, "convert", {"-orient", "top-left"}, pf24bit, pkNone},
      {"24 bits run-length, from the top",
       300,
       false,
       false,
       "convert",
       {"-orient", "top-left", "-compress", "RLE"},
       pf24bit,
       pkRLE},
  };
  TFixtureMaker maker;
  for (const TTargaToolCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TPixels source = Pattern(37, 23, Colors(c.Colors, c.Grey));
    // Gives neighbouring pixels different alpha values. As 7 and 256 have no common factor, the
    // 851 pixels run through all 256 values: pixel 36 gets 252, pixel 37 gets 259 - 256 = 3. The
    // low 24 bits keep the colour.
    if (c.Alpha)
      for (std::size_t i = 0; i < source.Colors.size(); ++i)
        source.Colors[i] = (source.Colors[i] & 0xFFFFFF) | std::uint32_t((i * 7) % 256) << 24;
    // The source format follows the case: PAM for alpha, PGM for grey and PPM for colour.
    const std::string input = maker.Write(std::string(c.Name) + (c.Alpha  ? ".pam"
                                                                 : c.Grey ? ".pgm"
                                                                          : ".ppm"),
                                          c.Alpha ? PamWithAlpha(source) : Pnm(source, c.Grey));
    const std::string file = maker.Made(c.Tool, c.Options, input, std::string(c.Name) + ".tga");
    // An empty result means the tool made no file; stopping here keeps that from looking like a
    // fault of the reader.
    ASSERT_FALSE(file.empty());
    auto reader = Loaded<TTargaGraphic>(file);
    EXPECT_EQ(reader->GetPixelFormat(), c.Format);
    EXPECT_EQ(reader->ImageProperties().Packing, c.Packing);
    EXPECT_TRUE(SamePixels(ColorsOf(*reader), source));
  }
}

TEST(TargaGraphic, DescriptorBit5TurnsTheRowsUpsideDown) {
  // Two rows of two 24-bit pixels: red, green over blue, white.
  const std::string rows = std::string("\0\0\xFF\0\xFF\0", 6) + std::string("\xFF\0\0\xFF\xFF\xFF", 6);
  // Both files hold the same bytes and differ only in bit 5 of the descriptor (0x20). Pixels are
  // stored blue first, so 00 00 FF is red: it belongs at the top left with the bit set and at the
  // bottom left without it.
  const TPixels fromTop = ColorsOf(*Loaded<TTargaGraphic>(HandMade(2, 24, 2, 2, 0x20, rows)));
  const TPixels fromBottom = ColorsOf(*Loaded<TTargaGraphic>(HandMade(2, 24, 2, 2, 0x00, rows)));
  EXPECT_EQ(fromTop.At(0, 0), Argb(255, 0, 0));
  EXPECT_EQ(fromTop.At(1, 1), Argb(255, 255, 255));
  EXPECT_TRUE(SamePixels(fromBottom, FlippedVertically(fromTop)));
}

TEST(TargaGraphic, SixteenBitFilesBecomeFifteenBitBitmaps) {
  // Red, green, blue, and red with the attribute bit set, five bits a colour.
  std::string pixels;
  // Each word has red in bits 10 to 14, green in 5 to 9 and blue in 0 to 4, and is written low
  // byte first: 0x7C00 becomes 00 7C. 0xFC00 is the same red with bit 15 set.
  for (std::uint16_t word : {0x7C00, 0x03E0, 0x001F, 0xFC00}) {
    pixels += static_cast<char>(word & 0xFF);
    pixels += static_cast<char>(word >> 8);
  }
  auto reader = Loaded<TTargaGraphic>(HandMade(2, 16, 4, 1, 0x20, pixels));
  EXPECT_EQ(reader->GetPixelFormat(), pf15bit);
  EXPECT_EQ(reader->ImageProperties().SampleBits, 5);
  const TPixels colors = ColorsOf(*reader);
  // Pixel 3 must have the colour of pixel 0, which shows that bit 15 does not leak into red. Alpha
  // is masked out of the comparison.
  for (int x : {0, 3}) EXPECT_EQ(colors.At(x, 0) & 0xFFFFFF, colors.At(0, 0) & 0xFFFFFF);
  // A full five-bit value of 31 may widen to 248 by shifting or to 255 by scaling; the lower bound
  // of 0xF8 accepts both.
  EXPECT_GE(Channel(colors.At(0, 0), 16), 0xF8);
  EXPECT_EQ(colors.At(0, 0) & 0xFFFF, 0u);
  EXPECT_GE(Channel(colors.At(1, 0), 8), 0xF8);
  EXPECT_GE(Channel(colors.At(2, 0), 0), 0xF8);
}

TEST(TargaGraphic, AColourMapOf15BitsIsWidenedAndItsFirstIndexIgnored) {
  std::string file(18, '\0');
  file[1] = 1;  // colour map
  file[2] = 1;  // colour-mapped
  file[3] = 5;  // first entry index, which the pixels do not count from
  file[5] = 2;  // two entries
  file[7] = 15;
  file[12] = 2;
  file[14] = 1;
  file[16] = 8;
  file[17] = 0x20;
  file += std::string("\x1F\x00\x00\x7C", 4);  // blue, red
  file += std::string("\x01\x00", 2);
  // The pixels are the indices 1 and 0. They count from the start of the stored entries, so index
  // 1 is 0x7C00 (red) although the header names 5 as the first index; 31 * 8 gives 248.
  const TPixels colors = ColorsOf(*Loaded<TTargaGraphic>(file));
  EXPECT_EQ(colors.At(0, 0), Argb(248, 0, 0));
  EXPECT_EQ(colors.At(1, 0), Argb(0, 0, 248));
}

TEST(TargaGraphic, BitmapsOfEveryDepthSurviveSavingAndImageMagickReadsThemUpright) {
  struct TCase {
    TPixelFormat Format;
    int Depth;  // written
    int ImageType;
  };
  // Only the comparison with ImageMagick depends on the tool; saving and loading back are tested
  // without it too.
  const bool withConvert = TFixtureMaker::Missing({"convert"}).empty();
  TFixtureMaker maker;
  const TPixels source = Pattern(29, 17, Colors(200));
  // The 1-bit and 4-bit bitmaps are expected as 8-bit colour-mapped files (type 9), the 15-bit and
  // 16-bit ones as 16-bit files (type 10).
  for (const TCase& c : {TCase{pf24bit, 24, 10}, TCase{pf32bit, 32, 10}, TCase{pf8bit, 8, 9}, TCase{pf4bit, 8, 9},
                         TCase{pf1bit, 8, 9}, TCase{pf15bit, 16, 10}, TCase{pf16bit, 16, 10}}) {
    SCOPED_TRACE(BitsPerPixelOf(c.Format));
    auto graphic = NewReader<TTargaGraphic>();
    graphic->SetPixelFormat(c.Format);
    graphic->SetSize(source.Width, source.Height);
    for (int y = 0; y < source.Height; ++y)
      for (int x = 0; x < source.Width; ++x) {
        const std::uint32_t s = source.At(x, y);
        graphic->SetPixel(x, y, RGBToColor(Channel(s, 16), Channel(s, 8), Channel(s, 0)));
      }
    // The largest value is 28 * 8 + 16 = 240, so it fits a byte without wrapping. This has to come
    // before the expected pixels are taken.
    if (c.Format == pf32bit)  // alpha of its own in every pixel
      for (int y = 0; y < source.Height; ++y)
        for (int x = 0; x < source.Width; ++x) graphic->ScanLine(y)[x * 4 + 3] = static_cast<std::uint8_t>(x * 8 + y);
    // Read back from the bitmap and not taken from the source, because the lower depths cannot
    // hold the 200 source colours.
    const TPixels expected = ColorsOf(*graphic);

    const std::string file = Saved(*graphic);
    ASSERT_GE(file.size(), 18u);
    EXPECT_EQ(file[2], c.ImageType);
    EXPECT_EQ(file[16], c.Depth);
    EXPECT_EQ(file[17], 0x20);
    auto loaded = Loaded<TTargaGraphic>(file);
    // 16-bit bitmaps lose a bit of green: compare with the 15-bit form.
    TPixels wanted = expected;
    if (c.Format == pf16bit) {
      auto narrowed = NewReader<TTargaGraphic>();
      // The narrowing is done on a copy, so the bitmap that was saved keeps its own format.
      narrowed->Assign(graphic.get());
      narrowed->SetPixelFormat(pf15bit);
      wanted = ColorsOf(*narrowed);
    }
    EXPECT_TRUE(SamePixels(ColorsOf(*loaded), wanted));

    // The raw rgb output has three bytes a pixel and no alpha, so the 32-bit picture with its
    // varying alpha is left out.
    if (withConvert && c.Format != pf32bit) {
      const std::string path = maker.Write("saved" + std::to_string(c.Depth) + ".tga", file);
      const TRunResult run = RunProgram(FindInPath("convert"), {path, "-depth", "8", "rgb:-"});
      // 29 * 17 * 3 = 1479 bytes. The loop below reads three bytes at a time, so a shorter output
      // must stop the test here.
      ASSERT_EQ(run.Output.size(), std::size_t(source.Width) * source.Height * 3);
      // Colours from 16-bit files may differ by 7 a channel: a five-bit 31 is 248 when shifted and
      // 255 when scaled. Colours from other depths must match exactly.
      TPixels seen{source.Width, source.Height, {}};
      for (std::size_t i = 0; i < run.Output.size(); i += 3)
        seen.Colors.push_back(
            Argb(std::uint8_t(run.Output[i]), std::uint8_t(run.Output[i + 1]), std::uint8_t(run.Output[i + 2])));
      // ImageMagick widens five bits its own way.
      EXPECT_TRUE(SamePixels(seen, wanted, c.Depth == 16 ? 7 : 0));
    }
  }
}

TEST(TargaGraphic, SavingThroughAFileAndSavingNothing) {
  TFixtureMaker maker;
  auto graphic = NewReader<TTargaGraphic>();
  EXPECT_EQ(Saved(*graphic), "");  // an empty bitmap writes nothing

  graphic->SetPixelFormat(pf24bit);
  graphic->SetSize(300, 2);  // rows longer than one packet
  // The second row starts with 200 equal pixels, more than the 128 one packet can count, and goes
  // on with changing ones, so the coder has to split runs and switch between packet kinds.
  for (int x = 0; x < 300; ++x) graphic->SetPixel(x, 1, x < 200 ? clRed : RGBToColor(x, 0, 0));
  // The file exists with other content beforehand, so saving must replace it.
  const std::string path = maker.Write("picture.tga", "old");
  graphic->SaveToFile(path);
  auto loaded = NewReader<TTargaGraphic>();
  loaded->LoadFromFile(path);
  EXPECT_TRUE(SamePixels(ColorsOf(*loaded), ColorsOf(*graphic)));
}

TEST(TargaGraphic, HeadersItDoesNotKnowLeaveTheBitmapEmpty) {
  const std::string good = HandMade(2, 24, 1, 1, 0, std::string(3, '\x10'));
  // The unchanged file has to load; otherwise the copies below, each with one header byte changed,
  // would prove nothing.
  ASSERT_FALSE(Loaded<TTargaGraphic>(good)->GetEmpty());
  std::string badType = good, badDepth = good, noPixels = good, badMap = good;
  badType[2] = 4;
  badDepth[16] = 12;
  noPixels[2] = 0;
  badMap[1] = 2;
  for (const std::string& file : {badType, badDepth, noPixels, badMap, good.substr(0, 18), std::string()}) {
    auto reader = NewReader<TTargaGraphic>();
    // An empty error text means that nothing was raised: an unknown header, a header without
    // pixels and an empty file leave the bitmap empty silently.
    EXPECT_EQ(LoadError(*reader, file), "");
    EXPECT_TRUE(reader->GetEmpty());
  }
  EXPECT_TRUE(TTargaGraphic::IsOwnFormat(reinterpret_cast<const std::uint8_t*>(good.data()), good.size()));
  EXPECT_FALSE(TTargaGraphic::IsOwnFormat(reinterpret_cast<const std::uint8_t*>(badDepth.data()), badDepth.size()));
  // The same good bytes announced as only 18 long are refused: a header with no data after it is
  // not enough.
  EXPECT_FALSE(TTargaGraphic::IsOwnFormat(reinterpret_cast<const std::uint8_t*>(good.data()), 18));
}

TEST(TargaGraphic, CutAndDamagedFilesRaiseOrStayEmpty) {
  const TPixels source = Pattern(40, 30, Colors(300));
  // Writes the rows from the top, blue first, with the shifts 0, 8 and 16, as the 24-bit file
  // wants them.
  const std::string plain = HandMade(2, 24, 40, 30, 0x20, [&] {
    std::string rows;
    for (std::uint32_t c : source.Colors)
      for (int shift : {0, 8, 16}) rows += static_cast<char>(Channel(c, shift));
    return rows;
  }());
  // The same picture saved run-length coded by the writer.
  auto graphic = Loaded<TTargaGraphic>(plain);
  const std::string packed = Saved(*graphic);
  {
    SCOPED_TRACE("plain");
    ExpectDamagedCopiesRefused<TTargaGraphic>(plain, 18, true);
  }
  {
    SCOPED_TRACE("run-length");
    ExpectDamagedCopiesRefused<TTargaGraphic>(packed, 18, true);
  }
  // A size far beyond the data is refused before anything is allocated.
  const std::string huge = HandMade(10, 32, 65535, 4096, 0, "\xFF\x01\x02\x03\x04");
  // The header promises 65535 * 4096 pixels of four bytes, about 1 GiB, but the data is a single
  // run packet: 0xFF stands for 128 repeats of the one colour that follows.
  EXPECT_EQ(LoadError(*NewReader<TTargaGraphic>(), huge), "Stream Lesefehler in TGA Datei.");
}
