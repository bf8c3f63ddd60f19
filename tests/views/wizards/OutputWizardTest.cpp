// The output wizard: the built plug-in library Vitrine, loaded by the
// external plug-in manager into factories of the test's own that offer what
// the library asks of its host (bitmaps, resource streams, GUID lists, the
// don't-show-again note, the application information); the program's
// folders; the selection dialog with entries of the test's own; the catalog
// tree's grid.
#include "framework/BrisvueApplicationInfo.h"
#include "framework/CommonOutputWizardPluginFoldersInt.h"
#include "framework/DontShowAgainDialogInt.h"
#include "framework/ExternalPluginFixture.h"
#include "framework/GUIDListImp.h"
#include "framework/LanguageAccess.h"
#include "framework/Localizer.h"
#include "framework/OutputWizardPluginInt.h"
#include "framework/PluginExports.h"
#include "framework/StreamImp.h"
#include "framework/ui/MessageBoxes.h"
#include "pictures/Bitmap32Imp.h"
#include "pictures/BitmapTools.h"
#include "platform/ModuleResources.h"
#include "slideshow/SlideShow.h"
#include "views/wizards/CatalogTree.h"
#include "views/wizards/CommonOutputWizardPluginFoldersImp.h"
#include "views/wizards/OutputWizardPluginFormUnit.h"

#include "RecordingXdgOpen.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFontMetrics>
#include <QFrame>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <dlfcn.h>

namespace {

// Path of the built library, supplied by the build as a macro. The plug-in manager and the direct
// dlopen below both use it, so they refer to the same loaded library and share its state.
const std::string VitrineFile = BRISVUE_VITRINE_FILE;

// Takes the place of the don't-show-again dialog. It answers from Suppressed, records the keys and
// texts it is given, and checks the remaining arguments of ShowDialog itself, so a test has only
// the two lists to compare.
class TVitrineTestNote : public TInterfaceImp, public IDontShowAgainDialog {
  BV_CLASS(TVitrineTestNote, TInterfaceImp)
  BV_INTERFACES(TInterfaceImp, IDontShowAgainDialog)
public:
  bool IsSuppressed(const std::string& key, const std::string&, bool, TModalResult) override {
    Asked.push_back(key);
    return Suppressed;
  }
  void SetSuppressed(const std::string&, bool, const std::string&, TModalResult) override {}
  // Key and message are joined with "|" so that a single comparison covers both. The checks are
  // EXPECTs, which report and go on, because a function with a return value cannot use ASSERT.
  TModalResult ShowDialog(const std::string& key, const std::string& message, TMsgDlgType type,
                          TMsgDlgButtons buttons, std::int32_t, const std::string& checkBoxCaption,
                          bool forceShow) override {
    Shown.push_back(key + "|" + message);
    EXPECT_EQ(type, mtInformation);
    EXPECT_EQ(buttons, MsgDlgButtons(mbOK));
    EXPECT_EQ(checkBoxCaption, "");
    EXPECT_FALSE(forceShow);
    return mrOk;
  }
  bool Suppressed = false;
  std::vector<std::string> Asked;
  std::vector<std::string> Shown;
};

// A product folder name that needs percent-encoding in a query.
class TVitrineTestApplicationInfo : public TBrisvueApplicationInfo {
  BV_CLASS(TVitrineTestApplicationInfo, TBrisvueApplicationInfo)
public:
  std::string GetProductFolderName() override { return "Brisvue Plus & Co"; }
};

// Forwards to the real plug-in factory and raises at its third registration.
class TVitrineFailingPluginFactory : public TInterfaceImp, public IPluginInterfaceFactory {
  BV_CLASS(TVitrineFailingPluginFactory, TInterfaceImp)
  BV_INTERFACES(TInterfaceImp, IPluginInterfaceFactory)
public:
  // Holds the real factory in an IPtr, so the target stays referenced as long as this wrapper
  // lives.
  explicit TVitrineFailingPluginFactory(IPluginInterfaceFactory* target) : FTarget(target) {}
  bool RegisterCreator(const TGUID& iid, ICreator* creator, IPluginExtInfo* extInfo, TModuleHandle owner) override {
    // Throws before forwarding: two creators are already in the real factory when the third call
    // fails, which gives the clean-up something to undo. The test is for equality, so a fourth
    // call would be forwarded again. Singletons are not counted.
    if (++FRegistrations == 3) throw Exception("Die Plugin-Factory ist voll");
    return FTarget->RegisterCreator(iid, creator, extInfo, owner);
  }
  bool RegisterSingleton(const TGUID& iid, IInterface* instance, TModuleHandle owner) override {
    return FTarget->RegisterSingleton(iid, instance, owner);
  }
  IPtr<IInterfaceList> CreateAll(const TGUID& iid) override { return FTarget->CreateAll(iid); }
  IPtr<IInterfaceList> GetSingletons(const TGUID& iid) override { return FTarget->GetSingletons(iid); }
  // Forwarded like the rest, so a removal requested through the wrapper reaches the creators that
  // the target already holds.
  void UnregisterModule(TModuleHandle owner) override { FTarget->UnregisterModule(owner); }

private:
  IPtr<IPluginInterfaceFactory> FTarget;
  int FRegistrations = 0;
};

// Works with two factories: Factory offers the host's services to the library, while PluginFactory
// receives the entries the library registers. SetUp fills only the first; a test calls Connect to
// get the second filled.
class VitrineLibrary : public ExternalPluginFixture {
protected:
  void SetUp() override {
    // Factory belongs to the base fixture, so the base has to be set up before the registrations
    // that follow.
    ExternalPluginFixture::SetUp();
    Factory->RegisterCreator(IIDOf<IBitmap32>(), IPtr<ICreator>(NewObject<TIBitmap32Creator>()).get(), HInstance());
    Factory->RegisterCreator(IIDOf<IResourceStream>(), IPtr<ICreator>(NewObject<TIResourceStreamCreator>()).get(),
                             HInstance());
    Factory->RegisterCreator(IIDOf<IGUIDList>(), IPtr<ICreator>(NewObject<TIGUIDListCreator>()).get(), HInstance());
    // Kept as the concrete class next to the registered interface, so tests can set Suppressed and
    // read the records while the library uses the same object.
    Note = MakeRef<TVitrineTestNote>();
    Factory->RegisterSingleton(IIDOf<IDontShowAgainDialog>(), static_cast<IDontShowAgainDialog*>(Note.get()),
                               HInstance());
    IPtr<IApplicationInfo> info = Query<IApplicationInfo>(NewObject<TVitrineTestApplicationInfo>());
    Factory->RegisterSingleton(IIDOf<IApplicationInfo>(), info.get(), HInstance());
  }

