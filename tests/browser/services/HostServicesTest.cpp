/*
 * Starts and stops the program's services and checks what the global interface factory hands out
 * while they run and after they end. One fixture puts a recording factory in front of the real one
 * before the start, so that the registrations can be compared with a fixed table by order, kind
 * and owner. Another swaps the registered main application for small facades and follows a help
 * request from the help service to them. The factory is shared by the whole program, so every
 * start is paired with a stop and a replaced factory is put back.
 */
#include "browser/services/ApplicationHelpBrisvue.h"
#include "browser/services/DontShowAgainDialog.h"
#include "browser/services/HostServices.h"
#include "browser/services/MRUManagerInt.h"
#include "browser/services/TemporaryClipboardInt.h"
#include "browser/widgets/NotifyHintInt.h"
#include "framework/Bitmap32Int.h"
#include "framework/ChangeNotifierInt.h"
#include "framework/DirManagerInt.h"
#include "framework/ErrorCounterInt.h"
#include "framework/FolderManagerInt.h"
#include "framework/GUIDListInt.h"
#include "framework/GlobalPaths.h"
#include "framework/HostApplicationInt.h"
#include "framework/ImageListInt.h"
#include "framework/InterfaceFactoryTools.h"
#include "framework/InterfaceImp.h"
#include "framework/LanguageAccess.h"
#include "framework/ModuleInstance.h"
#include "framework/OrvStreamInt.h"
#include "framework/ProgressInt.h"
#include "framework/StreamImp.h"
#include "framework/TimerManagerInt.h"
#include "framework/WorkProgressInt.h"
#include "framework/vcl/OwnedObject.h"
#include "slideshow/VariableInt.h"
#include "views/MainApplicationInterfaces.h"

#include <QImage>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace {

TEST(HostServices, OfferTheProgramsServicesAndTakeThemBack) {
  InitializeHostServices();
  IPtr<IChangeNotifier> a = CreateInterfaceAs<IChangeNotifier>();
  IPtr<IChangeNotifier> b = CreateInterfaceAs<IChangeNotifier>();
  ASSERT_TRUE(a);
  EXPECT_NE(a.get(), b.get());  // a creator: a new notifier per request
  EXPECT_TRUE(CreateInterfaceAs<IOrvStream>());
  EXPECT_TRUE(CreateInterfaceAs<IMemoryStream>());
  EXPECT_TRUE(CreateInterfaceAs<IResourceStream>());
  EXPECT_TRUE(CreateInterfaceAs<IGUIDList>());
  EXPECT_TRUE(CreateInterfaceAs<IFolderManager>());
  EXPECT_TRUE(CreateInterfaceAs<IErrorCounter>());
  EXPECT_TRUE(CreateInterfaceAs<IProgress>());
  EXPECT_TRUE(CreateInterfaceAs<IBitmap32>());
  // Both temporary references live until the comparison is done, so the second object cannot reuse
  // the address of the first and pass for it.
  EXPECT_NE(CreateInterfaceAs<INotifyHint>().get(), CreateInterfaceAs<INotifyHint>().get());  // a new hint each time
  // Here equal addresses are expected: a singleton is registered once and handed out again for
  // every request.
  EXPECT_EQ(CreateInterfaceAs<ITimerManager>().get(), CreateInterfaceAs<ITimerManager>().get());
  EXPECT_EQ(CreateInterfaceAs<IBaseImageList>().get(), CreateInterfaceAs<IBaseImageList>().get());
  // The busy window and the busy indicator: one each for the whole program.
  EXPECT_EQ(CreateInterfaceAs<IWorkProgress>().get(), CreateInterfaceAs<IWorkProgress>().get());
  EXPECT_EQ(CreateInterfaceAs<INonModalWorkProgress>().get(), CreateInterfaceAs<INonModalWorkProgress>().get());
  EXPECT_EQ(CreateInterfaceAs<ITemporaryClipboard>().get(), CreateInterfaceAs<ITemporaryClipboard>().get());
  EXPECT_EQ(CreateInterfaceAs<IVariableList>().get(), CreateInterfaceAs<IVariableList>().get());
  // The settings object the browser made at start-up is the service itself.
  ASSERT_TRUE(GetDontShowAgainDialogProperties());
  // The two pointers may come from different interface parts of the object, so identity is
  // compared and not the address.
  EXPECT_TRUE(SameObject(CreateInterfaceAs<IDontShowAgainDialog>().get(),
                         static_cast<IDontShowAgainDialog*>(GetDontShowAgainDialogProperties())));
  IPtr<IMRUManager> mru = CreateInterfaceAs<IMRUManager>();
  EXPECT_EQ(mru.get(), CreateInterfaceAs<IMRUManager>().get());
  // GetList answers through its second argument, so the pointer starts out empty and is filled
  // only when a list of that name is registered.
  IPtr<IBasicMRUList> visited;
  mru->GetList(GetApplicationInfoFromFactory()->GetProductName(), visited);
  EXPECT_TRUE(visited);  // the browser's list of visited folders
  // The test gives up its own references before the services are stopped, here and for the
  // directory manager further down.
  visited.reset();
  mru.reset();
  EXPECT_NO_THROW(GetApplicationInfoFromFactory()->CheckTempFolder());
  IPtr<IDirManager> dirs = CreateInterfaceAs<IDirManager>();
  EXPECT_EQ(dirs.get(), CreateInterfaceAs<IDirManager>().get());  // one for all
  EXPECT_EQ(dirs->GetDir("HomeDir", nullptr), ProgramFolder);
  // The data folder is the program folder followed directly by "Data/", with the closing slash
  // included.
  EXPECT_EQ(dirs->GetDir("datadir", nullptr), ProgramFolder + "Data/");
  dirs.reset();
  FinalizeHostServices();
  // TryCreateInterface answers an empty pointer for something that is not registered, which makes
  // it the call to use once the services are gone.
  EXPECT_FALSE(TryCreateInterface<IChangeNotifier>());
  EXPECT_FALSE(TryCreateInterface<IOrvStream>());
  EXPECT_FALSE(TryCreateInterface<IBaseImageList>());
  EXPECT_FALSE(TryCreateInterface<IWorkProgress>());
  EXPECT_FALSE(TryCreateInterface<INonModalWorkProgress>());
  EXPECT_FALSE(TryCreateInterface<INotifyHint>());
  EXPECT_FALSE(TryCreateInterface<IMRUManager>());
  EXPECT_FALSE(TryCreateInterface<ITemporaryClipboard>());
  EXPECT_FALSE(TryCreateInterface<IVariableList>());
  EXPECT_FALSE(TryCreateInterface<IDontShowAgainDialog>());
  EXPECT_TRUE(GetDontShowAgainDialogProperties());  // the browser frees it when it ends
}

