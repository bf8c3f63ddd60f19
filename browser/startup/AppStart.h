#pragma once
// The program's start before its main window exists: the settings are
// loaded, the language is set up (and chosen at the first start), the logo
// is shown, the external plug-ins are loaded and the after-initialization
// list runs. StartApplication runs it once; the start-up object lives only
// that long.

#include "framework/InterfaceImp.h"
#include "framework/vcl/Interface.h"

#include <cstdint>
#include <functional>
#include <string>

struct IApplicationInfo;
struct ILanguageInfo;
class TExternalPluginManager;
class TExternalPluginProperties;
class TPropertiesList;
class TAppStart;

struct IAppStart : IInterface {
  BV_GUID(IAppStart, "{DA1A3DF7-755A-4B66-A979-1D5807E208D6}")
  virtual TAppStart* GetAppStart() = 0;
  // RunStartSequence.
  virtual bool Run() = 0;
};

// What the start needs from the language settings and the language choice.
// The language settings page fills these in; until then the start keeps the
// values here (language 0, ask at start on) and offers no choice.
struct TStartLanguageHooks {
  std::function<std::int32_t()> GetLanguage;
  std::function<void(std::int32_t)> SetLanguage;
  std::function<bool()> GetAskAtStart;
  std::function<void(bool)> SetAskAtStart;
  // Shows the choice with the current language; answers whether the user
  // chose one (languageId then holds it); askAtStart is in and out.
  std::function<bool(std::int32_t& languageId, const std::string& downloadAddress, bool& askAtStart)> ShowSelection;
};
TStartLanguageHooks& StartLanguageHooks();

// Shows the logo window non-modally for the time given, freeing itself when
// it closes. Nothing without it.
extern std::function<void(int durationMs)> ShowLogoWindowHook;
// Whether a logo window is still open.
extern std::function<bool()> IsLogoWindowOpenHook;

// Points the language hooks at the language settings (TLanguageProperties)
// and the start language selection, and the logo hooks at the logo window.
// The program calls it before the start; tests set their own.
void InstallProgramStartHooks();

class TAppStart : public TInterfaceImp, public IAppStart {
  BV_CLASS(TAppStart, TInterfaceImp)
  BV_INTERFACES(TInterfaceImp, IAppStart)
public:
  TAppStart() = default;

  TAppStart* GetAppStart() override { return this; }
  bool Run() override { return RunStartSequence(); }

  // The program folder + "Plugins/".
  virtual std::string GetPluginsFolder();
  // The folder of the program file, with a trailing "/".
  virtual std::string GetProgramFolder();
  // The program folder + "Lang/".
  virtual std::string GetLanguageFolder();
  // The logo for 5000 ms, non-modally.
  virtual void ShowSplash();
  virtual void LoadProperties();
  virtual void LoadExternalPlugins();
  virtual void ApplyLanguage();
  // Saves the list (nil: the program-wide settings) to the user's hive.
  virtual void SaveProperties(TPropertiesList* list);
  virtual void SetUpLanguage();
  virtual std::string GetTranslationName() { return {}; }
  virtual std::int32_t GetPropertiesFileType() { return 0; }
  virtual std::int32_t GetPropertiesFileVersion() { return 0; }
  virtual char GetLanguageOption() { return 'l'; }
  // False when option "p" named a loaded library that takes a command line.
  virtual bool RunStartSequence();

  // The language of the first language file in the language folder ("*.<code>.lng"); 0 when none.
  std::int32_t FindLanguageInFolder();
  // The language choice of SetUpLanguage: the dialog at the first start or
  // for option "l" with "dialog", else the language option's code. scanOk:
  // the language libraries could be scanned (else no dialog).
  void ChooseLanguage(bool scanOk);

  bool LanguageDialog = true;
  bool LanguageSetUp = true;
  bool LoadPlugins = true;
  IPtr<IApplicationInfo> ApplicationInfo;
  TExternalPluginProperties* ExternalPluginProperties = nullptr;  // not owned
  TPropertiesList* ProgramProperties = nullptr;                   // not owned
  TExternalPluginManager* ExternalPluginManager = nullptr;        // not owned
  bool Splash = true;

  // What option "p" chose: the library's index in the manager (-1: none)
  // and the command line meant for it.
  int CommandLineLibraryIndex = -1;
  std::string CommandLineText;

private:
  IPtr<ILanguageInfo> LanguageInfo();
  std::string PropertiesKey();
  void HandCommandLineToPlugin(bool& result);
};

class TBrisvueAppStart : public TAppStart {
  BV_CLASS(TBrisvueAppStart, TAppStart)
public:
  std::string GetTranslationName() override { return "translation"; }
  std::int32_t GetPropertiesFileType() override { return 1281; }
  std::int32_t GetPropertiesFileVersion() override { return 778; }
};

// Sets the settings' copy file type and version, runs the program's start
// sequence (languageDialog: whether the language choice may show; splash and
// loadPlugins: the logo and the plug-in libraries, which the player program
// goes without) and sets the application's display name to maker + " " +
// product. Answers the sequence's result.
bool StartApplication(bool languageDialog, bool splash = true, bool loadPlugins = true);

// Where main makes the main window; set by the main window's unit. Answers
// whether there is one (main then runs the event loop until it closes).
extern std::function<bool()> CreateMainWindowHook;
