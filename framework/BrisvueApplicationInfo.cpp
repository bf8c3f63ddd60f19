/*
 * Builds the longer application answers, mostly paths joined from the short getters in the header.
 * Because they call those virtual getters, a changed company, folder name or major version carries
 * through to each path that uses it.
 */
#include "framework/BrisvueApplicationInfo.h"

#include "framework/FilenameTools.h"
#include "framework/InterfaceFactoryTools.h"
#include "framework/Localizer.h"
#include "framework/TempFolderInt.h"
#include "framework/WinAPITools.h"

std::string TBrisvueApplicationInfo::GetCopyright() { return "Copyright © 2026 Vantora"; }

std::string TBrisvueApplicationInfo::GetRegistryKey() {
  // With major version "2" the key ends in "\2.x\", so all 2.x releases share one key.
  return std::string("\\Software\\") + GetCompanyName() + "\\" + GetProductFolderName() + "\\" + GetMajorVersion() +
         ".x\\";
}

std::string TBrisvueApplicationInfo::GetDataSubPath() {
  return GetCompanyName() + "/" + GetProductFolderName() + "/";
}

void TBrisvueApplicationInfo::CheckTempFolder() {
  std::string folder;
  // The returned path is discarded; the call is made for its effect alone.
  CreateInterfaceAs<ITempFolder>()->GetTempFolder("", false, folder);
}

std::string TBrisvueApplicationInfo::GetPluginFolder() {
  // No separator stands before the version: folder name "Name" and "2" give "Name2x/".
  return IncludeTrailingBackslash(GetCommonFilesFolder()) + GetCompanyName() + "/Plugins/" + GetProductFolderName() +
         GetMajorVersion() + "x/";
}

std::string TBrisvueApplicationInfo::GetLanguageSelectionPrompt() {
  static constexpr TResourceString SLanguageSelectionPrompt{
      "BrisvueApplicationInfo.SLanguageSelectionPrompt",
      "Bitte wählen Sie die Sprache aus, in der Sie \"%s\" benutzen möchten."};
  return LoadResString(SLanguageSelectionPrompt, GetProductName());
}
