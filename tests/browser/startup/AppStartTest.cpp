/*
 * Tests the program's start: loading the settings from the registry, choosing the language,
 * loading plug-ins and evaluating the command-line options "p" and "l". The fixture gives the
 * start object a scratch folder, fake application information, its own properties and the plug-in
 * fixture's manager. The language hooks work on a record, so a test sets its inputs there, runs
 * one step or the whole sequence, and reads the outcome from the same record. Arguments, hooks and
 * language information are shared by the whole process, which is why they are saved before each
 * test and put back after it.
 */
#include "browser/startup/AppStart.h"

#include "browser/services/HostServices.h"
#include "browser/startup/ParameterParser.h"
#include "framework/AfterInitializationInt.h"
#include "framework/ExternalPluginProperties.h"
#include "framework/InterfaceFactoryTools.h"
#include "framework/LanguageCodes.h"
#include "framework/LanguageSetUp.h"
#include "framework/ProgramPropertiesUnit.h"
#include "framework/SetApplication.h"
#include "slideshow/TextVariables.h"

#include "framework/ExternalPluginFixture.h"
#include "framework/PropertiesFixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Strings = std::vector<std::string>;

// One object serves both interfaces: the fixture hands it to the start as application information
// and installs it globally as language information. A test steers both sides through the public
// fields at the end, even after the object has been handed out.
class TFakeApplicationInfo : public TInterfaceImp, public IApplicationInfo, public ILanguageInfo {
  BV_CLASS(TFakeApplicationInfo, TInterfaceImp)
  BV_INTERFACES(TInterfaceImp, IApplicationInfo, ILanguageInfo)
public:
  std::string GetCompanyName() override { return "Testmacher"; }
  std::string GetProductName() override { return "Probe"; }
  std::string GetCopyright() override { return {}; }
  std::string GetHomepageURL() override { return {}; }
  std::string GetHomepageHost() override { return {}; }
  std::string GetMajorVersion() override { return "1"; }
  std::string GetMainVersion() override { return "1.0"; }
  std::string GetVersionSuffix() override { return {}; }
  std::string GetVersion() override { return "1.0.0"; }
  // Ends with a backslash because Key() appends the name of the settings without a separator.
  std::string GetRegistryKey() override { return "\\Software\\Testmacher\\Probe\\1.x\\"; }
  std::string GetDataSubPath() override { return "Testmacher/Probe/"; }
  void CheckTempFolder() override {}
  std::string GetHelpFile() override { return {}; }
  std::string GetProductPictureFile() override { return {}; }
  std::string GetProductFolderName() override { return {}; }
  std::string GetContactAddress() override { return {}; }
  std::string GetPluginFolder() override { return PluginFolder; }

  std::int32_t GetDefaultLanguage() override { return DefaultLanguage; }
  bool UseLanguages() override { return Use; }
  std::string GetLanguageSelectionPrompt() override { return {}; }
  std::string GetLanguageDownloadAddress() override { return {}; }
  bool AskLanguageAtFirstStart() override { return AskAtFirstStart; }

  std::string PluginFolder;
  // 0 leaves the stored language alone, -1 takes the language of the first language file in the
  // program's language folder, and a language id prescribes that language.
  std::int32_t DefaultLanguage = 0;
  bool Use = true;
  bool AskAtFirstStart = true;
};

// The start over the test's own folders.
class TTestAppStart : public TBrisvueAppStart {
  BV_CLASS(TTestAppStart, TBrisvueAppStart)
public:
  // The plug-in and language folders are formed by appending "Plugins/" and "Lang/" to this value,
  // so it must end with a slash.
  std::string GetProgramFolder() override { return Folder; }
  void ShowSplash() override { ++SplashShown; }
  std::string Folder;
  int SplashShown = 0;
};

