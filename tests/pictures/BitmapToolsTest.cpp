/*
 * Checks bitmap stretching, flattening, conversion, resource loading, pixel operations, text,
 * image lists, painting, system colours and wizard icons by comparing exact pixels with results
 * worked out by hand. The bitmap tests share one fixture, which registers creators with the
 * interface factory before the body runs; bitmaps made through that factory depend on this
 * registration, and teardown takes it back. A second fixture extends the first for the wizard
 * entries, whose icons are compared with a picture loaded from the module resources. Colours are
 * written as 0xAARRGGBB, so 0x80FF0000 is red at alpha 128.
 */
#include "pictures/BitmapTools.h"

#include "framework/GUIDListImp.h"
#include "framework/InterfaceFactoryTools.h"
#include "framework/StreamImp.h"
#include "framework/vcl/Colors.h"
#include "pictures/Blend.h"
#include "pictures/OutputWizardPluginImp.h"
#include "pictures/SystemColors.h"
#include "platform/ModuleResources.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace {

// The interface factory makes bitmaps and resource streams for these tests.
class BitmapTools : public ::testing::Test {
 protected:
  void SetUp() override {
    // Must match the UnregisterModuleResourcePrefix call in TearDown. The resource tests look
    // pictures up through the same HInstance() that is tied to this prefix here.
    RegisterModuleResourcePrefix(HInstance(), "brisvuepicturestest");
    FBitmapCreator = IPtr<ICreator>(NewObject<TIBitmap32Creator>());
    FResourceCreator = IPtr<ICreator>(NewObject<TIResourceStreamCreator>());
    // The creators are registered under the interface they make, which is how
    // CreateInterfaceAs<IBitmap32>() in NewBitmap can work without naming a class.
    GetInterfaceFactory()->RegisterCreator(IIDOf<IBitmap32>(), FBitmapCreator.get(), HInstance());
    GetInterfaceFactory()->RegisterCreator(IIDOf<IResourceStream>(), FResourceCreator.get(), HInstance());
  }
  void TearDown() override {
    // The factory is reached through a global function and outlives the fixture, so registrations
    // are removed by interface here, before the next test's SetUp adds its own creators.
    GetInterfaceFactory()->UnregisterInterface(IIDOf<IBitmap32>());
    GetInterfaceFactory()->UnregisterInterface(IIDOf<IResourceStream>());
    UnregisterModuleResourcePrefix(HInstance());
  }

  // Needs the registered IBitmap32 creator, so it can be called only between SetUp and TearDown.
  // Clear comes after SetSize because it fills the pixels that the bitmap has at that moment.
  static IPtr<IBitmap32> NewBitmap(std::int32_t width, std::int32_t height, TColor32 fill) {
    IPtr<IBitmap32> bitmap = CreateInterfaceAs<IBitmap32>();
    bitmap->SetSize(width, height);
    bitmap->Clear(fill);
    return bitmap;
  }

  // The factory is handed raw pointers from these members. They keep a reference for the whole
  // test, since GoogleTest destroys the fixture only after TearDown has unregistered the
  // interfaces.
  IPtr<ICreator> FBitmapCreator;
  IPtr<ICreator> FResourceCreator;
};

TColor32 At(IBitmap32* bitmap, std::int32_t x, std::int32_t y) { return bitmap->GetPixel(x, y); }

// --- stretching ---

TEST_F(BitmapTools, KeepAspectAndCentreLeavesBackgroundBandsAboveAndBelow) {
  IPtr<IBitmap32> source = NewBitmap(400, 300, 0xFF00FF00);
  // The odd size and colour show that the target's former size and content do not survive the
  // stretch.
  IPtr<IBitmap32> target = NewBitmap(7, 7, 0xFF123456);
  StretchBitmap32Into(source.get(), target.get(), 0xFFFF0000, 200, 200, true, true);
  ASSERT_EQ(target->GetWidth(), 200);
  ASSERT_EQ(target->GetHeight(), 200);
  // 400 × 300 fitted into 200 × 200 scales by 1/2 to 200 × 150, leaving (200 − 150) / 2 = 25 rows
  // on each side. The picture therefore covers rows 25 to 174; testing both sides of each border
  // catches a shift by one row.
  for (std::int32_t x : {0, 100, 199}) {
    EXPECT_EQ(At(target.get(), x, 0), 0xFFFF0000u);
    EXPECT_EQ(At(target.get(), x, 24), 0xFFFF0000u);
    EXPECT_EQ(At(target.get(), x, 25), 0xFF00FF00u);
    EXPECT_EQ(At(target.get(), x, 174), 0xFF00FF00u);
    EXPECT_EQ(At(target.get(), x, 175), 0xFFFF0000u);
    EXPECT_EQ(At(target.get(), x, 199), 0xFFFF0000u);
  }
}

