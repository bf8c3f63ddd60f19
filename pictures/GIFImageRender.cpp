// Drawing of TGIFImage: frames rendered into 8-bit bitmaps with a
// transparency mask, the palettes, drawing onto canvases and the control of
// the animation painters (GIFPainter.h).

#include "framework/vcl/Bitmap.h"
#include "framework/vcl/PixelRows.h"
#include "pictures/GIFCanvas.h"
#include "pictures/GIFColorReduction.h"
#include "pictures/GIFImage.h"
#include "pictures/GIFPainter.h"
#include "platform/MainThread.h"

#include <algorithm>
#include <array>
#include <exception>

namespace {

// Frames are dithered onto the colour cube when dithering is allowed and,
// with automatic dithering, only on displays of 256 colours or fewer.
bool DitherFrames(TGIFDrawOptions options) {
  return (options & goDither) && (!(options & goAutoDither) || DoAutoDither);
}

// The result has 256 entries whatever the size of the handle, so any 8-bit pixel finds one. A null
// handle or a short palette leaves the rest black, and entries past 256 are dropped. The channels
// are placed by hand because TRGBQuad starts with blue and TPaletteEntry with red.
std::vector<TRGBQuad> PaletteQuads(const TPaletteHandle& palette) {
  std::vector<TRGBQuad> quads(256);
  if (palette) {
    const std::size_t n = std::min<std::size_t>(palette->size(), quads.size());
    for (std::size_t i = 0; i < n; ++i) {
      const TPaletteEntry& e = (*palette)[i];
      quads[i] = TRGBQuad{e.peBlue, e.peGreen, e.peRed, 0};
    }
  }
  return quads;
}

TPaletteHandle PaletteOfBitmap(const TBitmap& bitmap) {
  TPaletteEntries entries;
  for (const TRGBQuad& q : bitmap.GetPalette()) entries.push_back(TPaletteEntry{q.rgbRed, q.rgbGreen, q.rgbBlue, 0});
  return MakePaletteHandle(std::move(entries));
}

// The table colour of every index; indexes beyond the table show entry 0.
std::array<TGIFColor, 256> ColorsOf(const TGIFColorMap* map) {
  // Filling all 256 places up front lets the dithering loop use a pixel byte as an index without a
  // range check. With a table of four colours, index 9 shows colour 0. An empty table gives the
  // default colour throughout.
  std::array<TGIFColor, 256> colors{};
  const std::vector<TGIFColor>& table = map->Colors();
  for (std::size_t i = 0; i < colors.size(); ++i)
    colors[i] = i < table.size() ? table[i] : (table.empty() ? TGIFColor{} : table[0]);
  return colors;
}

// Tiles of a bitmap at its own size across rect, from its corner.
void DrawTiled(TGIFCanvas& canvas, const TRect& rect, const TBitmap& bitmap, const TBitmap* mask) {
  const int w = bitmap.Width();
  const int h = bitmap.Height();
  // A step of zero would keep the loops below from ever ending.
  if (w <= 0 || h <= 0) return;
  const TRect saved = canvas.ClipRect();
  // The clip is narrowed to rect and never widened beyond what the caller had set. Tiles are drawn
  // whole, so this is what cuts the last ones: a 40 wide bitmap across 0 to 100 is drawn at 0, 40
  // and 80, and the part from 100 to 120 is clipped.
  canvas.SetClipRect(TRect{std::max(saved.Left, rect.Left), std::max(saved.Top, rect.Top),
                           std::min(saved.Right, rect.Right), std::min(saved.Bottom, rect.Bottom)});
  // The counters are 64 bits wide, so stepping past an edge close to the 32-bit limit cannot
  // overflow and restart the loop.
  for (std::int64_t y = rect.Top; y < rect.Bottom; y += h)
    for (std::int64_t x = rect.Left; x < rect.Right; x += w) {
      const TRect tile{std::int32_t(x), std::int32_t(y), std::int32_t(x + w), std::int32_t(y + h)};
      if (mask)
        canvas.StretchDrawMasked(tile, bitmap, *mask);
      else
        canvas.StretchDraw(tile, bitmap);
    }
  canvas.SetClipRect(saved);
}

// Only the pointer value is compared, so the question may be asked about a painter that has been
// deleted. The function takes PainterLock itself and must not be called with that lock held.
bool ContainsPainter(TGIFImage& image, const TGIFPainter* painter) {
  std::lock_guard<std::mutex> guard(image.PainterLock());
  const auto& list = image.Painters();
  return std::find(list.begin(), list.end(), painter) != list.end();
}

}  // namespace