  // Loads the library through the manager and returns its list item. Item(0) presumes that nothing
  // was added to the manager before. The checks do not stop the test; if loading failed, the
  // item's error text appears in the failure.
  TPluginPackageListItem* Connect() {
    EXPECT_TRUE(Manager->AddPluginFile(VitrineFile, true));
    TPluginPackageListItem* item = Item(0);
    EXPECT_TRUE(item->IsLoaded()) << item->ErrorText;
    return item;
  }

  // Asks the plug-in factory anew at each call, so the size reflects the registrations of that
  // moment. The factory's order is kept; tests that pick an entry by index rely on it.
  std::vector<IPtr<IOutputWizardPlugin>> Entries() {
    std::vector<IPtr<IOutputWizardPlugin>> entries;
    IPtr<IInterfaceList> list = PluginFactory->CreateAll(IIDOf<IOutputWizardPlugin>());
    for (int i = 0; i < list->GetCount(); ++i) entries.push_back(Query<IOutputWizardPlugin>(list->Get(i)));
    return entries;
  }

  // Copies the list into a vector so that ids and their order can be compared in one step. The
  // vector gets its full size first because GetItem writes into an existing element.
  static std::vector<TGUID> FolderIDs(IOutputWizardPlugin* entry) {
    IPtr<IGUIDList> list = entry->GetFolderIDs();
    std::vector<TGUID> ids(static_cast<std::size_t>(list->GetCount()));
    for (int i = 0; i < list->GetCount(); ++i) list->GetItem(i, ids[static_cast<std::size_t>(i)]);
    return ids;
  }

  // The count includes references held by the fixture and the host, so a single reading says
  // little. Compare two readings taken around the step in question.
  std::int32_t PluginFactoryReferences() { return dynamic_cast<TInterfaceImp*>(PluginFactory.get())->GetRefCount(); }

