#pragma once
// The class library's metafile: Windows metafiles (WMF) and enhanced
// metafiles (EMF). A load draws the records into a 24-bit picture over
// white at the metafile's own size, as the class library's bitmap shows a
// metafile assigned to it, so that everything that takes a bitmap (the
// picture objects, thumbnails, previews) takes a metafile too. The records
// are read by libwmf and libemf2svg (MetafileSvg.h) and drawn by Qt's SVG
// renderer (SvgRaster.h); nothing reads them here.

#include "framework/vcl/Bitmap.h"

// "Das Format %s wird nicht unterstützt.", raised with "WMF" or "EMF".
extern const char* const SFormatNotAvailable;

class TMetafile : public TBitmap {
  BV_CLASS(TMetafile, TBitmap)
public:
  TMetafile() = default;

  // The metafile from the stream's position to its end (at most 64 MB): an
  // EMF when it begins with an enhanced metafile's header, else a WMF. Its
  // size is checked against the picture limits before it is drawn. A file
  // that cannot be drawn raises EInvalidGraphic and leaves the picture as
  // it was.
  void LoadFromStream(TStream* stream) override;
  // Metafiles are not written: raises EInvalidGraphic with
  // SFormatNotAvailable ("WMF"), and nothing is written.
  void SaveToStream(TStream* stream) override;
};
