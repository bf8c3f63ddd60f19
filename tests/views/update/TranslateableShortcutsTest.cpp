// Shortcut texts in the interface's language, on actions and after a
// language switch, and the translators' file of layout titles with the
// registry switch that offers it.
#include "views/LanguageFolderFixture.h"
#include "views/SettingsTestTools.h"

#include "framework/ApplicationInfoInt.h"
#include "framework/GlobalPaths.h"
#include "framework/Plugins.h"
#include "framework/TempFolder.h"
#include "framework/ui/MessageBoxes.h"
#include "platform/Registry.h"
#include "views/update/GenerateTranslationFile.h"
#include "views/update/TranslateableShortcuts.h"

#include <QAction>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

// Read in binary mode, so the line ends arrive byte for byte and CRLF can be checked. A file that
// cannot be opened gives an empty text.
std::string ReadShortcutTestFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

TEST(TranslateableShortcuts, VirtualKeysAndQtKeysGiveTheGermanTexts) {
  // A value holds the key code in its low byte and the modifiers in the bits above. The function
  // keys count up from 112 for F1, so 115 is F4, 124 is F13 and 135 is F24. The names come in the
  // order Umsch, Strg, Alt, however the bits were combined.
  const struct {
    TShortCut Value;
    const char* Text;
  } values[] = {
      {scShift | scCtrl | 46, "Umsch+Strg+Entf"},
      {scAlt | 115, "Alt+F4"},
      {0, ""},
      {101, "5"},
      {124, "F13"},
      {135, "F24"},
      {scCtrl | 'A', "Strg+A"},
      {scShift | scCtrl | scAlt | 13, "Umsch+Strg+Alt+Eingabe"},
      {40, "Nach unten"},
      {scCtrl, ""},   // modifiers without a key
      {255, ""},      // a key nobody names
      {188, ","},     // no name of ours: Qt's
  };
  for (const auto& c : values) EXPECT_EQ(ShortCutToText(c.Value), c.Text) << c.Value;

  // The same texts from Qt's keys. Backtab already contains the Shift, so it must give Umsch+Tab
  // without a Shift modifier being set.
  const struct {
    QKeyCombination Key;
    const char* Text;
  } keys[] = {
      {Qt::CTRL | Qt::SHIFT | Qt::Key_Delete, "Umsch+Strg+Entf"},
      {Qt::ALT | Qt::Key_F4, "Alt+F4"},
      {Qt::CTRL | Qt::Key_A, "Strg+A"},
      {Qt::KeypadModifier | Qt::Key_5, "5"},
      {Qt::ALT | Qt::Key_Left, "Alt+Links"},
      {Qt::Key_Backtab, "Umsch+Tab"},
      {Qt::CTRL | Qt::Key_VolumeUp, "Strg+Volume Up"},  // no virtual key: Qt's name
  };
  for (const auto& c : keys) EXPECT_EQ(ShortCutToText(c.Key), c.Text) << c.Text;
  // The 16-bit value and the Qt key stand for each other.
  for (TShortCut value : {TShortCut(scShift | scCtrl | 46), TShortCut(scAlt | 115), TShortCut(101), TShortCut(124),
                          TShortCut(scCtrl | 'A'), TShortCut(188)})
    EXPECT_EQ(ShortCutFromKey(KeyFromShortCut(value)), value) << value;
  // The 16-bit form has no bit for Meta. The result is 0, no shortcut, and not a plain A, which
  // would be a different key.
  EXPECT_EQ(ShortCutFromKey(Qt::META | Qt::Key_A), 0);
  EXPECT_EQ(KeyFromShortCut(255).key(), Qt::Key_unknown);
}

TEST(TranslateableShortcuts, ActionsCarryTheTextAndFollowALanguageSwitch) {
  viewstest::TScopedLanguageFolder folder;
  // Translates three names; the others are left out on purpose of the fallback checked further
  // down.
  folder.WriteLanguageFile("Brisvue.ENU.lng",
                           "[TranslateableShortcuts]\nSmkcCtrl=Ctrl+\nSmkcShift=Shift+\nSmkcDel=Del\n");
  QAction action;
  action.setText("Alle Markieren");
  action.setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Delete));
  action.setStatusTip("Alles markieren");
  // The text becomes caption, tab, shortcut, and the tool tip takes the status tip with the
  // shortcut in brackets. ActionCaption gives back the part before the tab.
  ApplyShortCutText(&action);
  EXPECT_EQ(action.text(), "Alle Markieren\tUmsch+Strg+Entf");
  EXPECT_EQ(action.toolTip(), "Alles markieren (Umsch+Strg+Entf)");
  EXPECT_EQ(ActionCaption(&action), "Alle Markieren");

  // Selects the ENU file written above. Texts made from now on use it, but an action keeps its old
  // text until ApplyShortCutText runs again.
  GetLocalizer().SwitchLanguage(1033);
  EXPECT_EQ(ShortCutToText(scShift | scCtrl | 46), "Shift+Ctrl+Del");
  // Untranslated names keep the German default.
  EXPECT_EQ(ShortCutToText(scAlt | 37), "Alt+Links");
  // Works on an action that already carries a shortcut text: the part after the tab is replaced,
  // not added a second time.
  ApplyShortCutText(&action);
  EXPECT_EQ(action.text(), "Alle Markieren\tShift+Ctrl+Del");
  EXPECT_EQ(action.toolTip(), "Alles markieren (Shift+Ctrl+Del)");

  // Without a shortcut only the caption stays; a caption is the hint when
  // there is none.
  action.setShortcut(QKeySequence());
  ApplyShortCutText(&action);
  EXPECT_EQ(action.text(), "Alle Markieren");
  QAction plain;
  plain.setText("&Aktualisieren");
  plain.setShortcut(QKeySequence(Qt::Key_F5));
  ApplyShortCutText(&plain);
  // With no status tip the caption serves as the hint, without the & that marks its access key.
  EXPECT_EQ(plain.toolTip(), "Aktualisieren (F5)");
}

