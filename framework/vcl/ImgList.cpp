/*
 * Cuts bitmaps into cells of one size and keeps each as a 32-bit bitmap of its own. Both ways of
 * adding end in AddImages, which first settles the alpha of the whole source and then slices it.
 * SetSize, Add, AddMasked, Delete and Clear report through OnChange once the list is in its new
 * state.
 */
#include "framework/vcl/ImgList.h"

#include <algorithm>

namespace {

const char* const kIndexError = "Ungültiger Index der Bilderliste";

// The bitmap's pixels as B,G,R,A rows (4 × width bytes each).
std::vector<std::uint8_t> BgraOf(const TBitmap& bitmap) {
  const int width = bitmap.Width();
  std::vector<std::uint8_t> out(static_cast<std::size_t>(width) * 4 * bitmap.Height());
  for (int y = 0; y < bitmap.Height(); ++y)
    RowToBgra32(bitmap.ScanLine(y), width, bitmap.BitsPerPixel(), bitmap.GetPalette().data(),
                out.data() + std::size_t(y) * width * 4);
  return out;
}

}  // namespace

TCustomImageList::TCustomImageList(int width, int height) { SetSize(width, height); }

TCustomImageList::~TCustomImageList() = default;

void TCustomImageList::SetSize(int width, int height) {
  if (width < 1 || height < 1) throw EInvalidGraphicOperation("Ungültige Größe der Bilderliste");
  // Setting the size the list already has keeps its images and reports nothing.
  if (width == FWidth && height == FHeight) return;
  FWidth = width;
  FHeight = height;
  // The stored cells have the old size, and AddImages and GetBitmap rely on every cell matching
  // FWidth and FHeight.
  FImages.clear();
  Change();
}

int TCustomImageList::Add(TBitmap* image, TBitmap* mask) { return AddImages(image, mask, nullptr); }

int TCustomImageList::AddMasked(TBitmap* image, TColor maskColor) { return AddImages(image, nullptr, &maskColor); }

// Transparency comes from the first source that applies: a mask that is not empty, then maskColor,
// then the image's own alpha. An empty mask bitmap counts as no mask.
int TCustomImageList::AddImages(TBitmap* image, TBitmap* mask, const TColor* maskColor) {
  if (image == nullptr || image->Empty()) return -1;
  const int width = image->Width();
  const int height = image->Height();
  std::vector<std::uint8_t> pixels = BgraOf(*image);
  const std::size_t count = std::size_t(width) * height;

  if (mask != nullptr && !mask->Empty()) {
    const std::vector<std::uint8_t> maskPixels = BgraOf(*mask);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        std::uint8_t* p = &pixels[(std::size_t(y) * width + x) * 4];
        bool transparent = false;
        // The mask may be smaller than the image; pixels it does not cover stay opaque.
        if (x < mask->Width() && y < mask->Height()) {
          const std::uint8_t* m = &maskPixels[(std::size_t(y) * mask->Width() + x) * 4];
          transparent = m[0] != 0 || m[1] != 0 || m[2] != 0;
        }
        p[3] = transparent ? 0 : 255;
      }
  } else if (maskColor != nullptr) {
    const std::uint8_t b = GetBValue(*maskColor), g = GetGValue(*maskColor), r = GetRValue(*maskColor);
    for (std::size_t i = 0; i < count; ++i) {
      std::uint8_t* p = &pixels[i * 4];
      // Only an exact match of all three colour bytes is transparent. The colour itself stays in
      // the pixel, and any alpha the image had is overwritten.
      p[3] = (p[0] == b && p[1] == g && p[2] == r) ? 0 : 255;
    }
  } else {
    // A 32-bit bitmap whose alpha bytes are all 0 was never given an alpha channel.
    bool anyAlpha = false;
    if (image->BitsPerPixel() == 32)
      for (std::size_t i = 0; i < count && !anyAlpha; ++i) anyAlpha = pixels[i * 4 + 3] != 0;
    if (!anyAlpha)
      for (std::size_t i = 0; i < count; ++i) pixels[i * 4 + 3] = 255;
  }

  // Taken before the cells are appended, so it is the index of the first new one; the others
  // follow it directly.
  const int first = Count();
  // With a list width of 16, a bitmap 40 wide gives 40 / 16 = 2 images and its last 8 columns are
  // dropped. One 10 wide gives 0, raised to 1.
  const int images = std::max(1, width / FWidth);
  for (int n = 0; n < images; ++n) {
    std::unique_ptr<TBitmap> cell(NewObject<TBitmap>());
    cell->SetPixelFormat(pf32bit);
    cell->SetSize(FWidth, FHeight);  // new pixels are transparent black
    const int left = n * FWidth;
    // Less than FWidth only when the bitmap is narrower than one cell: 10 columns are copied into
    // a cell of 16, and the other 6 stay transparent.
    const int columns = std::min(FWidth, width - left);
    for (int y = 0; y < std::min(FHeight, height); ++y)
      std::copy_n(&pixels[(std::size_t(y) * width + left) * 4], std::size_t(columns) * 4, cell->ScanLine(y));
    FImages.push_back(std::move(cell));
  }
  Change();
  return first;
}

bool TCustomImageList::GetBitmap(int index, TBitmap* bitmap) const {
  if (bitmap == nullptr || index < 0 || index >= Count()) return false;
  bitmap->Assign(FImages[index].get());
  return true;
}

void TCustomImageList::Delete(int index) {
  // Unlike GetBitmap, which answers false, a bad index raises here, before anything has changed.
  if (index < 0 || index >= Count()) throw EInvalidGraphicOperation(kIndexError);
  FImages.erase(FImages.begin() + index);
  Change();
}

void TCustomImageList::Clear() {
  FImages.clear();
  Change();
}

void TCustomImageList::Change() {
  if (OnChange) OnChange(this);
}