// The language settings and the choice, as the hooks see them.
struct TLanguageRecord {
  std::int32_t Language = 0;
  bool AskAtStart = true;
  int Shown = 0;
  // Keeps this initial value when the choice is never shown, so it means something only if Shown
  // is above 0.
  bool AskPassed = true;
  std::int32_t LanguagePassed = 0;
  std::int32_t Choice = 0;  // 0: the user keeps the language
};

// Process arguments, language hooks, language information and the registry
// of one test, all put back afterwards.
class AppStartTest : public ExternalPluginFixture {
protected:
  void SetUp() override {
    // Must come first, since the steps below use the folder and the plug-in manager of the base
    // fixture.
    ExternalPluginFixture::SetUp();
    FSavedArguments = GetProcessArguments();
    FSavedHooks = StartLanguageHooks();
    // Null stands for "none was assigned", and TearDown hands that null back in the same way.
    FSavedLanguageInfo = IsLanguageInfoAssigned() ? GetLanguageInfo() : nullptr;
    // A reference to the live hooks, while FSavedHooks is a copy. The functions set below capture
    // this fixture, so they must not stay installed after the test.
    TStartLanguageHooks& hooks = StartLanguageHooks();
    hooks.GetLanguage = [this] { return Record.Language; };
    hooks.SetLanguage = [this](std::int32_t id) { Record.Language = id; };
    hooks.GetAskAtStart = [this] { return Record.AskAtStart; };
    hooks.SetAskAtStart = [this](bool ask) { Record.AskAtStart = ask; };
    hooks.ShowSelection = [this](std::int32_t& id, const std::string&, bool& ask) {
      ++Record.Shown;
      Record.AskPassed = ask;
      Record.LanguagePassed = id;
      // The switch comes back as true whatever was passed, even if the language is kept. AskPassed
      // has recorded the incoming value before that.
      ask = true;
      if (Record.Choice == 0) return false;
      id = Record.Choice;
      return true;
    };
    Info = MakeRef<TFakeApplicationInfo>();
    SetLanguageInfo(static_cast<ILanguageInfo*>(Info.get()));
    Properties = NewObject<TProgramProperties>();
    A = static_cast<TA*>(Properties->AddNew(nullptr, ClassOf<TA>(), "A", true));
    B = static_cast<TB*>(Properties->AddNew(nullptr, ClassOf<TB>(), "B", true));
    PluginSettings = static_cast<TExternalPluginProperties*>(
        Properties->AddNew(nullptr, ClassOf<TExternalPluginProperties>(), "Plug-ins", true));
    Start = MakeRef<TTestAppStart>();
    Start->Folder = Folder.MakeFolder("program") + "/";
    Start->ApplicationInfo = static_cast<IApplicationInfo*>(Info.get());
    // The test keeps the plain pointer too and frees the properties itself in TearDown.
    Start->ProgramProperties = Properties;
    Start->ExternalPluginManager = Manager;
  }

  void TearDown() override {
    // The start object goes first, because it still points to the properties freed next.
    Start = nullptr;
    Properties->Free();
    SetLanguageInfo(FSavedLanguageInfo.get());
    StartLanguageHooks() = FSavedHooks;
    SetProcessArguments(FSavedArguments);
    ExternalPluginFixture::TearDown();
  }

  // The tests save under this key, with the type 1281 and the version 778, what the start object
  // then loads.
  std::string Key() { return Info->GetRegistryKey() + "ProgProperties"; }

  TRegistryFolder Registry;
  IPtr<TFakeApplicationInfo> Info;
  TProgramProperties* Properties = nullptr;
  TA* A = nullptr;
  TB* B = nullptr;
  TExternalPluginProperties* PluginSettings = nullptr;
  IPtr<TTestAppStart> Start;
  TLanguageRecord Record;

private:
  Strings FSavedArguments;
  TStartLanguageHooks FSavedHooks;
  IPtr<ILanguageInfo> FSavedLanguageInfo;
};

struct LanguageFolderCase {
  Strings Files;
  const char* Code;  // the language expected, as its code; "" for none
};

