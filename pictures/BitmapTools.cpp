/*
 * Converts between graphics, bitmaps and 32-bit bitmaps, and builds stretching, recolouring,
 * masked text, image list pictures and buffered painting on top of them. Conversions return new
 * objects owned by the caller, or null when there is no source. Functions taking IBitmap32 go
 * through the interface alone, while those taking TBitmap32 often work on its pixel array and call
 * Changed() once at the end. Drawing follows the source's draw mode, combine mode and master
 * alpha, so helpers set these on a temporary bitmap just before drawing it.
 */
#include "pictures/BitmapTools.h"

#include "framework/InterfaceFactoryTools.h"
#include "framework/RectTools.h"
#include "framework/vcl/Colors.h"
#include "pictures/Blend.h"
#include "pictures/SystemColors.h"
#include "platform/StringConv.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The other side of a size kept in the aspect ratio `ratio`, at least 1.
std::int32_t ProportionalSide(double ratio, std::int32_t given) {
  // The ratio is the wanted side over the given one: a 300 by 200 source at height 50 gives 1.5 *
  // 50 = 75. Clamping comes before the cast, so a huge result can't overflow.
  const double side = std::nearbyint(ratio * static_cast<double>(given));
  return static_cast<std::int32_t>(std::clamp(side, 1.0, static_cast<double>(INT32_MAX)));
}

// Copies size and pixels through the interface, so any implementation will do.
void CopyPixels(IBitmap32* source, std::int32_t width, std::int32_t height, TColor32* target) {
  for (std::int32_t y = 0; y < height; ++y) {
    // A row the source can't supply is skipped, and the target keeps what it had there. Target
    // rows are packed, width pixels apart.
    const TColor32* row = source->ScanLine(y);
    if (row) std::memcpy(target + static_cast<std::size_t>(y) * width, row, static_cast<std::size_t>(width) * 4);
  }
}

// The list's image with its alpha; false when the index is outside the list.
bool ImageListEntry(TCustomImageList* imageList, std::int32_t index, TBitmap32& entry) {
  if (!imageList) return false;
  std::unique_ptr<TBitmap> bitmap(NewObject<TBitmap>());
  if (!imageList->GetBitmap(index, bitmap.get())) return false;
  // The list keeps each image's alpha; keying a colour out as well would
  // also hide the opaque pixels that happen to have that colour.
  ImageListBitmapToBitmap32(bitmap.get(), &entry);
  return true;
}

// Grey by brightness, each pixel keeping its alpha.
void MakeGray(TBitmap32& bitmap) {
  TColor32* bits = bitmap.Bits();
  const std::size_t count = static_cast<std::size_t>(bitmap.Width()) * static_cast<std::size_t>(bitmap.Height());
  for (std::size_t i = 0; i < count; ++i) bits[i] = GrayOf(bits[i]);
  bitmap.Changed();
}

}  // namespace

// --- conversions ---

std::unique_ptr<TBitmap> GraphicToBitmap(TGraphic* Graphic, const TClass* BitmapClass) {
  if (!Graphic) return nullptr;
  // Without a class given a plain TBitmap is made; otherwise the result is an instance of the
  // requested class.
  std::unique_ptr<TBitmap> result(CreateAs<TBitmap>(BitmapClass ? BitmapClass : ClassOf<TBitmap>()));
  result->Assign(Graphic);
  // Graphics of other kinds end up as 24-bit bitmaps, which have no alpha channel; a source that
  // is already a bitmap skips this conversion.
  if (!Graphic->InheritsFrom(ClassOf<TBitmap>())) result->SetPixelFormat(pf24bit);
  return result;
}

std::unique_ptr<TBitmap> PictureToBitmap(TPicture* Picture, const TClass* BitmapClass) {
  if (!Picture) return nullptr;
  // A picture without a graphic gives null, through the check in GraphicToBitmap.
  return GraphicToBitmap(Picture->GetGraphic(), BitmapClass);
}

