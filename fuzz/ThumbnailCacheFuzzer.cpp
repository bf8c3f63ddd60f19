// libFuzzer target: the thumbnail cache's files as outside input.
//
// The first byte picks what the rest is:
// even: a thumbnail database ("Thumbs.bvthumbdb") in a browsed folder, read
//   through the cache manager as a scan reads it (the document reader over
//   the container). A batch of objects named like the database's objects (in
//   that folder only), plus some the database does not hold, gets the cached
//   thumbnails: never more thumbnails than the database holds, never a crash.
// odd: the cache folder's "Thumbs.ini" ("@B/", "@C/" and "@R/" in it stand
//   for the browsed folder, the cache folder and the private folder, so
//   inputs can name them). The manager answers a database for
//   the browsed folder only when it lies directly in the cache folder; a scan
//   reads through it, and leaving the folder writes the cache again: a file
//   outside the cache folder is never touched, the written ini reads back,
//   and the folder is mapped to a database in the cache folder afterwards.
//   The ini reader itself must read back what it writes.
//
// The files live in a private folder (under /dev/shm where there is one, so
// the writes stay quick).
//
// With BRISVUE_WRITE_SEEDS=<folder> the binary writes its seeds into that
// folder and exits (fuzz/seeds/ThumbnailCacheFuzzer/ holds them):
//   BRISVUE_WRITE_SEEDS=fuzz/seeds/ThumbnailCacheFuzzer build/fcache/fuzz/ThumbnailCacheFuzzer

#include "fuzz/FuzzFault.h"
#include "fuzz/SlideshowFuzzSetUp.h"

#include "browser/scan/ThumbnailCacheManager.h"
#include "framework/FrameworkUnits.h"
#include "framework/IniFile.h"
#include "framework/vcl/ClassRegistry.h"
#include "framework/vcl/WholeFile.h"
#include "pictures/PicturesUnits.h"
#include "platform/MainThread.h"
#include "slideshow/PicSlideShowObject.h"
#include "slideshow/SlideShow.h"
#include "slideshow/SlideShowObjectList.h"
#include "slideshow/SlideShowThumbnailInfo.h"
#include "slideshow/SlideshowUnits.h"

#include <QGuiApplication>
#include <QImage>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr const char* kTarget = "ThumbnailCacheFuzzer";

void Check(bool ok, const char* what) {
  if (!ok) FuzzFault(kTarget, what);
}

std::string Root;      // the private folder, with "/"
std::string Browsed;   // the browsed folder
std::string Cache;     // the cache folder
std::string Outside;   // a file outside both that must never change
std::string GoodDatabase;  // a database in the cache folder the ini may name
std::uint64_t Generation = 0;

const char* const kOutsideBytes = "nicht anfassen";

void WriteBytes(const std::string& path, const std::uint8_t* data, std::size_t size) {
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), std::streamsize(size));
}

std::string ReadBytes(const std::string& path) {
  try {
    return ReadWholeFile(path);
  } catch (...) {
    return {};
  }
}

std::string NameOf(TSlideShowObject* obj) {
  IPtr<IFilename> named = Query<IFilename>(static_cast<ISlideShowObject*>(obj));
  return named ? named->GetFileName() : std::string();
}

bool HasThumbnail(TSlideShowObject* obj) {
  IPtr<IThumbnail> thumbnail = Query<IThumbnail>(static_cast<ISlideShowObject*>(obj));
  return thumbnail && thumbnail->HasThumbnail();
}

TOwnedObject<TSlideShowObjectList> Batch(const std::vector<std::string>& names) {
  TOwnedObject<TSlideShowObjectList> list(NewObject<TSlideShowObjectList>(nullptr, true));
  for (const std::string& name : names) {
    auto* obj = NewObject<TExtPicSlideShowObject>();
    obj->SetFileName(name);
    list->Add(obj);
  }
  return list;
}

