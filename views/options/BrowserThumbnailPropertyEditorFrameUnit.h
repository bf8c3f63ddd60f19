#pragma once
// The option page "Thumbnails" of the catalog's thumbnails: the thumbnail
// page under the name the catalog's settings give.

#include "views/options/SlideShowPropertiesCustomThumbnailFrameUnit.h"

class TThumbnailPropertyEditorFrame : public TCustomThumbnailPropertyEditorFrame {
  BV_CLASS(TThumbnailPropertyEditorFrame, TCustomThumbnailPropertyEditorFrame)
public:
  explicit TThumbnailPropertyEditorFrame(QWidget* parent) : TCustomThumbnailPropertyEditorFrame(parent) {}
};

void InitializeBrowserThumbnailPropertyEditorFrame();
void FinalizeBrowserThumbnailPropertyEditorFrame();
