// Opening documents as the current slideshow (the reader's flags, the
// messages, the older format, the view states of the extra-data block) and
// inserting files as objects with one undo step and the busy window.
#include "browser/application/WorkingSlideShowMainApplication.h"
#include "browser/mainwindow/BrowserCommandHooks.h"
#include "framework/ApplicationInfoInt.h"
#include "framework/FilenameTools.h"
#include "framework/GlobalPaths.h"
#include "framework/InterfaceFactoryTools.h"
#include "framework/ModuleInstance.h"
#include "framework/OrvStreamWinTypes.h"
#include "framework/WorkProgressInt.h"
#include "framework/ui/MessageBoxes.h"
#include "framework/vcl/ClassRegistry.h"
#include "framework/vcl/MemoryStream.h"
#include "framework/vcl/StringList.h"
#include "slideshow/FileKinds.h"
#include "slideshow/ImportOldSlideShow.h"
#include "slideshow/OldSlideShowWriter.h"
#include "slideshow/PicSlideShowObject.h"
#include "slideshow/PicTextSoundCompositeSlideShowObject.h"
#include "slideshow/SlideShow.h"
#include "slideshow/SlideShowUndoList.h"
#include "slideshow/StoredTestObjects.h"
#include "slideshow/UpdateList.h"
#include "views/docking/ViewStateManager.h"
#include "views/settings/MainPropertiesUnit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The busy window as a log of its calls; it can be told to raise on the nth
// caption, the way a failure in the middle of an insertion would.
class TFakeWorkProgress : public TInterfaceImp, public IWorkProgress {
  BV_CLASS(TFakeWorkProgress, TInterfaceImp)
  BV_INTERFACES(TInterfaceImp, IWorkProgress)
public:
  TFakeWorkProgress() = default;
  // Logs the call and counts it in Depth, which StopWorking lowers again. A balanced run therefore
  // ends at 0, and a Depth above 0 means that some path left the busy window open.
  void StartWorking(const std::string& caption) override {
    Calls.push_back("start " + caption);
    ++Depth;
  }
  void SetWorkingCaption(const std::string& caption) override { Calls.push_back("caption " + caption); }
  void StopWorking() override {
    Calls.push_back("stop");
    --Depth;
  }
  // The calls as plain text in the order they came, captions included, so a test can compare a
  // whole run with one list.
  std::vector<std::string> Calls;
  int Depth = 0;
};

// One change as it stood at dispatch, with the object's name in place of its pointer, so a test
// can still check it after an undo or a new slideshow has changed the objects.
struct TWorkingSeenChange {
  std::string Name;
  std::uint8_t Kind;
  std::uint16_t Code;
};

// Gives "?" for null and for objects of other classes. The class test has to come before the cast,
// because only a TListStoreObject has the Name read here.
std::string ObjectName(TSlideShowObject* obj) {
  return obj && obj->InheritsFrom(ClassOf<TListStoreObject>()) ? static_cast<TListStoreObject*>(obj)->Name : "?";
}

// The application without thumbnail threads. Files become stored test
// objects named by their bare names; "<x>.preset" makes three ("<x>1" to
// "<x>3"), a name starting with "none" none, one starting with "boom"
// raises. What the views would be told and the view states handed over are
// kept.
class TTestWorkingApplication : public TWorkingSlideShowMainApplication {
  BV_CLASS(TTestWorkingApplication, TWorkingSlideShowMainApplication)
public:
  TTestWorkingApplication() = default;

  void StartThumbnailThreads() override {}
  void StopThumbnailThreads() override {}
  bool ThumbnailThreadsRunning() override { return false; }
  // Hands out the pointer the test has set, without owning it. A test must reset Focused before
  // the object goes away, since the application outlives the test body and is released in
  // TearDown.
  TSlideShowObject* GetFocusedObject() override { return Focused; }

  // Copies the pending changes first and only then runs the inherited dispatch, so the log holds
  // the list as it stood on entry. Changes adds up over several dispatches until MakeCurrent
  // clears it; Dispatches also counts calls made without a slideshow.
  void DispatchChanges() override {
    if (TSlideShow* show = GetSlideShow()) {
      TUpdateList* changes = show->Changes();
      for (std::int32_t i = 0; i < changes->Count(); ++i) {
        const TUpdateRecord record = changes->GetChange(i);
        Changes.push_back({ObjectName(record.Obj), record.Kind, record.Code});
      }
      // What the dispatch sees while the slideshow is still locked.
      LockAtDispatch = show->UpdateLock();
    }
    ++Dispatches;
    TWorkingSlideShowMainApplication::DispatchChanges();
  }

  // Takes its copy of the states before the inherited call. The manager is empty again once a
  // document is open, so this copy is the only place where a test can still see what was handed
  // over.
  void ApplyViewStates() override {
    ++Applies;
    AppliedStates = GetViewStateManager()->States();
    TWorkingSlideShowMainApplication::ApplyViewStates();
  }

  // Stands in for the real object creation and goes by the file name alone, so the files need not
  // exist. A null result means that a file gave no objects, which the caller has to accept without
  // ending the insertion.
  TOwnedObject<TSlideShowObjectList> CreateFileObjects(const std::string& fileName) override {
    if (RealObjects) return TWorkingSlideShowMainApplication::CreateFileObjects(fileName);
    const std::string bare = StripFileExt(ExtractFileName(fileName));
    // Logged before the raise and the null result below, so Created lists each file that was
    // tried, not just those that became objects.
    Created.push_back(ExtractFileName(fileName));
    if (bare.rfind("boom", 0) == 0) throw std::runtime_error("cannot read " + fileName);
    if (bare.rfind("none", 0) == 0) return nullptr;
    TOwnedObject<TSlideShowObjectList> list(NewObject<TSlideShowObjectList>());
    if (ExtractFileExt(fileName) == ".preset") {
      // "p.preset" has the bare name "p" and gives p1, p2 and p3, a file with more than one object
      // for checking that the insert position moves on by the right amount.
      for (int i = 1; i <= 3; ++i) list->Add(Stored(bare + std::to_string(i)));
    } else {
      list->Add(Stored(bare));
    }
    return list;
  }

