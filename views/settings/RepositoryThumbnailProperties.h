#pragma once
// The thumbnail size and compression of the repository view: the thumbnail
// settings under a class of their own, with their own editor page.

#include "slideshow/ThumbnailProperties.h"

#include <string>

class TRepositoryThumbnailProperties : public TThumbnailProperties {
  BV_CLASS(TRepositoryThumbnailProperties, TThumbnailProperties)
public:
  TRepositoryThumbnailProperties() = default;

  // Only "TRepositoryThumbnailPropertyEditorFrame", in place of the
  // thumbnail settings' page.
  void GetEditorFrameClassNames(std::string& names) override;
};

extern const char* const RepositoryThumbnailPropertyEditorFrameName;  // "TRepositoryThumbnailPropertyEditorFrame"

// The program-wide list's instance, added under "Grundeinstellungen" (owned
// by the list) when there is none; the browser application calls it.
TRepositoryThumbnailProperties* RegisterRepositoryThumbnailProperties();