// ---------------------------------------------------------------------------
// Geometry

TRect GIFFrameRect(const TGIFSubImage& frame, const TRect& target) {
  const TGIFImage* image = frame.Image();
  const int screenWidth = image ? image->Width() : 0;
  const int screenHeight = image ? image->Height() : 0;
  if (screenWidth <= 0 || screenHeight <= 0) return target;
  const std::int64_t w = std::int64_t{target.Right} - target.Left;
  const std::int64_t h = std::int64_t{target.Bottom} - target.Top;
  // Both edges are scaled, rather than one edge and the size, so frames that touch on the logical
  // screen also touch in the target. On a screen 100 wide drawn into 0 to 50, a frame at left 10
  // with width 30 covers 5 to 20.
  return TRect{std::int32_t(target.Left + GIFMulDiv(frame.Left(), w, screenWidth)),
               std::int32_t(target.Top + GIFMulDiv(frame.Top(), h, screenHeight)),
               std::int32_t(target.Left + GIFMulDiv(frame.Left() + frame.Width(), w, screenWidth)),
               std::int32_t(target.Top + GIFMulDiv(frame.Top() + frame.Height(), h, screenHeight))};
}

std::vector<TRect> GIFFrameTiles(const TGIFSubImage& frame, const TRect& target) {
  std::vector<TRect> tiles;
  const TGIFImage* image = frame.Image();
  // The step is the size of the logical screen and not that of the frame, so the frame keeps its
  // place inside each repeat. With a screen 100 wide and a frame at left 20, a target of 0 to 250
  // gets tiles at 20, 120 and 220. Without a screen size the frame is repeated edge to edge.
  int stepX = image ? image->Width() : 0;
  int stepY = image ? image->Height() : 0;
  if (stepX <= 0) stepX = frame.Width();
  if (stepY <= 0) stepY = frame.Height();
  if (stepX <= 0 || stepY <= 0 || frame.Width() <= 0 || frame.Height() <= 0) return tiles;
  for (std::int64_t y = target.Top; y < target.Bottom; y += stepY)
    for (std::int64_t x = target.Left; x < target.Right; x += stepX) {
      const std::int64_t left = x + frame.Left();
      const std::int64_t top = y + frame.Top();
      // The frame's offset can push the last repeat wholly outside the target. Tiles that begin
      // inside but reach over the edge are returned uncut, and the caller has to clip them.
      if (left >= target.Right || top >= target.Bottom) continue;
      tiles.push_back(TRect{std::int32_t(left), std::int32_t(top), std::int32_t(left + frame.Width()),
                            std::int32_t(top + frame.Height())});
    }
  return tiles;
}

// ---------------------------------------------------------------------------
// Frames