  IPtr<TVitrineTestNote> Note;
};

// The ids that tie the library's entries together: a folder returns its own from GetFolderID, and
// an entry inside it lists the same id in GetFolderIDs. They are written out here, so an id
// changed in the library fails the table test.
constexpr TGUID KeepsyFolder = TGUID::Literal("{32DFF1B5-08E2-4D95-853A-66A365B49B52}");
constexpr TGUID TessaryFolder = TGUID::Literal("{29618840-1285-4743-9947-4109EB9A6053}");
constexpr TGUID StrevaFolder = TGUID::Literal("{5F1C613B-2F43-44A6-BB91-7296BAAE0236}");
constexpr TGUID RavelleFolder = TGUID::Literal("{65015B8D-45AC-4905-823D-43017FB01B10}");

TEST_F(VitrineLibrary, ExportsItsContractOnlyAndRegistersOnceWhenItsListRuns) {
  // Opened before the manager loads the same file, so both use one copy. RTLD_NODELETE keeps that
  // copy mapped after the last close, so closing this handle at the end cannot pull the code away
  // from anyone still using it.
  void* handle = dlopen(VitrineFile.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  ASSERT_NE(handle, nullptr) << dlerror();
  for (const char* name :
       {SetInterfaceFactoryExport, SetPluginFactoryExport, GetAfterInitializationExport, DeinitPluginExport})
    EXPECT_NE(dlsym(handle, name), nullptr) << name;
  for (const char* name : {SetLanguageExport, ProcessCommandLineExport, RegisterPluginsClassnameExport})
    EXPECT_EQ(dlsym(handle, name), nullptr) << name;
  // Loaded and never connected: nothing registered, and a shut-down without
  // a before-destruction list succeeds.
  EXPECT_EQ(PluginFactory->CreateAll(IIDOf<IOutputWizardPlugin>())->GetCount(), 0);
  EXPECT_NO_THROW(reinterpret_cast<TDeinitPluginExport>(dlsym(handle, DeinitPluginExport))());

  // Baseline taken before connecting. The end of the test expects a higher count while the library
  // is connected and exactly this one after it was handed nil.
  const std::int32_t unconnected = PluginFactoryReferences();
  Connect();
  EXPECT_EQ(Entries().size(), 14u);
  // The list the host executed was emptied: a second run registers nothing.
  IAfterInitialization* raw = nullptr;
  // The export returns the list through a raw out parameter. Attach puts that pointer under an
  // IPtr, which releases it when the test ends.
  reinterpret_cast<TGetAfterInitializationExport>(dlsym(handle, GetAfterInitializationExport))(&raw);
  IPtr<IAfterInitialization> list = IPtr<IAfterInitialization>::Attach(raw);
  ASSERT_TRUE(list);
  list->Execute(true);
  // Steps left in the list would have registered the entries again and raised the count to 28.
  EXPECT_EQ(Entries().size(), 14u);

  // Handed nil, the library keeps no reference to the host's plug-in factory.
  EXPECT_GT(PluginFactoryReferences(), unconnected);
  // Done last, because the library has no plug-in factory to register with afterwards.
  reinterpret_cast<TSetPluginFactoryExport>(dlsym(handle, SetPluginFactoryExport))(nullptr);
  EXPECT_EQ(PluginFactoryReferences(), unconnected);
  dlclose(handle);
}

TEST_F(VitrineLibrary, RegistersTheFourteenEntriesInOrderWithTheirFoldersAndFadedIcons) {
  struct Expected {
    const char* Identifier;
    const char* Name;
    // Compared including the order. An empty list means the entry belongs to no folder and sits at
    // the top level, as the four folder entries do; an entry with several ids appears in more than
    // one folder.
    std::vector<TGUID> Folders;
    TGUID FolderID;  // GUID_NULL for a runnable entry
  };
  // Rows stand in registration order and are matched to the entries by index, so a new entry in
  // the library needs its row at the same position.
  const std::vector<Expected> table = {
      {"TKeepsyFolderOutputWizardPlugin", "Keepsy", {}, KeepsyFolder},
      {"TPdfKeepsyOutputWizardPlugin", "PDF Fotoalbum", {KeepsyFolder, GUID_PdfFolderOutputWizardPlugin}, {}},
      {"TExeKeepsyOutputWizardPlugin", "Desktop Album (EXE)", {KeepsyFolder, GUID_PcExeFolderOutputWizardPlugin}, {}},
      {"TPrintKeepsyOutputWizardPlugin", "Fotoalbum drucken", {KeepsyFolder, GUID_PrintFolderOutputWizardPlugin}, {}},
      {"TSinglePicKeepsyOutputWizardPlugin", "Fotoalbum aus Einzelbildern",
       {KeepsyFolder, GUID_SinglePicFolderOutputWizardPlugin}, {}},
      {"TTessaryFolderOutputWizardPlugin", "Tessary", {}, TessaryFolder},
      {"TPdfTessaryOutputWizardPlugin", "PDF Fotokalender", {TessaryFolder, GUID_PdfFolderOutputWizardPlugin}, {}},
      {"TExeTessaryOutputWizardPlugin", "Desktop Kalender (EXE)",
       {TessaryFolder, GUID_PcExeFolderOutputWizardPlugin}, {}},
      {"TPrintTessaryOutputWizardPlugin", "Fotokalender drucken",
       {TessaryFolder, GUID_PrintFolderOutputWizardPlugin}, {}},
      {"TSinglePicTessaryOutputWizardPlugin", "Tessary aus Einzelbildern",
       {TessaryFolder, GUID_SinglePicFolderOutputWizardPlugin}, {}},
      {"TStrevaFolderOutputWizardPlugin", "Streva", {}, StrevaFolder},
      {"TWebGalleryOutputWizardPlugin", "Web-Galerie", {StrevaFolder, GUID_WebFolderOutputWizardPlugin}, {}},
      {"TRavelleFolderOutputWizardPlugin", "Ravelle", {}, RavelleFolder},
      {"TScreenSaverOutputWizardPlugin", "Bildschirmschoner",
       {RavelleFolder, GUID_ScreenSaverFolderOutputWizardPlugin, GUID_PcExeFolderOutputWizardPlugin}, {}},
  };
  TPluginPackageListItem* item = Connect();
  std::vector<IPtr<IOutputWizardPlugin>> entries = Entries();
  // An ASSERT, since the loop indexes the entries by the table's size and would run past the end
  // of a shorter list.
  ASSERT_EQ(entries.size(), table.size());
  for (std::size_t i = 0; i < table.size(); ++i) {
    const Expected& expected = table[i];
    IOutputWizardPlugin* entry = entries[i].get();
    SCOPED_TRACE(expected.Identifier);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->GetIdentifier(), expected.Identifier);
    EXPECT_EQ(entry->GetName(), expected.Name);
    EXPECT_FALSE(entry->GetDescription().empty());
    EXPECT_EQ(FolderIDs(entry), expected.Folders);
    EXPECT_TRUE(Query<IDemoOutputWizardPlugin>(entry));
    // The branch follows the interface the entry really has, not the table. A mix-up still fails:
    // a folder in a runnable row returns an id where the zero one is expected, and a runnable
    // entry in a folder row meets a non-zero FolderID.
    if (IPtr<IFolderOutputWizardPlugin> folder = Query<IFolderOutputWizardPlugin>(entry)) {
      EXPECT_EQ(folder->GetFolderID(), expected.FolderID);
      EXPECT_EQ(entry->GetCategory(), "Plugins");
      EXPECT_FALSE(Query<IRunnableOutputWizardPlugin>(entry));
    } else {
      EXPECT_EQ(expected.FolderID, TGUID{});
      EXPECT_EQ(entry->GetCategory(), "");
      IPtr<IRunnableOutputWizardPlugin> runnable = Query<IRunnableOutputWizardPlugin>(entry);
      ASSERT_TRUE(runnable);
      EXPECT_FALSE(runnable->NeedsSlideShow());
    }

    // The library's own picture of the class, faded.
    IPtr<IBitmap32> icon = entry->GetIcon();
    ASSERT_TRUE(icon);
    ASSERT_EQ(icon->GetWidth(), 48);
    ASSERT_EQ(icon->GetHeight(), 48);
    // The fade lies partly in the master alpha, 200 out of 255, and partly in the pixels. The two
    // are checked separately, because the pixel comparison below does not see the master alpha.
    EXPECT_EQ(icon->GetMasterAlpha(), 200u);
    // Rebuilds the expected pixels from the source picture, whose file is named after the entry's
    // identifier, with the same saturation change. All 48 * 48 = 2304 pixels must match.
    IPtr<IBitmap32> picture = CreateInterfaceAs<IBitmap32>();
    picture->LoadFromFile(std::string(BRISVUE_SOURCE_DIR "/vitrine/resources/") + expected.Identifier + ".png");
    ChangeBitmap32Saturation(Query<IBitmap32Object>(picture)->GetObject(), 50, true);
    EXPECT_TRUE(std::equal(icon->GetBits(), icon->GetBits() + 48 * 48, picture->GetBits()));
  }

  // The program finds the pictures through the library's module handle: without its resources the icons are empty.
  const std::string prefix = ModuleResourcePrefix(item->Module);
  ASSERT_FALSE(prefix.empty());
  UnregisterModuleResourcePrefix(item->Module);
  IPtr<IBitmap32> missing = entries[0]->GetIcon();
  // Put back before the assertions, so that a failing one cannot leave the loaded module without
  // its resources.
  RegisterModuleResourcePrefix(item->Module, prefix);
  ASSERT_TRUE(missing);
  EXPECT_TRUE(missing->Empty());
}

TEST_F(VitrineLibrary, ADemoRunShowsTheNoteUnlessSilencedOpensThePluginPageAndStaysOpen) {
  // Has to be in place before the first run, so that the page goes to the recorder and not to the
  // desktop's browser.
  TRecordingXdgOpen launcher;
  ASSERT_TRUE(launcher.IsValid());
  Connect();
  // Index 1 is the first runnable entry; index 0 is the Keepsy folder, which has no Run.
  IPtr<IRunnableOutputWizardPlugin> demo = Query<IRunnableOutputWizardPlugin>(Entries()[1]);
  ASSERT_TRUE(demo);
  // The folder name "Brisvue Plus & Co" must arrive with its spaces as %20 and its ampersand as
  // %26. A bare ampersand would end the query value after "Plus".
  const std::vector<std::string> page = {"1",
                                         "https://www.vantora.example/plugins/?targetprogram=Brisvue%20Plus%20%26%20Co"};

  // False although the page was opened: the dialog closes on a true result, so this is what keeps
  // it open after a demo.
  EXPECT_FALSE(demo->Run());
  EXPECT_EQ(Note->Asked, std::vector<std::string>{"VitrineMessage"});
  EXPECT_EQ(Note->Shown, std::vector<std::string>{"VitrineMessage|Dieses Plugin ist noch nicht installiert. In den "
                                                  "Programmeinstellungen können Sie die Demo-Plugins deaktivieren."});
  // The launcher is a process of its own and may still be running when Run returns, so its record
  // is complete only after this wait.
  launcher.WaitUntilAllFinished();
  EXPECT_EQ(launcher.Recorded(), page);

  Note->Suppressed = true;
  // From here on the launcher ends with exit code 4. The run must give the same result as with a
  // launcher that succeeded, while the note is silenced.
  ASSERT_TRUE(launcher.WriteScript("exit 4"));
  EXPECT_FALSE(demo->Run());
  EXPECT_EQ(Note->Shown.size(), 1u);
  launcher.WaitUntilAllFinished();
  EXPECT_EQ(launcher.Recorded(), page);
}

TEST_F(VitrineLibrary, ItsTextsFollowTheProgramsLanguage) {
  const std::string languages = Folder / "Lang";
  std::filesystem::create_directories(languages);
  {
    // Written in an inner scope: the stream's destructor flushes and closes the file before the
    // localizer reads it. It holds a single key on purpose, so the second entry can show what
    // happens to a missing text.
    std::ofstream file(languages + "/Brisvue.ENU.lng");
    file << "[VitrineOutputWizardPlugins]\nSKeepsy=Keepsy albums\n";
  }
  TLocalizer localizer;
  localizer.SetLanguageFolder(languages + "/");
  // 1033 is the Windows language id of US English and goes with the ENU in the file name.
  localizer.SwitchLanguage(1033);
  IPtr<ILanguageAccess> access(NewObject<TLanguageAccess>(languages, "", &localizer));
  // Registered before Connect, so the library can already find the language access while it is
  // being connected.
  Factory->RegisterSingleton(IIDOf<ILanguageAccess>(), access.get(), HInstance());
  Connect();
  std::vector<IPtr<IOutputWizardPlugin>> entries = Entries();
  ASSERT_EQ(entries.size(), 14u);
  EXPECT_EQ(entries[0]->GetName(), "Keepsy albums");
  EXPECT_EQ(entries[1]->GetName(), "PDF Fotoalbum") << "a text the file lacks stays German";
}

TEST_F(VitrineLibrary, AConnectionThatRaisesLeavesNoEntryBehind) {
  IPtr<IPluginInterfaceFactory> failing(NewObject<TVitrineFailingPluginFactory>(PluginFactory.get()));
  // The library must receive the failing wrapper when it is loaded, so the wrapper is made the
  // current plug-in factory for just that step and the real one is put back before the checks.
  AssignPluginFactory(failing.get());
  // Calls the manager directly because Connect expects the load to succeed.
  Manager->AddPluginFile(VitrineFile, true);
  AssignPluginFactory(PluginFactory.get());
  TPluginPackageListItem* item = Item(0);
  EXPECT_FALSE(item->IsLoaded());
  EXPECT_TRUE(item->Failed);
  EXPECT_EQ(item->ErrorText, "Die Plugin-Factory ist voll");
  // Counted on the real factory, which had accepted two creators before the exception. Zero means
  // those two were taken out again.
  EXPECT_EQ(PluginFactory->CreateAll(IIDOf<IOutputWizardPlugin>())->GetCount(), 0);
}

// --- the program's folders and the selection dialog ---

// How the test's entries behave.
struct TWizardTestBehaviour {
  // Counted before a raise, so a run that throws is included.
  int Runs = 0;
  bool Result = false;
  std::string Raise;
  bool NeedsSlideShow = false;
};
// Global because the factory creates the entries from their class and a test has no hold on the
// instances. The fixture resets it before each test.
TWizardTestBehaviour wizardTestBehaviour;

constexpr TGUID WizardTestFolder = TGUID::Literal("{6E1D0C52-3F0B-4C47-9D55-0A4C0E7B1A01}");
constexpr TGUID WizardTestInnerFolder = TGUID::Literal("{6E1D0C52-3F0B-4C47-9D55-0A4C0E7B1A02}");
// No entry returns this id from GetFolderIDs, which is what makes its folder unlisted.
constexpr TGUID WizardTestUnlistedFolder = TGUID::Literal("{6E1D0C52-3F0B-4C47-9D55-0A4C0E7B1A03}");

// Base of the runnable test entries; its runs follow wizardTestBehaviour. It adds no folder id, so
// registered by itself it is a top-level tile without a category.
class TWizardTestRunnable : public TRunnableOutputWizardPluginImp {
  BV_CLASS(TWizardTestRunnable, TRunnableOutputWizardPluginImp)
public:
  std::string GetName() override { return "Lauf"; }
  bool NeedsSlideShow() override { return wizardTestBehaviour.NeedsSlideShow; }
  bool Run() override {
    ++wizardTestBehaviour.Runs;
    if (!wizardTestBehaviour.Raise.empty()) throw Exception(wizardTestBehaviour.Raise);
    return wizardTestBehaviour.Result;
  }
};

// In the test folder, in category "Zwei".
class TWizardTestInFolder : public TWizardTestRunnable {
  BV_CLASS(TWizardTestInFolder, TWizardTestRunnable)
public:
  std::string GetName() override { return "Im Ordner"; }
  std::string GetCategory() override { return "Zwei"; }
  IPtr<IGUIDList> GetFolderIDs() override {
    IPtr<IGUIDList> list = Inherited::GetFolderIDs();
    list->Add(WizardTestFolder);
    return list;
  }
};

// Sits two levels down: the inner folder is itself inside the test folder. It has no category, so
// it appears in the untitled group there.
class TWizardTestInInnerFolder : public TWizardTestRunnable {
  BV_CLASS(TWizardTestInInnerFolder, TWizardTestRunnable)
public:
  std::string GetName() override { return "Ganz innen"; }
  IPtr<IGUIDList> GetFolderIDs() override {
    IPtr<IGUIDList> list = Inherited::GetFolderIDs();
    list->Add(WizardTestInnerFolder);
    return list;
  }
};

// Listed by the entry "Im Ordner" and by the inner folder, so the dialog shows it. It adds no
// folder id of its own and therefore stands at the top level.
class TWizardTestFolder : public TFolderOutputWizardPluginImp {
  BV_CLASS(TWizardTestFolder, TFolderOutputWizardPluginImp)
public:
  std::string GetName() override { return "Ordner"; }
  TGUID GetFolderID() override { return WizardTestFolder; }
};

// Inside the test folder.
class TWizardTestInnerFolder : public TFolderOutputWizardPluginImp {
  BV_CLASS(TWizardTestInnerFolder, TFolderOutputWizardPluginImp)
public:
  std::string GetName() override { return "Innerer Ordner"; }
  TGUID GetFolderID() override { return WizardTestInnerFolder; }
  IPtr<IGUIDList> GetFolderIDs() override {
    IPtr<IGUIDList> list = Inherited::GetFolderIDs();
    list->Add(WizardTestFolder);
    return list;
  }
};

// The counterexample to the test folder: registered in the same way, but the dialog must leave it
// out because nothing would be inside.
class TWizardTestUnlistedFolder : public TFolderOutputWizardPluginImp {
  BV_CLASS(TWizardTestUnlistedFolder, TFolderOutputWizardPluginImp)
public:
  std::string GetName() override { return "Leer"; }
  TGUID GetFolderID() override { return WizardTestUnlistedFolder; }
};

// Demo and real entries at the top level: "Eins" has a real twin somewhere,
// "Zwei" only a demo twin.
class TWizardTestDemoOne : public TWizardTestRunnable, public IDemoOutputWizardPlugin {
  BV_CLASS(TWizardTestDemoOne, TWizardTestRunnable)
  BV_INTERFACES(TWizardTestRunnable, IDemoOutputWizardPlugin)
public:
  std::string GetName() override { return "Demo Eins"; }
  std::string GetIdentifier() override { return "Eins"; }
  // A category that no other entry uses. If the demo were not hidden, a heading "[eins]" would
  // appear at the top level and the comparison would fail.
  std::string GetCategory() override { return "eins"; }
};
// Shares the identifier "Eins" with the demo but lies in the inner folder. The demo must vanish
// from the top level even though its real twin is not visible there.
class TWizardTestRealOne : public TWizardTestInInnerFolder {
  BV_CLASS(TWizardTestRealOne, TWizardTestInInnerFolder)
public:
  std::string GetName() override { return "Echt Eins"; }
  std::string GetIdentifier() override { return "Eins"; }
};
class TWizardTestDemoTwo : public TWizardTestRunnable, public IDemoOutputWizardPlugin {
  BV_CLASS(TWizardTestDemoTwo, TWizardTestRunnable)
  BV_INTERFACES(TWizardTestRunnable, IDemoOutputWizardPlugin)
public:
  std::string GetName() override { return "Demo Zwei"; }
  std::string GetIdentifier() override { return "Zwei"; }
  std::string GetCategory() override { return "ZWEI"; }
};
// Inherits both the identifier "Zwei" and the demo interface. Neither of the two is a real entry,
// so neither hides the other and both tiles stay. The category differs only in case, to test the
// grouping.
class TWizardTestDemoTwoTwin : public TWizardTestDemoTwo {
  BV_CLASS(TWizardTestDemoTwoTwin, TWizardTestDemoTwo)
public:
  std::string GetName() override { return "Demo Zwei B"; }
  std::string GetCategory() override { return "zwei"; }
};

// Adds what the dialog needs from the program: its picture resources and message boxes that answer
// by themselves. Both are process-wide settings, so the previous values are saved and put back.
class OutputWizardForm : public VitrineLibrary {
protected:
  void SetUp() override {
    VitrineLibrary::SetUp();
    // The behaviour is global and would otherwise carry over from the test before.
    wizardTestBehaviour = {};
    // The program's pictures (the folders' icons) are this binary's resources.
    FSavedPrefix = ModuleResourcePrefix(HInstance());
    RegisterModuleResourcePrefix(HInstance(), "brisvue");
    // Collects the texts and answers OK at once, so no box waits for a user. The handler captures
    // this fixture and must be replaced before the fixture is destroyed, which TearDown does.
    FSavedBoxes = SetMessageBoxHandler([this](const std::string& text, TMsgDlgType, TMsgDlgButtons) {
      Messages.push_back(text);
      return mrOk;
    });
  }
  void TearDown() override {
    SetMessageBoxHandler(FSavedBoxes);
    // An empty saved prefix means that none was registered, so the state is restored by
    // unregistering rather than by registering an empty string.
    if (FSavedPrefix.empty())
      UnregisterModuleResourcePrefix(HInstance());
    else
      RegisterModuleResourcePrefix(HInstance(), FSavedPrefix);
    VitrineLibrary::TearDown();
  }

