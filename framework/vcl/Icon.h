#pragma once
// The class library's icon: a Windows icon file (ICO). Only its first
// picture is kept, with its mask as alpha, as a 32-bit bitmap, so that
// everything that takes a bitmap takes an icon too. Qt's ICO plug-in reads
// and writes the files.

#include "framework/vcl/Bitmap.h"

class TIcon : public TBitmap {
  BV_CLASS(TIcon, TBitmap)
public:
  TIcon() = default;

  // The ICO file from the stream's position to its end. Bad data raises
  // EInvalidGraphic and leaves the icon as it was.
  void LoadFromStream(TStream* stream) override;
  // An ICO file of one 32-bit picture with alpha; Windows icons are at most
  // 256 × 256 pixels, a larger one (or an empty one) raises EInvalidGraphic.
  void SaveToStream(TStream* stream) override;
};
