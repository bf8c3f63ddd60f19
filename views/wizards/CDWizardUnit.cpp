/*
 * Exports slide shows with the files they use into a folder, a ZIP archive or onto a disc. Execute
 * hands each show to ProcessShow, which clones it and runs FolderSequence, or BurnSequence, which
 * runs FolderSequence into a temporary folder and then burns that. The copy steps rewrite file
 * names inside the clone, so SaveShow has to follow them, and CopyPlayer has to follow SaveShow
 * because the Autorun.inf names the saved file. Errors go to FErrorCounter: a critical one skips
 * the remaining work except the clean-up, warnings let the run go on. FFileMap collects which
 * source went to which target.
 */
#include "views/wizards/CDWizardUnit.h"

#include "framework/AfterInitializationInt.h"
#include "framework/ApplicationInfoInt.h"
#include "framework/ErrorCounterImp.h"
#include "framework/FileTools.h"
#include "framework/FontTools.h"
#include "framework/GlobalPaths.h"
#include "framework/InterfaceFactoryTools.h"
#include "framework/LanguageAccessInt.h"
#include "framework/Localizer.h"
#include "framework/OrvStream.h"
#include "framework/ProgramPropertiesUnit.h"
#include "framework/StringListImp.h"
#include "framework/TempFolderInt.h"
#include "framework/TempPropertiesUnit.h"
#include "framework/vcl/ClassRegistry.h"
#include "framework/vcl/FileStream.h"
#include "framework/vcl/SafeFileStream.h"
#include "platform/LockedTempFile.h"
#include "playback/player/ShowFontFiles.h"
#include "playback/player/SlideShowPlayer.h"
#include "playback/player/StandardSlideShowPlayer.h"
#include "slideshow/FileDecrypter.h"
#include "slideshow/SlideShow.h"
#include "slideshow/SlideShowObject.h"
#include "slideshow/SlideShowObjectInterfaces.h"
#include "views/wizards/EncryptFiles.h"
#include "views/wizards/FileCopyTools.h"
#include "views/wizards/ProcessTools.h"
#include "views/wizards/ZipArchiveWriter.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <exception>
#include <filesystem>
#include <optional>
#include <set>
#include <utility>