  template <class T>
  void Register() {
    // Several creators can stand under the same interface id; CreateAll runs through them all. The
    // null argument is the optional extra information about the plug-in.
    PluginFactory->RegisterCreator(IIDOf<IOutputWizardPlugin>(), NewCreatorImplement(ClassOf<T>()).get(), nullptr,
                                   HInstance());
  }
  // The order decides the order of tiles within a group. "Im Ordner" is registered before "Innerer
  // Ordner" yet shown after it, because the untitled group comes before the category "Zwei".
  void RegisterTestEntries() {
    Register<TWizardTestRunnable>();
    Register<TWizardTestFolder>();
    Register<TWizardTestInFolder>();
    Register<TWizardTestInnerFolder>();
    Register<TWizardTestInInnerFolder>();
    Register<TWizardTestUnlistedFolder>();
    Register<TWizardTestDemoOne>();
    Register<TWizardTestRealOne>();
    Register<TWizardTestDemoTwo>();
    Register<TWizardTestDemoTwoTwin>();
  }

  // The rows as the user sees them: a divider as "[caption]", tiles by caption.
  static std::vector<std::string> Shown(TSelectPluginForm& form) {
    std::vector<std::string> shown;
    TCatalogTree* tree = form.PluginsCatalogTree;
    for (int row = 0; row < tree->RowCount(); ++row) {
      // A row is either a heading, for which GetCatalog returns a catalog, or a row of tiles, for
      // which it returns null. Only dividers are written out; an invisible heading still takes a
      // row but leaves no trace here.
      if (TInternalCatalog* catalog = tree->GetCatalog(row)) {
        if (catalog->Appearance == caDivider) shown.push_back("[" + catalog->Caption + "]");
        continue;
      }
      // Tile columns count from 1, as column 0 holds no tile. Cells past the last tile of a group
      // return null and are skipped.
      for (int column = 1; column <= tree->ColumnsPerRow(); ++column)
        if (TWizardCatalogNode* node = tree->GetCatalogNode(row, column)) shown.push_back(node->Caption);
    }
    return shown;
  }
  // The tiles whose caption is drawn cut (a word wider than the tile, or an
  // ellipsis), in the tree's own font.
  static std::vector<std::string> CutCaptions(TSelectPluginForm& form) {
    std::vector<std::string> cut;
    TCatalogTree* tree = form.PluginsCatalogTree;
    const QFontMetrics metrics(tree->font());
    for (int row = 0; row < tree->RowCount(); ++row)
      for (int column = 1; column <= tree->ColumnsPerRow(); ++column) {
        TWizardCatalogNode* node = tree->GetCatalogNode(row, column);
        if (!node) continue;
        const QRect rect = tree->NodeTextRect(row, column);
        QString shown;
        bool tooWide = false;
        // Breaks the caption with the tree's own font, rectangle and flags, so the lines are those
        // that get painted.
        for (const QString& line : TCatalogTree::FlaggedTextLines(tree->font(), rect, QString::fromStdString(node->Caption),
                                                                  TCatalogTree::CaptionTextFlags)) {
          // A single word too wide for the tile keeps all its letters and would pass the text
          // comparison, so the width is checked for each line separately.
          tooWide = tooWide || metrics.horizontalAdvance(line) > rect.width();
          shown += line;
        }
        // Spaces are ignored because a line break may swallow one: "Fotoalbum aus" and
        // "Einzelbildern" join to the same letters as the full caption. An ellipsis makes the two
        // sides differ.
        if (tooWide || shown.remove(' ') != QString::fromStdString(node->Caption).remove(' '))
          cut.push_back(node->Caption + " as \"" + shown.toStdString() + "\"");
      }
    return cut;
  }
  // Captions of tiles side by side that stand less than an em apart, where
  // they read as one line, as "left | right".
  static std::vector<std::string> CrowdedCaptions(TSelectPluginForm& form) {
    std::vector<std::string> crowded;
    TCatalogTree* tree = form.PluginsCatalogTree;
    const int em = QFontMetrics(tree->font()).horizontalAdvance(QLatin1Char('M'));
    // Takes the bounds of the drawn text, not of the tile. Tiles always stand side by side; what
    // matters is how near their words come to each other.
    auto bounds = [tree](int row, int column, TWizardCatalogNode* node) {
      return TCatalogTree::FlaggedTextBounds(tree->font(), tree->NodeTextRect(row, column),
                                             QString::fromStdString(node->Caption), TCatalogTree::CaptionTextFlags);
    };
    // The inner loop stops one column early because each tile is compared with its right
    // neighbour.
    for (int row = 0; row < tree->RowCount(); ++row)
      for (int column = 1; column < tree->ColumnsPerRow(); ++column) {
        TWizardCatalogNode* left = tree->GetCatalogNode(row, column);
        TWizardCatalogNode* right = tree->GetCatalogNode(row, column + 1);
        if (!left || !right) continue;
        // QRect::right() is the last pixel inside, hence the extra 1: text ending at pixel 19 and
        // text starting at 25 leave 25 - 19 - 1 = 5 free pixels.
        const int gap = bounds(row, column + 1, right).left() - bounds(row, column, left).right() - 1;
        if (gap < em) crowded.push_back(left->Caption + " | " + right->Caption + ": " + std::to_string(gap));
      }
    return crowded;
  }
  // Opens the first tile with this caption in the folder now shown. A failure here ends this
  // helper only, not the calling test.
  static void Open(TSelectPluginForm& form, const std::string& caption) {
    TCatalogTree* tree = form.PluginsCatalogTree;
    for (int row = 0; row < tree->RowCount(); ++row)
      for (int column = 1; column <= tree->ColumnsPerRow(); ++column)
        if (TWizardCatalogNode* node = tree->GetCatalogNode(row, column); node && node->Caption == caption) {
          ASSERT_TRUE(tree->SetFocusedCell(row, column));
          // OpenFocused acts on the focused cell, so the focus is set first. Opening a folder
          // refills the tree, which makes node and positions stale; the search therefore returns
          // right away.
          form.OpenFocused();
          return;
        }
    FAIL() << caption << " is not shown";
  }
  // Gathers the entries once, so whatever a test wants to see must be registered before this call.
  // The zero id given to ShowFolder stands for the top level.
  static std::unique_ptr<TSelectPluginForm> NewForm() {
    auto form = std::make_unique<TSelectPluginForm>();
    form->show();
    form->GatherEntries();
    form->ShowFolder(TGUID{});
    return form;
  }

