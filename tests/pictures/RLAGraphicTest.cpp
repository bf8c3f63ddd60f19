// The RLA reader, on files the tests build from the format's layout (no
// Debian tool writes RLA): 8-bit and deeper channels, the matte, both row
// orders, the gamma text.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "RasterFixtureTools.h"
#include "pictures/RLAGraphic.h"

using namespace RasterFixture;

namespace {

// Writes the high byte first and overwrites in place, so the string must already reach at + 1.
// Build fills its header with it, and the tests below use it to alter single fields.
void Put16(std::string& file, std::size_t at, int value) {
  file[at] = static_cast<char>(value >> 8 & 0xFF);
  file[at + 1] = static_cast<char>(value & 0xFF);
}

void Append16(std::string& file, int value) {
  file += static_cast<char>(value >> 8 & 0xFF);
  file += static_cast<char>(value & 0xFF);
}

// Runs of three or more equal bytes as run packets, the rest literally.
std::string Encode(const std::vector<std::uint8_t>& bytes) {
  // Bytes 5 5 5 5 7 8 become 03 05 FE 07 08: a count of run - 1 with the value, then a negative
  // count with the bytes themselves.
  std::string packed;
  std::size_t i = 0;
  while (i < bytes.size()) {
    // The cap of 128 keeps the count byte at 127 or less, so its sign tells a run from literals.
    // Of 130 equal bytes, the last two go out as literals.
    std::size_t run = 1;
    while (i + run < bytes.size() && run < 128 && bytes[i + run] == bytes[i]) ++run;
    if (run >= 3) {
      packed += static_cast<char>(run - 1);
      packed += static_cast<char>(bytes[i]);
      i += run;
      continue;
    }
    // The literal stretch ends just before three equal bytes, which the next round packs as a run.
    // Since run was below 3 here, at least one byte is taken and the outer loop moves on.
    std::size_t literal = 0;
    while (i + literal < bytes.size() && literal < 128) {
      std::size_t ahead = 1;
      while (i + literal + ahead < bytes.size() && ahead < 3 && bytes[i + literal + ahead] == bytes[i + literal])
        ++ahead;
      if (ahead >= 3) break;
      ++literal;
    }
    packed += static_cast<char>(-static_cast<int>(literal));
    packed.append(bytes.begin() + static_cast<std::ptrdiff_t>(i),
                  bytes.begin() + static_cast<std::ptrdiff_t>(i + literal));
    i += literal;
  }
  return packed;
}

// Build writes these values without checking them against each other: Rows must already be in
// stored order and hold a fourth plane when Matte is set.
struct TFile {
  int Width = 0;
  int Height = 0;
  int Bits = 8;
  bool Matte = false;
  bool Upward = true;         // the first stored row is the bottom one
  std::string Gamma = "1.0";  // the gamma text
  std::string Channels = "rgb";
  // Samples per stored row: red, green, blue (and matte) planes of width
  // values each.
  std::vector<std::vector<std::vector<int>>> Rows;
};

// Lays out a 740-byte header, one 32-bit offset per stored row, then the packed rows. All numbers
// are big-endian.
std::string Build(const TFile& f) {
  std::string file(740, '\0');
  Put16(file, 2, f.Width - 1);
  Put16(file, 6, f.Height - 1);
  Put16(file, 8, 0);
  Put16(file, 10, f.Width - 1);
  // The row order shows only in this pair of fields: for 9 rows it is 0, 8 when upward and 8, 0
  // when downward.
  Put16(file, 12, f.Upward ? 0 : f.Height - 1);
  Put16(file, 14, f.Upward ? f.Height - 1 : 0);
  Put16(file, 20, 3);
  Put16(file, 22, f.Matte ? 1 : 0);
  file[26] = '\xFE';
  file[27] = '\xFF';
  // Replacing as many characters as are inserted keeps the header at 740 bytes and leaves NULs
  // after the text.
  file.replace(28, f.Gamma.size(), f.Gamma);
  file.replace(580, f.Channels.size(), f.Channels);
  Put16(file, 658, f.Bits);
  Put16(file, 662, f.Bits);
  std::string rows;
  std::vector<std::uint32_t> offsets;
  // Offsets count from the start of the file, so the table's size must be known before the first
  // row is packed. With 9 rows the first one starts at 740 + 36 = 776.
  const std::size_t start = 740 + 4 * f.Rows.size();
  for (const auto& row : f.Rows) {
    offsets.push_back(static_cast<std::uint32_t>(start + rows.size()));
    for (const auto& channel : row) {
      std::vector<std::uint8_t> bytes;
      for (int v : channel) {
        // Deeper samples take two bytes, high byte first, and are not scaled up: a 10-bit 1023 is
        // stored as 03 FF.
        if (f.Bits > 8) bytes.push_back(static_cast<std::uint8_t>(v >> 8));
        bytes.push_back(static_cast<std::uint8_t>(v));
      }
      // Each plane is packed on its own behind a 16-bit length, so no run crosses from one channel
      // into the next, and a packed plane must stay below 65536 bytes.
      const std::string packed = Encode(bytes);
      Append16(rows, static_cast<int>(packed.size()));
      rows += packed;
    }
  }
  for (std::uint32_t offset : offsets) {
    Append16(file, static_cast<int>(offset >> 16));
    Append16(file, static_cast<int>(offset & 0xFFFF));
  }
  return file + rows;
}

// A file of the picture's pixels with samples of the given depth (each
// 8-bit colour c stored as c × maximum ÷ 255 plus a small wobble when
// deeper), and the pixels the reader should give.
struct TMade {
  std::string File;
  TPixels Expected;
};

TMade Make(const TPixels& source, int bits, bool matte, bool upward) {
  TFile f;
  f.Width = source.Width;
  f.Height = source.Height;
  f.Bits = bits;
  f.Matte = matte;
  f.Upward = upward;
  const int maximum = (1 << bits) - 1;
  TPixels expected = source;
  for (int stored = 0; stored < source.Height; ++stored) {
    // Stored row 0 is the bottom line of an upward picture. Expected is filled at y, so it stays
    // top-down in both orders.
    const int y = upward ? source.Height - 1 - stored : stored;
    std::vector<std::vector<int>> planes(matte ? 4 : 3, std::vector<int>(static_cast<std::size_t>(source.Width)));
    for (int x = 0; x < source.Width; ++x) {
      const std::uint32_t c = source.At(x, y);
      int out[4];
      for (int k = 0; k < (matte ? 4 : 3); ++k) {
        const int shift = k == 3 ? 24 : 16 - 8 * k;
        int value = Channel(c, shift) * maximum / 255;
        // The wobble varies the low bits from column to column, and the clamp keeps it in range.
        // At 10 bits, colour 200 is stored as 802, 803 or 804; 802 comes back as 199 and 804 as
        // 200, so the expected pixels are computed from the stored value, not copied from the
        // source.
        if (bits > 8) value = std::min(value + (x % 3), maximum);
        planes[k][x] = value;
        // Samples over 8 bits are stretched to 16 and reduced to 8.
        out[k] = bits == 8 ? value : static_cast<int>((std::int64_t(value) * 65535 / maximum) * 255 / 65535);
      }
      expected.At(x, y) = Argb(out[0], out[1], out[2], matte ? out[3] : 255);
    }
    f.Rows.push_back(planes);
  }
  return {Build(f), expected};
}

// The alpha grows by 9 per pixel and wraps: pixel 28 has 252, pixel 29 has 5. Neighbours therefore
// always differ in the matte.
TPixels Source(bool withAlpha) {
  TPixels source = Pattern(23, 9, Colors(150));
  if (withAlpha)
    for (std::size_t i = 0; i < source.Colors.size(); ++i)
      source.Colors[i] = (source.Colors[i] & 0xFFFFFF) | std::uint32_t((i * 9) % 256) << 24;
  return source;
}

}  // namespace

