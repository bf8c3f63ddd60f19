#pragma once
// The CD/DVD wizard: turns slideshows into a self-running folder below an
// output folder, a ZIP archive of such a folder, or a disc:
//
//   Autorun.inf         OPEN=Player/brisvue-player "Montra/<first show>"
//   start               the script that runs that line, when the program
//                       folder has "Data/start"
//   Player/             the player's program files and language files
//   Montra/<show>       the copy of each show, its names made relative
//   Montra/Data/...     the shows' files, keeping their folders below the
//                       source folder; or, when packing, <show>.qelp
//   Montra/Fonts/       the font files of the shows' texts
//
// The wizard is a service: its creator is registered with the interface
// factory under ICDWizard (browser/services/HostServices). It works on a deep copy of
// each show, so the caller's document keeps its file names. Problems go to
// the error counter (level 1 critical, 2 warning) with the codes 102 (cannot
// create), 108 (cannot copy), 202 (cannot make a folder), 204 (cannot delete
// a folder), 1001 (cannot save the show) and -1 (no player); nothing is
// raised to the caller.

#include "framework/CDWizardInt.h"
#include "framework/FileNameInt.h"
#include "framework/InterfaceFactoryInt.h"
#include "framework/InterfaceImp.h"
#include "framework/Properties.h"
#include "framework/vcl/ObjectList.h"
#include "framework/vcl/OwnedObject.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TFileEncrypter;
class TSlideShow;
struct IPictureFilename;

// Report codes.
inline constexpr std::int32_t CDWizardCannotCreate = 102;
inline constexpr std::int32_t CDWizardCannotCopy = 108;
inline constexpr std::int32_t CDWizardCannotMakeFolder = 202;
inline constexpr std::int32_t CDWizardCannotDeleteFolder = 204;
inline constexpr std::int32_t CDWizardCannotSave = 1001;
inline constexpr std::int32_t CDWizardNoPlayer = -1;

// The folder of the shows below the output folder, and its sub-folders.
inline constexpr const char* CDWizardShowFolder = "Montra/";
inline constexpr const char* CDWizardDataFolder = "Montra/Data/";
inline constexpr const char* CDWizardFontFolder = "Montra/Fonts/";
inline constexpr const char* CDWizardPlayerFolder = "Player/";
// The extension of the data container of packed pictures.
inline constexpr const char* CDWizardPackExtension = ".qelp";

// The wizard's settings. Every new wizard works on its own clone of the
// program-wide instance, reset to these defaults.
class TCDWizardProperties : public TProperties {
  BV_CLASS(TCDWizardProperties, TProperties)
public:
  TCDWizardProperties() = default;

  // One sub-chunk with the thirteen fields in declaration order: texts as
  // container strings, the rest one byte each. Flag2 is read only when the
  // sub-chunk holds it (older data end before it).
  bool SaveToOrvStream(TOrvStream* stream) override;
  bool LoadFromOrvStream(TOrvStream* stream) override;

  std::string Text1;
  // 0 burn, 1 folder; any other value is reported as an error.
  std::uint8_t Mode = 1;
  std::string OutputFolder;
  bool Flag1 = false;
  std::string Text2;
  bool CopyFonts = false;
  std::string SourceFolder;
  std::uint8_t PackFiles = 0;
  bool CreateZip = false;
  std::string ZipFile;
  bool CopyPlayer = true;
  bool CopyPlayerLanguages = true;
  bool Flag2 = true;
};

// One packed file: its name, where its chunk starts and the reference the
// show's copy holds in its place.
class TFilenameListItem : public TObject {
  BV_CLASS(TFilenameListItem, TObject)
public:
  std::string FileName;
  std::int64_t Offset = 0;
  std::string Reference;
  // The file's identity when it was added (0, 0 when it could not be read).
  std::uint64_t Device = 0;
  std::uint64_t Inode = 0;
};

// The files packed so far. Names compare by their bytes; a name that differs
// but denotes the same file (same device and inode: a link, another path)
// counts as present.
class TFilenameList : public TObjectList {
  BV_CLASS(TFilenameList, TObjectList)
public:
  TFilenameList() : TObjectList(true) {}
  TFilenameListItem* Find(const std::string& fileName);
  // The new item; nil when the file is present.
  TFilenameListItem* Add(const std::string& fileName, std::int64_t offset, const std::string& reference);
  TFilenameListItem* Item(int index) { return static_cast<TFilenameListItem*>(Get(index)); }
};

