#pragma once
// The CD/DVD wizard as other modules see it: the program registers a creator
// under ICDWizard with the interface factory; a plug-in library makes a
// wizard there, sets it up and runs it with its own progress display and
// error collection. The wizard turns slideshows into a self-running folder
// (the show's copy, its files, fonts, the player and "Autorun.inf"), a ZIP
// archive of such a folder, or a disc.
//
// The order of the operations is binding: other modules call through it.

#include "framework/ErrorCounterInt.h"
#include "framework/ProgressInt.h"
#include "framework/StringListInt.h"
#include "framework/vcl/Interface.h"
#include "framework/vcl/InterfaceList.h"

#include <cstdint>
#include <string>

// The wizard's settings, a getter and a setter for each, in their stored order.
struct ICDWizardSettings : IInterface {
  BV_GUID(ICDWizardSettings, "{7B68AEE0-F7C5-4097-9182-8DF5E700F9E6}")
  // Stored and handed back only.
  virtual std::string GetText1() = 0;
  virtual void SetText1(const std::string& value) = 0;
  // 0: prepare in a temporary folder and burn; 1: prepare in the output folder.
  virtual std::uint8_t GetMode() = 0;
  virtual void SetMode(std::uint8_t value) = 0;
  virtual std::string GetOutputFolder() = 0;
  virtual void SetOutputFolder(const std::string& value) = 0;
  // Stored and handed back only.
  virtual bool GetFlag1() = 0;
  virtual void SetFlag1(bool value) = 0;
  // Stored and handed back only.
  virtual std::string GetText2() = 0;
  virtual void SetText2(const std::string& value) = 0;
  // Copies the font files of the show's texts.
  virtual bool GetCopyFonts() = 0;
  virtual void SetCopyFonts(bool value) = 0;
  // The base folder of the show's files; the show's folder when empty.
  virtual std::string GetSourceFolder() = 0;
  virtual void SetSourceFolder(const std::string& value) = 0;
  // Non-zero packs the pictures into one data container; also the flag
  // byte stored with each packed file.
  virtual std::uint8_t GetPackFiles() = 0;
  virtual void SetPackFiles(std::uint8_t value) = 0;
  // Prepares in a temporary folder and packs it into ZipFile.
  virtual bool GetCreateZip() = 0;
  virtual void SetCreateZip(bool value) = 0;
  virtual std::string GetZipFile() = 0;
  virtual void SetZipFile(const std::string& value) = 0;
  // Copies the player and writes the autorun files (with the first show).
  virtual bool GetCopyPlayer() = 0;
  virtual void SetCopyPlayer(bool value) = 0;
  virtual bool GetCopyPlayerLanguages() = 0;
  virtual void SetCopyPlayerLanguages(bool value) = 0;
  // Stored and handed back only.
  virtual bool GetFlag2() = 0;
  virtual void SetFlag2(bool value) = 0;
};

// What the wizard did: one line per file handled, source path, the list's
// name-value separator, target path.
struct ICDWizardFileMap : IInterface {
  BV_GUID(ICDWizardFileMap, "{4F439DD5-77D5-463E-ABC0-D604DE82ADF5}")
  virtual IPtr<IStringList> GetFileMap() = 0;
};

struct ICDWizardControl : IInterface {
  BV_GUID(ICDWizardControl, "{CDA583D9-8DCA-4CCE-BA71-8FF2F712DDBD}")
  virtual void SetProgress(IProgress* progress) = 0;
  // Problems are reported here (code and level); the wizard never raises for
  // a failed file or folder.
  virtual void SetErrorCounter(IErrorCounter* counter) = 0;
  virtual void SetMode(std::uint8_t mode) = 0;
  virtual void SetCopyPlayer(bool value) = 0;
  virtual void SetCopyPlayerLanguages(bool value) = 0;
  virtual void SetOutputFolder(const std::string& folder) = 0;
  // The document behind the interface's ISlideShowSelf, or none. The wizard
  // works on its own copy: the caller's document is never changed.
  virtual void SetSlideShow(IInterface* show) = 0;
  // The file name the show is taken to have.
  virtual void SetSlideShowFileName(const std::string& fileName) = 0;
  virtual void Execute() = 0;
  // Several shows, processed in order; the first brings the player.
  virtual void SetSlideShowList(IInterfaceList* shows) = 0;
};

// The GUID the creator is registered under; the operations of ICDWizardControl.
struct ICDWizard : IInterface {
  BV_GUID(ICDWizard, "{B569B69B-2236-4825-ACEF-A045D3C2D4CD}")
  virtual void SetProgress(IProgress* progress) = 0;
  virtual void SetErrorCounter(IErrorCounter* counter) = 0;
  virtual void SetMode(std::uint8_t mode) = 0;
  virtual void SetCopyPlayer(bool value) = 0;
  virtual void SetCopyPlayerLanguages(bool value) = 0;
  virtual void SetOutputFolder(const std::string& folder) = 0;
  virtual void SetSlideShow(IInterface* show) = 0;
  virtual void SetSlideShowFileName(const std::string& fileName) = 0;
  virtual void Execute() = 0;
  virtual void SetSlideShowList(IInterfaceList* shows) = 0;
};
