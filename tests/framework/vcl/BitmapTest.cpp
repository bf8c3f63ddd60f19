/*
 * Exercises a bitmap class from its empty state through pixel formats, resizing, palettes,
 * transparency, streams, files and copying. Most tests build a small bitmap with a helper, fill it
 * through SetPixel or raw row access, apply one operation and read the pixels back with GetPixel.
 * Row 0 is the top row throughout. Save and load are checked as a pair, so an error made alike in
 * both directions would go unnoticed here.
 */
#include "framework/vcl/Bitmap.h"

#include "framework/TempFolder.h"
#include "framework/vcl/BmpFixture.h"
#include "framework/vcl/MemoryStream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

// The format is set while the bitmap is still empty, so there are no pixels to convert yet.
std::unique_ptr<TBitmap> NewBitmap(TPixelFormat format, int width, int height) {
  std::unique_ptr<TBitmap> bitmap(NewObject<TBitmap>());
  bitmap->SetPixelFormat(format);
  bitmap->SetSize(width, height);
  return bitmap;
}

// Fills the bitmap with colours that differ from pixel to pixel (as far as
// the format can tell them apart).
void Paint(TBitmap& bitmap) {
  // The casts wrap at 256. For the sizes painted here (up to 7 columns or 4 rows) the values still
  // differ: x = 6 gives red 240 and blue 75, and y = 3 gives green 270 - 256 = 14.
  for (int y = 0; y < bitmap.Height(); ++y)
    for (int x = 0; x < bitmap.Width(); ++x)
      bitmap.SetPixel(x, y,
                      RGBToColor(static_cast<std::uint8_t>(40 * x), static_cast<std::uint8_t>(90 * y),
                                 static_cast<std::uint8_t>(255 - 30 * x)));
}

TEST(BitmapTest, ANewBitmapIsEmptyWithTheDeviceFormat) {
  std::unique_ptr<TBitmap> bitmap(NewObject<TBitmap>());
  EXPECT_TRUE(bitmap->Empty());
  EXPECT_EQ(bitmap->PixelFormat(), pfDevice);
  EXPECT_EQ(bitmap->BitsPerPixel(), 32);
  EXPECT_FALSE(bitmap->Transparent());
  // Made by class reference like every picture class.
  std::unique_ptr<TGraphic> graphic(CreateAs<TGraphic>(ClassOf<TBitmap>()));
  EXPECT_STREQ(graphic->ClassName(), "TBitmap");
}

TEST(BitmapTest, RowsArePaddedToFourBytesAndCheckedOnAccess) {
  // The pitch is the pixel bits rounded up to whole bytes, then to a multiple of 4: 5 pixels at 4
  // bits take 20 bits, so 3 bytes and a pitch of 4; at 24 bits they take 15 bytes and a pitch of
  // 16.
  const struct {
    TPixelFormat Format;
    std::int64_t Pitch;  // for 5 pixels
  } cases[] = {{pf1bit, 4}, {pf4bit, 4}, {pf8bit, 8}, {pf15bit, 12}, {pf16bit, 12}, {pf24bit, 16}, {pf32bit, 20}};
  for (const auto& c : cases) {
    auto bitmap = NewBitmap(c.Format, 5, 3);
    EXPECT_EQ(bitmap->RowPitch(), c.Pitch) << c.Format;
    // The positive difference also fixes the memory order: row 1 lies directly behind row 0.
    EXPECT_EQ(bitmap->ScanLine(1) - bitmap->ScanLine(0), c.Pitch) << c.Format;
    // Relies on the enum order, with the indexed formats up to pf8bit and the other listed ones
    // after it. An indexed bitmap has a palette from the start, with 2, 16 or 256 entries.
    EXPECT_EQ(bitmap->GetPalette().size(), c.Format <= pf8bit ? std::size_t(1) << bitmap->BitsPerPixel() : 0u);
    EXPECT_THROW(bitmap->ScanLine(3), EInvalidGraphicOperation);
    EXPECT_THROW(bitmap->ScanLine(-1), EInvalidGraphicOperation);
  }
  std::unique_ptr<TBitmap> bitmap(NewObject<TBitmap>());
  EXPECT_THROW(bitmap->SetSize(-1, 1), EInvalidGraphic);
  EXPECT_THROW(bitmap->SetPixelFormat(pfCustom), EInvalidGraphic);
}

