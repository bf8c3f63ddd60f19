/*
 * Exercises the folder browser application: its settings, the choice of folders, the merging of
 * scanned batches into the slide show, its commands, and a folder from scan to thumbnail cache.
 * Most tests use an application that records scan and thumbnail starts instead of running threads,
 * so a test hands in batches itself with MergeBatch and a sender bearing the current scan
 * generation. Fake views record what the application tells them, and lambdas in the hooks log
 * calls and their order. Two tests run real scan and thumbnail threads and must drain main-thread
 * work while they wait. Settings and command hooks are program-wide, so the fixture resets them
 * around each test.
 */
#include "browser/application/BrowserMainApplication.h"
#include "browser/mainwindow/BrowserCommandHooks.h"
#include "browser/mainwindow/FolderSlideShowContextMenuManager.h"
#include "browser/mainwindow/ShellMenu.h"
#include "browser/scan/BrowserThread.h"
#include "browser/scan/RegisterBrowserSlideShowObjects.h"
#include "browser/scan/ThumbnailCacheManager.h"
#include "browser/scan/ThumbnailThreads.h"
#include "framework/FilenameTools.h"
#include "framework/ProgramPropertiesUnit.h"
#include "framework/ui/MessageBoxes.h"
#include "framework/vcl/Component.h"
#include "pictures/Bitmap32Imp.h"
#include "pictures/ToolRun.h"
#include "platform/Clock.h"
#include "platform/MainThread.h"
#include "slideshow/FileKinds.h"
#include "slideshow/FolderSlideShowObject.h"
#include "slideshow/ObjectSerials.h"
#include "slideshow/SlideShow.h"
#include "slideshow/SlideShowObjectList.h"
#include "slideshow/SlideShowProperties.h"
#include "slideshow/ThumbnailProperties.h"
#include "slideshow/UpdateList.h"
#include "views/SettingsTestTools.h"
#include "views/info/ExplorerViewInt.h"
#include "views/settings/FileKindProperties.h"
#include "views/settings/MainPropertiesUnit.h"
#include "views/settings/MontraProperties.h"
#include "views/settings/RecentDirProperties.h"
#include "views/settings/RepositoryThumbnailProperties.h"
#include "views/settings/ThumbnailCachingProperties.h"

#include <QDir>
#include <QImage>
#include <QMenu>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using viewstest::Bytes;
using viewstest::LoadStored;
using viewstest::StoredForm;
using viewstest::TScopedEnvironment;
using viewstest::TScopedRegistryFolder;
using viewstest::TStored;

// One change record copied out of an update list. Obj is a bare pointer kept for comparing
// identity; it can outlive the object, so do not follow it after a folder change.
struct TBrowserSeenChange {
  TSlideShowObject* Obj;
  std::uint8_t Kind;
  std::uint16_t Code;
  TPath Path;
};

// A tree view as the application sees it: the test sets its selection and
// focus; it records the change records it was shown and what it was asked
// to select.
class TFakeTreeView : public TComponent, public ISlideShowTreeControl {
  BV_CLASS(TFakeTreeView, TComponent)
  BV_INTERFACES(TComponent, Via<ISlideShowControl, ISlideShowTreeControl>, ISlideShowTreeControl)
public:
  TFakeTreeView() = default;

  // Copies the records during the call, so a test can look at them afterwards. Without a slide
  // show or an update list nothing is recorded, and a record without a path is kept with an empty
  // one.
  void ChangesApplied() override {
    TUpdateList* changes = Show ? Show->Changes() : nullptr;
    for (std::int32_t i = 0; changes && i < changes->Count(); ++i) {
      const TUpdateRecord record = changes->GetChange(i);
      Seen.push_back({record.Obj, record.Kind, record.Code, record.Path.value_or(TPath())});
    }
  }
  void RefreshView() override { ++Refreshes; }
  void PropertiesChanged() override { ++PropertiesChanges; }
  void TreeChanged(ISlideShowTreeControl*) override {}
  void SelectionChanged(ISlideShowControl*) override {}
  // The show is kept, not owned, because ChangesApplied reads its update list from here. The
  // object list passed along is ignored.
  void SetSlideShow(TSlideShow* show, TSlideShowObjectList*) override { Show = show; }
  TObject* ViewObject() override { return this; }
  void SetOnActivate(TSlideShowTreeControlEvent handler) override { OnActivate = std::move(handler); }
  TSlideShowTreeControlEvent GetOnActivate() override { return OnActivate; }
  void SetOnChanged(TSlideShowControlEvent handler) override { OnChanged = std::move(handler); }
  TSlideShowControlEvent GetOnChanged() override { return OnChanged; }
  TSlideShowControlEvent GetOnSelectionChanged() override { return OnSelectionChanged; }
  void SetOnSelectionChanged(TSlideShowControlEvent handler) override { OnSelectionChanged = std::move(handler); }
  void SetOnGetFiles(TSlideShowGetFilesEvent handler) override { OnGetFiles = std::move(handler); }
  TSlideShowGetFilesEvent GetOnGetFiles() override { return OnGetFiles; }
  void SetOnGetToolBoxPreset(TSlideShowGetToolBoxPresetEvent handler) override {
    OnGetToolBoxPreset = std::move(handler);
  }
  TSlideShowGetToolBoxPresetEvent GetOnGetToolBoxPreset() override { return OnGetToolBoxPreset; }
  TSlideShowExecuteObjectEvent GetOnExecuteObject() override { return OnExecuteObject; }
  void SetOnExecuteObject(TSlideShowExecuteObjectEvent handler) override { OnExecuteObject = std::move(handler); }

  TSlideShowObject* GetFirstSelected() override { return Selected.empty() ? nullptr : Selected.front(); }
  TSlideShowObject* GetLastSelected() override { return Selected.empty() ? nullptr : Selected.back(); }
  // A walk with GetFirstSelected and GetNextSelected ends after one object, even when Selected
  // holds more. The whole selection is answered only by the calls that return a list.
  TSlideShowObject* GetNextSelected(TSlideShowObject*) override { return nullptr; }
  // Children of selected folders are not added: this and the top-level variant answer the plain
  // selection.
  TOwnedObject<TSlideShowObjectList> GetSelectionWithChildren() override { return GetSelectedObjects(); }
  TOwnedObject<TSlideShowObjectList> GetTopSelectedObjects() override { return GetSelectedObjects(); }
  // The list is made not to own its objects, so freeing it leaves the slide show's objects alive.
  TOwnedObject<TSlideShowObjectList> GetSelectedObjects() override {
    TOwnedObject<TSlideShowObjectList> list(NewObject<TSlideShowObjectList>(nullptr, false));
    for (TSlideShowObject* obj : Selected) list->Add(obj);
    return list;
  }
  bool IsSelected(TSlideShowObject* obj) override {
    return std::find(Selected.begin(), Selected.end(), obj) != Selected.end();
  }
  TSlideShowObject* GetFocusedObject() override { return Focused; }
  // The application moves the focus through this call, so after a command a test reads Focused to
  // learn where it went.
  void SetFocusedObject(TSlideShowObject* obj) override { Focused = obj; }
  void UnselectAll() override { Selected.clear(); }
  void InvertSelection() override {}
  void SelectAll() override {}
  std::int32_t GetSelectedCount() override { return static_cast<std::int32_t>(Selected.size()); }
  void FocusChanged(ISlideShowTreeControl*) override {}
  // Only notes the request and leaves Selected as the test set it. A test that runs a second
  // command must therefore set Selected itself; the application would otherwise still see the old
  // selection.
  void SelectObject(TSlideShowObject* obj, bool) override { SelectedByApp.push_back(obj); }
  void SelectObjects(TSlideShowObjectList*, bool) override {}
  void ScrollToObject(TSlideShowObject*) override {}
  TSlideShowObject* ScrollToPath(const TPath*) override { return nullptr; }
  TSlideShowTreeControlEvent GetOnTreeChanged() override { return OnTreeChanged; }
  void SetOnTreeChanged(TSlideShowTreeControlEvent handler) override { OnTreeChanged = std::move(handler); }
  TSlideShowTreeControlEvent GetOnFocusChanged() override { return OnFocusChanged; }
  void SetOnFocusChanged(TSlideShowTreeControlEvent handler) override { OnFocusChanged = std::move(handler); }

  // Counts the records since Seen was last cleared whose kind and code both match.
  int CountSeen(std::uint8_t kind, std::uint16_t code) const {
    return static_cast<int>(std::count_if(Seen.begin(), Seen.end(), [&](const TBrowserSeenChange& change) {
      return change.Kind == kind && change.Code == code;
    }));
  }

