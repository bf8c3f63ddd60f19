/*
 * Feeds hand-built and saved icon files to the icon class and checks pixels and transparency.
 * FourBitIcon assembles a complete file byte by byte and StreamOf wraps it for loading. The tests
 * cover the mask becoming alpha, damaged data leaving a loaded icon as it was, and a round trip
 * through a saved file.
 */
#include "framework/vcl/Icon.h"

#include "framework/TempFolder.h"
#include "framework/vcl/MemoryStream.h"
#include "platform/LittleEndian.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// A 2 × 2 icon of 4 bits per pixel: indexes 1 2 / 3 4 from the top, the
// top-left pixel masked out.
std::string FourBitIcon() {
  std::string file;
  AppendLE<std::uint16_t>(file, 0);  // icon directory
  AppendLE<std::uint16_t>(file, 1);
  AppendLE<std::uint16_t>(file, 1);
  // Header, 16 palette entries, two picture rows and two mask rows: 40 + 64 + 8 + 8 = 120 bytes.
  const std::uint32_t imageBytes = 40 + 16 * 4 + 2 * 4 + 2 * 4;
  file += std::string{2, 2, 16, 0};  // directory entry
  AppendLE<std::uint16_t>(file, 1);
  AppendLE<std::uint16_t>(file, 4);
  AppendLE<std::uint32_t>(file, imageBytes);
  // The image starts after the 6-byte directory and its one 16-byte entry.
  AppendLE<std::uint32_t>(file, 22);
  AppendLE<std::uint32_t>(file, 40);  // bitmap header: twice the height for picture and mask
  AppendLE<std::int32_t>(file, 2);
  AppendLE<std::int32_t>(file, 4);
  AppendLE<std::uint16_t>(file, 1);
  AppendLE<std::uint16_t>(file, 4);
  // These 24 zero bytes complete the 40-byte header.
  for (int i = 0; i < 6; ++i) AppendLE<std::uint32_t>(file, 0);
  // Entry 2 becomes blue 20, green 40, red 10, the colour the test expects at (1, 0). The casts
  // are needed because braces refuse narrowing; values above 255 wrap.
  for (int i = 0; i < 16; ++i) file += std::string{char(10 * i), char(20 * i), char(5 * i), 0};  // B, G, R
  // Bottom-up rows of four bytes: the picture, then the mask.
  file += std::string{0x34, 0, 0, 0};
  file += std::string{0x12, 0, 0, 0};
  file += std::string{0, 0, 0, 0};
  // The highest bit belongs to the leftmost pixel, so 0x80 masks out the top-left one.
  file += std::string{char(0x80), 0, 0, 0};
  EXPECT_EQ(file.size(), 22 + imageBytes);
  return file;
}

std::unique_ptr<TMemoryStream> StreamOf(const std::string& bytes) {
  std::unique_ptr<TMemoryStream> stream(NewObject<TMemoryStream>());
  stream->WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  // Writing leaves the position at the end; loading has to start at the beginning.
  stream->SetPosition(0);
  return stream;
}

// Valid for 32-bit bitmaps only: four bytes a pixel, alpha last.
std::uint8_t Alpha(const TBitmap& bitmap, int x, int y) { return bitmap.ScanLine(y)[x * 4 + 3]; }

TEST(Icon, TheFirstPictureLoadsWithItsMaskAsAlpha) {
  std::unique_ptr<TIcon> icon(NewObject<TIcon>());
  icon->LoadFromStream(StreamOf(FourBitIcon()).get());
  ASSERT_EQ(icon->PixelFormat(), pf32bit);
  ASSERT_EQ(icon->Width(), 2);
  ASSERT_EQ(icon->Height(), 2);
  EXPECT_EQ(Alpha(*icon, 0, 0), 0);
  EXPECT_EQ(Alpha(*icon, 1, 0), 255);
  EXPECT_EQ(Alpha(*icon, 0, 1), 255);
  EXPECT_EQ(Alpha(*icon, 1, 1), 255);
  EXPECT_EQ(icon->GetPixel(1, 0), RGBToColor(10, 40, 20));  // entry 2
  EXPECT_EQ(icon->GetPixel(0, 1), RGBToColor(15, 60, 30));  // entry 3
  EXPECT_EQ(icon->GetPixel(1, 1), RGBToColor(20, 80, 40));  // entry 4
}

TEST(Icon, BadDataRaisesAndLeavesTheIcon) {
  std::unique_ptr<TIcon> icon(NewObject<TIcon>());
  icon->LoadFromStream(StreamOf(FourBitIcon()).get());
  const std::string icon4 = FourBitIcon();
  // No data, a wrong signature, and a file cut off eight bytes into the image header.
  for (const std::string& bad : {std::string(), std::string("BM not an icon"), icon4.substr(0, 30)}) {
    EXPECT_THROW(icon->LoadFromStream(StreamOf(bad).get()), EInvalidGraphic);
    EXPECT_EQ(icon->Width(), 2);
  }
}

TEST(Icon, SavesAnIcoFileThatLoadsBackWithItsAlpha) {
  std::unique_ptr<TIcon> icon(NewObject<TIcon>());
  icon->SetPixelFormat(pf32bit);
  icon->SetSize(3, 2);
  const std::uint8_t pixels[2][12] = {{1, 2, 3, 255, 40, 50, 60, 0, 200, 100, 0, 255},
                                      {9, 8, 7, 255, 0, 0, 0, 0, 255, 255, 255, 255}};
  for (int y = 0; y < 2; ++y) std::copy(pixels[y], pixels[y] + 12, icon->ScanLine(y));

  TTempFolder folder;
  icon->SaveToFile(folder / "saved.ico");
  std::unique_ptr<TIcon> loaded(NewObject<TIcon>());
  loaded->LoadFromFile(folder / "saved.ico");
  ASSERT_EQ(loaded->Width(), 3);
  ASSERT_EQ(loaded->Height(), 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) {
      SCOPED_TRACE(testing::Message() << x << "," << y);
      EXPECT_EQ(Alpha(*loaded, x, y), pixels[y][x * 4 + 3]);
      // The colour of a fully transparent pixel, such as 40, 50, 60 in the first row, need not
      // survive saving.
      if (pixels[y][x * 4 + 3] != 0) {
        EXPECT_EQ(loaded->GetPixel(x, y), icon->GetPixel(x, y));
      }
    }

  // A bitmap without alpha saves opaque.
  std::unique_ptr<TIcon> opaque(NewObject<TIcon>());
  opaque->SetPixelFormat(pf24bit);
  opaque->SetSize(1, 1);
  opaque->SetPixel(0, 0, RGBToColor(1, 2, 3));
  auto stream = StreamOf("");
  opaque->SaveToStream(stream.get());
  stream->SetPosition(0);
  loaded->LoadFromStream(stream.get());
  EXPECT_EQ(Alpha(*loaded, 0, 0), 255);
  EXPECT_EQ(loaded->GetPixel(0, 0), RGBToColor(1, 2, 3));

  // Windows icons are at most 256 pixels a side, and an empty one is none.
  opaque->SetSize(257, 1);
  EXPECT_THROW(opaque->SaveToStream(stream.get()), EInvalidGraphic);
  opaque->SetSize(0, 0);
  EXPECT_THROW(opaque->SaveToStream(stream.get()), EInvalidGraphic);
}

}  // namespace
