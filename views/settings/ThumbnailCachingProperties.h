#pragma once
// Whether the browser keeps the thumbnails it made on disk, and where: one
// cache in each browsed folder, or all caches together in one folder.

#include "framework/Properties.h"

#include <cstdint>
#include <string>

class TThumbnailCachingProperties : public TProperties {
  BV_CLASS(TThumbnailCachingProperties, TProperties)
public:
  TThumbnailCachingProperties();

  // The base's frame names, then "TPropertiesThumbnailCachingEditorFrame".
  void GetEditorFrameClassNames(std::string& names) override;
  // One sub-chunk: CachingActive, StorePerFolder as one raw byte, CacheFolder.
  bool SaveToOrvStream(TOrvStream* stream) override;
  bool LoadFromOrvStream(TOrvStream* stream) override;

  bool CachingActive = true;
  // 1: a cache in each browsed folder; 0: every cache in CacheFolder.
  std::uint8_t StorePerFolder = 0;
  std::string CacheFolder;
};

extern const char* const PropertiesThumbnailCachingEditorFrameName;  // "TPropertiesThumbnailCachingEditorFrame"

// The default cache folder: the user's cache folder ($XDG_CACHE_HOME, else
// ~/.cache) plus the application's data sub-path plus "Thumbs/"; empty when
// there is no home folder.
std::string GetDefaultThumbnailCacheFolder();

// The program-wide list's instance, added under "Grundeinstellungen" (owned
// by the list) when there is none; the thumbnail-cache unit calls it after
// initialization.
TThumbnailCachingProperties* RegisterThumbnailCachingProperties();
