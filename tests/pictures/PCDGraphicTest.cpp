// The Photo CD reader: image packs built byte by byte with known planes (the
// levels, the doubling above level 2, the rotations, overview files), image
// packs written by ImageMagick, and cut copies.

#include "pictures/PCDGraphic.h"

#include "RasterFixtureTools.h"
#include "framework/vcl/WholeFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

using namespace RasterFixture;

namespace {

// Checks the reader against image packs whose every luminance byte can be computed. MakePack fills
// each stored level from the Luma formula, a test loads the pack at some image index, and Grey
// reads pixels back to be compared with Luma at the stored position they should come from.
// Expected values are therefore worked out by mapping coordinates (doubling, turning) rather than
// kept as reference pictures. Recognition, header information and failures are tested on the same
// packs with single bytes changed or the tail cut off. The last test swaps the built packs for
// ones written by an external tool, where only approximate agreement can be asked for.
constexpr std::size_t kSector = 2048;
// Compared as a whole string with what LoadError returns, so any change to the reader's message
// text has to be made here too.
const std::string kReadError = "Stream Lesefehler in PCD Datei.";

// Luminance of stored level s at (x, y).
std::uint8_t Luma(int level, int x, int y) { return static_cast<std::uint8_t>((x + 3 * y + 50 * level) & 0xFF); }

// The defaults give an upright, grey image pack. Tests name only the fields they change, through
// designated initializers, which must follow the declaration order.
struct TPackOptions {
  int Rotation = 0;
  bool Overview = false;
  std::uint8_t C1 = 156;  // neutral chroma: the picture is grey, red = green = blue = luminance
  std::uint8_t C2 = 137;
};

// An image pack holding levels 0 to 2 (an overview file: level 0 at sector 5).
std::string MakePack(const TPackOptions& options = {}) {
  // Each level takes width * height * 3 / 2 bytes, and the file ends exactly with the last one:
  // 196608 + 589824 = 786432 bytes for an image pack. Cutting a single byte therefore already
  // damages level 2.
  const std::size_t size = options.Overview ? 5 * kSector + 192 * 128 * 3 / 2 : 96 * kSector + 768 * 512 * 3 / 2;
  // Everything not written below stays 0xFF, including the gaps between levels, so a level read
  // from a wrong offset does not match Luma.
  std::string file(size, '\xFF');
  if (options.Overview) {
    file.replace(0, 7, "PCD_OPA");
    // The count is stored high byte first: 1 * 256 + 44 = 300.
    file[10] = 1;  // 300 pictures
    file[11] = 44;
  } else {
    file.replace(kSector, 7, "PCD_IPI");
  }
  // The rotation sits in the low bits; the high four are set on purpose, so a reader that takes
  // the whole byte instead of masking it fails the rotation checks.
  file[3586] = static_cast<char>(0xF0 | options.Rotation);
  // Start sectors of levels 0 to 2. Level 0 ends at byte 8192 + 36864 = 45056 (sector 22) and
  // level 1 at 194560 (sector 95), so the levels don't overlap.
  const int sectors[] = {4, 23, 96};
  for (int level = 0; level < (options.Overview ? 1 : 3); ++level) {
    const int width = 192 << level, height = 128 << level;
    std::size_t at = (options.Overview ? 5 : sectors[level]) * kSector;
    // Rows are stored in pairs: two luminance rows, then one row's worth of chroma that serves
    // both.
    for (int pair = 0; pair < height / 2; ++pair) {
      for (int y = 2 * pair; y < 2 * pair + 2; ++y)
        for (int x = 0; x < width; ++x) file[at++] = static_cast<char>(Luma(level, x, y));
      // The chroma row is split in half: width / 2 samples of C1, then width / 2 of C2, one of
      // each for a 2 x 2 block of pixels.
      for (int x = 0; x < width; ++x) file[at++] = static_cast<char>(x < width / 2 ? options.C1 : options.C2);
    }
  }
  return file;
}

std::uint8_t Grey(const TBitmap& bitmap, int x, int y) {
  const std::uint8_t* pixel = bitmap.ScanLine(y) + x * 3;
  // EXPECT rather than ASSERT, because gtest's fatal assertions return without a value and can't
  // be used in a function that returns one. The pixel is still returned after a failure.
  EXPECT_TRUE(pixel[0] == pixel[1] && pixel[1] == pixel[2]) << x << ", " << y;
  return pixel[0];
}

TEST(PCDGraphic, IsOwnFormat) {
  const std::string pack = MakePack(), overview = MakePack({.Overview = true});
  std::string other = pack;
  other[kSector] = 'X';
  struct {
    const std::string* File;
    std::size_t Size;
    // 6145 bytes is the shortest prefix accepted: three sectors (6144) alone are refused, one byte
    // more is enough.
    bool Own;
  } const cases[] = {{&pack, pack.size(), true}, {&pack, 6145, true}, {&pack, 6144, false},
                     {&overview, overview.size(), true}, {&other, other.size(), false}};
  for (const auto& c : cases) {
    const auto copy = ExactCopy(c.File->substr(0, c.Size));
    EXPECT_EQ(TPCDGraphic::IsOwnFormat(copy.get(), c.Size), c.Own) << c.Size;
  }
}

TEST(PCDGraphic, ReadInfoByImageIndexAndRotation) {
  struct {
    int Rotation;
    std::uint32_t Index;
    int Width, Height;
    TPackingKind Packing;
  } const cases[] = {
      {0, 0, 192, 128, pkNone},   {0, 1, 384, 256, pkNone},         {0, 2, 768, 512, pkNone},
      {0, 3, 1536, 1024, pkPCDHuffman}, {0, 5, 6144, 4096, pkPCDHuffman}, {0, 9, 6144, 4096, pkPCDHuffman},
      {1, 0, 128, 192, pkNone},   {3, 2, 512, 768, pkNone},         {2, 0, 192, 128, pkNone},
  };
  // Indexes above 5 are held at 5, so 9 also reports 6144 x 4096. Levels 3 to 5 are described
  // although the pack holds no data for them, since their size follows from the index: 192 << 3 =
  // 1536. Odd rotations swap width and height, 2 does not.
  for (const auto& c : cases) {
    auto reader = NewReader<TPCDGraphic>();
    ASSERT_TRUE(ReadInfo(*reader, MakePack({.Rotation = c.Rotation}), c.Index));
    const TImageProperties& info = reader->ImageProperties();
    EXPECT_EQ(info.Width, c.Width) << c.Rotation << " " << c.Index;
    EXPECT_EQ(info.Height, c.Height) << c.Rotation << " " << c.Index;
    EXPECT_EQ(info.Packing, c.Packing) << c.Index;
    EXPECT_EQ(info.Rotation, c.Rotation);
    EXPECT_EQ(info.Scheme, ssPhotoYCC);
    EXPECT_EQ(info.SampleCount, 3);
    EXPECT_EQ(info.SampleBits, 8);
    EXPECT_EQ(info.PageCount, 5u);
    EXPECT_FALSE(info.IsOverview);
  }
  auto reader = NewReader<TPCDGraphic>();
  ASSERT_TRUE(ReadInfo(*reader, MakePack({.Overview = true}), 4));
  EXPECT_TRUE(reader->ImageProperties().IsOverview);
  EXPECT_EQ(reader->ImageProperties().PageCount, 300u);
  EXPECT_EQ(reader->ImageProperties().Width, 192);  // always level 0
}

TEST(PCDGraphic, StoredLevelsComeFromTheirSectors) {
  const std::string pack = MakePack();
  for (int level = 0; level <= 2; ++level) {
    auto reader = NewReader<TPCDGraphic>();
    Load(*reader, pack, static_cast<std::uint32_t>(level));
    ASSERT_EQ(reader->GetWidth(), 192 << level);
    ASSERT_EQ(reader->GetHeight(), 128 << level);
    EXPECT_EQ(reader->GetPixelFormat(), pf24bit);
    // The points are given for level 0 and scaled by the level, so they stay inside each picture:
    // (191, 127) becomes (764, 508) at level 2.
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{5, 1}, std::pair{100, 77}, std::pair{191, 127}})
      EXPECT_EQ(Grey(*reader, x << level, y << level), Luma(level, x << level, y << level)) << level;
  }
  auto reader = NewReader<TPCDGraphic>();
  // Index 2 is asked for, yet an overview file still yields its level 0 picture.
  Load(*reader, MakePack({.Overview = true}), 2);
  ASSERT_EQ(reader->GetWidth(), 192);
  EXPECT_EQ(Grey(*reader, 7, 9), Luma(0, 7, 9));
}