// A show of the browsed folder, as the browser leaves it; with thumbnails
// made from the pictures for the databases of the seeds.
TOwnedObject<TSlideShow> BrowsedShow(bool withThumbnails = false) {
  TOwnedObject<TSlideShow> show(NewObject<TSlideShow>());
  for (const char* name : {"a.png", "b.png"}) {
    auto* obj = NewObject<TExtPicSlideShowObject>();
    show->Objects()->Add(obj);
    obj->SetFileName(Browsed + name);
    if (withThumbnails) {
      TSlideShowThumbnailInfo info(obj);
      Check(obj->MakeThumbnail(&info), "a picture of the browsed folder makes no thumbnail");
    }
  }
  return show;
}

void ReadDatabase(TThumbnailCacheManager& manager, const std::uint8_t* data, std::size_t size) {
  TThumbnailCacheSettings settings;
  settings.StorePerFolder = true;
  settings.CacheFolder = Cache;
  manager.SetSettings(settings);
  const std::string database = Browsed + "Thumbs.bvthumbdb";
  WriteBytes(database, data, size);

  // What the database holds for this folder, read the plain way.
  std::vector<std::string> names;
  int thumbnails = 0;
  {
    TOwnedObject<TSlideShow> show(NewObject<TSlideShow>());
    show->LoadFromFile(database);
    TSlideShowObjectList* objects = show->Objects();
    for (int i = 0; i < objects->GetCount() && names.size() < 64; ++i) {
      const std::string name = NameOf(objects->Items(i));
      if (name.rfind(Browsed, 0) == 0 && name.find('/', Browsed.size()) == std::string::npos) names.push_back(name);
      thumbnails += HasThumbnail(objects->Items(i)) ? 1 : 0;
    }
  }
  names.push_back(Browsed + "a.png");
  names.push_back(Browsed + "not-cached.png");
  if (!names.empty()) names.push_back(names.front());

  manager.Clear(++Generation);
  TOwnedObject<TSlideShowObjectList> batch = Batch(names);
  manager.ApplyCachedThumbnails(batch.get(), Generation);
  int given = 0;
  for (int i = 0; i < batch->GetCount(); ++i) given += HasThumbnail(batch->Items(i)) ? 1 : 0;
  Check(given <= thumbnails, "more thumbnails given than the database holds");
  // A second batch of the same scan reads nothing again and takes nothing twice.
  TOwnedObject<TSlideShowObjectList> again = Batch(names);
  manager.ApplyCachedThumbnails(again.get(), Generation);
  for (int i = 0; i < again->GetCount(); ++i) given += HasThumbnail(again->Items(i)) ? 1 : 0;
  Check(given <= thumbnails, "a cached thumbnail was used twice");
  Check(manager.DatabaseCount() <= 1, "one folder read into more than one database");
}