std::unique_ptr<TBitmap32> GraphicToBitmap32(TGraphic* Graphic) {
  if (!Graphic) return nullptr;
  std::unique_ptr<TBitmap32> result(NewObject<TBitmap32>());
  result->Assign(Graphic);
  return result;
}

std::unique_ptr<TBitmap> Bitmap32ToBitmap(const TBitmap32* Bitmap32) {
  if (!Bitmap32) return nullptr;
  std::unique_ptr<TBitmap> result(NewObject<TBitmap>());
  result->SetPixelFormat(pf32bit);
  result->Assign(const_cast<TBitmap32*>(Bitmap32));
  return result;
}

std::unique_ptr<TBitmap32> CopyToBitmap32(IBitmap32* Source) {
  if (!Source) return nullptr;
  std::unique_ptr<TBitmap32> result(NewObject<TBitmap32>());
  const std::int32_t width = Source->GetWidth(), height = Source->GetHeight();
  result->SetSize(width, height);
  CopyPixels(Source, width, height, result->Bits());
  result->SetDrawMode(Source->GetDrawMode());
  result->SetCombineMode(Source->GetCombineMode());
  const std::int32_t resampler = Source->GetResampler();
  // The resampler number comes from another implementation, so one outside the known range is
  // passed over and the new bitmap keeps its default.
  if (resampler >= sfNearest && resampler <= sfLinear) SetBitmap32Resampler(result.get(), resampler);
  return result;
}

std::unique_ptr<TBitmap> IBitmap32ToBitmap(IBitmap32* Source) {
  if (!Source) return nullptr;
  std::unique_ptr<TBitmap> result(NewObject<TBitmap>());
  result->SetPixelFormat(pf32bit);
  const std::int32_t width = Source->GetWidth(), height = Source->GetHeight();
  result->SetSize(width, height);
  for (std::int32_t y = 0; y < height; ++y) {
    const TColor32* row = Source->ScanLine(y);
    if (row) std::memcpy(result->ScanLine(y), row, static_cast<std::size_t>(width) * 4);
  }
  return result;
}

// The handle is the bitmap's own painter, so it lives no longer than the bitmap's canvas. A null
// or empty bitmap gives null.
HDC CanvasForBitmap32(TBitmap32* Bitmap32) { return Bitmap32 ? Bitmap32->Canvas() : nullptr; }

// --- resources ---

void LoadBitmap32FromResource(TModuleHandle Instance, const std::string& ResName, const std::string& Ext,
                              IPtr<IBitmap32>& Bitmap, TDrawMode DrawMode) {
  // Cleared first and set again only after success, so on failure the caller holds null and not
  // the previous picture.
  Bitmap = nullptr;
  IPtr<IBitmap32> result = TryCreateInterface<IBitmap32>();
  if (!result) return;
  result->LoadFromResource(Instance, ResName, Ext);
  // An empty bitmap after loading counts as failure.
  if (result->Empty()) return;
  result->SetDrawMode(DrawMode);
  Bitmap = result;
}

void LoadBitmap32FromBitmapResource(TModuleHandle Instance, const std::string& ResName, IPtr<IBitmap32>& Bitmap) {
  Bitmap = nullptr;
  IPtr<IBitmap32> result = TryCreateInterface<IBitmap32>();
  if (!result) return;
  result->LoadFromResourceName(Instance, ResName);
  if (result->Empty()) return;
  Bitmap = result;
}

// --- resampling ---