// Runs a program with an argument vector (never through a shell); each line
// it writes to its output or error output goes to onLine as it comes.
// Answers the exit code, or -1 when the program could not be started.
using TCDWizardLauncher =
    std::function<int(const std::vector<std::string>& arguments, const std::function<void(std::string_view)>& onLine)>;
// The launcher Burn starts xorriso through; an empty function restores the
// real one (tests give it a pseudo-drive).
void SetCDWizardLauncher(TCDWizardLauncher launcher);
// The drives in xorriso's "-devices" output, in order: the text between the
// quotes after "-dev".
std::vector<std::string> ParseXorrisoDevices(const std::vector<std::string>& lines);
// The percentage a line of xorriso's progress output states, -1 for none.
int ParseXorrisoProgress(std::string_view line);

class TCDWizard : public TSwitchableReference,
                  public ICDWizardSettings,
                  public ICDWizardFileMap,
                  public ICDWizardControl,
                  public ICDWizard {
  BV_CLASS(TCDWizard, TSwitchableReference)
  BV_INTERFACES(TSwitchableReference, ICDWizardSettings, ICDWizardFileMap, ICDWizardControl, ICDWizard)
public:
  // Works on a clone of the program-wide settings, reset to the defaults.
  TCDWizard();
  ~TCDWizard() override;

  TCDWizardProperties* Settings() const { return FSettings.get(); }

  // ICDWizardSettings
  std::string GetText1() override { return FSettings->Text1; }
  void SetText1(const std::string& value) override { FSettings->Text1 = value; }
  std::uint8_t GetMode() override { return FSettings->Mode; }
  void SetMode(std::uint8_t value) override { FSettings->Mode = value; }
  std::string GetOutputFolder() override { return FSettings->OutputFolder; }
  void SetOutputFolder(const std::string& value) override { FSettings->OutputFolder = value; }
  bool GetFlag1() override { return FSettings->Flag1; }
  void SetFlag1(bool value) override { FSettings->Flag1 = value; }
  std::string GetText2() override { return FSettings->Text2; }
  void SetText2(const std::string& value) override { FSettings->Text2 = value; }
  bool GetCopyFonts() override { return FSettings->CopyFonts; }
  void SetCopyFonts(bool value) override { FSettings->CopyFonts = value; }
  std::string GetSourceFolder() override { return FSettings->SourceFolder; }
  void SetSourceFolder(const std::string& value) override { FSettings->SourceFolder = value; }
  std::uint8_t GetPackFiles() override { return FSettings->PackFiles; }
  void SetPackFiles(std::uint8_t value) override { FSettings->PackFiles = value; }
  bool GetCreateZip() override { return FSettings->CreateZip; }
  void SetCreateZip(bool value) override { FSettings->CreateZip = value; }
  std::string GetZipFile() override { return FSettings->ZipFile; }
  void SetZipFile(const std::string& value) override { FSettings->ZipFile = value; }
  bool GetCopyPlayer() override { return FSettings->CopyPlayer; }
  void SetCopyPlayer(bool value) override { FSettings->CopyPlayer = value; }
  bool GetCopyPlayerLanguages() override { return FSettings->CopyPlayerLanguages; }
  void SetCopyPlayerLanguages(bool value) override { FSettings->CopyPlayerLanguages = value; }
  bool GetFlag2() override { return FSettings->Flag2; }
  void SetFlag2(bool value) override { FSettings->Flag2 = value; }

  // ICDWizardFileMap
  IPtr<IStringList> GetFileMap() override;

  // ICDWizardControl, ICDWizard
  void SetProgress(IProgress* progress) override { FProgress = IPtr<IProgress>(progress); }
  void SetErrorCounter(IErrorCounter* counter) override { FErrorCounter = IPtr<IErrorCounter>(counter); }
  void SetSlideShow(IInterface* show) override;
  void SetSlideShowFileName(const std::string& fileName) override { FSlideShowFileName = fileName; }
  void Execute() override;
  void SetSlideShowList(IInterfaceList* shows) override;

  // The file the last show was written to.
  const std::string& WrittenShowFileName() const { return FWrittenShowFileName; }

  // The steps, each reporting its own problems; True when it succeeded.
  virtual bool CopyObjectFiles();
  virtual bool CopySettingsFiles();
  virtual bool CopyPlayer();
  // "Autorun.inf" in the output folder: [autorun], OPEN=program "parameter",
  // ICON=icon file (the program when empty),index; Windows line ends.
  virtual bool WriteAutorun(const std::string& program, const std::string& parameter, const std::string& iconFile,
                            std::int32_t iconIndex);
  // The start script "Data/start" of the program folder into the output
  // folder's root, keeping its permissions; nothing without it.
  virtual bool CopyStarter();
  virtual bool CopyFonts();
  // Writes the output folder to the first drive xorriso lists, as ISO 9660
  // level 3 with Joliet and Rock Ridge names, and ejects it.
  virtual bool Burn(TSlideShow* show);
  virtual bool SaveShow();
  virtual bool ZipFolder();
  // Copies the files an object names into output + subFolder (keeping their
  // folders below the source folder) and renames them in the object to the
  // target relative to baseFolder (the output folder when empty).
  virtual bool CopyFiles(IFilename* files, bool withProgressLevel, bool critical, bool overwrite, bool reuseIdentical,
                         const std::string& baseFolder, const std::string& subFolder);
  // CopyFiles, but the pictures of the object go into the data container.
  virtual bool PackFiles(IPictureFilename* files, bool withProgressLevel, bool critical, bool overwrite,
                         bool reuseIdentical, const std::string& baseFolder, const std::string& subFolder);
  // Creates the folder with its parents; reports 202 as an error (critical)
  // or a warning. Answers whether it exists.
  virtual bool EnsureFolder(const std::string& path, bool critical);
  virtual bool EnsureOutputSubFolder(const std::string& subPath);

private:
  void ProcessShow(TSlideShow* source, bool first);
  void FolderSequence(bool first);
  void BurnSequence(bool first);
  // Copies (or packs) the files of one object; False after a critical failure.
  bool HandleFiles(IFilename* files, IPictureFilename* pictures, bool withProgressLevel, bool critical, bool overwrite,
                   bool reuseIdentical, const std::string& baseFolder, const std::string& subFolder,
                   const std::string& sourceBase);
  bool OpenPack();
  void ClosePack();
  void Report(const std::string& text, std::int32_t code, bool critical);
  bool HasCriticalErrors();
  // A progress level, or nil without progress.
  IPtr<ISingleProgress> AddLevel(std::int32_t steps, const std::string& caption);
  void RemoveLevel(IPtr<ISingleProgress>& level);
  void Step(ISingleProgress* level, const std::string& text);
  void AddToFileMap(const std::string& source, const std::string& target);

  TOwnedObject<TCDWizardProperties> FSettings;
  IPtr<IErrorCounter> FErrorCounter;
  IPtr<IProgress> FProgress;
  IPtr<ISingleProgress> FZipLevel;
  IPtr<ISingleProgress> FZipFileLevel;
  IPtr<IInterface> FShowInterface;
  std::vector<IPtr<IInterface>> FShowList;
  std::string FSlideShowFileName;
  std::string FWrittenShowFileName;
  // The output folder of the current sequence, with a trailing "/".
  std::string FOutput;
  // The copy of the show being processed.
  TOwnedObject<TSlideShow> FShow;
  TOwnedObject<TFileEncrypter> FPack;
  TOwnedObject<TFilenameList> FPackedFiles;
  IPtr<IHashedStringList> FFileMap;
};

// Makes a TCDWizard on every call, handed out reference-counted.
class TCDWizardCreator : public TInterfaceImp, public ICreator {
  BV_CLASS(TCDWizardCreator, TInterfaceImp)
  BV_INTERFACES(TInterfaceImp, ICreator)
public:
  IPtr<IInterface> CreateInterface() override;
};

// Removes the temporary folders that killed wizard runs left in the
// temporary folder (a ZIP run's copy of the show, a burn's image folder);
// those of runs still at work stay. Every run does it first, and the
// program at its start. Answers how many went.
int RemoveStaleCDWizardTempFolders();

// Registers the settings class and adds the program-wide instance under
// "Grundeinstellungen" after the start sequence.
void InitializeCDWizard();
void FinalizeCDWizard();
