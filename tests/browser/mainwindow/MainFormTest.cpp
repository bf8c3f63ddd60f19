// The main window's parts one by one: its menus, tool bar and shortcuts,
// the status texts, the start folder, the change timer, the folder watch,
// the spinner, the painted header with its mouse and banner, the layout
// menus, and the layout the program ships.
//
// BRISVUE_WRITE_LAYOUTS=1 makes the layout test write the shipped layout
// (data/Presets/Views/0/Standard.view) instead of comparing with it.
#include "browser/StartFixture.h"
#include "browser/mainwindow/StoredPlacement.h"
#include "tests/views/LanguageFolderFixture.h"
#include "tests/views/SettingsTestTools.h"

#include "browser/catalog/BrowserCatalogViewUnit.h"
#include "browser/mainwindow/ActionBandPluginManager.h"
#include "browser/mainwindow/BrowserCommandHooks.h"
#include "browser/mainwindow/BrowserXPStyleActnCtrls.h"
#include "browser/mainwindow/MainUnit.h"
#include "browser/mainwindow/frmGenericAbout.h"
#include "browser/scan/BrowserThread.h"
#include "browser/scan/FolderWatcher.h"
#include "browser/scan/RegisterBrowserSlideShowObjects.h"
#include "browser/scan/ThumbnailCacheManager.h"
#include "browser/services/DontShowAgainDialog.h"
#include "browser/services/HostServices.h"
#include "browser/startup/ParameterParser.h"
#include "framework/ChangeNotifierImp.h"
#include "framework/ExternalPluginManager.h"
#include "framework/GlobalPaths.h"
#include "framework/InterfaceFactoryInt.h"
#include "framework/InterfaceFactoryTools.h"
#include "framework/LanguageAccess.h"
#include "framework/StringTools.h"
#include "framework/WorkingIndicatorInt.h"
#include "framework/ui/MessageBoxes.h"
#include "framework/ui/ModalDialogDriver.h"
#include "pictures/Bitmap32Imp.h"
#include "platform/MainThread.h"
#include "platform/Registry.h"
#include "playback/designer/SlideShowPreviewWindowView.h"
#include "playback/player/BrowserSlideShowPlayer.h"
#include "playback/player/BrowserSlideShowPlayerWindow.h"
#include "slideshow/PicSlideShowObject.h"
#include "slideshow/PicTextSoundCompositeSlideShowObject.h"
#include "slideshow/SlideShow.h"
#include "slideshow/SlideShowLogoProperties.h"
#include "slideshow/SlideShowObjectList.h"
#include "slideshow/SlideShowProperties.h"
#include "views/docking/ViewManager.h"
#include "views/info/ExplorerViewUnit.h"
#include "views/preview/SlideShowPreviewWindowProperties.h"
#include "views/settings/MontraProperties.h"
#include "views/update/AdvertisementFrameUnit.h"
#include "views/update/ExternalPluginPropertiesEditorFrameUnit.h"
#include "views/update/MenuItemPlugin.h"
#include "views/widgets/ContainerPaintBox32.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDataStream>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QImage>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <gtest/gtest.h>

#include <chrono>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

using start_fixture::SourceDir;
using start_fixture::WaitFor;

// Reads the bytes unchanged: istreambuf_iterator takes whitespace as it comes, and binary mode
// leaves line ends alone, which the byte comparison of layout files needs. A file that cannot be
// opened gives an empty vector, not an error, so a missing file shows up as a difference from a
// filled one.
std::vector<char> ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The process's working folder for a scope.
class TScopedWorkingFolder {
public:
  // The old folder is stored in the initialiser, before the switch in the body. The working folder
  // belongs to the whole process, so other threads see the change too while the scope lasts. A
  // folder that does not exist makes current_path throw, and then no destructor runs and nothing
  // has changed.
  explicit TScopedWorkingFolder(const fs::path& folder) : FSaved(fs::current_path()) { fs::current_path(folder); }
  ~TScopedWorkingFolder() {
    // The overload with an error code keeps the destructor from throwing, which would end the
    // program if it happened during unwinding.
    std::error_code error;
    fs::current_path(FSaved, error);
  }
  // A copy would put the folder back a second time, possibly after another scope had set its own.
  TScopedWorkingFolder(const TScopedWorkingFolder&) = delete;
  TScopedWorkingFolder& operator=(const TScopedWorkingFolder&) = delete;

private:
  fs::path FSaved;
};

// Creates the parent folders first, so callers can name files in folders not made yet, and
// replaces a file that exists. The stream is a temporary that closes at the end of its statement,
// so the text is in the file when the function returns. Opening errors are not reported.
void WriteText(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

// Object names are compared instead of captions, so the order tests do not depend on the language.
// Separators become "-", which makes their places part of the expected list.
QStringList Names(const QList<QAction*>& actions) {
  QStringList names;
  for (QAction* action : actions) names << (action->isSeparator() ? QStringLiteral("-") : action->objectName());
  return names;
}

// A window that is never shown: no first activation, no scan. The hive and
// the data folders lie in a temporary folder.
class MainFormTest : public ::testing::Test {
protected:
  // The order matters. The environment must point into the temporary folder before the registry
  // cache is reset, and the settings and host services must be ready before the window is built,
  // because its constructor may read them. A failed ASSERT here skips the test body, but TearDown
  // still runs.
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "bvformXXXXXX").string();
    // mkdtemp replaces the six X in the string's own buffer, so the pattern must be writable and
    // holds the finished path afterwards.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    Root = pattern;
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "BRISVUE_REGISTRY_DIR"}) {
      // The variable's name is also the name of its folder, so HOME points to Root/HOME. The
      // layout test relies on that folder being there.
      Saved.push_back(std::make_unique<viewstest::TScopedEnvironment>(name, (Root / name).c_str()));
      fs::create_directories(Root / name);
    }
    ResetRegistryCache();
    GetBrowserMainApplicationProperties()->ResetToDefaults();
    InitializeHostServices();
    Form = std::make_unique<TMainForm>();
  }
  // Undoes SetUp backwards: the window goes before the services that were there when it was made,
  // then up to 30 seconds are given to browser threads still running, as they might still use
  // files below Root. The environment is restored before the registry cache is reset, so that the
  // next read does not keep values from the temporary hive. Root is deleted last.
  void TearDown() override {
    Form.reset();
    FinalizeHostServices();
    WaitForAbandonedBrowserThreads(30s);
    GetBrowserMainApplicationProperties()->ResetToDefaults();
    Saved.clear();
    ResetRegistryCache();
    std::error_code error;
    fs::remove_all(Root, error);
  }

  fs::path Root;
  // Holding the scopes by pointer lets the vector grow without moving them. The order in which
  // clear() destroys them does not matter, because the five variable names differ.
  std::vector<std::unique_ptr<viewstest::TScopedEnvironment>> Saved;
  // A pointer, so that TearDown can destroy the window at a chosen moment, before the services and
  // folders go, and not with the fixture's other members.
  std::unique_ptr<TMainForm> Form;
};

// Menu-item plug-in classes for the window's plug-in actions: where they go,
// what runs while they run.
std::vector<std::string> mainFormPluginEvents;

// The complete plug-in of the pair: it has a description and a shortcut, which the test finds
// again as status tip and menu text. Its command records whether the thumbnail threads run at that
// moment, the one way to see from outside that they are stopped around it.
class TFirstMainFormMenuItemPlugin : public TMenuItemPlugin {
  BV_CLASS(TFirstMainFormMenuItemPlugin, TMenuItemPlugin)
public:
  static std::string PluginCaption() { return "Erster"; }
  static std::string PluginDescription() { return "Der erste Befehl"; }
  static std::string AnchorItemName() { return "HelpUpdateAnchor"; }
  static TShortCut ShortCut() { return scCtrl | scShift | 'U'; }
  static bool Execute() {
    TMainForm* form = MainForm();
    mainFormPluginEvents.push_back(std::string("first, threads ") +
                                   (form->GetBrowserApplication()->ThumbnailThreadsRunning() ? "on" : "off"));
    return true;
  }
};

// Shares the first plug-in's anchor, so that the order of two entries at one place can be checked,
// and its command raises. The event is recorded before the throw, which proves that the command
// was reached.
class TSecondMainFormMenuItemPlugin : public TMenuItemPlugin {
  BV_CLASS(TSecondMainFormMenuItemPlugin, TMenuItemPlugin)
public:
  static std::string PluginCaption() { return "Zweiter"; }
  static std::string AnchorItemName() { return "HelpUpdateAnchor"; }
  static bool Execute() {
    mainFormPluginEvents.push_back("second raises");
    throw Exception("kaputt");
  }
};