void StretchBitmap32Into(IBitmap32* Source, IBitmap32* Target, TColor32 BackColor, std::int32_t Width,
                         std::int32_t Height, bool KeepAspect, bool Centre) {
  if (!Source || !Target) return;
  // Stretching a bitmap into itself reads from a copy: sizing the target
  // would wipe the source first.
  IPtr<IBitmap32> copy;
  // The copy is held until the function returns, since Source is then just a plain pointer into
  // it.
  if (SameObject(Source, Target)) {
    copy = Source->Clone();
    Source = copy.get();
  }
  const TRect sourceRect = Source->BoundsRect();
  // At least 1, so that an empty source doesn't divide by zero in the ratios.
  const double sourceWidth = std::max(sourceRect.Width(), 1), sourceHeight = std::max(sourceRect.Height(), 1);
  TRect drawRect;
  bool wholeTarget = true;
  std::int32_t targetWidth = Width, targetHeight = Height;
  // A zero side means: work it out from the other one. This comes before KeepAspect, which matters
  // when both sides are given.
  if (Width == 0) {
    targetWidth = ProportionalSide(sourceWidth / sourceHeight, Height);
  } else if (Height == 0) {
    targetHeight = ProportionalSide(sourceHeight / sourceWidth, Width);
  } else if (KeepAspect) {
    FitRectInto(sourceRect, Rect(0, 0, Width, Height), Centre, drawRect);
    wholeTarget = false;
    // Without centring the target shrinks to the fitted picture, so no border is left. With it the
    // target keeps the full size and the border is filled below.
    if (!Centre) {
      targetWidth = drawRect.Right;
      targetHeight = drawRect.Bottom;
    }
  }
  Target->SetSize(targetWidth, targetHeight);
  const std::int32_t width = Target->GetWidth(), height = Target->GetHeight();
  if (wholeTarget) drawRect = Rect(0, 0, width, height);

  // A source that blends lets the target show through, so the whole target gets the background
  // first. An opaque one covers its own area, and filling the border is enough.
  if (Source->GetDrawMode() != dmOpaque) {
    Target->Clear(BackColor);
  } else if (Centre) {
    // Strips above, left, below and right of the picture. For a target of 100 by 100 and a picture
    // from y = 25 to 75, the top and bottom strips are filled and the side strips are empty and
    // skipped.
    const TRect bands[] = {Rect(0, 0, drawRect.Right, drawRect.Top), Rect(0, 0, drawRect.Left, drawRect.Bottom),
                           Rect(0, drawRect.Bottom, drawRect.Right, height),
                           Rect(drawRect.Right, 0, width, drawRect.Bottom)};
    for (const TRect& band : bands)
      if (band.Right > band.Left && band.Bottom > band.Top) Target->FillRectS(band, BackColor);
  }
  Target->Draw(drawRect, sourceRect, Source);
}

void ResizeBitmap32(IBitmap32* Bitmap, std::int32_t Width, std::int32_t Height) {
  if (!Bitmap || (Bitmap->GetWidth() == Width && Bitmap->GetHeight() == Height)) return;
  IPtr<IBitmap32> copy = Bitmap->Clone();
  // Set on the copy, so the pixels are resampled with their alpha and not blended into the cleared
  // target. The bitmap's own draw mode isn't touched.
  copy->SetDrawMode(dmOpaque);
  StretchBitmap32Into(copy.get(), Bitmap, 0, Width, Height, false, false);
}

void FlattenBitmap32(IBitmap32* Source, IBitmap32* Target, TColor32 BackColor) {
  // The same object on both sides is left alone, as sizing and clearing the target would destroy
  // the source.
  if (!Source || !Target || SameObject(Source, Target)) return;
  if (Source->GetDrawMode() == dmOpaque) {
    Target->Assign(Source);
    return;
  }
  Target->SetSize(Source->GetWidth(), Source->GetHeight());
  Target->Clear(BackColor);
  Target->Draw(0, 0, Source);
  // The background is now part of the pixels, so later drawing of the target has nothing left to
  // blend.
  Target->SetDrawMode(dmOpaque);
}

// --- pixels ---