class FindLanguageInFolderTable : public ::testing::TestWithParam<LanguageFolderCase> {};

TEST_P(FindLanguageInFolderTable, FindsTheFirstFileWithALanguage) {
  TTempFolder folder;
  for (const std::string& name : GetParam().Files) {
    // A trailing slash in the table asks for a folder of that name; other names become files.
    if (name.back() == '/') folder.MakeFolder(name);
    else folder.Write(name);
  }
  const std::string code = GetParam().Code;
  // The table holds readable codes and the id is looked up here. An empty code expects 0, the
  // answer when no file names a language.
  EXPECT_EQ(FindLanguageInFolder(folder.Path()), code.empty() ? 0 : LanguageIdFromCode(code));
}

// The code is the part before the last extension. In {"a.xyz.lng", "b.lng", "c.eng.lng"} the first
// has an unknown code and the second none, so the third decides. The extension counts in upper
// case too, and "xlng" is accepted like "lng", but "txt" is not.
INSTANTIATE_TEST_SUITE_P(
    AppStart, FindLanguageInFolderTable,
    ::testing::Values(LanguageFolderCase{{}, ""}, LanguageFolderCase{{"Texts.deu.lng"}, "deu"},
                      LanguageFolderCase{{"Texts.DEU.LNG"}, "deu"},
                      // Two letters: the language without a region.
                      LanguageFolderCase{{"Brisvue.de.lng"}, "de"},
                      // In name order; files without a known code are passed over.
                      LanguageFolderCase{{"b.fra.lng", "a.deu.lng"}, "deu"},
                      LanguageFolderCase{{"a.xyz.lng", "b.lng", "c.eng.lng"}, "eng"},
                      LanguageFolderCase{{"Texts.lng", "Texts.deu.txt", "Texts.deu"}, ""},
                      // Folders are no language files.
                      LanguageFolderCase{{"a.deu.lng/", "b.fra.lng"}, "fra"},
                      LanguageFolderCase{{"Texts.deu.xlng"}, "deu"}));

TEST_F(AppStartTest, TheSequenceLoadsBothHivesAndThePlugins) {
  // The machine's hive holds both settings, the user's only B: the user's values win.
  A->Value = 11;
  B->Text = "Maschine";
  ASSERT_TRUE(Properties->SaveToRegistry(Key(), 1281, 778, HKEY_CURRENT_USER));
  Registry.MoveUserHiveToMachine();
  B->Text = "Benutzer";
  // An ignore entry of a file that is gone: the plug-in start drops it and saves the rest.
  PluginSettings->Lines.Add("/nicht/da.Plg\t1\t1");
  ASSERT_TRUE(Properties->SaveToRegistry(Key(), 1281, 778, HKEY_CURRENT_USER));
  // Resets the values in memory, so what the expectations find after the run can only have come
  // from the registry.
  A->Value = 0;
  B->Text = "b";
  PluginSettings->Lines.Clear();

  const std::string first = CopyPlugin("RecordingPlugin.Plg", "program/Plugins/Eins.Plg");
  const std::string second = CopyPlugin("RecordingPlugin.Plg", "extra/Zwei.Plg");
  Info->PluginFolder = Folder / "extra/";
  // The plug-in's whole command line is one argument. All that follows "-p" is kept as the text,
  // and the path at its beginning picks the library.
  SetProcessArguments({"brisvue", "-p" + first + " -x 'a b'"});
  Start->LanguageSetUp = false;

  // The false result does not mean that the steps were skipped: the settings, the splash and the
  // plug-ins checked below are all in place.
  EXPECT_FALSE(Start->Run());
  EXPECT_EQ(A->Value, 11);
  EXPECT_EQ(B->Text, "Benutzer");
  EXPECT_EQ(Start->SplashShown, 1);
  // The application's plug-in folder first, then the program's.
  ASSERT_EQ(Manager->Packages->GetCount(), 2);
  EXPECT_EQ(Item(0)->FileName, second);
  EXPECT_EQ(Item(1)->FileName, first);
  EXPECT_TRUE(Item(0)->IsLoaded());
  EXPECT_TRUE(Item(1)->IsLoaded());
  // Option "p" marks the library it names; nothing calls it.
  EXPECT_EQ(Start->CommandLineLibraryIndex, 1);
  EXPECT_EQ(Start->CommandLineText, first + " -x 'a b'");
  for (const std::string& event : Recorder->Events) EXPECT_EQ(event.find("ProcessCommandLine"), std::string::npos) << event;
  // The plug-in settings were saved on their own: the user's hive has them.
  TProgramProperties* reread = NewObject<TProgramProperties>();
  TExternalPluginProperties* stored = static_cast<TExternalPluginProperties*>(
      reread->AddNew(nullptr, ClassOf<TExternalPluginProperties>(), "", true));
  // The list is filled beforehand so that a count of 0 proves the load replaced it with the
  // stored, empty list. An untouched empty list would look the same.
  stored->Lines.Add("vorher");
  EXPECT_TRUE(reread->LoadFromRegistry(Key(), 1281, 778, HKEY_CURRENT_USER));
  EXPECT_EQ(stored->Lines.GetCount(), 0);
  reread->Free();
}

