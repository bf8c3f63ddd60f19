#pragma once
// The program's main window: a header with the main menu, the object tool
// bar and the recent-folder box; the dockable view manager filling the rest;
// and a status bar with the hint, the number of files and their total size.
// It makes the browser application, links it to the main-application facade,
// turns its actions into calls of the application, keeps the window's state
// in the user's hive, watches the current folder and turns the header's
// busy spinner while background work runs.
//
// Main thread only.

#include "browser/application/BrowserMainApplication.h"
#include "browser/mainwindow/MainHeader.h"
#include "framework/ChangeNotifierInt.h"
#include "framework/StringTools.h"
#include "framework/vcl/Interface.h"

#include <QByteArray>
#include <QKeySequence>
#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <vector>

class TVETDirectoryBox;
class QAction;
class QActionGroup;
class QComboBox;
class QLabel;
class QMenu;
class QMenuBar;
class QToolBar;
class TActionBandPluginManager;
class TActionToolBar;
class TAdvertisementFrame;
class TContainerPaintBox32;
class TFolderWatcher;
class TMainFormHeader;
class TSubImageList;
class TView;
class TViewManager;

class TMainForm : public QMainWindow {
public:
  // The header's height.
  static constexpr int HeaderHeight = 73;
  // Widths of the status bar's panels: hint, file count, total size.
  static constexpr int StatusPanelWidths[3] = {310, 200, 50};
  // The window is never made lower than the header, this much of the views
  // and the status bar, nor narrower than the menu.
  static constexpr int MinimumViewHeight = 100;

  // Builds the window and runs FormCreate; registers the window's spinner
  // as the program's working indicator.
  explicit TMainForm(QWidget* parent = nullptr);
  ~TMainForm() override;

  // --- start and end ---
  // The first activation: placement, plug-in actions and layouts, the
  // stored state and the start folder. Runs once; later calls do nothing.
  void FirstActivation();
  // What every activation afterwards does: the view ticks follow the views,
  // the repository views take their thumbnail size.
  void LaterActivation();
  // Every folder-tree view watches its folders, or stops.
  void SetExplorerChangeNotifiers(bool on);
  // The application became active again (not a box of ours closing): the
  // question about plug-ins that failed to load.
  void ApplicationActivated();
  void LoadState();
  void SaveState();
  // Applies a placement saveGeometry stored through the fitting rule of
  // every stored window (framework/ui/WindowPlacement.h), maximised when it
  // was, unless it does not read back whole, would leave the window smaller
  // than its minimum or could not have been on any screen; the window then
  // keeps its placement. Answers whether it was applied.
  bool RestorePlacement(const QByteArray& stored);
  // Where a window whose client area and frame were stored comes back: at
  // the stored client area, cut to the available area where its frame would
  // be larger, and moved only as far as its frame would leave that area, top
  // and left edge first.
  static QRect PlaceOnScreen(const QRect& frame, const QRect& client, const QRect& available);

  // The start folder from the first parameter: an existing folder is taken
  // as it is, a file gives its folder when it exists; otherwise the last
  // folder, or none ("") when that is relative. A relative parameter is
  // taken from the working folder; the answer is absolute and lexically
  // normal, with a trailing "/".
  static std::string ChooseStartFolder(const std::string& parameter, const std::string& lastFolder);

  // --- status and navigation ---
  void SetStatus(std::int32_t fileCount, std::int64_t totalSize);
  void UpdateNavigation();
  void SetComboDropDownWidth();
  void RemoveSelectedObjects();
  // The texts SetStatus shows, with the locale's separators or the given ones.
  static std::string FileCountText(std::int32_t fileCount);
  static std::string TotalSizeText(std::int64_t totalSize);
  static std::string FileCountText(std::int32_t fileCount, const TNumberSeparators& separators);
  static std::string TotalSizeText(std::int64_t totalSize, const TNumberSeparators& separators);

  // --- commands ---
  // Plays the catalog's pictures full screen in the browser's player, from
  // the focused picture or from the start; returns when the player closed.
  void Play(bool fromFocused);
  bool IsPlaying() const { return FPlaying; }
  void SortBy(int mode);
  // Branch view switched from the action: the warning first, then rescans.
  void RecursiveScanActionExecute();
  void ShowFoldersActionExecute();
  void RefreshActionExecute();
  void FolderWatchActionExecute();
  void DeleteThumbsActionExecute();
  void BackActionExecute();
  void ForwardActionExecute();
  // The folder box's entry becomes the current folder.
  void RecentDirSelected();
  // Copies (move false) or moves the selected objects' files into folder;
  // an empty folder asks for one.
  void CopyOrMoveSelection(bool move, const std::string& folder = std::string());