// Level 3 doubles level 2: samples at the even places, rounded-up means
// between them, the last column and row repeated.
TEST(PCDGraphic, LevelThreeDoublesLevelTwo) {
  auto reader = NewReader<TPCDGraphic>();
  Load(*reader, MakePack(), 3);
  ASSERT_EQ(reader->GetWidth(), 1536);
  ASSERT_EQ(reader->GetHeight(), 1024);
  // Returned as int so that the sums below are plain integer arithmetic. Luma wraps at 256, so
  // neighbours are chosen where it does not wrap between them: l2(10, 7) = 131 and l2(11, 7) = 132
  // give (131 + 132 + 1) / 2 = 132 at (21, 14).
  const auto l2 = [](int x, int y) { return int(Luma(2, x, y)); };
  struct {
    int X, Y, Expected;
  } const cases[] = {
      {0, 0, l2(0, 0)},
      {20, 14, l2(10, 7)},
      {21, 14, (l2(10, 7) + l2(11, 7) + 1) / 2},
      {20, 15, (l2(10, 7) + l2(10, 8) + 1) / 2},
      {21, 15, (l2(10, 7) + l2(11, 7) + l2(10, 8) + l2(11, 8) + 2) / 4},
      {1535, 14, l2(767, 7)},
      {40, 1023, l2(20, 511)},
      {1535, 1023, l2(767, 511)},
      {401, 0, (l2(200, 0) + l2(201, 0) + 1) / 2},
  };
  for (const auto& c : cases) EXPECT_EQ(Grey(*reader, c.X, c.Y), c.Expected) << c.X << ", " << c.Y;
}