  // Switches CreateFileObjects back to the inherited creation, for the test that reads real
  // picture files.
  bool RealObjects = false;
  TSlideShowObject* Focused = nullptr;
  std::vector<TWorkingSeenChange> Changes;
  int Dispatches = 0;
  // Starts at -1, which is no valid result of a dispatch here: a test expecting 0 fails if no
  // dispatch ever took place.
  std::int32_t LockAtDispatch = -1;
  int Applies = 0;
  std::vector<TViewStateManager::TViewState> AppliedStates;
  std::vector<std::string> Created;
};

struct TShownBox {
  std::string Text;
  TMsgDlgType Type;
  TMsgDlgButtons Buttons;
};

// A view-state chunk: the count, then per state the class name and its
// bytes as one sub-chunk.
void WriteViewStates(TOrvStreamWinTypes* stream, const std::vector<TViewStateManager::TViewState>& states) {
  stream->BeginWriteChunk(1281);
  stream->WriteInteger(std::int32_t(states.size()));
  for (const auto& state : states) {
    stream->WriteString(state.ClassName);
    // The sub-chunk keeps the length with the bytes, so a reader can take over a state without
    // understanding it. A state without bytes still gets its sub-chunk, which keeps the next class
    // name in its place.
    stream->BeginWriteSubChunk();
    stream->WriteBuffer(state.Data.data(), std::int64_t(state.Data.size()));
    stream->EndWriteSubChunk();
  }
  stream->EndWriteChunk();
}

// A chunk no reader of ours knows; the document keeps it.
void WriteForeignChunk(TOrvStreamWinTypes* stream) {
  stream->BeginWriteChunk(4711);
  stream->WriteString("kept");
  stream->EndWriteChunk();
}

class WorkingSlideShowMainApplicationTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Undo steps write their files below the temporary folder.
    if (const char* old = std::getenv("TMPDIR")) OldTmpDir = old;
    // The process id keeps test programs that run at the same time out of each other's folder.
    Dir = fs::temp_directory_path() / ("bv-working-" + std::to_string(::getpid()));
    fs::create_directories(Dir);
    ::setenv("TMPDIR", Dir.c_str(), 1);
    // The reader can create only registered classes. These two are registered and
    // TListStoreStranger is not, which is what makes an object named "?x" an unknown one when a
    // document is opened.
    RegisterClass(ClassOf<TListStoreObject>());
    RegisterClass(ClassOf<TListStoreCollection>());

    IPtr<IInterfaceFactory> factory = GetInterfaceFactory();
    ASSERT_TRUE(factory);
    // The present busy window has to be fetched before its registration is removed, or TearDown
    // would have nothing to register again.
    KeptProgress = TryCreateInterface<IWorkProgress>();
    factory->UnregisterInterface(IIDOf<IWorkProgress>());
    Progress = NewObject<TFakeWorkProgress>();
    // The reference keeps the fake alive for the whole test; Progress is a plain pointer to the
    // same object, used to read its log.
    ProgressHold = IPtr<IWorkProgress>(Progress);
    factory->RegisterSingleton(IIDOf<IWorkProgress>(), ProgressHold.get(), HInstance());

    // Answers at once instead of showing a box, which would wait for a user. The handler holds
    // this fixture's address, so it must be taken out before the fixture is destroyed.
    KeptBoxes = SetMessageBoxHandler([this](const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons) {
      Boxes.push_back({text, type, buttons});
      return Answer;
    });
    // Reports success without opening a browser, and keeps the address for the test to compare.
    KeptUrls = SetOpenUrlHandler([this](const std::string& url) {
      Urls.push_back(url);
      return true;
    });
    // The whole set of hooks is copied before two of them are cleared. Tests thus start without an
    // import and without a full-size view, whatever was installed earlier.
    KeptHooks = BrowserCommandHooks();
    BrowserCommandHooks().ImportOldSlideShow = nullptr;
    BrowserCommandHooks().ShowOriginalView = nullptr;
    if (TMainProperties* settings = GetMainProperties()) KeptSortOrder = settings->FileSortOrder;

    App = MakeRef<TTestWorkingApplication>();
    App->SetSlideShow(nullptr);
  }

  void TearDown() override {
    // The application goes first, while the handlers, the hooks and the busy window it may call
    // are still the ones of the test.
    App = nullptr;
    if (TMainProperties* settings = GetMainProperties()) settings->FileSortOrder = KeptSortOrder;
    BrowserCommandHooks() = KeptHooks;
    SetOpenUrlHandler(KeptUrls);
    SetMessageBoxHandler(KeptBoxes);
    IPtr<IInterfaceFactory> factory = GetInterfaceFactory();
    factory->UnregisterInterface(IIDOf<IWorkProgress>());
    // Registered again only if there was one before; otherwise the factory is left without a busy
    // window, as SetUp found it.
    if (KeptProgress) factory->RegisterSingleton(IIDOf<IWorkProgress>(), KeptProgress.get(), HInstance());
    UnRegisterClass(ClassOf<TListStoreObject>());
    UnRegisterClass(ClassOf<TListStoreCollection>());
    // An empty OldTmpDir stands for a variable that was not set, so it is removed rather than set
    // to an empty path.
    if (OldTmpDir.empty())
      ::unsetenv("TMPDIR");
    else
      ::setenv("TMPDIR", OldTmpDir.c_str(), 1);
    // With an error code, remove_all reports a failed removal instead of raising, so leftover
    // files do not turn a passed test into a failed one.
    std::error_code error;
    fs::remove_all(Dir, error);
  }

  std::string PathOf(const std::string& name) const { return (Dir / name).string(); }

  // A document written by the document writer: the named objects, and what
  // extra writes into the extra-data block.
  std::string SaveDocument(const std::string& name, const std::vector<std::string>& objects,
                           std::function<void(TOrvStreamWinTypes*)> extra = {}) {
    TOwnedObject<TSlideShow> show = MakeShow(objects);
    // The handler takes its own copy of extra and runs during the save below, so the callers'
    // callbacks may refer to local variables.
    if (extra) show->OnWriteExtraData = [extra](TObject*, TOrvStreamWinTypes* stream) { extra(stream); };
    const std::string path = PathOf(name);
    EXPECT_TRUE(show->SaveSlideShowToFile(path));
    return path;
  }

  // The same document chunks in a container of another version; a name
  // starting with "?" stands for an object of a class no reader knows.
  std::string WriteVersion(const std::string& name, std::int32_t version, const std::vector<std::string>& objects) {
    TOwnedObject<TSlideShow> show = MakeShow(objects);
    const std::string path = PathOf(name);
    TOwnedObject<TOrvFileWinTypes> file(NewObject<TOrvFileWinTypes>(path, omCreate));
    file->SetFileType(SlideShowFileType);
    // The version is the reason for building the container by hand: it can lie above or below the
    // range that today's reader accepts, while the content stays what WriteSlideShow writes.
    file->SetFileVersion(version);
    EXPECT_TRUE(show->WriteSlideShow(file.get()));
    file->Close();
    return path;
  }

  static TOwnedObject<TSlideShow> MakeShow(const std::vector<std::string>& objects) {
    TOwnedObject<TSlideShow> show(NewObject<TSlideShow>());
    for (const std::string& name : objects) {
      // The stranger derives from TListStoreObject and so can be named and written like the
      // others; only reading it back fails to find its class.
      TListStoreObject* obj = name[0] == '?' ? NewObject<TListStoreStranger>() : NewObject<TListStoreObject>();
      obj->Name = name;
      show->Objects()->Add(obj);
    }
    return show;
  }

  // The paths lead to a folder that is never looked at, because the test application makes objects
  // from the bare names. Only the order and the spelling of the names matter.
  static std::unique_ptr<TStringList> Files(std::initializer_list<const char*> names) {
    auto list = std::make_unique<TStringList>();
    for (const char* name : names) list->Add(std::string("/pictures/") + name);
    return list;
  }

  // Makes the current slideshow hold the named objects (a "[" after a name
  // opens the child list of a collection, "]" closes it).
  void MakeCurrent(const std::vector<std::string>& names) {
    TOwnedObject<TSlideShow> show(NewObject<TSlideShow>());
    // A stack of the open lists, with the innermost at the back. For "x", "c[", "c1", "]", "y" the
    // child list of c is pushed at "c[", takes c1 and is popped at "]", so y joins x at the top
    // level. Brackets must be balanced, since a "]" too many would pop the top list, and names
    // must not be empty.
    std::vector<TSlideShowObjectList*> lists{show->Objects()};
    for (const std::string& name : names) {
      if (name == "]") {
        lists.pop_back();
      } else if (name.back() == '[') {
        TListStoreCollection* collection = StoredCollection(name.substr(0, name.size() - 1));
        lists.back()->Add(collection);
        lists.push_back(collection->CreateChildList());
      } else {
        lists.back()->Add(Stored(name));
      }
    }
    // Ownership passes to the application. The logs are cleared afterwards, so that a test counts
    // only the dispatches and changes its own calls cause, not those of the preparation.
    App->SetSlideShow(show.release());
    App->Changes.clear();
    App->Dispatches = 0;
  }

  // Walks the slideshow by GetNextObject, starting from null, and reaches objects inside
  // collections too. The first match wins and null means there is none, so names in a test should
  // be unique.
  TSlideShowObject* Find(const std::string& name) {
    TSlideShow* show = App->GetSlideShow();
    for (TSlideShowObject* obj = show->GetNextObject(nullptr); obj; obj = show->GetNextObject(obj))
      if (ObjectName(obj) == name) return obj;
    return nullptr;
  }

  std::string Tree() { return TreeOf(App->GetSlideShow()->Objects()); }
  int Steps() { return App->GetSlideShow()->UndoList()->GetStepCount(); }

  fs::path Dir;
  std::string OldTmpDir;
  TFakeWorkProgress* Progress = nullptr;
  IPtr<IWorkProgress> ProgressHold;
  IPtr<IWorkProgress> KeptProgress;
  TMessageBoxHandler KeptBoxes;
  TOpenUrlHandler KeptUrls;
  TBrowserCommandHooks KeptHooks;
  // Replaced in SetUp when the main settings exist; the initial value is written back only if the
  // settings first appear during a test.
  std::uint8_t KeptSortOrder = 3;
  std::vector<TShownBox> Boxes;
  std::vector<std::string> Urls;
  TModalResult Answer = mrCancel;
  IPtr<TTestWorkingApplication> App;
};

