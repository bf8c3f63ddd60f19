#pragma once
// The class library's metafile: Windows metafiles (WMF) and enhanced
// metafiles (EMF). A load draws the records into a 24-bit picture over
// white at the metafile's own size, as the class library's bitmap shows a
// metafile assigned to it, so that everything that takes a bitmap (the
// picture objects, thumbnails, previews) takes a metafile too. The records
// are read by libwmf and libemf2svg (MetafileSvg.h) and drawn by Qt's SVG
// renderer (SvgRaster.h); nothing reads them here.
//
// The size comes from the file's header, which a few bytes can set to the
// largest picture there may be. The drawing is a vector, so it is drawn no
// larger than kMaxMetafilePixels (smaller, keeping its aspect ratio, when
// its own size is larger), and a scaled load draws it straight at the size
// asked for.

#include "framework/vcl/Bitmap.h"

#include <cstdint>
#include <string>

// "Das Format %s wird nicht unterstützt.", raised with "WMF" or "EMF".
extern const char* const SFormatNotAvailable;

// The most pixels one metafile is drawn into: an A4 page at 400 pixels per
// inch; its drawing then takes about 120 MB on its way into a 32-bit bitmap.
inline constexpr std::int64_t kMaxMetafilePixels = std::int64_t(1) << 24;

// The size a metafile of width × height is drawn at when width × height
// (box, 0 or less for none) is asked for: fitted into the box keeping its
// aspect ratio, never larger than its own size, then reduced to at most
// kMaxMetafilePixels keeping its aspect ratio; at least 1 × 1.
void MetafileDrawingSize(int width, int height, int boxWidth, int boxHeight, int& drawnWidth, int& drawnHeight);

class TMetafile : public TBitmap {
  BV_CLASS(TMetafile, TBitmap)
public:
  TMetafile() = default;

  // The metafile from the stream's position to its end (at most 64 MB): an
  // EMF when it begins with an enhanced metafile's header, else a WMF. Its
  // size is checked against the picture limits before it is drawn, and it
  // is drawn at MetafileDrawingSize without a box. A file that cannot be
  // drawn raises EInvalidGraphic and leaves the picture as it was.
  void LoadFromStream(TStream* stream) override;
  // The same drawn at MetafileDrawingSize for the box width × height: how a
  // thumbnail asks for a metafile.
  void LoadFromStreamScaled(TStream* stream, int width, int height);
  void LoadFromFileScaled(const std::string& fileName, int width, int height);
  // Metafiles are not written: raises EInvalidGraphic with
  // SFormatNotAvailable ("WMF"), and nothing is written.
  void SaveToStream(TStream* stream) override;
};
