// Turning pictures of the class library into GIF frames: indexed bitmaps are
// read as they are, other bitmaps reduced to a palette first, and the
// transparent parts of icons and transparent bitmaps become the frame's
// transparent colour.

#include "framework/vcl/Bitmap.h"
#include "framework/vcl/Icon.h"
#include "framework/vcl/Picture.h"
#include "pictures/GIFColorReduction.h"
#include "pictures/GIFImage.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

// An icon pixel at most half opaque counts as transparent: a GIF pixel is
// either shown or not.
constexpr std::uint8_t kIconOpaqueAlpha = 128;

// A size is a 16-bit field of the file.
constexpr int kMaxGIFDimension = 65535;

// Pixels that become the transparent colour: one byte per pixel, row by row,
// not 0 = transparent. Empty when nothing is to be transparent.
using TTransparencyMask = std::vector<std::uint8_t>;

// The mask of a bitmap marked transparent: the pixels of its transparent
// colour.
TTransparencyMask MaskOfTransparentColor(TBitmap* bitmap) {
  const int width = bitmap->Width();
  const int height = bitmap->Height();
  const TColor color = bitmap->GetTransparentColor();
  if (color == clNone || color == clDefault) return {};
  TTransparencyMask mask(static_cast<std::size_t>(width) * height);
  std::vector<std::uint8_t> bgra(static_cast<std::size_t>(width) * 4);
  for (int y = 0; y < height; ++y) {
    RowToBgra32(bitmap->ScanLine(y), width, bitmap->BitsPerPixel(), bitmap->GetPalette().data(), bgra.data());
    for (int x = 0; x < width; ++x) {
      const std::uint8_t* p = &bgra[static_cast<std::size_t>(x) * 4];
      mask[static_cast<std::size_t>(y) * width + x] = RGBToColor(p[2], p[1], p[0]) == color;
    }
  }
  return mask;
}

// An icon drawn onto a black 24-bit canvas, and its mask from the alpha.
std::unique_ptr<TBitmap> DrawIcon(TIcon* icon, TTransparencyMask& mask) {
  const int width = icon->Width();
  const int height = icon->Height();
  std::unique_ptr<TBitmap> canvas(NewObject<TBitmap>());
  canvas->SetPixelFormat(pf24bit);
  canvas->SetSize(width, height);
  mask.assign(static_cast<std::size_t>(width) * height, 0);
  std::vector<std::uint8_t> bgra(static_cast<std::size_t>(width) * 4);
  for (int y = 0; y < height; ++y) {
    RowToBgra32(icon->ScanLine(y), width, icon->BitsPerPixel(), icon->GetPalette().data(), bgra.data());
    std::uint8_t* out = canvas->ScanLine(y);
    for (int x = 0; x < width; ++x) {
      const std::uint8_t* p = &bgra[static_cast<std::size_t>(x) * 4];
      const int alpha = p[3];
      for (int c = 0; c < 3; ++c) out[3 * x + c] = static_cast<std::uint8_t>((p[c] * alpha + 127) / 255);
      mask[static_cast<std::size_t>(y) * width + x] = alpha < kIconOpaqueAlpha;
    }
  }
  return canvas;
}

// Recent colours of a true-colour picture and their table indexes, searched
// from the last hit backwards: neighbouring pixels mostly repeat a colour.
class TRecentColors {
public:
  int Find(TColor color) {
    for (int i = 0; i < kSize; ++i) {
      const int slot = (FLast - i + kSize) % kSize;
      if (FEntries[slot].Index >= 0 && FEntries[slot].Color == color) {
        FLast = slot;
        return FEntries[slot].Index;
      }
    }
    return -1;
  }
  void Add(TColor color, int index) {
    FLast = (FLast + 1) % kSize;
    FEntries[FLast] = {color, index};
  }

private:
  static constexpr int kSize = 8;
  struct TEntry {
    TColor Color = 0;
    int Index = -1;
  };
  std::array<TEntry, kSize> FEntries{};
  int FLast = 0;
};

}  // namespace

void TGIFSubImage::Assign(TPersistent* source) {
  if (source == nullptr) {
    Clear();
    return;
  }
  if (source->InheritsFrom(ClassOf<TGIFSubImage>())) {
    AssignFrame(static_cast<TGIFSubImage*>(source));
    return;
  }
  if (source->InheritsFrom(ClassOf<TPicture>())) {
    Assign(static_cast<TPicture*>(source)->GetGraphic());
    return;
  }
  if (source->InheritsFrom(ClassOf<TGraphic>())) {
    AssignGraphic(static_cast<TGraphic*>(source));
    return;
  }
  TGIFItem::Assign(source);
}

void TGIFSubImage::AssignGraphic(TGraphic* graphic) {
  Clear();
  if (graphic->Empty()) return;
  TTransparencyMask mask;
  if (graphic->InheritsFrom(ClassOf<TIcon>())) {
    std::unique_ptr<TBitmap> canvas = DrawIcon(static_cast<TIcon*>(graphic), mask);
    AssignBitmap(canvas.get(), mask);
  } else if (graphic->InheritsFrom(ClassOf<TBitmap>())) {
    auto* bitmap = static_cast<TBitmap*>(graphic);
    if (bitmap->Transparent()) mask = MaskOfTransparentColor(bitmap);
    AssignBitmap(bitmap, mask);
  } else {
    // Any other picture copies itself into a bitmap (a conversion error
    // passes on: such a picture cannot become a frame).
    std::unique_ptr<TBitmap> canvas(NewObject<TBitmap>());
    canvas->Assign(graphic);
    canvas->SetPixelFormat(pf24bit);
    AssignBitmap(canvas.get(), mask);
  }
}