// The picture units find their pictures among the program's resources by
// name, once the host services have named the program's resource folder.
TEST(HostServices, TheProgramsResourcesHoldTheEffectsBadge) {
  InitializeHostServices();
  TOwnedObject<TResourceStreamImp> bytes(NewObject<TResourceStreamImp>());
  // The later steps need the loaded bytes, so a missing resource ends the test here.
  ASSERT_TRUE(bytes->LoadFromResourceName(HInstance(), "TExtPicSlideShowObjectThumbnailBitmapFX", "PNG"));
  std::vector<char> buffer(static_cast<std::size_t>(bytes->GetSize()));
  // The buffer is as large as the stream, and a single read from the start has to deliver all of
  // it. A short read would leave zero bytes at the end of the picture.
  ASSERT_EQ(bytes->Read(buffer.data(), static_cast<std::int64_t>(buffer.size())), bytes->GetSize());
  QImage badge;
  // The format is named, so the bytes have to be a PNG; Qt does not try its other readers.
  ASSERT_TRUE(badge.loadFromData(reinterpret_cast<const uchar*>(buffer.data()), int(buffer.size()), "PNG"));
  EXPECT_EQ(badge.size(), QSize(32, 32));
  EXPECT_TRUE(badge.hasAlphaChannel());
  FinalizeHostServices();
}


// Passes everything to the factory it wraps and notes each registration.
class TRecordingFactory : public TInterfaceImp, public IInterfaceFactory {
  BV_CLASS(TRecordingFactory, TInterfaceImp)
  BV_INTERFACES(TInterfaceImp, IInterfaceFactory)
public:
  enum TKind { Singleton, Creator };
  // Holds the GUID by value, so an entry stays valid after the registering call has returned.
  struct TEntry {
    TGUID IID;
    TKind Kind;
    TModuleHandle Owner;
  };

  // The given factory goes into a counted pointer, which keeps it alive for as long as the
  // recorder forwards to it.
  explicit TRecordingFactory(IInterfaceFactory* inner) : FInner(inner) {}