  // Every slideshow change notice: the change timer runs (restarted by no
  // later notice); when it fires the changes are dispatched once.
  void SlideShowChangeNotice();
  // Whether the folder watch reacts to changes now.
  bool IsFolderWatchActive() const { return FFolderWatchActive; }

  // --- header and spinner ---
  // MenuWidth at a resolution (rounded to whole pixels per inch first).
  static int ComputeMenuWidth(double dpi);
  void StartWorking();
  void StopWorking();
  // One tick of the spinner's timer: the next angle, the header repainted.
  void SpinStep();
  // The update service's notice: the header shows the update icon.
  void UpdateFound();
  // Paints the header into the header box's buffer and remembers where the
  // information picture and the update icon went.
  virtual void PaintHeader(TBitmap32& buffer);
  // The banner at the header's right (at every resize and the first
  // activation).
  virtual void PlaceBanner();
  // The menu bar, the tool bar and the folder box in the header.
  void PlaceHeaderControls();
  // The header box's painted picture shows the current state again.
  void RepaintHeader();
  // The bars take their backgrounds from the painted header again (after
  // the header's size changed).
  void TakeHeaderBackgrounds();
  // A mouse release or move over the header (header coordinates).
  void HeaderMouseUp(const QPoint& point);
  void HeaderMouseMove(const QPoint& point);
  // Opens the update's download while updates are available; the update
  // service's opener, nil while there is no such service.
  void UpdateIconClick();
  std::function<void()> OpenUpdateDownload;

  // --- layouts and views ---
  void RebuildLayoutMenus();
  void LoadLayout(const std::string& fileName);
  // A layout the user chose (from the layout menus or "Ansicht laden ..."):
  // one that does not load is reported, and the views stay as they are.
  // Answers whether it was loaded.
  bool LoadChosenLayout(const std::string& fileName);
  void UpdateViewActionChecks();
  // The view of a view action: closes it when it exists, else shows it.
  void ViewActionExecute(QAction* action);
  void ViewManagerNeedView(const std::string& className, const std::string& componentName, TView*& view);
  void SaveViewActionExecute();
  void SaveViewAsActionExecute();
  void LoadViewActionExecute();
  void EditUserViewsActionExecute();
  void FixedGUIActionExecute();
  // "Ausgabe-Assistent": the output wizard on the current slideshow.
  void OutputWizardActionExecute();

  // --- plug-in commands and shortcut texts ---
  // One action per registered menu-item plug-in class, the last registered
  // first, each placed at its class's anchor; then the plug-in libraries'
  // menu items under "Plugins".
  void CreateMenuItemPluginActions();
  // Runs the menu-item plug-in class of the action with the thumbnail
  // threads stopped; they start again also when the command raises.
  void RunMenuItemPlugin(QAction* action);
  // Every action shows its shortcut in the current language.
  void ApplyShortCutTexts();
  const QList<QAction*>& PluginActions() const { return PluginActionList; }
  const QList<QAction*>& ExternalPluginActions() const { return ExternalPluginActionList; }

  // --- after every command ---
  // The window's own command runs CommandDone after it: called where the
  // window makes the action (menus, tool bar, context menu, plug-in
  // entries), after the command itself is connected. A docked or floating
  // view's own actions are not followed: they act within the view.
  void FollowCommand(QAction* action);
  // After a command (its dialogs answered, accepted or not): the window is
  // active again, the catalog has the keys, and while it holds objects one
  // is selected (the focused one, else the first).
  void CommandDone();
  // The catalog takes the keys and, while it holds objects, has one selected;
  // after a command that a key pressed in a docked view ran, that view's
  // widget takes them back instead.
  void TakeTheKeys();
  // Keys pressed in the other views (docked or floating) are theirs: the
  // window's shortcuts do not act from there, but for the window's own
  // commands from a docked view (IsWindowCommand).
  void InstallViewKeys();
  // The window's action (not a view's) that the key is the shortcut of; nil
  // for none.
  QAction* CommandOfKey(const QKeySequence& key) const;
  // Play, refresh, back, forward and help: they act on the window, not on
  // the catalog's selection or its files.
  bool IsWindowCommand(const QAction* action) const;
  // Runs the command whose key was pressed while keys (a docked view's
  // widget) had them; they come back there after it.
  void RunCommandFromViewKey(QAction* command, QWidget* keys);
  // For a moment after a command, until the user presses a key or a mouse
  // button: should the active window become none, this one is activated
  // again.
  void WatchComeback();
  // The catalog the keys go to: the active tree view of this window, else
  // the catalog view; nil when there is none.
  QWidget* CatalogWidget() const;
  // A folder-watch notice waits for its rescan.
  bool IsFolderRescanDue() const { return FolderWatchTimer.isActive(); }

