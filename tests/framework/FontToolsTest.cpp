#include "framework/FontTools.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

namespace {

std::vector<std::uint8_t> Bytes(std::initializer_list<int> values) {
  std::vector<std::uint8_t> out;
  for (int v : values) out.push_back(static_cast<std::uint8_t>(v));
  return out;
}

TEST(FontToolsTest, BlockLayout) {
  TFont font;
  font.Name = "Arial";
  font.Size = -12;
  font.Color = 0x00336699;
  font.Style = {fsBold, fsStrikeOut};
  std::vector<std::uint8_t> block;
  ASSERT_EQ(FontToBlock(&font, block), 22);
  EXPECT_EQ(block, Bytes({22, 0, 0, 0,                    // block size
                          0x99, 0x66, 0x33, 0x00,         // colour
                          5, 0, 0, 0, 'A', 'r', 'i', 'a', 'l',  // name
                          0xF4, 0xFF, 0xFF, 0xFF,         // size -12
                          0x09}));                        // bold, strike-out
}

TEST(FontToolsTest, NoFontGivesMinusOneAndNoBlock) {
  std::vector<std::uint8_t> block{1, 2, 3};
  EXPECT_EQ(FontToBlock(nullptr, block), -1);
  EXPECT_TRUE(block.empty());
}

TEST(FontToolsTest, RoundTripKeepsWhatTheBlockHolds) {
  TFont font;
  font.Name = "DejaVu Sans Überschrift";
  font.Size = 14;
  font.Color = 0x80000008;
  font.Style = {fsBold, fsItalic, fsUnderline, fsStrikeOut};
  font.Charset = ANSI_CHARSET;  // not stored: comes back as the default
  std::vector<std::uint8_t> block;
  FontToBlock(&font, block);

  TFont expected = font;
  expected.Charset = DEFAULT_CHARSET;
  EXPECT_EQ(BlockToFont(block), expected);
}

TEST(FontToolsTest, ReadingIgnoresTheLeadingSizeAndDecodesOldNames) {
  // Leading size wrong on purpose, trailing byte extra; the style byte has
  // bits no style uses. The name is Windows-1252 ("Café").
  const auto block = Bytes({99, 0, 0, 0, 1, 2, 3, 0, 4, 0, 0, 0, 'C', 'a', 'f', 0xE9, 10, 0, 0, 0, 0xF2, 0x77});
  const TFont font = BlockToFont(block);
  EXPECT_EQ(font.Name, "Caf\u00e9");
  EXPECT_EQ(font.Color, 0x030201u);
  EXPECT_EQ(font.Size, 10);
  EXPECT_EQ(font.Style, (TFontStyles{fsItalic}));
}

TEST(FontToolsTest, BadBlocksAreRejectedWithoutOverReading) {
  // Each block is its own allocation, so the sanitizer sees any read past it.
  const std::vector<std::vector<std::uint8_t>> bad = {
      {},
      Bytes({17, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}),             // 16 bytes
      Bytes({22, 0, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0, 'A', 'r', 'i', 'a', 'l', 0, 0, 0, 0}),  // no style byte
      Bytes({17, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0}),          // name longer than the block
      Bytes({17, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F, 0, 0, 0, 0, 0}),  // huge name length
      Bytes({17, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0}),  // negative name length
  };
  for (const auto& block : bad) EXPECT_THROW(BlockToFont(block), EFontBlockError) << block.size() << " bytes";

  const TFont empty = BlockToFont(Bytes({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 8, 0, 0, 0, 0}));
  EXPECT_EQ(empty.Name, "");
  EXPECT_EQ(empty.Size, 8);
}

std::string FontFileName(const std::string& family, std::uint8_t style) {
  std::string file;
  GetFontFileName(family, style, file);
  return file;
}

// fonts-liberation2 (installed by tools/install-deps.sh) holds all four
// styles of each family, as the Windows fonts they stand in for do.
TEST(FontToolsTest, GetFontFileNameFindsEachStyleOfAFamily) {
  if (FontFileName("Liberation Sans", 0).empty())
    GTEST_SKIP() << "fontconfig knows no Liberation Sans font (package fonts-liberation2)";

  const struct {
    const char* Family;
    std::uint8_t Style;
    const char* FileName;
  } cases[] = {
      {"Liberation Sans", 0, "LiberationSans-Regular.ttf"},
      {"Liberation Sans", 1, "LiberationSans-Bold.ttf"},
      {"Liberation Sans", 2, "LiberationSans-Italic.ttf"},
      {"Liberation Sans", 3, "LiberationSans-BoldItalic.ttf"},
      {"Liberation Serif", 0, "LiberationSerif-Regular.ttf"},
      {"Liberation Serif", 1, "LiberationSerif-Bold.ttf"},
      {"Liberation Serif", 2, "LiberationSerif-Italic.ttf"},
      {"Liberation Serif", 3, "LiberationSerif-BoldItalic.ttf"},
  };
  for (const auto& c : cases) {
    const std::filesystem::path file = FontFileName(c.Family, c.Style);
    EXPECT_EQ(file.filename(), c.FileName) << c.Family << ", style " << int(c.Style);
    EXPECT_TRUE(file.is_absolute()) << file;
  }
}

// fonts-dejavu-core holds only the upright DejaVu Sans and its bold; the
// slanted ones come with fonts-dejavu-extra, which a machine may lack.
TEST(FontToolsTest, GetFontFileNameWithoutAMatchAnswersTheLastFontTried) {
  const std::filesystem::path regular = FontFileName("DejaVu Sans", 0);
  if (regular.empty()) GTEST_SKIP() << "fontconfig knows no DejaVu Sans font (package fonts-dejavu-core)";
  EXPECT_EQ(regular.filename(), "DejaVuSans.ttf");
  const std::filesystem::path bold = FontFileName("DejaVu Sans", 1);
  EXPECT_EQ(bold.filename(), "DejaVuSans-Bold.ttf");

  // Without an oblique member, no font matches the italic requests: the
  // answer is the last font tried, the bold one (upright weights come
  // nearest-to-normal first).
  const bool hasOblique = std::filesystem::exists(regular.parent_path() / "DejaVuSans-Oblique.ttf");
  EXPECT_EQ(std::filesystem::path(FontFileName("DejaVu Sans", 2)).filename(),
            hasOblique ? "DejaVuSans-Oblique.ttf" : "DejaVuSans-Bold.ttf");
  EXPECT_EQ(std::filesystem::path(FontFileName("DejaVu Sans", 3)).filename(),
            hasOblique ? "DejaVuSans-BoldOblique.ttf" : "DejaVuSans-Bold.ttf");
}

// fonts-urw-base35 brings each family as OpenType (CFF outlines) and as
// Type 1 files: the answer is the OpenType file, in each style.
TEST(FontToolsTest, GetFontFileNameFindsOpenTypeFontsBesideType1Ones) {
  if (!std::filesystem::exists("/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf"))
    GTEST_SKIP() << "needs the OpenType fonts of fonts-urw-base35";
  const char* expected[] = {"NimbusSans-Regular.otf", "NimbusSans-Bold.otf", "NimbusSans-Italic.otf",
                            "NimbusSans-BoldItalic.otf"};
  for (std::uint8_t style = 0; style < 4; ++style)
    EXPECT_EQ(std::filesystem::path(FontFileName("Nimbus Sans", style)).filename(), expected[style])
        << "style " << int(style);
}

TEST(FontToolsTest, GetFontFileNameOfAnUnknownFamilyIsEmpty) {
  std::string file = "left over";
  GetFontFileName("No Such Family Brisvue 8472", 0, file);
  EXPECT_EQ(file, "");
  file = "left over";
  GetFontFileName("", 1, file);
  EXPECT_EQ(file, "");
}

}  // namespace

TEST(FontToolsTest, MatchFontFamilyTakesMetricTwinsAndFallsBackToTheDefault) {
  if (FontFileName("Liberation Sans", 0).empty())
    GTEST_SKIP() << "fontconfig knows no Liberation Sans font (package fonts-liberation2)";
  const struct {
    const char* Asked;
    std::uint8_t Style;
    const char* Family;
  } cases[] = {
      {"Arial", 0, "Liberation Sans"},          {"arial", 1, "Liberation Sans"},
      {"Times New Roman", 2, "Liberation Serif"}, {"Courier New", 0, "Liberation Mono"},
      {"Liberation Serif", 3, "Liberation Serif"},
  };
  for (const auto& c : cases) EXPECT_EQ(MatchFontFamily(c.Asked, c.Style), c.Family) << c.Asked;
  const std::string fallback = MatchFontFamily("No Such Family Brisvue 8472", 0);
  EXPECT_FALSE(fallback.empty());
  EXPECT_EQ(fallback, MatchFontFamily("sans-serif", 0));
}