  TSlideShow* Show = nullptr;
  // Set by the test and never refreshed. Once a folder change has freed the objects these pointers
  // dangle, so they must be cleared or replaced before the next command reads them.
  std::vector<TSlideShowObject*> Selected;
  // In the order of the calls, so the last entry is the object selected last.
  std::vector<TSlideShowObject*> SelectedByApp;
  TSlideShowObject* Focused = nullptr;
  std::vector<TBrowserSeenChange> Seen;
  int Refreshes = 0;
  int PropertiesChanges = 0;
  TSlideShowTreeControlEvent OnActivate, OnTreeChanged, OnFocusChanged;
  TSlideShowControlEvent OnChanged, OnSelectionChanged;
  TSlideShowGetFilesEvent OnGetFiles;
  TSlideShowGetToolBoxPresetEvent OnGetToolBoxPreset;
  TSlideShowExecuteObjectEvent OnExecuteObject;
};

// The folder tree as the application sees it.
class TFakeExplorerView : public TComponent, public IExplorerView {
  BV_CLASS(TFakeExplorerView, TComponent)
  BV_INTERFACES(TComponent, IExplorerView)
public:
  TFakeExplorerView() = default;
  void ShowCurrentFolder() override { ++Shown; }
  void RefreshTree() override { ++Refreshed; }
  int Shown = 0;
  int Refreshed = 0;
};

// The application without threads: scans are counted, not started, and the
// thumbnail threads only counted.
class TQuietBrowserApplication : public TBrowserMainApplication {
  BV_CLASS(TQuietBrowserApplication, TBrowserMainApplication)
public:
  TQuietBrowserApplication() = default;
  // Nothing arrives by itself after this call; a test that wants objects has to pass a batch to
  // MergeBatch. Scans keeps the whole history of folders, while the two switches show the latest
  // call only.
  void StartScan(const std::string& folder, bool recursive, bool showFolders) override {
    Scans.push_back(folder);
    ScanRecursive = recursive;
    ScanShowFolders = showFolders;
  }
  void StartThumbnailThreads() override { ++ThumbnailStarts; }
  void StopThumbnailThreads() override {}
  // Stays false even after StartThumbnailThreads, since that call makes no thread here.
  bool ThumbnailThreadsRunning() override { return false; }

  std::vector<std::string> Scans;
  bool ScanRecursive = false;
  bool ScanShowFolders = false;
  int ThumbnailStarts = 0;
};

// A picture object named after its file, as the scan makes them.
TSlideShowObject* Picture(const std::string& fileName) {
  // The object comes back as a bare pointer and needs an owner: adding it to a slide show's own
  // list gives it one, while in a batch it has none until the merge accepts or refuses it.
  auto* obj = NewObject<TBPSSO>();
  obj->SetFileName(fileName);
  return obj;
}

// Gives the last part of each object's sort name, in list order, so "/x/b.jpg" reads as "b.jpg"
// and a test can compare order and content in one step.
std::vector<std::string> Names(TSlideShowObjectList* list) {
  std::vector<std::string> names;
  for (int i = 0; i < list->GetCount(); ++i)
    names.push_back(FolderNameOfPath(Query<IFilename>(list->Items(i))->GetSortFileName()));
  return names;
}

// A failed assertion leaves only this helper, not the test that called it: the test is marked as
// failed but runs on.
void WriteJpeg(const std::string& path, int width, int height, QRgb color) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(color);
  ASSERT_TRUE(image.save(QString::fromStdString(path), "JPG")) << path;
}

// Gives each test a temporary folder and default settings, and puts the program-wide state back
// afterwards. Views made through AddView belong to the fixture, not to the application.
class BrowserMainApplicationTest : public ::testing::Test {
protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "bvbrowserXXXXXX").string();
    // mkdtemp writes the final name over the six X characters in place, so it needs the string's
    // own writable buffer; the name is copied to Dir afterwards.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    Dir = pattern;
    ASSERT_NE(GetBrowserMainApplicationProperties(), nullptr);
    GetBrowserMainApplicationProperties()->ResetToDefaults();
    // The hooks that units fill at start come back after each test.
    SavedHooks = BrowserCommandHooks();
    // Starts with no hook filled, so each test decides which units seem to be present. An
    // application created later still fills the hook for its own context menu.
    BrowserCommandHooks() = TBrowserCommandHooks();
    // A scan makes the browser's picture object the main settings' choice.
    ASSERT_NE(GetMainProperties(), nullptr);
    OldPictureClass = GetMainProperties()->PictureObjectClassName;
  }
  void TearDown() override {
    // A test that stopped early may have left the test clock set, which would hold up time in the
    // tests after it.
    ClearTestClock();
    // The application goes before the views, because its Views hold bare pointers to them.
    Quiet = nullptr;
    for (TComponent* view : OwnedViews) delete view;
    OwnedViews.clear();
    // Comes after the application is gone, because its end empties the context menu hook; restored
    // earlier, the saved hook could be lost. It also drops lambdas that refer to variables of the
    // finished test.
    BrowserCommandHooks() = SavedHooks;
    GetBrowserMainApplicationProperties()->ResetToDefaults();
    // A scan thread left behind may still be reading the temporary folder or the settings, so it
    // gets up to 30 seconds to end before the picture class is put back and the folder removed.
    WaitForAbandonedBrowserThreads(30s);
    GetMainProperties()->PictureObjectClassName = OldPictureClass;
    // With an error code the removal does not throw, so a file that cannot be deleted does not
    // fail the test.
    std::error_code error;
    fs::remove_all(Dir, error);
  }

  // The view is put straight into the application's list, without any notice to it, and is deleted
  // in TearDown. The application must be gone by then: Quiet is dropped there first, and an
  // application local to a test ends with the test body.
  template <class T>
  T* AddView(TBrowserMainApplication* app) {
    T* view = new T();
    OwnedViews.push_back(view);
    app->Views.push_back(view);
    return view;
  }

  // A quiet application with one tree view, showing folder (without a scan).
  void MakeQuiet(const std::string& folder = "/x/") {
    // Replaces the application of an earlier call, which loops over cases rely on. The earlier
    // view stays alive in OwnedViews until TearDown, and Tree then points to the new one.
    Quiet = MakeRef<TQuietBrowserApplication>();
    Tree = AddView<TFakeTreeView>(Quiet.get());
    // The view has to be in the list before this call, since this is where it receives the slide
    // show; with its Show still null it would record no changes. Given null, the application works
    // on a slide show of its own.
    Quiet->SetSlideShow(nullptr);
    Quiet->Settings()->LastFolder = folder;
    // With FirstOpen off, the folder just stored counts as the one shown, so SetFolder to the same
    // folder starts no scan unless it is forced.
    Quiet->FirstOpen = false;
  }

  // A batch as the scan hands it over: sorted, not owning its objects.
  static TOwnedObject<TSlideShowObjectList> Batch(const std::vector<std::string>& names,
                                                  const std::string& folder = "/x/") {
    TOwnedObject<TSlideShowObjectList> batch(NewObject<TSlideShowObjectList>(nullptr, false));
    // Nothing is sorted here, so callers must pass the names in sort order, and the folder must
    // end in "/" because the name is simply appended.
    for (const std::string& name : names) batch->Add(Picture(folder + name));
    return batch;
  }

  // A scan thread of the given generation, never started.
  static std::unique_ptr<TBrowserThread> Sender(std::uint64_t generation) {
    auto thread = std::make_unique<TBrowserThread>();
    // MergeBatch compares this number with the application's own to tell the current scan from
    // others, so a test picks it to have its batch accepted or refused.
    thread->Generation = generation;
    return thread;
  }

  // Six files 0.jpg … 5.jpg in folder, shown by a quiet application as one
  // scan batch; their names.
  std::vector<std::string> ShowSixFiles(const std::string& folder) {
    // The folder must end in "/", as the file names are appended directly. Real files are needed
    // because the delete and rescan tests check what is on disk.
    fs::create_directories(folder);
    std::vector<std::string> names;
    for (int i = 0; i < 6; ++i) {
      names.push_back(std::to_string(i) + ".jpg");
      std::ofstream(folder + names.back(), std::ios::binary) << "x";
    }
    MakeQuiet(folder);
    // Read after MakeQuiet, which has just replaced the application; a number taken from the
    // earlier one might not match.
    std::unique_ptr<TBrowserThread> sender = Sender(Quiet->GetScanGeneration());
    TOwnedObject<TSlideShowObjectList> batch = Batch(names, folder);
    Quiet->MergeBatch(sender.get(), folder, batch.get());
    return names;
  }

  // Without a trailing "/", so tests add it wherever a folder in the application's form is
  // expected.
  std::string Dir;
  std::string OldPictureClass;
  TBrowserCommandHooks SavedHooks;
  IPtr<TQuietBrowserApplication> Quiet;
  // The view of the latest MakeQuiet; OwnedViews deletes it. It stays null in tests that build
  // their application by themselves.
  TFakeTreeView* Tree = nullptr;
  std::vector<TComponent*> OwnedViews;
};

}  // namespace