  // The actions by object name ("PlayAction", "FirstAnchor", ...); nil for
  // an unknown name.
  QAction* FindAction(const QString& name) const;

  TBrowserMainApplication* GetBrowserApplication() const { return BrowserApplication.get(); }
  TViewManager* GetViewManager() const { return ViewManager; }
  QMenuBar* GetMenuBar() const { return ActionMainMenuBar; }
  QToolBar* GetToolBar() const;
  TContainerPaintBox32* GetHeaderBox() const;
  TAdvertisementFrame* GetAdvertisementFrame() const { return AdvertisementFrame; }
  const THeaderLayout& GetHeaderLayout() const { return HeaderLayout; }
  const THeaderPictures& GetHeaderPictures() const { return HeaderPictures; }
  QComboBox* GetRecentDirComboBox() const { return RecentDirComboBox; }
  QMenu* GetObjectsPopupMenu() const { return ObjectsPopupMenu; }
  QLabel* StatusPanel(int index) const { return FStatusPanels[index]; }
  TActionBandPluginManager* GetActionBandPluginManager() const { return ActionBandPluginManager; }
  const QList<QAction*>& StandardViewsActions() const { return StandardViewsActionList; }
  const QList<QAction*>& UserViewsActions() const { return UserViewsActionList; }
  const QList<QAction*>& ViewActions() const { return ViewActionList; }
  QTimer& GetUpdateTimer() { return UpdateTimer; }
  QTimer& GetWorkingTimer() { return WorkingTimer; }
  int GetSpinAngle() const { return SpinAngle; }
  int GetMenuWidth() const { return MenuWidth; }
  bool IsUpdateAvailable() const { return UpdateAvailable; }
  bool IsFormCreated() const { return FormCreated; }
  // The folder the watch looks at ("" when none).
  std::string WatchedFolder() const { return FWatchedFolder; }

