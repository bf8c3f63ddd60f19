/*
 * Tests the scan a TBrowserThread makes of a folder: which files and folders become objects, how
 * they are sorted and batched, and what becomes of them when the scan is stopped. A typical test
 * fills a TScanFolder, connects a TScanRecord with Record, lets Run start the thread and wait for
 * its end, and then compares the recorded keys with the expected ones. Batches depend on the clock
 * as well as on the number of objects, so the fixture replaces the clock: it stands still unless a
 * test asks for the advancing one. A batch does not own its objects, so the record's list takes
 * them over, and a count of living instances shows whether any stayed behind. The comparison and
 * mask functions are also tested directly, without a thread.
 */
#include "browser/scan/BrowserThread.h"

#include "browser/scan/ThumbnailCacheManager.h"

#include "browser/ScanFixtures.h"
#include "framework/FileNameInt.h"
#include "framework/InterfaceFactoryTools.h"
#include "framework/InterfaceImp.h"
#include "framework/Plugins.h"
#include "framework/ProgramPropertiesUnit.h"
#include "framework/Properties.h"
#include "framework/StringListImp.h"
#include "framework/WorkProgressInt.h"
#include "platform/Clock.h"
#include "platform/MainThread.h"
#include "slideshow/BaseBitmapSlideShowObject.h"
#include "slideshow/FileKinds.h"
#include "slideshow/FileObjectSettingsCopy.h"
#include "slideshow/FolderSlideShowObject.h"
#include "slideshow/MainPropertiesInt.h"
#include "slideshow/PicSlideShowObject.h"
#include "slideshow/SlideShow.h"
#include "slideshow/SlideShowObjectList.h"
#include "slideshow/SlideShowThumbnailInfo.h"
#include "views/settings/MainPropertiesUnit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Atomic because objects are made during a scan on another thread and freed by the tests on this
// one. The tests compare it with a value taken beforehand and do not expect it to start at zero.
std::atomic<int> LiveScanObjects{0};

// Returns the list by unique_ptr because SetMasks and CreateExtensionList both pass the ownership
// of a list on.
std::unique_ptr<TStringList> ListOf(std::initializer_list<const char*> items) {
  auto list = std::make_unique<TStringList>();
  for (const char* item : items) list->Add(item);
  return list;
}

}  // namespace

// A file object that counts its living instances, so a test sees which
// objects were freed; opens the made-up extension "bvscan". Stands in for
// the metadata with an EXIF date of its own.
class TScanCountedObject : public TSlideShowObject, public IFilename {
  BV_CLASS(TScanCountedObject, TSlideShowObject)
  BV_INTERFACES(TSlideShowObject, IFilename)
public:
  TScanCountedObject() { ++LiveScanObjects; }
  ~TScanCountedObject() override { --LiveScanObjects; }

  static std::unique_ptr<TStringList> CreateExtensionList() { return ListOf({"bvscan"}); }

  std::string GetFileName() override { return FileName; }
  void SetFileName(const std::string& name) override { FileName = name; }
  IPtr<IStringList> GetFileNames() override { return GetStoredFileNames(); }
  // Replaces the name only when the whole of it equals oldName; another name stays as it is, and a
  // part of a path is not replaced.
  void ReplaceFileName(const std::string& oldName, const std::string& newName) override {
    if (FileName == oldName) FileName = newName;
  }
  // Makes a new list at each call, so a caller may change it without touching the object. An
  // object without a name gives an empty list, not a list with one empty entry.
  IPtr<IStringList> GetStoredFileNames() override {
    IPtr<IStringList> list(NewObject<TInterfacedStringList>());
    if (!FileName.empty()) list->Add(FileName);
    return list;
  }
  std::string GetSortFileName() override { return FileName; }
  void SetStoredFileName(const std::string& name) override { FileName = name; }
  bool IsDocumentFile() override { return true; }

  // Answers for the one pair "Exif" and "DateTime"; any other question gets an empty text.
  // ExifDate is empty until a test sets it, which is how c.gif in the sort fixture comes to have
  // no date.
  std::string GetValue(const std::string& listName, const std::string& tagName) override {
    return listName == "Exif" && tagName == "DateTime" ? ExifDate : std::string();
  }
  // Reads nothing: the test files hold a few bytes without metadata, and ExifDate has to keep what
  // the test put there.
  void LoadMetaData(bool) override {}

  std::string FileName;
  std::string ExifDate;
};

// A second class for pictures, registered after the picture objects: made
// only when the main settings prefer it.
class TScanPreferredObject : public TScanCountedObject {
  BV_CLASS(TScanPreferredObject, TScanCountedObject)
public:
  TScanPreferredObject() = default;
  // Hides the base class's static function of the same name, so this class offers "jpg" and not
  // "bvscan". Its instances still go into LiveScanObjects through the base constructor.
  static std::unique_ptr<TStringList> CreateExtensionList() { return ListOf({"jpg"}); }
};

// Stands in for the browser's main settings in the program-wide list.
class TScanMainProperties : public TProperties, public IMainPropertiesFileObjects {
  BV_CLASS(TScanMainProperties, TProperties)
  BV_INTERFACES(TProperties, IMainPropertiesFileObjects)
public:
  TScanMainProperties() = default;
  const TClass* GetPictureObjectClass() override { return PictureClass; }
  const TClass* GetSoundObjectClass() override { return nullptr; }
  const TClass* GetVideoObjectClass() override { return nullptr; }
  std::string GetPicturePresetFileName() override { return PicturePreset; }
  // Not empty, unlike the video preset, so that comparing the copied settings with the live ones
  // shows that a text was really carried over.
  std::string GetSoundPresetFileName() override { return "sound.preset"; }
  std::string GetVideoPresetFileName() override { return {}; }
  // Null stands for no preference, which is also what the settings test sets to check that a copy
  // made earlier keeps its own value.
  const TClass* PictureClass = nullptr;
  std::string PicturePreset;
};

// Counts the busy indicator's calls.
class TScanWorkProgress : public TInterfaceImp, public INonModalWorkProgress {
  BV_CLASS(TScanWorkProgress, TInterfaceImp)
  BV_INTERFACES(TInterfaceImp, INonModalWorkProgress)
public:
  TScanWorkProgress() = default;
  void StartWorking() override { ++Started; }
  void PulseWorking() override { ++Pulses; }
  void StopWorking() override { ++Stopped; }
  // Atomic, so the calls may come from the scan's thread while the test reads the counts from its
  // own.
  std::atomic<int> Started{0}, Pulses{0}, Stopped{0};
};