  // Lookups and removals pass through unrecorded; only the two registering methods leave an entry.
  IPtr<IInterface> CreateInterface(const TGUID& iid) override { return FInner->CreateInterface(iid); }
  void CreateInterfaceAs(const TGUID& iid, void** obj) override { FInner->CreateInterfaceAs(iid, obj); }
  // The entry is written before the call goes on, so a registration that the inner factory turns
  // down is recorded too.
  bool RegisterCreator(const TGUID& iid, ICreator* creator, TModuleHandle owner) override {
    Entries.push_back({iid, Creator, owner});
    return FInner->RegisterCreator(iid, creator, owner);
  }
  bool RegisterSingleton(const TGUID& iid, IInterface* instance, TModuleHandle owner) override {
    Entries.push_back({iid, Singleton, owner});
    return FInner->RegisterSingleton(iid, instance, owner);
  }
  IPtr<IInterface> FindInterface(const TGUID& iid) override { return FInner->FindInterface(iid); }
  bool TryCreateInterface(const TGUID& iid, void** obj) override { return FInner->TryCreateInterface(iid, obj); }
  void UnregisterInterface(const TGUID& iid) override { FInner->UnregisterInterface(iid); }
  void UnregisterModule(TModuleHandle owner) override { FInner->UnregisterModule(owner); }

  // In order of the calls, mixed over both kinds. Public so that a test can read it and empty it
  // between two starts.
  std::vector<TEntry> Entries;

private:
  IPtr<IInterfaceFactory> FInner;
};

// One expected registration. The GUIDs are spelled out as text and not taken from the interface
// types, so a type whose GUID was changed no longer matches its row.
struct TServiceEntry {
  const char* Name;
  TGUID IID;
  TRecordingFactory::TKind Kind;
};

// The services every module may ask the program for, in the order in which
// the program offers them.
constexpr TRecordingFactory::TKind S = TRecordingFactory::Singleton;
constexpr TRecordingFactory::TKind C = TRecordingFactory::Creator;
// Row i is compared with registration i, so the order counts: first the 15 singletons, then the 11
// creators. A new service needs its row at the position where the program registers it, or each
// row after it fails as well.
const TServiceEntry kServices[] = {
    {"IFolderManager", TGUID::Literal("{9BC9E5D3-6A14-48B1-8991-3F8978A69D60}"), S},
    {"IDirManager", TGUID::Literal("{2868376B-C9B3-4323-8AB5-F8143BC5F898}"), S},
    {"ITempFolder", TGUID::Literal("{0189428A-29F6-4955-A30D-E004E3551D5B}"), S},
    {"IBaseImageList", TGUID::Literal("{8BF9CAAB-67E8-43E5-ABF9-8DD44FE70AF6}"), S},
    {"ITimerManager", TGUID::Literal("{C0B7EFAB-0DFE-4F84-B4A5-1175842D3641}"), S},
    {"IVariableList", TGUID::Literal("{891FCAD2-E524-4ACF-9CF9-70AC1FFE3FF2}"), S},
    {"IHostApplication", TGUID::Literal("{6133F961-FEA7-434E-B141-6ABC1B1232E4}"), S},
    {"IWorkProgress", TGUID::Literal("{50B88009-1645-49F0-8A1F-377121F80876}"), S},
    {"IMainApplication", TGUID::Literal("{A9A205D1-3AD4-40A6-B655-7CD9E49037D6}"), S},
    {"IMainInfoDialog", TGUID::Literal("{D79D5CF3-153D-4785-8428-C6AC5C4738B4}"), S},
    {"INonModalWorkProgress", TGUID::Literal("{C0474B91-81E8-4E7E-97FA-A2E2D7CC0DB4}"), S},
    {"IApplicationHelp", TGUID::Literal("{753C9624-C2F3-403E-99C3-88B9F9784069}"), S},
    {"IDontShowAgainDialog", TGUID::Literal("{BF7536F7-83C7-41E9-B1DE-BE135F5CC5A8}"), S},
    {"IMRUManager", TGUID::Literal("{00C3F44C-C0ED-4454-BB5A-DEEE500B873C}"), S},
    {"ITemporaryClipboard", TGUID::Literal("{5957F96F-8015-4BE5-815B-A24AA97B8BE0}"), S},
    {"IMemoryStream", TGUID::Literal("{A5168D8D-C87E-4374-8DF3-B24AA7F15C1F}"), C},
    {"IResourceStream", TGUID::Literal("{A178BDA1-E8C6-4271-9492-413B071F913D}"), C},
    {"IOrvStream", TGUID::Literal("{EEA3FF3B-6B26-4D44-8EE7-EB221BAF619A}"), C},
    {"IChangeNotifier", TGUID::Literal("{5E15835D-DD00-4C77-B65E-7FCA6E98C2F7}"), C},
    {"IGUIDList", TGUID::Literal("{C5E6105D-20E1-4BEA-AAD5-138AB2BBBA21}"), C},
    {"ILanguageAccess", TGUID::Literal("{82715B8F-3BE1-4E73-A42E-0000000001D4}"), C},
    {"IErrorCounter", TGUID::Literal("{D44100A6-7FCC-4893-9ABF-E85789CA0BEC}"), C},
    {"IProgress", TGUID::Literal("{9C22DCCC-F17E-4816-8332-01B2F60DC83F}"), C},
    {"IBitmap32", TGUID::Literal("{80E9A2DD-9D90-49DA-AD77-343238EBBD13}"), C},
    {"INotifyHint", TGUID::Literal("{E858610A-1C75-43F5-9D60-F96C53EA2C44}"), C},
    {"ICDWizard", TGUID::Literal("{B569B69B-2236-4825-ACEF-A045D3C2D4CD}"), C},
};

