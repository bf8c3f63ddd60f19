#pragma once
// The option page "Ablage - Thumbnails": the thumbnail page for the
// repository view's thumbnails.

#include "views/options/SlideShowPropertiesCustomThumbnailFrameUnit.h"

class TRepositoryThumbnailPropertyEditorFrame : public TCustomThumbnailPropertyEditorFrame {
  BV_CLASS(TRepositoryThumbnailPropertyEditorFrame, TCustomThumbnailPropertyEditorFrame)
public:
  explicit TRepositoryThumbnailPropertyEditorFrame(QWidget* parent) : TCustomThumbnailPropertyEditorFrame(parent) {}

  // "Ablage - Thumbnails", translated.
  static std::string GetFrameCaption();
};

void InitializeRepositoryThumbnailPropertyEditorFrame();
void FinalizeRepositoryThumbnailPropertyEditorFrame();
