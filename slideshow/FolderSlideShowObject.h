#pragma once
// A folder of the file system inside a document, so the browser can list
// sub-folders among the file entries. A folder takes no time in a show.
// TRootFolderSlideShowObject tells the entry of the folder above from those
// of sub-folders. A folder's text is its name and cannot be edited.
//
// Stored after the base data: one sub-chunk with two strings, FolderPath
// and FolderCaption.

#include "framework/Localizer.h"
#include "slideshow/SlideShowObject.h"
#include "slideshow/TextInterfaces.h"

#include <string>

class TFolderSlideShowObject : public TSlideShowObject, public IWideText, public IText {
  BV_CLASS(TFolderSlideShowObject, TSlideShowObject)
  BV_INTERFACES(TSlideShowObject, IWideText, IText)
public:
  // Empty path and caption.
  TFolderSlideShowObject() = default;

  static std::string PluginCaption() { return ResourceString("FolderSlideShowObject.SOrdner", "Ordner"); }
  static std::string PluginDescription() { return {}; }

  // Also the path and caption of a folder source.
  void AssignBase(TSlideShowObject* source) override;
  // FolderCaption; without one the last element of FolderPath (Windows
  // paths of stored documents and Linux paths alike).
  std::string GetDisplayName() override;
  std::string GetLongDisplayName() override { return FolderPath; }
  bool WriteData(TOrvStreamWinTypes* stream) override;
  bool ReadData(TOrvStreamWinTypes* stream) override;

  // The display name; setting it changes nothing.
  std::string GetText() override { return GetDisplayName(); }
  void SetText(const std::string&) override {}
  std::string GetWideText() override { return GetDisplayName(); }
  void SetWideText(const std::string&) override {}

  std::string FolderPath;
  std::string FolderCaption;
};

class TRootFolderSlideShowObject : public TFolderSlideShowObject {
  BV_CLASS(TRootFolderSlideShowObject, TFolderSlideShowObject)
public:
  TRootFolderSlideShowObject() = default;

  static std::string PluginCaption() {
    return ResourceString("FolderSlideShowObject.SUebergeordneterOrdner", "Übergeordneter Ordner");
  }
};

// The last element of a folder path: one trailing "/" or "\" removed, then
// the part after the last "/" or "\".
std::string FolderNameOfPath(const std::string& path);

// Both folder classes with the plug-in registry (the folder class first),
// and thereby with the class registry by name; unregistered in reverse.
void RegisterFolderSlideShowObjectClasses();
void UnregisterFolderSlideShowObjectClasses();