  // The layout folders RebuildLayoutMenus reads; the program's and the
  // user's presets when empty.
  std::string StandardViewsFolderOverride;
  std::string UserViewsFolderOverride;
  // Replaces the layout file dialogs (tests); answers the chosen file or "".
  std::function<std::string(bool save)> LayoutFileDialogHook;
  // The banner's rows (resource name TAB address TAB hint), handed to the
  // banner at the first activation; none ship with the program.
  std::vector<std::string> BannerEntries;
  // Runs in place of the folder chooser of copy and move (tests): gets the
  // box preset by the folder manager, sets its Directory and answers whether
  // a folder was chosen.
  std::function<bool(TVETDirectoryBox& box)> FolderChooserHook;

protected:
  bool event(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

private:
  void FormCreate();
  // The preview view's settings as the browser uses them: the focused
  // picture alone.
  void NarrowPreviewToTheFocusedPicture();
  void FormClose();
  void FormDestroy();
  void CreateActions();
  void CreateMenus();
  void CreateToolBar();
  void CreatePopupMenu();
  void CreateHeader();
  void CreateStatusBar();
  void ConnectApplicationHooks();
  QAction* MakeAction(const char* name);
  void SetFolderWatchActive(bool active);
  void SetFolderWatchFolder(const std::string& folder, bool withSubFolders);
  void FolderChanged(const QString& path);
  void FillRecentFolderBox(TStringList* folders, const std::string& current);
  std::string LayoutFileDialog(bool save);
  std::string StandardViewsFolder() const;
  std::string UserViewsFolder() const;
  void AddLayoutActions(const std::string& folder, QList<QAction*>& list);
  void SetActionsEnabled();
  std::string CurrentFolder() const;
  // The smallest size a restored placement may give the window.
  QSize MinimumPlacementSize() const;
  // The help file through the desktop (xdg-open) when it exists, else
  // "Keine Hilfe verfügbar".
  void ShowHelp(std::int32_t helpContext, const std::string& keyword, const std::string& helpFile);
  // helpFile with the program folder in front when it names no folder; an
  // empty one: the program's help file.
  static std::string HelpFileName(const std::string& helpFile);
  void AcquireSharedSoundSystem();
  void LanguageChanged(IInterface* sender, std::intptr_t code, std::intptr_t userValue);

  // Set until the first activation.
  bool FormCreated = true;
  // The first activation counted one use of the shared sound system;
  // FormDestroy gives it back.
  bool SoundSystemAcquired = false;
  IPtr<TBrowserMainApplication> BrowserApplication;
  std::unique_ptr<TSubImageList> SubImageList;
  int SpinAngle = 0;
  int LogoWidth = 0;
  int InfoWidth = 0;
  int MenuWidth = 0;
  bool UpdateAvailable = false;
  bool StopSpinning = false;
  // The header's pictures (loaded once) and where the last paint put the
  // information picture and the update icon.
  THeaderPictures HeaderPictures;
  THeaderLayout HeaderLayout;

  QWidget* Panel1 = nullptr;
  TMainFormHeader* PaintBox32 = nullptr;
  TAdvertisementFrame* AdvertisementFrame = nullptr;
  QMenuBar* ActionMainMenuBar = nullptr;
  TActionToolBar* ActionToolBar = nullptr;
  QComboBox* RecentDirComboBox = nullptr;
  TViewManager* ViewManager = nullptr;
  QLabel* FStatusPanels[3] = {};
  TActionBandPluginManager* ActionBandPluginManager = nullptr;
  QMenu* ObjectsPopupMenu = nullptr;
  QActionGroup* SortGroup = nullptr;

  QList<QAction*> ActionList;  // every named action and anchor
  QList<QAction*> ViewActionList, StandardViewsActionList, UserViewsActionList, PluginActionList,
      ExternalPluginActionList;

  QTimer UpdateTimer;
  QTimer HelpTimer;
  QTimer WorkingTimer;
  // Folder-watch notices within this time give one rescan.
  QTimer FolderWatchTimer;
  TFolderWatcher* FolderWatch = nullptr;
  bool FFolderWatchActive = true;
  std::string FWatchedFolder;
  // Per watched folder: its entries (name, size, time) without the
  // program's own cache files, so that writing those is no change.
  std::map<QString, std::set<std::string>> FWatchSnapshots;
  bool FClosing = false;
  // Until then (a moment after a command, ended early by the user's next
  // press), the first change of the active window decides: to none (a
  // closed window's focus went nowhere, as X does without a window manager)
  // brings this window back.
  std::chrono::steady_clock::time_point FComebackUntil{};
  bool FComebackWatched = false;
  // The widget whose key runs the command now (RunCommandFromViewKey), and
  // where the keys go after the last command (nil: the catalog).
  QPointer<QWidget> FKeysOfCommand;
  QPointer<QWidget> FKeysHome;
  bool FPlaying = false;
  // The interface-factory entry that answers IWorkingIndicator for us.
  IPtr<IInterface> FWorkingIndicator;
  // The localizer's notifier we follow for the shortcut texts.
  IPtr<IChangeNotifier> FLanguageNotifier;

public:
  // The actions of the window, named as the form names them.
  QAction *PlayAction{}, *PlayAtAction{}, *Action1{}, *Action2{}, *Action3{}, *Action4{}, *Action5{},
      *DeleteFileAction{}, *CopyToAction{}, *CutToAction{}, *ActionSelectAll{}, *RecursiveScanAction{},
      *ShowFoldersAction{}, *BackAction{}, *ForwardAction{}, *Action8{}, *RefreshAction{}, *FolderWatchAction{},
      *ProgrammOptionenAction{}, *DeleteThumbsAction{}, *SaveViewAction{}, *SaveViewAsAction{}, *LoadViewAction{},
      *EditUserViewsAction{}, *FixedGUIAction{}, *Action7{}, *DummyWizardAction{}, *HelpContentAction{},
      *Action6{}, *CloseAction{}, *FileMenuAction{}, *OptionsAction{}, *ViewMenuAction{}, *ControlsMenuAction{},
      *SortMenuAction{}, *HelpMenuAction{}, *WizardsMenuAction{};
  QAction* SortActions[8] = {};
};

// The window the program runs, nil when none is open.
TMainForm* MainForm();
// Makes and shows the main window (the program's CreateMainWindowHook);
// answers true. The window frees itself when it is closed.
bool CreateMainWindow();
// Points the program's main-window hook at CreateMainWindow.
void InstallMainWindowHook();
// What a termination signal does, in the main thread's event loop: the
// other windows close as if cancelled and the main window as "Beenden"
// closes it (saving its state; settings that cannot be kept are said on the
// error output), and the program quits, also when its window had closed
// already. Before the main window exists the signal takes its default action.
void QuitOnTerminationSignal(int signal);