namespace {

// Kept outside AdvancingTicks because that function takes no argument. UseAdvancingClock sets it
// back to 0, so the first reading in each such test is 100 and the batches do not depend on the
// tests run before.
std::atomic<std::int64_t> AdvancingNow{0};
// A clock that moves 100 ms each time it is read: a batch is due as soon as
// 50 objects are pending.
std::int64_t AdvancingTicks() { return AdvancingNow += 100; }

// One object as the tests name it: "..:" + folder for the parent-folder
// object, "dir:" + folder for a folder object, else the file name.
std::string KeyOf(TSlideShowObject* obj) {
  // The parent-folder class is asked for before the folder class: should the one derive from the
  // other, the second cast would take both and the "..:" keys would never appear. SortedNames
  // keeps the same order.
  if (auto* root = dynamic_cast<TRootFolderSlideShowObject*>(obj)) return "..:" + root->FolderPath;
  if (auto* folder = dynamic_cast<TFolderSlideShowObject*>(obj)) return "dir:" + folder->FolderPath;
  if (IPtr<IFilename> file = Query<IFilename>(obj)) return file->GetFileName();
  return "?";
}

// What a scan delivered. The recorder takes every object into Kept.
struct TScanRecord {
  // The keys of each hand-over in the order of arrival; an empty batch leaves an empty entry,
  // which the batch test counts on.
  std::vector<std::vector<std::string>> Batches;
  // The running file count and byte total, one entry for each OnTotals call, so entry i belongs to
  // batch i as long as the two calls come in pairs.
  std::vector<std::pair<std::int32_t, std::int64_t>> Totals;
  std::vector<std::string> Folders;  // the folder text of each batch
  // Goes up with each OnTotals and down with each OnBatch, so 0 after the scan means there were as
  // many totals as batches.
  int TotalsWithoutBatch = 0;
  // This list owns what is added to it: the objects live as long as the record and are freed with
  // it, which the tests that count living objects rely on.
  TOwnedObject<TSlideShowObjectList> Kept{NewObject<TSlideShowObjectList>()};
  // Called inside the hand-over after the batch was recorded.
  std::function<void(TBrowserThread*, int batchIndex)> AfterBatch;

  // Joins the batches in the order of delivery without sorting again. Each batch is sorted in
  // itself only, so tests that may get several batches, or do not care about the order, compare
  // through Sorted.
  std::vector<std::string> All() const {
    std::vector<std::string> all;
    for (const auto& batch : Batches) all.insert(all.end(), batch.begin(), batch.end());
    return all;
  }
  std::vector<int> Sizes() const {
    std::vector<int> sizes;
    for (const auto& batch : Batches) sizes.push_back(static_cast<int>(batch.size()));
    return sizes;
  }
};

// Both handlers keep a reference to the record, so it has to live until the thread has ended. Run
// waits for that end, which is why a test may declare the record after the thread.
void Record(TBrowserThread& thread, TScanRecord& record) {
  thread.OnTotals = [&record](TBrowserThread*, std::int32_t count, std::int64_t size) {
    record.Totals.emplace_back(count, size);
    ++record.TotalsWithoutBatch;
  };
  thread.OnBatch = [&record](TBrowserThread* sender, const std::string& folder, TSlideShowObjectList* batch) {
    // The record has no lock; it is enough that the hand-over runs on the main thread, the same
    // one that reads the record afterwards.
    EXPECT_TRUE(IsMainThread());
    // The receiver has to take the objects: a batch that does not own them would let them leak if
    // the handler did nothing.
    EXPECT_FALSE(batch->GetOwnsObjects());
    --record.TotalsWithoutBatch;
    record.Folders.push_back(folder);
    std::vector<std::string> keys;
    for (int i = 0; i < batch->GetCount(); ++i) {
      keys.push_back(KeyOf(batch->Items(i)));
      record.Kept->Add(batch->Items(i));
    }
    record.Batches.push_back(std::move(keys));
    // Called last, so a callback that terminates the thread or deletes the files finds the batch
    // fully recorded. The index counts from 0: the first batch gives 1 - 1 = 0.
    if (record.AfterBatch) record.AfterBatch(sender, static_cast<int>(record.Batches.size()) - 1);
  };
}

// Takes the list by value and returns the sorted copy, so the recorded order stays available to
// the caller. Used where the order in which the file system lists names must not matter.
std::vector<std::string> Sorted(std::vector<std::string> list) {
  std::sort(list.begin(), list.end());
  return list;
}

// Gives each test the two test classes in the plugin registry, an extension table that knows them,
// and a clock that stands still.
class BrowserThreadTest : public ::testing::Test {
protected:
  void SetUp() override {
    PluginRegistry->RegisterPlugin(ClassOf<TScanCountedObject>());
    PluginRegistry->RegisterPlugin(ClassOf<TScanPreferredObject>());
    // After both registrations, so that the table is built from a registry that holds the two
    // classes; built earlier, a ".bvscan" file would find no class to open it.
    BuildExtensionClassTable();
    // With the time standing still the half second never passes, so a scan delivers everything in
    // the one batch at its end. Tests that want several batches call UseAdvancingClock.
    SetTestClock(0);
  }
  void TearDown() override {
    ClearTestClock();
    PluginRegistry->UnregisterPlugin(ClassOf<TScanPreferredObject>());
    PluginRegistry->UnregisterPlugin(ClassOf<TScanCountedObject>());
    // The table is built again after the classes are gone; otherwise it could still lead later
    // tests to classes that are no longer registered.
    BuildExtensionClassTable();
  }
  // To be called before the thread starts. It takes the place of the still clock from SetUp, and
  // TearDown removes it with ClearTestClock.
  static void UseAdvancingClock() {
    AdvancingNow = 0;
    SetTickSource(&AdvancingTicks);
  }
  // Starts the thread and waits (draining the main-thread queue, so its
  // hand-overs run).
  static void Run(TBrowserThread& thread) {
    thread.Start();
    thread.WaitFor();
    // Checked after each run, so a scan that broke off with an error is not mistaken for one that
    // found few files.
    EXPECT_EQ(thread.FatalError(), "");
  }
};

// --- comparisons ---

struct TSortFixture {
  // Real files, because the modification times that modes 2 and 3 sort by are set on the disk and
  // not in the objects.
  TScanFolder Folder;
  // Refers to the objects without owning them; Owned frees them. The order of adding is fixed and
  // the tests use its indexes: 0 to 3 the files, 4 alpha, 5 Zeta, 6 the parent folder.
  TOwnedObject<TSlideShowObjectList> Objects{NewObject<TSlideShowObjectList>(nullptr, false)};
  std::vector<TOwnedObject<TSlideShowObject>> Owned;

