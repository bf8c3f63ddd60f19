#pragma once
// A language folder of its own for one test: language files written into
// it, this module's localizer and the program-wide language access over it,
// the language information replaced, messages of the language switch
// collected; all undone at the end (German again, no access).

#include "framework/InterfaceImp.h"
#include "framework/LanguageAccess.h"
#include "framework/LanguageInfoInt.h"
#include "framework/Localizer.h"
#include "framework/SetApplication.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace viewstest {

// Language information with answers the test chooses.
class TFakeLanguageInfo : public TInterfaceImp, public ILanguageInfo {
  BV_CLASS(TFakeLanguageInfo, TInterfaceImp)
  BV_INTERFACES(TInterfaceImp, ILanguageInfo)
public:
  std::int32_t GetDefaultLanguage() override { return 0; }
  bool UseLanguages() override { return Use; }
  std::string GetLanguageSelectionPrompt() override { return Prompt; }
  std::string GetLanguageDownloadAddress() override { return Address; }
  bool AskLanguageAtFirstStart() override { return Ask; }

  bool Use = true;
  std::string Prompt;
  std::string Address;
  bool Ask = true;
};

class TScopedLanguageFolder {
public:
  TScopedLanguageFolder() {
    char pattern[] = "/tmp/bvlangXXXXXX";
    FFolder = mkdtemp(pattern);
    FFolder += "/";
    std::filesystem::create_directories(FFolder + "Lang");
    GetLocalizer().SetLanguageFolder(FFolder + "Lang/");
    FOldInfo = GetLanguageInfo();
    SetLanguageMessageHook([this](const std::string& text, bool) { Messages.push_back(text); });
  }
  ~TScopedLanguageFolder() {
    try {
      GetLocalizer().SwitchLanguage(GermanLanguageId);
    } catch (...) {
    }
    GetLocalizer().SetLanguageFolder("");
    SetLanguageAccess(nullptr);
    SetLanguageInfo(FOldInfo.get());
    SetLanguageMessageHook(nullptr);
    std::error_code ignored;
    std::filesystem::remove_all(FFolder, ignored);
  }
  TScopedLanguageFolder(const TScopedLanguageFolder&) = delete;
  TScopedLanguageFolder& operator=(const TScopedLanguageFolder&) = delete;

  void WriteLanguageFile(const std::string& name, const std::string& text) {
    std::ofstream(FFolder + "Lang/" + name, std::ios::binary) << text;
  }
  // The program-wide language access over the folder.
  void MakeAccess() {
    IPtr<ILanguageAccess> access(NewObject<TLanguageAccess>(FFolder + "Lang/", FFolder + "LangDLL/"));
    SetLanguageAccess(access.get());
  }

  std::vector<std::string> Messages;

private:
  std::string FFolder;
  IPtr<ILanguageInfo> FOldInfo;
};

}  // namespace viewstest
