#pragma once
// A hidden tool for translators: writes a text file with the texts that live
// outside the program's resources (the titles of the standard view layouts),
// so that they can be translated. Its menu entry exists only when the user's
// hive holds a DWORD "LanguageTool" other than 0 under the application key.

#include "views/update/MenuItemPlugin.h"

#include <functional>
#include <string>
#include <vector>

class TLanguageToolMenuItemPlugin : public TMenuItemPlugin {
  BV_CLASS(TLanguageToolMenuItemPlugin, TMenuItemPlugin)
public:
  // "Generate Translation File".
  static std::string PluginCaption();
  static std::string AnchorItemName() { return "HelpInfoAnchor"; }
  // Asks for the file (filter "*.native", default "Translation.native", in
  // the folder last used under "LanguageToolTranslationFile") and writes it.
  // False when cancelled or when writing failed (the message is shown).
  static bool Execute();
};

// For every "*.view" file in viewsFolder and its sub-folders, in path order:
// "[" + file name + "]" and "title=" + file name without extension.
std::vector<std::string> CollectTranslationLines(const std::string& viewsFolder);
// Writes the lines of the program's standard layouts to fileName through a
// temporary file; raises on failure.
void WriteTranslationFile(const std::string& fileName, const std::string& viewsFolder);

// Replaces the save dialog (tests): gets the start folder, answers the chosen
// file or "".
extern std::function<std::string(const std::string& startFolder)> LanguageToolSaveDialogHook;
// The standard layouts' folder WriteTranslationFile is given by Execute; the
// program's "Presets/Views/" when empty (tests).
extern std::string LanguageToolViewsFolderOverride;

// Registers the plug-in class when the user's hive enables the tool;
// reading errors count as "not enabled".
void InitializeGenerateTranslationFile();
void FinalizeGenerateTranslationFile();