// Stands for a menu item that comes through the plug-in factory and not through the plug-in
// registry. Picture and change notifier are null, so making an action from it has to cope without
// either.
class TMainFormFakeMenuItem : public TInterfaceImp, public IMenuItem {
  BV_CLASS(TMainFormFakeMenuItem, TInterfaceImp)
  BV_INTERFACES(TInterfaceImp, IMenuItem)
public:
  IPtr<IBitmap32> GetPicture() override { return nullptr; }
  std::string GetAnchorName() override { return "WizardsWizardAnchor"; }
  std::string GetHint() override { return "Aus der Bibliothek"; }
  std::string GetCaption() override { return "Bibliotheksbefehl"; }
  bool GetEnabled() override { return true; }
  bool GetVisible() override { return true; }
  void Execute(QWidget*) override {}
  IPtr<IChangeNotifier> GetChangeNotifier() override { return nullptr; }
};

}  // namespace

TEST_F(MainFormTest, MenusToolBarAndObjectMenuHoldTheirEntriesInOrder) {
  QStringList top;
  for (QAction* action : Form->GetMenuBar()->actions()) top << action->objectName();
  EXPECT_EQ(top, (QStringList{"FirstAnchor", "FileMenuAction", "FileAnchor", "OptionsAction", "OptionsAnchor",
                              "ViewMenuAction", "ViewsAnchor", "WizardsMenuAction", "WizardsAnchor",
                              "HelpMenuAction", "HelpAnchor"}));
  // The separators are part of the expectation: an entry that slips into the neighbouring group
  // fails the test even if the order of the commands is unchanged.
  EXPECT_EQ(Names(Form->OptionsAction->menu()->actions()),
            (QStringList{"SortMenuAction", "RefreshAction", "-", "FolderWatchAction", "ProgrammOptionenAction", "-",
                         "DeleteThumbsAction"}));
  EXPECT_EQ(Names(Form->SortMenuAction->menu()->actions()),
            (QStringList{"SortNameActionUp", "SortNameActionDown", "-", "SortDateActionUp", "SortDateActionDown", "-",
                         "SortExifActionUp", "SortExifActionDown", "-", "SortExtActionUp", "SortExtActionDown"}));
  EXPECT_EQ(Names(Form->GetToolBar()->actions()),
            (QStringList{"PlayAction", "PlayAtAction", "-", "Action2", "Action3", "Action5", "Action4", "Action1", "-",
                         "Action7", "-", "DeleteFileAction", "-", "RecursiveScanAction", "-", "ShowFoldersAction", "-",
                         "BackAction", "ForwardAction"}));
  // The first two entries are skipped here; the shortcut text test checks that the menu begins
  // with ActionSelectAll.
  EXPECT_EQ(Names(Form->GetObjectsPopupMenu()->actions()).mid(2),
            (QStringList{"Action1", "Action2", "Action3", "Action4", "Action5", "ObjectAfterDefaultEditAnchor", "-",
                         "CopyToAction", "CutToAction", "-", "DeleteFileAction"}));
  // Anchors never show; one keeps its odd caption.
  for (const char* anchor : {"FirstAnchor", "ViewControlsAnchor", "SearchAnchor", "FileImportAnchor"}) {
    ASSERT_NE(Form->FindAction(anchor), nullptr) << anchor;
    EXPECT_FALSE(Form->FindAction(anchor)->isVisible()) << anchor;
  }
  EXPECT_EQ(Form->FindAction("OptionsCustomizeMenuAnchor")->text(), "OpensCustomizeMenuAnchor");
}

// Checks the state straight after construction, with an empty catalog and no focused object: the
// commands listed are enabled even then, and the folder watch is on because SetUp reset the
// settings to their defaults.
TEST_F(MainFormTest, ShortcutsAndEnabledCommands) {
  const std::pair<const char*, const char*> shortcuts[] = {
      {"PlayAction", "F9"},       {"Action2", "F2"},           {"ActionSelectAll", "Ctrl+A"},
      {"BackAction", "Alt+Left"}, {"ForwardAction", "Alt+Right"}, {"RefreshAction", "F5"},
      {"HelpContentAction", "F1"}};
  for (const auto& [name, keys] : shortcuts)
    EXPECT_EQ(Form->FindAction(name)->shortcut(), QKeySequence(keys)) << name;
  for (const char* ready : {"HelpContentAction", "PlayAction", "PlayAtAction", "DeleteFileAction", "ActionSelectAll", "RefreshAction", "RecursiveScanAction",
                            "SaveViewAction", "LoadViewAction", "CloseAction", "Action7", "CopyToAction",
                            "CutToAction", "ProgrammOptionenAction", "Action1", "Action2", "Action3", "Action4",
                            "Action5"})
    EXPECT_TRUE(Form->FindAction(ready)->isEnabled()) << ready;
  EXPECT_TRUE(Form->FolderWatchAction->isChecked());
}

// The object menu's file commands reach the file actions through the
// browser application: the focused object, the slideshow, the active tree.
TEST_F(MainFormTest, TheFileCommandsReachTheFileActions) {
  // The hooks are one shared set, so this takes a copy and the line below a reference. The lambdas
  // capture locals of this test and must be replaced by the copy before it ends. The checks in
  // between are EXPECTs, which do not leave the test early and so cannot skip the restoring.
  const TBrowserCommandHooks saved = BrowserCommandHooks();
  std::vector<std::string> calls;
  TBrowserCommandHooks& hooks = BrowserCommandHooks();
  hooks.SetObjectAsWallpaper = [&](TSlideShowObject*) {
    calls.push_back("wallpaper");
    return true;
  };
  hooks.RenameObjectFile = [&](TSlideShowObject*, TSlideShow*) { calls.push_back("rename"); };
  hooks.OpenObjectsInAssociatedApplication = [&](TSlideShow* show, ISlideShowTreeControl*) {
    // The text differs if the hook is handed some other slideshow than the browser application's
    // own, so one comparison of the call list checks the argument as well.
    calls.push_back(show == Form->GetBrowserApplication()->GetSlideShow() ? "open" : "open elsewhere");
  };
  hooks.SendObjectsByEMail = [&](ISlideShowTreeControl*) { calls.push_back("mail"); };
  for (const char* name : {"Action1", "Action2", "Action4", "Action5"}) Form->FindAction(name)->trigger();
  // Without a focused object only the commands on the selection run.
  EXPECT_EQ(calls, (std::vector<std::string>{"open", "mail"}));
  BrowserCommandHooks() = saved;
}

