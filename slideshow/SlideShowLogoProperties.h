#pragma once
// The logo settings of a slideshow: which logo the player shows, for how
// long, and from which file. The file name is stored as given and resolved
// against the document's folder when asked for (IFilename), so the show's
// file references can be listed and renamed in one place.

#include "framework/FileNameInt.h"
#include "framework/Properties.h"

#include <cstdint>
#include <string>

class TSlideShow;

// What LogoKind says.
enum TSlideShowLogoKind : std::uint8_t {
  lkNone = 0,     // no logo, whatever the file name
  lkProgram = 1,  // the program's own logo
  lkFile = 2      // the picture LogoFileName names
};

class TSlideShowLogoProperties : public TProperties, public IFilename {
  BV_CLASS(TSlideShowLogoProperties, TProperties)
  BV_INTERFACES(TProperties, IFilename)
public:
  TSlideShowLogoProperties() = default;

  // The base's frame names, then "TSlideShowPropertiesSlideShowLogoFrame".
  void GetEditorFrameClassNames(std::string& names) override;
  // After the base's data, without a sub-chunk: LogoKind, LogoFileName,
  // LogoDuration, LogoFlag1, LogoFlag2. False after a stream error; a failed
  // read keeps what it had read.
  bool SaveToOrvStream(TOrvStream* stream) override;
  bool LoadFromOrvStream(TOrvStream* stream) override;

  // IFilename. The resolved name is the stored one resolved through the
  // document, or the stored one without a document; empty when none.
  std::string GetFileName() override;
  void SetFileName(const std::string& name) override { LogoFileName = name; }
  // The resolved name; an empty list when there is none.
  IPtr<IStringList> GetFileNames() override;
  // The stored name becomes newName when oldName is the stored or the
  // resolved name.
  void ReplaceFileName(const std::string& oldName, const std::string& newName) override;
  // A list holding the stored name.
  IPtr<IStringList> GetStoredFileNames() override;
  std::string GetSortFileName() override { return std::string(); }
  void SetStoredFileName(const std::string& name) override { LogoFileName = name; }
  bool IsDocumentFile() override { return true; }

  // The document whose folder resolves the file name; not owned, set by the
  // document.
  TSlideShow* Document = nullptr;
  std::uint8_t LogoKind = lkProgram;
  std::string LogoFileName;
  std::int32_t LogoDuration = 5000;
  // Handed to the player as stored.
  bool LogoFlag1 = true;
  bool LogoFlag2 = true;
};

extern const char* const SlideShowPropertiesSlideShowLogoFrameName;  // "TSlideShowPropertiesSlideShowLogoFrame"