  TSortFixture() {
    struct TFile {
      const char* Name;
      std::int64_t Modified;
      const char* Exif;
    };
    // The values are chosen for their ties and gaps: a.jpg and a.png share the bare name, a.png
    // and c.gif share the time 2000, and c.gif has no EXIF date.
    const TFile files[] = {
        {"a.jpg", 3000, "2020:01:01 10:00:00"},
        {"a.png", 2000, "2021:01:01 10:00:00"},
        {"b.png", 1000, "2019:01:01 10:00:00"},
        {"c.gif", 2000, ""},
    };
    for (const TFile& file : files) {
      Folder.WriteFile(file.Name, "x");
      Folder.SetModified(file.Name, file.Modified);
      auto* obj = NewObject<TScanCountedObject>();
      obj->FileName = Folder / file.Name;
      obj->ExifDate = file.Exif;
      Add(obj);
    }
    // The case differs on purpose: compared by bytes, "Zeta" would come before "alpha", since 'Z'
    // is 0x5A and 'a' is 0x61.
    for (const char* name : {"alpha", "Zeta"}) {
      auto* folder = NewObject<TFolderSlideShowObject>();
      // The "/" operator binds before the "+", so the closing slash is put after the joined path.
      // The folders themselves are not created; the path is enough for sorting.
      folder->FolderPath = Folder / name + "/";
      Add(folder);
    }
    auto* parent = NewObject<TRootFolderSlideShowObject>();
    parent->FolderPath = "/tmp/";
    parent->FolderCaption = "..";
    Add(parent);
  }
  void Add(TSlideShowObject* obj) {
    Owned.emplace_back(obj);
    Objects->Add(obj);
  }
  // Shuffles a copy of the order and sorts it in a list of its own that owns nothing, so the
  // fixture's indexes stay valid however often this is called. The seed makes a failing order
  // repeatable.
  std::vector<std::string> SortedNames(std::uint8_t mode, unsigned seed) {
    std::vector<TSlideShowObject*> order;
    for (int i = 0; i < Objects->GetCount(); ++i) order.push_back(Objects->Items(i));
    std::mt19937 random(seed);
    std::shuffle(order.begin(), order.end(), random);
    TOwnedObject<TSlideShowObjectList> list(NewObject<TSlideShowObjectList>(nullptr, false));
    for (TSlideShowObject* obj : order) list->Add(obj);
    list->Sort([mode](TSlideShowObject* a, TSlideShowObject* b) { return CompareForBrowser(a, b, mode); });
    std::vector<std::string> names;
    for (int i = 0; i < list->GetCount(); ++i) {
      TSlideShowObject* obj = list->Items(i);
      if (dynamic_cast<TRootFolderSlideShowObject*>(obj)) names.push_back("..");
      else if (auto* folder = dynamic_cast<TFolderSlideShowObject*>(obj)) names.push_back(folder->GetDisplayName() + "/");
      else names.push_back(std::filesystem::path(KeyOf(obj)).filename().string());
    }
    return names;
  }
};

TEST_F(BrowserThreadTest, EachSortModeOrdersParentFoldersAndFilesWhateverTheInputOrder) {
  TSortFixture fixture;
  using V = std::vector<std::string>;
  // Odd modes are mostly the even ones reversed, but the parent folder stays first and folders
  // stay before files. Mode 2 shows the tie rule: a.jpg with 3000, then a.png and c.gif with 2000
  // each by name, then b.png with 1000.
  const struct {
    std::uint8_t Mode;
    V Expected;
  } cases[] = {
      // By name; equal bare names by the whole name.
      {0, {"..", "alpha/", "Zeta/", "a.jpg", "a.png", "b.png", "c.gif"}},
      {1, {"..", "Zeta/", "alpha/", "c.gif", "b.png", "a.png", "a.jpg"}},
      // Newest file first, equal times by name; folder objects have no date
      // and keep their names' order, also when the files are reversed.
      {2, {"..", "alpha/", "Zeta/", "a.jpg", "a.png", "c.gif", "b.png"}},
      {3, {"..", "alpha/", "Zeta/", "b.png", "c.gif", "a.png", "a.jpg"}},
      // Oldest EXIF date first, none before all.
      {4, {"..", "alpha/", "Zeta/", "c.gif", "b.png", "a.jpg", "a.png"}},
      {5, {"..", "Zeta/", "alpha/", "a.png", "a.jpg", "b.png", "c.gif"}},
      // By extension, then the name with extension.
      {6, {"..", "alpha/", "Zeta/", "c.gif", "a.jpg", "a.png", "b.png"}},
      {7, {"..", "Zeta/", "alpha/", "b.png", "a.png", "a.jpg", "c.gif"}},
      // Unknown modes sort by name.
      {8, {"..", "alpha/", "Zeta/", "a.jpg", "a.png", "b.png", "c.gif"}},
      {255, {"..", "alpha/", "Zeta/", "a.jpg", "a.png", "b.png", "c.gif"}},
  };
  for (const auto& c : cases) {
    // Several input orders for each mode, because a comparison that left a tie open could give the
    // right result by chance when the input already had that order.
    for (unsigned seed = 0; seed < 12; ++seed) {
      SCOPED_TRACE("mode " + std::to_string(c.Mode) + " shuffle " + std::to_string(seed));
      EXPECT_EQ(fixture.SortedNames(c.Mode, seed), c.Expected);
    }
  }
}

// Sorting needs a comparison that does not contradict itself. The test goes through all pairs and
// triples of the fixture's objects, with some added that lack a name, a text or an extension,
// since missing parts are where such contradictions easily arise.
TEST_F(BrowserThreadTest, ComparisonsAreStrictWeakOrderings) {
  TSortFixture fixture;
  // Objects without name, text or extension.
  auto* bare = NewObject<TScanCountedObject>();
  auto* bare2 = NewObject<TScanCountedObject>();
  fixture.Add(bare);
  fixture.Add(bare2);
  auto* dotless = NewObject<TScanCountedObject>();
  dotless->FileName = fixture.Folder / "noext";
  fixture.Add(dotless);
  auto* parent2 = NewObject<TRootFolderSlideShowObject>();
  fixture.Add(parent2);

  TSlideShowObjectList* list = fixture.Objects.get();
  // Seven objects from the fixture and four added here make 11, so 11 x 11 x 11 = 1331 triples are
  // looked at in each mode.
  const int n = list->GetCount();
  // 9 stands for the modes the comparison does not know.
  for (std::uint8_t mode : {0, 1, 2, 3, 4, 5, 6, 7, 9}) {
    for (int i = 0; i < n; ++i) {
      TSlideShowObject* a = list->Items(i);
      EXPECT_EQ(CompareForBrowser(a, a, mode), 0);
      for (int j = 0; j < n; ++j) {
        TSlideShowObject* b = list->Items(j);
        const int ab = CompareForBrowser(a, b, mode);
        // Only one direction is asked, "greater here means less there"; the other one is covered
        // when the loops reach the same pair with i and j exchanged.
        EXPECT_EQ(ab > 0, CompareForBrowser(b, a, mode) < 0) << int(mode) << ": " << i << " " << j;
        for (int k = 0; k < n; ++k) {
          TSlideShowObject* c = list->Items(k);
          const int bc = CompareForBrowser(b, c, mode);
          // If a comes before b and b before c, a must come before c.
          if (ab < 0 && bc < 0) {
            EXPECT_LT(CompareForBrowser(a, c, mode), 0) << int(mode) << ": " << i << " " << j << " " << k;
          }
          // Equality has to carry over as well: were a equal to b and b to c, but a not to c, the
          // sorted order would depend on the input.
          if (ab == 0 && bc == 0) {
            EXPECT_EQ(CompareForBrowser(a, c, mode), 0) << int(mode) << ": " << i << " " << j << " " << k;
          }
        }
      }
    }
  }

  // The group rules and the missing parts, directly.
  TSlideShowObject* parent = list->Items(6);
  // Index 6 is the parent folder because the fixture adds it last; a further object in the
  // fixture's constructor would move it, and this check would tell.
  ASSERT_TRUE(dynamic_cast<TRootFolderSlideShowObject*>(parent));
  EXPECT_EQ(CompareForBrowser(parent, parent2, 0), 0) << "two parent-folder objects are equal";
  EXPECT_LT(CompareForBrowser(parent, list->Items(4), 0), 0);
  EXPECT_LT(CompareForBrowser(list->Items(4), bare, 0), 0) << "a folder object before any file object";
  EXPECT_LT(CompareForBrowser(bare, list->Items(0), 0), 0) << "a file without a name first";
  // Mode 1 turns the order round within the files, so the empty name goes from the first place to
  // the last.
  EXPECT_GT(CompareForBrowser(bare, list->Items(0), 1), 0) << "and last when reversed";

  // Folder objects have a text, the file objects here none.
  TSlideShowObject* alpha = list->Items(4);
  TSlideShowObject* zeta = list->Items(5);
  // The two partial comparisons are expected to give exactly -1, 0 or 1, and something missing
  // comes before something present. For bare against alpha that gives -1 by folder text, as bare
  // has none, and 1 by extension, as alpha has no file name. That folders go before files is a
  // rule of CompareForBrowser and does not show here.
  const struct {
    TSlideShowObject* A;
    TSlideShowObject* B;
    int Folders;
    int Extension;
  } missing[] = {
      {bare, bare2, 0, 0},
      {bare, list->Items(0), 0, -1},
      {list->Items(0), bare, 0, 1},
      {dotless, list->Items(0), 0, -1},  // no extension before one
      {bare, alpha, -1, 1},  // a file name, even an empty one, after none
      {alpha, bare, 1, -1},
      {alpha, zeta, -1, 0},  // case ignored: "alpha" < "Zeta"
      {zeta, alpha, 1, 0},
  };
  for (const auto& m : missing) {
    EXPECT_EQ(CompareByExtension(m.A, m.B), m.Extension) << KeyOf(m.A) << " " << KeyOf(m.B);
    EXPECT_EQ(CompareFolderNames(m.A, m.B), m.Folders) << KeyOf(m.A) << " " << KeyOf(m.B);
  }
}

// --- masks ---

TEST_F(BrowserThreadTest, MaskMatchingIgnoresAsciiCaseAndNeedsTheDot) {
  // Masks are bare extensions compared with the part after the last dot, so "a.tar.jpg" matches
  // "jpg" and "a.jpg.txt" does not. "*.*" matches even a name without a dot. An empty list, or an
  // empty mask, matches nothing rather than everything.
  const struct {
    const char* Name;
    std::initializer_list<const char*> Masks;
    bool Expected;
  } cases[] = {
      {"a.jpg", {"jpg"}, true},      {"a.JPG", {"jpg"}, true},       {"a.jpg", {"JpG"}, true},
      {"a.jpeg", {"jpg"}, false},    {"ajpg", {"jpg"}, false},       {"a.tar.jpg", {"jpg"}, true},
      {"a.jpg.txt", {"jpg"}, false}, {"a.txt", {"png", "txt"}, true}, {"x", {"*.*"}, true},
      {"x.y", {"png", "*.*"}, true}, {"x.y", {}, false},              {"a.jpg", {""}, false},
  };
  for (const auto& c : cases) {
    TStringList masks;
    for (const char* mask : c.Masks) masks.Add(mask);
    EXPECT_EQ(TBrowserThread::MatchesMasks(c.Name, masks), c.Expected) << c.Name;
  }
}

TEST_F(BrowserThreadTest, OnlyFilesMatchingTheMasksAndOpenedByAClassBecomeObjects) {
  TScanFolder folder;
  for (const char* name : {"a.bvscan", "b.BVSCAN", "c.jpg", "d.txt", "e.bvscan.txt"})
    folder.WriteFile(name, name[0] == 'c' ? TinyJpeg() : std::string("x"));
  using V = std::vector<std::string>;
  // Default leaves the thread with the masks it has from the start, without a call of SetMasks,
  // which is not the same as passing an empty list. "e.bvscan.txt" is in none of the results,
  // since its extension is "txt".
  const struct {
    std::initializer_list<const char*> Masks;
    bool Default;
    V Expected;
  } cases[] = {
      {{}, true, {"a.bvscan", "b.BVSCAN", "c.jpg"}},  // "*.*": a text file has no object class
      {{"bvscan"}, false, {"a.bvscan", "b.BVSCAN"}},
      {{"jpg", "BvScan"}, false, {"a.bvscan", "b.BVSCAN", "c.jpg"}},
      {{"gif"}, false, {}},
  };
  for (const auto& c : cases) {
    TBrowserThread thread;
    thread.Folder = folder.Path();
    if (!c.Default) {
      auto masks = std::make_unique<TStringList>();
      for (const char* mask : c.Masks) masks->Add(mask);
      thread.SetMasks(std::move(masks));
    }
    TScanRecord record;
    Record(thread, record);
    Run(thread);
    V expected;
    for (const std::string& name : c.Expected) expected.push_back(folder / name);
    EXPECT_EQ(Sorted(record.All()), Sorted(expected));
    // The count is that of the objects made, not of the files in the folder: with the mask
    // "bvscan" it is 2, although the folder holds five files.
    EXPECT_EQ(thread.FileCount(), static_cast<std::int32_t>(expected.size()));
  }
}

// --- batches ---

TEST_F(BrowserThreadTest, BatchesNeedFiftyObjectsAndHalfASecondOrComeAtTheEnd) {
  // Both conditions have to hold before the end: with 49 files the time has passed but the number
  // is too small, and with 120 files under the still clock the number is reached but no time
  // passes. With 120 files and the advancing clock, two batches of 50 go out and the closing one
  // takes the other 20.
  const struct {
    int Files;
    bool Advancing;
    std::vector<int> Sizes;
  } cases[] = {
      {49, true, {49}},  // one forced batch
      {50, true, {50, 0}},  // the forced batch comes also when empty
      {120, true, {50, 50, 20}},
      {120, false, {120}},  // the clock stands still: no batch before the end
      {0, false, {0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.Files) + (c.Advancing ? " advancing" : " still"));
    if (c.Advancing) UseAdvancingClock();
    else SetTestClock(0);
    TScanFolder folder;
    // Each file holds five bytes, so the byte total must be five times the count at each step: for
    // 120 files under the advancing clock (50, 250), (100, 500) and (120, 600).
    folder.WriteFiles("", "f", ".bvscan", c.Files, "12345");
    TBrowserThread thread;
    thread.Folder = folder.Path();
    TScanRecord record;
    Record(thread, record);
    Run(thread);
    EXPECT_EQ(record.Sizes(), c.Sizes);
    EXPECT_EQ(record.TotalsWithoutBatch, 0) << "totals come with each batch";
    // Totals run with the batches; each batch is sorted by name.
    std::int32_t delivered = 0;
    for (std::size_t i = 0; i < record.Batches.size(); ++i) {
      delivered += static_cast<std::int32_t>(record.Batches[i].size());
      EXPECT_EQ(record.Totals[i], std::make_pair(delivered, std::int64_t{5} * delivered));
      // Holds within one batch only; a later batch may contain names that belong before those of
      // an earlier one.
      EXPECT_TRUE(std::is_sorted(record.Batches[i].begin(), record.Batches[i].end()));
      EXPECT_EQ(record.Folders[i], folder.Path());
    }
    EXPECT_EQ(delivered, c.Files);
    const std::vector<std::string> all = record.All();
    // A set drops duplicates, so equal sizes mean that no key came twice.
    EXPECT_EQ(std::set<std::string>(all.begin(), all.end()).size(), all.size()) << "no object twice";
  }
}

TEST_F(BrowserThreadTest, AFolderOfThousandsOfJpegsArrivesOnceWithItsTotals) {
  constexpr int Count = 2500;
  TScanFolder folder;
  folder.WriteFiles("", "Bild", ".jpg", Count, TinyJpeg());
  UseAdvancingClock();
  TBrowserThread thread;
  thread.Folder = folder.Path();
  TScanRecord record;
  Record(thread, record);
  Run(thread);
  const std::vector<std::string> all = record.All();
  ASSERT_EQ(all.size(), static_cast<std::size_t>(Count));
  EXPECT_EQ(std::set<std::string>(all.begin(), all.end()).size(), static_cast<std::size_t>(Count));
  EXPECT_EQ(thread.FileCount(), Count);
  // Multiplied in 64 bits, like the thread's own total, so the expected value cannot overflow.
  EXPECT_EQ(thread.TotalSize(), static_cast<std::int64_t>(Count) * static_cast<std::int64_t>(TinyJpeg().size()));
  EXPECT_EQ(record.Totals.back(), std::make_pair(std::int32_t{Count}, thread.TotalSize()));
  // Only a lower limit: the test is about completeness over several hand-overs, and the exact
  // sizes are checked by the test before.
  EXPECT_GE(record.Batches.size(), 2u);
}

// --- what is listed ---

TEST_F(BrowserThreadTest, ParentAndFolderObjectsFollowShowFoldersAndTheFolderKind) {
  TScanFolder folder;
  folder.WriteFile("sub/a.bvscan", "x");
  folder.WriteFile("top.bvscan", "x");
  folder.MakeFolder("other");
  folder.MakeFolder(".hidden");
  // The path ends in "/", so the first parent_path only removes the slash and the second one the
  // folder's own name. The slash is put back because the keys of folders end in one.
  const std::string parentOfFixture = std::filesystem::path(folder.Path()).parent_path().parent_path().string() + "/";
  using V = std::vector<std::string>;
  // Neither ".hidden" nor "sub/a.bvscan" is expected for the start folder: hidden folders are left
  // out, and a scan that is not recursive does not look into "sub". Seen from "sub/", the parent
  // is the fixture's folder.
  const struct {
    std::string Folder;
    bool ShowFolders;
    V Expected;
  } cases[] = {
      {folder.Path(), true,
       {"..:" + parentOfFixture, "dir:" + folder / "other/", "dir:" + folder / "sub/", folder / "top.bvscan"}},
      // Without the trailing "/" the same.
      {folder.Path().substr(0, folder.Path().size() - 1), true,
       {"..:" + parentOfFixture, "dir:" + folder / "other/", "dir:" + folder / "sub/", folder / "top.bvscan"}},
      {folder.Path(), false, {folder / "top.bvscan"}},
      {folder / "sub/", true, {"..:" + folder.Path(), folder / "sub/a.bvscan"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Folder);
    TBrowserThread thread;
    thread.Folder = c.Folder;
    thread.ShowFolders = c.ShowFolders;
    TScanRecord record;
    Record(thread, record);
    Run(thread);
    // The clock stands still, so there is one batch, and its order can be compared as it is: the
    // parent, the folders, the files.
    ASSERT_EQ(record.Batches.size(), 1u);
    EXPECT_EQ(record.Batches[0], c.Expected);
  }
  // The parent-folder object's text.
  TBrowserThread thread;
  thread.Folder = folder / "sub";
  thread.ShowFolders = true;
  TScanRecord record;
  Record(thread, record);
  Run(thread);
  // The parent-folder object sorts before everything else, so it is the first one kept.
  auto* parent = dynamic_cast<TRootFolderSlideShowObject*>(record.Kept->Items(0));
  ASSERT_NE(parent, nullptr);
  EXPECT_EQ(parent->GetText(), "..");
}

TEST_F(BrowserThreadTest, TheRootHasNoParentFolderObject) {
  TBrowserThread thread;
  thread.Folder = "/";
  thread.ShowFolders = true;
  // A mask that fits no file leaves only folder objects, so the result does not depend on which
  // files the machine has in its root.
  thread.SetMasks(ListOf({"no-such-extension-here"}));
  TScanRecord record;
  Record(thread, record);
  Run(thread);
  ASSERT_EQ(record.Batches.size(), 1u);
  EXPECT_FALSE(record.Batches[0].empty()) << "the root's folders";
  for (const std::string& key : record.Batches[0]) {
    // rfind with position 0 tests for a beginning. A parent-folder object would have a key
    // beginning with "..:" and fail here.
    EXPECT_EQ(key.rfind("dir:/", 0), 0u) << key;
    EXPECT_NE(key, "dir:/./");
  }
}

TEST_F(BrowserThreadTest, RecursiveScansGoDepthFirstWithoutFolderObjectsButWithTheParent) {
  TScanFolder folder;
  folder.WriteFile("a/1.bvscan", "x");
  folder.WriteFile("a/deep/2.bvscan", "x");
  folder.WriteFile("a/deep/deeper/3.bvscan", "x");
  folder.WriteFile("b/4.bvscan", "x");
  folder.WriteFile("5.bvscan", "x");
  folder.WriteFile(".dot/6.bvscan", "x");
  folder.WriteFile("a/.dot/7.bvscan", "x");
  folder.WriteFile(".8.bvscan", "x");  // a hidden file is listed
  TBrowserThread thread;
  thread.Folder = folder.Path();
  thread.Recursive = true;
  thread.ShowFolders = true;
  std::vector<std::string> listed;
  // The list needs no lock, as it is read only after Run has returned and the thread has ended.
  thread.OnListFolder = [&listed](const std::string& name) { listed.push_back(name); };
  TScanRecord record;
  Record(thread, record);
  Run(thread);
  const std::string parent = std::filesystem::path(folder.Path()).parent_path().parent_path().string() + "/";
  EXPECT_EQ(Sorted(record.All()),
            Sorted({"..:" + parent, folder / "a/1.bvscan", folder / "a/deep/2.bvscan", folder / "a/deep/deeper/3.bvscan",
                    folder / "b/4.bvscan", folder / "5.bvscan", folder / ".8.bvscan"}));
  // Depth first: a folder's sub-folders follow it before anything else.
  ASSERT_EQ(Sorted(listed), Sorted({folder.Path(), folder / "a/", folder / "a/deep/", folder / "a/deep/deeper/",
                                    folder / "b/"}));
  // A name that is not in the list would give the list's size as its position; the ASSERT before
  // this has made sure that all names asked for are there.
  const auto at = [&listed](const std::string& name) {
    return std::find(listed.begin(), listed.end(), name) - listed.begin();
  };
  // Direct succession is asked for, so "b/" may come before or after the whole of "a/" but not
  // between its folders. The order of "a/" and "b/" themselves is left open.
  EXPECT_EQ(at(folder / "a/deep/"), at(folder / "a/") + 1);
  EXPECT_EQ(at(folder / "a/deep/deeper/"), at(folder / "a/") + 2);
  EXPECT_EQ(listed.front(), folder.Path());
}

TEST_F(BrowserThreadTest, LinkedFoldersAreEnteredOnceAndLoopsEnd) {
  TScanFolder outside;
  outside.WriteFile("far.bvscan", "x");
  TScanFolder folder;
  folder.WriteFile("a/1.bvscan", "x");
  // A relative target counts from the folder the link lies in, so ".." in "a" leads to the start
  // folder, which the scan has already entered.
  folder.Link("..", "a/loop");             // back to the start folder
  folder.Link(folder / "a", "alias");      // a folder listed anyway
  folder.Link(outside.Path(), "elsewhere");  // a folder listed only through the link
  // The name fits the extension but the target does not exist, so no object may be made for it and
  // it must not be counted.
  folder.Link(folder / "gone", "broken.bvscan");
  TBrowserThread thread;
  thread.Folder = folder.Path();
  thread.Recursive = true;
  TScanRecord record;
  Record(thread, record);
  Run(thread);
  const std::vector<std::string> all = record.All();
  // Two files remain: 1.bvscan, reached through "a" or "alias", and far.bvscan. Which of the two
  // ways is taken depends on the order in which the folder is read, so the next check accepts
  // both; in either case the path sorts before "elsewhere".
  ASSERT_EQ(all.size(), 2u) << ::testing::PrintToString(all);
  EXPECT_TRUE(all[0] == folder / "a/1.bvscan" || all[0] == folder / "alias/1.bvscan") << all[0];
  EXPECT_EQ(all[1], folder / "elsewhere/far.bvscan");
  EXPECT_EQ(thread.FileCount(), 2);
}

TEST_F(BrowserThreadTest, NamesThatAreNotUtf8AreKeptAsTheirBytes) {
  TScanFolder folder;
  // None of these is valid UTF-8: 0xff and 0xfe never occur in it, 0xc3 needs a following byte
  // that "(" is not, and 0x80 cannot begin a character. The third name has the byte in the folder
  // part. A hex escape takes in all hex digits after it, so each one here is followed by another
  // kind of character.
  const std::string names[] = {std::string("Bild\xff\xfe.jpg"), std::string("\xc3(\xa0.jpg"),
                               std::string("Ordner\x80/x.jpg")};
  for (const std::string& name : names) folder.WriteFile(name, TinyJpeg());
  TBrowserThread thread;
  thread.Folder = folder.Path();
  thread.Recursive = true;
  TScanRecord record;
  Record(thread, record);
  Run(thread);
  std::vector<std::string> expected;
  for (const std::string& name : names) expected.push_back(folder / name);
  EXPECT_EQ(Sorted(record.All()), Sorted(expected));
  // A name that had been converted on the way would still look plausible but no longer lead to the
  // file.
  for (const std::string& name : record.All()) EXPECT_TRUE(std::filesystem::exists(name)) << name;
}

TEST_F(BrowserThreadTest, AFileOverFourGigabytesCountsWithItsFullSize) {
  TScanFolder folder;
  folder.WriteFile("small.jpg", TinyJpeg());
  const std::string big = folder / "big.jpg";
  const int fd = ::open(big.c_str(), O_CREAT | O_WRONLY, 0644);
  ASSERT_GE(fd, 0);
  // 5 x 2^30 + 7 = 5368709127 bytes. Cut to 32 bits this would be 1073741831, so a size that
  // passed through a 32-bit variable anywhere would show in the totals.
  const std::int64_t bigSize = (std::int64_t{5} << 30) + 7;
  // Extends the file without writing data, so it takes hardly any space on file systems that
  // support this. The result is kept until the file is closed, and the test is skipped only then.
  const bool sparse = ::ftruncate(fd, static_cast<off_t>(bigSize)) == 0;
  ::close(fd);
  if (!sparse) GTEST_SKIP() << "the file system refuses a sparse file of 5 GiB";
  TBrowserThread thread;
  thread.Folder = folder.Path();
  TScanRecord record;
  Record(thread, record);
  Run(thread);
  EXPECT_EQ(thread.FileCount(), 2);
  EXPECT_EQ(thread.TotalSize(), bigSize + static_cast<std::int64_t>(TinyJpeg().size()));
  EXPECT_EQ(record.Totals.back().second, thread.TotalSize());
}

TEST_F(BrowserThreadTest, FilesDeletedDuringTheScanArePassedOver) {
  UseAdvancingClock();
  TScanFolder folder;
  folder.WriteFiles("", "f", ".bvscan", 200, "x");
  folder.WriteFile("sub/x.bvscan", "x");
  TBrowserThread thread;
  thread.Folder = folder.Path();
  thread.Recursive = true;
  TScanRecord record;
  Record(thread, record);
  // After the first batch, everything goes (the names are already read).
  record.AfterBatch = [&folder](TBrowserThread*, int index) {
    // Only the first hand-over deletes; later ones would find the folder empty.
    if (index != 0) return;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
      std::filesystem::remove_all(entry.path());
  };
  Run(thread);
  ASSERT_GE(record.Batches.size(), 1u);
  EXPECT_EQ(record.Batches[0].size(), 50u);
  // Of the 200 files the 50 of the first batch were made before the deletion; the other 150 and
  // the one in "sub" are gone when their turn comes. If the scan went on during the hand-over,
  // more than 50 could come through.
  EXPECT_EQ(record.All().size(), 50u) << "nothing after the deletion";
  EXPECT_EQ(thread.FileCount(), 50);
}

// --- stopping ---

TEST_F(BrowserThreadTest, TerminatingFreesThePendingObjectsAndDeliversNoMoreBatches) {
  UseAdvancingClock();
  TScanFolder folder;
  folder.WriteFiles("", "f", ".bvscan", 300, "x");
  // Taken before the block, so that the check after it covers both the objects kept in the record
  // and those the thread still had pending.
  const int liveBefore = LiveScanObjects;
  {
    TBrowserThread thread;
    thread.Folder = folder.Path();
    TScanRecord record;
    Record(thread, record);
    record.AfterBatch = [](TBrowserThread* sender, int) { sender->Terminate(); };
    Run(thread);
    // Not even the closing batch arrives, which a scan that runs to its end delivers also when it
    // is empty.
    EXPECT_EQ(record.Batches.size(), 1u);
    EXPECT_EQ(LiveScanObjects - liveBefore, 50) << "only the objects handed over live";
  }
  EXPECT_EQ(LiveScanObjects, liveBefore);
}

// The two other ways a batch can end: nobody is there to take it, or the receiver leaves the
// objects to the batch by making it their owner.
TEST_F(BrowserThreadTest, ABatchWithoutHandlerIsFreedAndAnOwningBatchFreesItsObjects) {
  TScanFolder folder;
  folder.WriteFiles("", "f", ".bvscan", 10, "x");
  const int liveBefore = LiveScanObjects;
  {
    TBrowserThread thread;
    thread.Folder = folder.Path();
    int totals = 0;
    thread.OnTotals = [&totals](TBrowserThread*, std::int32_t, std::int64_t) { ++totals; };
    Run(thread);
    EXPECT_EQ(totals, 0) << "no hand-over without OnBatch";
    // The files are still counted when nobody receives them.
    EXPECT_EQ(thread.FileCount(), 10);
  }
  EXPECT_EQ(LiveScanObjects, liveBefore);
  {
    TBrowserThread thread;
    thread.Folder = folder.Path();
    int seen = 0;
    thread.OnBatch = [&](TBrowserThread*, const std::string&, TSlideShowObjectList* batch) {
      seen += batch->GetCount();
      EXPECT_EQ(LiveScanObjects - liveBefore, 10);
      // From here on the batch frees its objects when it is itself freed, so the handler must not
      // keep pointers to them. Without this line the ten objects would stay alive, as no list
      // takes them.
      batch->SetOwnsObjects(true);
    };
    Run(thread);
    EXPECT_EQ(seen, 10);
  }
  EXPECT_EQ(LiveScanObjects, liveBefore);
}

TEST_F(BrowserThreadTest, AnAbandonedThreadFreesItselfAndIsWaitedFor) {
  UseAdvancingClock();
  TScanFolder folder;
  folder.WriteFiles("", "f", ".bvscan", 300, "x");
  const int liveBefore = LiveScanObjects;
  int batches = 0;
  // On the heap, because Abandon hands the thread its own deletion; an object on the stack would
  // be freed twice. After Abandon the pointer must not be used any more.
  auto* thread = new TBrowserThread;
  thread->Folder = folder.Path();
  thread->OnBatch = [&](TBrowserThread* sender, const std::string&, TSlideShowObjectList* batch) {
    ++batches;
    batch->SetOwnsObjects(true);
    // Stopped from inside its own hand-over, as a merge may do.
    sender->Abandon();
  };
  thread->Start();
  // Start returns at once, and the hand-over needs the main thread, so the wait has to drain the
  // queue. The 60 seconds are only a limit for a test that hangs.
  ASSERT_TRUE(WaitDrainingFor([&batches] { return batches > 0; }, std::chrono::seconds(60)));
  WaitForAbandonedBrowserThreads(std::chrono::seconds(20));
  // Drained until the thread ended; its free runs from the queue.
  WaitDrainingFor([] { return AbandonedBrowserThreadCount() == 0; }, std::chrono::seconds(20));
  // The handler refers to local variables of this test, so the test must not end before the
  // abandoned thread has.
  EXPECT_EQ(AbandonedBrowserThreadCount(), 0u);
  EXPECT_EQ(batches, 1);
  EXPECT_EQ(LiveScanObjects, liveBefore);

  // One never started is freed too.
  auto* idle = new TBrowserThread;
  idle->Abandon();
  // Still counted directly after Abandon: the deletion is put into the main-thread queue and
  // happens when Drain runs it.
  EXPECT_EQ(AbandonedBrowserThreadCount(), 1u);
  Drain();
  EXPECT_EQ(AbandonedBrowserThreadCount(), 0u);
}

// --- the busy indicator and the settings ---

TEST_F(BrowserThreadTest, TheBusyIndicatorRunsAroundTheScanAndPulsesPerFolder) {
  IPtr<IInterfaceFactory> factory = GetInterfaceFactory();
  ASSERT_TRUE(factory);
  if (factory->FindInterface(IIDOf<INonModalWorkProgress>()))
    GTEST_SKIP() << "a busy indicator is registered already";
  auto* progress = NewObject<TScanWorkProgress>();
  // Holds a reference of its own, so the counters can still be read through progress after the
  // factory has given up the interface.
  IPtr<INonModalWorkProgress> keep = Query<INonModalWorkProgress>(progress);
  RegisterInterfaceSingleton(keep.get(), IIDOf<INonModalWorkProgress>());
  TScanFolder folder;
  folder.WriteFile("a/b/x.bvscan", "x");
  folder.WriteFile("c/y.bvscan", "x");
  TBrowserThread thread;
  thread.Folder = folder.Path();
  thread.Recursive = true;
  TScanRecord record;
  Record(thread, record);
  Run(thread);
  // Before the checks, so that the indicator does not stay registered for the tests that follow.
  factory->UnregisterInterface(IIDOf<INonModalWorkProgress>());
  EXPECT_EQ(progress->Started.load(), 1);
  EXPECT_EQ(progress->Stopped.load(), 1);
  EXPECT_EQ(progress->Pulses.load(), 4) << "the start folder, a, a/b and c";
}

// The settings list belongs to the whole program and may only be asked on the main thread's side,
// so a scan works with a copy. The test changes the live settings before and after copying and
// looks at the class of the object the scan makes.
TEST_F(BrowserThreadTest, TheScanMakesObjectsFromACopyOfTheMainSettings) {
  // The first settings object that offers the choices speaks for them: the
  // program's main settings when registered, else a stand-in.
  TProgramProperties* list = GetProgramProperties();
  ASSERT_NE(list, nullptr);
  TProperties* first = nullptr;
  for (int i = 0; i < list->GetCount() && !first; ++i)
    if (Query<IMainPropertiesFileObjects>(list->GetProperties(i))) first = list->GetProperties(i);
  TScanMainProperties* standIn = nullptr;
  if (!first) {
    standIn = NewObject<TScanMainProperties>();
    list->AddProperties(ClassOf<TScanMainProperties>(), standIn, "Grundeinstellungen", true);
    first = standIn;
  }
  auto* main = dynamic_cast<TMainProperties*>(first);
  if (!main && !standIn) GTEST_SKIP() << "unknown main settings class " << first->ClassName();
  const auto setLive = [&](const TClass* cls, const std::string& preset) {
    if (main) {
      main->SetPictureObjectClass(cls);
      main->PicturePresetFile = preset;
    } else {
      standIn->PictureClass = cls;
      standIn->PicturePreset = preset;
    }
  };
  IPtr<IMainPropertiesFileObjects> live = Query<IMainPropertiesFileObjects>(first);
  // Kept to be put back at the end, as other tests in the same program share this settings object.
  const TClass* oldClass = live->GetPictureObjectClass();
  const std::string oldPreset = live->GetPicturePresetFileName();

  setLive(ClassOf<TScanPreferredObject>(), "/nowhere/picture.preset");  // passed over: it does not exist
  ASSERT_EQ(live->GetPictureObjectClass(), ClassOf<TScanPreferredObject>());
  IPtr<IMainPropertiesFileObjects> copy = CopyMainFileObjectSettings();
  ASSERT_TRUE(copy);
  // Changes after the copy do not reach it.
  setLive(nullptr, "");
  EXPECT_EQ(copy->GetPictureObjectClass(), ClassOf<TScanPreferredObject>());
  EXPECT_EQ(copy->GetPicturePresetFileName(), "/nowhere/picture.preset");
  EXPECT_EQ(copy->GetSoundPresetFileName(), live->GetSoundPresetFileName());
  EXPECT_EQ(copy->GetVideoObjectClass(), live->GetVideoObjectClass());

  TScanFolder folder;
  folder.WriteFile("x.jpg", TinyJpeg());
  // Scans the folder with its single picture and returns the class of the object made, or null
  // when there is not exactly one. The class description may be returned although the objects are
  // freed with the record.
  const auto classMade = [&folder](IPtr<IMainPropertiesFileObjects> settings) {
    TBrowserThread thread;
    thread.Folder = folder.Path();
    thread.SetFileObjectSettings(std::move(settings));
    TScanRecord record;
    Record(thread, record);
    Run(thread);
    EXPECT_EQ(record.Kept->GetCount(), 1);
    return record.Kept->GetCount() == 1 ? record.Kept->Items(0)->ClassType() : nullptr;
  };
  EXPECT_EQ(classMade(copy), ClassOf<TScanPreferredObject>()) << "the copy's choice, not the live one";
  // The scan never asks the live list: without a copy, no preference.
  setLive(ClassOf<TScanPreferredObject>(), "");
  EXPECT_NE(classMade(nullptr), ClassOf<TScanPreferredObject>());
  EXPECT_EQ(CreateObjectsForFile(folder / "x.jpg")->Items(0)->ClassType(), ClassOf<TScanPreferredObject>())
      << "the overload without choices still asks the live list";
  setLive(oldClass, oldPreset);
  if (standIn) {
    list->RemoveProperties(standIn);
    EXPECT_EQ(CopyMainFileObjectSettings(), nullptr) << "no settings object in the list any more";
  }

  TMainFileObjectChoices choices;
  choices.PictureObjectClass = ClassOf<TScanPreferredObject>();
  IPtr<IMainPropertiesFileObjects> fixed = NewMainFileObjectSettings(choices);
  // The extension is compared without regard to case here too: "a.JPG" finds the class registered
  // for "jpg".
  EXPECT_EQ(FindObjectClassForFile("a.JPG", fixed.get()), ClassOf<TScanPreferredObject>());
  EXPECT_NE(FindObjectClassForFile("a.jpg", nullptr), ClassOf<TScanPreferredObject>());
}


// --- cached thumbnails ---

TEST_F(BrowserThreadTest, ASecondVisitGetsTheCachedThumbnailsInTheScan) {
  TScanFolder folder;
  // Apart from the scanned folder, so that nothing the cache writes can turn up in the scan.
  TScanFolder cache;
  // A thumbnail last used at tick 0 counts as none.
  SetTestClock(1000);
  folder.WriteFiles("", "Bild", ".jpg", 5, JpegOfSize(200, 100));
  TThumbnailCacheManager manager;
  TThumbnailCacheSettings settings;
  settings.CacheFolder = cache.Path();
  manager.SetSettings(settings);
  // Each visit has a new thread and new objects, as opening the folder again would; only the cache
  // manager is shared, so thumbnails in the second visit can have come from nowhere else.
  const auto visit = [&](std::uint64_t generation) {
    TBrowserThread thread;
    thread.Folder = folder.Path();
    thread.CacheManager = &manager;
    thread.Generation = generation;
    // On the heap, because the handlers hold its address and it is returned to the caller: the
    // record must not move while the thread runs.
    auto record = std::make_unique<TScanRecord>();
    Record(thread, *record);
    Run(thread);
    return record;
  };
  const auto withThumbnails = [](TSlideShowObjectList* list) {
    int count = 0;
    for (int i = 0; i < list->GetCount(); ++i)
      if (auto* obj = dynamic_cast<TBaseBitmapSlideShowObject*>(list->Items(i))) count += obj->HasThumbnail() ? 1 : 0;
    return count;
  };

  std::unique_ptr<TScanRecord> first = visit(1);
  ASSERT_EQ(first->Kept->GetCount(), 5);
  EXPECT_EQ(withThumbnails(first->Kept.get()), 0) << "nothing cached yet";
  // The thumbnails made as the thumbnail threads would, then saved.
  TOwnedObject<TSlideShow> show(NewObject<TSlideShow>());
  for (int i = 0; i < first->Kept->GetCount(); ++i) {
    auto* obj = NewObject<TExtPicSlideShowObject>();
    show->Objects()->Add(obj);
    // The full path as the first scan gave it, so the thumbnail is saved under the same file that
    // the second scan will ask for.
    obj->SetFileName(KeyOf(first->Kept->Items(i)));
    TSlideShowThumbnailInfo info(obj);
    ASSERT_TRUE(obj->MakeThumbnail(&info));
    ASSERT_TRUE(obj->HasThumbnail());
  }
  manager.SaveCachedThumbnails(show.get());

  std::unique_ptr<TScanRecord> second = visit(2);
  ASSERT_EQ(second->Kept->GetCount(), 5);
  // The objects arrive with their thumbnails although this test never makes one for them, so the
  // scan itself must have fetched them from the cache.
  EXPECT_EQ(withThumbnails(second->Kept.get()), 5);
}

}  // namespace
