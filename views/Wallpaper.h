#pragma once
// The wallpaper settings: whether setting the wallpaper also updates the
// user's profile, so the picture stays after the next log-in.

#include "framework/Properties.h"

class TWallpaperProperties : public TProperties {
  BV_CLASS(TWallpaperProperties, TProperties)
public:
  TWallpaperProperties() = default;

  // The flag as one byte directly after the base's data, without a
  // sub-chunk around it (stored settings have it so). No editor frame.
  bool SaveToOrvStream(TOrvStream* stream) override;
  bool LoadFromOrvStream(TOrvStream* stream) override;

  bool UpdateUserProfile = true;
};

// The unit's instance (made by InitializeWallpaper, owned by the unit); nil
// outside start-up and shut-down.
TWallpaperProperties* GetWallpaperProperties();
// Adds the unit's instance to the program-wide list (not owned by it) under
// "Grundeinstellungen"; once. Queued after initialization by the start-up.
void RegisterWallpaperProperties();
// Makes the instance and queues RegisterWallpaperProperties.
void InitializeWallpaper();
// Takes the instance out of the program-wide list and frees it.
void FinalizeWallpaper();
