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

// How far setting the wallpaper came.
enum TWallpaperResult {
  wrSet,             // written and set
  wrNoSetter,        // written; the desktop is none whose setter the program knows
  wrSetterFailed,    // written; the desktop's setter refused it
  wrNotWritten       // no picture: nothing to draw, or the file could not be written
};

// Draws a copy of the object into a bitmap of the screen's size (at the
// best resampling, a movement at its start; relative file names resolved
// through the object's slideshow) and sets it with SaveBitmapAsWallpaper.
// wrNotWritten for an object that cannot be seen (a sound) and when it
// cannot be drawn. properties nil: the unit's.
TWallpaperResult MakeObjectWallpaper(TSlideShowObject* obj, TWallpaperProperties* properties = nullptr);
// Writes the bitmap whole to WallpaperFileName (creating its folder) and
// sets it as the wallpaper of the desktop $XDG_CURRENT_DESKTOP names:
// GNOME and Unity through gsettings (picture-uri and picture-uri-dark as a
// file URI), XFCE through xfconf-query (every backdrop's last-image), KDE
// through the Plasma shell's script call on the session bus.
TWallpaperResult WriteBitmapAsWallpaper(const TBitmap32* bitmap, TWallpaperProperties* properties = nullptr);
// The two above as True only for wrSet.
bool SetObjectAsWallpaper(TSlideShowObject* obj, TWallpaperProperties* properties = nullptr);
bool SaveBitmapAsWallpaper(const TBitmap32* bitmap, TWallpaperProperties* properties = nullptr);
// What the wallpaper command tells the user when the picture was written
// but not set (wrNoSetter, wrSetterFailed): why, and where the picture lies.
std::string WallpaperNotSetText(TWallpaperResult result);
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
// browser's wallpaper hook: the picture set, or written with the user told
// why it is not set, counts as done; a picture not written as failed.
void InitializeWallpaper();
// Clears the hook, takes the instance out of the program-wide list and
// frees it.
void FinalizeWallpaper();