// Play: the catalog's pictures (browser picture objects only) in the
// browser's player, captioned with their file names when the settings ask,
// without transitions when they say so; the play commands wait meanwhile.
TEST_F(MainFormTest, PlayShowsTheCatalogsPicturesInTheBrowsersPlayer) {
  TBrowserMainApplication* application = Form->GetBrowserApplication();
  TSlideShow* catalog = application->GetSlideShow();
  // Set to a definite value so that the player's show can be checked for having taken over the
  // catalog's logo setting.
  catalog->LogoProperties()->LogoKind = lkNone;
  // An empty catalog opens no player.
  {
    // Playing blocks until the player closes. If a window did open for the empty catalog, this
    // timer would close it, so the test would fail on the flag and not hang.
    QTimer closer;
    closer.setInterval(10);
    bool opened = false;
    QObject::connect(&closer, &QTimer::timeout, [&] {
      if (TPlayerWindowForm* window = TPlayerWindowForm::Active(); window && window->isVisible()) {
        opened = true;
        window->close();
      }
    });
    closer.start();
    Form->PlayAction->trigger();
    EXPECT_FALSE(opened);
  }
  std::vector<std::string> files;
  for (const char* name : {"eins.png", "zwei.png", "drei.png"}) {
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    files.push_back((Root / name).string());
    ASSERT_TRUE(picture.save(QString::fromStdString(files.back()), "PNG"));
  }
  for (std::size_t i = 0; i < files.size(); ++i) {
    // The middle file gets the plain picture class and the others the browser's, so "zwei.png"
    // must be missing from the captions of the played show while it stays in the catalog.
    TPicSlideShowObject* obj = i == 1 ? NewObject<TPicSlideShowObject>() : NewObject<TBPSSO>();
    obj->SetFileName(files[i]);
    catalog->Objects()->Add(obj);
  }
  ASSERT_NE(application->MontraProperties, nullptr);
  application->MontraProperties->ShowFileNames = true;
  application->MontraProperties->UseTransitions = false;
  // The interval of 3 comes back below as a default duration of 3000, so the factor of 1000 is
  // part of what is checked.
  application->MontraProperties->Interval = 3;
  application->MontraProperties->StartPaused = true;

  std::vector<std::string> captions;
  std::int32_t duration = 0;
  int windows = 0;
  bool browserWindow = false, commandsWaited = false, startedPaused = false, logoFollowed = false;
  QTimer watch;
  watch.setInterval(10);
  // Runs inside the event loop of the open player, since the trigger below does not return before
  // the player has closed. It skips ticks until a visible window with a player exists, records
  // everything on that one tick and then closes the window. A second recording would raise the
  // window count to 2 and double the captions.
  QObject::connect(&watch, &QTimer::timeout, [&] {
    TPlayerWindowForm* window = TPlayerWindowForm::Active();
    if (window == nullptr || !window->isVisible() || window->Player == nullptr) return;
    ++windows;
    browserWindow = dynamic_cast<TBrowserSlideShowPlayerWindowForm*>(window) != nullptr;
    commandsWaited = Form->IsPlaying() && !Form->PlayAction->isEnabled() && !Form->PlayAtAction->isEnabled();
    startedPaused = window->Player->Paused;
    TSlideShow* played = window->Player->SlideShow;
    duration = played->SlideShowProperties()->DefaultDuration;
    logoFollowed = played->LogoProperties()->LogoKind == lkNone;
    // Passing null starts the walk and a null result ends it. Objects that are not picture
    // composites are passed over. Each caption is joined with the font size, so "eins.png 12" also
    // says that there is no transition; with one it would read "eins.png with transition 12".
    for (TSlideShowObject* obj = played->GetNextObject(nullptr); obj; obj = played->GetNextObject(obj))
      if (auto* composite = dynamic_cast<TPicTextSoundCompositeSlideShowObject*>(obj))
        captions.push_back(composite->GetCaption() + (composite->GetTransition() ? " with transition" : "") + " " +
                           std::to_string(composite->GetFont()->Size));
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &escape);
  });
  watch.start();
  // Returns once Escape has closed the player, so the expectations below see the state after
  // playing: no active window and the play commands enabled again.
  Form->PlayAction->trigger();
  watch.stop();

  EXPECT_EQ(windows, 1);
  EXPECT_TRUE(logoFollowed);
  EXPECT_TRUE(browserWindow);
  EXPECT_TRUE(commandsWaited);
  EXPECT_TRUE(startedPaused);
  EXPECT_EQ(duration, 3000);
  EXPECT_EQ(captions, (std::vector<std::string>{"eins.png 12", "drei.png 12"}));
  EXPECT_EQ(TPlayerWindowForm::Active(), nullptr);
  EXPECT_FALSE(Form->IsPlaying());
  EXPECT_TRUE(Form->PlayAction->isEnabled());
  EXPECT_EQ(catalog->Objects()->GetCount(), 3) << "the catalog stays as it was";
}

// The browser's preview shows the focused object alone: the window narrows
// the preview settings when it is made.
TEST_F(MainFormTest, PreviewSettingsShowTheFocusedObjectAlone) {
  TSlideShowPreviewWindowProperties* preview = GetPreviewWindowProperties();
  ASSERT_NE(preview, nullptr);
  EXPECT_EQ(preview->ObjectLimit, 1);
  EXPECT_FALSE(preview->PreviewOption);
  EXPECT_EQ(preview->RunTimeSwitches, (std::array<bool, 2>{true, true}));
}

// The separators are passed in, grouping first and decimal second, so the result does not depend
// on the machine's locale. Sizes divide by 1024: 1234 / 1024 is 1.205, shown as 1,21 KB, and
// 1000000 / 1024 is 976.56, which stays in KB because it is below 1024. 999 does not reach a
// kilobyte and is shown in bytes, still with two decimals.
TEST_F(MainFormTest, StatusTextsGroupDigitsAndNameTheSize) {
  const TNumberSeparators german{".", ","};
  const struct {
    std::int64_t Value;
    const char* CountText;
    const char* SizeText;
  } cases[] = {
      {1234, "Anzahl der Dateien: 1.234", "Gesamtgröße: 1,21 KB (1.234 Byte)"},
      {1536, "Anzahl der Dateien: 1.536", "Gesamtgröße: 1,50 KB (1.536 Byte)"},
      {999, "Anzahl der Dateien: 999", "Gesamtgröße: 999,00 Bytes (999 Byte)"},
      {1000000, "Anzahl der Dateien: 1.000.000", "Gesamtgröße: 976,56 KB (1.000.000 Byte)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TMainForm::FileCountText(static_cast<std::int32_t>(c.Value), german), c.CountText);
    EXPECT_EQ(TMainForm::TotalSizeText(c.Value, german), c.SizeText);
  }
  // A size beyond 32 bits keeps its digits.
  EXPECT_EQ(TMainForm::TotalSizeText(5368709120LL, german), "Gesamtgröße: 5,00 GB (5.368.709.120 Byte)");
}

// Goes through SetStatus and the panels, and so through the separators of the running process. The
// C locale has no grouping separator, so 1234567 appears without any, and its decimal separator is
// a point.
TEST_F(MainFormTest, StatusTextsInTheCLocale) {
  const char* old = std::setlocale(LC_NUMERIC, nullptr);
  // The pointer setlocale returns may refer to storage that the next call overwrites, so the name
  // is copied before the locale is changed.
  const std::string saved = old ? old : "C";
  std::setlocale(LC_NUMERIC, "C");
  const struct {
    std::int32_t Count;
    std::int64_t Size;
    const char* CountText;
    const char* SizeText;
  } cases[] = {
      {0, 0, "Anzahl der Dateien: 0", "Gesamtgröße: 0.00 Bytes (0 Byte)"},
      {1234567, 1536, "Anzahl der Dateien: 1234567", "Gesamtgröße: 1.50 KB (1536 Byte)"},
  };
  for (const auto& c : cases) {
    Form->SetStatus(c.Count, c.Size);
    EXPECT_EQ(Form->StatusPanel(1)->text().toStdString(), c.CountText);
    EXPECT_EQ(Form->StatusPanel(2)->text().toStdString(), c.SizeText);
  }
  std::setlocale(LC_NUMERIC, saved.c_str());
}

// The real cache manager works on a folder below Root, so deleting cannot reach a user's cache.
// The question is answered three ways: No and Yes through a replaced handler, then Escape in a
// real message box.
TEST_F(MainFormTest, DeletingTheThumbnailCacheAsksYesOrNo) {
  TThumbnailCacheManager* cache = GetThumbnailCacheManager();
  ASSERT_NE(cache, nullptr);
  const TThumbnailCacheSettings saved = cache->GetSettings();
  TThumbnailCacheSettings settings = saved;
  settings.CacheFolder = (Root / "thumbs").string() + "/";
  cache->SetSettings(settings);
  const fs::path database = Root / "thumbs" / "Thumbs.bvthumbdb";
  WriteText(database, "cache");

  // No keeps the files, Yes deletes them.
  std::vector<TMsgDlgButtons> asked;
  // The handler captures this by reference, so assigning mrYes later changes its answer without
  // installing a new handler.
  TModalResult reply = mrNo;
  const TMessageBoxHandler before = SetMessageBoxHandler([&](const std::string& text, TMsgDlgType, TMsgDlgButtons buttons) {
    EXPECT_EQ(text, "Wollen Sie alle angelegten Thumbnail-Cache-Dateien löschen?");
    asked.push_back(buttons);
    return reply;
  });
  Form->DeleteThumbsAction->trigger();
  EXPECT_TRUE(fs::exists(database));
  // Exactly one question, with just Yes and No as buttons. The handler checks the text itself each
  // time it is called.
  EXPECT_EQ(asked, std::vector<TMsgDlgButtons>{MsgDlgButtons(mbYes, mbNo)});
  reply = mrYes;
  Form->DeleteThumbsAction->trigger();
  EXPECT_FALSE(fs::exists(database));

  // Escape in the box is No.
  SetMessageBoxHandler(nullptr);
  WriteText(database, "cache");
  // Must exist before the trigger below, which does not return until the modal box is closed. With
  // the handler removed, the program opens a true QMessageBox, and the driver's function sends it
  // the Escape key.
  TModalDialogDriver<QMessageBox> user([](QMessageBox& box) {
    EXPECT_EQ(box.buttons().size(), 2);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&box, &escape);
  });
  Form->DeleteThumbsAction->trigger();
  EXPECT_TRUE(user.Shown());
  // The file was written anew after the Yes round had deleted it, so its presence here shows that
  // Escape kept it.
  EXPECT_TRUE(fs::exists(database));
  SetMessageBoxHandler(before);
  cache->SetSettings(saved);
}