TEST_F(AppStartTest, OptionPNamingNoLoadedLibraryChangesNothing) {
  CopyPlugin("RecordingPlugin.Plg", "program/Plugins/Eins.Plg");
  Start->LanguageSetUp = false;
  // A path that no loaded library has, an option without a value and no option at all give the
  // same outcome: the sequence succeeds, the index stays -1 and the text stays empty.
  for (const Strings& arguments : {Strings{"brisvue", "-p" + (Folder / "anders.Plg") + " x"}, Strings{"brisvue", "-p"},
                                   Strings{"brisvue"}}) {
    SetProcessArguments(arguments);
    EXPECT_TRUE(Start->RunStartSequence()) << arguments.back();
    EXPECT_EQ(Start->CommandLineLibraryIndex, -1);
    EXPECT_EQ(Start->CommandLineText, "");
  }
  // Without plug-ins nothing is loaded and nothing is marked.
  Start->LoadPlugins = false;
  // Names a library that the runs above have loaded, so only the switched-off plug-in step can
  // explain the -1.
  SetProcessArguments({"brisvue", "-p" + Item(0)->FileName});
  EXPECT_TRUE(Start->RunStartSequence());
  EXPECT_EQ(Start->CommandLineLibraryIndex, -1);
}

TEST_F(AppStartTest, TheSequenceFillsTheProgramsVariableListWithTheTextVariables) {
  // What this binary's start-up queued runs now, before the list exists.
  GetAfterInitialization()->Execute(true);
  // The program's order: the slideshow units queue their variables, the
  // host services register the list, the sequence runs the queue.
  InitializeTextVariables();
  InitializeHostServices();
  Start->LanguageSetUp = false;
  Start->LoadPlugins = false;
  EXPECT_TRUE(Start->RunStartSequence());
  IPtr<IVariableList> list = CreateInterfaceAs<IVariableList>();
  // An exact count, so it has to change along with the set of text variables.
  EXPECT_EQ(list->GetVariables()->GetCount(), 30);
  IPtr<IVariable> variable;
  EXPECT_TRUE(list->FindVariable("Aufnahmedatum", nullptr, variable));
  EXPECT_TRUE(list->FindVariable("IPTCCopyright", nullptr, variable));
  // Both references are dropped before the finalizers run, so the test does not hold on to the
  // list while its services are taken down.
  variable.reset();
  list.reset();
  FinalizeTextVariables();
  FinalizeHostServices();
}

