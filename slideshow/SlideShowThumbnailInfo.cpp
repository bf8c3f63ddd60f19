/*
 * Copies a document's file name and thumbnail settings into an object that stands apart from the
 * document. Both constructors start from default settings, which remain when the object or its
 * slideshow is missing.
 */
#include "slideshow/SlideShowThumbnailInfo.h"

#include "slideshow/SlideShow.h"
#include "slideshow/SlideShowObject.h"
#include "slideshow/ThumbnailProperties.h"

TSlideShowThumbnailInfo::TSlideShowThumbnailInfo() : FSettings(NewObject<TThumbnailProperties>()) {
  ThumbnailSize = FSettings->GetThumbnailWidth();
}

TSlideShowThumbnailInfo::TSlideShowThumbnailInfo(TSlideShowObject* object) : TSlideShowThumbnailInfo() {
  TSlideShow* show = object != nullptr ? object->GetSlideShow() : nullptr;
  if (show == nullptr) return;
  DocumentFileName = show->GetFileName();
  if (TThumbnailProperties* settings = show->ThumbnailProperties()) FSettings->Assign(settings);
  // Read again, since the delegated constructor took the width from the defaults.
  ThumbnailSize = FSettings->GetThumbnailWidth();
}

TSlideShowThumbnailInfo::~TSlideShowThumbnailInfo() = default;