TEST_F(BitmapTools, TargetSizes) {
  // A side of 0 is derived from the other: 400 · 90 / 300 = 120 for the first case and 300 · 120 /
  // 400 = 90 for the second. In the third, 400 · 1 / 300 = 1.33 gives 1. Keeping the aspect
  // shrinks the target to the fitted size unless centring is also asked for, which retains the
  // full requested size.
  struct {
    std::int32_t width, height;
    bool keepAspect, centre;
    std::int32_t expectedWidth, expectedHeight;
  } const cases[] = {
      {0, 90, false, false, 120, 90},    // the missing side keeps the aspect ratio
      {120, 0, false, false, 120, 90},
      {0, 1, false, false, 1, 1},        // at least 1
      {200, 200, true, false, 200, 150}, // the fitted size without centring
      {200, 200, false, false, 200, 200},
      {300, 100, true, true, 300, 100},
  };
  IPtr<IBitmap32> source = NewBitmap(400, 300, 0xFF0000FF);
  for (const auto& c : cases) {
    IPtr<IBitmap32> target = NewBitmap(1, 1, 0);
    StretchBitmap32Into(source.get(), target.get(), 0xFFFFFFFF, c.width, c.height, c.keepAspect, c.centre);
    EXPECT_EQ(target->GetWidth(), c.expectedWidth) << c.width << "x" << c.height;
    EXPECT_EQ(target->GetHeight(), c.expectedHeight) << c.width << "x" << c.height;
  }
  // Bands left and right of a 133 × 100 picture centred in 300 × 100.
  IPtr<IBitmap32> target = NewBitmap(1, 1, 0);
  StretchBitmap32Into(source.get(), target.get(), 0xFFFFFFFF, 300, 100, true, true);
  // The left margin is (300 − 133) / 2 = 83.5. The picture may thus cover columns 83 to 215 or 84
  // to 216, and the probes at 82, 84, 215 and 217 hold for either rounding; columns 83 and 216 are
  // left out on purpose.
  for (std::int32_t y : {0, 99}) {
    EXPECT_EQ(At(target.get(), 0, y), 0xFFFFFFFFu);
    EXPECT_EQ(At(target.get(), 82, y), 0xFFFFFFFFu);
    EXPECT_EQ(At(target.get(), 84, y), 0xFF0000FFu);
    EXPECT_EQ(At(target.get(), 215, y), 0xFF0000FFu);
    EXPECT_EQ(At(target.get(), 217, y), 0xFFFFFFFFu);
    EXPECT_EQ(At(target.get(), 299, y), 0xFFFFFFFFu);
  }
}

TEST_F(BitmapTools, TranslucentSourcesAreDrawnOverTheBackColour) {
  IPtr<IBitmap32> source = NewBitmap(4, 4, 0x00000000);
  source->SetPixel(1, 1, 0xFF00FF00);
  // With dmBlend the transparent pixels let the back colour through, while the one opaque pixel
  // replaces it. Equal source and target sizes keep resampling from mixing the two.
  source->SetDrawMode(dmBlend);
  IPtr<IBitmap32> target = NewBitmap(4, 4, 0xFF123456);
  StretchBitmap32Into(source.get(), target.get(), 0xFFFF0000, 4, 4, false, false);
  EXPECT_EQ(At(target.get(), 0, 0), 0xFFFF0000u);
  EXPECT_EQ(At(target.get(), 1, 1), 0xFF00FF00u);

  // Into itself: the picture is read before the bitmap is resized.
  IPtr<IBitmap32> self = NewBitmap(2, 2, 0xFF00FF00);
  StretchBitmap32Into(self.get(), self.get(), 0, 4, 4, false, false);
  // Pixel (3, 3) lies outside the former 2 × 2 area, so it can be green only if the old picture
  // was stretched over the enlarged bitmap.
  EXPECT_EQ(At(self.get(), 3, 3), 0xFF00FF00u);
  // A null source or a null target must simply be tolerated; these two calls pass by returning.
  StretchBitmap32Into(nullptr, target.get(), 0, 4, 4, false, false);
  StretchBitmap32Into(source.get(), nullptr, 0, 4, 4, false, false);
}

TEST_F(BitmapTools, ResizeResamplesOnlyWhenTheSizeDiffers) {
  IPtr<IBitmap32> bitmap = NewBitmap(4, 2, 0xFF000000);
  bitmap->FillRectS(2, 0, 4, 2, 0xFFFFFFFF);
  bitmap->SetPixel(0, 0, 0x12345678);
  bitmap->SetDrawMode(dmBlend);
  // An unchanged buffer address together with the untouched translucent pixel shows that asking
  // for the present size neither reallocates nor redraws, even in dmBlend.
  const TColor32* bits = bitmap->GetBits();
  ResizeBitmap32(bitmap.get(), 4, 2);
  EXPECT_EQ(bitmap->GetBits(), bits);
  EXPECT_EQ(At(bitmap.get(), 0, 0), 0x12345678u);

  // Makes the left half uniformly black again. Halving then maps each 2 × 2 block of one colour to
  // one pixel, so the expected values are exact and no mixed edge colour arises.
  bitmap->SetPixel(0, 0, 0xFF000000);
  ResizeBitmap32(bitmap.get(), 2, 1);
  ASSERT_EQ(bitmap->GetWidth(), 2);
  EXPECT_EQ(At(bitmap.get(), 0, 0), 0xFF000000u);
  EXPECT_EQ(At(bitmap.get(), 1, 0), 0xFFFFFFFFu);
  EXPECT_EQ(bitmap->GetDrawMode(), dmBlend);
}