TEST(BitmapTest, ResizingKeepsThePixelsThatStayInside) {
  auto bitmap = NewBitmap(pf24bit, 3, 2);
  Paint(*bitmap);
  const TColor kept = bitmap->GetPixel(1, 1);
  bitmap->SetSize(2, 4);
  EXPECT_EQ(bitmap->GetPixel(1, 1), kept);
  // Row 3 is new and comes up black. Column 2 is now outside, and GetPixel answers clNone there,
  // whereas ScanLine raises for a row outside.
  EXPECT_EQ(bitmap->GetPixel(1, 3), clBlack);
  EXPECT_EQ(bitmap->GetPixel(2, 0), clNone);
}

TEST(BitmapTest, ChangingThePixelFormatConvertsThePixels) {
  auto bitmap = NewBitmap(pf24bit, 2, 1);
  bitmap->SetPixel(0, 0, clRed);
  bitmap->SetPixel(1, 0, RGBToColor(250, 250, 5));
  bitmap->SetPixelFormat(pf32bit);
  EXPECT_EQ(bitmap->ScanLine(0)[3], 255);  // opaque
  EXPECT_EQ(bitmap->GetPixel(0, 0), clRed);

  // Each conversion starts from the result of the one before. (250, 250, 5) becomes exact yellow
  // here, so the 15-bit step below finds yellow and not the colour first set.
  bitmap->SetPixelFormat(pf4bit);  // nearest of the 16 standard colours
  EXPECT_EQ(bitmap->GetPixel(0, 0), clRed);
  EXPECT_EQ(bitmap->GetPixel(1, 0), clYellow);

  bitmap->SetPixelFormat(pf15bit);
  EXPECT_EQ(bitmap->GetPixel(1, 0), clYellow);
  bitmap->SetPixelFormat(pf1bit);
  // Red differs from black in one channel and from white in two; for yellow it is the other way
  // round.
  EXPECT_EQ(bitmap->GetPixel(0, 0), clBlack);
  EXPECT_EQ(bitmap->GetPixel(1, 0), clWhite);
}

TEST(BitmapTest, PalettesAreAlwaysFullSize) {
  auto bitmap = NewBitmap(pf8bit, 1, 1);
  // Only two entries are given, black and white; the remaining 254 have to be filled in.
  bitmap->SetPalette(GreyPalette(2));
  ASSERT_EQ(bitmap->GetPalette().size(), 256u);
  bitmap->ScanLine(0)[0] = 1;
  EXPECT_EQ(bitmap->GetPixel(0, 0), clWhite);
  bitmap->ScanLine(0)[0] = 200;  // beyond the palette given: black
  EXPECT_EQ(bitmap->GetPixel(0, 0), clBlack);
}

TEST(BitmapTest, TransparentColourIsTheBottomLeftPixelUntilFixed) {
  auto bitmap = NewBitmap(pf24bit, 2, 2);
  EXPECT_EQ(bitmap->GetTransparentMode(), tmAuto);
  // (0, 1) is the bottom left pixel of a 2 × 2 bitmap, because y counts from the top.
  bitmap->SetPixel(0, 1, clLime);
  EXPECT_EQ(bitmap->GetTransparentColor(), clLime);

  // Setting a colour switches the mode to fixed by itself.
  bitmap->SetTransparentColor(clFuchsia);
  EXPECT_EQ(bitmap->GetTransparentMode(), tmFixed);
  EXPECT_EQ(bitmap->GetTransparentColor(), clFuchsia);

  // Back in automatic mode the fuchsia is dropped and the pixel counts again.
  bitmap->SetTransparentMode(tmAuto);
  EXPECT_EQ(bitmap->GetTransparentColor(), clLime);
  bitmap->SetTransparentMode(tmFixed);  // fixes the colour it has now
  bitmap->SetPixel(0, 1, clBlue);
  EXPECT_EQ(bitmap->GetTransparentColor(), clLime);

  std::unique_ptr<TBitmap> empty(NewObject<TBitmap>());
  // Without pixels there is no corner to read.
  EXPECT_EQ(empty->GetTransparentColor(), clDefault);
}

