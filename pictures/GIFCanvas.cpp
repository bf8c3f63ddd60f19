/*
 * Paints filled rectangles and stretched, optionally masked bitmaps into a 32-bit bitmap with
 * plain pixel loops. The two stretch methods and CopyRect differ in the source rectangle and mask
 * they hand to Blit, which does the scaling and copying. FillRect and Blit both cut their target
 * to ClipRect before they touch a pixel. Beside the drawing, a locked set holds the ids of living
 * canvases: the constructor adds an id, the destructor removes it and Exists looks it up.
 */
#include "pictures/GIFCanvas.h"

#include "framework/vcl/PixelRows.h"
#include "pictures/SystemColors.h"
#include "platform/MainThread.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <unordered_set>

namespace {

// Counting starts at 1, which leaves 0 free to mean no canvas.
std::atomic<std::uint64_t> nextCanvasId{1};
std::atomic<std::uint64_t> drawsOutsideMainThread{0};

// Counts the call and lets the drawing go on. It runs before the checks for empty rectangles, so a
// draw that paints nothing is counted too.
void NoteDraw() {
  if (!IsMainThread()) drawsOutsideMainThread.fetch_add(1);
}
std::mutex liveCanvasesLock;
std::unordered_set<std::uint64_t> liveCanvases;

struct TSpan {
  int First;
  int Last;  // exclusive
};

// The destination pixels of rect that lie on a canvas of the given extent.
TSpan Clip(std::int32_t from, std::int32_t to, std::int32_t clipFrom, std::int32_t clipTo) {
  std::int64_t first = std::max<std::int64_t>(from, clipFrom);
  std::int64_t last = std::min<std::int64_t>(to, clipTo);
  // Ranges that do not meet become empty instead of negative: 20..30 clipped to 0..10 gives
  // 20..20. Blit relies on this when it sizes its column table from Last - First.
  if (last < first) last = first;
  return TSpan{static_cast<int>(first), static_cast<int>(last)};
}

}  // namespace

TGIFCanvas::TGIFCanvas(TBitmap& target) : FTarget(target), FId(nextCanvasId.fetch_add(1)) {
  // The pixel loops step four bytes per pixel, so the format has to be settled before the first
  // draw.
  if (FTarget.PixelFormat() != pf32bit) FTarget.SetPixelFormat(pf32bit);
  std::lock_guard<std::mutex> guard(liveCanvasesLock);
  liveCanvases.insert(FId);
}

TGIFCanvas::~TGIFCanvas() {
  std::lock_guard<std::mutex> guard(liveCanvasesLock);
  liveCanvases.erase(FId);
}

bool TGIFCanvas::Exists(std::uint64_t id) {
  std::lock_guard<std::mutex> guard(liveCanvasesLock);
  return liveCanvases.count(id) != 0;
}

std::uint64_t TGIFCanvas::DrawsOutsideMainThread() { return drawsOutsideMainThread.load(); }

void TGIFCanvas::FillRect(const TRect& rect, TColor color) {
  NoteDraw();
  // A system colour is resolved first, because its raw value does not hold the three channels read
  // below.
  TColor rgb = ColorToRGB(color);
  const TRect clip = ClipRect();
  TSpan xs = Clip(rect.Left, rect.Right, clip.Left, clip.Right);
  TSpan ys = Clip(rect.Top, rect.Bottom, clip.Top, clip.Bottom);
  for (int y = ys.First; y < ys.Last; ++y) {
    std::uint8_t* p = FTarget.ScanLine(y) + std::int64_t{xs.First} * 4;
    for (int x = xs.First; x < xs.Last; ++x, p += 4) {
      p[0] = GetBValue(rgb);
      p[1] = GetGValue(rgb);
      p[2] = GetRValue(rgb);
      p[3] = 255;
    }
  }
}

void TGIFCanvas::StretchDraw(const TRect& rect, const TBitmap& source) {
  Blit(rect, source, TRect{0, 0, source.Width(), source.Height()}, nullptr);
}

void TGIFCanvas::StretchDrawMasked(const TRect& rect, const TBitmap& source, const TBitmap& mask) {
  Blit(rect, source, TRect{0, 0, source.Width(), source.Height()}, &mask);
}

void TGIFCanvas::CopyRect(const TRect& rect, const TGIFCanvas& source, const TRect& sourceRect) {
  if (&source == this) {
    // Overlapping copies inside one bitmap read from a snapshot.
    TBitmap copy;
    copy.Assign(const_cast<TBitmap*>(&source.FTarget));
    Blit(rect, copy, sourceRect, nullptr);
    return;
  }
  Blit(rect, source.FTarget, sourceRect, nullptr);
}

