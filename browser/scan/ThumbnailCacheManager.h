#pragma once
// The browser's thumbnails on disk.
//
// When the browser leaves a folder (or closes) the thumbnails of the
// slideshow it showed are written as one thumbnail database per folder: an
// ordinary slideshow document of copies of the folder's objects, each with
// its thumbnail. The next scan of the folder reads the database and hands
// the thumbnails to the new objects, so they show without being made again,
// together with the keywords and texts the user typed for the files (the
// copies are the only place where these outlive the scan).
//
// A database lies in its folder ("Thumbs.bvthumbdb") or, by default, in one
// cache folder under a random name ("Thumbs<N>.bvthumbdb"); there the cache
// folder's "Thumbs.ini" maps each folder (a section named by its path with a
// trailing "/") to its database (key "File").
//
// Threads: Clear and ApplyCachedThumbnails run in the scan thread, the rest
// in the main thread. Every operation holds the manager's lock for its whole
// length and calls nobody who could wait for the other thread. Each scan has
// a generation; the calls of a stopped scan (an older generation) do
// nothing, so they neither free nor consume what the current scan reads.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

class TSlideShow;
class TSlideShowObjectList;

struct TThumbnailCacheSettings {
  bool CachingActive = true;
  bool StorePerFolder = false;
  std::string CacheFolder;
};

// The registered TThumbnailCachingProperties as settings (main thread); the
// defaults when none are registered.
TThumbnailCacheSettings CurrentThumbnailCacheSettings();

class TThumbnailCacheManager {
public:
  TThumbnailCacheManager();
  ~TThumbnailCacheManager();
  TThumbnailCacheManager(const TThumbnailCacheManager&) = delete;
  TThumbnailCacheManager& operator=(const TThumbnailCacheManager&) = delete;

  // Main thread, before a scan starts or a save.
  void SetSettings(const TThumbnailCacheSettings& settings);
  TThumbnailCacheSettings GetSettings() const;

  // Scan thread: starts the scan's generation and frees the databases read
  // before. Generations grow; a call with an older generation than the
  // current one does nothing.
  void Clear(std::uint64_t generation);
  // Scan thread: gives the objects of a fresh batch their cached thumbnails,
  // keywords and texts, each cached copy used at most once. Nothing unless generation is the
  // current one.
  void ApplyCachedThumbnails(TSlideShowObjectList* list, std::uint64_t generation);

  // Main thread. Writes one database for each folder that the show's objects
  // lie in; nothing while caching is off or before the first lookup.
  void SaveCachedThumbnails(TSlideShow* show);
  // Main thread. Deletes the cache folder's databases and its "Thumbs.ini";
  // databases in the browsed folders stay.
  void DeleteCache();
  // The database recorded for folder in the cache folder's "Thumbs.ini";
  // empty when there is none or when the recorded name is not a database
  // directly in the cache folder.
  std::string GetCacheFileName(const std::string& folder);
  // Records the database of folder in "Thumbs.ini" (nothing for an empty
  // folder; a failed write leaves the old ini as it was).
  void SetCacheFileName(const std::string& folder, const std::string& fileName);
  // folder/ + prefix + a decimal number 0..999998 + extension naming no
  // existing file. Raises EInOutError when no free name was drawn in a
  // bounded number of attempts.
  std::string MakeUniqueFileName(const std::string& folder, const std::string& prefix, const std::string& extension);

  // True for the files the manager writes (databases, "Thumbs.ini" and the
  // safe writer's temporary names): the folder watch ignores them.
  static bool IsCacheFileName(const std::string& path);

  // The folder (with trailing "/") of the object looked up last; empty until
  // the first lookup.
  std::string GetCurrentFolder() const;
  // How many databases the current scan holds (for tests and diagnostics).
  int DatabaseCount() const;

private:
  struct TDatabase;
  // The database of folder, read on its first use in this generation; nil
  // when reading it failed this time (it stays registered with what was
  // read). Lock held.
  TDatabase* GetDatabase(const std::string& folder);
  // Writes one folder's collection and empties it. Lock held.
  void WriteCollection(TSlideShow* collection, const std::string& folder);
  // A scan stopped before it reached every file of the folder (a refresh or
  // a folder change while it ran) leaves copies unused whose files are still
  // there: they go into the collection too, so that what was typed for those
  // files is not lost. Copies of files that are gone drop out. Lock held.
  void KeepUnusedCopies(TSlideShow* collection, const std::string& folder);
  std::string LockedGetCacheFileName(const std::string& folder);
  bool LockedSetCacheFileName(const std::string& folder, const std::string& fileName);
  std::string MakeUniqueFileNameLocked(const std::string& folder, const std::string& prefix,
                                       const std::string& extension);
  std::string CacheFolderPath() const;  // with trailing "/", empty when none is set
  std::string IniFileName() const;

  mutable std::mutex FLock;
  TThumbnailCacheSettings FSettings;
  std::uint64_t FGeneration = 0;
  std::string CurrentFolder;
  // folder (exact, with trailing "/") -> its database in this generation
  std::map<std::string, std::unique_ptr<TDatabase>> Databases;
};

TThumbnailCacheManager* GetThumbnailCacheManager();     // nil until made
TThumbnailCacheManager* CreateThumbnailCacheManager();  // makes it when none exists; answers it
// Queues RegisterThumbnailCachingProperties in the after-initialization list.
void InitializeThumbnailCacheManager();
// Frees the manager.
void FinalizeThumbnailCacheManager();
