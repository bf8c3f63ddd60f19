#include "browser/scan/ThumbnailCacheManager.h"

#include "framework/AfterInitializationInt.h"
#include "framework/FileNameInt.h"
#include "framework/FilenameTools.h"
#include "framework/IniFile.h"
#include "framework/Localizer.h"
#include "framework/ProgramPropertiesUnit.h"
#include "framework/vcl/FileErrors.h"
#include "pictures/ThumbnailHelper.h"
#include "platform/Random.h"
#include "platform/StringConv.h"
#include "slideshow/SlideShow.h"
#include "slideshow/SlideShowObject.h"
#include "slideshow/SlideShowObjectInterfaces.h"
#include "slideshow/SlideShowObjectList.h"
#include "slideshow/TextInterfaces.h"
#include "views/settings/ThumbnailCachingProperties.h"

#include <algorithm>
#include <cerrno>
#include <exception>
#include <set>
#include <unordered_map>
#include <vector>

#include <sys/stat.h>
#include <sys/types.h>
#include <dirent.h>
#include <unistd.h>

namespace {

constexpr TResourceString SThumbs{"ThumbnailCacheManager.SThumbs", "Thumbs"};
constexpr TResourceString SThumbDbExtension{"ThumbnailCacheManager.SThumbDbExtension", ".bvthumbdb"};
constexpr TResourceString SThumbsIni{"ThumbnailCacheManager.SThumbsIni", "Thumbs.ini"};

constexpr const char* kFileKey = "File";
// Unique names are drawn from 999,999 numbers; this many misses in a row
// means the folder is (nearly) full of them or the test of existence fails.
constexpr int kMaxNameAttempts = 10000;

TThumbnailCacheManager* cacheManager = nullptr;

std::string FileNameOf(TSlideShowObject* obj) {
  if (obj == nullptr) return {};
  IPtr<IFilename> named = Query<IFilename>(static_cast<ISlideShowObject*>(obj));
  return named ? named->GetFileName() : std::string();
}

// The name as the database holds it: resolving it would test the file, and
// a name that was no UTF-8 on disk reads back in another form.
std::string StoredNameOf(TSlideShowObject* obj) {
  IPtr<IFilename> named = Query<IFilename>(static_cast<ISlideShowObject*>(obj));
  if (!named) return {};
  if (IPtr<IStringList> stored = named->GetStoredFileNames(); stored && stored->GetCount() > 0) {
    const std::string name = stored->Get(0);
    if (!name.empty()) return name;
  }
  return named->GetFileName();
}

IPtr<IThumbnail> ThumbnailInterfaceOf(TSlideShowObject* obj) {
  return Query<IThumbnail>(static_cast<ISlideShowObject*>(obj));
}

// The keywords and the text the user typed for a file live only in the
// browsed folder's document, which every scan makes anew; the cached copy
// carries them from one scan to the next. Set only where they differ from
// what the new object was made with.
void TakeOverTypedTexts(TSlideShowObject* target, TSlideShowObject* cached) {
  ISlideShowObject* to = static_cast<ISlideShowObject*>(target);
  ISlideShowObject* from = static_cast<ISlideShowObject*>(cached);
  if (IPtr<IKeywords> source = Query<IKeywords>(from)) {
    if (IPtr<IKeywords> keywords = Query<IKeywords>(to); keywords && keywords->GetKeywords() != source->GetKeywords())
      keywords->SetKeywords(source->GetKeywords());
  }
  IPtr<IWideText> wideSource = Query<IWideText>(from);
  IPtr<IWideText> wide = Query<IWideText>(to);
  if (wideSource && wide) {
    if (wide->GetWideText() != wideSource->GetWideText()) wide->SetWideText(wideSource->GetWideText());
    return;
  }
  IPtr<IText> textSource = Query<IText>(from);
  IPtr<IText> text = Query<IText>(to);
  if (textSource && text && text->GetText() != textSource->GetText()) text->SetText(textSource->GetText());
}

// The form in which the document reader gives a name back: strings that are
// not valid UTF-8 come back read as Windows-1252.
std::string StoredForm(const std::string& name) { return AnsiToUtf8(name); }

bool SameTextAscii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i];
    char y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// Extensions follow the file-name rules: ".bvthumbdb" alone is a hidden
