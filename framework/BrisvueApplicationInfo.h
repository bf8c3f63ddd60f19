/*
 * Supplies the program's identity, version, paths and language settings as constants behind
 * virtual getters. Composite answers call the simpler getters instead of reading the constants, so
 * an override of a part also changes what is built from it. No state is kept, so the getters can
 * be called in any order.
 */
#pragma once
// Brisvue's answers to the application-information interfaces. Every answer is fixed.

#include "framework/ApplicationInfoInt.h"
#include "framework/InterfaceImp.h"
#include "framework/LanguageInfoInt.h"

class TBrisvueApplicationInfo : public TInterfaceImp, public IApplicationViewInfo, public ILanguageInfo {
  BV_CLASS(TBrisvueApplicationInfo, TInterfaceImp)
  BV_INTERFACES(TInterfaceImp, Via<IApplicationInfo, IApplicationViewInfo>, IApplicationViewInfo, ILanguageInfo)
public:
  static constexpr const char* CompanyName = "Vantora";
  static constexpr const char* ProductName = "Brisvue";
  // Used in the registry key, data path and plug-in folder, while ProductName fills the language
  // prompt. Changing this one makes the program look in other places for what it has stored.
  static constexpr const char* ProductFolderName = "Brisvue";
  // Also part of the registry key and plug-in folder, but not of the data path, which stays the
  // same across major versions.
  static constexpr const char* MajorVersion = "2";
  // Brings its own leading dot, since GetVersion adds no separator.
  static constexpr const char* VersionSuffix = ".08";
  static constexpr const char* HomepageHost = "www.vantora.example";
  static constexpr const char* ContactAddress = "support@vantora.example";

  std::string GetCompanyName() override { return CompanyName; }
  std::string GetProductName() override { return ProductName; }
  std::string GetCopyright() override;
  std::string GetHomepageURL() override { return "http://" + GetHomepageHost(); }
  std::string GetHomepageHost() override { return HomepageHost; }
  std::string GetMajorVersion() override { return MajorVersion; }
  std::string GetMainVersion() override { return GetMajorVersion() + ".0"; }
  std::string GetVersionSuffix() override { return VersionSuffix; }
  // Joins "2", ".0" and ".08" to "2.0.08".
  std::string GetVersion() override { return GetMainVersion() + GetVersionSuffix(); }
  std::string GetRegistryKey() override;
  std::string GetDataSubPath() override;
  void CheckTempFolder() override;
  std::string GetHelpFile() override { return "brisvue_de.chm"; }
  std::string GetProductPictureFile() override { return "Brisvue.jpg"; }
  std::string GetProductFolderName() override { return ProductFolderName; }
  std::string GetContactAddress() override { return ContactAddress; }
  std::string GetPluginFolder() override;

  std::string GetDefaultViewFile() override { return "0/Standard.view"; }

  std::int32_t GetDefaultLanguage() override { return 0; }
  bool UseLanguages() override { return true; }
  std::string GetLanguageSelectionPrompt() override;
  std::string GetLanguageDownloadAddress() override { return {}; }
  bool AskLanguageAtFirstStart() override { return true; }
};
