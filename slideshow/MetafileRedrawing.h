#pragma once
// A picture object's metafile drawn again for a preview at the size its
// bitmap shows at there, so that a view zoomed or resized shows it sharp: a
// reading that touches no object (the preview runs it on a worker), and the
// object's side of it, in the main thread. Beside it, the drawing at the size
// a player's preparation step places the picture at, which a player that
// reads aside has drawn on a worker.

#include "framework/vcl/OwnedObject.h"
#include "pictures/MetafileBitmap32.h"
#include "slideshow/SlideShowObjectInterfaces.h"

#include <cstdint>
#include <memory>

class TBaseBitmapSlideShowObject;

class TMetafileRedrawing : public TOutputReading {
public:
  TMetafileRedrawing(std::shared_ptr<const TMetafileSource> source, std::int32_t width, std::int32_t height)
      : Source(std::move(source)), Width(width), Height(height) {}
  // A drawing that fails leaves Drawing nil.
  void Read() override;

  const std::shared_ptr<const TMetafileSource> Source;
  const std::int32_t Width, Height;
  TOwnedObject<TMetafileBitmap32> Drawing;
};

// DrawMetafileAgainAt for a preparation step: within a player's step that
// reads aside (StepReadings.h) the drawing is made on a worker and the step
// waits for it by EStepReadingPending; elsewhere it is drawn here.
bool DrawMetafileForStep(TOwnedObject<TBitmap32Imp>& bitmap, std::int32_t width, std::int32_t height);

// The size object's metafile is drawn again at to show in target at the
// size it is drawn at; false when its bitmap is no metafile's drawing, or
// one of that size (give or take the pixel by which a size reduced to the
// largest drawing may come out).
bool MetafileRedrawSize(TBaseBitmapSlideShowObject& object, TBitmap32* target, std::int32_t& width,
                        std::int32_t& height);
// The redrawing of object's metafile at that size; nil without one.
std::unique_ptr<TOutputReading> CreateMetafileRedrawing(TBaseBitmapSlideShowObject& object, std::int32_t width,
                                                        std::int32_t height);
// object's bitmap becomes the redrawing's drawing when it is a redrawing of
// the same metafile that drew, and target still asks for its size.
bool TakeMetafileRedrawing(TBaseBitmapSlideShowObject& object, TOutputReading& redrawing, TBitmap32* target);
