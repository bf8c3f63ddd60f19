#pragma once
// A picture object's bitmap of a Windows metafile: the drawing's pixels and
// the metafile's source, so that an object preparing the bitmap for the
// rectangle it is shown in draws the metafile again at that size instead of
// resampling these pixels (a drawing enlarged for the screen would be soft,
// one reduced lose its thin lines). What is made from it (a clone, a
// section, a scaled copy) is a bitmap of pixels only.

#include "framework/vcl/OwnedObject.h"
#include "pictures/Bitmap32Imp.h"

#include <cstdint>
#include <memory>

class TMetafile;
struct TMetafileSource;

class TMetafileBitmap32 : public TBitmap32Imp {
  BV_CLASS(TMetafileBitmap32, TBitmap32Imp)
public:
  explicit TMetafileBitmap32(bool referenceCounted = false) : TBitmap32Imp(referenceCounted) {}

  // The metafile's pixels, and its source.
  void AssignMetafile(TMetafile* metafile);

private:
  friend bool DrawMetafileAgainAt(TOwnedObject<TBitmap32Imp>& bitmap, std::int32_t width, std::int32_t height);

  std::shared_ptr<const TMetafileSource> FSource;
};

// When bitmap is a metafile's drawing with its source, replaces it by the
// metafile drawn again at exactly width × height (no more than
// kMaxMetafilePixels: smaller, keeping that aspect ratio) and answers true.
// False, with bitmap as it was, for any other bitmap or when the metafile
// cannot be drawn now (the caller resamples the pixels it has).
bool DrawMetafileAgainAt(TOwnedObject<TBitmap32Imp>& bitmap, std::int32_t width, std::int32_t height);