TEST(RLAGraphic, ChannelsOfEveryDepthGiveThePicture) {
  struct TCase {
    int Bits;
    bool Matte;
    bool Upward;
    TPixelFormat Format;
  };
  // Depths 10 and 12 check the scaling from a maximum that does not fill two bytes. A matte is
  // what turns the expected format into pf32bit.
  for (const TCase& c : {TCase{8, false, true, pf24bit}, TCase{8, true, true, pf32bit}, TCase{8, false, false, pf24bit},
                         TCase{16, false, true, pf24bit}, TCase{16, true, false, pf32bit},
                         TCase{10, false, true, pf24bit}, TCase{12, true, true, pf32bit}}) {
    SCOPED_TRACE(std::to_string(c.Bits) + (c.Matte ? " bits with matte" : " bits") + (c.Upward ? ", upward" : ""));
    const TMade made = Make(Source(c.Matte), c.Bits, c.Matte, c.Upward);
    auto reader = Loaded<TRLAGraphic>(made.File);
    EXPECT_EQ(reader->GetPixelFormat(), c.Format);
    EXPECT_EQ(reader->ImageProperties().RowsUpward, c.Upward);
    EXPECT_EQ(reader->ImageProperties().SampleCount, c.Matte ? 4 : 3);
    EXPECT_EQ(reader->ImageProperties().Packing, pkRLE);
    // Make leaves the gamma text at "1.0", which must not lead to any correction.
    EXPECT_FALSE(reader->ImageProperties().Flags & ifGamma);
    EXPECT_TRUE(SamePixels(ColorsOf(*reader), made.Expected));
  }
}