namespace {

constexpr TResourceString SBereiteMontraVor{"CDWizardUnit.SBereiteMontraVor", "Bereite Montra vor:"};
constexpr TResourceString SErstelleMontraCD{"CDWizardUnit.SErstelleMontraCD", "Erstelle Montra-CD:"};
constexpr TResourceString SKopiereMontraDateien{"CDWizardUnit.SKopiereMontraDateien", "Kopiere Montra-Dateien"};
constexpr TResourceString SKopiereSchriftarten{"CDWizardUnit.SKopiereSchriftarten", "Kopiere Schriftarten"};
constexpr TResourceString SKopiereEinstellungen{"CDWizardUnit.SKopiereEinstellungen", "Kopiere Einstellungen"};
constexpr TResourceString SMontraStep{"CDWizardUnit.SMontraStep", "Montra"};
constexpr TResourceString SKopiereMontraPlayer{"CDWizardUnit.SKopiereMontraPlayer", "Kopiere Montra-Player"};
constexpr TResourceString SErstelleAutorun{"CDWizardUnit.SErstelleAutorun", "Erstelle Autorun"};
constexpr TResourceString SErstelleZipArchiv{"CDWizardUnit.SErstelleZipArchiv", "Erstelle ZIP-Archiv"};
constexpr TResourceString SZipArchiv{"CDWizardUnit.SZipArchiv", "ZIP-Archiv"};
constexpr TResourceString SAktuelleDatei{"CDWizardUnit.SAktuelleDatei", "aktuelle Datei"};
constexpr TResourceString SRaeumeAuf{"CDWizardUnit.SRaeumeAuf", "Räume auf"};
constexpr TResourceString SBrenneCD{"CDWizardUnit.SBrenneCD", "Brenne CD/DVD"};
constexpr TResourceString SKopiere{"CDWizardUnit.SKopiere", "Kopiere"};
constexpr TResourceString SFolderNotCreated{"CDWizardUnit.SFolderNotCreated",
                                            "Das Verzeichnis \"%s\" kann nicht erstellt werden."};
constexpr TResourceString SFolderNotDeleted{"CDWizardUnit.SFolderNotDeleted",
                                            "Das Verzeichnis \"%s\" kann nicht gelöscht werden."};
constexpr TResourceString SFileNotCreated{"CDWizardUnit.SFileNotCreated", "Die Datei \"%s\" kann nicht erstellt werden."};
constexpr TResourceString SNameBreaksLine{"CDWizardUnit.SNameBreaksLine",
                                          "Die Datei \"%s\" kann nicht erstellt werden: Der Name \"%s\" enthält "
                                          "einen Zeilenumbruch."};
// Appended to the reason when an Autorun.inf of an earlier run was in the
// folder: the start script would play that show.
constexpr TResourceString SOldAutorunDeleted{"CDWizardUnit.SOldAutorunDeleted",
                                             "Die vorhandene Datei einer früheren Montra wurde gelöscht."};
constexpr TResourceString SOldAutorunKept{"CDWizardUnit.SOldAutorunKept",
                                          "Die vorhandene Datei einer früheren Montra konnte nicht gelöscht werden: "
                                          "Der Ordner startet die frühere Montra."};
constexpr TResourceString SAutorunIsFolder{"CDWizardUnit.SAutorunIsFolder",
                                           "An ihrer Stelle steht ein Verzeichnis: Der Ordner startet keine Montra."};
constexpr TResourceString SFileNotSaved{"CDWizardUnit.SFileNotSaved", "Die Datei \"%s\" kann nicht gespeichert werden."};
constexpr TResourceString SFileNotCopied{"CDWizardUnit.SFileNotCopied",
                                         "Die Datei \"%s\" konnte nicht nach \"%s\" kopiert werden."};
constexpr TResourceString SPlayerMissing{"CDWizardUnit.SPlayerMissing",
                                         "Der in der Montra verwendete Player steht nicht zur Verfügung."};
constexpr TResourceString SNoBurner{"CDWizardUnit.SNoBurner", "Kein CD/DVD-Brenner gefunden."};
constexpr TResourceString SUnknownMode{"CDWizardUnit.SUnknownMode", "Unbekannte Betriebsart %s."};
constexpr TResourceString SFontNotFound{"CDWizardUnit.SFontNotFound",
                                        "Die Schriftart \"%s\" wurde nicht gefunden und wird nicht mitkopiert."};

constexpr const char* kAutorunName = "Autorun.inf";
// The start script of a show's folder (the Windows program's "start.exe"):
// it runs the OPEN= line of the folder's "Autorun.inf".
constexpr const char* kStarterSource = "Data/start";
constexpr const char* kStarterName = "start";
constexpr const char* kTempPrefix = "SlideShowTemp";
// As many random letters and digits as the wizard's temporary folders carry.
constexpr int kTempRandomChars = 6;
// The archive's name inside its temporary folder.
constexpr const char* kZipWorkName = "archive.zip";
// ISO 9660 volume names hold at most 32 characters.
constexpr std::size_t kVolumeNameLength = 32;

// The settings object entered in the program's properties list. InitializeCDWizard makes it and
// FinalizeCDWizard frees it; a null pointer means not initialized.
TCDWizardProperties* cdWizardProperties = nullptr;
// Takes the place of RunProgramReadingLines for the xorriso calls when set; empty means that
// programs are really started.
TCDWizardLauncher cdWizardLauncher;

// The resource text with its "%s" replaced by the arguments in order.
std::string CDWizardText(const TResourceString& text, std::initializer_list<std::string_view> arguments) {
  std::string result = LoadResString(text);
  std::size_t from = 0;
  for (std::string_view argument : arguments) {
    const std::size_t at = result.find("%s", from);
    if (at == std::string::npos) break;
    result.replace(at, 2, argument);
    // The search goes on behind the inserted text, so a file name that itself contains "%s" does
    // not swallow the next argument: for "a%s.jpg" and "/out/", the second placeholder of the text
    // still receives "/out/".
    from = at + argument.size();
  }
  return result;
}

// A folder made again keeps no Autorun.inf of an earlier run when the new one
// cannot be written: its start script would play the earlier show. What the
// report adds (nothing when there was none), and whether something still
// stands under the name (a file that could not be removed, a folder), which
// makes the run a failed one: the folder does not start the new show.
struct TEarlierAutorun {
  std::string Addition;
  bool Remains = false;
};

TEarlierAutorun RemoveEarlierAutorun(const std::string& fileName) {
  std::error_code error;
  // symlink_status looks at the name itself: a dangling link still counts as present, and a link
  // to a folder is removed as a link instead of being taken for a folder.
  const auto status = std::filesystem::symlink_status(fileName, error);
  if (error || !std::filesystem::exists(status)) return {};
  // A folder of that name is no file of an earlier show, and what it holds is not ours to remove.
  if (std::filesystem::is_directory(status)) return {" " + LoadResString(SAutorunIsFolder), true};
  if (std::filesystem::remove(fileName, error) && !error) return {" " + LoadResString(SOldAutorunDeleted), false};
  return {" " + LoadResString(SOldAutorunKept), true};
}

// The path below base, or the path itself when it does not lie below base.
std::string RelativeToBase(const std::string& path, const std::string& base) {
  // A plain prefix comparison, so base has to end with "/": "/out/Data/a.jpg" below "/out/" gives
  // "Data/a.jpg", while "/out" would leave a leading slash. A path equal to base comes back whole,
  // not as an empty name.
  if (!base.empty() && path.size() > base.size() && path.compare(0, base.size(), base) == 0)
    return path.substr(base.size());
  return path;
}

bool IsAbsolutePath(const std::string& path) { return !path.empty() && path.front() == '/'; }

// A file of the player that has language files: an executable or a shared
// library (the Windows player's ".EXE" and ".BPL").
bool IsPlayerProgramFile(const std::string& fileName) {
  const std::string name = ExtractFileName(fileName);
  // The names decide first, since shared libraries often lack the execute bit: "libfoo.so" by its
  // ending, "libfoo.so.1" by the ".so." inside. Any other file has to be a regular one that its
  // owner may execute; one that is missing gives false.
  if (name.size() > 3 && name.compare(name.size() - 3, 3, ".so") == 0) return true;
  if (name.find(".so.") != std::string::npos) return true;
  struct stat info {};
  return ::stat(fileName.c_str(), &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & S_IXUSR) != 0;
}

// The name a library or program has its language files under: "libfoo.so.1"
// and "foo" both give "foo"'s stem without extension.
std::string PlayerLanguageStem(const std::string& fileName) {
  // The cut falls at the first ".so", so "libfoo.so.1" gives "libfoo" with its "lib"; a name
  // without ".so" only loses its extension.
  std::string name = ExtractFileName(fileName);
  const std::size_t so = name.find(".so");
  if (so != std::string::npos) return name.substr(0, so);
  return StripFileExt(name);
}

// The file of that name in the program's language folder, its letter case
// aside: the language files are named after the product ("Brisvue.DE.lng"),
// the program in lower case. "" when there is none.
std::string FindProgramLanguageFile(const std::string& folder, const std::string& name) {
  const auto folded = [](std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
  };
  const std::string wanted = folded(name);
  std::error_code error;
  // A missing or unreadable folder sets error and ends the loop, which gives the same "" as no
  // match. Directory order is unspecified, so of two names differing only in case either may win.
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
    if (folded(it->path().filename().string()) == wanted && it->is_regular_file(error)) return it->path().string();
  return {};
}

int LaunchForCDWizard(const std::vector<std::string>& arguments, const std::function<void(std::string_view)>& onLine) {
  return cdWizardLauncher ? cdWizardLauncher(arguments, onLine) : RunProgramReadingLines(arguments, onLine);
}

// A volume name from the show's name in the characters ISO 9660 allows
// there (upper-case letters, digits, "_"), at most 32 of them.
std::string VolumeNameOf(const std::string& showFileName) {
  std::string volume;
  // Works byte by byte: "Süd 2.x" becomes "S__D_2", because the two UTF-8 bytes of "ü" turn into
  // one "_" each. The ASCII test keeps a locale from letting other letters through.
  for (char c : StripFileExt(ExtractFileName(showFileName))) {
    if (volume.size() == kVolumeNameLength) break;
    const unsigned char u = static_cast<unsigned char>(c);
    volume += std::isalnum(u) && u < 0x80 ? static_cast<char>(std::toupper(u)) : '_';
  }
  return volume.empty() ? std::string("MONTRA") : volume;
}

// The temporary folder the wizard's folders lie in (with a trailing "/"),
// "" when there is none.
std::string CDWizardTempBase() {
  std::string folder;
  try {
    // The temporary folder service comes first, the temporary properties only when there is none.
    // An exception ends as "", which the callers treat as no temporary folder.
    if (IPtr<ITempFolder> temp = TryCreateInterface<ITempFolder>())
      temp->GetTempFolder("", true, folder);
    else if (TTempProperties* properties = GetTempProperties())
      properties->GetTempFolder("", true, folder);
  } catch (const std::exception&) {
    folder.clear();
  }
  return folder;
}

// A new folder below the temporary folder that only this user can enter, so
// no one can have planted anything in it. The wizard holds it locked while it
// works in it: a later cleaner removes only the folders of killed runs.
class TCDWizardTempFolder {
public:
  TCDWizardTempFolder() {
    const std::string base = CDWizardTempBase();
    // When no folder can be made, FPath stays empty; whoever uses the object has to test Path()
    // before writing.
    if (base.empty()) return;
    std::string name;
    FLock = CreateLockedTempFolder(base + kTempPrefix, kTempRandomChars, name);
    if (FLock >= 0) FPath = IncludeTrailingBackslash(name);
  }
  ~TCDWizardTempFolder() {
    // Only gives up the lock. The folder itself is deleted by its user through DeleteDirectoryTree
    // while the lock is still held, so that a cleaner in another process does not reach into it.
    if (FLock >= 0) ::close(FLock);
  }
  TCDWizardTempFolder(const TCDWizardTempFolder&) = delete;
  TCDWizardTempFolder& operator=(const TCDWizardTempFolder&) = delete;