// --- opening ---

TEST_F(WorkingSlideShowMainApplicationTest, AReadDocumentBecomesTheCurrentUnmodifiedSlideShow) {
  const std::string path = SaveDocument("Urlaub.bvs", {"a", "b"});
  // Set on the slideshow that is about to be replaced: the opening neither asks about it, as the
  // empty box list shows, nor carries the flag over to the new one.
  App->GetSlideShow()->SetModified(true);
  // OpenSlideShow returns 0 for an opened document. The tests below get 2 when the file could not
  // be opened and the current slideshow stayed.
  EXPECT_EQ(App->OpenSlideShow(path), 0);
  TSlideShow* show = App->GetSlideShow();
  EXPECT_EQ(show->GetFileName(), path);
  EXPECT_FALSE(show->GetModified());
  EXPECT_EQ(Tree(), "a b");
  EXPECT_TRUE(Boxes.empty());
  EXPECT_TRUE(Urls.empty());
  // The reader's handler belongs to the opening only.
  EXPECT_FALSE(show->OnReadExtraData);
}

TEST_F(WorkingSlideShowMainApplicationTest, NewerVersionsAndUnknownObjectsAreReportedAfterOpening) {
  IPtr<IApplicationInfo> info = FindApplicationInfo();
  ASSERT_TRUE(info);
  // Put together from the application's own data and then compared with a fixed text, so a changed
  // product name or version shows up here and not as a puzzling difference in the loop below.
  const std::string page = info->GetHomepageURL() + "/?moreobjects=1&app=" + info->GetProductFolderName() +
                           "&version=" + info->GetVersion() + "&lang=7";
  EXPECT_EQ(page, "http://www.vantora.example/?moreobjects=1&app=Brisvue&version=2.0.08&lang=7");
  struct Case {
    const char* name;
    std::int32_t version;
    std::vector<std::string> objects;
    TModalResult answer;
    std::vector<std::string> expectedBoxes;  // "warning " / "question " + the file's name in the text
    std::vector<std::string> expectedUrls;
    const char* tree;
  };
  const std::string newer = "Die Datei \"%s\" wurde mit einer neueren Version der Anwendung erstellt. Evtl. kann "
                            "sie nicht richtig geladen werden.";
  const std::string unknown = "Die Datei \"%s\" enthält Objekte, die von Ihrer Version der Anwendung nicht "
                              "unterstützt werden. Diese Objekte wurden ignoriert.\n\n";
  // A newer version brings a plain notice, unknown objects a question whose Yes opens the page. In
  // "beides.bvs" both apply: the notice comes first, then the question, Cancel opens no page, and
  // of "?x" and "b" only b is left.
  const Case cases[] = {
      {"neuer.bvs", SlideShowFileVersion + 1, {"a"}, mrYes, {newer}, {}, "a"},
      {"fremd-ja.bvs", SlideShowFileVersion, {"a", "?x", "b"}, mrYes, {unknown}, {page}, "a b"},
      {"fremd-nein.bvs", SlideShowFileVersion, {"a", "?x"}, mrCancel, {unknown}, {}, "a"},
      {"beides.bvs", SlideShowFileVersion + 5, {"?x", "b"}, mrCancel, {newer, unknown}, {}, "b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Boxes.clear();
    Urls.clear();
    Answer = c.answer;
    const std::string path = WriteVersion(c.name, c.version, c.objects);
    // Warnings do not make the opening fail: the result is still 0, and the document is current
    // with the objects that could be read.
    EXPECT_EQ(App->OpenSlideShow(path), 0);
    EXPECT_EQ(App->GetSlideShow()->GetFileName(), path);
    EXPECT_EQ(Tree(), c.tree);
    ASSERT_EQ(Boxes.size(), c.expectedBoxes.size());
    for (std::size_t i = 0; i < Boxes.size(); ++i) {
      std::string expected = c.expectedBoxes[i];
      // Puts the path in place of the two characters "%s". The replacement relies on the
      // placeholder being in the text, as it is in both texts above.
      expected.replace(expected.find("%s"), 2, path);
      const bool question = c.expectedBoxes[i] == unknown;
      if (question) {
        // The question after the two line breaks is a translated text of its own.
        EXPECT_EQ(Boxes[i].Text.substr(0, expected.size()), expected);
        EXPECT_GT(Boxes[i].Text.size(), expected.size());
        EXPECT_EQ(Boxes[i].Buttons, MsgDlgButtons(mbYes, mbCancel));
      } else {
        EXPECT_EQ(Boxes[i].Text, expected);
        EXPECT_EQ(Boxes[i].Buttons, MsgDlgButtons(mbOK));
      }
      EXPECT_EQ(Boxes[i].Type, mtWarning);
    }
    EXPECT_EQ(Urls, c.expectedUrls);
  }
}

TEST_F(WorkingSlideShowMainApplicationTest, WhatCannotBeReadLeavesTheCurrentSlideShowAndShowsNothing) {
  const std::string valid = SaveDocument("gut.bvs", {"a", "b"});
  std::ifstream in(valid, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The stream is a temporary and closes at the end of its statement, so the content is in the
  // file before the path is returned.
  auto write = [&](const std::string& name, const std::string& content) {
    std::ofstream(PathOf(name), std::ios::binary) << content;
    return PathOf(name);
  };
  const std::string cases[] = {
      PathOf("fehlt.bvs"),
      write("leer.bvs", ""),
      write("text.bvs", "kein Dokument, nur Text"),
      write("halb.bvs", bytes.substr(0, bytes.size() / 2)),
      Dir.string(),  // a folder
  };
  MakeCurrent({"x"});
  // Comparing the pointer as well as the tree shows that the slideshow was never exchanged, not
  // merely replaced by one with the same content.
  TSlideShow* current = App->GetSlideShow();
  for (const std::string& path : cases) {
    SCOPED_TRACE(path);
    EXPECT_EQ(App->OpenSlideShow(path), 2);
    EXPECT_EQ(App->GetSlideShow(), current);
    EXPECT_EQ(Tree(), "x");
  }
  EXPECT_TRUE(Boxes.empty());
  EXPECT_EQ(App->Applies, 0);
}

TEST_F(WorkingSlideShowMainApplicationTest, TheOlderFormatOpensOnlyThroughTheImport) {
  // One below the oldest version the document reader takes itself, so the file must go through the
  // import hook or not open at all.
  const std::string path = WriteVersion("alt.bvs", OldestSlideShowFileVersion - 1, {"a"});
  MakeCurrent({"x"});
  TSlideShow* current = App->GetSlideShow();
  // No import yet: the file is not opened.
  EXPECT_EQ(App->OpenSlideShow(path), 2);
  EXPECT_EQ(App->GetSlideShow(), current);

  std::vector<std::string> imported;
  bool succeed = false;
  // Adds its object even when it then reports failure. That way the first call also shows that a
  // half-filled slideshow is dropped instead of becoming the current one.
  BrowserCommandHooks().ImportOldSlideShow = [&](const std::string& fileName, TSlideShow* show) {
    imported.push_back(fileName);
    EXPECT_NE(show, App->GetSlideShow());
    EXPECT_EQ(show->Objects()->GetCount(), 0);  // a fresh slideshow
    show->Objects()->Add(Stored("alt"));
    return succeed;
  };
  EXPECT_EQ(App->OpenSlideShow(path), 2);
  EXPECT_EQ(App->GetSlideShow(), current);

  succeed = true;
  App->GetSlideShow()->SetModified(true);
  EXPECT_EQ(App->OpenSlideShow(path), 0);
  // The document holds "a", but the tree shows "alt": what the hook put into the slideshow counts,
  // not what the file's chunks contain.
  EXPECT_EQ(Tree(), "alt");
  EXPECT_EQ(App->GetSlideShow()->GetFileName(), path);
  EXPECT_FALSE(App->GetSlideShow()->GetModified());
  // Two entries for three openings, because the first one ran without a hook. The path reaches the
  // hook unchanged.
  EXPECT_EQ(imported, (std::vector<std::string>{path, path}));
  EXPECT_TRUE(Boxes.empty());
}

TEST_F(WorkingSlideShowMainApplicationTest, AnOldFileOpensThroughTheImportAndSavesAsTodaysVersion) {
  // Installs the real import hook, which SetUp has cleared. The last lines of the test take it out
  // again and check that it is gone.
  InitializeWorkingSlideShowMainApplication();
  oldshow::TOldSlideShowWriter writer(513);
  const std::string path = oldshow::WriteGoldenOldSlideShow(writer).SaveTo(PathOf("alt.qel"));
  MakeCurrent({"x"});
  TSlideShow* current = App->GetSlideShow();

  ASSERT_EQ(App->OpenSlideShow(path), 0);
  TSlideShow* opened = App->GetSlideShow();
  ASSERT_NE(opened, current);
  EXPECT_EQ(opened->GetFileName(), path);
  EXPECT_FALSE(opened->GetModified());
  EXPECT_TRUE(Boxes.empty());
  // Describes each object as caption, sound file, duration and transition class joined by "|",
  // with "-" for no transition. Comparing these lists shows whether the imported content survives
  // saving and reading.
  auto captions = [](TSlideShow* show) {
    std::vector<std::string> texts;
    for (int i = 0; i < show->Objects()->GetCount(); ++i) {
      TSlideShowObject* obj = show->Objects()->Items(i);
      EXPECT_TRUE(obj->InheritsFrom(ClassOf<TPicTextSoundCompositeSlideShowObject>()));
      auto* picture = static_cast<TPicTextSoundCompositeSlideShowObject*>(obj);
      texts.push_back(picture->GetCaption() + "|" + picture->GetSoundFileName() + "|" +
                      std::to_string(picture->GetDuration()) + "|" +
                      (picture->GetTransition() ? picture->GetTransition()->ClassName() : "-"));
    }
    return texts;
  };
  const std::vector<std::string> expected = captions(opened);
  ASSERT_EQ(expected.size(), 2u);
  // The first 19 characters are the caption with 9, the separator with 1 and the sound name with
  // 9. Duration and transition are left to the comparison after saving.
  EXPECT_EQ(expected[0].substr(0, 19), "Am Strand|welle.wav");

  // Saved, it is a document of today's version that reads back the same.
  const std::string saved = PathOf("neu.qelt");
  ASSERT_TRUE(opened->SaveSlideShowToFile(saved));
  TOwnedObject<TSlideShow> readBack(NewObject<TSlideShow>());
  EXPECT_EQ(readBack->LoadFromFile(saved), rsComplete);
  EXPECT_EQ(captions(readBack.get()), expected);
  // Opened as a bare container, because the version is a property of the file and the loaded
  // slideshow is not asked for it.
  TOwnedObject<TOrvFileWinTypes> file(NewObject<TOrvFileWinTypes>(saved, omRead));
  EXPECT_EQ(file->GetFileVersion(), SlideShowFileVersion);

  // A damaged old file opens nothing.
  const std::string damaged = writer.SaveTo(PathOf("kaputt.qel"), 200);
  EXPECT_EQ(App->OpenSlideShow(damaged), 2);
  EXPECT_EQ(App->GetSlideShow(), opened);
  FinalizeWorkingSlideShowMainApplication();
  EXPECT_FALSE(BrowserCommandHooks().ImportOldSlideShow);
}

TEST_F(WorkingSlideShowMainApplicationTest, ViewStatesOfTheDocumentReachTheManagerAndAreClearedAfterwards) {
  // The length 3 is given because the data contains a zero byte; built from the literal alone, the
  // string would end after its first byte. The second state checks that one without data is not
  // lost.
  const std::vector<TViewStateManager::TViewState> states{{"TCatalogView", std::string("\x01\x00\x02", 3)},
                                                          {"TTreeView", ""}};
  // The foreign chunk comes before the states, so the reader has to get past a chunk it does not
  // know to find them.
  const std::string with = SaveDocument("mit.bvs", {"a"}, [&](TOrvStreamWinTypes* stream) {
    WriteForeignChunk(stream);
    WriteViewStates(stream, states);
  });
  const std::string without = SaveDocument("ohne.bvs", {"a"}, WriteForeignChunk);

  EXPECT_EQ(App->OpenSlideShow(with), 0);
  EXPECT_EQ(App->Applies, 1);
  ASSERT_EQ(App->AppliedStates.size(), 2u);
  EXPECT_EQ(App->AppliedStates[0].ClassName, "TCatalogView");
  EXPECT_EQ(App->AppliedStates[0].Data, states[0].Data);
  EXPECT_EQ(App->AppliedStates[1].ClassName, "TTreeView");
  EXPECT_EQ(App->AppliedStates[1].Data, "");
  EXPECT_TRUE(App->GetViewStateManager()->States().empty());
  // The other chunk of the block stays with the document, to be written again.
  ASSERT_EQ(App->GetSlideShow()->ExtraData()->Count(), 1);
  EXPECT_EQ(App->GetSlideShow()->ExtraData()->Items(0)->Id, 4711);

  // The second document has no states, but they are applied all the same, with an empty list. This
  // shows that nothing from the first document is left to be handed to the views again.
  EXPECT_EQ(App->OpenSlideShow(without), 0);
  EXPECT_EQ(App->Applies, 2);
  EXPECT_TRUE(App->AppliedStates.empty());
  EXPECT_EQ(App->GetSlideShow()->ExtraData()->Count(), 1);
}

TEST_F(WorkingSlideShowMainApplicationTest, DamagedViewStatesAreDroppedWithinTheirChunk) {
  // Each chunk lies about its content; the chunk after it must still be read.
  const std::vector<std::function<void(TOrvStreamWinTypes*)>> damaged{
      [](TOrvStreamWinTypes* s) {  // five states announced, one there
        // The first state is complete. The read of the second runs into the end of the chunk, and
        // must not go on into the one that follows.
        s->BeginWriteChunk(1281);
        s->WriteInteger(5);
        s->WriteString("TTreeView");
        s->BeginWriteSubChunk();
        s->WriteInteger(7);
        s->EndWriteSubChunk();
        s->EndWriteChunk();
      },
      [](TOrvStreamWinTypes* s) {  // a state's bytes reach past the chunk
        // 400 stands where the length of the state's bytes belongs, while only the 4 bytes of the
        // next integer are left in the chunk.
        s->BeginWriteChunk(1281);
        s->WriteInteger(1);
        s->WriteString("TTreeView");
        s->WriteInteger(400);
        s->WriteInteger(0);
        s->EndWriteChunk();
      },
      [](TOrvStreamWinTypes* s) {  // a name longer than the chunk
        // 1 << 30 stands where the length of the class name belongs, about a thousand million
        // bytes with none behind it. The reader has to measure it against the rest of the chunk
        // before trusting it.
        s->BeginWriteChunk(1281);
        s->WriteInteger(1);
        s->WriteInteger(1 << 30);
        s->EndWriteChunk();
      },
      [](TOrvStreamWinTypes* s) {  // a negative count
        // A count below zero has to end the reading; it must not be taken for a huge unsigned
        // number of states.
        s->BeginWriteChunk(1281);
        s->WriteInteger(-1);
        s->EndWriteChunk();
      },
  };
  int n = 0;
  for (const auto& write : damaged) {
    SCOPED_TRACE(n);
    // A good chunk, then the damaged one, then the foreign one. The good state is dropped with the
    // damaged ones, as AppliedStates must be empty, while the foreign chunk shows that the reader
    // found its place again.
    const std::string path = SaveDocument("kaputt" + std::to_string(n++) + ".bvs", {"a"}, [&](TOrvStreamWinTypes* s) {
      WriteViewStates(s, {{"TCatalogView", "gut"}});
      write(s);
      WriteForeignChunk(s);
    });
    App->AppliedStates.clear();
    EXPECT_EQ(App->OpenSlideShow(path), 0);
    EXPECT_EQ(Tree(), "a");
    EXPECT_TRUE(App->AppliedStates.empty());
    ASSERT_EQ(App->GetSlideShow()->ExtraData()->Count(), 1);
    // The size tells more than the id: a reader that had lost its place by a few bytes could not
    // keep exactly the length field of 4 bytes and the 4 letters.
    TExtraDataStream* kept = App->GetSlideShow()->ExtraData()->Items(0);
    EXPECT_EQ(kept->Id, 4711);
    EXPECT_EQ(kept->Stream->GetSize(), 4 + 4);  // the string "kept", whole
  }
}

TEST_F(WorkingSlideShowMainApplicationTest, StatesReadFromADocumentThatFailsAreNeverApplied) {
  // The extra-data block is read, then the walk meets a broken chunk.
  const std::string path = SaveDocument("abbruch.bvs", {"a"}, [&](TOrvStreamWinTypes* stream) {
    WriteViewStates(stream, {{"TTreeView", "x"}});
  });
  // One chunk more announced, and its header claims more than the file has.
  std::string bytes;
  {
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Guards the change of byte 16 below, which would write outside the string if the document had
  // come out too short.
  ASSERT_GT(bytes.size(), 32u);
  bytes[16] = char(bytes[16] + 1);
  const char broken[] = {'C', 'H', 'N', 'K', 1, 0, 0, 0, 0, 4, 0, 0};
  // Appends the 12 bytes of a header with nothing behind them. The raised count makes the walk go
  // on to it after the view states were read, so the failure comes late enough to test that they
  // are discarded.
  bytes.append(broken, sizeof broken);
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  TSlideShow* current = App->GetSlideShow();
  EXPECT_EQ(App->OpenSlideShow(path), 2);
  EXPECT_EQ(App->GetSlideShow(), current);
  EXPECT_EQ(App->Applies, 0);
  EXPECT_TRUE(App->GetViewStateManager()->States().empty());
}

// --- inserting ---

TEST_F(WorkingSlideShowMainApplicationTest, InsertFilesAppendsInTheSortOrderOfTheMainSettings) {
  ASSERT_NE(GetMainProperties(), nullptr);
  // InsertFiles takes its order from this setting, whereas InsertFilesAt gets it as its last
  // argument.
  GetMainProperties()->FileSortOrder = 4;  // by the full name
  MakeCurrent({"x"});
  auto files = Files({"c.jpg", "a.jpg", "none.jpg", "b.jpg"});
  App->InsertFiles(nullptr, files.get(), App->GetSlideShow()->Objects(), -1);
  EXPECT_EQ(Tree(), "x a b c");
  // "none.jpg" was tried like the others but gave nothing, so it is in this list and not in the
  // tree.
  EXPECT_EQ(App->Created, (std::vector<std::string>{"a.jpg", "b.jpg", "c.jpg", "none.jpg"}));
  // One step that undoes the whole insertion.
  EXPECT_EQ(Steps(), 1);
  // No step is open any more. One left open would collect whatever the user does next into the
  // same undo.
  EXPECT_EQ(App->GetSlideShow()->UndoList()->GetCurrentStep(), nullptr);
  ASSERT_EQ(App->Changes.size(), 3u);
  for (const TWorkingSeenChange& change : App->Changes) {
    EXPECT_EQ(change.Kind, ckInserted);
    EXPECT_EQ(change.Code, ccStructure);
  }
  EXPECT_EQ(App->Changes[0].Name, "a");
  EXPECT_EQ(App->Dispatches, 1);
  // One caption per file, set before the file is handled: with 4 files that is 0, 1, 2 and 3
  // quarters, so 100% never appears. The file without objects counts as well, and the starting
  // caption already says 0%.
  EXPECT_EQ(Progress->Calls,
            (std::vector<std::string>{"start Objekte einfügen... (0%)", "caption Objekte einfügen... (0%)",
                                      "caption Objekte einfügen... (25%)", "caption Objekte einfügen... (50%)",
                                      "caption Objekte einfügen... (75%)", "stop"}));
  ASSERT_TRUE(App->GetSlideShow()->UndoList()->Undo());
  EXPECT_EQ(Tree(), "x");
}

TEST_F(WorkingSlideShowMainApplicationTest, EachFilesObjectsGoInAsOneBlock) {
  GetMainProperties()->FileSortOrder = 4;
  struct Case {
    std::int32_t index;
    std::initializer_list<const char*> files;
    const char* tree;
  };
  // The position must advance by the objects inserted, not by the files. In the second case the
  // sorted files are p, q and r: p1 to p3 take places 0 to 2, q takes 3, r1 to r3 take 4 to 6, and
  // x and y follow.
  const Case cases[] = {
      {1, {"p.preset", "q.jpg"}, "x p1 p2 p3 q y"},
      {0, {"q.jpg", "p.preset", "r.preset"}, "p1 p2 p3 q r1 r2 r3 x y"},
      {-1, {"p.preset", "q.jpg"}, "x y p1 p2 p3 q"},
      {2, {"p.preset"}, "x y p1 p2 p3"},
      {7, {"q.jpg"}, "x y q"},  // past the end: appended
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tree);
    MakeCurrent({"x", "y"});
    auto files = Files(c.files);
    App->InsertFiles(nullptr, files.get(), App->GetSlideShow()->Objects(), c.index);
    EXPECT_EQ(Tree(), c.tree);
    EXPECT_EQ(Steps(), 1);
    ASSERT_TRUE(App->GetSlideShow()->UndoList()->Undo());
    EXPECT_EQ(Tree(), "x y");
  }
}

TEST_F(WorkingSlideShowMainApplicationTest, AFailureWhileCreatingObjectsStillEndsTheStepAndHidesTheBusyWindow) {
  GetMainProperties()->FileSortOrder = 4;
  MakeCurrent({"x"});
  auto files = Files({"a.jpg", "boom.jpg", "c.jpg"});
  // In sorted order a.jpg is inserted, boom.jpg raises and c.jpg is never reached. The exception
  // has to arrive at the caller, but only after the step is closed and the busy window hidden.
  EXPECT_THROW(App->InsertFiles(nullptr, files.get(), App->GetSlideShow()->Objects(), -1), std::runtime_error);
  EXPECT_EQ(Tree(), "x a");
  EXPECT_EQ(Steps(), 1);
  EXPECT_EQ(App->GetSlideShow()->UndoList()->GetCurrentStep(), nullptr);
  EXPECT_EQ(Progress->Depth, 0);
  EXPECT_EQ(Progress->Calls.back(), "stop");
  // The views hear of what went in.
  ASSERT_EQ(App->Changes.size(), 1u);
  EXPECT_EQ(App->Changes[0].Name, "a");

  // The same from InsertFilesAt, which also locks the slideshow and shows the
  // hourglass.
  Progress->Calls.clear();
  // boom.jpg now sorts first, so the failure comes before anything is inserted and the count of
  // steps stays at the 1 left by the first call.
  auto again = Files({"boom.jpg", "d.jpg"});
  EXPECT_THROW(App->InsertFilesAt(again.get(), false, 4), std::runtime_error);
  EXPECT_EQ(Tree(), "x a");
  EXPECT_EQ(App->GetSlideShow()->UpdateLock(), 0);
  // A null override cursor means the hourglass was taken back on the way out of the exception;
  // left in place, it would cover the whole application.
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(Progress->Depth, 0);
  // Nothing went in: no step of its own.
  EXPECT_EQ(Steps(), 1);
  EXPECT_EQ(App->GetSlideShow()->UndoList()->GetCurrentStep(), nullptr);
}

TEST_F(WorkingSlideShowMainApplicationTest, NothingToInsertLeavesNoUndoStep) {
  MakeCurrent({"x"});
  // Building the slideshow may have set the flag, so it is reset here; otherwise the check below
  // could not tell who set it.
  App->GetSlideShow()->SetModified(false);
  auto files = Files({"none1.jpg", "none2.jpg"});
  App->InsertFiles(nullptr, files.get(), App->GetSlideShow()->Objects(), -1);
  App->InsertFilesAt(files.get(), true, 0);
  EXPECT_EQ(Steps(), 0);
  EXPECT_FALSE(App->GetSlideShow()->GetModified());
  EXPECT_EQ(Progress->Depth, 0);
}

TEST_F(WorkingSlideShowMainApplicationTest, InsertFilesAtGoesRightAfterTheFocusedObject) {
  struct Case {
    const char* focused;  // "" for none
    bool afterFocused;
    const char* tree;
  };
  // Without a focused object, or without the wish to follow it, the files go to the end of the top
  // list. After an object they go into the list that holds it, so c1 puts a and b between c1 and
  // c2 inside the collection. The last and next-to-last objects test the edges of the computed
  // position.
  const Case cases[] = {
      {"", true, "x c[c1 c2] y z a b"},
      {"y", false, "x c[c1 c2] y z a b"},
      {"x", true, "x a b c[c1 c2] y z"},
      {"y", true, "x c[c1 c2] y a b z"},  // the next-to-last
      {"z", true, "x c[c1 c2] y z a b"},  // the last
      {"c1", true, "x c[c1 a b c2] y z"},
      {"c2", true, "x c[c1 c2 a b] y z"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.focused) + (c.afterFocused ? " after" : " end"));
    MakeCurrent({"x", "c[", "c1", "c2", "]", "y", "z"});
    App->Focused = *c.focused ? Find(c.focused) : nullptr;
    auto files = Files({"b.jpg", "a.jpg"});
    // The files are passed as b, a and arrive as a, b, so the order comes from the sorting and not
    // from the list.
    App->InsertFilesAt(files.get(), c.afterFocused, 2);  // by the bare name
    EXPECT_EQ(Tree(), c.tree);
    EXPECT_EQ(Steps(), 1);
    EXPECT_EQ(App->GetSlideShow()->UpdateLock(), 0);
    // Dispatched once the slideshow is unlocked again.
    EXPECT_EQ(App->LockAtDispatch, 0);
    EXPECT_EQ(App->Changes.size(), 2u);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    ASSERT_TRUE(App->GetSlideShow()->UndoList()->Undo());
    // The next round replaces the slideshow this object belongs to, so the pointer must not be
    // kept.
    App->Focused = nullptr;
  }
  EXPECT_EQ(Progress->Depth, 0);
}

TEST_F(WorkingSlideShowMainApplicationTest, AFocusedObjectOfAnotherSlideShowIsNoTarget) {
  MakeCurrent({"x"});
  // This object is in no slideshow at all, so it has no position that could be used in the current
  // one. The files are appended as if nothing were focused.
  TOwnedObject<TSlideShowObject> stranger(Stored("fremd"));
  App->Focused = stranger.get();
  auto files = Files({"a.jpg"});
  App->InsertFilesAt(files.get(), true, 0);
  EXPECT_EQ(Tree(), "x a");
  // Reset before the end of the test body, where the stranger is destroyed while the application
  // still exists.
  App->Focused = nullptr;
}

TEST_F(WorkingSlideShowMainApplicationTest, ShowFullSizeShowsTheFocusedObject) {
  MakeCurrent({"x", "y"});
  std::vector<TSlideShowObject*> shown;
  App->ShowFullSize();  // no hook: nothing
  BrowserCommandHooks().ShowOriginalView = [&](TSlideShowObject* obj) { shown.push_back(obj); };
  App->ShowFullSize();  // no focused object: nothing
  EXPECT_TRUE(shown.empty());
  App->Focused = Find("y");
  App->ShowFullSize();
  EXPECT_EQ(shown, (std::vector<TSlideShowObject*>{Find("y")}));
  App->Focused = nullptr;
}

TEST_F(WorkingSlideShowMainApplicationTest, PictureFilesBecomePictureObjectsInTheirOrder) {
  const std::string folder = std::string(BRISVUE_CORPORA_DIR) + "/pngsuite/png/";
  if (!std::filesystem::exists(folder)) GTEST_SKIP() << "the test corpora are missing: " << folder;
  // Another test or the program start may have registered the classes already. Only a registration
  // made here is undone at the end, so that the others do not lose theirs.
  const bool ownRegistration = GetClass("TExtPicSlideShowObject") == nullptr;
  if (ownRegistration) RegisterPicSlideShowObjectClasses();
  // Has to follow the registration, so that the table can take in the picture classes. It is built
  // again at the end, after they may have been unregistered.
  BuildExtensionClassTable();
  GetMainProperties()->FileSortOrder = 4;
  App->RealObjects = true;
  auto files = std::make_unique<TStringList>();
  files->Add(folder + "basi0g02.png");
  files->Add(folder + "basi0g01.png");
  App->InsertFiles(nullptr, files.get(), App->GetSlideShow()->Objects(), -1);
  std::vector<std::string> names;
  for (int i = 0; i < App->GetSlideShow()->Objects()->GetCount(); ++i)
    if (IPtr<IFilename> file = Query<IFilename>(static_cast<ISlideShowObject*>(App->GetSlideShow()->Objects()->Items(i))))
      names.push_back(ExtractFileName(file->GetFileName()));
  EXPECT_EQ(names, (std::vector<std::string>{"basi0g01.png", "basi0g02.png"}));
  EXPECT_EQ(Steps(), 1);
  if (ownRegistration) UnregisterPicSlideShowObjectClasses();
  BuildExtensionClassTable();
}

// --- the view-state manager and the address of the maker's page ---

TEST(ViewStateManagerTest, ReadsStatesAfterEachOtherAndForgetsThemOnClear) {
  TOwnedObject<TMemoryStream> memory(NewObject<TMemoryStream>());
  {
    // The writer lives in a block of its own, so it is finished with the memory stream before the
    // reader is set up on it.
    TOwnedObject<TOrvStreamWinTypes> writer(NewObject<TOrvStreamWinTypes>(memory.get(), omEmbedded));
    writer->WriteInteger(2);
    for (const char* name : {"TA", "TB"}) {
      writer->WriteString(name);
      writer->BeginWriteSubChunk();
      writer->WriteString(std::string(name) + " state");
      writer->EndWriteSubChunk();
    }
  }
  // Writing has left the position at the end, so the reader would find nothing without going back
  // to the start.
  memory->SetPosition(0);
  TOwnedObject<TOrvStreamWinTypes> reader(NewObject<TOrvStreamWinTypes>(memory.get(), omEmbeddedRead));
  TViewStateManager manager;
  manager.LoadFromStream(reader.get());
  ASSERT_EQ(manager.States().size(), 2u);
  EXPECT_EQ(manager.States()[1].ClassName, "TB");
  // Data is the sub-chunk's raw content, so the string's own length field belongs to it: 4 bytes
  // holding 8, then the 8 letters of "TB state", 12 in all. The length is given because of the
  // zero bytes.
  EXPECT_EQ(manager.States()[1].Data, std::string("\x08\0\0\0TB state", 12));
  manager.ApplyStates();  // no view takes states yet
  manager.Clear();
  EXPECT_TRUE(manager.States().empty());
}

TEST(MessageBoxesTest, QueryValuesAreEncodedByTheirBytes) {
  // Letters, digits and the marks . ~ _ - stay as they are, and a blank becomes %20, not a plus
  // sign. "Ü" is two bytes in UTF-8 and therefore gives two escapes, %C3%9C.
  const std::pair<const char*, const char*> cases[] = {
      {"Brisvue", "Brisvue"},
      {"2.0.08", "2.0.08"},
      {"a b&c=d", "a%20b%26c%3Dd"},
      {"Ü~_-", "%C3%9C~_-"},
      {"", ""},
  };
  for (const auto& [text, encoded] : cases) EXPECT_EQ(UrlEncodeQueryValue(text), encoded) << text;
}

TEST(MessageBoxesTest, TheBoxAnswersTheButtonChosenAndItsEscapeButtonWhenClosed) {
  struct Case {
    TMsgDlgButtons buttons;
    const char* click;  // the caption to click; nullptr closes the box
    TModalResult expected;
  };
  // Closing the box counts as Cancel if it is offered, otherwise as No, and as OK when that is the
  // only button. An empty set gets an OK button, so the user is never shut in.
  const Case cases[] = {
      {MsgDlgButtons(mbYes, mbCancel), "&Ja", mrYes},
      {MsgDlgButtons(mbYes, mbCancel), nullptr, mrCancel},
      {MsgDlgButtons(mbYes, mbNo), nullptr, mrNo},
      {MsgDlgButtons(mbOK), nullptr, mrOk},
      {0, "OK", mrOk},  // an empty set still has a way out
  };
  TMessageBoxHandler kept = SetMessageBoxHandler(nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.click ? c.click : "closed");
    std::vector<std::string> captions;
    // Queued before the box is shown, because ShowMessageBox does not return until the box is
    // closed. The box's own event loop then runs this function, which plays the user.
    QTimer::singleShot(0, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      ASSERT_NE(box, nullptr);
      EXPECT_EQ(box->text().toStdString(), "Text");
      for (QAbstractButton* button : box->buttons()) {
        captions.push_back(button->text().toStdString());
        // The caption must match exactly, including the "&" that marks the shortcut letter.
        if (c.click && button->text() == QString::fromUtf8(c.click)) button->click();
      }
      if (!c.click) box->reject();
    });
    EXPECT_EQ(ShowMessageBox("Text", mtWarning, c.buttons), c.expected);
    // Filled only inside the queued function, so this confirms that it ran and found a box with
    // buttons.
    EXPECT_FALSE(captions.empty());
  }
  SetMessageBoxHandler(kept);
}

TEST(MessageBoxesTest, AddressesThatXdgOpenWouldTakeForOptionsAreRefused) {
  // The real opening: no handler.
  TOpenUrlHandler kept = SetOpenUrlHandler(nullptr);
  EXPECT_FALSE(OpenUrl(""));
  EXPECT_FALSE(OpenUrl("--help"));
  SetOpenUrlHandler(kept);
}

}  // namespace