void ChangeBitmap32Saturation(TBitmap32* Bitmap, std::int32_t Value, bool Absolute) {
  if (!Bitmap || Bitmap->Empty()) return;
  const std::size_t count = static_cast<std::size_t>(Bitmap->Width()) * static_cast<std::size_t>(Bitmap->Height());
  ChangeColor32Saturation(std::span(Bitmap->Bits(), count), Value, Absolute);
  Bitmap->Changed();
}

void ChangeColor32Saturation(std::span<TColor32> Pixels, std::int32_t Value, bool Absolute) {
  for (TColor32& pixel : Pixels) {
    std::int32_t h, s, v;
    RGBToHSV(RedComponent(pixel), GreenComponent(pixel), BlueComponent(pixel), h, s, v);
    // Greys have no hue, so giving them saturation would tint them with an arbitrary colour.
    if (s == 0) continue;
    // A relative change is added in 64 bits and then limited: 200 plus 100 gives 255, and 200
    // minus 250 gives 0.
    s = Absolute ? std::clamp(Value, 0, 255)
                 : static_cast<std::int32_t>(std::clamp<std::int64_t>(std::int64_t(s) + Value, 0, 255));
    std::int32_t r, g, b;
    HSVToRGB(h, s, v, r, g, b);
    pixel = Color32(static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(b),
                    AlphaComponent(pixel));
  }
}

void CopyAlphaChannel(const TBitmap32* AlphaSource, TBitmap32* Target) {
  if (!AlphaSource || !Target || AlphaSource->Empty() || Target->Empty()) return;
  auto pixels = [](const TBitmap32* b) {
    return static_cast<std::size_t>(b->Width()) * static_cast<std::size_t>(b->Height());
  };
  // Pixels are paired by their position in the array, not by x and y. With unequal counts the rest
  // of the target keeps its alpha.
  const std::size_t count = std::min(pixels(AlphaSource), pixels(Target));
  const TColor32* from = AlphaSource->Bits();
  TColor32* to = Target->Bits();
  for (std::size_t i = 0; i < count; ++i) to[i] = (to[i] & 0x00FFFFFF) | (from[i] & 0xFF000000);
  Target->Changed();
}

void ColorMaskToAlpha(TBitmap32* Bitmap, TColor32 Color) {
  if (!Bitmap || Bitmap->Empty()) return;
  TColor32* bits = Bitmap->Bits();
  const std::size_t count = static_cast<std::size_t>(Bitmap->Width()) * static_cast<std::size_t>(Bitmap->Height());
  const TColor32 colour = Color & 0x00FFFFFF;
  // The lowest byte, blue, becomes the alpha and the colour is replaced: 0xFF808080 turns into the
  // given colour with alpha 0x80. Pixels that are 0 stay 0. The alpha of Color itself is dropped,
  // so callers apply it separately.
  for (std::size_t i = 0; i < count; ++i)
    if (bits[i] != 0) bits[i] = colour | (bits[i] & 0xFF) << 24;
  Bitmap->Changed();
}

void DrawCheckerboard(TBitmap32* Bitmap, std::int32_t X, std::int32_t Y, std::int32_t CellSize, TColor32 Color1,
                      TColor32 Color2) {
  if (!Bitmap || Bitmap->Empty() || CellSize < 1) return;
  // In 64 bits: the first cell starts up to two cells before the bitmap.
  const std::int64_t cell = CellSize;
  // Makes the pattern travel with X and Y: the cell at (X, Y) has Color1. With cells of 8, X = 10
  // and Y = 0, left is -6 and parity 1, so the cell at (10, 0) is row 1, column 2, and the sum 4
  // is even.
  const std::int64_t parity = X / cell + Y / cell;
  const std::int64_t left = X % cell - cell, top = Y % cell - cell;
  Bitmap->BeginUpdate();
  std::int64_t row = 0;
  for (std::int64_t y = top; y < Bitmap->Height(); y += cell, ++row) {
    std::int64_t column = 0;
    for (std::int64_t x = left; x < Bitmap->Width(); x += cell, ++column) {
      // Compared with 0 and not with 1, because a negative offset can make the remainder -1.
      const TColor32 colour = (row + column + parity) % 2 != 0 ? Color2 : Color1;
      // Cells at the border reach outside the bitmap and are clipped by FillRectS. The far edges
      // are limited because a huge cell size could push them past 32 bits.
      Bitmap->FillRectS(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y),
                        static_cast<std::int32_t>(std::min<std::int64_t>(x + cell, INT32_MAX)),
                        static_cast<std::int32_t>(std::min<std::int64_t>(y + cell, INT32_MAX)), colour);
    }
  }
  Bitmap->EndUpdate();
  Bitmap->Changed();
}