TRect TGIFCanvas::ClipRect() const {
  TRect whole{0, 0, Width(), Height()};
  if (!FClipped) return whole;
  // A clip rectangle that lies outside the bitmap gives an inverted rectangle here; Clip turns
  // that into an empty span.
  return TRect{std::max(whole.Left, FClip.Left), std::max(whole.Top, FClip.Top), std::min(whole.Right, FClip.Right),
               std::min(whole.Bottom, FClip.Bottom)};
}

void TGIFCanvas::SetClipRect(const TRect& rect) {
  FClip = rect;
  FClipped = true;
}

void TGIFCanvas::ResetClipRect() { FClipped = false; }

TColor TGIFCanvas::Pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= Width() || y >= Height()) return clNone;
  const std::uint8_t* p = FTarget.ScanLine(y) + std::int64_t{x} * 4;
  return RGBToColor(p[2], p[1], p[0]);
}

void TGIFCanvas::Blit(const TRect& rect, const TBitmap& source, const TRect& sourceRect, const TBitmap* mask) {
  NoteDraw();
  const std::int64_t dw = std::int64_t{rect.Right} - rect.Left;
  const std::int64_t dh = std::int64_t{rect.Bottom} - rect.Top;
  const std::int64_t sw = std::int64_t{sourceRect.Right} - sourceRect.Left;
  const std::int64_t sh = std::int64_t{sourceRect.Bottom} - sourceRect.Top;
  // Leaving here for zero or negative extents also keeps dw and dh from being zero in the
  // divisions below, so an inverted rectangle draws nothing.
  if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0 || source.Empty()) return;
  // A mask smaller than the source would be read past its end, so it is dropped and the source is
  // drawn unmasked.
  if (mask && (mask->Width() < source.Width() || mask->Height() < source.Height())) mask = nullptr;

  const int bits = source.BitsPerPixel();
  const int maskBits = mask ? mask->BitsPerPixel() : 0;
  std::vector<TRGBQuad> palette = source.GetPalette();
  // Fills a short palette up to the full index range, 16 entries for 4 bits, so that a pixel index
  // beyond the stored colours still finds an entry.
  if (IsIndexedLayout(bits)) palette.resize(std::size_t{1} << bits);

  const TRect clip = ClipRect();
  TSpan xs = Clip(rect.Left, rect.Right, clip.Left, clip.Right);
  TSpan ys = Clip(rect.Top, rect.Bottom, clip.Top, clip.Bottom);
  // Source column of each destination column; -1 where it falls outside.
  std::vector<int> columns(static_cast<std::size_t>(xs.Last - xs.First));
  for (int x = xs.First; x < xs.Last; ++x) {
    // Nearest neighbour, rounded down: a source 2 wide drawn 4 wide reads columns 0, 0, 1, 1.
    // Counting from rect.Left rather than from the clipped start keeps the scaling the same
    // however much is clipped.
    std::int64_t sx = sourceRect.Left + (x - rect.Left) * sw / dw;
    columns[static_cast<std::size_t>(x - xs.First)] = (sx >= 0 && sx < source.Width()) ? static_cast<int>(sx) : -1;
  }

  std::vector<std::uint8_t> sourceRow(static_cast<std::size_t>(source.Width()) * 4);
  std::int64_t convertedRow = -1;
  for (int y = ys.First; y < ys.Last; ++y) {
    std::int64_t sy = sourceRect.Top + (y - rect.Top) * sh / dh;
    if (sy < 0 || sy >= source.Height()) continue;
    // When the picture is enlarged, several target rows share one source row, which is then
    // converted once. The start value -1 matches no row, as negative rows were skipped above.
    if (sy != convertedRow) {
      RowToBgra32(source.ScanLine(static_cast<int>(sy)), source.Width(), bits, palette.data(), sourceRow.data());
      convertedRow = sy;
    }
    const std::uint8_t* maskRow = mask ? mask->ScanLine(static_cast<int>(sy)) : nullptr;
    std::uint8_t* out = FTarget.ScanLine(y);
    for (int x = xs.First; x < xs.Last; ++x) {
      int sx = columns[static_cast<std::size_t>(x - xs.First)];
      if (sx < 0) continue;
      if (maskRow && GetPixelIndex(maskRow, sx, maskBits) != 0) continue;
      std::copy_n(&sourceRow[static_cast<std::size_t>(sx) * 4], 4, out + std::int64_t{x} * 4);
    }
  }
}