// An empty or unreadable text reads as 0 but is applied as 1.0, and the flag is still set. So,
// unlike the text "1.0", it does change the colours.
TEST(RLAGraphic, TheGammaTextCorrectsTheColoursAndAMissingOneCountsAsOne) {
  TPixels source{4, 1, {Argb(0, 64, 128), Argb(200, 255, 10), Argb(1, 2, 3), Argb(100, 100, 100)}};
  struct TCase {
    const char* Gamma;
    float SourceGamma;  // as read
    double Applied;     // the file's gamma the table is built with
  };
  for (const TCase& c :
       {TCase{"", 0.0f, 1.0}, TCase{"abc", 0.0f, 1.0}, TCase{"2.2", 2.2f, 2.2}, TCase{" 0.5", 0.5f, 0.5}}) {
    SCOPED_TRACE(c.Gamma);
    TMade made = Make(source, 8, false, true);
    std::string file = made.File;
    // Clears the "1.0" that Build wrote; otherwise the empty case would still find it.
    std::fill(file.begin() + 28, file.begin() + 44, '\0');
    file.replace(28, std::string(c.Gamma).size(), c.Gamma);
    auto reader = Loaded<TRLAGraphic>(file);
    EXPECT_FLOAT_EQ(reader->ImageProperties().SourceGamma, c.SourceGamma);
    EXPECT_TRUE(reader->ImageProperties().Flags & ifGamma);
    TPixels expected = source;
    for (std::uint32_t& color : expected.Colors) {
      // With gamma 2.2 the exponent is 1 / 4.84, so a sample of 64 becomes 192, while 0 and 255
      // stay as they are.
      int out[3];
      for (int k = 0; k < 3; ++k)
        out[k] = static_cast<int>(
            std::nearbyint(std::pow(Channel(color, 16 - 8 * k) / 255.0, 1.0 / (2.2 * c.Applied)) * 255));
      color = Argb(out[0], out[1], out[2]);
    }
    EXPECT_TRUE(SamePixels(ColorsOf(*reader), expected, 1));
  }
}

TEST(RLAGraphic, FilesItCannotShow) {
  const TMade made = Make(Source(false), 8, false, true);
  // The unchanged file must load first, so that the errors below can be put down to the one field
  // altered in each copy.
  ASSERT_EQ(LoadError(*NewReader<TRLAGraphic>(), made.File), "");
  const auto* p = reinterpret_cast<const std::uint8_t*>(made.File.data());
  EXPECT_TRUE(TRLAGraphic::IsOwnFormat(p, made.File.size()));
  // A bare header of 740 bytes with nothing after it is not accepted.
  EXPECT_FALSE(TRLAGraphic::IsOwnFormat(p, 740));

  const std::string invalidColors = "Ungültiges Farbformat in RLA Bild.";
  std::string xyz = made.File, twoChannels = made.File, fiveBits = made.File, revision = made.File;
  xyz.replace(580, 3, "XYZ");
  EXPECT_TRUE(TRLAGraphic::IsOwnFormat(reinterpret_cast<const std::uint8_t*>(xyz.data()), xyz.size()));
  EXPECT_EQ(LoadError(*NewReader<TRLAGraphic>(), xyz), invalidColors);
  Put16(twoChannels, 20, 2);
  EXPECT_EQ(LoadError(*NewReader<TRLAGraphic>(), twoChannels), invalidColors);
  Put16(fiveBits, 658, 5);
  EXPECT_EQ(LoadError(*NewReader<TRLAGraphic>(), fiveBits), invalidColors);
  // Not an RLA header: nothing is loaded, nothing raised.
  revision[27] = 0;
  // The reader is kept in a variable here because its state is checked after the load.
  auto reader = NewReader<TRLAGraphic>();
  EXPECT_EQ(LoadError(*reader, revision), "");
  EXPECT_TRUE(reader->GetEmpty());
}

// 740 is the header length used by Build. The 16-bit file adds two-byte samples and the downward
// row order to the damaged copies.
TEST(RLAGraphic, CutAndDamagedFilesRaiseOrStayEmpty) {
  for (bool matte : {false, true}) {
    SCOPED_TRACE(matte ? "with matte" : "without matte");
    ExpectDamagedCopiesRefused<TRLAGraphic>(Make(Source(matte), 8, matte, true).File, 740, true);
  }
  ExpectDamagedCopiesRefused<TRLAGraphic>(Make(Source(false), 16, false, false).File, 740, true);
}