TBitmap* TGIFSubImage::RenderBitmap() {
  // The rendered frame is kept until FreeBitmap, so whoever changes the pixels, the size or the
  // transparency has to call that, or the old picture is returned here.
  if (FBitmap) return FBitmap.get();
  if (Empty() || Width() <= 0 || Height() <= 0) return nullptr;
  TGIFImage* image = FImage;
  const int width = Width();
  const int height = Height();
  const std::string message = GIFMessages::SRendering;
  if (image) image->DoProgress(psStarting, 0, message);

  const bool dither = image && DitherFrames(image->PaintOptions());
  const bool buildMask = FTransparent && FNeedMask && FGCE != nullptr;
  // Without a mask the index is -1, which no pixel byte can equal. The loops below therefore reach
  // their mask writes only when there is a mask row to write to.
  const int transparentIndex = buildMask ? FGCE->TransparentColorIndex() : -1;
  std::unique_ptr<TBitmap> mask;
  bool anyTransparent = false;
  if (buildMask) {
    mask = std::make_unique<TBitmap>();
    mask->SetPixelFormat(pf1bit);
    mask->SetSize(width, height);
    // A set bit marks a transparent pixel.
    mask->SetPalette({TRGBQuad{0, 0, 0, 0}, TRGBQuad{255, 255, 255, 0}});
  }

  auto bitmap = std::make_unique<TBitmap>();
  bitmap->SetPixelFormat(pf8bit);
  bitmap->SetSize(width, height);
  if (dither) {
    bitmap->SetPalette(PaletteQuads(WebPalette()));
    const std::array<TGIFColor, 256> colors = ColorsOf(EffectiveColorMap());
    TNetscapeColorLookup lookup;
    TFloydSteinbergDitherer engine(width, &lookup);
    TPaletteEntry chosen;
    std::uint8_t transparentFill = 0;
    if (transparentIndex >= 0) {
      const TGIFColor& c = colors[std::size_t(transparentIndex)];
      // Transparent pixels get the cube entry chosen for their own table colour, worked out once,
      // so the bitmap also has a defined colour there when it is drawn without its mask.
      transparentFill = lookup.MapColor(c.Red, c.Green, c.Blue, chosen);
    }
    for (int y = 0; y < height; ++y) {
      const std::uint8_t* in = Data() + std::int64_t{y} * width;
      std::uint8_t* out = bitmap->ScanLine(y);
      std::uint8_t* maskRow = mask ? mask->ScanLine(y) : nullptr;
      for (int i = 0; i < width; ++i) {
        // The ditherer decides which column comes next and i merely counts the pixels of the row.
        // Input, output and mask must all be addressed through this x.
        const int x = engine.Column();
        const std::uint8_t index = in[x];
        if (index == transparentIndex) {
          out[x] = transparentFill;
          SetPixelIndex(maskRow, x, 1, 1);
          anyTransparent = true;
          // A transparent pixel skips DitherPixel, so its colour takes no part in the dithering of
          // its neighbours. The engine still has to be moved on by hand, or the same column would
          // be visited again.
          engine.StepColumn();
        } else {
          const TGIFColor& c = colors[index];
          out[x] = engine.DitherPixel(c.Red, c.Green, c.Blue, chosen);
        }
      }
      engine.StartNextRow();
      // Progress is reported after every 32nd row only. A frame of 100 rows reports 31, 63 and 95
      // percent.
      if (image && y % 32 == 31) image->DoProgress(psRunning, std::uint8_t(std::int64_t{y} * 100 / height), message);
    }
  } else {
    bitmap->SetPalette(PaletteQuads(FramePalette()));
    for (int y = 0; y < height; ++y) {
      const std::uint8_t* in = Data() + std::int64_t{y} * width;
      // Pixels are copied as they are. The frame's palette, set above, gives the indexes their
      // colours.
      std::copy_n(in, width, bitmap->ScanLine(y));
      if (mask) {
        std::uint8_t* maskRow = mask->ScanLine(y);
        for (int x = 0; x < width; ++x)
          if (in[x] == transparentIndex) {
            SetPixelIndex(maskRow, x, 1, 1);
            anyTransparent = true;
          }
      }
      if (image && y % 32 == 31) image->DoProgress(psRunning, std::uint8_t(std::int64_t{y} * 100 / height), message);
    }
  }
  if (buildMask) {
    // A mask without a single transparent pixel is discarded, and DrawOn then takes the plain
    // drawing path.
    FMask = anyTransparent ? std::move(mask) : nullptr;
    FNeedMask = false;
  }
  // The bitmap is stored before the closing events, so a handler that asks for it again gets this
  // one instead of starting a second rendering.
  FBitmap = std::move(bitmap);
  if (image) {
    image->DoProgress(psEnding, 100, message);
    if (image->FPaletteChanged) image->Changed();
  }
  return FBitmap.get();
}