// --- text and image lists ---

void DrawAlphaText(TBitmap32* Bitmap, const TRect& R, const std::string& Text, TColor32 Color,
                   std::uint32_t Flags) {
  if (!Bitmap || Bitmap->Empty()) return;
  const std::u16string text = Utf8ToUtf16(Text);
  // A working copy, since measuring writes to the rectangle; its size becomes the mask's size.
  TRect measured = R;
  Bitmap->Textout(measured, Flags | DT_CALCRECT, text);
  std::unique_ptr<TBitmap32> mask(NewObject<TBitmap32>());
  mask->Font() = Bitmap->Font();
  // White text on zero pixels leaves the coverage in the colour bytes, which is where
  // ColorMaskToAlpha reads it.
  mask->Font().Color = clWhite;
  mask->SetSize(measured.Width(), measured.Height());
  if (mask->Empty()) return;
  mask->Clear(0);
  TRect area = mask->BoundsRect();
  // The measuring flag must be off here, or this call would compute a size again and draw nothing.
  mask->Textout(area, Flags & ~DT_CALCRECT, text);
  ColorMaskToAlpha(mask.get(), Color);
  mask->SetDrawMode(dmBlend);
  mask->SetCombineMode(cmMerge);
  // Brings back the transparency of Color, which ColorMaskToAlpha leaves out. The mask's alpha
  // then carries the letter shapes alone.
  mask->SetMasterAlpha(AlphaComponent(Color));
  Bitmap->Draw(R.Left, R.Top, mask.get());
}

std::int32_t AddBitmap32ToImageList(TBitmap32* Bitmap, TCustomImageList* ImageList, bool Fit, TColor MaskColor) {
  if (!Bitmap || !ImageList) return -1;
  // The same resolved colour fills the background and goes to AddMasked, so what the bitmap
  // doesn't cover is recognised as transparent.
  const TColor mask = ColorToRGB(MaskColor);
  // This changes the caller's bitmap: its draw mode and resampler stay set after the call.
  Bitmap->SetDrawMode(dmBlend);
  SetBitmap32Resampler(Bitmap, sfMitchell);
  std::unique_ptr<TBitmap32> image(NewObject<TBitmap32>());
  image->SetSize(ImageList->GetWidth(), ImageList->GetHeight());
  image->Clear(WinColorToColor32(mask));
  if (!Fit || (Bitmap->Width() == image->Width() && Bitmap->Height() == image->Height())) {
    // Centred without scaling. A bitmap 20 wide in a list 16 wide starts at -2 and loses 2 pixels
    // on both sides.
    image->Draw((image->Width() - Bitmap->Width()) / 2, (image->Height() - Bitmap->Height()) / 2, Bitmap);
  } else {
    TRect fitted;
    FitRectInto(Bitmap->BoundsRect(), image->BoundsRect(), true, fitted);
    image->Draw(fitted, Bitmap->BoundsRect(), Bitmap);
  }
  std::unique_ptr<TBitmap> bitmap = Bitmap32ToBitmap(image.get());
  return ImageList->AddMasked(bitmap.get(), mask);
}