// Runs each test with the services started behind a recorder. Original keeps the real factory
// alive while the recorder has its place in the program.
class HostServicesTable : public ::testing::Test {
protected:
  void SetUp() override {
    Original = GetInterfaceFactory();
    ASSERT_TRUE(Original);
    Recorder = MakeRef<TRecordingFactory>(Original.get());
    // Has to come before the start of the services; registrations made earlier would go straight
    // to the original factory and never reach Entries.
    AssignInterfaceFactory(Recorder.get());
    InitializeHostServices();
  }
  void TearDown() override {
    // The services are stopped while the recorder is still installed, so they leave through the
    // same factory they were registered with. Only then does the original return.
    FinalizeHostServices();
    AssignInterfaceFactory(Original.get());
  }

  IPtr<IInterfaceFactory> Original;
  IPtr<TRecordingFactory> Recorder;
};

TEST_F(HostServicesTable, RegistersEveryServiceInOrderWithItsKindAndTheProgramsHandle) {
  const std::vector<TRecordingFactory::TEntry>& got = Recorder->Entries;
  // Also guards the loop, which uses one index for both sequences.
  ASSERT_EQ(got.size(), std::size(kServices));
  for (std::size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE(std::to_string(i + 1) + " " + kServices[i].Name);
    // Compared as text so that a failure prints readable GUIDs.
    EXPECT_EQ(GUIDToString(got[i].IID), GUIDToString(kServices[i].IID));
    EXPECT_EQ(got[i].Kind, kServices[i].Kind);
    EXPECT_EQ(got[i].Owner, HInstance());
  }
}

TEST_F(HostServicesTable, CreatorsMakeANewObjectEachTimeAndSingletonsAreShared) {
  // The language access is the program's of the moment (nil before the language set-up).
  EXPECT_FALSE(Recorder->FindInterface(IIDOf<ILanguageAccess>()));
  IPtr<ILanguageAccess> language(NewObject<TLanguageAccess>("", ""));
  // The program's language access is global, so the old one is kept and set back before the loop
  // goes through the other services.
  const IPtr<ILanguageAccess> savedLanguage = GetLanguageAccess();
  SetLanguageAccess(language.get());
  // Registered as a creator, yet the answer is the object set a moment ago and not a new one.
  EXPECT_TRUE(SameObject(Recorder->FindInterface(IIDOf<ILanguageAccess>()).get(), language.get()));
  SetLanguageAccess(savedLanguage.get());
  for (const TServiceEntry& entry : kServices) {
    // Its creator hands out a shared object, or none at all, so the rule that creators make new
    // objects does not hold for it.
    if (entry.IID == IIDOf<ILanguageAccess>()) continue;
    SCOPED_TRACE(entry.Name);
    IPtr<IInterface> first = Recorder->FindInterface(entry.IID);
    IPtr<IInterface> second = Recorder->FindInterface(entry.IID);
    // Both references are held together. If the first were released early, a new object could take
    // its address and look like the same one.
    ASSERT_TRUE(first && second);
    // Each answers for the GUID it is registered under.
    IPtr<IInterface> asked;
    // put() supplies the address that QueryInterface writes the result to; the counted pointer
    // then releases that reference.
    EXPECT_EQ(first->QueryInterface(entry.IID, reinterpret_cast<void**>(asked.put())), S_OK);
    if (entry.Kind == TRecordingFactory::Creator)
      EXPECT_FALSE(SameObject(first.get(), second.get()));
    else
      EXPECT_TRUE(SameObject(first.get(), second.get()));
  }
}