  // With a trailing "/"; "" when none could be made.
  const std::string& Path() const { return FPath; }

private:
  std::string FPath;
  int FLock = -1;
};

}  // namespace

// --- settings ---

bool TCDWizardProperties::SaveToOrvStream(TOrvStream* stream) {
  // The order and types of these writes are the stored format: LoadFromOrvStream reads them back
  // one for one. A new value belongs at the end of the sub-chunk, where reading can test for it as
  // it does for Flag2.
  try {
    if (!Inherited::SaveToOrvStream(stream)) return false;
    stream->BeginWriteSubChunk();
    stream->WriteString(Text1);
    stream->WriteByte(Mode);
    stream->WriteString(OutputFolder);
    stream->WriteBoolean(Flag1);
    stream->WriteString(Text2);
    stream->WriteBoolean(CopyFonts);
    stream->WriteString(SourceFolder);
    stream->WriteByte(PackFiles);
    stream->WriteBoolean(CreateZip);
    stream->WriteString(ZipFile);
    stream->WriteBoolean(CopyPlayer);
    stream->WriteBoolean(CopyPlayerLanguages);
    stream->WriteBoolean(Flag2);
    stream->EndWriteSubChunk();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool TCDWizardProperties::LoadFromOrvStream(TOrvStream* stream) {
  try {
    // On an exception the result is false, but the fields read up to then already hold their new
    // values.
    if (!Inherited::LoadFromOrvStream(stream)) return false;
    stream->BeginReadSubChunk();
    Text1 = stream->GetString();
    Mode = stream->GetByte();
    OutputFolder = stream->GetString();
    Flag1 = stream->GetBoolean();
    Text2 = stream->GetString();
    CopyFonts = stream->GetBoolean();
    SourceFolder = stream->GetString();
    PackFiles = stream->GetByte();
    CreateZip = stream->GetBoolean();
    ZipFile = stream->GetString();
    CopyPlayer = stream->GetBoolean();
    CopyPlayerLanguages = stream->GetBoolean();
    // A sub-chunk may end before this value; Flag2 then keeps the value it had.
    if (!stream->EndOfSubChunk()) Flag2 = stream->GetBoolean();
    stream->EndReadSubChunk();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// --- packed files ---

TFilenameListItem* TFilenameList::Find(const std::string& fileName) {
  // The cheap comparison by name comes first. Only when it fails is the file itself asked for
  // device and inode, which finds the same file under another spelling of its path. Entries with
  // inode 0 match by name alone.
  for (int i = 0; i < GetCount(); ++i)
    if (Item(i)->FileName == fileName) return Item(i);
  std::uint64_t device = 0, inode = 0;
  if (!ReadFileIdentity(fileName, device, inode)) return nullptr;
  for (int i = 0; i < GetCount(); ++i)
    if (Item(i)->Inode != 0 && Item(i)->Device == device && Item(i)->Inode == inode) return Item(i);
  return nullptr;
}

TFilenameListItem* TFilenameList::Add(const std::string& fileName, std::int64_t offset, const std::string& reference) {
  // Null means the file is already listed, perhaps under another path; nothing is added, and the
  // first entry keeps its offset and reference.
  if (Find(fileName) != nullptr) return nullptr;
  auto* item = NewObject<TFilenameListItem>();
  item->FileName = fileName;
  item->Offset = offset;
  item->Reference = reference;
  ReadFileIdentity(fileName, item->Device, item->Inode);
  TObjectList::Add(item);
  return item;
}

// --- xorriso ---

void SetCDWizardLauncher(TCDWizardLauncher launcher) { cdWizardLauncher = std::move(launcher); }

std::vector<std::string> ParseXorrisoDevices(const std::vector<std::string>& lines) {
  // "0  -dev '/dev/sr0' rwrw-- :  'HL-DT-ST' 'DVDRAM GH24NSD1'"
  std::vector<std::string> devices;
  for (const std::string& line : lines) {
    // For the line above, the search stops behind "-dev '", whose length is 6, and the next quote
    // ends the name: "/dev/sr0". The quoted maker and model further on are not reached. Lines
    // without a closing quote or with an empty name are passed over.
    const std::size_t dev = line.find("-dev '");
    if (dev == std::string::npos) continue;
    const std::size_t start = dev + 6;
    const std::size_t end = line.find('\'', start);
    if (end == std::string::npos || end == start) continue;
    devices.push_back(line.substr(start, end - start));
  }
  return devices;
}

int ParseXorrisoProgress(std::string_view line) {
  // "xorriso : UPDATE : Writing:   10240s   45.6%   fifo 100%  buf  50% ..."
  const std::size_t writing = line.find("Writing:");
  if (writing == std::string_view::npos) return -1;
  const std::size_t percent = line.find('%', writing);
  if (percent == std::string_view::npos) return -1;
  std::size_t start = percent;
  while (start > writing && (std::isdigit(static_cast<unsigned char>(line[start - 1])) || line[start - 1] == '.'))
    --start;
  double value = 0;
  bool any = false;
  double scale = 0;
  // Parsed by hand, so the decimal point does not depend on the locale. scale is 0 before the
  // point and the weight of the next digit after it: for "45.6" the value goes 4, 45, then 45 + 6
  // * 0.1.
  for (std::size_t i = start; i < percent; ++i) {
    const char c = line[i];
    if (c == '.') {
      if (scale != 0) break;
      scale = 0.1;
    } else if (scale == 0) {
      value = value * 10 + (c - '0');
      any = true;
      if (value > 1000) break;
    } else {
      value += (c - '0') * scale;
      scale /= 10;
    }
  }
  // Digits only behind the point, as in ".5%", do not count as a number.
  if (!any) return -1;
  return static_cast<int>(std::clamp(std::floor(value), 0.0, 100.0));
}

// --- the wizard ---

TCDWizard::TCDWizard() {
  // The wizard works on a clone, so what a run changes in FSettings, such as SourceFolder and
  // OutputFolder, does not reach the registered settings. Without a registered object it starts
  // from a new one.
  TCDWizardProperties* registered = nullptr;
  if (TProgramProperties* list = ModuleProgramProperties()) registered = list->FindByClass<TCDWizardProperties>();
  if (registered != nullptr) {
    FSettings.reset(static_cast<TCDWizardProperties*>(registered->Clone()));
    FSettings->ResetToDefaults();
  } else {
    FSettings.reset(NewObject<TCDWizardProperties>());
  }
  auto* map = NewObject<TInterfacedHashedStringList>();
  // File names compare by their bytes.
  map->SetCaseSensitive(true);
  IPtr<IStringList> lines(map);
  FFileMap = Query<IHashedStringList>(lines);
}

TCDWizard::~TCDWizard() = default;

IPtr<IStringList> TCDWizard::GetFileMap() { return Query<IStringList>(FFileMap); }

void TCDWizard::SetSlideShow(IInterface* show) {
  // An object that is no slide show leaves FShowInterface null, and Execute then does nothing. The
  // list is cleared because Execute prefers it over the single show.
  FShowInterface = nullptr;
  if (IPtr<ISlideShowSelf> self = Query<ISlideShowSelf>(show)) FShowInterface = IPtr<IInterface>(show);
  FShowList.clear();
}

void TCDWizard::SetSlideShowList(IInterfaceList* shows) {
  // Entries are taken unchecked; Execute passes over those that are no shows. A null or empty list
  // puts the show from SetSlideShow back into use.
  FShowList.clear();
  if (shows == nullptr) return;
  for (int i = 0; i < shows->GetCount(); ++i) FShowList.push_back(shows->Get(i));
}

namespace {
TSlideShow* SlideShowBehind(IInterface* show) {
  IPtr<ISlideShowSelf> self = Query<ISlideShowSelf>(show);
  return self ? self->GetSlideShowSelf() : nullptr;
}
}  // namespace

int RemoveStaleCDWizardTempFolders() {
  const std::string base = CDWizardTempBase();
  // Prefix and number of random characters have to match what TCDWizardTempFolder makes, or its
  // leftovers would not be recognized.
  return base.empty() ? 0 : RemoveLeftoverTempFolders(base, kTempPrefix, kTempRandomChars);
}

void TCDWizard::Execute() {
  RemoveStaleCDWizardTempFolders();
  // A counter already set is kept together with its errors, and a critical one among them keeps
  // ProcessShow from exporting anything.
  if (!FErrorCounter) FErrorCounter = IPtr<IErrorCounter>(NewObject<TErrorCounterImp>());
  FFileMap->Clear();
  if (!FShowList.empty()) {
    // Only the first real show brings the player and the start files along. An entry that is no
    // show is skipped before first is cleared, so it does not use up that turn.
    bool first = true;
    for (const IPtr<IInterface>& entry : FShowList) {
      TSlideShow* show = SlideShowBehind(entry.get());
      if (show == nullptr) continue;
      FSlideShowFileName = show->GetFileName();
      // In a list each show replaces file name and source folder. For a single show, further down,
      // values set beforehand win and only empty ones are filled in.
      FSettings->SourceFolder = ExtractFilePath(FSlideShowFileName);
      ProcessShow(show, first);
      first = false;
    }
    return;
  }
  TSlideShow* show = SlideShowBehind(FShowInterface.get());
  if (show == nullptr) return;
  if (FSlideShowFileName.empty()) FSlideShowFileName = show->GetFileName();
  if (FSettings->SourceFolder.empty()) FSettings->SourceFolder = ExtractFilePath(FSlideShowFileName);
  ProcessShow(show, true);
}

void TCDWizard::ProcessShow(TSlideShow* source, bool first) {
  FSettings->SourceFolder = IncludeTrailingBackslash(FSettings->SourceFolder);
  // A deep copy: the file names the copy gets must not reach the caller's document.
  FShow = source->CloneDocument();
  FShow->SetFileName(FSlideShowFileName);
  // After a critical error in one show of a list, the shows behind it end here too, since they
  // share the counter.
  if (!HasCriticalErrors()) {
    switch (FSettings->Mode) {
      case 0:
        BurnSequence(first);
        break;
      case 1:
        FolderSequence(first);
        break;
      default:
        Report(CDWizardText(SUnknownMode, {std::to_string(FSettings->Mode)}), CDWizardCannotCreate, true);
        break;
    }
  }
  // FolderSequence has closed its pack already, and a second call does nothing. The list of packed
  // files goes as well, because its offsets belong to that one pack.
  ClosePack();
  FPackedFiles.reset();
  FShow.reset();
}

void TCDWizard::FolderSequence(bool first) {
  const bool withPlayer = FSettings->CopyPlayer && first;
  const bool zip = FSettings->CreateZip;
  // The count has to match the Step calls below: four for files, fonts, settings and show, two
  // more for the player and two for the archive, so 8 with both.
  IPtr<ISingleProgress> level = AddLevel(4 + (withPlayer ? 2 : 0) + (zip ? 2 : 0), LoadResString(SBereiteMontraVor));
  // Lives until the method ends, so its folder stays locked while the files are gathered, zipped
  // and deleted. Without ZIP no temporary folder is made here.
  std::optional<TCDWizardTempFolder> zipTemp;
  std::string tempFolder;
  if (zip) {
    tempFolder = zipTemp.emplace().Path();
    if (tempFolder.empty()) Report(CDWizardText(SFolderNotCreated, {""}), CDWizardCannotMakeFolder, true);
    FOutput = IncludeTrailingBackslash(tempFolder);
  } else {
    FOutput = IncludeTrailingBackslash(FSettings->OutputFolder);
    // An empty output folder would put everything into the process's
    // current folder.
    if (FOutput.empty()) Report(CDWizardText(SFolderNotCreated, {""}), CDWizardCannotMakeFolder, true);
  }
  if (!HasCriticalErrors()) EnsureFolder(FOutput, true);
  // The pack has to be open before the files are copied: HandleFiles decides by FPack whether
  // pictures are packed or copied singly.
  if (!HasCriticalErrors() && FSettings->PackFiles != 0) OpenPack();
  if (!HasCriticalErrors()) {
    Step(level.get(), LoadResString(SKopiereMontraDateien));
    CopyObjectFiles();
  }
  if (!HasCriticalErrors()) {
    Step(level.get(), LoadResString(SKopiereSchriftarten));
    if (FSettings->CopyFonts) CopyFonts();
  }
  if (!HasCriticalErrors()) {
    Step(level.get(), LoadResString(SKopiereEinstellungen));
    CopySettingsFiles();
  }
  // Saving comes after all renaming: the copy steps have put the new names into FShow, and a show
  // saved earlier would still point at the source files.
  if (!HasCriticalErrors()) {
    Step(level.get(), LoadResString(SMontraStep));
    SaveShow();
  }
  // CopyPlayer also writes the Autorun.inf, which needs the name that SaveShow stored in
  // FWrittenShowFileName.
  if (withPlayer && !HasCriticalErrors()) {
    Step(level.get(), LoadResString(SKopiereMontraPlayer));
    CopyPlayer();
  }
  if (withPlayer && !HasCriticalErrors()) {
    Step(level.get(), LoadResString(SErstelleAutorun));
    CopyStarter();
  }
  // Closed before zipping, and before BurnSequence burns, so the pack is complete on disk by then.
  // This also runs after errors.
  ClosePack();
  if (zip && !HasCriticalErrors()) {
    Step(level.get(), LoadResString(SErstelleZipArchiv));
    ZipFolder();
  }
  // Deleted after errors as well. That the folder cannot be removed is only a warning and does not
  // make the run a failed one.
  if (zip && !tempFolder.empty()) {
    Step(level.get(), LoadResString(SRaeumeAuf));
    if (!DeleteDirectoryTree(tempFolder))
      Report(CDWizardText(SFolderNotDeleted, {tempFolder}), CDWizardCannotDeleteFolder, false);
  }
  RemoveLevel(level);
}

void TCDWizard::BurnSequence(bool first) {
  IPtr<ISingleProgress> level = AddLevel(3, LoadResString(SErstelleMontraCD));
  const TCDWizardTempFolder burnTemp;
  const std::string tempFolder = burnTemp.Path();
  if (tempFolder.empty()) {
    Report(CDWizardText(SFolderNotCreated, {""}), CDWizardCannotMakeFolder, true);
    RemoveLevel(level);
    return;
  }
  Step(level.get(), LoadResString(SBereiteMontraVor));
  const std::string savedOutput = FSettings->OutputFolder;
  // FolderSequence writes to OutputFolder, so that is pointed at the temporary folder for the
  // call. With CreateZip off, the plain files stay there for Burn; with it on, they would be
  // zipped and deleted first.
  FSettings->OutputFolder = tempFolder;
  FSettings->CopyPlayer = true;
  FSettings->CreateZip = false;
  FolderSequence(first);
  FSettings->OutputFolder = savedOutput;
  if (!HasCriticalErrors()) {
    Step(level.get(), LoadResString(SBrenneCD));
    // FolderSequence has left FOutput at the temporary folder, which is what Burn maps onto the
    // disc.
    Burn(FShow.get());
  }
  Step(level.get(), LoadResString(SRaeumeAuf));
  if (!DeleteDirectoryTree(tempFolder))
    Report(CDWizardText(SFolderNotDeleted, {tempFolder}), CDWizardCannotDeleteFolder, false);
  RemoveLevel(level);
}

bool TCDWizard::OpenPack() {
  bool same = false;
  const std::string packName = StripFileExt(FSlideShowFileName) + CDWizardPackExtension;
  const std::string target = MakeTargetFileName(packName, FSettings->SourceFolder, CDWizardDataFolder, FOutput, false,
                                                false, false, same);
  if (target.empty()) {
    Report(CDWizardText(SFileNotCreated, {packName}), CDWizardCannotCreate, true);
    return false;
  }
  if (!EnsureFolder(ExtractFilePath(target), true)) return false;
  try {
    FPack.reset(NewObject<TFileEncrypter>(target));
  } catch (const std::exception&) {
    Report(CDWizardText(SFileNotCreated, {target}), CDWizardCannotCreate, true);
    return false;
  }
  FPackedFiles.reset(NewObject<TFilenameList>());
  return true;
}

void TCDWizard::ClosePack() {
  if (!FPack) return;
  // Moved out first, so FPack is null whatever Close does, and a failing Close is not tried a
  // second time by ProcessShow.
  TOwnedObject<TFileEncrypter> pack = std::move(FPack);
  try {
    pack->Close();
    AddToFileMap(pack->FileName(), pack->FileName());
  } catch (const std::exception&) {
    Report(CDWizardText(SFileNotCreated, {pack->FileName()}), CDWizardCannotCreate, true);
  }
}

bool TCDWizard::HasCriticalErrors() { return FErrorCounter && FErrorCounter->HasCriticalErrors(); }

void TCDWizard::Report(const std::string& text, std::int32_t code, bool critical) {
  if (FErrorCounter) FErrorCounter->AddError(text, code, critical ? etCriticalError : etWarning);
}

IPtr<ISingleProgress> TCDWizard::AddLevel(std::int32_t steps, const std::string& caption) {
  // Without a progress object the level is null; Step and RemoveLevel accept that, so the
  // sequences need no tests of their own.
  if (!FProgress) return nullptr;
  return FProgress->AddLevel(0, steps, caption, nullptr);
}

void TCDWizard::RemoveLevel(IPtr<ISingleProgress>& level) {
  if (FProgress && level) FProgress->RemoveLevel(level.get());
  level = nullptr;
}

void TCDWizard::Step(ISingleProgress* level, const std::string& text) {
  if (level) level->StepBy(text, 1);
}

void TCDWizard::AddToFileMap(const std::string& source, const std::string& target) {
  if (IPtr<IStringList> lines = Query<IStringList>(FFileMap))
    lines->Add(source + FFileMap->GetNameValueSeparator() + target);
}

bool TCDWizard::EnsureFolder(const std::string& path, bool critical) {
  std::error_code error;
  const std::string folder = RemoveBackslash(path);
  if (!folder.empty()) std::filesystem::create_directories(folder, error);
  // What counts is whether the folder is there afterwards, not the error code. An empty path is
  // always a failure.
  if (!folder.empty() && FolderExists(folder)) return true;
  Report(CDWizardText(SFolderNotCreated, {path}), CDWizardCannotMakeFolder, critical);
  return false;
}

bool TCDWizard::EnsureOutputSubFolder(const std::string& subPath) { return EnsureFolder(FOutput + subPath, false); }

bool TCDWizard::HandleFiles(IFilename* files, IPictureFilename* pictures, bool withProgressLevel, bool critical,
                            bool overwrite, bool reuseIdentical, const std::string& baseFolder,
                            const std::string& subFolder, const std::string& sourceBase) {
  if (files == nullptr) return true;
  IPtr<IStringList> list = files->GetFileNames();
  if (!list) return true;
  // Collected first, because ReplaceFileName changes the names in files during the loop.
  std::vector<std::string> names;
  for (int i = 0; i < list->GetCount(); ++i) names.push_back(list->Get(i));
  // Stays empty without an open pack, which sends every file down the copying branch.
  std::set<std::string> pictureNames;
  if (pictures != nullptr && FPack)
    if (IPtr<IStringList> resolved = pictures->GetResolvedFileNames())
      for (int i = 0; i < resolved->GetCount(); ++i) pictureNames.insert(resolved->Get(i));
  // The new names are written relative to this folder: the show's own folder for its files, the
  // output folder when none is given.
  const std::string base = baseFolder.empty() ? FOutput : IncludeTrailingBackslash(baseFolder);
  IPtr<ISingleProgress> level =
      withProgressLevel ? AddLevel(static_cast<std::int32_t>(names.size()), LoadResString(SKopiere)) : nullptr;
  bool result = true;
  for (const std::string& name : names) {
    if (name.empty()) continue;
    Step(level.get(), name);
    const std::string source = IsAbsolutePath(name) ? name : sourceBase + name;
    if (pictureNames.count(name) != 0) {
      std::string reference;
      // A picture used several times is stored once; later uses get the reference of the first.
      if (TFilenameListItem* packed = FPackedFiles->Find(source)) {
        reference = packed->Reference;
      } else {
        std::int64_t offset = 0;
        // AddFile fills in the offset; the pack's path relative to base and this offset make the
        // reference that replaces the file name.
        if (!FPack->AddFile(source, FSettings->PackFiles, offset)) {
          Report(CDWizardText(SFileNotCopied, {source, FPack->FileName()}), CDWizardCannotCopy, critical);
          // A failed file makes the result false either way, but only a critical one ends the
          // loop. Its name in the show stays unchanged.
          result = false;
          if (critical) break;
          continue;
        }
        reference = MakePackReference(RelativeToBase(FPack->FileName(), base), offset);
        FPackedFiles->Add(source, offset, reference);
      }
      files->ReplaceFileName(name, reference);
      continue;
    }
    bool same = false;
    const std::string target =
        MakeTargetFileName(source, sourceBase, subFolder, FOutput, reuseIdentical, overwrite, false, same);
    if (target.empty()) {
      Report(CDWizardText(SFileNotCopied, {source, FOutput + subFolder}), CDWizardCannotCopy, critical);
      result = false;
      if (critical) break;
      continue;
    }
    if (!EnsureFolder(ExtractFilePath(target), critical)) {
      result = false;
      if (critical) break;
      continue;
    }
    // With same set, the file already at the target serves: nothing is copied, yet the name is
    // replaced and the pair entered in the map as after a copy.
    if (!same && !CopyFileKeepingAttributes(source, target)) {
      Report(CDWizardText(SFileNotCopied, {source, target}), CDWizardCannotCopy, critical);
      result = false;
      if (critical) break;
      continue;
    }
    files->ReplaceFileName(name, RelativeToBase(target, base));
    AddToFileMap(source, target);
  }
  RemoveLevel(level);
  return result;
}

bool TCDWizard::CopyFiles(IFilename* files, bool withProgressLevel, bool critical, bool overwrite, bool reuseIdentical,
                          const std::string& baseFolder, const std::string& subFolder) {
  return HandleFiles(files, nullptr, withProgressLevel, critical, overwrite, reuseIdentical, baseFolder, subFolder,
                     FSettings->SourceFolder);
}

bool TCDWizard::PackFiles(IPictureFilename* files, bool withProgressLevel, bool critical, bool overwrite,
                          bool reuseIdentical, const std::string& baseFolder, const std::string& subFolder) {
  // The same object goes in twice: as the list whose names are replaced, and as the one that tells
  // which of them are pictures for the pack.
  return HandleFiles(files, files, withProgressLevel, critical, overwrite, reuseIdentical, baseFolder, subFolder,
                     FSettings->SourceFolder);
}

bool TCDWizard::CopyObjectFiles() {
  if (!FShow) return false;
  TOwnedObject<TSlideShowObjectList> objects = FShow->GetFlatList();
  // SaveShow writes into the same folder, so names relative to it fit the saved show.
  const std::string base = FOutput + CDWizardShowFolder;
  // In the loop the call stands before "&& result"; the other way round, the first failed file
  // would keep all later objects from being copied.
  bool result = true;
  for (int i = 0; i < objects->GetCount() && !HasCriticalErrors(); ++i) {
    auto* object = static_cast<ISlideShowObject*>(objects->Items(i));
    IPtr<IFilename> files = Query<IFilename>(object);
    if (!files) continue;
    IPtr<IPictureFilename> pictures = FPack ? Query<IPictureFilename>(object) : nullptr;
    if (pictures)
      result = PackFiles(pictures.get(), false, false, false, true, base, CDWizardDataFolder) && result;
    else
      result = CopyFiles(files.get(), false, false, false, true, base, CDWizardDataFolder) && result;
  }
  return result;
}

bool TCDWizard::CopySettingsFiles() {
  if (!FShow) return false;
  TPropertiesList* settings = FShow->PropertiesList();
  const std::string base = FOutput + CDWizardShowFolder;
  bool result = true;
  for (int i = 0; i < settings->GetCount() && !HasCriticalErrors(); ++i)
    if (IPtr<IFilename> files = Query<IFilename>(settings->GetProperties(i)))
      result = CopyFiles(files.get(), true, false, false, true, base, CDWizardDataFolder) && result;
  return result;
}

bool TCDWizard::CopyFonts() {
  if (!FShow) return false;
  // The show's own fonts are found as the player finds them when it plays.
  const TRegisteredShowFonts ownFonts(ListShowFontFiles(FSlideShowFileName));
  TOwnedObject<TSlideShowObjectList> objects = FShow->GetFlatList();
  IPtr<TIFilenameContainer> container = MakeRef<TIFilenameContainer>();
  TStringList& fontFiles = container->FileNames();
  // Each pair of name and style is looked up once through asked, so a missing font is reported
  // once and not for every text using it. seen does the same for files, since several pairs can
  // lead to one file.
  std::set<std::string> seen;
  std::set<std::pair<std::string, std::uint8_t>> asked;
  bool result = true;
  for (int i = 0; i < objects->GetCount(); ++i) {
    IPtr<IFontObject> text = Query<IFontObject>(static_cast<ISlideShowObject*>(objects->Items(i)));
    if (!text || !text->HasText() || text->GetFont() == nullptr) continue;
    const TFont* font = text->GetFont();
    std::uint8_t style = 0;
    // Bold counts 1 and italic 2, so bold italic asks for style 3.
    if (font->Style.Contains(fsBold)) style |= 1;
    if (font->Style.Contains(fsItalic)) style |= 2;
    if (!asked.insert({font->Name, style}).second) continue;
    std::string file;
    GetFontFileName(font->Name, style, file);
    if (file.empty()) {
      // The copy then draws its texts in whatever font the machine it plays on substitutes.
      Report(CDWizardText(SFontNotFound, {font->Name}), CDWizardCannotCopy, false);
      result = false;
      continue;
    }
    // fontconfig answers full paths; a bare name would be in the system's fonts.
    if (!IsAbsolutePath(file)) file = "/usr/share/fonts/" + file;
    if (seen.insert(file).second) fontFiles.Add(file);
  }
  // No source base: every font lands in the fonts folder itself, where the
  // player looks, also one from the show's own "Fonts" folder.
  return HandleFiles(static_cast<IFilename*>(container.get()), nullptr, true, false, true, true, "",
                     CDWizardFontFolder, "") &&
         result;
}

bool TCDWizard::SaveShow() {
  if (!FShow) return false;
  bool same = false;
  const std::string target = MakeTargetFileName(FSlideShowFileName, FSettings->SourceFolder, CDWizardShowFolder,
                                                FOutput, false, false, false, same);
  if (target.empty()) {
    // Critical, unlike a missing picture or font: without the show file the output has nothing to
    // play.
    Report(CDWizardText(SFileNotSaved, {FOutput + CDWizardShowFolder + ExtractFileName(FSlideShowFileName)}),
           CDWizardCannotSave, true);
    return false;
  }
  if (!EnsureFolder(ExtractFilePath(target), true)) return false;
  if (!FShow->SaveSlideShowToFile(target)) {
    Report(CDWizardText(SFileNotSaved, {target}), CDWizardCannotSave, true);
    return false;
  }
  AddToFileMap(FSlideShowFileName, target);
  FWrittenShowFileName = target;
  return true;
}

bool TCDWizard::CopyPlayer() {
  TOwnedObject<TSlideShowPlayer> player;
  try {
    // The player program plays a show that names no player with the standard
    // player: that one goes with it.
    player.reset(CreateSlideShowPlayerOrStandard(FShow.get()));
  } catch (const std::exception&) {
    player.reset();
  }
  if (!player) {
    Report(LoadResString(SPlayerMissing), CDWizardNoPlayer, true);
    return false;
  }
  auto* files = static_cast<IFilename*>(player.get());
  // Taken before HandleFiles, which replaces the names in the player's list by those of the
  // copies; the source names are needed below for the language files and the program's name.
  std::vector<std::string> programFiles;
  if (IPtr<IStringList> list = files->GetFileNames())
    for (int i = 0; i < list->GetCount(); ++i)
      if (!list->Get(i).empty()) programFiles.push_back(list->Get(i));
  const std::string programFolder = IncludeTrailingBackslash(ProgramFolder);
  if (!HandleFiles(files, nullptr, true, true, true, true, "", CDWizardPlayerFolder, programFolder)) return false;
  if (FSettings->CopyPlayerLanguages && !HasCriticalErrors()) {
    if (IPtr<ILanguageAccess> language = TryCreateInterface<ILanguageAccess>()) {
      // The language's code as the language access puts it after a name.
      std::string coded;
      // A probe with the made-up name "x": an answer of "x.DE" yields the code "DE". Any other
      // shape yields "", and then no language file is looked for.
      language->GetLanguageFileName("x", false, coded, false);
      const std::string code = coded.size() > 2 && coded.compare(0, 2, "x.") == 0 ? coded.substr(2) : std::string();
      // Our programs read the product's language files ("Brisvue.DE.lng"):
      // the player program has none of its own name.
      const IPtr<IApplicationInfo> info = FindApplicationInfo();
      const std::string productFile = info ? info->GetProductName() + "." + code + ".lng" : std::string();
      IPtr<TIFilenameContainer> container = MakeRef<TIFilenameContainer>();
      TStringList& found = container->FileNames();
      for (const std::string& name : programFiles) {
        const std::string source = IsAbsolutePath(name) ? name : programFolder + name;
        if (code.empty() || !IsPlayerProgramFile(source)) continue;
        const std::string stem = PlayerLanguageStem(source);
        std::string inLanguageFolder;
        language->GetLanguageFileName(stem, true, inLanguageFolder, false);
        const std::string productCandidate =
            productFile.empty() ? std::string() : FindProgramLanguageFile(programFolder + "Lang/", productFile);
        // The places are tried in this order, and the first file that exists is taken: the
        // program's own name in "Lang/", the name beside the program, the answer of the language
        // access, the product's file.
        const std::string candidates[] = {FindProgramLanguageFile(programFolder + "Lang/", stem + "." + code + ".lng"),
                                          ExtractFilePath(source) + stem + "." + code, inLanguageFolder,
                                          productCandidate};
        for (const std::string& candidate : candidates)
          if (FileExistsNoDir(candidate)) {
            // Several programs can end at the same product file; it goes in once.
            if (found.IndexOf(candidate) < 0) found.Add(candidate);
            break;
          }
      }
      HandleFiles(static_cast<IFilename*>(container.get()), nullptr, true, false, true, true, "", CDWizardPlayerFolder,
                  programFolder);
    }
  }
  // The first name in the player's list is the program the Autorun.inf starts, so an empty list
  // cannot go on.
  if (HasCriticalErrors() || programFiles.empty()) return false;
  // With "/": the folder's start script and the player take the paths as
  // Linux paths, where a backslash is a character of a file name.
  return WriteAutorun("Player/" + ExtractFileName(programFiles.front()), RelativeToBase(FWrittenShowFileName, FOutput),
                      "", 0);
}

bool TCDWizard::WriteAutorun(const std::string& program, const std::string& parameter, const std::string& iconFile,
                             std::int32_t iconIndex) {
  const std::string fileName = FOutput + kAutorunName;
  // One command a line: a line break in a name would split the command, and
  // the start script would run something else or nothing.
  for (const std::string& name : {program, parameter, iconFile})
    if (name.find_first_of("\r\n") != std::string::npos) {
      const TEarlierAutorun earlier = RemoveEarlierAutorun(fileName);
      Report(CDWizardText(SNameBreaksLine, {fileName, name}) + earlier.Addition, CDWizardCannotCreate,
             earlier.Remains);
      return false;
    }
  // For the program "Player/abc", the show "Show/a.x" and no icon, the lines read OPEN=Player/abc
  // "Show/a.x" and ICON=Player/abc,0. The quotes keep a show name with spaces together.
  const std::string text = "[autorun]\r\nOPEN=" + program + " \"" + parameter + "\"\r\nICON=" +
                           (iconFile.empty() ? program : iconFile) + "," + std::to_string(iconIndex) + "\r\n";
  try {
    TOwnedObject<TSafeFileStream> file(NewObject<TSafeFileStream>(fileName));
    file->WriteBuffer(text.data(), static_cast<std::int64_t>(text.size()));
    // A failed commit joins the path of the other write errors, which also tries to remove an
    // Autorun.inf left from before. The error is critical only when something remains under that
    // name.
    if (!file->Commit()) throw EWriteError(SWriteError);
  } catch (const std::exception&) {
    const TEarlierAutorun earlier = RemoveEarlierAutorun(fileName);
    Report(CDWizardText(SFileNotCreated, {fileName}) + earlier.Addition, CDWizardCannotCreate, earlier.Remains);
    return false;
  }
  AddToFileMap(fileName, fileName);
  return true;
}

bool TCDWizard::CopyStarter() {
  // A program folder without the script gives the folder none.
  const std::string source = IncludeTrailingBackslash(ProgramFolder) + kStarterSource;
  if (!FileExistsNoDir(source)) return true;
  const std::string target = FOutput + kStarterName;
  if (!CopyFileKeepingAttributes(source, target)) {
    Report(CDWizardText(SFileNotCopied, {source, target}), CDWizardCannotCopy, false);
    return false;
  }
  AddToFileMap(source, target);
  return true;
}

bool TCDWizard::ZipFolder() {
  const std::string& zipFile = FSettings->ZipFile;
  std::vector<std::pair<std::string, bool>> entries;  // relative name, is folder
  std::error_code error;
  const std::filesystem::path root(RemoveBackslash(FOutput));
  // Errors do not throw here: they end the walk and are reported below as critical, because an
  // archive of half the folder would look complete.
  for (std::filesystem::recursive_directory_iterator it(root, error), end; !error && it != end; it.increment(error)) {
    const std::string relative = std::filesystem::relative(it->path(), root, error).string();
    if (error) break;
    if (it->is_symlink(error)) continue;
    if (it->is_directory(error))
      entries.emplace_back(relative + "/", true);
    else if (it->is_regular_file(error))
      entries.emplace_back(relative, false);
  }
  // Sorting puts a folder before its contents, since "a/" is a prefix of "a/b", and makes the
  // order independent of the file system.
  std::sort(entries.begin(), entries.end());
  if (error || zipFile.empty()) {
    Report(CDWizardText(SFileNotCreated, {zipFile}), CDWizardCannotCreate, true);
    return false;
  }
  const std::string zipFolder = ExtractFilePath(zipFile);
  if (!zipFolder.empty() && !EnsureFolder(zipFolder, true)) return false;
  // libzip writes the archive into a temporary file beside it; a folder of
  // the wizard's own takes both, so a killed run leaves nothing beside the
  // archive that the next start would not know as its own. The finished
  // archive replaces any old one only at the end.
  const TCDWizardTempFolder work;
  if (work.Path().empty()) {
    Report(CDWizardText(SFileNotCreated, {zipFile}), CDWizardCannotCreate, true);
    return false;
  }
  const std::string workFile = work.Path() + kZipWorkName;
  TZipArchiveWriter archive;
  if (!archive.Open(workFile)) {
    Report(CDWizardText(SFileNotCreated, {zipFile}), CDWizardCannotCreate, true);
    return false;
  }
  bool ok = true;
  for (const auto& [name, folder] : entries) {
    ok = folder ? archive.AddFolder(name) : archive.AddFile(name, FOutput + name);
    if (!ok) break;
  }
  IPtr<ISingleProgress> overall = AddLevel(100, LoadResString(SZipArchiv));
  IPtr<ISingleProgress> current = AddLevel(100, LoadResString(SAktuelleDatei));
  const std::int32_t fileCount = static_cast<std::int32_t>(
      std::count_if(entries.begin(), entries.end(), [](const auto& e) { return !e.second; }));
  // libzip writes when the archive is closed, so the progress has to be set before Commit. The
  // lambda holds plain pointers, hence the levels are removed only after Commit has returned.
  archive.SetProgress([overallLevel = overall.get(), currentLevel = current.get(), fileCount](double fraction) {
    const double clamped = std::clamp(fraction, 0.0, 1.0);
    if (overallLevel) overallLevel->SetPosition(static_cast<std::int32_t>(clamped * 100));
    if (currentLevel) {
      // libzip tells the whole; the share of the file being written follows
      // from the file count.
      const double files = clamped * std::max(fileCount, 1);
      currentLevel->SetPosition(static_cast<std::int32_t>((files - std::floor(files)) * 100));
    }
  });
  if (ok) ok = archive.Commit();
  else archive.Discard();
  RemoveLevel(current);
  RemoveLevel(overall);
  // Reached only with a finished archive; until then, an older file under the target name is
  // untouched.
  if (ok) ok = MoveFileKeepingAttributes(workFile, zipFile);
  // Runs after success and failure alike, while work still holds the lock.
  DeleteDirectoryTree(work.Path());
  if (!ok) {
    Report(CDWizardText(SFileNotCreated, {zipFile}), CDWizardCannotCreate, true);
    return false;
  }
  AddToFileMap(FOutput, zipFile);
  return true;
}

bool TCDWizard::Burn(TSlideShow*) {
  std::vector<std::string> lines;
  const int listed = LaunchForCDWizard({"xorriso", "-devices"}, [&](std::string_view line) {
    if (lines.size() < 1000) lines.emplace_back(line);
  });
  // Only a negative result rules the listing out; with any other exit value, the lines decide.
  const std::vector<std::string> devices = listed < 0 ? std::vector<std::string>() : ParseXorrisoDevices(lines);
  if (devices.empty()) {
    Report(LoadResString(SNoBurner), CDWizardCannotCreate, true);
    return false;
  }
  IPtr<ISingleProgress> level = AddLevel(100, LoadResString(SBrenneCD));
  std::string lastMessage;
  // xorriso carries out its arguments in this order, so the name and the Joliet and Rock Ridge
  // settings stand before the folder is mapped to "/" and written by -commit. ISO 9660 level 3
  // allows files of 4 GiB and more. The first drive listed is used.
  const std::vector<std::string> arguments = {"xorriso",
                                              "-abort_on",
                                              "FAILURE",
                                              "-outdev",
                                              devices.front(),
                                              "-volid",
                                              VolumeNameOf(FSlideShowFileName),
                                              "-joliet",
                                              "on",
                                              "-rockridge",
                                              "on",
                                              "-compliance",
                                              "iso_9660_level=3",
                                              "-map",
                                              RemoveBackslash(FOutput),
                                              "/",
                                              "-commit",
                                              "-eject",
                                              "all"};
  const int result = LaunchForCDWizard(arguments, [&](std::string_view line) {
    const int percent = ParseXorrisoProgress(line);
    if (percent >= 0 && level) level->SetPosition(percent);
    // The first line serves as a fallback; each later line with FAILURE or SORRY replaces it, so
    // the report shows the last error and not the closing chatter.
    if (line.find("FAILURE") != std::string_view::npos || line.find("SORRY") != std::string_view::npos ||
        lastMessage.empty())
      lastMessage.assign(line);
  });
  RemoveLevel(level);
  if (result != 0) {
    Report(lastMessage.empty() ? LoadResString(SNoBurner) : lastMessage, CDWizardCannotCreate, true);
    return false;
  }
  return true;
}

// --- creator and unit ---

IPtr<IInterface> TCDWizardCreator::CreateInterface() {
  TCDWizard* wizard = NewObject<TCDWizard>();
  IPtr<IInterface> counted = wizard->MakeReferenceCounted();
  return Query<IInterface>(Query<ICDWizard>(counted));
}

namespace {
void RegisterCDWizardProperties() {
  TProgramProperties* list = ModuleProgramProperties();
  // A null object means that FinalizeCDWizard came first. An entry of the same class already in
  // the list is kept, and this module's object is then not added.
  if (list == nullptr || cdWizardProperties == nullptr) return;
  if (list->FindByClass(ClassOf<TCDWizardProperties>()) == nullptr)
    list->AddProperties(ClassOf<TCDWizardProperties>(), cdWizardProperties, LoadResString(SGrundeinstellungen), false);
}
}  // namespace

void InitializeCDWizard() {
  RegisterClass(ClassOf<TCDWizardProperties>());
  // A second call registers the class again but makes no second object. The entry in the
  // properties list waits for the calls collected by GetAfterInitialization.
  if (cdWizardProperties != nullptr) return;
  cdWizardProperties = NewObject<TCDWizardProperties>();
  GetAfterInitialization()->Add(&RegisterCDWizardProperties);
}

void FinalizeCDWizard() {
  if (cdWizardProperties != nullptr) {
    if (TProgramProperties* list = ModuleProgramProperties()) {
      TPropertiesListItem* item = list->FindItemByClass(ClassOf<TCDWizardProperties>());
      // The entry can belong to another object, because registering gives way to an existing one.
      // Only our own is removed, and before Free, or the list would keep a dangling pointer.
      if (item != nullptr && item->Properties == cdWizardProperties) list->RemoveProperties(cdWizardProperties);
    }
    cdWizardProperties->Free();
    cdWizardProperties = nullptr;
  }
  UnRegisterClass(ClassOf<TCDWizardProperties>());
}