// --- the settings ---

TEST_F(BrowserMainApplicationTest, SettingsBytesAndTruncatedReads) {
  TOwnedObject<TBrowserMainApplicationProperties> defaults(NewObject<TBrowserMainApplicationProperties>());
  // A fresh object and the reset one of the fixture must agree on this form: everything off or
  // empty except the folder watch, which is on.
  EXPECT_EQ(StoredForm(defaults.get()), (Bytes{0x0C, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}));

  TOwnedObject<TBrowserMainApplicationProperties> settings(NewObject<TBrowserMainApplicationProperties>());
  // Apart from ShowFolders, each value differs from its default, so a field that is not stored or
  // not read back shows up in the comparison.
  settings->LastFolder = "/bilder/ä/";
  settings->Recursive = true;
  settings->ShowFolders = false;
  settings->SortMode = 5;
  settings->FolderWatch = false;
  // The folder comes first, then one byte each for Recursive, ShowFolders, SortMode and
  // FolderWatch. Changing this order would make settings already stored unreadable.
  const Bytes stored = TStored().Sub(TStored().Str("/bilder/ä/").Byte(1).Byte(0).Byte(5).Byte(0)).Data;
  ASSERT_EQ(StoredForm(settings.get()), stored);
  TOwnedObject<TBrowserMainApplicationProperties> read(NewObject<TBrowserMainApplicationProperties>());
  ASSERT_TRUE(LoadStored(read.get(), stored));
  // Storing what was read and comparing the bytes checks every field at once, without naming them.
  EXPECT_EQ(StoredForm(read.get()), stored);

  // Every shorter form fails and leaves every field at its default, also
  // those read before the break.
  for (std::size_t length = 0; length < stored.size(); ++length) {
    TOwnedObject<TBrowserMainApplicationProperties> cut(NewObject<TBrowserMainApplicationProperties>());
    EXPECT_FALSE(LoadStored(cut.get(), Bytes(stored.begin(), stored.begin() + std::ptrdiff_t(length)))) << length;
    EXPECT_EQ(StoredForm(cut.get()), StoredForm(defaults.get())) << length;
  }
}

TEST_F(BrowserMainApplicationTest, SettingsAreProgramWideAndStoredInTheRegistry) {
  TScopedRegistryFolder registry;
  TBrowserMainApplicationProperties* settings = GetBrowserMainApplicationProperties();
  // Looks the item up by class and then compares the pointer, which shows that the registered
  // settings and the global accessor are one object.
  TPropertiesListItem* item = GetProgramProperties()->FindItemByClass(ClassOf<TBrowserMainApplicationProperties>());
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->Properties, settings);
  EXPECT_EQ(item->Owner, ClassOf<TBrowserMainApplication>());
  EXPECT_EQ(item->Caption, "");

  settings->LastFolder = "/home/a b/";
  settings->SortMode = 7;
  ASSERT_TRUE(SaveProgramPropertiesToRegistry());
  // The reset between saving and loading makes sure that the values checked below come from the
  // store and not from memory.
  settings->ResetToDefaults();
  ASSERT_TRUE(LoadProgramPropertiesFromRegistry());
  EXPECT_EQ(settings->LastFolder, "/home/a b/");
  EXPECT_EQ(settings->SortMode, 7);

  // The application works on the program-wide instance and registers the
  // five settings classes under "Grundeinstellungen", in order.
  IPtr<TBrowserMainApplication> app = MakeRef<TBrowserMainApplication>();
  // The same object, not a copy: MakeQuiet relies on this when it writes LastFolder through
  // Settings(), and the fixture's reset reaches the application's settings for the same reason.
  EXPECT_EQ(app->Settings(), settings);
  EXPECT_EQ(app->GetLastFolder(), "/home/a b/");
  EXPECT_EQ(GetThumbnailThreadCount(), 1);
  EXPECT_NE(GetThumbnailCacheManager(), nullptr);
  std::vector<int> positions;
  for (TProperties* registered :
       std::vector<TProperties*>{app->ThumbnailProperties, app->FileKindProperties, app->RecentDirProperties,
                                 app->MontraProperties, app->RepositoryThumbnailProperties}) {
    ASSERT_NE(registered, nullptr);
    int position = -1;
    // Finds the place in the program-wide list by pointer. The positions need not be adjacent;
    // only their order is checked below.
    for (int i = 0; i < GetProgramProperties()->GetCount(); ++i) {
      if (GetProgramProperties()->GetProperties(i) == registered) position = i;
    }
    ASSERT_GE(position, 0);
    EXPECT_EQ(GetProgramProperties()->GetItem(position)->Caption, "Grundeinstellungen");
    positions.push_back(position);
  }
  EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
  EXPECT_EQ(app->ThumbnailProperties->ClassType(), ClassOf<TThumbnailProperties>());
  // A second application finds them registered.
  IPtr<TBrowserMainApplication> second = MakeRef<TBrowserMainApplication>();
  // Equal pointers show that the second application took the registered object instead of adding
  // another, so both work on the same settings.
  EXPECT_EQ(second->FileKindProperties, app->FileKindProperties);
}

// --- merging batches ---

TEST_F(BrowserMainApplicationTest, BatchesMergeInSortOrder) {
  // firstNew is the index, in the merged list, of the first object that came with the batch. In
  // the third case b.jpg goes between a.jpg and c.jpg, so it is 1; where the whole batch goes to
  // the end of two objects it is 2.
  struct TCase {
    std::vector<std::string> existing, batch, merged;
    std::int32_t firstNew;
  };
  const TCase cases[] = {
      {{"b.jpg", "d.jpg"}, {"a.jpg", "c.jpg", "e.jpg"}, {"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg"}, 0},
      {{"a.jpg", "b.jpg"}, {"c.jpg", "d.jpg"}, {"a.jpg", "b.jpg", "c.jpg", "d.jpg"}, 2},
      {{"a.jpg", "c.jpg", "e.jpg"},
       {"b.jpg", "d.jpg", "f.jpg"},
       {"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg", "f.jpg"},
       1},
      {{}, {"a.jpg", "b.jpg"}, {"a.jpg", "b.jpg"}, 0},
  };
  for (const TCase& c : cases) {
    MakeQuiet();
    TSlideShowObjectList* top = Quiet->GetSlideShow()->Objects();
    // These go in directly, without MergeBatch, so they count as old objects. Like a batch they
    // have to be in sort order, since merging relies on both sides being sorted.
    for (const std::string& name : c.existing) top->Add(Picture("/x/" + name));
    // -1 stands for no new object, so the value checked later can come only from this merge.
    Quiet->FirstNewIndex = -1;
    Tree->Seen.clear();
    const int startsBefore = Quiet->ThumbnailStarts;
    std::unique_ptr<TBrowserThread> sender = Sender(Quiet->GetScanGeneration());
    TOwnedObject<TSlideShowObjectList> batch = Batch(c.batch);
    // Taken before the merge, so that the checks below do not depend on what the merge leaves in
    // the batch list.
    std::vector<TSlideShowObject*> batchObjects;
    for (int i = 0; i < batch->GetCount(); ++i) batchObjects.push_back(batch->Items(i));

    Quiet->MergeBatch(sender.get(), "/x/", batch.get());

    // The slide show has taken the objects over. If the batch still owned them, freeing it would
    // destroy objects that are being shown.
    EXPECT_FALSE(batch->GetOwnsObjects());
    EXPECT_EQ(Names(top), c.merged);
    EXPECT_EQ(Quiet->FirstNewIndex, c.firstNew) << c.merged.size();
    // Objects that were there before have to be renumbered as well: in the first case b.jpg moves
    // from index 0 to 1 when a.jpg is put before it.
    for (int i = 0; i < top->GetCount(); ++i) {
      EXPECT_EQ(top->Items(i)->GetIndex(), i);
      EXPECT_EQ(top->Items(i)->GetOwnerList(), top);
    }
    // One insertion record per batch object, in batch order, with its path.
    ASSERT_EQ(Tree->Seen.size(), batchObjects.size());
    for (std::size_t i = 0; i < batchObjects.size(); ++i) {
      EXPECT_EQ(Tree->Seen[i].Obj, batchObjects[i]);
      EXPECT_EQ(Tree->Seen[i].Kind, ckInserted);
      EXPECT_EQ(Tree->Seen[i].Code, ccStructure);
      // A path of one step means the top level. Because the batch goes in by ascending order, the
      // index at insertion is already the final one: the first case reports 0, 2 and 4.
      ASSERT_EQ(Tree->Seen[i].Path.Count(), 1);
      EXPECT_EQ(Tree->Seen[i].Path.GetItem(0), batchObjects[i]->GetIndex());
    }
    EXPECT_GT(Quiet->ThumbnailStarts, startsBefore);
    // The thumbnail threads begin at the first new object.
    EXPECT_EQ(Quiet->FindFirstThumbnailObject(), top->Items(c.firstNew));
  }
  // A later batch with an earlier object moves the first new index down.
  MakeQuiet();
  std::unique_ptr<TBrowserThread> sender = Sender(Quiet->GetScanGeneration());
  TOwnedObject<TSlideShowObjectList> first = Batch({"m.jpg", "n.jpg"});
  Quiet->MergeBatch(sender.get(), "/x/", first.get());
  TOwnedObject<TSlideShowObjectList> later = Batch({"z.jpg"});
  Quiet->MergeBatch(sender.get(), "/x/", later.get());
  // m.jpg and n.jpg put the index at 0. z.jpg lands at 2 and must not raise it, or the first two
  // would be passed over by the thumbnail threads.
  EXPECT_EQ(Quiet->FirstNewIndex, 0);
  TOwnedObject<TSlideShowObjectList> earlier = Batch({"a.jpg"});
  Quiet->MergeBatch(sender.get(), "/x/", earlier.get());
  EXPECT_EQ(Quiet->FirstNewIndex, 0);
  EXPECT_EQ(Names(Quiet->GetSlideShow()->Objects()), (std::vector<std::string>{"a.jpg", "m.jpg", "n.jpg", "z.jpg"}));
  // When no object is left to do, the next pass starts from the top.
  EXPECT_EQ(Quiet->FindNextThumbnailObject(Quiet->GetSlideShow()->Objects()->Last()), nullptr);
  EXPECT_EQ(Quiet->FirstNewIndex, -1);
}