TEST_F(HostServicesTable, AnEntryRegisteredFirstByAnotherModuleStaysAndOutlivesTheUnit) {
  // Put a foreign help service in place before a second start of the unit.
  FinalizeHostServices();
  Recorder->Entries.clear();
  // Does nothing when called; only its identity matters here.
  struct TForeignHelp : TInterfaceImp, IApplicationHelp {
    BV_CLASS(TForeignHelp, TInterfaceImp)
    BV_INTERFACES(TInterfaceImp, IApplicationHelp)
  public:
    void ShowHelp(std::int32_t, const std::string&) override {}
    void ShowHelpFile(const std::string&, const std::string&) override {}
  };
  // The reference from MakeRef ends with this statement, and the one returned by Query keeps the
  // object alive afterwards.
  IPtr<IApplicationHelp> foreign = Query<IApplicationHelp>(MakeRef<TForeignHelp>().get());
  // Registered with the original factory directly, so the recorder makes no entry for it. It bears
  // the same module handle as the program's own services.
  Original->RegisterSingleton(IIDOf<IApplicationHelp>(), foreign.get(), HInstance());
  InitializeHostServices();
  EXPECT_TRUE(SameObject(CreateInterfaceAs<IApplicationHelp>().get(), foreign.get()));
  FinalizeHostServices();
  // Stopping the services may take away only what they registered themselves. Removing everything
  // under the shared module handle would take the foreign service along and fail here.
  EXPECT_TRUE(SameObject(TryCreateInterface<IApplicationHelp>().get(), foreign.get()));
  // Nobody else removes this entry, and the next start would find it in place again.
  Original->UnregisterInterface(IIDOf<IApplicationHelp>());
  InitializeHostServices();  // for TearDown
}

TEST(HostServices, TheHostApplicationAnswersForBothOfItsIdentities) {
  InitializeHostServices();
  IPtr<IHostApplication> host = CreateInterfaceAs<IHostApplication>();
  IPtr<IInterface> older = GetInterfaceFactory()->FindInterface(IIDOf<IHostApplication>());
  // The table of services has no row for the legacy interface; it is reached by asking the
  // registered object for it.
  IPtr<IHostApplicationLegacy> legacy = Query<IHostApplicationLegacy>(host.get());
  ASSERT_TRUE(legacy);
  EXPECT_TRUE(SameObject(legacy.get(), host.get()));
  EXPECT_TRUE(SameObject(older.get(), host.get()));
  EXPECT_TRUE(legacy->GetActivateNotifier());
  FinalizeHostServices();
}

// A facade that notes the help it is asked for.
class THelpFacade : public TInterfaceImp, public IMainApplication, public IApplicationHelp {
  // Offers both interfaces on one object, so a query on the main application finds the help. The
  // services are answered with an empty pointer.
  BV_CLASS(THelpFacade, TInterfaceImp)
  BV_INTERFACES(TInterfaceImp, IMainApplication, IApplicationHelp)
public:
  IPtr<IMainApplicationServices> GetServices() override { return {}; }
  bool IsAvailable() override { return true; }
  IPtr<IMainApplicationServices> GetServicesIf(bool) override { return {}; }
  void ShowHelp(std::int32_t helpContext, const std::string& keyword) override {
    // One line of text per call, for example "ShowHelp 42 Katalog", so method, arguments and order
    // are checked in a single comparison.
    Calls.push_back("ShowHelp " + std::to_string(helpContext) + " " + keyword);
  }
  void ShowHelpFile(const std::string& keyword, const std::string& helpFile) override {
    Calls.push_back("ShowHelpFile " + keyword + " " + helpFile);
  }
  std::vector<std::string> Calls;
};

// A facade without help of its own.
class TPlainFacade : public TInterfaceImp, public IMainApplication {
  // Differs from the facade above only in not answering for IApplicationHelp, which is the case
  // where a help request finds no taker.
  BV_CLASS(TPlainFacade, TInterfaceImp)
  BV_INTERFACES(TInterfaceImp, IMainApplication)
public:
  IPtr<IMainApplicationServices> GetServices() override { return {}; }
  bool IsAvailable() override { return true; }
  IPtr<IMainApplicationServices> GetServicesIf(bool) override { return {}; }
};

