#include "browser/scan/BrowserThread.h"

#include "browser/scan/ThumbnailCacheManager.h"
#include "framework/FileNameInt.h"
#include "framework/FilenameTools.h"
#include "framework/InterfaceFactoryTools.h"
#include "framework/WorkProgressInt.h"
#include "platform/Clock.h"
#include "platform/MainThread.h"
#include "platform/StringConv.h"
#include "slideshow/FileKinds.h"
#include "slideshow/FolderSlideShowObject.h"
#include "slideshow/MainPropertiesInt.h"
#include "slideshow/SlideShowObjectList.h"
#include "slideshow/TextInterfaces.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstring>
#include <vector>

namespace {

// The stopped threads that have not been freed yet (main thread mostly; the
// lock because a destructor may run from a drain of any waiting loop).
std::mutex& AbandonedLock() {
  static std::mutex lock;
  return lock;
}

std::set<TBrowserThread*>& AbandonedThreads() {
  static std::set<TBrowserThread*> threads;
  return threads;
}

int Sign(int value) { return value < 0 ? -1 : value > 0 ? 1 : 0; }

bool EndsWithIgnoringAsciiCase(const std::string& text, const std::string& tail) {
  if (tail.size() > text.size()) return false;
  const std::size_t start = text.size() - tail.size();
  for (std::size_t i = 0; i < tail.size(); ++i) {
    unsigned char a = static_cast<unsigned char>(text[start + i]);
    unsigned char b = static_cast<unsigned char>(tail[i]);
    if (a >= 'A' && a <= 'Z') a = static_cast<unsigned char>(a - 'A' + 'a');
    if (b >= 'A' && b <= 'Z') b = static_cast<unsigned char>(b - 'A' + 'a');
    if (a != b) return false;
  }
  return true;
}

// The kinds of objects CompareForBrowser tells apart, in their order.
int GroupOf(TSlideShowObject* obj) {
  if (obj != nullptr && obj->InheritsFrom(ClassOf<TRootFolderSlideShowObject>())) return 0;
  if (obj != nullptr && obj->InheritsFrom(ClassOf<TFolderSlideShowObject>())) return 1;
  return 2;
}

// The last word among objects the sort mode finds equal, so that any input
// order gives one and the same result: the full names (case ignored, then by
// bytes), for folder objects their paths.
int CompareTieBreak(TSlideShowObject* a, TSlideShowObject* b) {
  std::string nameA, nameB;
  bool aHas = false, bHas = false;
  if (auto* folder = dynamic_cast<TFolderSlideShowObject*>(a)) {
    nameA = folder->FolderPath;
    aHas = true;
  } else if (IPtr<IFilename> file = Query<IFilename>(a)) {
    nameA = file->GetFileName();
    aHas = true;
  }
  if (auto* folder = dynamic_cast<TFolderSlideShowObject*>(b)) {
    nameB = folder->FolderPath;
    bHas = true;
  } else if (IPtr<IFilename> file = Query<IFilename>(b)) {
    nameB = file->GetFileName();
    bHas = true;
  }
  if (!aHas || !bHas) return static_cast<int>(aHas) - static_cast<int>(bHas);
  const int byText = Sign(AnsiCompareText(nameA, nameB));
  if (byText != 0) return byText;
  return Sign(nameA.compare(nameB));
}

int CompareFolders(TSlideShowObject* a, TSlideShowObject* b, std::uint8_t sortMode) {
  int result = 0;
  bool reversed = false;
  switch (sortMode) {
    case 0: result = CompareFolderNames(a, b); break;
    case 1: result = CompareFolderNames(a, b); reversed = true; break;
    case 2:
    case 3: result = CompareByFileDate(a, b); break;  // folders stay ascending in 3
    case 4: result = CompareByExifDate(a, b); break;
    case 5: result = CompareByExifDate(a, b); reversed = true; break;
    case 6: result = CompareByExtension(a, b); break;
    case 7: result = CompareByExtension(a, b); reversed = true; break;
    default: result = CompareByFileName(a, b); break;
  }
  // Folder objects have no file name: the date and type orders find them
  // all equal, so they fall back on their names.
  if (result == 0) result = CompareFolderNames(a, b);
  if (result == 0) result = CompareTieBreak(a, b);
  return reversed ? -result : result;
}

int CompareFiles(TSlideShowObject* a, TSlideShowObject* b, std::uint8_t sortMode) {
  int result = 0;
  bool reversed = false;
  switch (sortMode) {
    case 0: result = CompareByFileName(a, b); break;
    case 1: result = CompareByFileName(a, b); reversed = true; break;
    case 2: result = CompareByFileDate(a, b); break;
    case 3: result = CompareByFileDate(a, b); reversed = true; break;
    case 4: result = CompareByExifDate(a, b); break;
    case 5: result = CompareByExifDate(a, b); reversed = true; break;
    case 6: result = CompareByExtension(a, b); break;
    case 7: result = CompareByExtension(a, b); reversed = true; break;
    default: result = CompareByFileName(a, b); break;
  }
  if (result == 0) result = CompareTieBreak(a, b);
  return reversed ? -result : result;
}

std::string TextOf(TSlideShowObject* obj, bool& has) {
  IPtr<IText> text = Query<IText>(obj);
  has = bool(text);
  return text ? text->GetText() : std::string();
}

// The name as the folder lists it, the extension without its dot.
std::string ExtensionWithoutDot(const std::string& fileName) {
  std::string ext = ExtractFileExt(fileName);
  if (!ext.empty() && ext[0] == '.') ext.erase(0, 1);
  return ext;
}

}  // namespace