void ImageListBitmapToBitmap32(TBitmap* Bitmap, TBitmap32* Bitmap32) {
  if (!Bitmap || !Bitmap32) return;
  Bitmap32->Assign(Bitmap);
  if (!Bitmap->Transparent() || Bitmap32->Empty()) return;
  const TColor transparent = Bitmap->GetTransparentColor();
  // These two values name no actual colour, so there is nothing to compare the pixels with.
  if (transparent == clNone || transparent == clDefault) return;
  // Compared without alpha. A matching pixel keeps its colour and has its alpha set to 0.
  const TColor32 key = ColorToColor32(transparent) & 0x00FFFFFF;
  TColor32* bits = Bitmap32->Bits();
  const std::size_t count = static_cast<std::size_t>(Bitmap32->Width()) * static_cast<std::size_t>(Bitmap32->Height());
  for (std::size_t i = 0; i < count; ++i)
    if ((bits[i] & 0x00FFFFFF) == key) bits[i] &= 0x00FFFFFF;
  Bitmap32->Changed();
}

std::unique_ptr<TBitmap32> GetTintedImageListBitmap32(TCustomImageList* ImageList, std::int32_t Index,
                                                      TColor Color) {
  std::unique_ptr<TBitmap32> entry(NewObject<TBitmap32>());
  if (!ImageListEntry(ImageList, Index, *entry)) return nullptr;
  // The tint is used twice: mixed into the grey picture, and as the background below.
  const TColor32 tint = ColorToColor32(Color);
  // The grey picture under the tint at 140 of 255; its shape stays in alpha.
  TColor32* bits = entry->Bits();
  const std::size_t count = static_cast<std::size_t>(entry->Width()) * static_cast<std::size_t>(entry->Height());
  for (std::size_t i = 0; i < count; ++i)
    bits[i] = SetAlpha(CombineReg(tint, GrayOf(bits[i]), 0x8C), AlphaComponent(bits[i]));
  entry->SetDrawMode(dmBlend);
  std::unique_ptr<TBitmap32> result(NewObject<TBitmap32>());
  result->SetSize(entry->Width(), entry->Height());
  // Filled with the tint, so the places where the picture is transparent show the plain colour.
  result->Clear(tint);
  result->Draw(0, 0, entry.get());
  return result;
}

std::unique_ptr<TBitmap32> OverlayImageListBitmap32(TCustomImageList* ImageList, std::int32_t Index,
                                                    const TBitmap32* Bitmap) {
  std::unique_ptr<TBitmap32> entry(NewObject<TBitmap32>());
  if (!ImageListEntry(ImageList, Index, *entry)) return nullptr;
  std::unique_ptr<TBitmap32> result(NewObject<TBitmap32>());
  result->Assign(const_cast<TBitmap32*>(Bitmap));
  entry->SetDrawMode(dmBlend);
  // 75 of 255 is about 29 percent. It stays in force for both drawings below.
  entry->SetMasterAlpha(75);
  result->Draw(0, 0, entry.get());
  // Changes the entry in place, so it has to follow the first drawing: the picture goes on faintly
  // in colour, then faintly in grey.
  MakeGray(*entry);
  result->Draw(0, 0, entry.get());
  return result;
}

// --- painting ---

void PaintBuffered(HDC DC, const TRect& R, IBitmap32* Source) {
  if (!DC || !Source) return;
  IPtr<IBitmap32> buffer = TryCreateInterface<IBitmap32>();
  if (!buffer) return;
  buffer->SetSize(R.Width(), R.Height());
  if (buffer->Empty()) return;
  // The buffer starts with what is already on the target, so a source that blends has the right
  // background beneath it.
  buffer->Draw(buffer->BoundsRect(), R, DC);
  // The whole source is scaled to the buffer, which has the size of R.
  buffer->Draw(buffer->BoundsRect(), Source->BoundsRect(), Source);
  // The target is written once, with the finished picture, so the steps in between don't appear on
  // it.
  buffer->DrawTo(DC, R.Left, R.Top);
}