void TGIFSubImage::FreeBitmap() {
  FBitmap.reset();
  FMask.reset();
  // Without this the next RenderBitmap would build no mask and the frame would come out opaque.
  FNeedMask = true;
}

TPaletteHandle TGIFSubImage::FramePalette() {
  // The palette is settled once and then kept. A bitmap already rendered decides first, then the
  // colour cube when dithering, then the frame's own table, and last the image, whose GetPalette
  // may in turn ask the first frame.
  if (FBitmap && !FBitmap->GetPalette().empty() && !FLocalPalette) FLocalPalette = PaletteOfBitmap(*FBitmap);
  if (FLocalPalette) return FLocalPalette;
  if (FImage && DitherFrames(FImage->PaintOptions()))
    FLocalPalette = WebPalette();
  else if (FColorMap->Count() > 0)
    FLocalPalette = FColorMap->CreatePaletteHandle();
  else if (FImage)
    FLocalPalette = FImage->GetPalette();
  return FLocalPalette;
}

void TGIFSubImage::DrawOn(TGIFCanvas& canvas, const TRect& rect, bool doStretch, bool doTile, bool doTransparent) {
  TBitmap* bitmap = RenderBitmap();
  if (bitmap == nullptr) return;
  // The mask is used only if the caller wants transparency, the frame is marked transparent and
  // rendering found transparent pixels.
  const TBitmap* mask = (doTransparent && FTransparent && FMask) ? FMask.get() : nullptr;
  if (doTile) {
    const TRect saved = canvas.ClipRect();
    canvas.SetClipRect(TRect{std::max(saved.Left, rect.Left), std::max(saved.Top, rect.Top),
                             std::min(saved.Right, rect.Right), std::min(saved.Bottom, rect.Bottom)});
    for (const TRect& tile : GIFFrameTiles(*this, rect)) {
      if (mask)
        canvas.StretchDrawMasked(tile, *bitmap, *mask);
      else
        canvas.StretchDraw(tile, *bitmap);
    }
    canvas.SetClipRect(saved);
    return;
  }
  // Stretching places the frame at its scaled position within rect. Otherwise rect is taken as the
  // area of the frame itself and its offset on the logical screen is ignored. Tiling, handled
  // above, wins over both.
  const TRect target = doStretch ? GIFFrameRect(*this, rect) : rect;
  if (mask)
    canvas.StretchDrawMasked(target, *bitmap, *mask);
  else
    canvas.StretchDraw(target, *bitmap);
}

// ---------------------------------------------------------------------------
// The image

TPaletteHandle TGIFImage::GetPalette() {
  if (FBitmap && IsIndexedLayout(FBitmap->BitsPerPixel()) && !FBitmap->GetPalette().empty())
    return PaletteOfBitmap(*FBitmap);
  if (FGlobalPalette) return FGlobalPalette;
  // The first frame without a table of its own asks the image again.
  if (FPaletteLookup) throw GIFException(GIFMessages::SNoColorTable);
  // GetPalette and FramePalette can call each other when neither the image nor its first frame has
  // a table. The flag turns that endless recursion into an exception, and it is cleared on failure
  // too, so that a later call can try again.
  FPaletteLookup = true;
  try {
    if (DitherFrames(FDrawOptions))
      FGlobalPalette = WebPalette();
    else if (GlobalColorMap()->Count() > 0)
      FGlobalPalette = GlobalColorMap()->CreatePaletteHandle();
    else if (Count() > 0)
      FGlobalPalette = Frame(0)->FramePalette();
  } catch (...) {
    FPaletteLookup = false;
    throw;
  }
  FPaletteLookup = false;
  return FGlobalPalette;
}