void TGIFSubImage::AssignBitmap(TBitmap* bitmap, const std::vector<std::uint8_t>& mask) {
  Clear();
  if (bitmap->Empty()) return;
  try {
    const int width = bitmap->Width();
    const int height = bitmap->Height();
    SetBounds(Left(), Top(), width, height);

    std::unique_ptr<TBitmap> reduced;
    TBitmap* pixels = bitmap;
    const int bits = bitmap->BitsPerPixel();
    if (bits != 1 && bits != 4 && bits != 8) {
      const int method = FImage ? FImage->ReductionMethod() : GIFImageDefaultReductionMethod;
      const int dither = FImage ? FImage->DitherMethod() : GIFImageDefaultDitherMethod;
      const int reductionBits = FImage ? FImage->ReductionBits() : GIFImageDefaultReductionBits;
      reduced = ReduceToPalette(bitmap, method, dither, nullptr, reductionBits);
      // Methods that give no colours (unknown numbers, or 9 without a
      // palette to reduce to) would leave a frame of zeros.
      if (reduced->Empty()) throw GIFException(GIFMessages::SInvalidReductionMethod);
      pixels = reduced.get();
    }
    ReadBitmapPixels(pixels);
    if (!mask.empty()) ApplyTransparencyMask(mask);
  } catch (...) {
    Clear();
    throw;
  }
}

void TGIFSubImage::ReadBitmapPixels(TBitmap* bitmap) {
  const int width = Width();
  const int height = Height();
  const int bits = bitmap->BitsPerPixel();
  auto progress = [this](TProgressStage stage, int percent) {
    if (FImage) FImage->DoProgress(stage, static_cast<std::uint8_t>(percent), GIFMessages::SConverting);
  };
  progress(psStarting, 0);
  if (bits <= 8) FColorMap->LoadFromRGBQuads(bitmap->GetPalette());

  TDIBReader reader(bitmap, bits == 24 ? pf24bit : bitmap->PixelFormat());
  TRecentColors recent;
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* in = reader.RowPointer(y);
    std::uint8_t* out = FData.data() + static_cast<std::size_t>(y) * width;
    switch (bits) {
      case 8:
        std::copy(in, in + width, out);
        break;
      case 4:
        for (int x = 0; x < width; ++x) out[x] = (x & 1) ? (in[x / 2] & 0x0F) : (in[x / 2] >> 4);
        break;
      case 1:
        for (int x = 0; x < width; ++x) out[x] = (in[x / 8] >> (7 - (x & 7))) & 1;
        break;
      default:
        for (int x = 0; x < width; ++x) {
          const std::uint8_t* p = in + 3 * x;
          const TColor color = RGBToColor(p[2], p[1], p[0]);
          int index = recent.Find(color);
          if (index < 0) {
            index = FColorMap->AddUniqueColor(color);
            recent.Add(color, index);
          }
          out[x] = static_cast<std::uint8_t>(index);
        }
        break;
    }
    if ((y + 1) % 32 == 0) progress(psRunning, static_cast<int>(std::int64_t(y + 1) * 100 / height));
  }
  progress(psEnding, 100);
}

void TGIFSubImage::ApplyTransparencyMask(const std::vector<std::uint8_t>& mask) {
  FColorMap->SortByUsage();
  const int count = FColorMap->Count();
  if (count < 1 || count > 255) return;
  const int index = FColorMap->AddColor(TGIFColor{0, 0, 0});
  bool changed = false;
  const std::size_t pixels = std::min(mask.size(), FData.size());
  for (std::size_t i = 0; i < pixels; ++i) {
    if (mask[i] == 0) continue;
    FData[i] = static_cast<std::uint8_t>(index);
    changed = true;
  }
  if (!changed) {
    FColorMap->DeleteColor(index);
    return;
  }
  auto* gce = NewObject<TGIFGraphicControlExtension>(this);
  FExtensions->Add(gce);
  gce->SetTransparentColorIndex(index);
  gce->SetTransparent(true);
}

int TGIFImage::AddConvertedFrame(TGraphic* source) {
  std::unique_ptr<TGIFSubImage> frame(NewObject<TGIFSubImage>(this));
  frame->Assign(source);
  const int index = FImages->Add(frame.release());
  Changed();
  return index;
}

void TGIFImage::AssignConverted(TPersistent* source) {
  TGraphic* graphic = nullptr;
  if (source != nullptr && source->InheritsFrom(ClassOf<TGraphic>()))
    graphic = static_cast<TGraphic*>(source);
  else if (source != nullptr && source->InheritsFrom(ClassOf<TPicture>()))
    graphic = static_cast<TPicture*>(source)->GetGraphic();

  std::unique_ptr<TGIFSubImage> frame;
  try {
    ClearAll();
    if (source == nullptr) {
      Changed();
      return;
    }
    // The logical screen takes the picture's size, so the frame fits it.
    if (graphic != nullptr && !graphic->Empty() && graphic->Width() <= kMaxGIFDimension &&
        graphic->Height() <= kMaxGIFDimension) {
      FHeader->SetWidth(graphic->Width());
      FHeader->SetHeight(graphic->Height());
    }
    frame.reset(NewObject<TGIFSubImage>(this));
    frame->Assign(source);
  } catch (const EConvertError&) {
    frame.reset();
    FHeader->SetWidth(0);
    FHeader->SetHeight(0);
    TGraphic::Assign(source);
    return;
  }
  if (!frame->Empty() || frame->Extensions()->Count() > 0) FImages->Add(frame.release());
  Changed();
}
