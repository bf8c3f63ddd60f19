/*
 * Keeps the unit's one instance of the wallpaper settings: InitializeWallpaper makes it, the
 * queued RegisterWallpaperProperties adds it to the program-wide list, and FinalizeWallpaper frees
 * it. Saving and loading handle one flag after the base class's data, and both turn a standard
 * exception into false.
 */
#include "views/Wallpaper.h"

#include "framework/AfterInitializationInt.h"
#include "framework/Localizer.h"
#include "framework/OrvStream.h"
#include "framework/ProgramPropertiesUnit.h"
#include "framework/vcl/ClassRegistry.h"

#include <exception>

namespace {

TWallpaperProperties* wallpaperProperties = nullptr;

}  // namespace

bool TWallpaperProperties::SaveToOrvStream(TOrvStream* stream) {
  try {
    if (!Inherited::SaveToOrvStream(stream)) return false;
    stream->WriteBoolean(UpdateUserProfile);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool TWallpaperProperties::LoadFromOrvStream(TOrvStream* stream) {
  try {
    if (!Inherited::LoadFromOrvStream(stream)) return false;
    // When the read throws, the assignment does not happen: the flag keeps its earlier value
    // although the base part has already been loaded.
    UpdateUserProfile = stream->GetBoolean();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

TWallpaperProperties* GetWallpaperProperties() { return wallpaperProperties; }

void RegisterWallpaperProperties() {
  TProgramProperties* list = ModuleProgramProperties();
  if (list == nullptr || wallpaperProperties == nullptr) return;
  if (list->FindByClass(ClassOf<TWallpaperProperties>()) == nullptr)
    list->AddProperties(ClassOf<TWallpaperProperties>(), wallpaperProperties,
                        LoadResString(SGrundeinstellungen), false);
}

void InitializeWallpaper() {
  RegisterClass(ClassOf<TWallpaperProperties>());
  if (wallpaperProperties != nullptr) return;
  wallpaperProperties = NewObject<TWallpaperProperties>();
  GetAfterInitialization()->Add(&RegisterWallpaperProperties);
}

void FinalizeWallpaper() {
  if (wallpaperProperties != nullptr) {
    if (TProgramProperties* list = ModuleProgramProperties()) {
      TPropertiesListItem* item = list->FindItemByClass(ClassOf<TWallpaperProperties>());
      // Only the unit's own instance is removed; an entry of the same class with another object
      // stays. The removal must come before Free, or the list would keep a pointer to freed
      // memory.
      if (item != nullptr && item->Properties == wallpaperProperties) list->RemoveProperties(wallpaperProperties);
    }
    wallpaperProperties->Free();
    wallpaperProperties = nullptr;
  }
  UnRegisterClass(ClassOf<TWallpaperProperties>());
}