void TGIFImage::SetPalette(const TPaletteHandle& palette) {
  // An equal palette behind a different handle counts as no change, which spares a redraw and a
  // change notification.
  const bool same = palette == FGlobalPalette || (palette && FGlobalPalette && *palette == *FGlobalPalette);
  if (same) return;
  FGlobalPalette = palette;
  FreeBitmap();
  FPaletteChanged = true;
  Changed();
}

TBitmap* TGIFImage::Bitmap() {
  if (FBitmap) return FBitmap.get();
  if (GetEmpty()) return nullptr;
  TGIFSubImage* first = Frame(0);
  const int width = GetWidth();
  const int height = GetHeight();
  // A first frame that fills the logical screen is taken over as rendered, which keeps its 8-bit
  // layout and palette. Its mask plays no part here. An offset or smaller frame has to be composed
  // on a 32-bit bitmap below.
  if (first->Left() == 0 && first->Top() == 0 && first->Width() == width && first->Height() == height) {
    if (TBitmap* rendered = first->RenderBitmap()) {
      FBitmap = std::make_unique<TBitmap>();
      FBitmap->Assign(rendered);
      return FBitmap.get();
    }
  }
  // Where the first frame does not reach, the cached bitmap stays
  // transparent black.
  auto bitmap = std::make_unique<TBitmap>();
  bitmap->SetPixelFormat(pf32bit);
  bitmap->SetSize(width, height);
  {
    // The canvas lives in a block of its own so that it is gone before the bitmap is handed over.
    // FBitmap is set only after drawing has succeeded, so an exception leaves no half-drawn bitmap
    // cached.
    TGIFCanvas canvas(*bitmap);
    first->DrawOn(canvas, canvas.ClipRect(), true, false, (FDrawOptions & goTransparent) != 0);
  }
  FBitmap = std::move(bitmap);
  return FBitmap.get();
}

void TGIFImage::FreeBitmap() {
  // The canvas draws on FBitmap and is therefore released before it.
  FBitmapCanvas.reset();
  FBitmap.reset();
}

void TGIFImage::AssignTo(TPersistent* dest) {
  if (auto* bitmap = dynamic_cast<TBitmap*>(dest)) {
    TBitmap* cached = Bitmap();
    if (cached)
      bitmap->Assign(cached);
    else
      bitmap->Assign(nullptr);
    return;
  }
  TGraphic::AssignTo(dest);
}