  std::vector<std::string> Messages;

private:
  TMessageBoxHandler FSavedBoxes;
  std::string FSavedPrefix;
};

TEST_F(OutputWizardForm, ShowsListedFoldersGroupsByCategoryAndHidesDemosWithARealTwin) {
  RegisterTestEntries();
  auto form = NewForm();
  for (int i = 0; i < form->Entries()->GetCount(); ++i)
    EXPECT_NE(form->Entries()->GetAs<IOutputWizardPlugin>(i)->GetName(), "Leer") << "an unlisted folder";
  // The untitled group first; a category seen again in other case joins its group.
  EXPECT_EQ(Shown(*form),
            (std::vector<std::string>{"Lauf", "Ordner", "[ZWEI]", "Demo Zwei", "Demo Zwei B"}));
  // The untitled group has a heading row too, only not a visible one. That is why the first tile
  // is found at row 1, column 1.
  EXPECT_EQ(form->PluginsCatalogTree->GetCatalog(0)->Appearance, caInvisible);

  Open(*form, "Ordner");
  EXPECT_EQ(Shown(*form), (std::vector<std::string>{"...", "Innerer Ordner", "[Zwei]", "Im Ordner"}));
  // This cell is the "..." tile, the way back to the folder above; it gets no hint.
  EXPECT_FALSE(form->PluginsCatalogTree->GetCatalogNode(1, 1)->ShowHint);
  Open(*form, "Innerer Ordner");
  EXPECT_EQ(Shown(*form), (std::vector<std::string>{"...", "Ganz innen", "Echt Eins"}));
  // One step for each folder entered, "Ordner" and "Innerer Ordner". Each "..." takes one off
  // again, down to 0 at the top level.
  EXPECT_EQ(form->FolderHistory()->GetCount(), 2);
  Open(*form, "...");
  EXPECT_EQ(Shown(*form), (std::vector<std::string>{"...", "Innerer Ordner", "[Zwei]", "Im Ordner"}));
  Open(*form, "...");
  EXPECT_EQ(Shown(*form)[0], "Lauf");
  EXPECT_EQ(form->FolderHistory()->GetCount(), 0);
}

TEST_F(OutputWizardForm, RunsAnEntryAndStaysUnlessItSucceeds) {
  RegisterTestEntries();
  auto form = NewForm();
  Open(*form, "Ordner");
  Open(*form, "Im Ordner");
  EXPECT_EQ(wizardTestBehaviour.Runs, 1);
  EXPECT_TRUE(form->isVisible());
  EXPECT_EQ(Shown(*form)[0], "...");
  // A false result is not an error: the dialog stays open and says nothing.
  EXPECT_TRUE(Messages.empty());

  wizardTestBehaviour.Raise = "Kaputt";
  Open(*form, "Im Ordner");
  // The dialog catches the exception and reports it with its class name in front of the text.
  EXPECT_EQ(Messages, std::vector<std::string>{"Exception: Kaputt"});
  EXPECT_TRUE(form->isVisible());

  // An entry that needs a slideshow does not run on an empty one.
  wizardTestBehaviour = {};
  wizardTestBehaviour.NeedsSlideShow = true;
  Messages.clear();
  TOwnedObject<TSlideShow> empty(NewObject<TSlideShow>());
  // Gives the dialog an empty slideshow as the current one. The entry asks for a slideshow, so it
  // must be turned away with a message before Run is called, which the count of 0 confirms.
  form->CurrentSlideShow = [&] { return empty.get(); };
  Open(*form, "Im Ordner");
  EXPECT_EQ(wizardTestBehaviour.Runs, 0);
  ASSERT_EQ(Messages.size(), 1u);
  // rfind with position 0 looks at the start only, so this is a test for the beginning of the
  // message; whatever follows is left open.
  EXPECT_EQ(Messages[0].rfind("Dieses Plugin benötigt eine nicht leere Montra.", 0), 0u);

  wizardTestBehaviour.NeedsSlideShow = false;
  wizardTestBehaviour.Result = true;
  Open(*form, "Im Ordner");
  // A true result from Run closes the dialog as accepted.
  EXPECT_EQ(form->result(), QDialog::Accepted);
}

TEST_F(OutputWizardForm, ProgramFoldersShowOnlyWhenSomeEntryListsThem) {
  RegisterCommonOutputWizardPluginFolders();
  {
    // The program's folders are registered, but no entry lists them yet, so none is gathered.
    auto form = NewForm();
    EXPECT_EQ(form->Entries()->GetCount(), 0);
    EXPECT_TRUE(Shown(*form).empty());
  }
  Connect();
  // A new dialog is needed because the first one gathered its entries before the library was
  // connected.
  auto form = NewForm();
  // The six program folders have no category and come first; each is listed by at least one
  // library entry. The library's own folders follow under their category "Plugins".
  EXPECT_EQ(Shown(*form), (std::vector<std::string>{"Web", "PDF", "Drucken", "PC/Daten", "Einzelbild",
                                                    "Bildschirmschoner", "[Plugins]", "Keepsy", "Tessary", "Streva",
                                                    "Ravelle"}));
  EXPECT_EQ(CutCaptions(*form), std::vector<std::string>{});
  EXPECT_EQ(CrowdedCaptions(*form), std::vector<std::string>{});
  // The program's icons are its own resources, not faded.
  TOutputWizardTileData* web = dynamic_cast<TOutputWizardTileData*>(form->PluginsCatalogTree->GetCatalogNode(1, 1)->Data);
  ASSERT_TRUE(web && web->Icon);
  EXPECT_EQ(web->Icon->GetWidth(), 48);
  // 255 is fully opaque, in contrast to the 200 of the library's icons.
  EXPECT_EQ(web->Icon->GetMasterAlpha(), 255u);
  Open(*form, "Keepsy");
  EXPECT_EQ(Shown(*form), (std::vector<std::string>{"...", "PDF Fotoalbum", "Desktop Album (EXE)",
                                                    "Fotoalbum drucken", "Fotoalbum aus Einzelbildern"}));
  EXPECT_EQ(CutCaptions(*form), std::vector<std::string>{});
  EXPECT_EQ(CrowdedCaptions(*form), std::vector<std::string>{});
  // The dialog releases every entry of the library before it goes.
  form.reset();
}

// --- the catalog tree ---

class CatalogTreeGrid : public ::testing::Test {
protected:
  // Without frame and scroll bar the whole width of the widget is left for the grid, so the number
  // of columns depends on Resize alone. The cell width of 94 is repeated in WidthFor and in the
  // arithmetic tests.
  void SetUp() override {
    Tree.setFrameShape(QFrame::NoFrame);
    Tree.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Tree.SetCellWidth(94);
    Tree.SetCatalogAppearance(caIndividual);
  }
  TInternalCatalog* CatalogWith(int nodes, TInternalCatalog* parent = nullptr) {
    TInternalCatalog* catalog = Tree.AddCatalog(parent);
    for (int i = 0; i < nodes; ++i) catalog->AddNode()->Caption = "Kachel " + std::to_string(i);
    // Rows are worked out again after the nodes were added, so that RowCount and the cell look-ups
    // include them.
    Tree.UpdateCatalogRows();
    return catalog;
  }
  // A width of the tree for a number of columns, with room to spare.
  static int WidthFor(int columns) { return TCatalogTree::MainColumnWidth + columns * 94 + 40; }
  void Resize(int width) {
    Tree.resize(width, 600);
    Tree.show();
    // Lets the pending resize events reach the tree before a test reads its columns.
    QCoreApplication::processEvents();
  }
  TCatalogTree Tree;
};

TEST_F(CatalogTreeGrid, TheGridArithmetic) {
  struct Case {
    int Width, Columns;
  };
  // The first column's 16 comes off before dividing by 94: 298 leaves 282, exactly 3 cells, and
  // one pixel less leaves room for 2. The result never falls below 1, even at width 0.
  for (const Case& c : {Case{16 + 3 * 94, 3}, Case{16 + 3 * 94 - 1, 2}, Case{16 + 94 - 1, 1}, Case{0, 1}})
    EXPECT_EQ(TCatalogTree::ColumnsFor(c.Width, 16, 94), c.Columns) << c.Width;
  struct Rows {
    int Nodes, Columns, Rows;
  };
  // The number of rows is rounded up: 7 nodes in 3 columns need 3 rows, 6 need 2, and no nodes
  // need none.
  for (const Rows& c : {Rows{7, 3, 3}, Rows{6, 3, 2}, Rows{0, 3, 0}, Rows{1, 1, 1}, Rows{5, 1, 5}})
    EXPECT_EQ(TCatalogTree::TileRowsFor(c.Nodes, c.Columns), c.Rows) << c.Nodes << " in " << c.Columns;
  // The tile row counts from 0 below the heading, the column from 1: 2 * 3 + 1 - 1 = 6, and 1 * 4
  // + 3 - 1 = 6.
  EXPECT_EQ(TCatalogTree::CatalogNodeIndex(2, 3, 1), 6);
  EXPECT_EQ(TCatalogTree::CatalogNodeIndex(1, 4, 3), 6);
}

TEST_F(CatalogTreeGrid, SevenNodesInThreeColumnsAndHitsOnEmptyCells) {
  Resize(WidthFor(3));
  TInternalCatalog* catalog = CatalogWith(7);
  ASSERT_EQ(Tree.ColumnsPerRow(), 3);
  // One heading row plus three rows of tiles, the last with a single tile. In tree rows, row 3 is
  // tile row 2, so its column 1 holds node 2 * 3 = 6 and the two cells beside it are empty.
  ASSERT_EQ(Tree.RowCount(), 4);
  EXPECT_TRUE(Tree.IsCatalog(0));
  EXPECT_EQ(Tree.GetCatalog(0), catalog);
  EXPECT_EQ(Tree.GetCatalogNode(3, 1), catalog->Node(6));
  EXPECT_EQ(Tree.GetCatalogNode(3, 2), nullptr);
  EXPECT_EQ(Tree.GetCatalogNode(2, 0), nullptr);
  EXPECT_EQ(Tree.GetCatalogNode(2, 2), catalog->Node(4));
  EXPECT_EQ(Tree.GetCatalogNodeAt(Tree.CellRect(3, 3).center()), nullptr);
  EXPECT_EQ(Tree.GetCatalogNodeAt(Tree.CellRect(0, 1).center()), nullptr) << "a heading hits nothing";
  EXPECT_EQ(Tree.GetCatalogNodeAt(Tree.CellRect(1, 2).center()), catalog->Node(1));
  EXPECT_EQ(Tree.GetFirstCatalogNode(), catalog->Node(0));
  // An empty cell or a heading that cannot take the focus refuse it; a move down passes on.
  EXPECT_FALSE(Tree.SetFocusedCell(3, 2));
  EXPECT_TRUE(Tree.SetFocusedCell(2, 3, 1));
  // The cell is empty and there is no row further down to pass on to, so the call fails and the
  // focus stays on node 5.
  EXPECT_FALSE(Tree.SetFocusedCell(3, 3, 1));
  EXPECT_EQ(Tree.GetFocusedCatalogNode(), catalog->Node(5));

  Resize(60);
  EXPECT_EQ(Tree.ColumnsPerRow(), 1) << "narrower than a cell";
  // In a single column the seven nodes take seven rows, plus the heading.
  EXPECT_EQ(Tree.RowCount(), 8);
}

TEST_F(CatalogTreeGrid, AResizeKeepsTheFocusedTile) {
  Resize(WidthFor(3));
  TInternalCatalog* catalog = CatalogWith(7);
  ASSERT_TRUE(Tree.SetFocusedCell(2, 3));
  ASSERT_EQ(Tree.GetFocusedCatalogNode(), catalog->Node(5));
  Resize(WidthFor(4));
  ASSERT_EQ(Tree.ColumnsPerRow(), 4);
  EXPECT_EQ(Tree.GetFocusedCatalogNode(), catalog->Node(5));
  // Node 5 was at row 2, column 3 with three columns. With four, 5 = 1 * 4 + 1 puts it in the
  // second tile row, second column; the focus follows the node, not the cell.
  EXPECT_EQ(Tree.FocusedRow(), 2);
  EXPECT_EQ(Tree.FocusedColumn(), 2);
  EXPECT_TRUE(Tree.IsFocusedSelected());
}

TEST_F(CatalogTreeGrid, HideEmptyCatalogsKeepsAHeadingWithAChildCatalog) {
  Resize(WidthFor(3));
  TInternalCatalog* empty = CatalogWith(0);
  TInternalCatalog* parent = CatalogWith(0);
  TInternalCatalog* child = CatalogWith(2, parent);
  // Three headings and one row of tiles for the child's two nodes.
  EXPECT_EQ(Tree.RowCount(), 4);
  Tree.SetHideEmptyCatalogs(true);
  // -1 says that the catalog has no row. The parent has no nodes either but keeps its heading for
  // the sake of its child, so the rows drop from 4 to 3.
  EXPECT_EQ(Tree.HeadingRow(empty), -1);
  EXPECT_EQ(Tree.HeadingRow(parent), 0);
  EXPECT_EQ(Tree.HeadingRow(child), 1);
  EXPECT_EQ(Tree.RowCount(), 3);
}

TEST_F(CatalogTreeGrid, HintsShowCaptionAndTextUnlessSwitchedOff) {
  Resize(WidthFor(3));
  TInternalCatalog* catalog = CatalogWith(3);
  catalog->Node(0)->HintText = "Eine lange Beschreibung";
  catalog->Node(1)->ShowHint = false;
  catalog->Node(2)->Caption.clear();
  // Called without a painter, just for the size it returns. An empty size means there is no hint
  // to show.
  const QSize both = Tree.DrawHintContent(nullptr, catalog->Node(0), QRect(), true);
  EXPECT_GT(both.width(), 8);
  EXPECT_LE(both.width(), Tree.GetMaxHintWidth());
  EXPECT_TRUE(Tree.DrawHintContent(nullptr, catalog->Node(1), QRect(), true).isEmpty());
  // This node has lost its caption and was never given a hint text, so nothing is left to show
  // although its hint is not switched off.
  EXPECT_TRUE(Tree.DrawHintContent(nullptr, catalog->Node(2), QRect(), true).isEmpty());
  // Centred on its tile.
  const QRect hint = Tree.HintRect(catalog->Node(0), 1, 1);
  EXPECT_EQ(hint.center().x(), Tree.CellRect(1, 1).center().x());
  EXPECT_TRUE(Tree.ShowHintAt(Tree.CellRect(1, 1).center()));
  // The second tile is node 1, whose hint was switched off above.
  EXPECT_FALSE(Tree.ShowHintAt(Tree.CellRect(1, 2).center()));
}

}  // namespace