// name without extension, not a database.
bool HasDatabaseExtension(std::string_view name) {
  return SameTextAscii(ExtractFileExt(name), LoadResString(SThumbDbExtension));
}

// Nothing there at all (not even a dangling link).
bool PathIsFree(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) != 0 && errno == ENOENT;
}

// A plain file, not a link: the only kind of file we read or replace as a
// database. A pipe would block the reader; a link planted in a browsed folder
// would make us overwrite whatever it points to.
bool IsPlainFile(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool IsFolder(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Creates the folder and its parents; true when it exists afterwards.
bool ForceFolder(const std::string& folder) {
  std::string path = RemoveBackslash(folder);
  if (path.empty()) return false;
  if (IsFolder(path)) return true;
  std::size_t pos = 1;
  while (pos <= path.size()) {
    pos = path.find('/', pos);
    if (pos == std::string::npos) pos = path.size();
    const std::string part = path.substr(0, pos);
    if (::mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) return false;
    ++pos;
  }
  return IsFolder(path);
}

// The safe writer's temporary names: "." + target name + "." + 8 letters or
// digits + ".tmp".
bool IsSafeWriterTempName(std::string_view name, std::string& target) {
  constexpr std::size_t randomChars = 8;
  constexpr std::string_view suffix = ".tmp";
  if (name.size() < 1 + 1 + randomChars + suffix.size() + 1 || name.front() != '.') return false;
  if (name.substr(name.size() - suffix.size()) != suffix) return false;
  const std::size_t dot = name.size() - suffix.size() - randomChars - 1;
  if (name[dot] != '.') return false;
  for (std::size_t i = dot + 1; i < dot + 1 + randomChars; ++i) {
    const char c = name[i];
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
  }
  target = std::string(name.substr(1, dot - 1));
  return true;
}

}  // namespace

// One folder's database as read in this scan: its top-level copies, taken
// out of the document once it is read and filed by name, so that a copy
// that has given its thumbnail away can be freed at once (a big folder
// would otherwise hold every copy beside its own objects until the next
// scan). The copies of a name are taken from the last first, as a search
// from the last object down would find them.
struct TThumbnailCacheManager::TDatabase {
  // name as read back -> the unused copies of that name, first to last
  std::unordered_map<std::string, std::vector<TOwnedObject<TSlideShowObject>>> ByName;

  // Takes every top-level object out of show; those without a name are freed.
  void Index(TSlideShow* show) {
    ByName.clear();
    TSlideShowObjectList* list = show->Objects();
    const int count = list->GetCount();
    // Named while they still lie in their document, as they were written.
    std::vector<std::string> names;
    names.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) names.push_back(StoredNameOf(list->Items(i)));
    std::vector<TOwnedObject<TSlideShowObject>> objects;
    objects.reserve(static_cast<std::size_t>(count));
    // The list lets go of them without freeing them: they are ours now.
    list->SetOwnsObjects(false);
    for (int i = 0; i < count; ++i) objects.emplace_back(list->Items(i));
    list->Clear();
    for (int i = 0; i < count; ++i) {
      objects[i]->SetOwnerList(nullptr);
      if (!names[i].empty()) ByName[names[i]].push_back(std::move(objects[i]));
    }
  }

  // The last unused copy of the name, now the caller's; nil when none is left.
  TOwnedObject<TSlideShowObject> Take(const std::string& name) {
    const auto it = ByName.find(name);
    if (it == ByName.end() || it->second.empty()) return nullptr;
    TOwnedObject<TSlideShowObject> obj = std::move(it->second.back());
    it->second.pop_back();
    if (it->second.empty()) ByName.erase(it);
    return obj;
  }
};

TThumbnailCacheSettings CurrentThumbnailCacheSettings() {
  TThumbnailCacheSettings settings;
  settings.CacheFolder = GetDefaultThumbnailCacheFolder();
  if (TProgramProperties* list = ModuleProgramProperties()) {
    if (auto* properties = list->FindByClass<TThumbnailCachingProperties>()) {
      settings.CachingActive = properties->CachingActive;
      settings.StorePerFolder = properties->StorePerFolder != 0;
      settings.CacheFolder = properties->CacheFolder;
    }
  }
  return settings;
}

