#pragma once
// The settings of the preview-window view: its snap raster, how many objects
// it collects for display and a further switch it reads, plus two switches
// the program sets at run time and never stores.

#include "framework/Properties.h"

#include <array>
#include <cstdint>
#include <string>

class TSlideShowPreviewWindowProperties : public TProperties {
  BV_CLASS(TSlideShowPreviewWindowProperties, TProperties)
public:
  TSlideShowPreviewWindowProperties() = default;

  // The base's frame names, then "TSlideShowPreviewWindowViewPropertyEditorFrame".
  void GetEditorFrameClassNames(std::string& names) override;
  // One sub-chunk: ShowRaster, RasterDivisions, RasterSnap (10-byte
  // extended), ObjectLimit, PreviewOption.
  bool SaveToOrvStream(TOrvStream* stream) override;
  // Takes the values only when the whole sub-chunk could be read.
  bool LoadFromOrvStream(TOrvStream* stream) override;

  bool ShowRaster = false;
  std::int32_t RasterDivisions = 24;
  long double RasterSnap = 0.25L;
  // The most objects the preview collects for display.
  std::int32_t ObjectLimit = 10;
  bool PreviewOption = true;
  // Set by the program at run time; not stored.
  std::array<bool, 2> RunTimeSwitches{false, false};
};

extern const char* const SlideShowPreviewWindowViewPropertyEditorFrameName;
