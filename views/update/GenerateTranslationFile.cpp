/*
 * Gathers the titles of the view layout files and writes them to a text file for translators,
 * offered as a plug-in menu entry. Initialization registers the entry's class only when a registry
 * value switches the tool on. Execute asks for the file name and passes it to
 * WriteTranslationFile, which saves the lines from CollectTranslationLines.
 */
#include "views/update/GenerateTranslationFile.h"

#include "framework/ApplicationInfoInt.h"
#include "framework/FilenameTools.h"
#include "framework/FolderManagerInt.h"
#include "framework/GlobalPaths.h"
#include "framework/InterfaceFactoryTools.h"
#include "framework/Localizer.h"
#include "framework/ui/MessageBoxes.h"
#include "framework/vcl/StringList.h"
#include "platform/Registry.h"
#include "platform/StringConv.h"
#include "views/widgets/FolderManagerWrapper.h"

#include <QApplication>
#include <QFileDialog>

#include <algorithm>
#include <filesystem>

std::function<std::string(const std::string& startFolder)> LanguageToolSaveDialogHook;
std::string LanguageToolViewsFolderOverride;

namespace {

constexpr TResourceString SLanguageToolCaption{"GenerateTranslationFile.SLanguageToolCaption",
                                               "Generate Translation File"};
constexpr const char* LanguageToolContext = "LanguageToolTranslationFile";

// Set only when this unit has registered the class, so that finalization takes back nothing else.
bool languageToolRegistered = false;

// No application info, no key, no value or an exception while reading all mean "off", so a
// registry problem cannot disturb the start of the program.
bool IsLanguageToolEnabled() {
  try {
    const IPtr<IApplicationInfo> info = FindApplicationInfo();
    if (!info) return false;
    TRegistry registry;
    registry.SetRootKey(HKEY_CURRENT_USER);
    if (!registry.OpenKeyReadOnly(info->GetRegistryKey())) return false;
    return registry.ValueExists("LanguageTool") && registry.ReadInteger("LanguageTool") != 0;
  } catch (const std::exception&) {
    return false;
  }
}

// The save dialog, remembered by the folder manager under the tool's own
// context; "" when cancelled.
std::string AskTranslationFileName() {
  IPtr<IFolderManager> folders = TryCreateInterface<IFolderManager>();
  if (LanguageToolSaveDialogHook) return LanguageToolSaveDialogHook(std::string());
  QFileDialog dialog(QApplication::activeWindow());
  dialog.setObjectName("LanguageToolSaveDialog");
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setNameFilter(QStringLiteral("*.native (*.native)"));
  dialog.setDefaultSuffix(QStringLiteral("native"));
  dialog.selectFile(QStringLiteral("Translation.native"));
  IPtr<IFolderDialog> wrapped = TFolderManagerWrapper::Wrap(&dialog);
  // Without a folder manager or wrapper the dialog still works; only the remembered folder is
  // lost.
  if (folders && wrapped) folders->PrepareFolderDialog(wrapped.get(), std::string(), LanguageToolContext);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  // Reached only after a choice was accepted, so cancelling leaves the remembered folder as it
  // was.
  if (folders && wrapped) folders->StoreFolderDialog(wrapped.get(), LanguageToolContext);
  return dialog.selectedFiles().first().toStdString();
}

}  // namespace

std::string TLanguageToolMenuItemPlugin::PluginCaption() { return LoadResString(SLanguageToolCaption); }

bool TLanguageToolMenuItemPlugin::Execute() {
  const std::string fileName = AskTranslationFileName();
  if (fileName.empty()) return false;
  try {
    WriteTranslationFile(fileName, LanguageToolViewsFolderOverride.empty() ? ProgramFolder + "Presets/Views/"
                                                                           : LanguageToolViewsFolderOverride);
    return true;
  } catch (const std::exception& error) {
    ShowMessageBox(error.what(), mtError, MsgDlgButtons(mbOK));
    return false;
  }
}

std::vector<std::string> CollectTranslationLines(const std::string& viewsFolder) {
  std::vector<std::filesystem::path> files;
  // With an error code the walk does not throw over the file system: a missing folder gives no
  // lines, and an error on the way ends the loop with the files found so far.
  std::error_code error;
  std::filesystem::recursive_directory_iterator it(viewsFolder, error);
  for (; !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    // A code of its own: a file whose type cannot be read is skipped, while the same failure in
    // "error" would end the whole loop.
    std::error_code typeError;
    if (!it->is_regular_file(typeError)) continue;
    if (SameText(ExtractFileExt(it->path().string()), ".view")) files.push_back(it->path());
  }
  // Folders are read in no fixed order; sorting makes the output the same for the same files.
  std::sort(files.begin(), files.end());
  std::vector<std::string> lines;
  for (const std::filesystem::path& file : files) {
    // A file "Sub/Main.view" gives "[Main.view]" and "title=Main"; its folder does not appear.
    lines.push_back("[" + file.filename().string() + "]");
    lines.push_back("title=" + file.stem().string());
  }
  return lines;
}

void WriteTranslationFile(const std::string& fileName, const std::string& viewsFolder) {
  TStringList lines;
  for (const std::string& line : CollectTranslationLines(viewsFolder)) lines.Add(line);
  lines.SaveToFile(fileName);
}

void InitializeGenerateTranslationFile() {
  if (!IsLanguageToolEnabled() || PluginRegistry == nullptr) return;
  PluginRegistry->RegisterPlugin(ClassOf<TLanguageToolMenuItemPlugin>());
  languageToolRegistered = true;
}

void FinalizeGenerateTranslationFile() {
  if (languageToolRegistered && PluginRegistry != nullptr)
    PluginRegistry->UnregisterPlugin(ClassOf<TLanguageToolMenuItemPlugin>());
  // Cleared so that a second finalization does nothing.
  languageToolRegistered = false;
}