TEST_F(MainFormTest, BranchViewStaysOnOnlyWhenItsWarningIsAnsweredOk) {
  TDontShowAgainDialogProperties* warnings = GetDontShowAgainDialogProperties();
  ASSERT_NE(warnings, nullptr);
  // Forgets remembered answers, without which a warning switched off earlier would not appear and
  // the runner would not be called.
  warnings->Clear();
  std::vector<std::vector<int>> buttons;
  TModalResult answer = mrCancel;
  // Takes the place of showing the box: it notes the modal result stored on each button, in the
  // box's order, and clicks the button that matches the wanted answer. The answer is captured by
  // reference, so it can change between the two rounds.
  SetDontShowAgainDialogRunner([&](QMessageBox& box) {
    buttons.emplace_back();
    for (QAbstractButton* button : box.buttons()) {
      buttons.back().push_back(button->property(ModalResultProperty).toInt());
      if (buttons.back().back() == answer) button->click();
    }
  });
  Form->RecursiveScanAction->setChecked(true);
  // setChecked alone does not emit triggered, so the command's handler is called by hand, in the
  // order a click has: first the check mark, then the command. After Cancel the handler has to
  // take the mark back itself.
  Form->RecursiveScanActionExecute();
  EXPECT_FALSE(Form->RecursiveScanAction->isChecked());
  EXPECT_FALSE(Form->GetBrowserApplication()->Settings()->Recursive);
  answer = mrOk;
  Form->RecursiveScanAction->setChecked(true);
  Form->RecursiveScanActionExecute();
  EXPECT_TRUE(Form->RecursiveScanAction->isChecked());
  EXPECT_TRUE(Form->GetBrowserApplication()->Settings()->Recursive);
  // Two boxes, each with OK before Cancel. That the second one appeared also shows that cancelling
  // does not count as having seen the warning.
  EXPECT_EQ(buttons, (std::vector<std::vector<int>>(2, {mrOk, mrCancel})));
  // The runner refers to locals of this test, so it has to go before they do.
  SetDontShowAgainDialogRunner({});
  warnings->Clear();
}

TEST_F(MainFormTest, StartFolderFromTheParameter) {
  const fs::path dotted = Root / "Urlaub.2005";
  fs::create_directories(dotted);
  const fs::path picture = Root / "pictures" / "a.jpg";
  WriteText(picture, "x");
  // Nothing creates this folder, yet it is returned unchanged: the last folder is not checked for
  // existence, only for being absolute, as the relative one at the end of the test shows.
  const std::string last = "/somewhere/last/";
  const struct {
    std::string Parameter;
    std::string Expected;
  } cases[] = {
      {dotted.string(), dotted.string() + "/"},                     // a folder with a dot is a folder
      {dotted.string() + "/", dotted.string() + "/"},
      {picture.string(), (Root / "pictures").string() + "/"},     // a file: its folder
      {(Root / "missing.jpg").string(), last},                      // a missing file: the last folder
      {(Root / "missing" / "folder").string(), last},               // a missing folder, even with its parent there
      {"", last},
      // Relative names are taken from the working folder (Root here) and
      // answered absolute and lexically normal.
      {"Urlaub.2005", dotted.string() + "/"},
      {"./pictures/../Urlaub.2005/", dotted.string() + "/"},
      {(Root / "pictures" / ".." / "Urlaub.2005").string(), dotted.string() + "/"},
      {"pictures/a.jpg", (Root / "pictures").string() + "/"},
      {"pictures/./../pictures/a.jpg", (Root / "pictures").string() + "/"},
      {".", Root.string() + "/"},
      {"missing", last},
  };
  {
    // Needed for the relative cases: with Root as working folder "./pictures/../Urlaub.2005/"
    // becomes Root/Urlaub.2005/. The scope ends before the calls below, which name nothing that
    // depends on it.
    const TScopedWorkingFolder working(Root);
    for (const auto& c : cases) EXPECT_EQ(TMainForm::ChooseStartFolder(c.Parameter, last), c.Expected) << c.Parameter;
  }
  EXPECT_EQ(TMainForm::ChooseStartFolder("", ""), "");
  // A relative last folder, stored by an earlier start, names no place.
  EXPECT_EQ(TMainForm::ChooseStartFolder("", "pictures/"), "");
  EXPECT_EQ(TMainForm::ChooseStartFolder((Root / "missing").string(), "pictures/"), "");
}