TEST(PCDGraphic, HigherLevelsKeepDoubling) {
  auto reader = NewReader<TPCDGraphic>();
  Load(*reader, MakePack(), 4);
  ASSERT_EQ(reader->GetWidth(), 3072);
  ASSERT_EQ(reader->GetHeight(), 2048);
  // Two doublings leave the stored samples at multiples of four: (400, 36) is level 2's (100, 9),
  // with the value 100 + 27 + 100 = 227.
  EXPECT_EQ(Grey(*reader, 400, 36), Luma(2, 100, 9));
}

TEST(PCDGraphic, QuarterTurns) {
  for (int rotation : {1, 3}) {
    auto reader = NewReader<TPCDGraphic>();
    Load(*reader, MakePack({.Rotation = rotation}), 0);
    ASSERT_EQ(reader->GetWidth(), 128);
    ASSERT_EQ(reader->GetHeight(), 192);
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{191, 0}, std::pair{0, 127}, std::pair{33, 90}}) {
      // Rotation 1 turns the stored picture counterclockwise, so its top right corner (191, 0)
      // lands at (0, 0); rotation 3 turns it clockwise. Stored (33, 90) is found at column 90, row
      // 158 for 1, and at column 37, row 33 for 3.
      const int column = rotation == 1 ? y : 127 - y;
      const int row = rotation == 1 ? 191 - x : x;
      EXPECT_EQ(Grey(*reader, column, row), Luma(0, x, y)) << rotation << ": " << x << ", " << y;
    }
  }
  auto reader = NewReader<TPCDGraphic>();
  Load(*reader, MakePack({.Rotation = 2}), 0);
  EXPECT_EQ(Grey(*reader, 3, 4), Luma(0, 3, 4));  // shown as stored
}

// The chroma planes are the blue and then the red difference around 156 and
// 137, upsampled to every pixel.
TEST(PCDGraphic, ChromaPlanes) {
  auto reader = NewReader<TPCDGraphic>();
  Load(*reader, MakePack({.C1 = 200, .C2 = 137}), 1);
  // Both coordinates are odd, so the pixel lies between chroma samples. Pixels are stored blue,
  // green, red.
  const std::uint8_t* pixel = reader->ScanLine(31) + 17 * 3;
  EXPECT_GT(pixel[0], pixel[2] + 40);  // blue above red
  Load(*reader, MakePack({.C1 = 156, .C2 = 180}), 1);
  // The row pointer is fetched again because the second Load fills the same bitmap anew and may
  // replace its memory.
  pixel = reader->ScanLine(31) + 17 * 3;
  EXPECT_GT(pixel[2], pixel[0] + 40);  // red above blue
  // The last row and column have chroma too (upsampled, not left at 0).
  pixel = reader->ScanLine(255) + 383 * 3;
  EXPECT_GT(pixel[2], pixel[0] + 40);
}

TEST(PCDGraphic, OtherDataLeavesTheBitmapEmpty) {
  std::string other = MakePack();
  other[kSector + 1] = 'X';
  // Data that isn't recognized is no error: loading reports nothing and leaves the bitmap empty.
  // That differs from a recognized but cut file, which must fail with the read error.
  for (const std::string& file : {other, MakePack().substr(0, 6144), std::string()}) {
    auto reader = NewReader<TPCDGraphic>();
    EXPECT_EQ(LoadError(*reader, file), "") << file.size();
    EXPECT_TRUE(reader->GetEmpty());
  }
}

