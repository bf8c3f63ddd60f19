#pragma once
// What the browser's main settings say about the objects made for files:
// the object class preferred for each kind of file and the tool-box preset
// applied to each kind. The settings class itself belongs to the browser;
// the file-kind code below it asks the objects of the program-wide settings
// list for this interface, and without an object that offers it there is no
// preferred class and no preset.

#include "framework/vcl/Interface.h"

#include <string>

class TClass;

struct IMainPropertiesFileObjects : IInterface {
  BV_GUID(IMainPropertiesFileObjects, "{5C3E1A72-9B4D-4F0E-8A61-2D7B0C93E4F5}")
  // The object class made for picture, sound and video files; nil when none
  // is chosen (any class that opens the extension will do).
  virtual const TClass* GetPictureObjectClass() = 0;
  virtual const TClass* GetSoundObjectClass() = 0;
  virtual const TClass* GetVideoObjectClass() = 0;
  // The tool-box preset file applied to files of each kind; empty for none.
  virtual std::string GetPicturePresetFileName() = 0;
  virtual std::string GetSoundPresetFileName() = 0;
  virtual std::string GetVideoPresetFileName() = 0;
};