TEST_F(BitmapTools, FlattenDrawsOverTheBackColourOrCopies) {
  IPtr<IBitmap32> source = NewBitmap(2, 1, 0x80FFFFFF);
  source->SetPixel(1, 0, 0x00000000);
  source->SetDrawMode(dmBlend);
  IPtr<IBitmap32> target = NewBitmap(5, 5, 0xFF0000FF);
  // White at alpha 128 over black gives 255 · 128 / 255 = 128 = 0x80 per colour channel. The fully
  // transparent pixel shows the plain back colour, and the target takes the source's size and ends
  // up dmOpaque.
  FlattenBitmap32(source.get(), target.get(), 0xFF000000);
  ASSERT_EQ(target->GetWidth(), 2);
  ASSERT_EQ(target->GetHeight(), 1);
  EXPECT_EQ(At(target.get(), 0, 0), 0xFF808080u);
  EXPECT_EQ(At(target.get(), 1, 0), 0xFF000000u);
  EXPECT_EQ(target->GetDrawMode(), dmOpaque);

  // An opaque source is copied as it is, alpha included, so the back colour plays no part.
  source->SetDrawMode(dmOpaque);
  FlattenBitmap32(source.get(), target.get(), 0xFF000000);
  EXPECT_EQ(At(target.get(), 0, 0), 0x80FFFFFFu);
  EXPECT_EQ(At(target.get(), 1, 0), 0x00000000u);
}

// --- conversions ---

class TOtherBitmap : public TBitmap {
  // Gives the subclass its own run-time identity, which ClassOf<TOtherBitmap>() passes on and
  // ClassName() reports in the test below.
  BV_CLASS(TOtherBitmap, TBitmap)
};

TEST_F(BitmapTools, ConversionsKeepSizeAndPixels) {
  EXPECT_FALSE(GraphicToBitmap(nullptr));
  EXPECT_FALSE(GraphicToBitmap32(nullptr));
  EXPECT_FALSE(Bitmap32ToBitmap(nullptr));
  EXPECT_FALSE(CopyToBitmap32(nullptr));
  EXPECT_FALSE(IBitmap32ToBitmap(nullptr));
  TPicture empty;
  // A picture that holds no graphic yields null, just as a null argument does.
  EXPECT_FALSE(PictureToBitmap(&empty));

  TBitmap32 original;
  original.SetSize(3, 2);
  // The six pixels all differ, in alpha too (0x10, 0x20 and so on up to 0x60), so a swapped row, a
  // lost alpha channel or a reordered channel would show up in the round trip.
  for (std::int32_t i = 0; i < 6; ++i) original.Bits()[i] = 0x10203040u * static_cast<TColor32>(i + 1);
  std::unique_ptr<TBitmap> bitmap = Bitmap32ToBitmap(&original);
  ASSERT_TRUE(bitmap);
  EXPECT_EQ(bitmap->PixelFormat(), pf32bit);
  std::unique_ptr<TBitmap32> back = GraphicToBitmap32(bitmap.get());
  ASSERT_EQ(back->Width(), 3);
  EXPECT_TRUE(std::equal(original.Bits(), original.Bits() + 6, back->Bits()));

  std::unique_ptr<TBitmap> typed = GraphicToBitmap(bitmap.get(), ClassOf<TOtherBitmap>());
  EXPECT_STREQ(typed->ClassName(), "TOtherBitmap");
  EXPECT_EQ(typed->PixelFormat(), pf32bit);
  EXPECT_EQ(typed->GetPixel(2, 1), bitmap->GetPixel(2, 1));
  TPicture picture;
  picture.SetGraphic(bitmap.get());
  std::unique_ptr<TBitmap> fromPicture = PictureToBitmap(&picture);
  ASSERT_TRUE(fromPicture);
  EXPECT_EQ(fromPicture->Width(), 3);
  // The requested class has to be a kind of TBitmap, as TOtherBitmap is; TBitmap32 is refused with
  // an exception rather than a null result.
  EXPECT_THROW(GraphicToBitmap(bitmap.get(), ClassOf<TBitmap32>()), EClassError);

  IPtr<IBitmap32> source = NewBitmap(3, 2, 0);
  std::copy(original.Bits(), original.Bits() + 6, source->GetBits());
  std::unique_ptr<TBitmap> viaInterface = IBitmap32ToBitmap(source.get());
  ASSERT_EQ(viaInterface->Height(), 2);
  // 12 bytes are one row of three 32-bit pixels. Row 1 is compared so that a vertical flip would
  // be noticed.
  EXPECT_EQ(0, std::memcmp(viaInterface->ScanLine(1), bitmap->ScanLine(1), 12));

  EXPECT_EQ(CanvasForBitmap32(nullptr), nullptr);
  TBitmap32 none;
  // A bitmap without a size has no canvas either; only the one holding pixels returns a pointer.
  EXPECT_EQ(CanvasForBitmap32(&none), nullptr);
  EXPECT_NE(CanvasForBitmap32(&original), nullptr);
}