// With the longer path Root/pictures/sub/ in the box's list, a completer that fills in the rest
// while typing would turn "pictures" into the sub-folder on Return. The cases demand the folder
// exactly as typed, made absolute and ending in a slash.
TEST_F(MainFormTest, TheFolderBoxOpensTheFolderTyped) {
  const fs::path pictures = Root / "pictures";
  fs::create_directories(pictures / "sub");
  const TScopedWorkingFolder working(Root);
  TBrowserMainApplication* app = Form->GetBrowserApplication();
  // The box lists a sub-folder of the folders typed below.
  app->SetFolder((pictures / "sub").string() + "/", true);
  QComboBox* box = Form->GetRecentDirComboBox();
  ASSERT_NE(box->lineEdit(), nullptr);
  // Typing happens in a focused box: that is where a completer works.
  QFocusEvent focusIn(QEvent::FocusIn, Qt::OtherFocusReason);
  // The window is not shown and so cannot gain the real focus; the event is sent straight to the
  // line edit instead.
  QApplication::sendEvent(box->lineEdit(), &focusIn);
  const struct {
    std::string Typed;
    std::string Opened;
  } cases[] = {
      {pictures.string(), pictures.string() + "/"},
      {Root.string(), Root.string() + "/"},
      {(pictures / "sub").string(), (pictures / "sub").string() + "/"},
      {"pictures", pictures.string() + "/"},
      {"pictures/sub/..", pictures.string() + "/"},
  };
  for (const auto& c : cases) {
    box->lineEdit()->clear();
    // Typed key by key and not set as text, because completion reacts to typing.
    QTest::keyClicks(box->lineEdit(), QString::fromStdString(c.Typed));
    QTest::keyClick(box->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(app->GetLastFolder(), c.Opened) << c.Typed;
  }
  // Ends the scan of the last opened folder before the working folder is switched back and the
  // fixture removes Root.
  app->StopScan();
}

namespace {

// The rectangle as frame, normal and client geometry.
QByteArray Placement(const QRect& rect) { return StoredPlacement(rect, rect, 800); }

}  // namespace

TEST_F(MainFormTest, ADamagedPlacementLeavesTheWindowWhereItWas) {
  // The menu's width, and a strip of the views between header and status bar.
  const QSize minimum = Form->minimumSize();
  // The cases below are built from the minimum size, one pixel under it or a little over it, so
  // its origin is checked before anything relies on it.
  ASSERT_EQ(minimum.width(), Form->GetMenuWidth());
  ASSERT_GT(minimum.height(), TMainForm::HeaderHeight + TMainForm::MinimumViewHeight);
  const QRect elsewhere(60, 50, minimum.width() + 20, minimum.height() + 30);
  Form->setGeometry(elsewhere);
  const QByteArray other = Form->saveGeometry();
  const QRect start(30, 40, minimum.width() + 40, minimum.height() + 60);
  Form->setGeometry(start);
  const QByteArray good = Form->saveGeometry();
  // Ties the hand-made placements to Qt's own format: if saveGeometry wrote another length, the
  // crafted cases would be refused for their format and not for the damage they are meant to
  // carry.
  ASSERT_EQ(good.size(), Placement(start).size()) << "the layout the program reads";

  ASSERT_TRUE(Form->RestorePlacement(other));
  EXPECT_EQ(Form->geometry(), elsewhere);
  ASSERT_TRUE(Form->RestorePlacement(good));
  EXPECT_EQ(Form->geometry(), start);
  // The damaged ones below are whole but for their damage.
  ASSERT_TRUE(Form->RestorePlacement(Placement(elsewhere)));
  // Leaves the window at the start rectangle, the place where each refused placement must find and
  // leave it.
  ASSERT_TRUE(Form->RestorePlacement(good));

  const struct {
    const char* Name;
    QByteArray Stored;
  } cases[] = {
      {"empty", QByteArray()},
      {"cut in the header", good.left(6)},
      {"cut in the normal geometry", good.left(30)},
      {"cut after the normal geometry", good.left(40)},
      {"cut in the last rectangle", good.left(good.size() - 1)},
      {"not a placement", QByteArray(66, 'x')},
      {"turned round", Placement(QRect(QPoint(600, 500), QPoint(100, 100)))},
      {"1 x 1", Placement(QRect(0, 0, 1, 1))},
      {"narrower than the minimum", Placement(QRect(0, 0, minimum.width() - 1, minimum.height() + 10))},
      {"lower than the minimum", Placement(QRect(0, 0, minimum.width() + 10, minimum.height() - 1))},
      {"off every screen", Placement(QRect(40000, 30000, minimum.width() + 10, minimum.height() + 10))},
      {"left of every screen", Placement(QRect(-5000, 10, minimum.width() + 10, minimum.height() + 10))},
  };
  // The geometry is compared after each case, since a placement that is refused only after part of
  // it was applied would return false and still have moved the window. Each size case breaks one
  // dimension and keeps the other above its minimum, so neither check can hide behind the other.
  for (const auto& c : cases) {
    EXPECT_FALSE(Form->RestorePlacement(c.Stored)) << c.Name;
    EXPECT_EQ(Form->geometry(), start) << c.Name;
  }
}

// A restored window stays where it was stored as long as its frame (the
// stored frame round the stored client area) lies on the available area;
// otherwise it moves just far enough, its title bar first, and where the
// frame is larger than the area it shrinks to the area.
TEST_F(MainFormTest, ARestoredWindowMovesOnlyAsFarAsItsFrameLeavesTheScreen) {
  const QRect area(0, 0, 1600, 1000);
  const struct {
    const char* Name;
    QRect Frame, Client, Placed;
  } cases[] = {
      {"frame filling the area, title bar of 20", {0, 0, 1600, 1000}, {1, 20, 1598, 975}, {1, 20, 1598, 975}},
      {"frame filling the area, title bar of 16", {0, 0, 1600, 1000}, {1, 16, 1598, 979}, {1, 16, 1598, 979}},
      {"inside", {100, 100, 1002, 745}, {101, 120, 1000, 720}, {101, 120, 1000, 720}},
      {"title bar above the area", {0, -10, 1002, 745}, {1, 10, 1000, 720}, {1, 20, 1000, 720}},
      {"over the right and bottom edges", {700, 400, 1002, 745}, {701, 420, 1000, 720}, {599, 275, 1000, 720}},
      {"left of the area", {-300, 50, 1002, 745}, {-299, 70, 1000, 720}, {1, 70, 1000, 720}},
      {"taller than the area: the title bar stays, the height shrinks", {0, 0, 1002, 1205}, {1, 20, 1000, 1180},
       {1, 20, 1000, 975}},
      {"wider than the area", {200, 100, 1702, 745}, {201, 120, 1700, 720}, {1, 120, 1598, 720}},
      {"left large on a larger screen", {0, 0, 1902, 1171}, {1, 20, 1900, 1150}, {1, 20, 1598, 979}},
      {"no frame (no window manager)", {0, 0, 1000, 720}, {0, 0, 1000, 720}, {0, 0, 1000, 720}},
  };
  // PlaceOnScreen shifts the client area by as much as the frame has to move. For the right and
  // bottom edges the frame ends at 700 + 1002 = 1702 and 400 + 745 = 1145, which is 102 and 145
  // too far, so the client goes from 701, 420 to 599, 275. Where the frame is too large the excess
  // comes off the client's size: a frame 1205 high is 205 over, so 1180 becomes 975.
  for (const auto& c : cases) EXPECT_EQ(TMainForm::PlaceOnScreen(c.Frame, c.Client, area), c.Placed) << c.Name;
}

TEST_F(MainFormTest, MenuWidthFollowsTheScreenResolution) {
  // 352.5 at 72 pixels per inch: halves round to the even neighbour.
  const std::pair<double, int> cases[] = {{96, 470}, {120, 588}, {144, 705}, {72, 352}};
  // The width is 352.5 * dpi / 72. 96 gives exactly 470; 120 gives 587.5, which goes up to 588,
  // while 72 gives 352.5, which goes down to 352. Ordinary rounding of halves would make that 353.
  for (const auto& [dpi, width] : cases) EXPECT_EQ(TMainForm::ComputeMenuWidth(dpi), width) << dpi;
}

// Steps are made by hand, without an event loop, so the timer's own ticks do not interfere and the
// angles can be counted. One step is 5 degrees, so seven give 35. StopWorking does not stop the
// timer; it lets the turn run to the end, another (360 - 35) / 5 = 65 steps.
TEST_F(MainFormTest, SpinnerFinishesItsTurnAndStopsUpright) {
  QTimer& timer = Form->GetWorkingTimer();
  EXPECT_FALSE(timer.isActive());
  Form->StartWorking();
  EXPECT_TRUE(timer.isActive());
  for (int i = 0; i < 7; ++i) Form->SpinStep();
  EXPECT_EQ(Form->GetSpinAngle(), 35);
  Form->StopWorking();
  int steps = 0;
  // The bound of 1000 makes a spinner that does not come to rest a failed test and not an endless
  // loop.
  while (timer.isActive() && steps < 1000) {
    Form->SpinStep();
    ++steps;
  }
  EXPECT_FALSE(timer.isActive());
  EXPECT_EQ(Form->GetSpinAngle(), 0);
  EXPECT_EQ(steps, (360 - 35) / 5);

  // Started again it turns again; a stop at the upright position stops at once.
  Form->StartWorking();
  Form->StopWorking();
  // Already upright, so the first step after the stop ends the timer without turning: the angle
  // stays 0 and does not begin another round.
  Form->SpinStep();
  EXPECT_FALSE(timer.isActive());
  EXPECT_EQ(Form->GetSpinAngle(), 0);

  // Through the working indicator the busy window uses.
  IPtr<IWorkingIndicator> indicator = TryCreateInterface<IWorkingIndicator>();
  ASSERT_TRUE(indicator);
  // The indicator comes from the interface factory and drives the same window timer. This time the
  // timer's real ticks bring the spinner to rest while the test waits.
  indicator->StartWorking();
  EXPECT_TRUE(timer.isActive());
  indicator->StopWorking();
  EXPECT_TRUE(WaitFor([&] { return !timer.isActive(); }));
  EXPECT_EQ(Form->GetSpinAngle(), 0);
}

namespace {

// The plain sum of the three channels, from 0 to 765. It serves to compare two colours, not to
// measure perceived brightness.
int Lightness(TColor32 colour) { return RedComponent(colour) + GreenComponent(colour) + BlueComponent(colour); }

// White at alpha 170 of 255 over colour, per channel.
bool BandOver(TColor32 band, TColor32 colour) {
  // Blending white at 170 leaves 85 of 255 for the colour below: a channel of 60 becomes (43350 +
  // 5100) / 255 = 190. The tolerance of 3 allows for the rounding of the blend.
  const auto near = [](int channel, int under) { return std::abs(channel - (255 * 170 + under * 85) / 255) <= 3; };
  return near(RedComponent(band), RedComponent(colour)) && near(GreenComponent(band), GreenComponent(colour)) &&
         near(BlueComponent(band), BlueComponent(colour));
}

// Sends the event straight to the widget, which works for a window that is not shown and leaves
// the real pointer alone. A move carries no button, as in Qt's own events; other types carry the
// left one.
void SendMouse(QWidget* widget, QEvent::Type type, const QPoint& at) {
  const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
  QMouseEvent event(type, at, widget->mapToGlobal(at), button, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(widget, &event);
}

QPoint Centre(const TRect& rect) { return QPoint((rect.Left + rect.Right) / 2, (rect.Top + rect.Bottom) / 2); }

// The hidden window at that width, laid out and rendered once: the header's
// resize places its controls and the bars take their backgrounds.
void LayOut(TMainForm& form, int width) {
  // Qt holds back the resize events of a hidden widget until it is shown or rendered, so resizing
  // alone would leave the header at its old layout. The grab delivers them and paints once; the
  // picture itself is not needed.
  form.resize(width, 720);
  (void)form.grab();
}

}  // namespace

TEST_F(MainFormTest, HeaderPaintsItsPicturesTurnsAndAnswersTheMouse) {
  constexpr int width = 1400;
  TContainerPaintBox32* header = Form->GetHeaderBox();
  ASSERT_NE(header, nullptr);
  LayOut(*Form, width);
  ASSERT_EQ(header->width(), width);

  const THeaderPictures& pictures = Form->GetHeaderPictures();
  ASSERT_TRUE(pictures.BGRepeat && pictures.BGLeft && pictures.InfoIcon && pictures.UpdateIcon);
  // A reference to the window's own layout, so the update icon's rectangle, empty here, shows its
  // new values later in the test without being fetched again.
  const THeaderLayout& layout = Form->GetHeaderLayout();
  ASSERT_GT(layout.LogoWidth, 0);
  ASSERT_GT(layout.InfoRect.Width(), 0);
  EXPECT_EQ(layout.InfoRect.Right, width);
  EXPECT_EQ(layout.UpdateIconRect.Width(), 0);

  // The band behind the menu lies over the tile; beyond its fade the tile
  // shows as it is.
  const TBitmap32& buffer = *header->Buffer();
  const TBitmap32& tile = *Bitmap32Of(pictures.BGRepeat.get());
  const int y = TMainForm::HeaderHeight / 2;
  const int band = layout.LogoWidth + Form->GetMenuWidth() / 2;
  // Behind the menu's width and the columns in which the band fades out, plus a margin of ten. The
  // next check makes sure that this column still lies left of the information picture, so that the
  // bare tile is what is painted there.
  const int beyond = layout.LogoWidth + Form->GetMenuWidth() + kMenuBandFadeColumns + 10;
  ASSERT_LT(beyond, layout.InfoRect.Left);
  // The tile repeats from the header's left top corner, so the pixel expected at a position is
  // found by the remainder of its coordinates by the tile's size.
  const TColor32 tileAtBand = tile.Pixel(band % tile.Width(), y % tile.Height());
  EXPECT_TRUE(BandOver(buffer.Pixel(band, y), tileAtBand)) << std::hex << buffer.Pixel(band, y);
  EXPECT_EQ(buffer.Pixel(beyond, y), tile.Pixel(beyond % tile.Width(), y % tile.Height()));
  EXPECT_GT(Lightness(buffer.Pixel(band, y)), Lightness(buffer.Pixel(beyond, y)));

  // The bars show the part of the header they cover.
  for (QWidget* bar : {static_cast<QWidget*>(Form->GetMenuBar()), static_cast<QWidget*>(Form->GetToolBar())}) {
    const TBitmap32* background = ActionBarBackground(bar);
    ASSERT_NE(background, nullptr) << bar->objectName().toStdString();
    ASSERT_EQ(background->Width(), bar->width());
    // A point at 3, 3 in the bar lies at the bar's position plus 3 in the header. Equal colours
    // there mean the background was cut from the right place, which makes the bars look
    // transparent.
    EXPECT_EQ(background->Pixel(3, 3), buffer.Pixel(bar->x() + 3, bar->y() + 3)) << bar->objectName().toStdString();
  }

  // The information picture: a hand over it, the about dialog on a click.
  int abouts = 0;
  // Replaces the dialog by a counter, since a real modal dialog would block the test, and gives
  // back the former runner to be restored.
  const TAboutDialogRunner previous = SetAboutDialogRunner([&](Tfrm_GenericAbout&) { ++abouts; });
  SendMouse(header, QEvent::MouseMove, Centre(layout.InfoRect));
  // Qt sets this attribute while a widget has a cursor of its own. Testing it tells an unset
  // cursor apart from one set to the arrow, which the shape alone would not.
  EXPECT_TRUE(header->testAttribute(Qt::WA_SetCursor));
  EXPECT_EQ(header->cursor().shape(), Qt::PointingHandCursor);
  SendMouse(header, QEvent::MouseMove, QPoint(beyond, y));
  EXPECT_FALSE(header->testAttribute(Qt::WA_SetCursor));
  SendMouse(header, QEvent::MouseButtonRelease, QPoint(beyond, y));
  EXPECT_EQ(abouts, 0);
  SendMouse(header, QEvent::MouseButtonRelease, Centre(layout.InfoRect));
  EXPECT_EQ(abouts, 1);
  SetAboutDialogRunner(previous);

  // The spinner's ticks turn the painted picture; stopped, it is upright
  // again.
  const auto infoPixels = [&] {
    (void)header->grab();
    std::vector<TColor32> pixels;
    for (int py = layout.InfoRect.Top; py < layout.InfoRect.Bottom; ++py)
      for (int px = layout.InfoRect.Left; px < layout.InfoRect.Right; ++px)
        pixels.push_back(header->Buffer()->Pixel(px, py));
    return pixels;
  };
  // The lambda renders the header first, because the buffer holds the last painting and would
  // otherwise show an older angle. This sample is the reference for the turned and the stopped
  // picture.
  const std::vector<TColor32> upright = infoPixels();
  Form->StartWorking();
  for (int i = 0; i < 9; ++i) Form->SpinStep();
  // A step marks the buffer as outdated and does not paint. The next grab does that, so nine
  // steps, 45 degrees, cost one painting here.
  EXPECT_FALSE(header->BufferValid());
  EXPECT_NE(infoPixels(), upright);
  Form->StopWorking();
  // At most a full turn of 72 steps; from 45 degrees it takes 63. The pixels must then equal the
  // reference exactly, so no remainder of the turn may stay in the picture.
  for (int i = 0; i < 360 / 5 && Form->GetWorkingTimer().isActive(); ++i) Form->SpinStep();
  EXPECT_EQ(infoPixels(), upright);

  // The update icon: its hint over it, the download on a click.
  int downloads = 0;
  // Counts the clicks in place of opening the download.
  Form->OpenUpdateDownload = [&] { ++downloads; };
  Form->UpdateFound();
  (void)header->grab();
  ASSERT_GT(layout.UpdateIconRect.Width(), 0);
  EXPECT_EQ(layout.UpdateIconRect.Right, width - 2);
  EXPECT_EQ(layout.UpdateIconRect.Bottom, TMainForm::HeaderHeight - 12);
  SendMouse(header, QEvent::MouseMove, Centre(layout.UpdateIconRect));
  EXPECT_EQ(header->toolTip().toStdString(), SUpdateAvailableHint);
  SendMouse(header, QEvent::MouseButtonRelease, Centre(layout.UpdateIconRect));
  EXPECT_EQ(downloads, 1);
  // Still the one from before: the click on the update icon must not count as a click on the
  // information picture as well.
  EXPECT_EQ(abouts, 1);
}

// The checks use isHidden and not isVisible: in a window that is not shown, isVisible is false for
// every child, while isHidden tells whether the banner itself was hidden.
TEST_F(MainFormTest, BannerStaysOffWithoutRowsAndHidesInANarrowWindow) {
  TContainerPaintBox32* header = Form->GetHeaderBox();
  TAdvertisementFrame* banner = Form->GetAdvertisementFrame();
  ASSERT_NE(banner, nullptr);
  EXPECT_EQ(banner->parentWidget(), header);
  LayOut(*Form, 1400);
  ASSERT_EQ(header->width(), 1400);
  // No rows: off, and the information picture keeps its place right of the
  // folder box.
  EXPECT_FALSE(banner->isEnabled());
  EXPECT_TRUE(banner->isHidden());
  EXPECT_GT(Form->GetHeaderLayout().InfoRect.Width(), 0);

  // With rows it shows right of the folder box, and a narrow window hides
  // it at its next resize rather than letting it overlap the box.
  banner->setEnabled(true);
  Form->PlaceBanner();
  EXPECT_FALSE(banner->isHidden());
  const QComboBox* box = Form->GetRecentDirComboBox();
  // The banner keeps ten pixels from the folder box on its left and more than ten from the
  // header's right edge.
  EXPECT_GE(banner->x(), box->x() + box->width() + 10);
  EXPECT_LT(banner->x() + banner->width() + 10, header->width());
  // Between box and edge the banner needs its width and two gaps of ten, so 20 more than itself.
  // This width leaves 15, five too few, and so the banner has to go.
  LayOut(*Form, box->x() + box->width() + banner->width() + 15);
  EXPECT_TRUE(banner->isHidden());
}

// The folder watch hears every change of a folder's entries, a file written
// in place included, but not a file being read (the thumbnails read them).
TEST(FolderWatcher, NoticesEveryChangeOfTheEntriesButNoReading) {
  std::string pattern = (fs::temp_directory_path() / "bvwatchXXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const fs::path folder = pattern;
  const fs::path file = folder / "bild.jpg";
  WriteText(file, "first");
  fs::create_directories(folder / "sub");
  TFolderWatcher watcher;
  std::vector<std::string> noticed;
  watcher.OnChanged = [&](const QString& changed) { noticed.push_back(changed.toStdString()); };
  const std::string watched = folder.string();
  // The second folder does not exist. It must be dropped without keeping the first one from being
  // watched.
  watcher.SetFolders({QString::fromStdString(watched), QString::fromStdString(watched + "/fehlt")});
  // A folder that is not there is left out.
  EXPECT_EQ(watcher.Folders(), QStringList{QString::fromStdString(watched)});

  struct Case {
    const char* Name;
    std::function<void()> Change;
    bool Noticed;
  };
  // The cases build on each other and keep this order: "neu.jpg" is made, then renamed to
  // "alt.jpg", which is deleted later. Writing in the sub-folder goes unnoticed because only the
  // watched folder's own entries count, not what lies deeper.
  const Case cases[] = {
      {"written over in place", [&] { std::ofstream(file, std::ios::binary | std::ios::trunc) << "second"; }, true},
      {"appended to", [&] { std::ofstream(file, std::ios::binary | std::ios::app) << "more"; }, true},
      {"read", [&] { ReadFile(file); }, false},
      {"made", [&] { WriteText(folder / "neu.jpg", "x"); }, true},
      {"renamed", [&] { fs::rename(folder / "neu.jpg", folder / "alt.jpg"); }, true},
      {"given other rights", [&] { fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write); }, true},
      {"deleted", [&] { fs::remove(folder / "alt.jpg"); }, true},
      {"written inside a sub-folder", [&] { WriteText(folder / "sub" / "tief.jpg", "x"); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    noticed.clear();
    c.Change();
    // The system queues its notices before the call that caused them ends.
    watcher.ReadNotices();
    // A noticed change must report the folder exactly once, although a step such as truncating and
    // writing a file causes several notices from the system: one ReadNotices call merges them.
    EXPECT_EQ(noticed, c.Noticed ? std::vector<std::string>{watched} : std::vector<std::string>{});
  }

  // The watched folder itself going away is a change, after which nothing is
  // watched.
  noticed.clear();
  // Removes the files and the sub-folder before the folder itself. That too is reported as one
  // change, and the watcher then drops the folder from its list.
  fs::remove_all(folder);
  watcher.ReadNotices();
  EXPECT_EQ(noticed, std::vector<std::string>{watched});
  EXPECT_TRUE(watcher.Folders().isEmpty());
}

// The change notices go through a timer, so that a burst leads to one dispatch. The interval is
// shortened to 20 milliseconds to keep the test quick. All five notices arrive before the event
// loop runs again, so the timer cannot fire between them.
TEST_F(MainFormTest, ABurstOfChangeNoticesDispatchesOnce) {
  QTimer& timer = Form->GetUpdateTimer();
  timer.setInterval(20);
  int fired = 0;
  QObject::connect(&timer, &QTimer::timeout, [&fired] { ++fired; });
  for (int i = 0; i < 5; ++i) Form->SlideShowChangeNotice();
  EXPECT_TRUE(timer.isActive());
  // The timer becoming inactive by itself shows that it fires once for each round and is started
  // again only by a new notice.
  ASSERT_TRUE(WaitFor([&] { return !timer.isActive(); }));
  EXPECT_EQ(fired, 1);
  // A notice after the dispatch starts the next round.
  Form->SlideShowChangeNotice();
  ASSERT_TRUE(WaitFor([&] { return fired == 2; }));
}

// The override folders replace both the shipped and the user's layout folder, so the lists depend
// solely on files written here. "a.view" in the sub-folder "0" comes before "b.view" in the folder
// above it, and "notes.txt" is left out.
TEST_F(MainFormTest, LayoutMenusListTheLayoutFilesWithTheirTitles) {
  const fs::path standard = Root / "standard";
  const fs::path user = Root / "user";
  WriteText(standard / "b.view", "layout");
  WriteText(standard / "0" / "a.view", "layout");
  WriteText(standard / "notes.txt", "no layout");
  fs::create_directories(user);
  // Stays empty when there is no language access or it names no file. Then no title is written and
  // the entry falls back to the file's name, which is why the expected caption below has two
  // forms.
  std::string titleFile;
  if (IPtr<ILanguageAccess> access = GetLanguageAccess())
    access->GetLanguageFileName((standard / "b.view").string(), false, titleFile, false);
  if (!titleFile.empty()) WriteText(titleFile, "title=Bilder groß\r\n");
  Form->StandardViewsFolderOverride = standard.string() + "/";
  Form->UserViewsFolderOverride = user.string() + "/";

  Form->RebuildLayoutMenus();
  QStringList captions;
  for (QAction* action : Form->StandardViewsActions()) captions << action->text();
  EXPECT_EQ(captions, (QStringList{"a", titleFile.empty() ? "b" : "Bilder groß"}));
  EXPECT_TRUE(Form->UserViewsActions().isEmpty());
  EXPECT_FALSE(Form->EditUserViewsAction->isEnabled());
  // Placed in the view menu right after their anchors.
  const QList<QAction*> viewMenu = Form->ViewMenuAction->menu()->actions();
  // The menu's entries were copied into a list just before, so the later comparison of sizes still
  // has the state from before the second rebuild.
  const int anchor = viewMenu.indexOf(Form->FindAction("ViewsStandardViewsAnchor"));
  ASSERT_GE(anchor, 0);
  EXPECT_EQ(viewMenu.mid(anchor + 1, 2), Form->StandardViewsActions());

  // A user layout: the list fills, the old actions go, managing is possible.
  WriteText(user / "Mine.view", "layout");
  Form->RebuildLayoutMenus();
  ASSERT_EQ(Form->UserViewsActions().size(), 1);
  EXPECT_EQ(Form->UserViewsActions()[0]->text(), "Mine");
  EXPECT_TRUE(Form->EditUserViewsAction->isEnabled());
  // One more entry than before: the two shipped layouts were replaced and the user's one added.
  // Had the old actions stayed in the menu, the difference would be larger.
  EXPECT_EQ(Form->ViewMenuAction->menu()->actions().size(), viewMenu.size() + 1);
}

// The layout is built and saved anew and must match the shipped file byte for byte. A change to
// how views or docking are stored therefore shows up here, and the shipped file has to be remade
// together with it.
TEST_F(MainFormTest, TheShippedLayoutIsTheFolderTreeLeftOfTheCatalog) {
  // Made the way the window would save it: the catalog over the manager's
  // whole area, then the folder tree docked on its left.
  const fs::path written = Root / "Standard.view";
  {
    QWidget owner;
    owner.resize(800, 600);
    auto* manager = new TViewManager(&owner);
    manager->setGeometry(0, 0, 800, 600);
    auto* view = NewObject<TBrowserCatalogView>(manager);
    view->setObjectName("BrowserCatalogView1");
    manager->Views().Add(view);
    view->show();
    // The docking order decides the layout: the catalog first fills the empty manager, then the
    // tree is docked against the catalog and takes its left part.
    ASSERT_TRUE(view->ManualDock(manager, nullptr, alClient));
    auto* tree = NewObject<TExplorerView>(manager);
    tree->setObjectName("ExplorerView1");
    manager->Views().Add(tree);
    tree->show();
    ASSERT_TRUE(tree->ManualDock(manager, view, alLeft));
    ASSERT_TRUE(manager->SaveToFile(written.string()));
    // Removes the views while the manager still exists; the manager itself is a child of the owner
    // and goes with it at the end of the scope.
    manager->ClearViews();
  }
  const fs::path shipped = SourceDir() / "data/Presets/Views/0/Standard.view";
  // When writing, the fresh file is copied first and the comparison below then passes, so the test
  // shows differences only without the variable.
  if (std::getenv("BRISVUE_WRITE_LAYOUTS")) {
    fs::create_directories(shipped.parent_path());
    fs::copy_file(written, shipped, fs::copy_options::overwrite_existing);
  }
  EXPECT_EQ(ReadFile(written), ReadFile(shipped)) << "remake it with BRISVUE_WRITE_LAYOUTS=1";

  // Loading it into the window gives both, the tree on the left; the folder
  // watch switch reaches the tree.
  Form->LoadLayout(shipped.string());
  TView* catalog = Form->GetViewManager()->FindView("TBrowserCatalogView");
  TView* tree = Form->GetViewManager()->FindView("TExplorerView");
  ASSERT_NE(catalog, nullptr);
  ASSERT_NE(tree, nullptr);
  EXPECT_LT(tree->GetBounds().Left, catalog->GetBounds().Left);
  // The static cast is justified by the lookup: the view was found under this class name and
  // checked for null.
  auto* explorer = static_cast<TExplorerView*>(tree);
  // The browser tells the views of its manager about a new folder.
  Form->GetBrowserApplication()->SetFolder((Root / "HOME").string(), false);
  EXPECT_EQ(explorer->FocusedFolder(), (Root / "HOME").string());
  EXPECT_TRUE(explorer->GetChangeNotifier());
  Form->FolderWatchAction->setChecked(false);
  // As with the branch view, setChecked does not run the command, so it is called here. It has to
  // reach both places: the tree gives up its change notifier, and the setting is stored as off.
  Form->FolderWatchActionExecute();
  EXPECT_FALSE(explorer->GetChangeNotifier());
  EXPECT_FALSE(GetBrowserMainApplicationProperties()->FolderWatch);
}

// The shortcut text follows the caption after a tab, which Qt menus show right-aligned, and tool
// tips carry it in brackets. The key names come from the interface's language and not from Qt,
// hence "Strg" in German. An action without a shortcut, such as CloseAction, has no tab.
TEST_F(MainFormTest, MenusShowShortcutTextsInTheInterfacesLanguage) {
  EXPECT_EQ(Form->ActionSelectAll->text(), "Alle Markieren\tStrg+A");
  EXPECT_EQ(Form->GetObjectsPopupMenu()->actions().first(), Form->ActionSelectAll);
  EXPECT_EQ(Form->BackAction->text(), "Zurück\tAlt+Links");
  EXPECT_EQ(Form->PlayAction->toolTip(), "Abspielen (F9)");
  EXPECT_EQ(Form->CloseAction->text(), "&Beenden");
  {
    viewstest::TScopedLanguageFolder folder;
    folder.WriteLanguageFile("Brisvue.ENU.lng", "[TranslateableShortcuts]\nSmkcCtrl=Ctrl+\nSmkcLeft=Left\n");
    // The switch reaches existing actions without the test asking for an update. The language file
    // translates just two key names, so the captions stay German and only the part after the tab
    // changes.
    GetLocalizer().SwitchLanguage(1033);
    EXPECT_EQ(Form->ActionSelectAll->text(), "Alle Markieren\tCtrl+A");
    EXPECT_EQ(Form->BackAction->text(), "Zurück\tAlt+Left");
  }
  // Back in German when the folder's scope switched back.
  EXPECT_EQ(Form->ActionSelectAll->text(), "Alle Markieren\tStrg+A");
}

TEST_F(MainFormTest, MenuItemPluginsAndLibraryItemsGetActionsAtTheirAnchors) {
  PluginRegistry->RegisterPlugin(ClassOf<TFirstMainFormMenuItemPlugin>());
  PluginRegistry->RegisterPlugin(ClassOf<TSecondMainFormMenuItemPlugin>());
  IPtr<TMainFormFakeMenuItem> item = MakeRef<TMainFormFakeMenuItem>();
  IPtr<IPluginInterfaceFactory> plugins = GetPluginFactory();
  ASSERT_TRUE(plugins);
  // Registered under this module's handle, so that UnregisterModule can take it out again below.
  plugins->RegisterSingleton(IIDOf<IMenuItem>(), static_cast<IMenuItem*>(item.get()), HInstance());
  mainFormPluginEvents.clear();

  Form->CreateMenuItemPluginActions();
  // Run after the actions exist, as it is what adds the shortcut text to the new plug-in captions.
  Form->ApplyShortCutTexts();
  // The registries outlast this test, so the entries are taken out before the first check that
  // could end it early. The actions already made are kept and still run their commands.
  PluginRegistry->UnregisterPlugin(ClassOf<TFirstMainFormMenuItemPlugin>());
  PluginRegistry->UnregisterPlugin(ClassOf<TSecondMainFormMenuItemPlugin>());
  plugins->UnregisterModule(HInstance());

  // The first registered stands topmost after the anchor.
  const QStringList help = Names(Form->HelpMenuAction->menu()->actions());
  const qsizetype at = help.indexOf("HelpUpdateAnchor");
  ASSERT_GE(at, 0);
  EXPECT_EQ(help.mid(at + 1, 2), (QStringList{"TFirstMainFormMenuItemPlugin", "TSecondMainFormMenuItemPlugin"}));
  ASSERT_EQ(Form->PluginActions().size(), 2);
  // The action is named after the plug-in's class, which gives the test a way to find it among the
  // window's children.
  QAction* first = Form->findChild<QAction*>("TFirstMainFormMenuItemPlugin");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->text(), "Erster\tUmsch+Strg+U");
  EXPECT_EQ(first->statusTip(), "Der erste Befehl");
  EXPECT_EQ(first->property("Category").toString(), "Plugins");
  EXPECT_TRUE(first->icon().isNull());

  // The library's item under "Plugins".
  ASSERT_EQ(Form->ExternalPluginActions().size(), 1);
  QAction* library = Form->ExternalPluginActions().first();
  EXPECT_EQ(library->text(), "Bibliotheksbefehl");
  EXPECT_TRUE(Form->WizardsMenuAction->menu()->actions().contains(library));

  // The command runs with the thumbnail threads stopped; they start again,
  // also when it raises.
  Form->GetBrowserApplication()->StartThumbnailThreads();
  ASSERT_TRUE(Form->GetBrowserApplication()->ThumbnailThreadsRunning());
  // Called directly, the command returns once the plug-in is done, so the threads must be running
  // again here. The recorded event proves that they were stopped in between.
  Form->RunMenuItemPlugin(first);
  EXPECT_TRUE(Form->GetBrowserApplication()->ThumbnailThreadsRunning());
  QAction* second = Form->findChild<QAction*>("TSecondMainFormMenuItemPlugin");
  ASSERT_NE(second, nullptr);
  // This path passes the exception on to the caller, yet the threads must have been started again
  // on the way out. The menu path further down catches it and shows its text instead.
  EXPECT_THROW(Form->RunMenuItemPlugin(second), Exception);
  EXPECT_TRUE(Form->GetBrowserApplication()->ThumbnailThreadsRunning());
  EXPECT_EQ(mainFormPluginEvents, (std::vector<std::string>{"first, threads off", "second raises"}));
  // Triggered from the menu, the error is shown, not raised.
  std::vector<std::string> shown;
  TMessageBoxHandler saved = SetMessageBoxHandler([&](const std::string& text, TMsgDlgType, TMsgDlgButtons) {
    shown.push_back(text);
    return mrOk;
  });
  second->trigger();
  SetMessageBoxHandler(saved);
  EXPECT_EQ(shown, (std::vector<std::string>{"kaputt"}));
  Form->GetBrowserApplication()->StopThumbnailThreads();
}

// Activation is called by hand because the hidden window receives none. The question must name the
// broken file, and Yes must open the options at the page for external plug-ins.
TEST_F(MainFormTest, YesToTheFailedPluginsQuestionOpensThePluginPage) {
  ASSERT_NE(ExternalPluginManager, nullptr);
  const fs::path broken = Root / "Kaputt.Plg";
  WriteText(broken, "kein ELF");
  // The text file cannot be loaded as a library, so adding it fails. The manager still keeps an
  // entry for it, and that entry, the last in the list, is what the question is about; its index
  // is remembered for removal.
  ASSERT_FALSE(ExternalPluginManager->AddPluginFile(broken.string(), true));
  const int added = ExternalPluginManager->Packages->GetCount() - 1;
  std::vector<const TClass*> pages;
  const auto savedHook = BrowserCommandHooks().ShowProgramOptionsDialog;
  // Records the requested page in place of opening the modal options dialog.
  BrowserCommandHooks().ShowProgramOptionsDialog = [&](const TClass* page) {
    pages.push_back(page);
    return false;
  };
  std::vector<std::string> asked;
  TMessageBoxHandler saved = SetMessageBoxHandler([&](const std::string& text, TMsgDlgType, TMsgDlgButtons) {
    asked.push_back(text);
    return mrYes;
  });
  Form->ApplicationActivated();
  SetMessageBoxHandler(saved);
  BrowserCommandHooks().ShowProgramOptionsDialog = savedHook;
  // The manager is shared, so the broken entry is removed before the ASSERT, which could leave the
  // test early and hand the entry on to later tests.
  ExternalPluginManager->Packages->Delete(added);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_NE(asked[0].find(broken.string()), std::string::npos);
  EXPECT_EQ(pages, (std::vector<const TClass*>{ClassOf<TExternalPluginPropertiesEditorFrame>()}));
}