// --- comparisons ---

int CompareFolderNames(TSlideShowObject* a, TSlideShowObject* b) {
  bool aHas = false, bHas = false;
  const std::string textA = TextOf(a, aHas);
  const std::string textB = TextOf(b, bHas);
  if (!aHas || !bHas) return static_cast<int>(aHas) - static_cast<int>(bHas);
  return Sign(AnsiCompareText(textA, textB));
}

int CompareByExtension(TSlideShowObject* a, TSlideShowObject* b) {
  IPtr<IFilename> fileA = Query<IFilename>(a);
  IPtr<IFilename> fileB = Query<IFilename>(b);
  if (!fileA || !fileB) return static_cast<int>(bool(fileA)) - static_cast<int>(bool(fileB));
  const std::string nameA = ExtractFileName(fileA->GetFileName());
  const std::string nameB = ExtractFileName(fileB->GetFileName());
  const int byExtension = Sign(AnsiCompareText(ExtensionWithoutDot(nameA), ExtensionWithoutDot(nameB)));
  if (byExtension != 0) return byExtension;
  return Sign(AnsiCompareText(nameA, nameB));
}

int CompareForBrowser(TSlideShowObject* a, TSlideShowObject* b, std::uint8_t sortMode) {
  const int groupA = GroupOf(a);
  const int groupB = GroupOf(b);
  if (groupA != groupB) return groupA < groupB ? -1 : 1;
  switch (groupA) {
    case 0: return 0;
    case 1: return CompareFolders(a, b, sortMode);
    default: return CompareFiles(a, b, sortMode);
  }
}

// --- the thread ---

TBrowserThread::TBrowserThread()
    : TThread("TBrowserThread"),
      FMasks(std::make_unique<TStringList>()),
      FPending(NewObject<TSlideShowObjectList>(nullptr, false)),
      FLastBatchTick(TickCountMs()) {
  FMasks->Add("*.*");
}

TBrowserThread::~TBrowserThread() {
  // A thread still running would work on the members freed below.
  Terminate();
  WaitFor();
  {
    std::lock_guard<std::mutex> lock(AbandonedLock());
    AbandonedThreads().erase(this);
  }
  // Never freed while a hand-over of this thread runs.
  { std::lock_guard<std::recursive_mutex> lock(FHandOverLock); }
  FreePending();
  FMasks.reset();
}