TEST_F(BitmapTools, CopyToBitmap32TakesOverOnlyTheSimpleResamplers) {
  IPtr<IBitmap32> source = NewBitmap(2, 2, 0x11223344);
  source->SetDrawMode(dmBlend);
  source->SetCombineMode(cmMerge);
  // The loop relies on the resampler constants being consecutive. Indices up to sfLinear are
  // carried over, and the later ones fall back to sfNearest, while draw mode, combine mode and
  // pixels are copied in each round.
  for (std::int32_t index = sfNearest; index <= sfMitchell; ++index) {
    source->SetResampler(index);
    ASSERT_EQ(source->GetResampler(), index);
    std::unique_ptr<TBitmap32> copy = CopyToBitmap32(source.get());
    EXPECT_EQ(GetResamplerIndex(copy.get()), index <= sfLinear ? index : sfNearest) << index;
    EXPECT_EQ(copy->DrawMode(), dmBlend);
    EXPECT_EQ(copy->CombineMode(), cmMerge);
    EXPECT_EQ(copy->Pixel(1, 1), 0x11223344u);
  }
}

// --- resources ---

TEST_F(BitmapTools, BitmapsFromResourcesOrNil) {
  IPtr<IBitmap32> bitmap = NewBitmap(1, 1, 0);
  // The pointer itself is an in-out argument: success leaves a bitmap of the resource's size in
  // the given draw mode, and failure clears it. A caller must therefore test it after the call,
  // even if it was set before.
  LoadBitmap32FromResource(HInstance(), "Picture", "bmp", bitmap, dmBlend);
  ASSERT_TRUE(bitmap);
  EXPECT_EQ(bitmap->GetWidth(), 3);
  EXPECT_EQ(bitmap->GetDrawMode(), dmBlend);
  LoadBitmap32FromResource(HInstance(), "NoSuchPicture", "bmp", bitmap, dmBlend);
  EXPECT_FALSE(bitmap);

  // The pointer is null after the failed load above, so this also shows that the function supplies
  // a bitmap when it is given none.
  LoadBitmap32FromBitmapResource(HInstance(), "Picture", bitmap);
  ASSERT_TRUE(bitmap);
  EXPECT_EQ(bitmap->GetHeight(), 2);
  LoadBitmap32FromBitmapResource(HInstance(), "NoSuchPicture", bitmap);
  EXPECT_FALSE(bitmap);
}

// --- pixels ---

TEST_F(BitmapTools, SaturationChangesKeepAlphaAndLeaveGreyGrey) {
  TBitmap32 bitmap;
  bitmap.SetSize(3, 1);
  bitmap.Bits()[0] = 0x80FF0000;
  bitmap.Bits()[1] = 0x4000FF80;
  bitmap.Bits()[2] = 0xFF808080;
  // With true the value is the new saturation itself. At 0, red (255, 0, 0) and (0, 255, 128) both
  // become white, because the largest channel is kept and the others rise to it.
  ChangeBitmap32Saturation(&bitmap, 0, true);
  EXPECT_EQ(bitmap.Bits()[0], 0x80FFFFFFu);
  EXPECT_EQ(bitmap.Bits()[1], 0x40FFFFFFu);
  EXPECT_EQ(bitmap.Bits()[2], 0xFF808080u);

  bitmap.Bits()[0] = 0xFFFF0000;
  // With false the value is added to the present saturation: 255 − 128 = 127, which lifts the
  // smaller channels of pure red to 255 − 127 = 128.
  ChangeBitmap32Saturation(&bitmap, -128, false);
  EXPECT_EQ(bitmap.Bits()[0], Color32(255, 128, 128));
  // Full saturation brings the pink back to pure red. Grey has no hue to strengthen, so it stays
  // as it is even at 255.
  ChangeBitmap32Saturation(&bitmap, 255, true);
  EXPECT_EQ(bitmap.Bits()[0], 0xFFFF0000u);
  EXPECT_EQ(bitmap.Bits()[2], 0xFF808080u);
}