// The lengths stop before the level, inside it and one byte short of its end. 6145 bytes pass
// recognition, but level 0 only starts at 8192. Index 5 fails with one byte missing from level 2
// because the higher levels are built from it.
TEST(PCDGraphic, CutCopiesAreRefused) {
  const std::string pack = MakePack();
  struct {
    std::size_t Length;
    std::uint32_t Index;
  } const cases[] = {
      {6145, 0},           {4 * kSector + 100, 0},   {4 * kSector + 192 * 128 * 3 / 2 - 1, 0}, {23 * kSector + 5000, 1},
      {96 * kSector, 2},   {pack.size() - 1, 2},     {pack.size() - 1, 5},
  };
  for (const auto& c : cases) {
    auto reader = NewReader<TPCDGraphic>();
    EXPECT_EQ(LoadError(*reader, pack.substr(0, c.Length), c.Index), kReadError) << c.Length;
  }
  // A level needs only its own sectors.
  auto reader = NewReader<TPCDGraphic>();
  // 96 sectors are 196608 bytes, past the end of level 1 at 194560, so level 1 loads although
  // level 2 is wholly absent.
  EXPECT_EQ(LoadError(*reader, pack.substr(0, 96 * kSector), 1), "");
}

// ImageMagick writes levels 0 to 2 at sectors 4, 23 and 96 as read here;
// its colour encoding differs from Kodak's (a transfer curve on the
// luminance), so a grey ramp comes back within a tolerance, and a colour
// ramp keeps the direction of each colour.
TEST(PCDGraphic, PacksFromImageMagick) {
  TTempFolder folder;
  std::string grey = "P6\n768 512\n255\n", color = grey;
  for (int y = 0; y < 512; ++y)
    for (int x = 0; x < 768; ++x) {
      grey.append(3, static_cast<char>(x / 3));
      color += static_cast<char>(60 + x * 120 / 768);
      color += static_cast<char>(70 + y * 110 / 512);
      color += static_cast<char>(150 - x * 60 / 768);
    }
  std::string why, output;
  const std::string greyPack = folder / "grey.pcd", colorPack = folder / "color.pcd";
  // Without a working convert the test is skipped, with the reason, instead of failing.
  if (!RunTool("convert", {folder.Write("grey.ppm", grey), greyPack}, output, why) ||
      !RunTool("convert", {folder.Write("color.ppm", color), colorPack}, output, why))
    GTEST_SKIP() << why;

  const std::string greyFile = ReadWholeFile(greyPack);
  for (int level = 0; level <= 2; ++level) {
    auto reader = NewReader<TPCDGraphic>();
    Load(*reader, greyFile, static_cast<std::uint32_t>(level));
    ASSERT_EQ(reader->GetWidth(), 192 << level);
    const int scale = 4 >> level;
    for (int y = 0; y < reader->GetHeight(); y += 5)
      for (int x = 2; x < reader->GetWidth() - 2; x += 3) {
        // One pixel covers scale source columns, and the ramp value is taken at their middle: at
        // level 0, x = 10 covers columns 40 to 43 and expects (40 + 2) / 3 = 14.
        const int expected = (x * scale + scale / 2) / 3;
        ASSERT_LE(std::abs(Grey(*reader, x, y) - expected), 24) << level << ": " << x << ", " << y;
      }
  }

  auto reader = NewReader<TPCDGraphic>();
  // No image index is given here, and the width below shows that level 0 is the default.
  reader->LoadFromFile(colorPack);
  ASSERT_EQ(reader->GetWidth(), 192);
  // Both pixels lie on row 64, where the source's green is constant, so only red and blue should
  // change between them.
  const std::uint8_t* left = reader->ScanLine(64) + 2 * 3;
  const std::uint8_t* right = reader->ScanLine(64) + 189 * 3;
  EXPECT_GT(right[2], left[2] + 60);  // red grows to the right
  EXPECT_LT(right[0], left[0] - 60);  // blue falls
  EXPECT_LT(std::abs(right[1] - left[1]), 10);
  EXPECT_GT(reader->ScanLine(125)[100 * 3 + 1], reader->ScanLine(2)[100 * 3 + 1] + 60);  // green grows downwards
}

}  // namespace