TEST_F(BrowserMainApplicationTest, BatchesOfOtherScansOrFoldersAreFreed) {
  // generationOffset is added to the application's current generation. A newer number is refused
  // just like an older one: only the exact match is merged.
  struct TCase {
    std::string folder;
    int generationOffset;
    bool merged;
  };
  const TCase cases[] = {
      {"/x/", 0, true},  {"/x", 0, true},     // the trailing "/" is added
      {"/X/", 0, false},                      // another folder: case counts
      {"/y/", 0, false}, {"/x/", -1, false},  // an older scan of the same folder
      {"/x/", 1, false},
  };
  for (const TCase& c : cases) {
    MakeQuiet();
    Quiet->GetSlideShow()->Objects()->Add(Picture("/x/b.jpg"));
    Tree->Seen.clear();
    // The sum is unsigned, so an offset of -1 from generation 0 would wrap to the largest value,
    // which still differs from the current one.
    std::unique_ptr<TBrowserThread> sender = Sender(Quiet->GetScanGeneration() + c.generationOffset);
    TOwnedObject<TSlideShowObjectList> batch = Batch({"a.jpg", "c.jpg"});
    // The serial lets the test ask whether the object is still alive without touching a pointer
    // that may already be freed.
    const TObjectSerial serial = batch->Items(0)->GetSerial();
    Quiet->MergeBatch(sender.get(), c.folder, batch.get());
    // One object was there and the batch has two, so a merge gives 3 and a refusal leaves 1.
    EXPECT_EQ(Quiet->GetSlideShow()->Objects()->GetCount(), c.merged ? 3 : 1) << c.folder << c.generationOffset;
    EXPECT_EQ(Tree->Seen.size(), c.merged ? 2u : 0u);
    // A refusal hands the objects to the batch list, which was made without owning them. Otherwise
    // nobody would free them.
    EXPECT_EQ(batch->GetOwnsObjects(), !c.merged);
    // Freed here on purpose, before the serial is checked: the fate of the objects depends on who
    // owned them at this moment.
    batch.reset();
    // A refused batch's objects go with the list; merged ones stay.
    EXPECT_EQ(ObjectSerialAlive(serial), c.merged) << c.folder << c.generationOffset;
  }
}

// --- choosing folders ---

TEST_F(BrowserMainApplicationTest, SetFolderScansOnlyWhenNeeded) {
  // Stored before the application is made, so it starts with this folder as the last one, as after
  // a restart.
  GetBrowserMainApplicationProperties()->LastFolder = "/a/";
  Quiet = MakeRef<TQuietBrowserApplication>();
  EXPECT_TRUE(Quiet->FirstOpen);
  // The first folder is scanned even though it is the stored one.
  Quiet->SetFolder("/a", false);
  EXPECT_EQ(Quiet->Scans, (std::vector<std::string>{"/a/"}));
  EXPECT_FALSE(Quiet->FirstOpen);
  struct TStep {
    std::string folder;
    bool force;
    std::size_t scans;
  };
  // The scan counts add up over the steps. A missing "/" makes no new folder, so the second step
  // stays at 1; force gives 2, the other letter case 3 and the new folder 4, where its form with
  // "/" leaves it.
  for (const TStep& step : {TStep{"/a/", false, 1}, TStep{"/a", false, 1}, TStep{"/a/", true, 2},
                            TStep{"/A/", false, 3}, TStep{"/b/c", false, 4}, TStep{"/b/c/", false, 4}}) {
    Quiet->SetFolder(step.folder, step.force);
    EXPECT_EQ(Quiet->Scans.size(), step.scans) << step.folder << step.force;
    EXPECT_EQ(Quiet->GetLastFolder(), IncludeTrailingBackslash(step.folder));
  }
  // The switches of the settings go to the scan.
  Quiet->Settings()->Recursive = true;
  // A folder not yet shown, since the changed switch reaches a scan only when SetFolder starts
  // one.
  Quiet->SetFolder("/d/", false);
  EXPECT_TRUE(Quiet->ScanRecursive);
  EXPECT_FALSE(Quiet->ScanShowFolders);
}

TEST_F(BrowserMainApplicationTest, AnEmptyFolderOpensTheHomeFolder) {
  // The home folder is taken from HOME, so the test points it at its own folder instead of the
  // user's.
  TScopedEnvironment home("HOME", Dir.c_str());
  Quiet = MakeRef<TQuietBrowserApplication>();
  Quiet->SetFolder("", false);
  EXPECT_EQ(Quiet->GetLastFolder(), Dir + "/");
  EXPECT_EQ(Quiet->Scans, (std::vector<std::string>{Dir + "/"}));
  // Asked again while it is shown: nothing happens.
  int statuses = 0;
  // A real change of folder clears the status bar through this hook, so a count of 0 shows that
  // SetFolder returned early.
  Quiet->MainWindowHooks.SetStatus = [&](std::int32_t, std::int64_t) { ++statuses; };
  // The empty name has to be resolved to the home folder before it is compared with the current
  // one; compared as it is, it would start a second scan.
  Quiet->SetFolder("", false);
  EXPECT_EQ(Quiet->Scans.size(), 1u);
  EXPECT_EQ(statuses, 0);
}

TEST_F(BrowserMainApplicationTest, SetFolderKeepsTheMainWindowInStep) {
  // Folders that are there: only those join the visited folders.
  const std::string q = Dir + "/p/q/";
  const std::string r = Dir + "/p/r/";
  fs::create_directories(q);
  fs::create_directories(r);
  Quiet = MakeRef<TQuietBrowserApplication>();
  auto* explorer = AddView<TFakeExplorerView>(Quiet.get());
  // All hooks write to one log, because what matters is their order as well as the calls
  // themselves.
  std::vector<std::string> log;
  TBrowserMainWindowHooks& hooks = Quiet->MainWindowHooks;
  hooks.SetStatus = [&](std::int32_t count, std::int64_t size) {
    log.push_back("status " + std::to_string(count) + " " + std::to_string(size));
  };
  hooks.SetFolderWatchActive = [&](bool on) { log.push_back(on ? "watch on" : "watch off"); };
  bool watchFails = false;
  hooks.SetFolderWatchFolder = [&](const std::string& folder, bool sub) {
    log.push_back("watch " + folder + (sub ? " +sub" : ""));
    // SetFolder has to catch this: it reports nothing here but goes on to switch the watch on, and
    // an exception that got out would leave the window half updated.
    if (watchFails) throw std::runtime_error("cannot watch");
  };
  hooks.FillRecentFolderBox = [&](TStringList* folders, const std::string& current) {
    // The visited folders are program-wide: the newest is this one.
    log.push_back("box " + folders->Get(folders->GetCount() - 1) + " " + current);
  };
  hooks.UpdateBackForward = [&] { log.push_back("back/forward"); };

  Quiet->SetFolder(Dir + "/p/q", false);
  // The watch is switched off first and on again only after it has been given the new folder, so
  // it never runs on the folder just left. The recent folder box already lists the new folder when
  // it is filled.
  EXPECT_EQ(log, (std::vector<std::string>{"status 0 0", "watch off", "box " + q + " " + q, "back/forward", "watch " + q,
                                           "watch on"}));
  EXPECT_EQ(explorer->Shown, 1);
  EXPECT_EQ(Quiet->RecentDirProperties->Folders()->Get(Quiet->RecentDirProperties->Folders()->GetCount() - 1), q);
  // A folder that cannot be watched: the watch goes on all the same.
  log.clear();
  watchFails = true;
  Quiet->Settings()->Recursive = true;
  Quiet->SetFolder(r, false);
  // Only the last two entries are compared, since the earlier steps are covered by the first
  // change of folder.
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log[log.size() - 2], "watch " + r + " +sub");
  EXPECT_EQ(log.back(), "watch on");
  EXPECT_EQ(explorer->Shown, 2);
  // Nothing at all for the current folder.
  log.clear();
  Quiet->SetFolder(r, false);
  EXPECT_TRUE(log.empty());
  Quiet->RefreshFolderViews();
  EXPECT_EQ(explorer->Refreshed, 1);
  // The slideshow of a folder has no design aspect.
  EXPECT_EQ(Quiet->GetSlideShow()->SlideShowProperties()->AspectX, -1);
  EXPECT_EQ(Quiet->GetSlideShow()->SlideShowProperties()->AspectY, -1);
}