TEST_F(BitmapTools, AlphaChannelsAndColourMasks) {
  TBitmap32 alpha;
  alpha.SetSize(4, 4);
  alpha.Clear(0x7F000000);
  TBitmap32 target;
  target.SetSize(2, 3);
  target.Clear(0xFF123456);
  // The source has more pixels than the target: only the target's are touched.
  CopyAlphaChannel(&alpha, &target);
  for (std::int32_t i = 0; i < 6; ++i) EXPECT_EQ(target.Bits()[i], 0x7F123456u);
  alpha.SetSize(1, 1);
  alpha.Clear(0x01FFFFFF);
  // Pixels are paired by their index in the buffer, not by x and y, and the copy stops at the
  // shorter of the two. One source pixel changes target pixel 0 only.
  CopyAlphaChannel(&alpha, &target);
  EXPECT_EQ(target.Bits()[0], 0x01123456u);
  EXPECT_EQ(target.Bits()[1], 0x7F123456u);

  TBitmap32 mask;
  mask.SetSize(3, 1);
  mask.Bits()[0] = 0;
  mask.Bits()[1] = 0xFF404040;
  mask.Bits()[2] = 0x00000001;
  // The mask's brightness becomes the alpha: 0x40 grey gives 0x40, and a lone blue of 1 still
  // gives 1. Neither the mask's own alpha nor the 0x80 of the colour enters the result, and a zero
  // pixel stays entirely zero.
  ColorMaskToAlpha(&mask, 0x80FF8000);
  EXPECT_EQ(mask.Bits()[0], 0u);
  EXPECT_EQ(mask.Bits()[1], 0x40FF8000u);
  EXPECT_EQ(mask.Bits()[2], 0x01FF8000u);
}

TEST_F(BitmapTools, CheckerboardCellsAndTheirColours) {
  TBitmap32 board;
  board.SetSize(20, 20);
  // A cell takes the first colour when its column and row numbers add up to an even number: (19,
  // 19) lies in cell (2, 2), sum 4. Both colours are written with their alpha unchanged, not
  // blended.
  DrawCheckerboard(&board, 0, 0, 8, 0x00FFFFFF, 0xFFBFBFBF);
  EXPECT_EQ(board.Pixel(0, 0), 0x00FFFFFFu);
  EXPECT_EQ(board.Pixel(7, 7), 0x00FFFFFFu);
  EXPECT_EQ(board.Pixel(8, 0), 0xFFBFBFBFu);
  EXPECT_EQ(board.Pixel(0, 8), 0xFFBFBFBFu);
  EXPECT_EQ(board.Pixel(8, 8), 0x00FFFFFFu);
  EXPECT_EQ(board.Pixel(19, 19), 0x00FFFFFFu);

  // The cell with its corner at (X, Y) has the first colour, wherever that is.
  struct {
    std::int32_t x, y, px, py;
    TColor32 expected;
  } const cases[] = {{3, 0, 3, 0, 1}, {3, 0, 2, 0, 2}, {3, 0, 11, 0, 2}, {-3, 0, 0, 0, 1}, {-3, 0, 5, 0, 2},
                     {-11, 0, 0, 0, 2}, {8, 0, 0, 0, 2}, {8, 8, 0, 0, 1}, {13, -5, 5, 3, 1}, {13, -5, 4, 3, 2}};
  for (const auto& c : cases) {
    DrawCheckerboard(&board, c.x, c.y, 8, 1, 2);
    EXPECT_EQ(board.Pixel(c.px, c.py), c.expected) << c.x << "," << c.y << " at " << c.px << "," << c.py;
  }
  board.Clear(5);
  // A cell size of 0 draws nothing and must not end in a division by zero; the 5 shows that the
  // board was left alone.
  DrawCheckerboard(&board, 0, 0, 0, 1, 2);
  EXPECT_EQ(board.Pixel(0, 0), 5u);
}

// --- text ---

TEST_F(BitmapTools, AlphaTextColoursOnlyWhereTheTextCovers) {
  TBitmap32 bitmap;
  bitmap.SetSize(80, 30);
  bitmap.Clear(0xFFFFFFFF);
  bitmap.Font().Name = "DejaVu Sans";
  bitmap.Font().Size = 14;
  // Red over opaque white keeps red and alpha at 255 for any degree of coverage, and only green
  // and blue fall. That is why the loop can demand 0xFF for both even at smoothed glyph edges.
  DrawAlphaText(&bitmap, Rect(10, 5, 80, 30), "Hg", 0xFFFF0000, DT_LEFT | DT_SINGLELINE);
  std::int32_t red = 0, touched = 0;
  for (std::int32_t y = 0; y < 30; ++y)
    for (std::int32_t x = 0; x < 80; ++x) {
      const TColor32 p = bitmap.Pixel(x, y);
      if (p == 0xFFFFFFFF) continue;
      ++touched;
      EXPECT_GE(x, 10);
      EXPECT_GE(y, 5);
      EXPECT_EQ(AlphaComponent(p), 0xFF);
      EXPECT_EQ(RedComponent(p), 0xFF);
      if (p == 0xFFFF0000) ++red;
    }
  // Low thresholds instead of exact counts, as the glyph shapes depend on the installed font and
  // its renderer.
  EXPECT_GT(touched, 20);
  EXPECT_GT(red, 5);

  // Colour alpha 0: nothing shows.
  TBitmap32 untouched;
  untouched.SetSize(40, 20);
  untouched.Clear(0xFF00FF00);
  DrawAlphaText(&untouched, untouched.BoundsRect(), "Hg", 0x00FF0000, DT_LEFT);
  for (std::int32_t i = 0; i < 40 * 20; ++i) ASSERT_EQ(untouched.Bits()[i], 0xFF00FF00u);
  TBitmap32 empty;
  // Drawing on a bitmap without pixels must neither fail nor give it a size.
  DrawAlphaText(&empty, Rect(0, 0, 10, 10), "Hg", 0xFFFF0000, DT_LEFT);
  EXPECT_TRUE(empty.Empty());
}