TThumbnailCacheManager::TThumbnailCacheManager() = default;

TThumbnailCacheManager::~TThumbnailCacheManager() = default;

void TThumbnailCacheManager::SetSettings(const TThumbnailCacheSettings& settings) {
  std::lock_guard<std::mutex> lock(FLock);
  FSettings = settings;
}

TThumbnailCacheSettings TThumbnailCacheManager::GetSettings() const {
  std::lock_guard<std::mutex> lock(FLock);
  return FSettings;
}

std::string TThumbnailCacheManager::GetCurrentFolder() const {
  std::lock_guard<std::mutex> lock(FLock);
  return CurrentFolder;
}

int TThumbnailCacheManager::DatabaseCount() const {
  std::lock_guard<std::mutex> lock(FLock);
  return static_cast<int>(Databases.size());
}

std::string TThumbnailCacheManager::CacheFolderPath() const { return IncludeTrailingBackslash(FSettings.CacheFolder); }

std::string TThumbnailCacheManager::IniFileName() const {
  const std::string folder = CacheFolderPath();
  return folder.empty() ? std::string() : folder + LoadResString(SThumbsIni);
}

void TThumbnailCacheManager::Clear(std::uint64_t generation) {
  std::map<std::string, std::unique_ptr<TDatabase>> freed;
  {
    std::lock_guard<std::mutex> lock(FLock);
    if (generation < FGeneration) return;
    FGeneration = generation;
    freed.swap(Databases);
  }
  // The old databases belong to nobody any more: freed outside the lock.
}

TThumbnailCacheManager::TDatabase* TThumbnailCacheManager::GetDatabase(const std::string& folder) {
  auto found = Databases.find(folder);
  if (found != Databases.end()) return found->second.get();
  auto database = std::make_unique<TDatabase>();
  TDatabase* result = database.get();
  Databases.emplace(folder, std::move(database));

  std::string fileName;
  if (FSettings.StorePerFolder) {
    const std::string candidate = CurrentFolder + LoadResString(SThumbs) + LoadResString(SThumbDbExtension);
    if (IsPlainFile(candidate)) fileName = candidate;
  } else {
    fileName = LockedGetCacheFileName(folder);
    if (!fileName.empty() && !IsPlainFile(fileName)) fileName.clear();
  }
  if (fileName.empty()) return result;

  TOwnedObject<TSlideShow> show(NewObject<TSlideShow>());
  // Nobody watches this document: no change records while it is read.
  show->BeginUpdate();
  const std::int32_t flags = show->LoadFromFile(fileName);
  // A database that is not ours or was cut short: what was read stays for
  // later lookups, but this batch gets nothing more.
  result->Index(show.get());
  if ((flags & rsComplete) == 0) return nullptr;
  return result;
}

void TThumbnailCacheManager::ApplyCachedThumbnails(TSlideShowObjectList* list, std::uint64_t generation) {
  if (list == nullptr) return;
  std::lock_guard<std::mutex> lock(FLock);
  if (generation != FGeneration) return;
  for (int i = 0; i < list->GetCount(); ++i) {
    TSlideShowObject* obj = list->Items(i);
    const std::string name = FileNameOf(obj);
    if (name.empty()) continue;
    CurrentFolder = ExtractFilePath(name);
    TDatabase* database = nullptr;
    try {
      database = GetDatabase(CurrentFolder);
    } catch (const std::exception&) {
      database = nullptr;
    }
    if (database == nullptr) return;
    TOwnedObject<TSlideShowObject> cached = database->Take(StoredForm(name));
    if (!cached) continue;
    IPtr<IThumbnail> target = ThumbnailInterfaceOf(obj);
    IPtr<IThumbnail> source = ThumbnailInterfaceOf(cached.get());
    if (target && source && source->HasThumbnail()) target->GetThumbnailData()->Assign(source->GetThumbnailData());
    TakeOverTypedTexts(obj, cached.get());
    // Used once: the copy leaves the database for good, freed after the
    // interface taken from it.
    source = nullptr;
    cached.reset();
  }
}