TEST(GenerateTranslationFile, ListsTheLayoutTitlesAndIsOfferedOnlyWhenSwitchedOn) {
  TTempFolder folder;
  // The slash at the end is needed, because the file names are appended directly.
  const std::string views = folder / "Views/";
  // Covers a capital extension, a file of another type and a file directly in the folder. The
  // expected lines leave out notes.txt and list the subfolders before the top folder's own file.
  for (const char* name : {"0/Standard.view", "1/Bilder.VIEW", "0/notes.txt", "Zwei Spalten.view"}) {
    std::filesystem::create_directories(std::filesystem::path(views + name).parent_path());
    std::ofstream(views + name) << "x";
  }
  const std::vector<std::string> lines = CollectTranslationLines(views);
  // The section keeps the file name as it is written, extension included; the title is the name
  // without the extension.
  EXPECT_EQ(lines, (std::vector<std::string>{"[Standard.view]", "title=Standard", "[Bilder.VIEW]", "title=Bilder",
                                             "[Zwei Spalten.view]", "title=Zwei Spalten"}));
  EXPECT_TRUE(CollectTranslationLines(folder / "missing/").empty());

  // The menu command: the file written whole through the dialog's name.
  LanguageToolViewsFolderOverride = views;
  const std::string target = folder / "out/Translation.native";
  std::filesystem::create_directories(folder / "out");
  // Stands in for the save dialog and returns the chosen name. It refers to a local variable, so
  // it must be replaced before the test ends.
  LanguageToolSaveDialogHook = [&](const std::string&) { return target; };
  EXPECT_TRUE(ClassOf<TLanguageToolMenuItemPlugin>()->Execute());
  EXPECT_EQ(ReadShortcutTestFile(target),
            "[Standard.view]\r\ntitle=Standard\r\n[Bilder.VIEW]\r\ntitle=Bilder\r\n[Zwei Spalten.view]\r\n"
            "title=Zwei Spalten\r\n");
  // A folder that cannot take the file: the message, False, nothing left.
  std::vector<std::string> shown;
  TMessageBoxHandler saved = SetMessageBoxHandler([&](const std::string& text, TMsgDlgType, TMsgDlgButtons) {
    shown.push_back(text);
    return mrOk;
  });
  LanguageToolSaveDialogHook = [&](const std::string&) { return folder / "no/such/folder/x.native"; };
  EXPECT_FALSE(ClassOf<TLanguageToolMenuItemPlugin>()->Execute());
  EXPECT_EQ(shown.size(), 1u);
  // An empty name means that the dialog was cancelled: the command returns false but shows no
  // message, so the count stays at 1.
  LanguageToolSaveDialogHook = [](const std::string&) { return std::string(); };
  EXPECT_FALSE(ClassOf<TLanguageToolMenuItemPlugin>()->Execute());
  EXPECT_EQ(shown.size(), 1u);
  SetMessageBoxHandler(saved);
  LanguageToolSaveDialogHook = nullptr;
  LanguageToolViewsFolderOverride.clear();
  EXPECT_EQ(ClassOf<TLanguageToolMenuItemPlugin>()->AnchorItemName(), "HelpInfoAnchor");
  EXPECT_EQ(ClassOf<TLanguageToolMenuItemPlugin>()->PluginCaption(), "Generate Translation File");

  // The registry switch: missing or 0 gives no item, any other value one.
  viewstest::TScopedRegistryFolder registryFolder;
  const std::string key = FindApplicationInfo()->GetRegistryKey();
  // Takes the item out first and then registers anew, so each call reflects the registry value of
  // that moment and not an earlier registration.
  const auto offered = [] {
    FinalizeGenerateTranslationFile();
    InitializeGenerateTranslationFile();
    return PluginRegistry->ContainsPlugin(ClassOf<TLanguageToolMenuItemPlugin>());
  };
  EXPECT_FALSE(offered());
  // The value is tested against 0 and not for being positive, so -5 switches the item on as 1
  // does.
  for (const auto& [value, expected] : {std::pair{0, false}, std::pair{1, true}, std::pair{-5, true}}) {
    TRegistry registry;
    registry.SetRootKey(HKEY_CURRENT_USER);
    // The second argument creates the key if it is not there yet.
    ASSERT_TRUE(registry.OpenKey(key, true));
    registry.WriteInteger("LanguageTool", value);
    EXPECT_EQ(offered(), expected) << value;
  }
  {
    // A value of another type reads as off.
    TRegistry registry;
    registry.SetRootKey(HKEY_CURRENT_USER);
    ASSERT_TRUE(registry.OpenKey(key, true));
    registry.WriteString("LanguageTool", "1");
    EXPECT_FALSE(offered());
  }
  // Leaves the global plug-in registry without the item, whatever the last case registered.
  FinalizeGenerateTranslationFile();
  EXPECT_FALSE(PluginRegistry->ContainsPlugin(ClassOf<TLanguageToolMenuItemPlugin>()));
}