// --- image lists ---

TEST_F(BitmapTools, AFittedBitmapFillsTheMiddleBandOfItsImage) {
  TCustomImageList list(16, 16);
  TBitmap32 bitmap;
  bitmap.SetSize(32, 16);
  bitmap.Clear(0xFF2040C0);
  // 32 × 16 fitted into 16 × 16 becomes 16 × 8 with a margin of (16 − 8) / 2 = 4, hence the band
  // from row 4 to row 11. The return value is the index of the new image.
  EXPECT_EQ(AddBitmap32ToImageList(&bitmap, &list, true, clFuchsia), 0);
  // The call changes the caller's bitmap: its draw mode and resampler stay set afterwards.
  EXPECT_EQ(bitmap.DrawMode(), dmBlend);
  EXPECT_EQ(GetResamplerIndex(&bitmap), sfMitchell);
  std::unique_ptr<TBitmap> image(NewObject<TBitmap>());
  ASSERT_TRUE(list.GetBitmap(0, image.get()));
  std::unique_ptr<TBitmap32> pixels = GraphicToBitmap32(image.get());
  ASSERT_EQ(pixels->Width(), 16);
  ASSERT_EQ(pixels->Height(), 16);
  for (std::int32_t y = 0; y < 16; ++y) {
    const bool band = y >= 4 && y < 12;
    for (std::int32_t x = 0; x < 16; ++x)
      ASSERT_EQ(AlphaComponent(pixels->Pixel(x, y)), band ? 0xFF : 0) << x << "," << y;
  }
  EXPECT_EQ(pixels->Pixel(8, 8), 0xFF2040C0u);

  // Without Fit it is centred at its own size; the mask may be a system colour.
  TBitmap32 small;
  small.SetSize(4, 2);
  small.Clear(0xFF000000);
  // The 4 × 2 picture starts at ((16 − 4) / 2, (16 − 2) / 2) = (6, 7) and covers columns 6 to 9
  // and rows 7 to 8. The probes at (5, 7) and (6, 9) lie just outside it.
  EXPECT_EQ(AddBitmap32ToImageList(&small, &list, false, 0xFF00000F), 1);
  ASSERT_TRUE(list.GetBitmap(1, image.get()));
  pixels = GraphicToBitmap32(image.get());
  EXPECT_EQ(AlphaComponent(pixels->Pixel(6, 7)), 0xFF);
  EXPECT_EQ(AlphaComponent(pixels->Pixel(5, 7)), 0);
  EXPECT_EQ(AlphaComponent(pixels->Pixel(6, 9)), 0);
  EXPECT_EQ(AddBitmap32ToImageList(nullptr, &list, true, clFuchsia), -1);
}

TEST_F(BitmapTools, TransparentColourOfAClassLibraryBitmap) {
  std::unique_ptr<TBitmap> bitmap(NewObject<TBitmap>());
  bitmap->SetPixelFormat(pf24bit);
  bitmap->SetSize(2, 2);
  bitmap->SetPixel(0, 0, clRed);
  bitmap->SetPixel(1, 0, clLime);
  bitmap->SetPixel(0, 1, clLime);  // bottom-left
  bitmap->SetPixel(1, 1, clBlue);
  TBitmap32 result;
  // The 24-bit source has no alpha, so without the Transparent flag its pixels arrive opaque.
  ImageListBitmapToBitmap32(bitmap.get(), &result);
  EXPECT_EQ(result.Pixel(1, 0), 0xFF00FF00u);

  bitmap->SetTransparent(true);
  // The bottom-left pixel, lime here, supplies the transparent colour. Matching pixels elsewhere,
  // such as (1, 0), also get alpha 0 but keep their colour channels.
  ImageListBitmapToBitmap32(bitmap.get(), &result);
  EXPECT_EQ(result.Pixel(1, 0), 0x0000FF00u);
  EXPECT_EQ(result.Pixel(0, 1), 0x0000FF00u);
  EXPECT_EQ(result.Pixel(0, 0), 0xFFFF0000u);

  // A fixed colour is compared as a colour too.
  bitmap->SetTransparentColor(clBlue);
  ImageListBitmapToBitmap32(bitmap.get(), &result);
  EXPECT_EQ(result.Pixel(1, 1), 0x000000FFu);
  EXPECT_EQ(result.Pixel(1, 0), 0xFF00FF00u);
}