void TThumbnailCacheManager::SaveCachedThumbnails(TSlideShow* show) {
  if (show == nullptr) return;
  std::lock_guard<std::mutex> lock(FLock);
  if (!FSettings.CachingActive || CurrentFolder.empty()) return;

  // The show itself keeps its order: its objects are grouped by folder in a
  // list of its own. Case is ignored first, as the user sees the folders,
  // then the exact folder decides, so each exact folder forms one group.
  struct TEntry {
    std::string Folder;
    TSlideShowObject* Object;
  };
  std::vector<TEntry> entries;
  TOwnedObject<TSlideShowObjectList> flat = show->GetFlatList();
  for (int i = 0; i < flat->GetCount(); ++i) {
    TSlideShowObject* obj = flat->Items(i);
    const std::string name = FileNameOf(obj);
    // Only names of real folders: entries of packed containers ("?...") and
    // names without a folder have no folder to cache for.
    if (name.empty() || name.front() != '/') continue;
    entries.push_back(TEntry{ExtractFilePath(name), obj});
  }
  std::stable_sort(entries.begin(), entries.end(), [](const TEntry& a, const TEntry& b) {
    const int folded = CompareText(a.Folder, b.Folder);
    if (folded != 0) return folded < 0;
    return a.Folder < b.Folder;
  });

  TOwnedObject<TSlideShow> collection(NewObject<TSlideShow>());
  collection->BeginUpdate();
  std::string collected;
  for (const TEntry& entry : entries) {
    if (entry.Folder != collected) {
      WriteCollection(collection.get(), collected);
      collected = entry.Folder;
    }
    TOwnedObject<TSlideShowObject> copy = entry.Object->Clone();
    if (copy) collection->Objects()->Add(copy.release());
  }
  WriteCollection(collection.get(), collected);
}

