#pragma once
// The browser's main settings: the sort order of files inserted into a
// slideshow, the object classes and tool-box presets used for files of each
// kind, the chosen double-click plug-in, the folder of the view-file dialogs
// and whether the catalog follows the selection of the other views. Some
// fields have no user here; they are kept in their places so that stored
// settings stay readable.
//
// Classes are kept by name and looked up in the plug-in class registry when
// asked for, so a default whose class registers later still takes effect.

#include "framework/Properties.h"
#include "slideshow/MainPropertiesInt.h"

#include <cstdint>
#include <string>

class TClass;

class TMainProperties : public TProperties, public IMainPropertiesFileObjects {
  BV_CLASS(TMainProperties, TProperties)
  BV_INTERFACES(TProperties, IMainPropertiesFileObjects)
public:
  TMainProperties();

  // "TMainPropertyEditorFrame" and "TMainPropertyGUIEditorFrame" after the base's names.
  void GetEditorFrameClassNames(std::string& names) override;
  // Seven sub-chunks after the base's data, in the order of the fields below.
  // A class name that names no registered plug-in class reads as none.
  // Reading stops at the first failure and answers false; what was read
  // before it stays.
  bool SaveToOrvStream(TOrvStream* stream) override;
  bool LoadFromOrvStream(TOrvStream* stream) override;

  // Sort kind 0..8 for file lists inserted into a slideshow; a stored value
  // beyond the known kinds answers 0 (unsorted).
  std::uint8_t GetFileSortOrder() const;
  // The chosen plug-in, else the instance of the first registered plug-in
  // class derived from "TPreviewDoubleClickPlugin"; nil when there is none.
  TInterfacedPlugin* GetDoubleClickPlugin();
  // Chooses the plug-in by its class; nil chooses none.
  void SetDoubleClickPlugin(TInterfacedPlugin* plugin);

  // The registered plug-in classes of the stored names; nil for none.
  const TClass* GetPictureObjectClass() override;
  const TClass* GetSoundObjectClass() override;
  const TClass* GetVideoObjectClass() override;
  void SetPictureObjectClass(const TClass* cls);
  void SetSoundObjectClass(const TClass* cls);
  void SetVideoObjectClass(const TClass* cls);
  std::string GetPicturePresetFileName() override { return PicturePresetFile; }
  std::string GetSoundPresetFileName() override { return SoundPresetFile; }
  std::string GetVideoPresetFileName() override { return VideoPresetFile; }

  // Sub-chunk 1.
  bool FlagA = false;
  bool FlagB = true;
  bool FlagC = false;
  bool FlagD = false;
  std::string FolderA;
  // Sub-chunk 2; the stored sort byte as read (see GetFileSortOrder).
  std::uint8_t FileSortOrder = 3;
  bool FlagE = true;
  std::string PictureObjectClassName;
  std::string SoundObjectClassName;
  std::string VideoObjectClassName;
  std::string FolderB, FolderC, FolderD, FolderE, FolderF;
  // Sub-chunk 3: the class name of the chosen double-click plug-in.
  std::string DoubleClickPluginClassName;
  // Sub-chunk 4: the start folder of the view-file dialogs.
  std::string ViewsFolder;
  // Sub-chunk 5.
  std::string FolderG;
  // Sub-chunk 6.
  std::string PicturePresetFile;
  std::string SoundPresetFile;
  std::string VideoPresetFile;
  // Sub-chunk 7.
  bool FollowSelection = true;
};

// The highest sort kind GetFileSortOrder answers.
inline constexpr std::uint8_t MaxFileSortOrder = 8;

extern const char* const MainPropertyEditorFrameName;     // "TMainPropertyEditorFrame"
extern const char* const MainPropertyGUIEditorFrameName;  // "TMainPropertyGUIEditorFrame"
extern const char* const PreviewDoubleClickPluginClassName;  // "TPreviewDoubleClickPlugin"

// The main settings in this module's program-wide list; nil before
// InitializeMainProperties and after FinalizeMainProperties.
TMainProperties* GetMainProperties();

// Registers the class by name, adds the main settings to the program-wide
// list (which owns them) under "Grundeinstellungen" and queues setting the
// caption again after initialization, when the language is chosen.
void InitializeMainProperties();
void FinalizeMainProperties();
