#pragma once
// The class library's metafile: Windows metafiles (WMF) and enhanced
// metafiles (EMF). Windows draws their records; no renderer for them stands
// behind this class, so it keeps the format's place in the picture lists
// and reports it as not available when one is loaded or saved.

#include "framework/vcl/Graphic.h"

// "Das Format %s wird nicht unterstützt.", raised with "WMF" or "EMF".
extern const char* const SFormatNotAvailable;

class TMetafile : public TGraphic {
  BV_CLASS(TMetafile, TGraphic)
public:
  TMetafile() = default;

  // Another metafile's size; nullptr empties this one.
  void Assign(TPersistent* source) override;

  // The size a caller set; a metafile holds no picture to give it one.
  int GetWidth() const override { return FWidth; }
  int GetHeight() const override { return FHeight; }
  // Negative sizes raise EInvalidGraphic.
  void SetWidth(int width) override;
  void SetHeight(int height) override;
  bool GetEmpty() const override { return true; }

  // Raise EInvalidGraphic with SFormatNotAvailable, naming EMF when the
  // stream holds an enhanced metafile's header, else WMF; nothing changes.
  void LoadFromStream(TStream* stream) override;
  void SaveToStream(TStream* stream) override;

private:
  int FWidth = 0;
  int FHeight = 0;
};
