/*
 * Runs the program's start as one fixed sequence on a short-lived object: find the application
 * info and the settings, load the settings, settle the language, show the logo, load the plug-ins,
 * run the after-initialization list and load the settings again. The language is read and written
 * through StartLanguageHooks, with values kept here as the fallback, so the sequence also works
 * without a settings page. The hooks have to be set before the run, or neither the language dialog
 * nor the logo appears. StartApplication fills in the object's fields, runs it and passes on its
 * result.
 */
#include "browser/startup/AppStart.h"

#include "browser/startup/ParameterParser.h"
#include "framework/AfterInitializationInt.h"
#include "framework/ApplicationInfoInt.h"
#include "framework/ExternalPluginManager.h"
#include "framework/ExternalPluginProperties.h"
#include "framework/ExternalPluginStart.h"
#include "framework/FileTools.h"
#include "framework/GlobalPaths.h"
#include "framework/LanguageCodes.h"
#include "framework/LanguageInfoInt.h"
#include "framework/LanguageSetUp.h"
#include "framework/ProgramPropertiesUnit.h"
#include "framework/Properties.h"
#include "framework/PropertiesList.h"
#include "framework/SetApplication.h"
#include "platform/Random.h"
#include "platform/Registry.h"
#include "playback/player/LogoFormUnit.h"
#include "views/settings/LanguagePropertiesUnit.h"
#include "views/settings/StartLanguageSelectionUnit.h"

#include <QGuiApplication>
#include <QString>

#include <algorithm>
#include <cctype>

std::function<void(int)> ShowLogoWindowHook;
std::function<bool()> IsLogoWindowOpenHook;
std::function<bool()> CreateMainWindowHook;

