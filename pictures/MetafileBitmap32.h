#pragma once
// A picture object's bitmap of a Windows metafile: the drawing's pixels and
// the metafile's source, so that an object preparing the bitmap for the
// rectangle it is shown in draws the metafile again at that size instead of
// resampling these pixels (a drawing enlarged for the screen would be soft,
// one reduced lose its thin lines). What is made from it (a clone, a
// section, a scaled copy) is a bitmap of pixels only. Beside it, the
// drawings of a metafile's source into 32-bit bitmaps that the previews
// make on their workers.

#include "framework/vcl/OwnedObject.h"
#include "pictures/Bitmap32Imp.h"

#include <cstdint>
#include <memory>
#include <string>

class TMetafile;
struct TMetafileSource;

class TMetafileBitmap32 : public TBitmap32Imp {
  BV_CLASS(TMetafileBitmap32, TBitmap32Imp)
public:
  explicit TMetafileBitmap32(bool referenceCounted = false) : TBitmap32Imp(referenceCounted) {}

  // The metafile's pixels, and its source.
  void AssignMetafile(TMetafile* metafile);
  const std::shared_ptr<const TMetafileSource>& Source() const { return FSource; }

private:
  std::shared_ptr<const TMetafileSource> FSource;
};

// The metafile of source drawn at exactly width × height (no more than
// kMaxMetafilePixels: smaller, keeping that aspect ratio), keeping its
// source. Raises as TMetafile::LoadFromSource does. Safe on any thread.
TOwnedObject<TMetafileBitmap32> DrawMetafileBitmap(const std::shared_ptr<const TMetafileSource>& source,
                                                   std::int32_t width, std::int32_t height);
// The same drawn into bitmap's pixels.
void DrawMetafileInto(TBitmap32* bitmap, const std::shared_ptr<const TMetafileSource>& source, std::int32_t width,
                      std::int32_t height);

// When bitmap is a metafile's drawing with its source, replaces it by the
// metafile drawn again at exactly width × height (DrawMetafileInto a bitmap
// of pixels only) and answers true. False, with bitmap as it was, for any other bitmap or when
// the metafile cannot be drawn now (the caller resamples the pixels it has).
bool DrawMetafileAgainAt(TOwnedObject<TBitmap32Imp>& bitmap, std::int32_t width, std::int32_t height);

// Loads the picture file into bitmap as TBitmap32Imp::LoadFromFile does
// (through the picture formats; raises as it does), and answers the source
// of a metafile, nil for any other picture.
std::shared_ptr<const TMetafileSource> LoadPictureFileInto(TBitmap32* bitmap, const std::string& fileName);