void TGIFImage::Draw(TGIFCanvas& canvas, const TRect& rect) {
  // Drawing can run event handlers, and one of them may ask for the same image to be drawn. Such a
  // nested call returns at once. The guard object below clears the flag on every way out,
  // exceptions included.
  if (FDrawing || GetEmpty()) return;
  struct TDrawingFlag {
    bool& flag;
    explicit TDrawingFlag(bool& f) : flag(f) { flag = true; }
    ~TDrawingFlag() { flag = false; }
  } drawing(FDrawing);
  // Painters that have ended are removed first, so FDrawPainter, when set below, is not a finished
  // asynchronous one.
  ReapPainters();

  const TGIFDrawOptions options = FDrawOptions;
  const bool tile = (options & goTile) != 0;
  if (Count() == 1 || !(options & goAnimate)) {
    Frame(0)->DrawOn(canvas, rect, true, tile, (options & goTransparent) != 0);
    return;
  }

  const bool direct = (options & goDirectDraw) != 0;
  // In buffered mode the painter works on FBitmap, and once that exists a redraw merely copies its
  // present state. In direct mode the painter draws on the target itself and has to be checked on
  // each call.
  if (!FBitmap || direct) {
    TGIFPainter* current;
    {
      std::lock_guard<std::mutex> guard(FPainterLock);
      current = FDrawPainter;
    }
    // A direct painter is kept only for the same canvas and the same rectangle. Any other target
    // stops it and starts a new one.
    const bool servesTarget = current && direct && current->CanvasId() == canvas.Id() && current->Rect() == rect;
    if (!servesTarget) {
      if (current) StopPainter(current);
      if (direct) {
        if (TGIFPainter* painter = CreatePainter(&FDrawPainter, canvas, options, rect)) painter->Start();
      } else {
        FreeBitmap();
        auto bitmap = std::make_unique<TBitmap>();
        bitmap->SetPixelFormat(pf32bit);
        bitmap->SetSize(GetWidth(), GetHeight());
        FBitmap = std::move(bitmap);
        FBitmapCanvas = std::make_shared<TGIFCanvas>(*FBitmap);
        const TRect screen = FBitmapCanvas->ClipRect();
        // The buffer starts with what lies behind the image on the target, scaled to the image's
        // own size, so the transparent parts of the frames show that background.
        FBitmapCanvas->CopyRect(screen, canvas, rect);
        if (TGIFPainter* painter = CreatePainter(&FDrawPainter, *FBitmapCanvas, options, screen)) painter->Start();
      }
    }
    if (direct) return;
    TGIFPainter* painter;
    {
      std::lock_guard<std::mutex> guard(FPainterLock);
      // The slot is read again because a synchronous painter has already run and been deleted by
      // now. ContainsPainter comes first in the wait below, so a painter removed meanwhile is not
      // dereferenced.
      painter = FDrawPainter;
    }
    if (painter && IsMainThread())
      WaitDraining([&] { return !ContainsPainter(*this, painter) || painter->Started() || painter->Finished(); });
  }
  // Handlers served during the wait may have freed the bitmap.
  if (!FBitmap) return;
  if (tile)
    DrawTiled(canvas, rect, *FBitmap, nullptr);
  else
    canvas.StretchDraw(rect, *FBitmap);
}

// Returns a painter only when it is asynchronous, and then registered but not started: the caller
// calls Start. A synchronous one has finished by the time this returns, and the result is null.
TGIFPainter* TGIFImage::CreatePainter(TGIFPainter** slot, TGIFCanvas& canvas, TGIFDrawOptions options,
                                      const TRect& rect) {
  if (slot != nullptr) {
    std::lock_guard<std::mutex> guard(FPainterLock);
    *slot = nullptr;
  }
  if (GetEmpty() || rect.Width() <= 0 || rect.Height() <= 0) return nullptr;
  ReapPainters();
  // A single frame has nothing to animate, so it is painted synchronously.
  if (Count() == 1) options &= TGIFDrawOptions(~(goAsync | goAnimate));

  auto* painter = NewObject<TGIFPainter>(this, canvas, rect, options, slot);
  {
    std::lock_guard<std::mutex> guard(FPainterLock);
    // The painter is listed before it runs, so that StopAllPainters can reach it from an event
    // raised during Execute.
    FPainters.push_back(painter);
    if (slot != nullptr) *slot = painter;
  }
  if (painter->Asynchronous()) return painter;

  // A synchronous painter runs to its end here and is gone afterwards.
  painter->Execute();
  const std::exception_ptr error = painter->Error();
  // A null Image means DetachPainters ran during Execute. The image may be gone by then, so its
  // lock, list and slot must not be touched. The error was fetched earlier because the painter is
  // deleted before it is raised.
  if (painter->Image() != nullptr) {
    std::lock_guard<std::mutex> guard(FPainterLock);
    FPainters.erase(std::remove(FPainters.begin(), FPainters.end(), painter), FPainters.end());
    if (slot != nullptr && *slot == painter) *slot = nullptr;
  }
  delete painter;
  if (error) std::rethrow_exception(error);
  return nullptr;
}