TEST_F(AppStartTest, ALanguageTheApplicationPrescribesWinsOverTheStoredOne) {
  Info->DefaultLanguage = LanguageIdFromCode("fra");
  Record.Language = LanguageIdFromCode("deu");
  Start->LoadProperties();
  EXPECT_EQ(Record.Language, LanguageIdFromCode("fra"));
  // -1: the first language file of the program's language folder.
  Info->DefaultLanguage = -1;
  // The folder holds just this file, so "ita" replaces the "fra" left by the step before.
  Folder.Write("program/Lang/Texte.ita.lng");
  Start->LoadProperties();
  EXPECT_EQ(Record.Language, LanguageIdFromCode("ita"));
  // 0: the stored language stays.
  Info->DefaultLanguage = 0;
  // 7 is only a marker: if it is still there afterwards, nothing has written the language.
  Record.Language = 7;
  Start->LoadProperties();
  EXPECT_EQ(Record.Language, 7);
}

struct ChoiceCase {
  const char* Name;
  Strings Arguments;
  bool StoredAsk;
  bool InfoAsks;
  // Handed to ChooseLanguage. With false no dialog appears, not even for "-ldialog", but a
  // language code still takes effect.
  bool ScanOk;
  // When off, it suppresses the dialog even if both the option and the stored switch ask for it.
  bool LanguageDialog;
  int Shown;           // times the choice was shown
  bool AskPassed;      // the switch the choice received
  const char* Result;  // the language afterwards, as its code ("" unchanged)
};

// AppStartTest is a test fixture already, so only the parameter interface is added. TestWithParam
// would bring in a second Test base.
class LanguageChoice : public AppStartTest, public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(LanguageChoice, FollowsTheOptionAndTheSwitch) {
  const ChoiceCase& c = GetParam();
  SetProcessArguments(c.Arguments);
  Record.Language = 7;
  Record.AskAtStart = c.StoredAsk;
  // The same choice for all rows, so the result shows where the language came from: "eng" from the
  // dialog, "fra" or "ita" from the option, 7 if nothing changed it.
  Record.Choice = LanguageIdFromCode("eng");
  Info->AskAtFirstStart = c.InfoAsks;
  Start->LanguageDialog = c.LanguageDialog;
  Start->ChooseLanguage(c.ScanOk);
  EXPECT_EQ(Record.Shown, c.Shown);
  if (c.Shown) {
    EXPECT_EQ(Record.AskPassed, c.AskPassed);
  }
  EXPECT_EQ(Record.Language, std::string(c.Result).empty() ? 7 : LanguageIdFromCode(c.Result));
}

// Without an option the dialog needs the stored switch, the application's consent, a successful
// scan and LanguageDialog. FirstStart has all four, while SwitchOff and ApplicationAsksNot each
// lack one. The first field becomes part of the test's name, so it must be unique and hold only
// characters that GoogleTest accepts in names.
INSTANTIATE_TEST_SUITE_P(
    AppStart, LanguageChoice,
    ::testing::Values(ChoiceCase{"FirstStart", {"brisvue"}, true, true, true, true, 1, true, "eng"},
                      ChoiceCase{"SwitchOff", {"brisvue"}, false, true, true, true, 0, true, ""},
                      ChoiceCase{"ApplicationAsksNot", {"brisvue"}, true, false, true, true, 0, true, ""},
                      // "dialog" in any case shows it even with the switch off, and passes the switch off.
                      ChoiceCase{"Dialog", {"brisvue", "-lDiaLog"}, false, false, true, true, 1, false, "eng"},
                      ChoiceCase{"DialogAfterFailedScan", {"brisvue", "-ldialog"}, true, true, false, true, 0, true, ""},
                      ChoiceCase{"NoDialogAllowed", {"brisvue", "-lDIALOG"}, true, true, true, false, 0, true, ""},
                      // A code selects its language without a dialog.
                      ChoiceCase{"Code", {"brisvue", "-lfra"}, false, true, true, true, 0, true, "fra"},
                      ChoiceCase{"CodeAfterFailedScan", {"brisvue", "-Lita"}, true, true, false, true, 0, true, "ita"},
                      // An unknown code leaves the language.
                      ChoiceCase{"UnknownCode", {"brisvue", "-lxx"}, false, true, true, true, 0, true, ""},
                      // The first start's dialog comes before a code.
                      ChoiceCase{"DialogBeforeCode", {"brisvue", "-lfra"}, true, true, true, true, 1, true, "eng"}),
    [](const ::testing::TestParamInfo<ChoiceCase>& info) { return std::string(info.param.Name); });