void TThumbnailCacheManager::KeepUnusedCopies(TSlideShow* collection, const std::string& folder) {
  const auto found = Databases.find(folder);
  if (found == Databases.end()) return;
  TSlideShowObjectList* objects = collection->Objects();
  std::set<std::string> present;
  for (int i = 0; i < objects->GetCount(); ++i) present.insert(StoredForm(FileNameOf(objects->Items(i))));
  for (const auto& [name, copies] : found->second->ByName) {
    if (copies.empty() || present.count(name) != 0) continue;
    struct stat info {};
    const std::string file = FileNameOf(copies.back().get());
    if (file.empty() || ::stat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    for (const TOwnedObject<TSlideShowObject>& copy : copies)
      if (TOwnedObject<TSlideShowObject> kept = copy->Clone()) objects->Add(kept.release());
  }
}

void TThumbnailCacheManager::WriteCollection(TSlideShow* collection, const std::string& folder) {
  TSlideShowObjectList* objects = collection->Objects();
  if (objects->GetCount() == 0) return;
  KeepUnusedCopies(collection, folder);
  const std::string databaseName = LoadResString(SThumbs) + LoadResString(SThumbDbExtension);
  try {
    if (FSettings.StorePerFolder) {
      const std::string fileName = folder + databaseName;
      // Never replace what a link or another kind of file there stands for.
      if (PathIsFree(fileName) || IsPlainFile(fileName)) collection->SaveSlideShowToFile(fileName);
    } else if (ForceFolder(CacheFolderPath())) {
      std::string fileName = LockedGetCacheFileName(folder);
      const bool known = !fileName.empty() && (PathIsFree(fileName) || IsPlainFile(fileName));
      if (!known) fileName = MakeUniqueFileNameLocked(CacheFolderPath(), LoadResString(SThumbs),
                                                      LoadResString(SThumbDbExtension));
      // A new database that the ini cannot record would never be found again.
      if (collection->SaveSlideShowToFile(fileName) && !known && !LockedSetCacheFileName(folder, fileName))
        ::unlink(fileName.c_str());
    }
  } catch (const std::exception&) {
    // A cache that cannot be written is no error: the thumbnails are made
    // again on the next visit.
  }
  objects->Clear();
}

std::string TThumbnailCacheManager::GetCacheFileName(const std::string& folder) {
  std::lock_guard<std::mutex> lock(FLock);
  return LockedGetCacheFileName(folder);
}

std::string TThumbnailCacheManager::LockedGetCacheFileName(const std::string& folder) {
  const std::string iniName = IniFileName();
  if (folder.empty() || iniName.empty()) return {};
  TIniFile ini;
  try {
    ini.LoadFromFile(iniName);
  } catch (const std::exception&) {
    return {};
  }
  const std::string value = ini.ReadString(IncludeTrailingBackslash(folder), kFileKey);
  // Only a database directly in the cache folder counts: a damaged or planted
  // ini must not make us read, or later overwrite, any other file.
  if (ExtractFilePath(value) != CacheFolderPath()) return {};
  const std::string name = ExtractFileName(value);
  if (!HasDatabaseExtension(name)) return {};
  return value;
}

void TThumbnailCacheManager::SetCacheFileName(const std::string& folder, const std::string& fileName) {
  std::lock_guard<std::mutex> lock(FLock);
  LockedSetCacheFileName(folder, fileName);
}

bool TThumbnailCacheManager::LockedSetCacheFileName(const std::string& folder, const std::string& fileName) {
  const std::string iniName = IniFileName();
  if (folder.empty() || iniName.empty()) return false;
  // As with the databases: a link there is not followed to replace its target.
  if (!PathIsFree(iniName) && !IsPlainFile(iniName)) return false;
  TIniFile ini;
  try {
    ini.LoadFromFile(iniName);
  } catch (const std::exception&) {
    // An unreadable ini is replaced by one that holds what we know.
    ini.Clear();
  }
  ini.WriteString(IncludeTrailingBackslash(folder), kFileKey, fileName);
  try {
    ForceFolder(CacheFolderPath());
    ini.SaveToFile(iniName);
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

std::string TThumbnailCacheManager::MakeUniqueFileName(const std::string& folder, const std::string& prefix,
                                                       const std::string& extension) {
  return MakeUniqueFileNameLocked(folder, prefix, extension);
}

std::string TThumbnailCacheManager::MakeUniqueFileNameLocked(const std::string& folder, const std::string& prefix,
                                                             const std::string& extension) {
  const std::string base = IncludeTrailingBackslash(folder) + prefix;
  for (int attempt = 0; attempt < kMaxNameAttempts; ++attempt) {
    const std::string name = base + std::to_string(Random(999999)) + extension;
    if (PathIsFree(name)) return name;
  }
  throw EInOutError("Kein freier Dateiname in " + folder, EEXIST);
}

void TThumbnailCacheManager::DeleteCache() {
  std::lock_guard<std::mutex> lock(FLock);
  const std::string folder = CacheFolderPath();
  if (folder.empty()) return;
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return;
  std::vector<std::string> doomed;
  while (dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (!HasDatabaseExtension(name)) continue;
    struct stat info {};
    if (::lstat((folder + name).c_str(), &info) == 0 && !S_ISDIR(info.st_mode)) doomed.push_back(folder + name);
  }
  ::closedir(dir);
  for (const std::string& path : doomed) ::unlink(path.c_str());
  const std::string iniName = IniFileName();
  struct stat info {};
  if (::lstat(iniName.c_str(), &info) == 0 && !S_ISDIR(info.st_mode)) ::unlink(iniName.c_str());
}

bool TThumbnailCacheManager::IsCacheFileName(const std::string& path) {
  std::string name = ExtractFileName(path);
  std::string target;
  if (IsSafeWriterTempName(name, target)) name = target;
  if (name.empty()) return false;
  return name == LoadResString(SThumbsIni) || HasDatabaseExtension(name);
}

// --- the program's manager ---

TThumbnailCacheManager* GetThumbnailCacheManager() { return cacheManager; }

TThumbnailCacheManager* CreateThumbnailCacheManager() {
  if (cacheManager == nullptr) cacheManager = new TThumbnailCacheManager();
  return cacheManager;
}

void InitializeThumbnailCacheManager() {
  GetAfterInitialization()->Add([] { RegisterThumbnailCachingProperties(); });
}

void FinalizeThumbnailCacheManager() {
  delete cacheManager;
  cacheManager = nullptr;
}
