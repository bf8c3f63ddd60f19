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

TEST(FontToolsTest, GetFontFileNameFindsDejaVuStyles) {
  std::string file;
  GetFontFileName("DejaVu Sans", 0, file);
  if (file.empty()) GTEST_SKIP() << "fontconfig knows no DejaVu Sans font (package fonts-dejavu-core)";

  const struct {
    std::uint8_t Style;
    const char* FileName;
  } cases[] = {
      {0, "DejaVuSans.ttf"},
      {1, "DejaVuSans-Bold.ttf"},
      {2, "DejaVuSans-Oblique.ttf"},
      {3, "DejaVuSans-BoldOblique.ttf"},
  };
  for (const auto& c : cases) {
    GetFontFileName("DejaVu Sans", c.Style, file);
    EXPECT_EQ(std::filesystem::path(file).filename(), c.FileName) << "style " << int(c.Style);
    EXPECT_TRUE(std::filesystem::path(file).is_absolute()) << file;
  }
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