TEST(BitmapTest, EveryPixelFormatSurvivesAStreamRoundTrip) {
  for (TPixelFormat format : {pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit, pfDevice}) {
    SCOPED_TRACE(format);
    auto bitmap = NewBitmap(format, 7, 3);
    Paint(*bitmap);
    if (format == pf32bit) bitmap->ScanLine(2)[3] = 77;  // the fourth byte is kept as it is
    std::unique_ptr<TMemoryStream> stream(NewObject<TMemoryStream>());
    bitmap->SaveToStream(stream.get());
    // Foreign bytes behind the picture show that loading stops at its end and leaves the position
    // there, so further data can follow in the same stream.
    stream->WriteBuffer("tail", 4);
    stream->SetPosition(0);

    std::unique_ptr<TBitmap> loaded(NewObject<TBitmap>());
    loaded->LoadFromStream(stream.get());
    EXPECT_EQ(stream->GetPosition(), stream->GetSize() - 4);
    // The device format has 32 bits per pixel and comes back as plain pf32bit.
    EXPECT_EQ(loaded->PixelFormat(), format == pfDevice ? pf32bit : format);
    EXPECT_EQ(loaded->GetPalette(), bitmap->GetPalette());
    ASSERT_EQ(loaded->Width(), 7);
    ASSERT_EQ(loaded->Height(), 3);
    // Compares the full pitch, so the padding bytes at the end of each row must match too.
    for (int y = 0; y < 3; ++y)
      EXPECT_EQ(0, std::memcmp(loaded->ScanLine(y), bitmap->ScanLine(y), static_cast<std::size_t>(bitmap->RowPitch())))
          << "row " << y;
  }
}

TEST(BitmapTest, BadDataLeavesTheBitmapAsItWas) {
  auto bitmap = NewBitmap(pf24bit, 2, 2);
  Paint(*bitmap);
  const TColor before = bitmap->GetPixel(1, 1);
  // 70000 columns exceed the decoder's limit of 65535, while "BM" alone ends inside the file
  // header. A failed load must change neither size nor pixels.
  const TBmpFixture huge = TBmpFixture(70000, 1).Pixels(std::string(16, '\0'));
  for (const std::string& bytes : {huge.Build(), std::string("BM"), std::string()}) {
    std::unique_ptr<TMemoryStream> stream(NewObject<TMemoryStream>());
    if (!bytes.empty()) stream->WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    stream->SetPosition(0);
    EXPECT_THROW(bitmap->LoadFromStream(stream.get()), EInvalidGraphic);
    EXPECT_EQ(bitmap->Width(), 2);
    EXPECT_EQ(bitmap->GetPixel(1, 1), before);
  }
}

TEST(BitmapTest, FilesAreSavedAndLoaded) {
  TTempFolder folder;
  auto bitmap = NewBitmap(pf8bit, 4, 4);
  Paint(*bitmap);
  bitmap->SaveToFile(folder.Path() + "picture.bmp");
  std::unique_ptr<TBitmap> loaded(NewObject<TBitmap>());
  loaded->LoadFromFile(folder.Path() + "picture.bmp");
  EXPECT_EQ(loaded->GetPixel(3, 3), bitmap->GetPixel(3, 3));
  // A file that cannot be opened raises a different exception from one with bad contents.
  EXPECT_THROW(loaded->LoadFromFile(folder.Path() + "missing.bmp"), EFOpenError);
}

TEST(BitmapTest, AssignCopiesEverythingAndNilEmpties) {
  auto source = NewBitmap(pf8bit, 3, 3);
  Paint(*source);
  source->SetTransparentColor(clAqua);
  source->SetTransparent(true);
  std::unique_ptr<TBitmap> copy(NewObject<TBitmap>());
  int changes = 0;
  // Attached before Assign, which must report one change in total although it takes over format,
  // pixels and transparency.
  copy->OnChange = [&](TObject*) { ++changes; };
  copy->Assign(source.get());
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(copy->GetModified());
  EXPECT_EQ(copy->PixelFormat(), pf8bit);
  EXPECT_EQ(copy->GetPixel(2, 2), source->GetPixel(2, 2));
  EXPECT_EQ(copy->GetTransparentColor(), clAqua);
  EXPECT_TRUE(copy->Transparent());
  // If both bitmaps shared their pixels, this write would turn the copy's pixel white as well.
  source->SetPixel(2, 2, clWhite);  // the copy is its own
  EXPECT_NE(copy->GetPixel(2, 2), clWhite);

  copy->Assign(nullptr);
  EXPECT_TRUE(copy->Empty());
}

}  // namespace