TEST_F(BrowserMainApplicationTest, ExecutingAFolderObjectOpensItsFolder) {
  // The current folder is the sub-folder of the parent object below, so executing the parent is a
  // real change of folder.
  MakeQuiet("/home/u/bilder/");
  auto* parent = NewObject<TRootFolderSlideShowObject>();
  // Stored without the trailing "/"; SetFolder adds it, which is why the folders checked below end
  // in one.
  parent->FolderPath = "/home/u";
  auto* sub = NewObject<TFolderSlideShowObject>();
  sub->FolderPath = "/home/u/bilder/2024";
  Quiet->GetSlideShow()->Objects()->Add(parent);
  Quiet->GetSlideShow()->Objects()->Add(sub);

  // Focused but not selected (Ctrl+click took it off): nothing.
  Tree->Focused = parent;
  Quiet->ExecuteObject(nullptr);
  EXPECT_TRUE(Quiet->Scans.empty());
  // The focused object must also be among the selected ones. Now both hold for the parent, and its
  // folder is opened.
  Tree->Selected = {parent};
  Quiet->ExecuteObject(nullptr);
  EXPECT_EQ(Quiet->GetLastFolder(), "/home/u/");
  EXPECT_EQ(Quiet->Scans, (std::vector<std::string>{"/home/u/"}));

  // Nothing without a selection; a picture runs the double-click plug-in,
  // when one is chosen, through its hook. (The folder change freed the
  // objects the fake tree held.)
  Tree->Selected.clear();
  Tree->Focused = nullptr;
  Quiet->ExecuteObject(nullptr);
  EXPECT_EQ(Quiet->Scans.size(), 1u);
  auto* picture = Picture("/home/u/a.jpg");
  // The slide show is asked for its list again here, because the earlier objects went with the
  // change of folder.
  Quiet->GetSlideShow()->Objects()->Add(picture);
  Tree->Focused = picture;
  Tree->Selected = {picture};
  int runs = 0;
  BrowserCommandHooks().RunDoubleClickPlugin = [&](TInterfacedPlugin*, TSlideShowObject* obj) {
    EXPECT_EQ(obj, picture);
    ++runs;
  };
  Quiet->ExecuteObject(nullptr);
  EXPECT_EQ(Quiet->Scans.size(), 1u);
  // Whether a double-click plug-in is chosen depends on the main settings, so the expected count
  // is taken from them and the test holds in both cases.
  EXPECT_EQ(runs, GetMainProperties()->GetDoubleClickPlugin() ? 1 : 0);
}

// --- commands ---

TEST_F(BrowserMainApplicationTest, DeletedFilesLeaveTheSlideshow) {
  // shift asks for permanent deletion. hookDeletes says whether the hook really removes the files,
  // so false plays a deletion that the user cancelled or that failed.
  struct TCase {
    bool shift;
    bool hookDeletes;
    bool folders;  // the parent folder and a sub-folder are shown
  };
  for (const TCase& c : {TCase{false, true, false}, TCase{true, true, false}, TCase{false, false, false},
                         TCase{false, true, true}}) {
    SCOPED_TRACE(std::string(c.shift ? "shift " : "") + (c.hookDeletes ? "deleted" : "kept") +
                 (c.folders ? " with folders" : ""));
    const std::string folder = Dir + "/del/";
    fs::create_directories(folder);
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) {
      // Each file has 100 bytes, so the status totals can be read off: 300 for all three, 200
      // after one is gone.
      std::ofstream(folder + name, std::ios::binary) << std::string(100, 'x');
    }
    MakeQuiet(folder);
    std::unique_ptr<TBrowserThread> sender = Sender(Quiet->GetScanGeneration());
    TOwnedObject<TSlideShowObjectList> batch = Batch({"a.jpg", "b.jpg", "c.jpg"}, folder);
    if (c.folders) {
      auto* parent = NewObject<TRootFolderSlideShowObject>();
      parent->FolderPath = Dir + "/";
      auto* sub = NewObject<TFolderSlideShowObject>();
      sub->FolderPath = folder + "sub/";
      batch->Insert(0, sub);
      // Inserted at 0 after the sub-folder, so the order is parent, sub-folder, then the files;
      // the first file is then at index 2.
      batch->Insert(0, parent);
    }
    Quiet->MergeBatch(sender.get(), folder, batch.get());
    TSlideShowObjectList* top = Quiet->GetSlideShow()->Objects();
    const int first = c.folders ? 2 : 0;
    TSlideShowObject* a = top->Items(first);
    TSlideShowObject* b = top->Items(first + 1);
    TSlideShowObject* c3 = top->Items(first + 2);
    Tree->Selected = {b};
    Tree->Seen.clear();

    std::vector<std::string> asked;
    bool permanently = false;
    // The hook returns no result. The application has to look at which files are still there, and
    // only those missing lose their object.
    BrowserCommandHooks().DeleteFiles = [&](const std::vector<std::string>& files, bool forGood) {
      asked = files;
      permanently = forGood;
      if (c.hookDeletes)
        for (const std::string& file : files) fs::remove(file);
    };
    Quiet->ShiftKeyDown = [&] { return c.shift; };
    std::vector<std::string> log;
    Quiet->MainWindowHooks.SetFolderWatchActive = [&](bool on) { log.push_back(on ? "watch on" : "watch off"); };
    Quiet->MainWindowHooks.AfterCommand = [&] { log.push_back("after"); };
    Quiet->MainWindowHooks.SetStatus = [&](std::int32_t count, std::int64_t size) {
      log.push_back("status " + std::to_string(count) + " " + std::to_string(size));
    };

    Quiet->DeleteSelectedFiles();

    EXPECT_EQ(asked, (std::vector<std::string>{folder + "b.jpg"}));
    EXPECT_EQ(permanently, c.shift);
    if (c.hookDeletes) {
      // With folders shown four objects remain, without them two. The status expected below is 2
      // files either way, since folders are not counted.
      ASSERT_EQ(top->GetCount(), first + 2);
      EXPECT_EQ(top->Items(first), a);
      EXPECT_EQ(top->Items(first + 1), c3);
      ASSERT_EQ(Tree->CountSeen(ckRemoved, ccStructure), 1);
      // The watch stays off for the whole command, so the program's own deletion does not come
      // back as an outside change. It is switched on again last, also when no file was deleted.
      EXPECT_EQ(log, (std::vector<std::string>{"watch off", "status 2 200", "after", "watch on"}));
      // The object now at the deleted one's place is selected.
      EXPECT_EQ(Tree->SelectedByApp, (std::vector<TSlideShowObject*>{c3}));
    } else {
      EXPECT_EQ(Names(top), (std::vector<std::string>{"a.jpg", "b.jpg", "c.jpg"}));
      EXPECT_EQ(Tree->CountSeen(ckRemoved, ccStructure), 0);
      EXPECT_EQ(log, (std::vector<std::string>{"watch off", "status 3 300", "after", "watch on"}));
    }
    // The next case starts from an empty folder and creates all three files again.
    fs::remove_all(folder);
  }
}