void TGIFImage::StopPainter(TGIFPainter* painter) {
  // Stop is called before the wait, which ends once the painter has left the list, finished, or is
  // inside a main thread call. ReapPainters may then delete it, so the caller must not use the
  // pointer afterwards.
  painter->Stop();
  // Called from one of the painter's own events the wait would never end:
  // the painter then ends when the event returns.
  if (painter->Asynchronous() && IsMainThread())
    WaitDraining([&] {
      return !ContainsPainter(*this, painter) || painter->Finished() || painter->InMainThreadCall();
    });
  {
    std::lock_guard<std::mutex> guard(FPainterLock);
    if (FDrawPainter == painter) FDrawPainter = nullptr;
  }
  ReapPainters();
}

void TGIFImage::StopDrawPainter() {
  // Events served while StopPainter waits can start another draw painter, hence the loop. The lock
  // is released before each call because StopPainter takes it itself. The bitmap goes last, since
  // a buffered painter draws on it.
  for (;;) {
    TGIFPainter* painter;
    {
      std::lock_guard<std::mutex> guard(FPainterLock);
      painter = FDrawPainter;
    }
    if (painter == nullptr) break;
    StopPainter(painter);
  }
  FreeBitmap();
}

void TGIFImage::StopAllPainters() {
  std::vector<TGIFPainter*> painters;
  {
    std::lock_guard<std::mutex> guard(FPainterLock);
    painters = FPainters;
  }
  // All painters are told to stop before any is waited for, so they wind down side by side and not
  // one after another.
  for (TGIFPainter* painter : painters) {
    painter->Stop();
  }
  // A painter blocked in Synchronize is served meanwhile; once the main
  // loop has ended its Synchronize raises and it ends by itself.
  if (IsMainThread())
    WaitDraining([this] {
      std::lock_guard<std::mutex> guard(FPainterLock);
      for (TGIFPainter* painter : FPainters)
        if (painter->Asynchronous() && !painter->Finished() && !painter->InMainThreadCall()) return false;
      return true;
    });
  ReapPainters();
  // Left: painters whose event called us, further up this thread's stack.
  DetachPainters();
}

void TGIFImage::ReapPainters() {
  // Ended painters leave the list under the lock but are deleted and reported outside it, because
  // a warning handler may call back into methods that take the lock. Synchronous painters are
  // passed over, as CreatePainter deletes those itself.
  std::vector<TGIFPainter*> ended;
  {
    std::lock_guard<std::mutex> guard(FPainterLock);
    for (TGIFPainter* painter : FPainters)
      if (painter->Finished() && painter->Asynchronous()) ended.push_back(painter);
    for (TGIFPainter* painter : ended) {
      FPainters.erase(std::remove(FPainters.begin(), FPainters.end(), painter), FPainters.end());
      if (FDrawPainter == painter) FDrawPainter = nullptr;
    }
  }
  for (TGIFPainter* painter : ended) {
    const std::exception_ptr error = painter->Error();
    delete painter;
    // What ended a painter in its own thread is reported here, in the
    // main thread, rather than raised from a destructor.
    if (error) {
      try {
        std::rethrow_exception(error);
      } catch (const std::exception& e) {
        Warn(this, gsError, e.what());
      } catch (...) {
        Warn(this, gsError, "Painter failed");
      }
    }
  }
}

void TGIFImage::DetachPainters() {
  std::vector<TGIFPainter*> remaining;
  {
    std::lock_guard<std::mutex> guard(FPainterLock);
    // Swapping empties the list in one step, so each remaining painter is dealt with here alone.
    remaining.swap(FPainters);
    FDrawPainter = nullptr;
  }
  if (remaining.empty()) return;
  for (TGIFPainter* painter : remaining) {
    if (painter->Finished() && painter->Asynchronous()) {
      delete painter;
      continue;
    }
    // Still running in a caller further up (a synchronous painter frees
    // itself when it returns; an asynchronous one is blocked in the event
    // that got us here and is joined and freed once that has returned).
    painter->DetachImage();
    if (painter->Asynchronous()) painter->FreeWhenFinished();
  }
}
