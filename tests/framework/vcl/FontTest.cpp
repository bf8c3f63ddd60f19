#include "framework/vcl/Font.h"

#include <gtest/gtest.h>

namespace {

TEST(FontTest, HeightAndSizeConvertAtScreenResolution) {
  TFont font;
  EXPECT_EQ(font.Size, 8);
  EXPECT_EQ(font.Height(), -11);  // 8 * 96 / 72 = 10.67

  font.SetHeight(-13);  // 13 * 72 / 96 = 9.75
  EXPECT_EQ(font.Size, 10);
  font.SetHeight(16);  // a cell height gives a negative size
  EXPECT_EQ(font.Size, -12);
  EXPECT_EQ(font.Height(), 16);

  // Sizes from files may be absurd; the conversion stays in range.
  font.Size = INT32_MIN;
  EXPECT_EQ(font.Height(), INT32_MAX);
}

TEST(FontTest, StylesAndEquality) {
  TFontStyles styles{fsBold, fsUnderline};
  EXPECT_EQ(styles.ToByte(), 0x05);
  styles.Exclude(fsBold);
  styles.Include(fsStrikeOut);
  EXPECT_TRUE(styles.Contains(fsUnderline));
  EXPECT_FALSE(styles.Contains(fsBold));
  EXPECT_EQ(TFontStyles::FromByte(0xFC), (TFontStyles{fsUnderline, fsStrikeOut}));

  TFont a;
  TFont b;
  EXPECT_EQ(a, b);
  b.Style = styles;
  EXPECT_NE(a, b);
}

}  // namespace
