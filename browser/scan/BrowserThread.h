#pragma once
// The folder scan: a worker thread that lists one folder (optionally with
// all its sub-folders), makes the slideshow objects of the matching files,
// applies cached thumbnails and hands the objects to the main thread in
// sorted batches. The browser application merges them with the same
// comparison, CompareForBrowser.
//
// The thread touches only its own fields and the objects it makes until a
// hand-over; the hand-over runs in the main thread (Synchronize) under the
// thread's own lock, and from then on the objects belong to the main thread.
// Everything it reads of the settings is a copy taken before Start.

#include "framework/vcl/Interface.h"
#include "framework/vcl/OwnedObject.h"
#include "framework/vcl/StringList.h"
#include "framework/vcl/Thread.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>

class TSlideShowObject;
class TSlideShowObjectList;
class TThumbnailCacheManager;
struct IMainPropertiesFileObjects;
struct INonModalWorkProgress;
class TBrowserThread;

// Main thread, inside the hand-over. The batch list arrives NOT owning its
// objects, sorted; the handler either takes every object (then nothing is
// freed) or sets the list to own them (then they are freed with the list).
using TBrowserBatchEvent =
    std::function<void(TBrowserThread* sender, const std::string& folder, TSlideShowObjectList* batch)>;
// Main thread, inside the hand-over, just before OnBatch: the totals so far.
using TBrowserTotalsEvent = std::function<void(TBrowserThread* sender, std::int32_t fileCount, std::int64_t totalSize)>;

class TBrowserThread : public TThread {
public:
  // A batch is due once this many objects are pending ...
  static constexpr int BatchMinimumCount = 50;
  // ... and this many milliseconds (TickCountMs) passed since the last one.
  static constexpr std::int64_t BatchMinimumInterval = 500;

  TBrowserThread();  // suspended; masks "*.*"
  // Main thread. A scan still running is told to terminate and waited for
  // (its hand-overs run meanwhile); then the objects it still holds go.
  ~TBrowserThread() override;

  // Set before Start, never changed afterwards:
  std::string Folder;
  bool Recursive = false;
  bool ShowFolders = false;
  std::uint8_t SortMode = 0;  // a copy of the browser settings' sort mode
  std::uint64_t Generation = 0;  // the owner's token of this scan
  TThumbnailCacheManager* CacheManager = nullptr;  // nil: no cached thumbnails
  void SetMasks(std::unique_ptr<TStringList> masks);  // nil: "*.*"
  // A copy of the main settings' object classes and presets, taken at start
  // (nil = none).
  void SetFileObjectSettings(IPtr<IMainPropertiesFileObjects> settings);

  // Main thread only (set before Start, cleared by the owner when it stops
  // the scan):
  TBrowserBatchEvent OnBatch;
  TBrowserTotalsEvent OnTotals;
  // Scan thread, before each folder is listed (with its trailing "/"). Set
  // before Start; for watching the order of a scan.
  std::function<void(const std::string& folder)> OnListFolder;

  // Stops the scan: OnBatch and OnTotals cleared (under the thread's lock),
  // free on terminate, Terminate. Does not wait. Main thread.
  void Abandon();

  // The counts so far. Read them from the scan thread, inside a hand-over or
  // after the thread ended.
  std::int32_t FileCount() const { return FFileCount; }
  std::int64_t TotalSize() const { return FTotalSize; }
  // The masks in use (one extension without dot per entry, or "*.*").
  TStringList& Masks() const { return *FMasks; }

  // True when the file name (without folder) matches one of the masks: its
  // name ends in "." + mask (ASCII letter case ignored), or the mask is "*.*".
  static bool MatchesMasks(const std::string& name, TStringList& masks);

protected:
  void Execute() override;

private:
  void ScanStartFolder(const std::string& folder);
  void ListFolder(const std::string& folder);
  void ProcessFile(const std::string& path, std::int64_t size);
  void Flush(bool force);
  void FreePending();
  void HandOver();

  std::unique_ptr<TStringList> FMasks;
  IPtr<IMainPropertiesFileObjects> FFileObjectSettings;
  IPtr<INonModalWorkProgress> FProgress;
  // Objects found since the last batch; owns nothing while the scan runs.
  TOwnedObject<TSlideShowObjectList> FPending;
  std::int32_t FFileCount = 0;
  std::int64_t FTotalSize = 0;
  std::int64_t FLastBatchTick = 0;
  // Folders listed by this scan, by (device, inode): a symlinked folder
  // whose target was listed already is not listed again.
  std::set<std::pair<std::uint64_t, std::uint64_t>> FListedFolders;
  // Held by the main thread for the whole hand-over and while the events
  // are cleared; the destructor takes it once before freeing the objects.
  // Recursive, so a handler may stop the scan from inside its hand-over.
  std::recursive_mutex FHandOverLock;
};

// The comparison of batches and merges: the parent-folder object first, then
// folder objects, then files, each group by the sort mode. A strict weak
// ordering: objects without name, text or extension come first and compare
// equal among themselves.
//   0/1 by name ascending/descending, 2/3 by file date (folder objects stay
//   ascending in 3), 4/5 by EXIF date, 6/7 by extension; any other mode by
//   name for both.
int CompareForBrowser(TSlideShowObject* a, TSlideShowObject* b, std::uint8_t sortMode);
// By the objects' texts, letter case ignored.
int CompareFolderNames(TSlideShowObject* a, TSlideShowObject* b);
// By the extensions of the file names, then the names with extension
// (without folder), letter case ignored.
int CompareByExtension(TSlideShowObject* a, TSlideShowObject* b);

// Stopped scan threads still running at shut-down are waited for with a
// bound (like the thumbnail threads): call from the main thread before the
// libraries finalize.
void WaitForAbandonedBrowserThreads(std::chrono::milliseconds bound);
// How many stopped scan threads have not been freed yet.
std::size_t AbandonedBrowserThreadCount();