// After a delete the keys go on from the first object still there after the
// last one deleted, else from the new last one; nothing selected deletes
// nothing (not the focused object, not the first).
TEST_F(BrowserMainApplicationTest, DeletingSelectsTheNeighbourAndNothingSelectedDeletesNothing) {
  struct TCase {
    const char* Name;
    std::vector<int> Selected;  // indexes into 0..5
    int Focused;
    std::vector<std::string> Left;
    int Next;  // the index (before) of the object selected afterwards; -1: none chosen
  };
  // With 0, 2 and 4 deleted the search starts after 4 and takes 5, though 1 and 3 are left as
  // well. With 4 and 5 deleted nothing follows, so the new last object, 3, is taken.
  const TCase cases[] = {
      {"nothing selected, the third focused", {}, 2, {"0", "1", "2", "3", "4", "5"}, -1},
      {"the last", {5}, 5, {"0", "1", "2", "3", "4"}, 4},
      {"the second and third", {1, 2}, 2, {"0", "3", "4", "5"}, 3},
      {"three apart", {0, 2, 4}, 4, {"1", "3", "5"}, 5},
      {"the last two", {4, 5}, 5, {"0", "1", "2", "3"}, 3},
      {"all", {0, 1, 2, 3, 4, 5}, 0, {}, -1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string folder = Dir + "/neighbours/";
    const std::vector<std::string> names = ShowSixFiles(folder);
    TSlideShowObjectList* top = Quiet->GetSlideShow()->Objects();
    std::vector<TSlideShowObject*> objects;
    // Pointers by their index before the deletion. The objects that stay keep their address, so
    // Next can be checked through this list after the indexes have shifted.
    for (int i = 0; i < top->GetCount(); ++i) objects.push_back(top->Items(i));
    Tree->Selected.clear();
    for (int i : c.Selected) Tree->Selected.push_back(objects[static_cast<std::size_t>(i)]);
    Tree->Focused = objects[static_cast<std::size_t>(c.Focused)];
    Tree->SelectedByApp.clear();
    std::vector<std::string> asked;
    BrowserCommandHooks().DeleteFiles = [&](const std::vector<std::string>& files, bool) {
      // Appends, so the total is right whether the hook is called once or several times.
      asked.insert(asked.end(), files.begin(), files.end());
      for (const std::string& file : files) fs::remove(file);
    };
    Quiet->ShiftKeyDown = [] { return false; };

    Quiet->DeleteSelectedFiles();

    EXPECT_EQ(asked.size(), c.Selected.size());
    std::vector<std::string> left;
    // The stem drops ".jpg", so the rest can be compared with the short names of the case.
    for (int i = 0; i < top->GetCount(); ++i) left.push_back(fs::path(Names(top)[static_cast<std::size_t>(i)]).stem());
    EXPECT_EQ(left, c.Left);
    for (int i = 0; i < 6; ++i) {
      const bool selected = std::count(c.Selected.begin(), c.Selected.end(), i) > 0;
      EXPECT_EQ(fs::exists(folder + names[static_cast<std::size_t>(i)]), !selected) << names[static_cast<std::size_t>(i)];
    }
    if (c.Next >= 0) {
      EXPECT_EQ(Tree->SelectedByApp, (std::vector<TSlideShowObject*>{objects[static_cast<std::size_t>(c.Next)]}));
      // Selecting the neighbour is not enough: the focus has to move too, or the keys would go on
      // from a deleted object.
      EXPECT_EQ(Tree->Focused, objects[static_cast<std::size_t>(c.Next)]);
    } else {
      // The focus is not checked here, because after deleting everything the fake view may hold a
      // pointer to a freed object.
      EXPECT_TRUE(Tree->SelectedByApp.empty());
    }
    Quiet = nullptr;
    fs::remove_all(folder);
  }
}

TEST_F(BrowserMainApplicationTest, StatusTotalsCountEachFileOnceAndWaitForTheWatch) {
  const std::string folder = Dir + "/";
  std::ofstream(folder + "a.jpg", std::ios::binary) << std::string(1536, 'x');
  MakeQuiet(folder);
  TSlideShowObjectList* top = Quiet->GetSlideShow()->Objects();
  top->Add(Picture(folder + "a.jpg"));
  // A second object of the same file, as a tool-box preset may make.
  top->Add(Picture(folder + "a.jpg"));
  top->Add(Picture(folder + "gone.jpg"));
  auto* sub = NewObject<TFolderSlideShowObject>();
  sub->FolderPath = folder + "sub";
  top->Add(sub);
  std::vector<std::pair<std::int32_t, std::int64_t>> shown;
  Quiet->MainWindowHooks.SetStatus = [&](std::int32_t count, std::int64_t size) { shown.emplace_back(count, size); };
  // While the watch is reported active, UpdateStatusTotals shows nothing; the second call, with
  // the watch off, has to deliver the totals.
  bool watching = true;
  Quiet->MainWindowHooks.IsFolderWatchActive = [&] { return watching; };
  Quiet->UpdateStatusTotals();
  EXPECT_TRUE(shown.empty());
  watching = false;
  Quiet->UpdateStatusTotals();
  // The files, each once; neither the missing file nor the folder counts.
  EXPECT_EQ(shown, (std::vector<std::pair<std::int32_t, std::int64_t>>{{1, 1536}}));
}

TEST_F(BrowserMainApplicationTest, CommandsWithoutTheirUnitsDoNothing) {
  MakeQuiet();
  auto* picture = Picture("/x/a.jpg");
  Quiet->GetSlideShow()->Objects()->Add(picture);
  Tree->Focused = picture;
  Tree->Selected = {picture};
  int boxes = 0;
  // Takes the place of the real message box, which would wait for a click. The earlier handler is
  // kept to be put back at the end.
  TMessageBoxHandler before =
      SetMessageBoxHandler([&](const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons) {
        ++boxes;
        EXPECT_EQ(text, "Fehler beim Erstellen des Hintergrundbildes.");
        EXPECT_EQ(type, mtError);
        EXPECT_EQ(buttons, MsgDlgButtons(mbOK));
        return TModalResult(mrOk);
      });
  // Empty hooks: nothing happens, the options answer 0.
  EXPECT_EQ(Quiet->ShowProgramOptions(nullptr), 0);
  Quiet->SetFocusedAsWallpaper();
  Quiet->ShowFullSize();
  Quiet->OpenInAssociatedApplication();
  Quiet->RenameFocusedFile();
  Quiet->SendSelectionByEMail();
  EXPECT_EQ(Quiet->GetObjectsPopupMenu(), nullptr);
  Quiet->ShowHelp(1, "", "");
  EXPECT_EQ(boxes, 0);

  // A wallpaper that fails shows the error box.
  BrowserCommandHooks().SetObjectAsWallpaper = [](TSlideShowObject*) { return false; };
  Quiet->SetFocusedAsWallpaper();
  EXPECT_EQ(boxes, 1);
  BrowserCommandHooks().SetObjectAsWallpaper = [](TSlideShowObject*) { return true; };
  Quiet->SetFocusedAsWallpaper();
  EXPECT_EQ(boxes, 1);

  // The full-size view shows the repository view's object when it has the
  // focus, else the focused one.
  std::vector<TSlideShowObject*> fullSize;
  BrowserCommandHooks().ShowOriginalView = [&](TSlideShowObject* obj) { fullSize.push_back(obj); };
  TSlideShowObject* repositoryObject = nullptr;
  // Reads the variable at each call, so assigning repositoryObject later moves the focus to the
  // repository view without setting the hook again.
  BrowserCommandHooks().FocusedRepositoryObject = [&] { return repositoryObject; };
  Quiet->ShowFullSize();
  auto* other = Picture("/x/b.jpg");
  Quiet->GetSlideShow()->Objects()->Add(other);
  repositoryObject = other;
  Quiet->ShowFullSize();
  // The first call found no repository object and used the focused picture; the second preferred
  // the repository's object, although the focus in the tree was still on the picture.
  EXPECT_EQ(fullSize, (std::vector<TSlideShowObject*>{picture, other}));

  // Focused but not selected (Ctrl+click took it off): no command acts on
  // it; with another object selected, on that one.
  repositoryObject = nullptr;
  fullSize.clear();
  std::vector<TSlideShowObject*> wallpapers, renamed;
  BrowserCommandHooks().SetObjectAsWallpaper = [&](TSlideShowObject* obj) {
    wallpapers.push_back(obj);
    return true;
  };
  BrowserCommandHooks().RenameObjectFile = [&](TSlideShowObject* obj, TSlideShow*) { renamed.push_back(obj); };
  Tree->Selected.clear();
  Quiet->ShowFullSize();
  Quiet->SetFocusedAsWallpaper();
  Quiet->RenameFocusedFile();
  EXPECT_TRUE(fullSize.empty() && wallpapers.empty() && renamed.empty());
  // The focus stays on picture while other is selected, so all three commands have to leave the
  // focused object and act on the selected one.
  Tree->Selected = {other};
  Quiet->ShowFullSize();
  Quiet->SetFocusedAsWallpaper();
  Quiet->RenameFocusedFile();
  EXPECT_EQ(fullSize, (std::vector<TSlideShowObject*>{other}));
  EXPECT_EQ(wallpapers, (std::vector<TSlideShowObject*>{other}));
  EXPECT_EQ(renamed, (std::vector<TSlideShowObject*>{other}));
  BrowserCommandHooks().RenameObjectFile = nullptr;

  // Options closed with OK: the views take the settings and the folder is
  // scanned again.
  BrowserCommandHooks().ShowProgramOptionsDialog = [](const TClass*) { return true; };
  const int changes = Tree->PropertiesChanges;
  EXPECT_EQ(Quiet->ShowProgramOptions(nullptr), 1);
  EXPECT_EQ(Tree->PropertiesChanges, changes + 1);
  // "/x/" is already the current folder, so this scan shows that closing the options with OK
  // forces one.
  EXPECT_EQ(Quiet->Scans, (std::vector<std::string>{"/x/"}));
  BrowserCommandHooks().ShowProgramOptionsDialog = [](const TClass*) { return false; };
  EXPECT_EQ(Quiet->ShowProgramOptions(nullptr), 0);
  // Cancelling answers 0 and starts no scan: the single entry is the one from before.
  EXPECT_EQ(Quiet->Scans.size(), 1u);
  // The handler refers to variables of this test and must not stay installed after it.
  SetMessageBoxHandler(before);
}

// The application makes the one right-click menu manager, whose open menu
// the command hook answers while the application lives.
TEST_F(BrowserMainApplicationTest, OwnsTheRightClickMenuManager) {
  MakeQuiet();
  TFolderSlideShowContextMenuManager* manager = Quiet->GetFolderContextMenuManager();
  ASSERT_NE(manager, nullptr);
  // The fixture emptied the hooks before the application was made, so it is the application that
  // filled this one.
  ASSERT_TRUE(BrowserCommandHooks().FolderContextMenu);
  // The hook is filled but no menu is open yet: it answers null, which callers have to expect.
  EXPECT_EQ(BrowserCommandHooks().FolderContextMenu(), nullptr);
  manager->ShellMenuEnabled = true;
  manager->FallbackEnabled = true;
  manager->FallbackPath = QDir::tempPath().toStdString();
  // The desktop's applications are not asked.
  const TShellLauncher launcher = ShellLauncher();
  ShellLauncher().ApplicationsFor = [](const std::string&) { return std::vector<TShellApplication>(); };
  manager->ShowForObjectsAt(nullptr, nullptr);
  ShellLauncher() = launcher;
  QMenu* menu = BrowserCommandHooks().FolderContextMenu();
  ASSERT_NE(menu, nullptr);
  // The hook and the manager have to name the same menu, since other code reaches it only through
  // the hook.
  EXPECT_EQ(menu, manager->GetShownMenu());
  // Closed while its manager still exists, because the application is released next.
  menu->close();
  Quiet = nullptr;
  // The hook is emptied together with the application, so that a later call cannot reach a manager
  // that is gone.
  EXPECT_FALSE(BrowserCommandHooks().FolderContextMenu);
}

// --- a folder end to end ---

// A folder of small JPEGs arrives as a sorted slideshow with its totals; a
// second visit takes every thumbnail from the cache.
// Movies of every extension the movie pictures are registered for, in
// either letter case, are listed like pictures and show their first frames.
TEST_F(BrowserMainApplicationTest, MoviesAreListedWhateverTheCaseOfTheirExtension) {
  const std::string ffmpeg = FindInPath("ffmpeg");
  // Without the tool there are no movies to test with, so the test is skipped instead of failing.
  if (ffmpeg.empty()) GTEST_SKIP() << "the ffmpeg tool is not installed (tools/install-deps.sh installs it)";
  const std::string folder = Dir + "/movies";
  fs::create_directories(folder);
  struct TMovie {
    const char* Name;
    std::vector<std::string> Options;
  };
  // The names alternate between lower and upper case while their first letters ascend, so this is
  // also the order expected if letter case plays no part in sorting. By plain character codes,
  // B.AVI would come before a.avi.
  const std::vector<TMovie> movies = {
      {"a.avi", {"-c:v", "mjpeg", "-f", "avi"}},      {"B.AVI", {"-c:v", "mpeg4", "-f", "avi"}},
      {"c.mov", {"-c:v", "mpeg4", "-f", "mov"}},      {"D.MOV", {"-c:v", "mjpeg", "-f", "mov"}},
      {"e.mpg", {"-c:v", "mpeg1video", "-f", "mpeg"}}, {"F.MPG", {"-c:v", "mpeg2video", "-f", "vob"}},
      {"g.mpeg", {"-c:v", "mpeg1video", "-f", "mpeg"}}, {"H.MPEG", {"-c:v", "mpeg1video", "-f", "mpeg"}},
      {"i.wmv", {"-c:v", "wmv2", "-f", "asf"}},       {"J.WMV", {"-c:v", "wmv2", "-f", "asf"}},
  };
  // One run of the tool makes them all.
  std::vector<std::string> args = {"-hide_banner", "-loglevel", "error", "-nostdin", "-y",
                                   "-f",           "lavfi",     "-i",    "testsrc=size=64x48:rate=25:duration=0.2"};
  for (const TMovie& movie : movies) {
    // ffmpeg applies options to the output named after them, so each movie repeats its stream
    // choice and its own codec and format before its file name.
    args.insert(args.end(), {"-map", "0:v"});
    args.insert(args.end(), movie.Options.begin(), movie.Options.end());
    args.push_back(folder + "/" + movie.Name);
  }
  ASSERT_EQ(RunProgram(ffmpeg, args).ExitCode, 0);

  BuildExtensionClassTable();
  IPtr<TBrowserMainApplication> app = MakeRef<TBrowserMainApplication>();
  ASSERT_NE(app->FileKindProperties, nullptr);
  // The test relies on the default kinds, so a changed default is reported here and not as a
  // missing movie further down.
  ASSERT_EQ(app->FileKindProperties->Kinds, fkPictureFiles | fkSoundFiles) << "the kinds the browser lists at first";
  AddView<TFakeTreeView>(app.get());
  app->SetSlideShow(nullptr);
  app->SetFolder(folder, false);
  ASSERT_NE(app->GetScanThread(), nullptr);
  // Waits for the scan thread while running the work queued for the main thread, through which the
  // batches arrive. Just blocking here would leave the list empty.
  ASSERT_TRUE(WaitDrainingFor([&] { return app->GetScanThread()->Finished(); }, 60s));
  TSlideShowObjectList* top = app->GetSlideShow()->Objects();
  std::vector<std::string> expected;
  for (const TMovie& movie : movies) expected.push_back(movie.Name);
  EXPECT_EQ(Names(top), expected);
  for (int i = 0; i < top->GetCount(); ++i) EXPECT_EQ(top->Items(i)->ClassType(), ClassOf<TBPSSO>());
  // The first frames, as thumbnails.
  const auto framed = [&] {
    for (int i = 0; i < top->GetCount(); ++i) {
      IPtr<IThumbnail> thumbnail = Query<IThumbnail>(static_cast<ISlideShowObject*>(top->Items(i)));
      if (!thumbnail || !thumbnail->HasThumbnail()) return false;
    }
    return !app->ThumbnailThreadsRunning();
  };
  ASSERT_TRUE(WaitDrainingFor(framed, 120s));
  for (int i = 0; i < top->GetCount(); ++i) {
    // The returned bitmap is owned by the test. It is checked for its width as well, since
    // HasThumbnail alone does not show that a frame was decoded.
    TOwnedObject<TBitmap32Imp> frame =
        Query<IThumbnail>(static_cast<ISlideShowObject*>(top->Items(i)))->GetThumbnailBitmap(0, 0);
    EXPECT_TRUE(frame && frame->Width() > 0) << expected[std::size_t(i)];
  }
  app->StopScan();
}

TEST_F(BrowserMainApplicationTest, AFolderArrivesSortedAndComesBackFromTheCache) {
  TThumbnailCachingProperties* caching = RegisterThumbnailCachingProperties();
  ASSERT_NE(caching, nullptr);
  const std::string cacheFolder = Dir + "/cache";
  fs::create_directories(cacheFolder);
  caching->CachingActive = true;
  caching->StorePerFolder = 0;
  // Points the cache into the test's folder, so the user's own cache is neither read nor written.
  caching->CacheFolder = cacheFolder;

  const std::string folder = Dir + "/pics";
  const std::string other = Dir + "/empty";
  fs::create_directories(folder);
  fs::create_directories(other);
  // More than two batches of 50, so the slide show has to be put together from several merges.
  constexpr int fileCount = 130;
  std::vector<std::string> names;
  for (int i = 0; i < fileCount; ++i) {
    char name[16];
    // Three digits with leading zeros make the order by name the same as the order by number, and
    // "p129.jpg" with its final zero fits the 16 characters.
    std::snprintf(name, sizeof name, "p%03d.jpg", i);
    names.push_back(name);
  }
  std::vector<std::string> shuffled = names;
  // The files are written out of order, so a sorted result cannot come from the order of creation.
  // The fixed seed makes each run repeat the same order.
  std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(7));
  std::int64_t totalSize = 0;
  for (std::size_t i = 0; i < shuffled.size(); ++i) {
    WriteJpeg(folder + "/" + shuffled[i], 32, 24, qRgb(int(i) % 256, 80, 160));
    // The sizes of the JPEGs are not known beforehand, so the expected total is added up from the
    // disk.
    totalSize += std::int64_t(fs::file_size(folder + "/" + shuffled[i]));
  }
  // Files the folder's kinds do not list.
  std::ofstream(folder + "/notes.txt") << "x";

  // The program builds it once the plug-ins are loaded.
  BuildExtensionClassTable();
  IPtr<TBrowserMainApplication> app = MakeRef<TBrowserMainApplication>();
  auto* tree = AddView<TFakeTreeView>(app.get());
  app->SetSlideShow(nullptr);
  std::vector<std::pair<std::int32_t, std::int64_t>> totals;
  app->MainWindowHooks.SetStatus = [&](std::int32_t count, std::int64_t size) { totals.emplace_back(count, size); };

  // Asks for the slide show's list on every call, because the folder changes in between. The count
  // comes first, so a list still being filled does not pass with the few objects it has.
  const auto allThumbnails = [&] {
    TSlideShowObjectList* top = app->GetSlideShow()->Objects();
    if (top->GetCount() != fileCount) return false;
    for (int i = 0; i < top->GetCount(); ++i) {
      if (!Supports<IThumbnail>(static_cast<ISlideShowObject*>(top->Items(i)))) return false;
      if (!Query<IThumbnail>(static_cast<ISlideShowObject*>(top->Items(i)))->HasThumbnail()) return false;
    }
    return true;
  };
  // There may be no scan thread at the moment; that counts as not ended.
  const auto scanEnded = [&] { return app->GetScanThread() && app->GetScanThread()->Finished(); };

  // On the test clock a batch is due at 50 objects once the clock moved on.
  SetTestClock(0);
  app->SetFolder(folder, false);
  ASSERT_NE(app->GetScanThread(), nullptr);
  AdvanceTestClock(1000);
  ASSERT_TRUE(WaitDrainingFor(scanEnded, 60s));
  ClearTestClock();
  TSlideShowObjectList* top = app->GetSlideShow()->Objects();
  EXPECT_EQ(Names(top), names);
  for (int i = 0; i < top->GetCount(); ++i) EXPECT_EQ(top->Items(i)->ClassType(), ClassOf<TBPSSO>());
  EXPECT_EQ(tree->CountSeen(ckInserted, ccStructure), fileCount);
  // The cleared status bar, then the running totals of each batch.
  ASSERT_GE(totals.size(), 2u);
  EXPECT_EQ(totals.front(), (std::pair<std::int32_t, std::int64_t>{0, 0}));
  // The text file adds neither to the count nor to the size.
  EXPECT_EQ(totals.back(), (std::pair<std::int32_t, std::int64_t>{fileCount, totalSize}));
  // Each entry has to grow in both numbers: a batch adds files to the totals so far, and no entry
  // repeats or restarts them.
  for (std::size_t i = 1; i < totals.size(); ++i) {
    EXPECT_GT(totals[i].first, totals[i - 1].first);
    EXPECT_GT(totals[i].second, totals[i - 1].second);
  }
  ASSERT_TRUE(WaitDrainingFor(allThumbnails, 120s));
  EXPECT_GT(tree->CountSeen(ckChanged, 32), 0);

  // Leaving the folder saves its thumbnails.
  app->SetFolder(other, false);
  ASSERT_TRUE(WaitDrainingFor(scanEnded, 60s));
  bool databaseWritten = false;
  for (const auto& entry : fs::directory_iterator(cacheFolder))
    databaseWritten = databaseWritten || entry.path().extension() == ".bvthumbdb";
  EXPECT_TRUE(databaseWritten);

  // The second visit: every thumbnail comes with the scan, none is made.
  tree->Seen.clear();
  app->SetFolder(folder, false);
  ASSERT_TRUE(WaitDrainingFor(scanEnded, 60s));
  EXPECT_EQ(Names(app->GetSlideShow()->Objects()), names);
  // Checked directly, without a wait: the thumbnails have to be there as soon as the scan has
  // ended.
  EXPECT_TRUE(allThumbnails());
  // The threads must be at rest before the next line can claim that none of them made a thumbnail;
  // a late one would otherwise be missed.
  ASSERT_TRUE(WaitDrainingFor([&] { return !app->ThumbnailThreadsRunning(); }, 60s));
  // The first visit showed changes with this code while thumbnails were being made. None now means
  // that the cache supplied them all.
  EXPECT_EQ(tree->CountSeen(ckChanged, 32), 0);
  EXPECT_EQ(tree->CountSeen(ckInserted, ccStructure), fileCount);

  app->StopScan();
  // The application ends while the test's cache folder is still set, so anything it stores on its
  // way out does not go to the default folder.
  app = nullptr;
  caching->CacheFolder = GetDefaultThumbnailCacheFolder();
}