TEST_F(BitmapTools, TintedAndOverlaidImagesKeepTheImageShape) {
  TCustomImageList list(4, 4);
  std::unique_ptr<TBitmap> image(NewObject<TBitmap>());
  image->SetPixelFormat(pf24bit);
  image->SetSize(4, 4);
  for (std::int32_t y = 0; y < 4; ++y)
    for (std::int32_t x = 0; x < 4; ++x) image->SetPixel(x, y, x < 2 ? clWhite : clFuchsia);
  // The two right columns are masked out and the two left ones stay white, so each half tests a
  // different case below.
  ASSERT_EQ(list.AddMasked(image.get(), clFuchsia), 0);

  const TColor32 tint = 0xFF0000FF;
  std::unique_ptr<TBitmap32> tinted = GetTintedImageListBitmap32(&list, 0, clBlue);
  ASSERT_TRUE(tinted);
  ASSERT_EQ(tinted->Width(), 4);
  // The tint has weight 0x8C = 140 of 255. White keeps 255 · 115 / 255 = 115 in red and green
  // while blue stays 255, which gives 0xFF7373FF; masked pixels come out as the plain tint.
  EXPECT_EQ(tinted->Pixel(0, 0), SetAlpha(CombineReg(tint, 0xFFFFFFFF, 0x8C), 0xFF));
  EXPECT_EQ(tinted->Pixel(3, 3), tint);
  EXPECT_FALSE(GetTintedImageListBitmap32(&list, 1, clBlue));
  EXPECT_FALSE(GetTintedImageListBitmap32(nullptr, 0, clBlue));

  TBitmap32 background;
  background.SetSize(4, 4);
  background.Clear(0xFF000000);
  std::unique_ptr<TBitmap32> overlaid = OverlayImageListBitmap32(&list, 0, &background);
  ASSERT_TRUE(overlaid);
  EXPECT_EQ(overlaid->Pixel(3, 0), 0xFF000000u);
  // The image is expected to be laid over the background twice at master alpha 75. White over
  // black gives 75 the first time, and (255 · 75 + 75 · 180) / 255 = 128 the second.
  const std::uint8_t once = RedComponent(BlendRegEx(0xFFFFFFFF, 0xFF000000, 75));
  EXPECT_EQ(RedComponent(overlaid->Pixel(0, 0)), RedComponent(BlendRegEx(0xFFFFFFFF, Color32(once, once, once), 75)));
  EXPECT_FALSE(OverlayImageListBitmap32(&list, -1, &background));
}

// --- painting ---

TEST_F(BitmapTools, BufferedPaintingBlendsOverWhatThePainterShows) {
  QImage screen(20, 20, QImage::Format_ARGB32);
  screen.fill(QColor(0, 0, 255));
  IPtr<IBitmap32> source = NewBitmap(2, 2, 0x80FF0000);
  source->SetDrawMode(dmBlend);
  {
    // The inner block ends the painter before the image is read, so all drawing has reached it by
    // then.
    QPainter painter(&screen);
    // The 2 × 2 source is stretched over the rectangle, so (10, 10) is covered: red 128, blue 255
    // · 127 / 255 = 127. Right and bottom are exclusive, which leaves (15, 15) blue.
    PaintBuffered(&painter, Rect(5, 5, 15, 15), source.get());
  }
  const QRgb inside = screen.pixel(10, 10);
  EXPECT_EQ(qRed(inside), 0x80);
  EXPECT_EQ(qBlue(inside), 0x7F);
  EXPECT_EQ(screen.pixel(4, 4), QColor(0, 0, 255).rgb());
  EXPECT_EQ(screen.pixel(15, 15), QColor(0, 0, 255).rgb());
}

TEST(SystemColors, SystemColoursResolveThroughThePalette) {
  // Ordinary colours, and clNone as well, pass through unchanged; only system colours are looked
  // up.
  EXPECT_EQ(ColorToRGB(clFuchsia), clFuchsia);
  EXPECT_EQ(ColorToRGB(clNone), clNone);
  const QColor button = QGuiApplication::palette().color(QPalette::Active, QPalette::Button);
  EXPECT_EQ(ColorToRGB(0xFF00000F),
            RGBToColor(static_cast<std::uint8_t>(button.red()), static_cast<std::uint8_t>(button.green()),
                       static_cast<std::uint8_t>(button.blue())));
  EXPECT_EQ(ColorToRGB(0xFF000063), clBlack);
  // Other threads do not touch the palette: they get the classic defaults.
  TColor fromWorker = 0;
  // The lambda captures fromWorker by reference. Joining at once keeps that reference valid and
  // guarantees that the write is finished before the comparison.
  std::thread([&] { fromWorker = ColorToRGB(0xFF00000F); }).join();
  EXPECT_EQ(fromWorker, RGBToColor(212, 208, 200));
}

// --- output-wizard entries: icons from the resources of the class's module ---

class TPicturedTestOutputWizardPlugin : public TRunnableOutputWizardPluginImp {
  BV_CLASS(TPicturedTestOutputWizardPlugin, TRunnableOutputWizardPluginImp)
public:
  std::string GetName() override { return "Bebildert"; }
  bool Run() override { return false; }
};

class TPicturedDemoTestOutputWizardPlugin : public TPicturedTestOutputWizardPlugin, public IDemoOutputWizardPlugin {
  // The body adds no behaviour, only IDemoOutputWizardPlugin, by which the tests tell demo entries
  // from ordinary ones.
  BV_CLASS(TPicturedDemoTestOutputWizardPlugin, TPicturedTestOutputWizardPlugin)
  BV_INTERFACES(TPicturedTestOutputWizardPlugin, IDemoOutputWizardPlugin)
};