void TBrowserThread::SetMasks(std::unique_ptr<TStringList> masks) {
  if (!masks) {
    masks = std::make_unique<TStringList>();
    masks->Add("*.*");
  }
  FMasks = std::move(masks);
}

void TBrowserThread::SetFileObjectSettings(IPtr<IMainPropertiesFileObjects> settings) {
  FFileObjectSettings = std::move(settings);
}

void TBrowserThread::Abandon() {
  {
    std::lock_guard<std::recursive_mutex> lock(FHandOverLock);
    OnBatch = nullptr;
    OnTotals = nullptr;
  }
  {
    std::lock_guard<std::mutex> lock(AbandonedLock());
    AbandonedThreads().insert(this);
  }
  Terminate();
  if (Started()) {
    SetFreeOnTerminate(true);
  } else {
    // A thread never started would never end to free itself.
    Queue([this] { delete this; });
  }
}

bool TBrowserThread::MatchesMasks(const std::string& name, TStringList& masks) {
  for (int i = 0; i < masks.GetCount(); ++i) {
    const std::string mask = masks.Get(i);
    if (mask == "*.*") return true;
    if (mask.empty()) continue;
    if (EndsWithIgnoringAsciiCase(name, "." + mask)) return true;
  }
  return false;
}

void TBrowserThread::Execute() {
  // Abandoned before it ran: touches nothing, not even the cache.
  if (Terminated()) return;
  FProgress = TryCreateInterface<INonModalWorkProgress>();
  struct TWorking {
    IPtr<INonModalWorkProgress>& Progress;
    explicit TWorking(IPtr<INonModalWorkProgress>& progress) : Progress(progress) {
      if (Progress) Progress->StartWorking();
    }
    ~TWorking() {
      if (Progress) Progress->StopWorking();
      Progress = nullptr;
    }
  } working(FProgress);

  if (CacheManager != nullptr) CacheManager->Clear(Generation);
  ScanStartFolder(IncludeTrailingBackslash(Folder));
  // What is left was not handed over: the scan's own objects, freed here.
  FreePending();
}

void TBrowserThread::ScanStartFolder(const std::string& folder) {
  if (folder.empty()) return;
  const std::string withoutDelimiter = RemoveBackslash(folder);
  if (ShowFolders && !ExtractFileName(withoutDelimiter).empty()) {
    TOwnedObject<TRootFolderSlideShowObject> parent(NewObject<TRootFolderSlideShowObject>());
    parent->FolderPath = IncludeTrailingBackslash(ExtractFilePath(withoutDelimiter));
    parent->FolderCaption = "..";
    FPending->Add(parent.get());
    parent.release();
  }
  struct stat info {};
  if (::stat(folder.c_str(), &info) == 0)
    FListedFolders.insert({static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)});
  ListFolder(folder);
  if (!Terminated()) Flush(true);
}

void TBrowserThread::ListFolder(const std::string& folder) {
  if (FProgress) FProgress->PulseWorking();
  if (OnListFolder) OnListFolder(folder);
  // The names are read first and the folder closed before anything is
  // entered, so a deep tree holds one open folder at a time.
  std::vector<std::string> names;
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (const dirent* entry = ::readdir(dir)) {
      if (Terminated()) break;
      names.emplace_back(entry->d_name);
    }
    ::closedir(dir);
  }
  for (const std::string& name : names) {
    if (Terminated()) return;
    if (name == "." || name == "..") continue;
    const std::string path = folder + name;
    struct stat info {};
    // Follows links; a link whose target is gone, or a file deleted since
    // the listing, is passed over.
    if (::stat(path.c_str(), &info) != 0) continue;
    if (S_ISDIR(info.st_mode)) {
      if (name[0] == '.') continue;
      if (Recursive) {
        const std::pair<std::uint64_t, std::uint64_t> id{static_cast<std::uint64_t>(info.st_dev),
                                                         static_cast<std::uint64_t>(info.st_ino)};
        if (FListedFolders.insert(id).second) ListFolder(path + "/");
      } else if (ShowFolders) {
        TOwnedObject<TFolderSlideShowObject> sub(NewObject<TFolderSlideShowObject>());
        sub->FolderPath = path + "/";
        FPending->Add(sub.get());
        sub.release();
      }
      if (Terminated()) return;
      Flush(false);
    } else if (S_ISREG(info.st_mode)) {
      // Pipes, sockets and devices are no files to show: reading one could
      // block a reader for good.
      if (!MatchesMasks(name, *FMasks)) continue;
      ProcessFile(path, static_cast<std::int64_t>(info.st_size));
      Flush(false);
    }
  }
}