std::string ExpandPlaceholders(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '@' && i + 2 < text.size() && text[i + 2] == '/') {
      const char which = text[i + 1];
      const std::string* folder = which == 'B' ? &Browsed : which == 'C' ? &Cache : which == 'R' ? &Root : nullptr;
      if (folder != nullptr) {
        out += *folder;
        i += 2;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

void ReadIni(TThumbnailCacheManager& manager, const std::uint8_t* data, std::size_t size) {
  const std::string text = ExpandPlaceholders(std::string(reinterpret_cast<const char*>(data), size));
  {
    TIniFile ini;
    ini.LoadFromText(text);
    const std::string written = ini.SaveToText();
    TIniFile again;
    again.LoadFromText(written);
    Check(again.SaveToText() == written, "the ini does not read back what it wrote");
  }

  TThumbnailCacheSettings settings;
  settings.StorePerFolder = false;
  settings.CacheFolder = Cache;
  manager.SetSettings(settings);
  const std::string iniName = Cache + "Thumbs.ini";
  WriteBytes(iniName, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());

  const std::string named = manager.GetCacheFileName(Browsed);
  Check(named.empty() || (named.rfind(Cache, 0) == 0 && named.find('/', Cache.size()) == std::string::npos),
        "the ini named a database outside the cache folder");

  manager.Clear(++Generation);
  TOwnedObject<TSlideShowObjectList> batch = Batch({Browsed + "a.png", Browsed + "b.png"});
  manager.ApplyCachedThumbnails(batch.get(), Generation);
  TOwnedObject<TSlideShow> show = BrowsedShow();
  manager.SaveCachedThumbnails(show.get());

  Check(ReadBytes(Outside) == kOutsideBytes, "a file outside the cache folder changed");
  const std::string after = manager.GetCacheFileName(Browsed);
  Check(!after.empty(), "leaving the folder recorded no database");
  Check(std::filesystem::is_regular_file(after), "the recorded database was not written");
  {
    TIniFile ini;
    ini.LoadFromFile(iniName);
    Check(ini.ReadString(Browsed, "File") == after, "the written ini does not read back");
  }
  // Keep the cache folder small: only the fixed database stays.
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(Cache, ignored))
    if (entry.path().string() != GoodDatabase) std::filesystem::remove_all(entry.path(), ignored);
}

// The fixed database of the cache folder and the seeds.
std::string MakeGoodDatabase(const std::string& path) {
  TOwnedObject<TSlideShow> show = BrowsedShow(true);
  Check(show->SaveSlideShowToFile(path), "the fixed database does not write");
  return ReadBytes(path);
}

void WriteSeed(const std::string& folder, const std::string& name, std::uint8_t selector, const std::string& bytes) {
  std::ofstream out(folder + "/" + name, std::ios::binary);
  out.put(char(selector));
  out << bytes;
}

void WriteSeeds(const std::string& folder) {
  std::filesystem::create_directories(folder);
  WriteSeed(folder, "database.bvthumbdb", 0, MakeGoodDatabase(Root + "seed.bvthumbdb"));
  TIniFile ini;
  ini.WriteString("@B/", "File", "@C/Thumbs1.bvthumbdb");
  ini.WriteString("/andere/\n]Ordner\\/", "File", "@C/Thumbs2.bvthumbdb");
  WriteSeed(folder, "thumbs.ini", 1, ini.SaveToText());
  TIniFile hostile;
  hostile.WriteString("@B/", "File", "@R/outside.bvthumbdb");
  hostile.WriteString("@B/sub/", "File", "@C/../outside.bvthumbdb");
  WriteSeed(folder, "hostile.ini", 1, hostile.SaveToText());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SetUpSlideshowForFuzzing("ThumbnailCacheFuzzer");
  if (GetClass("TExtPicSlideShowObject") == nullptr) RegisterPicSlideShowObjectClasses();

  // One fixed folder, so that the names in the seed databases name the
  // browsed folder; a second process at the same time takes its own.
  const std::filesystem::path base =
      std::filesystem::is_directory("/dev/shm") ? std::filesystem::path("/dev/shm") : std::filesystem::temp_directory_path();
  Root = (base / "brisvue-cachefuzz").string() + "/";
  std::filesystem::create_directories(Root);
  const int lock = ::open((Root + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (lock < 0 || ::flock(lock, LOCK_EX | LOCK_NB) != 0)
    Root = (base / ("brisvue-cachefuzz-" + std::to_string(::getpid()))).string() + "/";
  Browsed = Root + "Bilder/";
  Cache = Root + "cache/";
  Outside = Root + "outside.bvthumbdb";
  GoodDatabase = Cache + "Thumbs1.bvthumbdb";
  std::filesystem::create_directories(Browsed);
  std::filesystem::create_directories(Cache);
  std::ofstream(Outside, std::ios::binary) << kOutsideBytes;
  for (const char* picture : {"a.png", "b.png"}) {
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    Check(image.save(QString::fromStdString(Browsed + picture), "PNG"), "a picture does not write");
  }
  MakeGoodDatabase(GoodDatabase);
  static std::string removeAtExit;
  removeAtExit = Root;
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(removeAtExit, ignored);
  });
  if (const char* folder = std::getenv("BRISVUE_WRITE_SEEDS")) {
    WriteSeeds(folder);
    std::exit(0);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  TThumbnailCacheManager manager;
  if ((data[0] & 1) == 0)
    ReadDatabase(manager, data + 1, size - 1);
  else
    ReadIni(manager, data + 1, size - 1);
  return 0;
}