class TUnpicturedTestOutputWizardPlugin : public TFolderOutputWizardPluginImp, public IDemoOutputWizardPlugin {
  BV_CLASS(TUnpicturedTestOutputWizardPlugin, TFolderOutputWizardPluginImp)
  BV_INTERFACES(TFolderOutputWizardPluginImp, IDemoOutputWizardPlugin)
public:
  std::string GetName() override { return "Ohne Bild"; }
  TGUID GetFolderID() override { return TGUID::Literal("{0F0F0F0F-0000-4000-8000-000000000001}"); }
};

class OutputWizardEntryIcons : public BitmapTools {
 protected:
  void SetUp() override {
    // The base fixture goes first, as icons need its bitmap and resource creators; TearDown undoes
    // the steps in reverse order.
    BitmapTools::SetUp();
    FListCreator = IPtr<ICreator>(NewObject<TIGUIDListCreator>());
    GetInterfaceFactory()->RegisterCreator(IIDOf<IGUIDList>(), FListCreator.get(), HInstance());
  }
  void TearDown() override {
    GetInterfaceFactory()->UnregisterInterface(IIDOf<IGUIDList>());
    BitmapTools::TearDown();
  }
  IPtr<ICreator> FListCreator;
};

TEST_F(OutputWizardEntryIcons, DemoEntriesFadeTheirPictureOthersKeepIt) {
  IPtr<IOutputWizardPlugin> plain(NewObject<TPicturedTestOutputWizardPlugin>());
  IPtr<IOutputWizardPlugin> demo(NewObject<TPicturedDemoTestOutputWizardPlugin>());
  IPtr<IBitmap32> picture = CreateInterfaceAs<IBitmap32>();
  ASSERT_TRUE(picture->LoadFromResource(HInstance(), "PNGTESTLOGO", "PNG"));

  IPtr<IBitmap32> plainIcon = plain->GetIcon();
  ASSERT_TRUE(plainIcon);
  ASSERT_EQ(plainIcon->GetWidth(), picture->GetWidth());
  ASSERT_EQ(plainIcon->GetHeight(), picture->GetHeight());
  const std::size_t count = static_cast<std::size_t>(picture->GetWidth() * picture->GetHeight());
  EXPECT_EQ(plainIcon->GetMasterAlpha(), 255u);
  // This comparison has to come before the saturation change further down, which alters the pixels
  // of picture in place.
  EXPECT_TRUE(std::equal(plainIcon->GetBits(), plainIcon->GetBits() + count, picture->GetBits()));

  IPtr<IBitmap32> demoIcon = demo->GetIcon();
  ASSERT_TRUE(demoIcon);
  EXPECT_EQ(demoIcon->GetMasterAlpha(), 200u);
  // A demo icon is the same picture at saturation 50 with master alpha 200. The fading by master
  // alpha is kept apart from the pixels, so these can still be compared exactly.
  ChangeBitmap32Saturation(Query<IBitmap32Object>(picture)->GetObject(), 50, true);
  EXPECT_TRUE(std::equal(demoIcon->GetBits(), demoIcon->GetBits() + count, picture->GetBits()));
  // Guards against a grey test picture, for which the saturation change would have no effect and
  // the check above would prove nothing.
  EXPECT_FALSE(std::equal(demoIcon->GetBits(), demoIcon->GetBits() + count, plainIcon->GetBits()));
}

TEST_F(OutputWizardEntryIcons, AMissingPictureGivesAnEmptyIconAndTheBasesAnswerTheirDefaults) {
  IPtr<IOutputWizardPlugin> folder(NewObject<TUnpicturedTestOutputWizardPlugin>());
  IPtr<IBitmap32> icon = folder->GetIcon();
  ASSERT_TRUE(icon);
  // A missing picture gives a bitmap object without pixels, not a null pointer, so callers check
  // Empty().
  EXPECT_TRUE(icon->Empty());
  // The identifier defaults to the class name, so renaming a plugin class changes it.
  EXPECT_EQ(folder->GetIdentifier(), "TUnpicturedTestOutputWizardPlugin");
  EXPECT_EQ(folder->GetFolderIDs()->GetCount(), 0);
  EXPECT_EQ(folder->GetCategory(), "");
  EXPECT_EQ(folder->GetDescription(), "");

  IPtr<IRunnableOutputWizardPlugin> runnable = Query<IRunnableOutputWizardPlugin>(
      IPtr<IOutputWizardPlugin>(NewObject<TPicturedDemoTestOutputWizardPlugin>()));
  ASSERT_TRUE(runnable);
  EXPECT_FALSE(runnable->NeedsSlideShow());
  // The folder base does not offer the runnable interface, so the query returns null instead of
  // throwing.
  EXPECT_FALSE(Query<IRunnableOutputWizardPlugin>(folder));
  EXPECT_TRUE(Query<IFolderOutputWizardPlugin>(folder));
}

}  // namespace