namespace {

// The language settings while no settings page has taken the hooks.
struct TKeptLanguage {
  std::int32_t Language = 0;
  bool AskAtStart = true;
} KeptLanguage;

// Each hook is tested by itself, so a partly filled set works: a missing getter or setter uses the
// kept value.
std::int32_t SettingsLanguage() {
  const TStartLanguageHooks& hooks = StartLanguageHooks();
  return hooks.GetLanguage ? hooks.GetLanguage() : KeptLanguage.Language;
}

void SetSettingsLanguage(std::int32_t language) {
  const TStartLanguageHooks& hooks = StartLanguageHooks();
  if (hooks.SetLanguage) hooks.SetLanguage(language);
  else KeptLanguage.Language = language;
}

bool SettingsAskAtStart() {
  const TStartLanguageHooks& hooks = StartLanguageHooks();
  return hooks.GetAskAtStart ? hooks.GetAskAtStart() : KeptLanguage.AskAtStart;
}

void SetSettingsAskAtStart(bool ask) {
  const TStartLanguageHooks& hooks = StartLanguageHooks();
  if (hooks.SetAskAtStart) hooks.SetAskAtStart(ask);
  else KeptLanguage.AskAtStart = ask;
}

std::string UpperCase(std::string text) {
  // toupper is undefined for negative values, which a plain char can hold for non-ASCII bytes,
  // hence the cast.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

TStartLanguageHooks& StartLanguageHooks() {
  // Built on first use, so even a static initializer of another unit can fill it.
  static TStartLanguageHooks hooks;
  return hooks;
}

void InstallProgramStartHooks() {
  TStartLanguageHooks& hooks = StartLanguageHooks();
  // The settings object is looked up at each call, not once here, so the hooks can be installed
  // before it exists; until then they use the same kept values as the fallback above.
  hooks.GetLanguage = [] {
    TLanguageProperties* settings = GetLanguageProperties();
    return settings ? static_cast<std::int32_t>(settings->LanguageId) : KeptLanguage.Language;
  };
  hooks.SetLanguage = [](std::int32_t languageId) {
    if (TLanguageProperties* settings = GetLanguageProperties()) settings->LanguageId = static_cast<std::uint32_t>(languageId);
    else KeptLanguage.Language = languageId;
  };
  hooks.GetAskAtStart = [] {
    TLanguageProperties* settings = GetLanguageProperties();
    return settings ? settings->ShowLanguageDialog : KeptLanguage.AskAtStart;
  };
  hooks.SetAskAtStart = [](bool ask) {
    if (TLanguageProperties* settings = GetLanguageProperties()) settings->ShowLanguageDialog = ask;
    else KeptLanguage.AskAtStart = ask;
  };
  hooks.ShowSelection = [](std::int32_t& languageId, const std::string& downloadAddress, bool& askAtStart) {
    // Starts as the current language, so languageId keeps its value if the dialog writes nothing
    // here.
    std::int32_t chosen = languageId;
    const bool changed = ShowStartLanguageSelection(nullptr, languageId, downloadAddress, 0, askAtStart, chosen);
    languageId = chosen;
    return changed;
  };
  ShowLogoWindowHook = [](int durationMs) { TLogoForm::ShowLogo(false, durationMs, nullptr, true); };
  IsLogoWindowOpenHook = [] { return IsLogoWindowShowing(); };
}

std::string TAppStart::GetPluginsFolder() { return GetProgramFolder() + "Plugins/"; }

std::string TAppStart::GetProgramFolder() {
  std::string folder = ProgramFolder;
  // "/opt/app" becomes "/opt/app/", which makes the plug-ins folder "/opt/app/Plugins/". An empty
  // folder stays empty, since a lone "/" would point at the root.
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

std::string TAppStart::GetLanguageFolder() { return GetProgramFolder() + "Lang/"; }

void TAppStart::ShowSplash() {
  if (ShowLogoWindowHook) ShowLogoWindowHook(5000);
}

IPtr<ILanguageInfo> TAppStart::LanguageInfo() { return IsLanguageInfoAssigned() ? GetLanguageInfo() : nullptr; }

std::string TAppStart::PropertiesKey() { return ApplicationInfo->GetRegistryKey() + "ProgProperties"; }

std::int32_t TAppStart::FindLanguageInFolder() { return ::FindLanguageInFolder(GetLanguageFolder()); }

void TAppStart::LoadProperties() {
  const IPtr<ILanguageInfo> info = LanguageInfo();
  std::int32_t languageId = 0;
  if (info) {
    // 0 prescribes no language, and -1 takes the one found in the language folder. With 9, the
    // settings get 9 before the load, the registry may bring 7, and the last step sets 9 again;
    // with 0, the 7 stays.
    languageId = info->GetDefaultLanguage();
    if (languageId == -1) languageId = FindLanguageInFolder();
    if (languageId > 0) SetSettingsLanguage(languageId);
  }
  if (ProgramProperties && ApplicationInfo) {
    const std::string key = PropertiesKey();
    // The machine's values first, so that the user's win.
    ProgramProperties->LoadFromRegistry(key, GetPropertiesFileType(), GetPropertiesFileVersion(), HKEY_LOCAL_MACHINE);
    ProgramProperties->LoadFromRegistry(key, GetPropertiesFileType(), GetPropertiesFileVersion(), HKEY_CURRENT_USER);
  }
  // A language the application prescribes wins over the stored one.
  if (info && info->GetDefaultLanguage() != 0 && languageId > 0) SetSettingsLanguage(languageId);
}

void TAppStart::SaveProperties(TPropertiesList* list) {
  if (!list) list = ProgramProperties;
  // Without the application info there is no registry key to save under, so nothing is written.
  if (!list || !ApplicationInfo) return;
  list->SaveToRegistry(PropertiesKey(), GetPropertiesFileType(), GetPropertiesFileVersion(), HKEY_CURRENT_USER);
}

void TAppStart::SetUpLanguage() {
  TLanguageFolders folders;
  folders.LanguageFolder = GetLanguageFolder();
  folders.LanguageLibraryFolder = GetApplicationDataDir(true) + "LangDLL/";
  folders.ProgramFolder = GetProgramFolder();
  folders.PluginsFolder = GetPluginsFolder();
  folders.RegistryKey = ApplicationInfo ? ApplicationInfo->GetRegistryKey() + "LangDLL" : std::string();
  bool scanOk = false;
  // An exception counts as a failed scan: the start goes on without the dialog, though a language
  // code on the command line still applies.
  try {
    std::string scanError;
    scanOk = ::SetUpLanguage(folders, scanError);
  } catch (...) {
    scanOk = false;
  }
  ChooseLanguage(scanOk);
  // Set after the choice, so that the manager has the chosen language before LoadExternalPlugins
  // runs.
  if (ExternalPluginManager) ExternalPluginManager->Language = SettingsLanguage();
}

void TAppStart::ChooseLanguage(bool scanOk) {
  const IPtr<ILanguageInfo> info = LanguageInfo();
  if (!info || !info->UseLanguages()) return;
  const char letter = GetLanguageOption();
  // Upper-cased for the comparison with "DIALOG" alone; LanguageIdFromCode below gets the text as
  // typed.
  const std::string value = UpperCase(GetParameterOptionValue(letter));
  const bool askDialog = value == "DIALOG";
  const TStartLanguageHooks& hooks = StartLanguageHooks();
  if (scanOk && LanguageDialog && hooks.ShowSelection &&
      ((SettingsAskAtStart() && info->AskLanguageAtFirstStart()) || askDialog)) {
    std::int32_t languageId = SettingsLanguage();
    // When the option asks for the dialog, asking at start is handed in as off, so unless the
    // dialog turns it on, the save below switches it off for later starts.
    bool askAtStart = askDialog ? false : SettingsAskAtStart();
    if (hooks.ShowSelection(languageId, info->GetLanguageDownloadAddress(), askAtStart) &&
        languageId != SettingsLanguage())
      SetSettingsLanguage(languageId);
    // Stored even when the language stays the same, since the dialog may have changed this setting
    // alone.
    SetSettingsAskAtStart(askAtStart);
    SaveProperties(nullptr);
  } else if (HasParameterOption(letter)) {
    // A code no language has leaves the stored language.
    const std::int32_t languageId = LanguageIdFromCode(GetParameterOptionValue(letter));
    if (languageId > 0 && languageId != SettingsLanguage()) {
      SetSettingsLanguage(languageId);
      SaveProperties(nullptr);
    }
  }
}

void TAppStart::ApplyLanguage() { ::ApplyLanguage(SettingsLanguage(), GetTranslationName()); }

void TAppStart::LoadExternalPlugins() {
  if (!ExternalPluginProperties || !ExternalPluginManager) return;
  std::vector<std::string> folders;
  if (ApplicationInfo) folders.push_back(ApplicationInfo->GetPluginFolder());
  folders.push_back(GetPluginsFolder());
  LoadPluginsFromFolders(*ExternalPluginManager, ExternalPluginProperties, folders);
  // Only the plug-in settings: the others are saved when the program ends.
  TPropertiesList* pluginSettings = NewObject<TPropertiesList>();
  pluginSettings->AddProperties(nullptr, ExternalPluginProperties, std::string(), false);
  SaveProperties(pluginSettings);
  pluginSettings->Free();
}

void TAppStart::HandCommandLineToPlugin(bool& result) {
  // Reset first, so that each early return means no library was chosen and leaves result as the
  // caller set it.
  CommandLineLibraryIndex = -1;
  CommandLineText.clear();
  const std::string option = GetParameterOption('p');
  if (option.size() <= 2 || !ExternalPluginManager) return;
  // The first two characters are the option's own prefix, so three or more are needed to leave a
  // command line. Its item 0 names the library, but the text kept for the plug-in is the whole
  // line, that name included.
  const std::string commandLine = option.substr(2);
  TParameterParser parser(true);
  parser.Text = commandLine;
  parser.Parse();
  const std::string libraryFile = parser.GetItem(0);
  if (libraryFile.empty()) return;
  TPluginPackageList* packages = ExternalPluginManager->Packages;
  // There is no break at a match: of several matching packages, the last one's index stays.
  for (int i = 0; i < packages->GetCount(); ++i) {
    TPluginPackageListItem* item = packages->GetPackage(i);
    if (!item->IsLoaded() || !item->ProcessCommandLine) continue;
    if (!SameFileContents(item->FileName, libraryFile, true)) continue;
    CommandLineLibraryIndex = i;
    CommandLineText = commandLine;
    result = false;
  }
}

bool TAppStart::RunStartSequence() {
  bool result = true;
  // Fields the caller has set are kept; only empty ones are looked up. The program settings come
  // before the plug-in settings, which are searched for inside them.
  if (!ApplicationInfo) ApplicationInfo = FindApplicationInfo();
  if (!ProgramProperties) ProgramProperties = GetProgramProperties();
  if (!ExternalPluginProperties && ProgramProperties)
    ExternalPluginProperties = ProgramProperties->FindByClass<TExternalPluginProperties>();
  // Needed before LoadProperties, which asks the language info for a prescribed language.
  if (!IsLanguageInfoAssigned()) {
    IPtr<ILanguageInfo> info;
    if (Supports(ApplicationInfo, info)) SetLanguageInfo(info.get());
  }
  // The one seed of the generator that shuffles and picks the transitions.
  Randomize();
  LoadProperties();
  if (LanguageSetUp) {
    SetUpLanguage();
    ApplyLanguage();
  }
  if (Splash) ShowSplash();
  if (LoadPlugins) LoadExternalPlugins();
  GetAfterInitialization()->Execute(true);
  // Settings classes registered by the plug-ins and the list get their values.
  LoadProperties();
  // Comes after LoadExternalPlugins, since only a loaded package can match.
  if (LoadPlugins) HandCommandLineToPlugin(result);
  return result;
}

bool StartApplication(bool languageDialog, bool splash, bool loadPlugins) {
  // The same two numbers that TBrisvueAppStart answers for the registry settings, written out in
  // both places.
  PropertiesCopyFileType = 1281;
  PropertiesCopyFileVersion = 778;
  // A counted reference, so the start object goes when this function returns; the settings and the
  // manager outlive it, as it does not own them.
  IPtr<IAppStart> start = MakeRef<TBrisvueAppStart>();
  start->GetAppStart()->ExternalPluginManager = ::ExternalPluginManager;
  start->GetAppStart()->LanguageDialog = languageDialog;
  start->GetAppStart()->Splash = splash;
  start->GetAppStart()->LoadPlugins = loadPlugins;
  const bool result = start->Run();
  const IPtr<IApplicationInfo> info = start->GetAppStart()->ApplicationInfo;
  if (info && QGuiApplication::instance())
    QGuiApplication::setApplicationDisplayName(
        QString::fromStdString(info->GetCompanyName() + " " + info->GetProductName()));
  return result;
}
