#include "framework/BrisvueApplicationInfo.h"

#include "framework/FilenameTools.h"
#include "framework/InterfaceFactoryTools.h"
#include "framework/WinAPITools.h"

std::string TBrisvueApplicationInfo::GetCopyright() { return "Copyright © 2026 Vantora"; }

std::string TBrisvueApplicationInfo::GetRegistryKey() {
  return std::string("\\Software\\") + GetCompanyName() + "\\" + GetProductFolderName() + "\\" + GetMajorVersion() +
         ".x\\";
}

std::string TBrisvueApplicationInfo::GetDataSubPath() {
  return GetCompanyName() + "/" + GetProductFolderName() + "/";
}

void TBrisvueApplicationInfo::CheckTempFolder() {
  // The temporary-folder service: ITempFolder {0189428A-29F6-4955-A30D-E004E3551D5B}.
  static constexpr TGUID tempFolderId = TGUID::Literal("{0189428A-29F6-4955-A30D-E004E3551D5B}");
  IPtr<IInterfaceFactory> factory = GetInterfaceFactory();
  if (!factory) throw Exception("Keine Interface-Factory zugewiesen");
  factory->CreateInterface(tempFolderId);
}

std::string TBrisvueApplicationInfo::GetPluginFolder() {
  return IncludeTrailingBackslash(GetCommonFilesFolder()) + GetCompanyName() + "/Plugins/" + GetProductFolderName() +
         GetMajorVersion() + "x/";
}

std::string TBrisvueApplicationInfo::GetLanguageSelectionPrompt() {
  return "Bitte wählen Sie die Sprache aus, in der Sie \"" + GetProductName() + "\" benutzen möchten.";
}