// Holds the help service under test in Help while the main application is exchanged in the
// factory. This works because the service looks for the facade at the time of the request.
class ApplicationHelpService : public ::testing::Test {
protected:
  void SetUp() override {
    InitializeHostServices();
    Help = CreateInterfaceAs<IApplicationHelp>();
    Factory = GetInterfaceFactory();
    // Takes out the facade that the start registered, so each test begins with none and picks its
    // own.
    Factory->UnregisterInterface(IIDOf<IMainApplication>());
  }
  void TearDown() override {
    Factory->UnregisterInterface(IIDOf<IMainApplication>());
    // Gives up the help service before the services are stopped.
    Help.reset();
    FinalizeHostServices();
  }
  // Clears the place before registering, since an entry already there could win over the new one.
  // The facade is registered under the main application's GUID alone; its help is found by
  // querying it.
  void UseFacade(IMainApplication* facade) {
    Factory->UnregisterInterface(IIDOf<IMainApplication>());
    Factory->RegisterSingleton(IIDOf<IMainApplication>(), facade, HInstance());
  }

  IPtr<IApplicationHelp> Help;
  IPtr<IInterfaceFactory> Factory;
};

TEST_F(ApplicationHelpService, PassesBothRequestsToTheFacade) {
  IPtr<THelpFacade> facade = MakeRef<THelpFacade>();
  UseFacade(facade.get());
  Help->ShowHelp(42, "Katalog");
  Help->ShowHelpFile("Suchen", "brisvue.help");
  EXPECT_EQ(facade->Calls, (std::vector<std::string>{"ShowHelp 42 Katalog", "ShowHelpFile Suchen brisvue.help"}));
}

TEST_F(ApplicationHelpService, DoesNothingForAFacadeWithoutHelpAndRaisesWithoutAFacade) {
  // Only the registration is left to hold this facade, as the test keeps no reference of its own.
  UseFacade(Query<IMainApplication>(MakeRef<TPlainFacade>().get()).get());
  EXPECT_NO_THROW(Help->ShowHelp(1, "x"));
  EXPECT_NO_THROW(Help->ShowHelpFile("x", "y"));
  Factory->UnregisterInterface(IIDOf<IMainApplication>());
  // Written out instead of EXPECT_THROW because the message is checked as well. It is searched for
  // the sentence, so further text around it does no harm.
  try {
    Help->ShowHelp(1, "x");
    FAIL() << "no error without a facade";
  } catch (const Exception& e) {
    EXPECT_NE(std::string(e.what()).find("Interface konnte nicht erstellt werden."), std::string::npos) << e.what();
  }
  EXPECT_THROW(Help->ShowHelpFile("x", "y"), Exception);
}

TEST_F(ApplicationHelpService, AFacadeThatIsTheServiceItselfDoesNotLoop) {
  // Help service and main application in one object: when it looks up the facade and asks that for
  // help, it finds itself. Passing the request on would call the same method again until the stack
  // ran out.
  struct TSelfAsFacade : TApplicationHelpBrisvue, IMainApplication {
    BV_CLASS(TSelfAsFacade, TApplicationHelpBrisvue)
    BV_INTERFACES(TApplicationHelpBrisvue, IMainApplication)
  public:
    IPtr<IMainApplicationServices> GetServices() override { return {}; }
    bool IsAvailable() override { return true; }
    IPtr<IMainApplicationServices> GetServicesIf(bool) override { return {}; }
  };
  IPtr<TSelfAsFacade> both = MakeRef<TSelfAsFacade>();
  UseFacade(both.get());
  // The call goes to this object and not to Help, since only then are the caller and the facade
  // found the same.
  EXPECT_NO_THROW(static_cast<IApplicationHelp*>(both.get())->ShowHelp(3, "x"));
  EXPECT_NO_THROW(static_cast<IApplicationHelp*>(both.get())->ShowHelpFile("x", "y"));
}

TEST_F(ApplicationHelpService, TheProgramsOwnFacadeTakesHelpBeforeAMainWindowExists) {
  // SetUp removed the program's own facade, and a restart is what registers it again.
  FinalizeHostServices();
  InitializeHostServices();
  // Replaces the reference to the help service of the first start, so the requests below go to the
  // one registered just now.
  Help = CreateInterfaceAs<IApplicationHelp>();
  EXPECT_NO_THROW(Help->ShowHelp(0, ""));
  EXPECT_NO_THROW(Help->ShowHelpFile("", ""));
}

}  // namespace
