#pragma once
// The desktop wallpaper: a picture object drawn at the screen's size,
// written as a BMP file of the program's own and handed to the desktop.
// Main thread only.
//
// The settings hold whether setting the wallpaper also updates the user's
// profile, so the picture stays after the next log-in. The desktops' setters
// always store the choice, so the flag is kept in the settings but not asked.

#include "framework/Properties.h"

#include <string>

class TBitmap32;
class TSlideShowObject;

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

// Draws a copy of the object into a bitmap of the screen's size (at the
// best resampling, a movement at its start; relative file names resolved
// through the object's slideshow) and sets it with SaveBitmapAsWallpaper.
// False for an object that cannot be seen (a sound), when it cannot be
// drawn, and when SaveBitmapAsWallpaper fails. properties nil: the unit's.
bool SetObjectAsWallpaper(TSlideShowObject* obj, TWallpaperProperties* properties = nullptr);
// Writes the bitmap whole to WallpaperFileName (creating its folder) and
// sets it as the wallpaper of the desktop $XDG_CURRENT_DESKTOP names:
// GNOME and Unity through gsettings (picture-uri and picture-uri-dark as a
// file URI), XFCE through xfconf-query (every backdrop's last-image), KDE
// through the Plasma shell's script call on the session bus. False when the
// file cannot be written, for any other desktop, and when the setter fails.
bool SaveBitmapAsWallpaper(const TBitmap32* bitmap, TWallpaperProperties* properties = nullptr);
// "<data folder><data sub-path><company> <product> Hintergrundbild.bmp";
// empty when the user has no data folder.
std::string WallpaperFileName();

// The unit's instance (made by InitializeWallpaper, owned by the unit); nil
// outside start-up and shut-down.
TWallpaperProperties* GetWallpaperProperties();
// Adds the unit's instance to the program-wide list (not owned by it) under
// "Grundeinstellungen"; once. Queued after initialization by the start-up.
void RegisterWallpaperProperties();
// Makes the instance, queues RegisterWallpaperProperties and sets the
// browser's wallpaper hook.
void InitializeWallpaper();
// Clears the hook, takes the instance out of the program-wide list and
// frees it.
void FinalizeWallpaper();
