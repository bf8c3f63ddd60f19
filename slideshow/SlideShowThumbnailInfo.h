#pragma once
// What a thumbnail thread needs to make an object's thumbnail, taken from
// the object's document in the main thread: the document's file name (the
// object's files resolve against it) and a copy of the document's thumbnail
// settings, so the worker never touches the document.

#include "pictures/ThumbnailHelper.h"
#include "framework/vcl/OwnedObject.h"

#include <cstdint>
#include <string>

class TSlideShowObject;
class TThumbnailProperties;

class TSlideShowThumbnailInfo : public TThumbnailInfo {
  BV_CLASS(TSlideShowThumbnailInfo, TThumbnailInfo)
public:
  // Default thumbnail settings, no document.
  TSlideShowThumbnailInfo();
  // Filled from the object's document (main thread only); an object outside
  // a document gets the defaults.
  explicit TSlideShowThumbnailInfo(TSlideShowObject* object);
  ~TSlideShowThumbnailInfo() override;

  // The width the thumbnail settings give.
  std::int32_t ThumbnailSize = 0;
  std::string DocumentFileName;
  // The copy of the document's thumbnail settings (owned).
  TThumbnailProperties* Settings() const { return FSettings.get(); }

private:
  TOwnedObject<TThumbnailProperties> FSettings;
};