void TBrowserThread::ProcessFile(const std::string& path, std::int64_t size) {
  TOwnedObject<TSlideShowObjectList> made = CreateObjectsForFile(path, FFileObjectSettings.get());
  if (!made || made->GetCount() == 0) return;
  TOwnedObject<TSlideShowObjectList> objects(NewObject<TSlideShowObjectList>(nullptr, false));
  while (made->GetCount() > 0) {
    TSlideShowObject* obj = made->Items(0);
    made->Extract(obj, false);
    // Extracting leaves the list as the object's owner; the list goes now.
    obj->SetOwnerList(nullptr);
    objects->Add(obj);
  }
  if (CacheManager != nullptr) CacheManager->ApplyCachedThumbnails(objects.get(), Generation);
  for (int i = 0; i < objects->GetCount(); ++i) FPending->Add(objects->Items(i));
  ++FFileCount;
  FTotalSize += size;
}

void TBrowserThread::FreePending() {
  if (!FPending) return;
  FPending->SetOwnsObjects(true);
  FPending->Clear();
  FPending->SetOwnsObjects(false);
}

void TBrowserThread::Flush(bool force) {
  const std::int64_t now = TickCountMs();
  const bool due =
      force || (FPending->GetCount() >= BatchMinimumCount && now - FLastBatchTick >= BatchMinimumInterval);
  if (!due) return;
  FLastBatchTick = now;
  if (Terminated()) {
    FreePending();
    return;
  }
  HandOver();
}

void TBrowserThread::HandOver() {
  const std::uint8_t mode = SortMode;
  FPending->Sort([mode](TSlideShowObject* a, TSlideShowObject* b) { return CompareForBrowser(a, b, mode); });
  TOwnedObject<TSlideShowObjectList> batch(std::move(FPending));
  FPending.reset(NewObject<TSlideShowObjectList>(nullptr, false));
  const std::int32_t fileCount = FFileCount;
  const std::int64_t totalSize = FTotalSize;
  bool handedOver = false;
  try {
    Synchronize([&] {
      std::lock_guard<std::recursive_mutex> lock(FHandOverLock);
      if (Terminated() || !OnBatch) return;
      handedOver = true;
      try {
        if (OnTotals) OnTotals(this, fileCount, totalSize);
        OnBatch(this, Folder, batch.get());
      } catch (...) {
        // The objects the handler left to the list go with it.
        batch.reset();
        throw;
      }
      // Freed here, in the main thread the objects now belong to; an owning
      // list frees the objects the handler left to it.
      batch.reset();
    });
  } catch (...) {
    if (!handedOver && batch) {
      batch->SetOwnsObjects(true);
      batch.reset();
    }
    throw;
  }
  if (!handedOver && batch) {
    batch->SetOwnsObjects(true);
    batch.reset();
  }
}

// --- stopped threads at shut-down ---

std::size_t AbandonedBrowserThreadCount() {
  std::lock_guard<std::mutex> lock(AbandonedLock());
  return AbandonedThreads().size();
}

void WaitForAbandonedBrowserThreads(std::chrono::milliseconds bound) {
  // Ended is enough: a stopped thread frees itself through the main-thread
  // queue, which the wait drains, but after the loop ended nothing frees it
  // and it only needs to be out of the libraries' way.
  WaitDrainingFor(
      [] {
        std::lock_guard<std::mutex> lock(AbandonedLock());
        for (TBrowserThread* thread : AbandonedThreads())
          if (!thread->Finished()) return false;
        return true;
      },
      bound);
}