// A rescan of the folder shown comes back to where the user was: with
// nothing selected the focused file is selected; with every selected file
// gone (by another program, or filtered out) the next one still there after
// the last of them, else the one before it.
TEST_F(BrowserMainApplicationTest, ARescanSelectsTheFocusedFileOrTheNeighbourOfWhatWent) {
  // All numbers are indexes before the rescan. Gone lists the files missing from the new batch,
  // whether or not the user was on them.
  struct TCase {
    const char* Name;
    std::vector<int> Selected;  // indexes into 0..5
    int Focused;
    std::vector<int> Gone;  // not found by the rescan
    int Next;               // selected and focused afterwards
  };
  // With 1 and 4 selected and 4 gone, the surviving selection 1 is kept and no neighbour is looked
  // for. With 2 and 4 gone but only 2 selected, the search starts after 2 and finds 3.
  const TCase cases[] = {
      {"nothing selected, the fourth focused", {}, 3, {}, 3},
      {"nothing selected, the focused one gone", {}, 3, {3}, 4},
      {"the third gone", {2}, 2, {2}, 3},
      {"the second and third gone", {1, 2}, 2, {1, 2}, 3},
      {"the last gone", {5}, 5, {5}, 4},
      {"one of two gone", {1, 4}, 4, {4}, 1},
      // Files the user was not on that went too do not move the neighbour.
      {"the third gone, the fifth with it", {2}, 2, {2, 4}, 3},
      {"nothing selected, the focused second gone, the fourth with it", {}, 1, {1, 3}, 2},
  };
  // The files not found again are deleted (another program, the desktop's
  // trash: the objects no longer resolve their files) or still there but
  // left out (a file-type filter).
  for (const bool deleted : {true, false}) {
    for (const TCase& c : cases) {
      SCOPED_TRACE(c.Name);
      SCOPED_TRACE(deleted ? "the files deleted" : "the files left out by a filter");
      const std::string folder = Dir + "/rescan/";
      const std::vector<std::string> names = ShowSixFiles(folder);
      TSlideShowObjectList* top = Quiet->GetSlideShow()->Objects();
      ASSERT_EQ(top->GetCount(), 6);
      Tree->Selected.clear();
      for (int i : c.Selected) Tree->Selected.push_back(top->Items(i));
      Tree->Focused = top->Items(c.Focused);
      // Cleared before the rescan, so it holds just what the application selects in answer to it.
      Tree->SelectedByApp.clear();
      if (deleted)
        for (int i : c.Gone) fs::remove(folder + names[static_cast<std::size_t>(i)]);

      // Forced, because the folder is the one already shown. The application has to note the
      // selected and focused files during this call, as their objects do not survive it.
      Quiet->SetFolder(folder, true);
      std::vector<std::string> found;
      for (int i = 0; i < 6; ++i)
        if (std::count(c.Gone.begin(), c.Gone.end(), i) == 0) found.push_back(names[static_cast<std::size_t>(i)]);
      // Taken after SetFolder, so the batch belongs to the scan the application now waits for.
      std::unique_ptr<TBrowserThread> rescan = Sender(Quiet->GetScanGeneration());
      TOwnedObject<TSlideShowObjectList> again = Batch(found, folder);
      Quiet->MergeBatch(rescan.get(), folder, again.get());

      // The rescan brings new objects, so the old pointers say nothing; the choice is compared by
      // file name. The list does not own the objects, which stay with the slide show.
      TOwnedObject<TSlideShowObjectList> chosen(NewObject<TSlideShowObjectList>(nullptr, false));
      for (TSlideShowObject* obj : Tree->SelectedByApp) chosen->Add(obj);
      EXPECT_EQ(Names(chosen.get()), (std::vector<std::string>{names[static_cast<std::size_t>(c.Next)]}));
      // The focus follows the selection. If nothing was selected the expected focus is null, which
      // keeps this line from reading an empty vector.
      EXPECT_EQ(Tree->Focused, Tree->SelectedByApp.empty() ? nullptr : Tree->SelectedByApp.back());
      Quiet = nullptr;
      fs::remove_all(folder);
    }
  }
}
