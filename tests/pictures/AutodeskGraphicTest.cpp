// The Autodesk cel reader: files built byte by byte (no Debian tool writes
// them), and cut or damaged copies.

#include "pictures/AutodeskGraphic.h"

#include "RasterFixtureTools.h"
#include "platform/LittleEndian.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace RasterFixture;

namespace {

const std::string kNotAutodesk =
    "Bild konnte nicht geladen werden. Ungültiges oder unerwartetes Autodesk Bildformat.";

// Overwrites two bytes already in the file, low byte first: 0x9119 becomes 19 91.
void Put16(std::string& file, std::size_t at, std::uint16_t value) {
  file[at] = static_cast<char>(value & 0xFF);
  file[at + 1] = static_cast<char>(value >> 8);
}

// A cel of width × height: palette entry i is (i mod 64, 63 − i mod 64,
// i / 4 mod 64), pixel (x, y) has index (x × 7 + y × 13) mod 256.
std::string MakeCel(int width, int height) {
  std::string file(32, '\0');
  Put16(file, 0, 0x9119);
  Put16(file, 2, static_cast<std::uint16_t>(width));
  Put16(file, 4, static_cast<std::uint16_t>(height));
  file[10] = 8;
  // The field holds 16 bits; the largest cel made here, 33 × 17 = 561 pixels, fits.
  Put16(file, 12, static_cast<std::uint16_t>(width * height));
  // Palette components run from 0 to 63. The 256 entries take 768 bytes, so the pixels begin at
  // byte 32 + 768 = 800.
  for (int i = 0; i < 256; ++i) {
    file += static_cast<char>(i % 64);
    file += static_cast<char>(63 - i % 64);
    file += static_cast<char>(i / 4 % 64);
  }
  // Rows follow each other from the top, without padding.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) file += static_cast<char>((x * 7 + y * 13) % 256);
  return file;
}

// The colour the reader should give for a pixel: its palette entry with components times 4, so
// that 63 becomes 252. Pixel (1, 0) has index 7, entry (7, 56, 1) and colour (28, 224, 4).
std::uint32_t CelColor(int x, int y) {
  const int i = (x * 7 + y * 13) % 256;
  return Rgb(i % 64 * 4, (63 - i % 64) * 4, i / 4 % 64 * 4);
}

TEST(AutodeskGraphic, IsOwnFormatAndReadInfo) {
  const std::string cel = MakeCel(5, 3);
  const auto copy = ExactCopy(cel);
  EXPECT_TRUE(TAutodeskGraphic::IsOwnFormat(copy.get(), cel.size()));
  EXPECT_FALSE(TAutodeskGraphic::IsOwnFormat(copy.get(), 32));  // header only

  auto reader = NewReader<TAutodeskGraphic>();
  ASSERT_TRUE(ReadInfo(*reader, cel));
  const TImageProperties& info = reader->ImageProperties();
  EXPECT_EQ(info.Width, 5);
  EXPECT_EQ(info.Height, 3);
  EXPECT_EQ(info.Scheme, ssIndexed);
  EXPECT_EQ(info.SampleCount, 1);
  EXPECT_EQ(info.SampleBits, 8);
  EXPECT_EQ(info.Packing, pkNone);
}

TEST(AutodeskGraphic, LoadsPaletteAndRowsFromTheTop) {
  // None of the widths is a multiple of 4, so row padding mistaken for pixels would shift the
  // colours. At 33 × 17 the indexes also wrap past 255.
  for (const auto& [width, height] : {std::pair{5, 3}, std::pair{1, 1}, std::pair{33, 17}}) {
    auto reader = NewReader<TAutodeskGraphic>();
    Load(*reader, MakeCel(width, height));
    EXPECT_EQ(reader->GetPixelFormat(), pf8bit);
    std::vector<std::uint32_t> expected;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) expected.push_back(CelColor(x, y));
    EXPECT_EQ(RgbColorsOf(*reader), expected) << width << " x " << height;
  }
}

TEST(AutodeskGraphic, OtherHeadersAreRefused) {
  // One byte is changed at a time: the two bytes of 0x9119, then bytes 10 and 11, which are 8 and
  // 0 in an accepted file.
  struct {
    std::size_t At;
    char Value;
  } const changes[] = {{0, 0x18}, {1, char(0x92)}, {10, 4}, {11, 1}};
  for (const auto& change : changes) {
    std::string cel = MakeCel(4, 4);
    cel[change.At] = change.Value;
    auto reader = NewReader<TAutodeskGraphic>();
    EXPECT_EQ(LoadError(*reader, cel), kNotAutodesk) << "byte " << change.At;
    EXPECT_TRUE(reader->GetEmpty());
  }
}

TEST(AutodeskGraphic, CutCopiesAreRefused) {
  const std::string cel = MakeCel(6, 5);
  // The complete cel has 32 + 768 + 30 = 830 bytes, so lengths 0 to 829 are tried. Which of the
  // two errors comes may depend on the place of the cut.
  for (std::size_t length = 0; length < cel.size(); ++length) {
    auto reader = NewReader<TAutodeskGraphic>();
    const std::string error = LoadError(*reader, cel.substr(0, length));
    EXPECT_TRUE(error == kNotAutodesk || error == "Stream Lesefehler in Autodesk Datei.")
        << "cut to " << length << ": " << error;
  }
}

TEST(AutodeskGraphic, DamagedSizesNeverCrash) {
  // Covers zero, a size far below the data, and both ends of the upper range: 0x7FFF is the
  // largest signed 16-bit value, and 0xFFFF would be -1 if read as signed.
  for (std::uint16_t size : {0, 1, 0x7FFF, 0xFFFF}) {
    std::string cel = MakeCel(6, 5);
    Put16(cel, 2, size);
    auto reader = NewReader<TAutodeskGraphic>();
    // The result is ignored on purpose: the load may fail or not, but it must return.
    LoadError(*reader, cel);
    cel = MakeCel(6, 5);
    Put16(cel, 4, size);
    // The same reader loads again, so it must still be usable after the damaged width.
    LoadError(*reader, cel);
  }
}

}  // namespace
