/*
 * Redraws a picture's metafile at the size it is shown at, along two paths. A preparation step
 * calls DrawMetafileForStep, which hands a TMetafileStepDrawing to the step's readings and gets
 * plain pixels back. A preview asks MetafileRedrawSize whether a new drawing is due, has
 * CreateMetafileRedrawing make a reading, runs its Read, and gives the result to
 * TakeMetafileRedrawing. The readings hold only the shared source and a size, so Read touches no
 * picture object; the object's bitmap is looked at before and after.
 */
#include "slideshow/MetafileRedrawing.h"

#include "framework/vcl/MetafileDrawingSize.h"
#include "framework/vcl/PictureLimits.h"
#include "slideshow/BaseBitmapSlideShowObject.h"
#include "slideshow/StepReadings.h"

#include <cstdlib>
#include <utility>

namespace {

// The object's bitmap when it is a metafile's drawing with its source.
TMetafileBitmap32* MetafileBitmapOf(TBaseBitmapSlideShowObject& object) {
  TBitmap32Imp* bitmap = object.GetBitmap();
  if (bitmap == nullptr || !bitmap->InheritsFrom(ClassOf<TMetafileBitmap32>())) return nullptr;
  auto* metafile = static_cast<TMetafileBitmap32*>(bitmap);
  // A metafile bitmap without its source counts as none, since nothing could be drawn again from
  // it.
  return metafile->Source() ? metafile : nullptr;
}

// A step's drawing: pixels only, as DrawMetafileAgainAt makes them.
class TMetafileStepDrawing : public TOutputReading {
public:
  TMetafileStepDrawing(std::shared_ptr<const TMetafileSource> source, std::int32_t width, std::int32_t height)
      : Source(std::move(source)), Width(width), Height(height) {}
  void Read() override {
    try {
      // Drawn into a local first, so Drawing is either a whole picture or nil.
      TOwnedObject<TBitmap32Imp> drawn(NewObject<TBitmap32Imp>());
      DrawMetafileInto(drawn.get(), Source, Width, Height);
      Drawing = std::move(drawn);
    } catch (...) {
      Drawing.reset();
    }
  }
  bool SameAs(const TOutputReading& other) const override {
    const auto* drawing = dynamic_cast<const TMetafileStepDrawing*>(&other);
    // Sources are compared as pointers: the same metafile loaded twice counts as two different
    // drawings.
    return drawing != nullptr && drawing->Source == Source && drawing->Width == Width && drawing->Height == Height;
  }

  const std::shared_ptr<const TMetafileSource> Source;
  const std::int32_t Width, Height;
  // Nil when the metafile could not be drawn at that size.
  TOwnedObject<TBitmap32Imp> Drawing;
};

}  // namespace

bool DrawMetafileForStep(TOwnedObject<TBitmap32Imp>& bitmap, std::int32_t width, std::int32_t height) {
  TStepReadings* aside = CurrentStepReadings();
  const auto* metafile = bitmap && bitmap->InheritsFrom(ClassOf<TMetafileBitmap32>())
                             ? static_cast<const TMetafileBitmap32*>(bitmap.get())
                             : nullptr;
  if (aside == nullptr || metafile == nullptr || !metafile->Source()) return DrawMetafileAgainAt(bitmap, width, height);
  // Raises until the worker has drawn it.
  const std::shared_ptr<TOutputReading> done =
      aside->Await(std::make_shared<TMetafileStepDrawing>(metafile->Source(), width, height));
  auto& drawn = static_cast<TMetafileStepDrawing&>(*done);
  // One that failed: the caller resamples the pixels it has, as after a
  // drawing here that failed.
  if (!drawn.Drawing) return false;
  // bitmap is now a plain TBitmap32Imp without a source, so a later call with it takes the
  // DrawMetafileAgainAt branch.
  bitmap = std::move(drawn.Drawing);
  return true;
}

void TMetafileRedrawing::Read() {
  try {
    // Makes a TMetafileBitmap32, the class MetafileBitmapOf looks for, not the plain pixels of the
    // step's drawing.
    Drawing = DrawMetafileBitmap(Source, Width, Height);
  } catch (...) {
    Drawing.reset();
  }
}

bool MetafileRedrawSize(TBaseBitmapSlideShowObject& object, TBitmap32* target, std::int32_t& width,
                        std::int32_t& height) {
  const TMetafileBitmap32* bitmap = MetafileBitmapOf(object);
  std::int32_t shownWidth = 0, shownHeight = 0;
  if (bitmap == nullptr || target == nullptr ||
      !object.GetShownBitmapSize(target->Width(), target->Height(), shownWidth, shownHeight) || shownWidth < 1 ||
      shownHeight < 1 || !PictureSizeAllowed(shownWidth, shownHeight))
    return false;
  int drawnWidth = 0, drawnHeight = 0;
  MetafileExactSize(shownWidth, shownHeight, drawnWidth, drawnHeight);
  // Both sides must be within one pixel. If the exact size is 800 x 600, a bitmap of 799 x 600
  // stays, while one of 400 x 300 is drawn again.
  if (std::abs(drawnWidth - bitmap->Width()) <= 1 && std::abs(drawnHeight - bitmap->Height()) <= 1) return false;
  width = shownWidth;
  height = shownHeight;
  return true;
}

std::unique_ptr<TOutputReading> CreateMetafileRedrawing(TBaseBitmapSlideShowObject& object, std::int32_t width,
                                                        std::int32_t height) {
  const TMetafileBitmap32* bitmap = MetafileBitmapOf(object);
  if (bitmap == nullptr) return nullptr;
  return std::make_unique<TMetafileRedrawing>(bitmap->Source(), width, height);
}

// The object may have changed since the redrawing was made, so source and size are asked for anew;
// any mismatch leaves the object as it is. MetafileRedrawSize must come before the size
// comparison, as it fills width and height.
bool TakeMetafileRedrawing(TBaseBitmapSlideShowObject& object, TOutputReading& redrawing, TBitmap32* target) {
  auto* drawn = dynamic_cast<TMetafileRedrawing*>(&redrawing);
  const TMetafileBitmap32* bitmap = MetafileBitmapOf(object);
  std::int32_t width = 0, height = 0;
  if (drawn == nullptr || !drawn->Drawing || bitmap == nullptr || bitmap->Source() != drawn->Source ||
      !MetafileRedrawSize(object, target, width, height) || width != drawn->Width || height != drawn->Height)
    return false;
  // As AssignPictureBitmap makes the picture's bitmap.
  if (object.GetDrawMode() == bdmOpaque) drawn->Drawing->ResetAlpha();
  object.SetBitmap(std::move(drawn->Drawing));
  return true;
}