TEST_F(AppStartTest, TheChoiceAndACodeAreSaved) {
  SetProcessArguments({"brisvue", "-ldialog"});
  Record.Choice = LanguageIdFromCode("eng");
  Start->ChooseLanguage(true);
  EXPECT_TRUE(Record.AskAtStart);  // what the choice handed back
  // A serves as a probe for saving. ChooseLanguage runs while it is 5, then it is set to 0 in
  // memory, so reading 5 back shows that the call wrote the properties.
  A->Value = 5;
  SetProcessArguments({"brisvue", "-lfra"});
  // With the switch off no dialog comes before the code, so "fra" replaces the "eng" chosen above.
  Record.AskAtStart = false;
  Start->ChooseLanguage(true);
  EXPECT_EQ(Record.Language, LanguageIdFromCode("fra"));
  A->Value = 0;
  EXPECT_TRUE(Properties->LoadFromRegistry(Key(), 1281, 778, HKEY_CURRENT_USER));
  EXPECT_EQ(A->Value, 5);
  // The language the code names already: nothing to save.
  A->Value = 9;
  // The language is "fra" already, so the 9 stays in memory only and the registry still gives the
  // 5 of the earlier save.
  Start->ChooseLanguage(true);
  A->Value = 0;
  Properties->LoadFromRegistry(Key(), 1281, 778, HKEY_CURRENT_USER);
  EXPECT_EQ(A->Value, 5);
}

TEST_F(AppStartTest, WithoutLanguagesThereIsNoChoice) {
  // Overrules everything else: the stored switch and the application's wish to ask are both on by
  // default here, yet neither they nor the two options have an effect, and the language keeps its
  // initial 0.
  Info->Use = false;
  SetProcessArguments({"brisvue", "-ldialog"});
  Start->ChooseLanguage(true);
  SetProcessArguments({"brisvue", "-lfra"});
  Start->ChooseLanguage(true);
  EXPECT_EQ(Record.Shown, 0);
  EXPECT_EQ(Record.Language, 0);
}

TEST(AppStartDefaults, TheSlotsOfTheStartObjects) {
  IPtr<IAppStart> start = MakeRef<TAppStart>();
  // A borrowed pointer into the object that start holds, valid only as long as start keeps it.
  TAppStart* base = start->GetAppStart();
  EXPECT_TRUE(base->LanguageDialog && base->LanguageSetUp && base->LoadPlugins && base->Splash);
  EXPECT_EQ(base->GetTranslationName(), "");
  EXPECT_EQ(base->GetPropertiesFileType(), 0);
  EXPECT_EQ(base->GetPropertiesFileVersion(), 0);
  // The lower-case letter is the reported one, though the choice table shows "-Lita" working as
  // well.
  EXPECT_EQ(base->GetLanguageOption(), 'l');
  EXPECT_EQ(base->GetPluginsFolder(), base->GetProgramFolder() + "Plugins/");
  EXPECT_EQ(base->GetLanguageFolder(), base->GetProgramFolder() + "Lang/");
  IPtr<TBrisvueAppStart> program = MakeRef<TBrisvueAppStart>();
  EXPECT_EQ(program->GetTranslationName(), "translation");
  // The same type and version that the registry calls in the tests above pass as plain numbers, so
  // a change here has to be made there too.
  EXPECT_EQ(program->GetPropertiesFileType(), 1281);
  EXPECT_EQ(program->GetPropertiesFileVersion(), 778);
}

}  // namespace
