#include "browser/mainwindow/MainUnit.h"
#include "playback/designer/SlideShowPreviewWindowView.h"
#include "views/preview/SlideShowPreviewWindowProperties.h"

#include "browser/application/BrisvueMainApplication.h"
#include "browser/application/MainApplicationLink.h"
#include "browser/catalog/BrowserCatalogViewUnit.h"
#include "browser/catalog/VirtualTreeData.h"
#include "browser/mainwindow/ActionBandPluginManager.h"
#include "browser/mainwindow/ActionManagerTools.h"
#include "browser/mainwindow/BrowserXPStyleActnCtrls.h"
#include "browser/mainwindow/ShellFileOperations.h"
#include "browser/scan/FolderWatcher.h"
#include "browser/scan/ThumbnailCacheManager.h"
#include "browser/services/MRUManagerImp.h"
#include "browser/startup/AppStart.h"
#include "browser/startup/FolderVerb.h"
#include "browser/startup/ParameterParser.h"
#include "browser/startup/TerminationSignals.h"
#include "browser/startup/VtDebug.h"
#include "browser/widgets/NotifyHintImp.h"
#include "browser/widgets/SubImageList.h"
#include "framework/ApplicationInfoInt.h"
#include "framework/ExternalPluginManager.h"
#include "framework/FilenameTools.h"
#include "framework/FolderManagerInt.h"
#include "framework/GlobalPaths.h"
#include "framework/InterfaceFactoryTools.h"
#include "framework/InterfaceImp.h"
#include "framework/Localizer.h"
#include "framework/ProgramPropertiesUnit.h"
#include "framework/StringTools.h"
#include "framework/WorkingIndicatorInt.h"
#include "framework/XdgOpen.h"
#include "framework/ui/ClipboardFormatRegistration.h"
#include "framework/ui/MessageBoxes.h"
#include "framework/ui/SettingsNotSavedNotice.h"
#include "framework/ui/WindowPlacement.h"
#include "framework/vcl/StringList.h"
#include "platform/Registry.h"
#include "slideshow/FileKinds.h"
#include "slideshow/SoundSystem.h"
#include "views/docking/FloatingViewForm.h"
#include "views/docking/ViewManager.h"
#include "views/docking/ViewNameUnit.h"
#include "views/info/RepositoryViewUnit.h"
#include "views/settings/MainPropertiesUnit.h"
#include "views/settings/RecentDirProperties.h"
#include "views/settings/SoundSystemProperties.h"
#include "views/update/AdvertisementFrameUnit.h"
#include "views/update/ExternalPluginPropertiesEditorFrameUnit.h"
#include "views/update/SetRegistrationUpdate.h"
#include "views/widgets/ActionFix.h"
#include "views/wizards/CDWizardUnit.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDataStream>
#include <QDialog>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStatusBar>
#include <QToolBar>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

namespace {

constexpr TResourceString SFileCount{"MainUnit.SFileCount", "Anzahl der Dateien:"};
constexpr TResourceString SNoHelp{"MainUnit.SNoHelp", "Keine Hilfe verfügbar"};
constexpr TResourceString STotalSize{"MainUnit.STotalSize", "Gesamtgröße: "};
constexpr TResourceString SBack{"MainUnit.SBack", "Zurück"};
constexpr TResourceString SForward{"MainUnit.SForward", "Vorwärts"};
constexpr TResourceString STo{"MainUnit.STo", " zu "};
constexpr TResourceString SFolderMissing{"MainUnit.SFolderMissing", "Das Verzeichnis \"%s\" ist nicht vorhanden."};
constexpr TResourceString SFailedPlugins{
    "MainUnit.SFailedPlugins",
    "Möchten Sie die Plugin-Verwaltung öffnen?\n\nFolgende Plugins konnten nicht geladen werden:\n\n%s\n\n"
    "Bitte installieren Sie die neuste Version des entsprechenden Plugins.\nAlternativ können Sie das Plugin "
    "deaktivieren."};

TMainForm* theMainForm = nullptr;

// Answers IWorkingIndicator for the window through the interface factory;
// the window may be gone before the factory lets go of this object.
class TMainFormWorkingIndicator : public TInterfaceImp, public IWorkingIndicator {
  BV_CLASS(TMainFormWorkingIndicator, TInterfaceImp)
  BV_INTERFACES(TInterfaceImp, IWorkingIndicator)
public:
  TMainFormWorkingIndicator() = default;
  void StartWorking() override {
    if (Form) Form->StartWorking();
  }
  void PulseWorking() override {}
  void StopWorking() override {
    if (Form) Form->StopWorking();
  }
  QPointer<TMainForm> Form;
};

// The count with the locale's group separator ("1.234" in German).
std::string GroupedNumber(std::int64_t value, const TNumberSeparators& separators) {
  std::string digits = std::to_string(value < 0 ? -value : value);
  std::string result;
  const int length = static_cast<int>(digits.size());
  for (int i = 0; i < length; ++i) {
    if (i > 0 && (length - i) % 3 == 0) result += separators.Thousands;
    result += digits[i];
  }
  return value < 0 ? "-" + result : result;
}

bool IsDirectory(const std::string& path) {
  std::error_code error;
  return !path.empty() && std::filesystem::is_directory(path, error);
}

// The folder's entries as "name TAB size TAB time", without the program's
// own cache files.
std::set<std::string> FolderSnapshot(const QString& folder) {
  std::set<std::string> entries;
  std::error_code error;
  std::filesystem::directory_iterator it(folder.toStdString(), error);
  for (; !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
    const std::string path = it->path().string();
    if (TThumbnailCacheManager::IsCacheFileName(path)) continue;
    std::error_code statError;
    const auto size = it->is_regular_file(statError) ? it->file_size(statError) : 0;
    const auto time = it->last_write_time(statError).time_since_epoch().count();
    entries.insert(it->path().filename().string() + "\t" + std::to_string(size) + "\t" + std::to_string(time));
  }
  return entries;
}

bool IsRegularFile(const std::string& path) {
  std::error_code error;
  return !path.empty() && std::filesystem::is_regular_file(path, error);
}

// The hint of whatever the mouse is over in the window goes to the status
// bar's first panel, as the application's hint did.
class TMainFormHintFilter : public QObject {
public:
  TMainFormHintFilter(TMainForm* form, QLabel* panel) : QObject(form), FForm(form), FPanel(panel) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type type = event->type();
    // The grids name the object under the mouse, whether or not they show
    // it as a tool tip.
    if (type == QEvent::MouseMove && watched->isWidgetType()) {
      if (auto* tree = dynamic_cast<TVirtualTreeData*>(watched); tree && tree->window() == FForm) {
        const auto* move = static_cast<QMouseEvent*>(event);
        if (move->buttons() == Qt::NoButton) {
          std::int32_t left = 0;
          std::int32_t top = 0;
          const QPoint at = move->position().toPoint();
          std::string text;
          if (TVirtualTreeDataNode* node = tree->GetNodeAtPoint(at.x(), at.y(), true, left, top))
            tree->GetHint(node, text);
          FPanel->setText(QString::fromStdString(text));
        }
      }
      return false;
    }
    if ((type == QEvent::ToolTipChange || type == QEvent::Enter) && watched->isWidgetType()) {
      auto* widget = static_cast<QWidget*>(watched);
      if (widget->window() == FForm && (type == QEvent::ToolTipChange || !widget->toolTip().isEmpty()))
        FPanel->setText(widget->toolTip());
    }
    return false;
  }

private:
  TMainForm* FForm;
  QLabel* FPanel;
};

}  // namespace

TMainForm* MainForm() { return theMainForm; }

// --- construction ---

TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent) {
  setObjectName("MainForm");
  if (theMainForm == nullptr) theMainForm = this;
  auto indicator = MakeRef<TMainFormWorkingIndicator>();
  indicator->Form = this;
  FWorkingIndicator = static_cast<IWorkingIndicator*>(indicator.get());
  if (IsInterfaceFactoryAssigned())
    RegisterInterfaceSingleton(static_cast<IWorkingIndicator*>(indicator.get()), IWorkingIndicator::IID);

  UpdateTimer.setInterval(1000);
  UpdateTimer.setSingleShot(true);
  QObject::connect(&UpdateTimer, &QTimer::timeout, this, [this] {
    if (BrowserApplication) BrowserApplication->DispatchChanges();
  });
  HelpTimer.setInterval(2000);
  HelpTimer.setSingleShot(true);
  WorkingTimer.setInterval(25);
  QObject::connect(&WorkingTimer, &QTimer::timeout, this, [this] { SpinStep(); });
  FolderWatchTimer.setInterval(500);
  FolderWatchTimer.setSingleShot(true);
  QObject::connect(&FolderWatchTimer, &QTimer::timeout, this, [this] {
    if (FFolderWatchActive && BrowserApplication && BrowserApplication->Settings()->FolderWatch)
      BrowserApplication->SetFolder(CurrentFolder(), true);
  });

  CreateActions();
  CreateHeader();
  CreateMenus();
  CreateToolBar();
  CreatePopupMenu();
  CreateStatusBar();

  qApp->installEventFilter(new TMainFormHintFilter(this, FStatusPanels[0]));
  InstallViewKeys();

  ViewManager = new TViewManager(this);
  ViewManager->setObjectName("ViewManager");
  ViewManager->SetAllowDocking(true);
  setCentralWidget(ViewManager);
  ViewManager->OnNeedView = [this](TViewManager*, const std::string& className, const std::string& componentName,
                                   TView*& view) { ViewManagerNeedView(className, componentName, view); };
  ViewManager->OnDeleteView = [this](TViewManager*, TView* view) {
    if (BrowserApplication) BrowserApplication->ViewDestroyed(view);
  };
  ViewManager->OnDeletedView = [this](TViewManager*) { UpdateViewActionChecks(); };

  FolderWatch = new TFolderWatcher(this);
  FolderWatch->OnChanged = [this](const QString& path) { FolderChanged(path); };

  QObject::connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
    if (state == Qt::ApplicationActive && !FormCreated) ApplicationActivated();
  });

  resize(1000, 720);
  FormCreate();
}

TMainForm::~TMainForm() {
  FormDestroy();
  if (IsInterfaceFactoryAssigned()) {
    if (IPtr<IInterfaceFactory> factory = GetInterfaceFactory()) {
      if (factory->FindInterface(IWorkingIndicator::IID).get() == FWorkingIndicator.get())
        factory->UnregisterInterface(IWorkingIndicator::IID);
    }
  }
  if (auto* indicator = static_cast<TMainFormWorkingIndicator*>(Query<IWorkingIndicator>(FWorkingIndicator).get()))
    indicator->Form = nullptr;
  FWorkingIndicator = nullptr;
  if (theMainForm == this) theMainForm = nullptr;
}

void TMainForm::NarrowPreviewToTheFocusedPicture() {
  // The browser's preview shows the focused picture alone.
  if (TSlideShowPreviewWindowProperties* preview = GetPreviewWindowProperties()) {
    preview->ObjectLimit = 1;
    preview->PreviewOption = false;
    preview->RunTimeSwitches = {true, true};
  }
}

void TMainForm::FormCreate() {
  FormCreated = true;
  SubImageList = std::make_unique<TSubImageList>();
  InitializeVtDebug();

  // The browser application with this window, linked to the facade.
  BrowserApplication = MakeRef<TBrowserMainApplication>(this);
  BrowserApplication->SetViewManager(ViewManager);
  BrowserApplication->OnSlideShowChange = [this](TBaseSlideShowMainApplication*) { SlideShowChangeNotice(); };
  ConnectApplicationHooks();
  if (IPtr<IMainApplication> facade = TryCreateInterface<IMainApplication>()) {
    if (IPtr<IMainApplicationLink> link = Query<IMainApplicationLink>(facade))
      link->SetMainApplication(BrowserApplication.get());
  }
  BrowserApplication->SetSlideShow(nullptr);
  MainApplicationLinkGlobal() = BrowserApplication.get();
  SetBrowserCatalogApplicationGetter([] () -> IInterface* {
    TMainForm* form = MainForm();
    return form && form->GetBrowserApplication()
               ? static_cast<IBrowserFolder*>(form->GetBrowserApplication())
               : nullptr;
  });

  // The notify hints' balloons belong to this window.
  SetNotifyHintOwner(this);

  BuildExtensionClassTable();
  NarrowPreviewToTheFocusedPicture();

  const double dpi = screen() ? screen()->logicalDotsPerInch() : 96.0;
  MenuWidth = ComputeMenuWidth(dpi);
  ApplyBrowserXPStyle(ActionMainMenuBar);
  ApplyBrowserXPStyle(ActionToolBar);
  ActionMainMenuBar->setFixedWidth(MenuWidth);
  // The menu fits and a strip of the views shows.
  setMinimumSize(MenuWidth, HeaderHeight + MinimumViewHeight + statusBar()->sizeHint().height());
  PlaceHeaderControls();
  TakeHeaderBackgrounds();
  UpdateNavigation();

  const IPtr<IApplicationInfo> info = FindApplicationInfo();
  if (info) {
    std::error_code error;
    const std::string programFile = std::filesystem::read_symlink("/proc/self/exe", error).string();
    if (!error) RegisterFolderVerb(info->GetCompanyName() + " " + info->GetProductName(), programFile);
    setWindowTitle(QString::fromStdString(info->GetCompanyName() + " " + info->GetProductName() + " " +
                                          info->GetMainVersion()));
  }

  // Headings show their actions' current captions and only open menus.
  SyncActionCaptions({ActionMainMenuBar, ActionToolBar});
  DetachSubmenuActions(ActionMainMenuBar);

  // Shortcut texts in the interface's language, again after each switch.
  ApplyShortCutTexts();
  FLanguageNotifier = GetLocalizer().GetChangeNotifier();
  if (FLanguageNotifier) FLanguageNotifier->Subscribe(TChangeHandler::Of<&TMainForm::LanguageChanged>(this), 0);
}

void TMainForm::LanguageChanged(IInterface*, std::intptr_t, std::intptr_t) { ApplyShortCutTexts(); }

void TMainForm::ConnectApplicationHooks() {
  TBrowserMainWindowHooks& hooks = BrowserApplication->MainWindowHooks;
  hooks.SetStatus = [this](std::int32_t count, std::int64_t size) { SetStatus(count, size); };
  hooks.IsFolderWatchActive = [this] {
    return FFolderWatchActive && BrowserApplication && BrowserApplication->Settings()->FolderWatch;
  };
  hooks.SetFolderWatchActive = [this](bool active) { SetFolderWatchActive(active); };
  hooks.SetFolderWatchFolder = [this](const std::string& folder, bool sub) { SetFolderWatchFolder(folder, sub); };
  hooks.FillRecentFolderBox = [this](TStringList* folders, const std::string& current) {
    FillRecentFolderBox(folders, current);
  };
  hooks.UpdateBackForward = [this] { UpdateNavigation(); };
  hooks.ObjectsPopupMenu = [this] { return ObjectsPopupMenu; };
  hooks.ShowHelp = [this](std::int32_t context, const std::string& keyword, const std::string& file) {
    ShowHelp(context, keyword, file);
  };
  hooks.AfterCommand = [this] { CommandDone(); };
}

// --- activation ---

bool TMainForm::event(QEvent* event) {
  if (event->type() == QEvent::WindowActivate) {
    if (FormCreated)
      FirstActivation();
    else
      LaterActivation();
  }
  return QMainWindow::event(event);
}

void TMainForm::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // Platforms without window activation (offscreen) still get their first
  // activation, once the window is up.
  if (FormCreated)
    QMetaObject::invokeMethod(this, [this] { if (FormCreated) FirstActivation(); }, Qt::QueuedConnection);
}

void TMainForm::FirstActivation() {
  if (!FormCreated) return;
  FormCreated = false;
  UpdateAvailable = false;
  // Drags and the clipboard carry the program's own formats from now on.
  RegisterClipboardFormats();
  // Settings that cannot be kept are said here, once, not only on stderr.
  WatchSettingsSaving(this);

  const IPtr<IApplicationInfo> info = FindApplicationInfo();
  // Placement: the window's geometry as the user left it.
  if (info) {
    TRegistry registry;
    registry.SetRootKey(HKEY_CURRENT_USER);
    if (registry.OpenKeyReadOnly(info->GetRegistryKey() + "MainForm")) {
      try {
        const std::vector<std::uint8_t> geometry = registry.ReadBinaryData("Geometry");
        RestorePlacement(QByteArray(reinterpret_cast<const char*>(geometry.data()),
                                    static_cast<qsizetype>(geometry.size())));
      } catch (...) {
        // No placement stored: the window keeps its size.
      }
    }
  }

  // The update service: its menu entries, and the notice in the header
  // when it finds an update; a click on the notice offers the update.
  const IPtr<IRegistrationUpdate> update = GetRegistrationUpdate();
  if (update) {
    update->RegisterMenuItems();
    QPointer<TMainForm> self(this);
    update->SetOnUpdateAvailable([self](IInterface*) {
      if (self) self->UpdateFound();
    });
    OpenUpdateDownload = [] {
      if (IPtr<IRegistrationUpdate> service = GetRegistrationUpdate()) service->Start(true, true);
    };
  }

  // The view actions, the layout menus and the ticks.
  QList<QAction*> made = CreateViewPluginActions(
      "ViewControlsAnchor", ViewActionList, ActionBandPluginManager, PluginRegistry,
      [this](QAction* action) { ViewActionExecute(action); }, this);
  for (QAction* action : made) {
    action->setCheckable(true);
    FollowCommand(action);
  }
  // What saves of layouts that killed runs left half written beside them.
  RemoveLeftoverViewFileTemps(UserViewsFolder(), "view");
  RebuildLayoutMenus();
  CreateMenuItemPluginActions();
  DummyWizardAction->setVisible(false);
  ApplyShortCutTexts();

  LoadState();
  // Folders that killed runs of the CD/DVD wizard left in the temporary
  // folder (a setting, known only now).
  RemoveStaleCDWizardTempFolders();

  if (TMainProperties* mainProperties = GetMainProperties()) mainProperties->FollowSelection = true;
  AcquireSharedSoundSystem();

  TBrowserMainApplicationProperties* settings = BrowserApplication->Settings();
  RecursiveScanAction->setChecked(settings->Recursive);
  ShowFoldersAction->setChecked(settings->ShowFolders);
  FolderWatchAction->setChecked(settings->FolderWatch);
  if (settings->SortMode < 8) SortActions[settings->SortMode]->setChecked(true);
  UpdateNavigation();

  BrowserApplication->SetFolder(ChooseStartFolder(GetParameter(1), settings->LastFolder), true);

  // The banner's rows: the program ships none, so the frame stays off and
  // gives up at once.
  AdvertisementFrame->Entries = BannerEntries;
  AdvertisementFrame->setEnabled(!BannerEntries.empty());
  AdvertisementFrame->Start();

  if (update) update->Start(false, false);
  for (TView* view : std::vector<TView*>(ViewManager->Views().ToVector()))
    if (view->InheritsFrom(ClassOf<TPreviewWindowView>())) view->SetCaption(TPreviewWindowView::DefaultCaption());

  UpdateViewActionChecks();
  SetExplorerChangeNotifiers(settings->FolderWatch);
  PlaceBanner();
  TakeHeaderBackgrounds();
  // The catalog has the keys from the start (the scan selects its first
  // object), not the folder box, the first control in the tab order.
  if (QWidget* catalog = CatalogWidget()) catalog->setFocus(Qt::OtherFocusReason);
  ApplicationActivated();
}

void TMainForm::LaterActivation() {
  UpdateViewActionChecks();
  for (TView* view : std::vector<TView*>(ViewManager->Views().ToVector()))
    if (IPtr<IRepositoryView> repository = Query<IRepositoryView>(view->AsIInterface()))
      repository->ApplyThumbnailSize();
}

// The shared sound system with the output the sound settings name; without
// sound the program still runs, so an error is ignored.
void TMainForm::AcquireSharedSoundSystem() {
  const TSoundSystemProperties* sound = GetSoundSystemProperties();
  const bool autoDetect = sound != nullptr ? sound->AutoDetect : true;
  const std::int32_t outputType = sound != nullptr ? sound->OutputType : SoundOutputMultimedia;
  try {
    AcquireSoundSystem(false, autoDetect, outputType, 32, DefaultSoundLibraryPath(), 0, false, false);
    SoundSystemAcquired = true;
  } catch (const std::exception&) {
  }
}

QSize TMainForm::MinimumPlacementSize() const { return minimumSizeHint().expandedTo(minimumSize()); }

QRect TMainForm::PlaceOnScreen(const QRect& frame, const QRect& client, const QRect& available) {
  return FitPlacementIntoArea(client, FrameMarginsBetween(frame, client), available);
}

bool TMainForm::RestorePlacement(const QByteArray& stored) {
  // Every stored window comes back through the one fitting rule; Qt's
  // restoreGeometry drops a maximised state stored on a screen of another
  // size and takes every title bar for 20 pixels high.
  return RestoreWindowPlacement(this, stored, MinimumPlacementSize());
}

void TMainForm::ApplicationActivated() {
  if (ExternalPluginManager == nullptr || !ExternalPluginManager->HasFailedPlugins()) return;
  // A box of ours is up: its closing would bring the question straight back.
  if (QApplication::activeModalWidget() != nullptr) return;
  std::string failed;
  ExternalPluginManager->GetFailedPlugins(failed);
  if (ShowMessageBox(LoadResString(SFailedPlugins, failed), mtWarning, MsgDlgButtons(mbYes, mbNo)) == mrYes)
    BrowserApplication->ShowProgramOptions(ClassOf<TExternalPluginPropertiesEditorFrame>());
}

std::string TMainForm::ChooseStartFolder(const std::string& parameter, const std::string& lastFolder) {
  // The folder is stored as the last one and among the visited ones: a name
  // relative to today's working folder would mean another place tomorrow.
  const std::string path = parameter.empty() ? parameter : ExpandFileName(parameter);
  if (IsDirectory(path)) return IncludeTrailingBackslash(path);
  if (IsRegularFile(path)) return ExtractFilePath(path);
  // A relative last folder, stored by an earlier start, names no fixed
  // place: none (the home folder) rather than a guess.
  if (lastFolder.empty() || lastFolder.front() != '/') return std::string();
  return IncludeTrailingBackslash(lastFolder);
}

// --- state ---

void TMainForm::LoadState() {
  const IPtr<IApplicationInfo> info = FindApplicationInfo();
  if (!info) return;
  bool layoutLoaded = false;
  TRegistry registry;
  registry.SetRootKey(HKEY_CURRENT_USER);
  if (registry.OpenKeyReadOnly(info->GetRegistryKey())) {
    try {
      layoutLoaded = ViewManager->LoadFromRegistry(&registry, "CurrentView");
    } catch (...) {
    }
    try {
      if (registry.ValueExists("AllowDocking")) ViewManager->SetAllowDocking(registry.ReadBool("AllowDocking"));
    } catch (...) {
    }
    try {
      if (registry.ValueExists("QeltFOLDERS")) {
        if (IPtr<IFolderManager> folders = GetFolderManager())
          folders->LoadFromString(registry.ReadString("QeltFOLDERS"));
      }
    } catch (...) {
    }
  }
  if (!layoutLoaded) {
    std::string defaultView;
    if (IPtr<IApplicationViewInfo> viewInfo = Query<IApplicationViewInfo>(info))
      defaultView = viewInfo->GetDefaultViewFile();
    if (!defaultView.empty()) LoadLayout(ProgramFolder + "Presets/Views/" + defaultView);
  }
  FixedGUIAction->setChecked(!ViewManager->GetAllowDocking());
  LoadProgramPropertiesFromRegistry();
  // The stored settings hold the view's own values (every setting is stored
  // when the language is chosen at the first start, before this window
  // exists): the browser's narrowing holds over them.
  NarrowPreviewToTheFocusedPicture();
}

void TMainForm::SaveState() {
  const IPtr<IApplicationInfo> info = FindApplicationInfo();
  if (!info) return;
  try {
    TRegistry registry;
    registry.SetRootKey(HKEY_CURRENT_USER);
    if (registry.OpenKey(info->GetRegistryKey(), true)) {
      try {
        ViewManager->SaveToRegistry(&registry, "CurrentView");
      } catch (...) {
      }
      try {
        registry.WriteBool("AllowDocking", ViewManager->GetAllowDocking());
      } catch (...) {
      }
      try {
        if (IPtr<IFolderManager> folders = GetFolderManager())
          registry.WriteString("QeltFOLDERS", folders->SaveToString());
      } catch (...) {
      }
    }
    TRegistry placement;
    placement.SetRootKey(HKEY_CURRENT_USER);
    if (placement.OpenKey(info->GetRegistryKey() + "MainForm", true)) {
      const QByteArray geometry = saveGeometry();
      placement.WriteBinaryData("Geometry", geometry.constData(), static_cast<int>(geometry.size()));
    }
  } catch (...) {
    // A hive that cannot be written loses the window's state, nothing more.
  }
  SaveProgramPropertiesToRegistry();
  if (IPtr<IMRUManager> manager = TryCreateInterface<IMRUManager>()) SaveBrowserMRUList(manager.get());
}

void TMainForm::closeEvent(QCloseEvent* event) {
  FormClose();
  // While the window still shows: a box after it would stand alone, and
  // closing it would quit nothing.
  EndSettingsWatch(true);
  QMainWindow::closeEvent(event);
  // The program ends with its window, also when a box or another window
  // still stands then. Queued on the window, so that it goes with it: a
  // quit left queued would end whichever loop runs next.
  QMetaObject::invokeMethod(this, [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
}

void TMainForm::FormClose() {
  if (FClosing || !BrowserApplication) return;
  FClosing = true;
  // While every view is still there: once this window has closed, the
  // program's end closes the floating views' windows, and their views with
  // them, before the window is freed.
  if (!FormCreated) SaveState();
  SetFolderWatchActive(true);
  BrowserApplication->SaveThumbnailCache();
  BrowserApplication->StopScan();
}

void TMainForm::FormDestroy() {
  if (FLanguageNotifier) FLanguageNotifier->Unsubscribe(TChangeHandler::Of<&TMainForm::LanguageChanged>(this));
  FLanguageNotifier = nullptr;
  WorkingTimer.stop();
  UpdateTimer.stop();
  FolderWatchTimer.stop();
  // A missing picture is not drawn, should the header paint once more.
  HeaderPictures = THeaderPictures();
  if (!BrowserApplication) return;
  // The state is saved there.
  FormClose();
  EndSettingsWatch(false);
  BrowserApplication->StopThumbnailThreads();
  BrowserApplication->StopScan();
  BrowserApplication->MainWindowHooks = TBrowserMainWindowHooks();
  BrowserApplication->OnSlideShowChange = nullptr;
  if (BrowserApplication->GetSelection()) BrowserApplication->GetSelection()->Clear();
  for (TView* view : std::vector<TView*>(ViewManager->Views().ToVector())) {
    if (IPtr<ISlideShowControl> control = Query<ISlideShowControl>(view ? view->AsIInterface() : nullptr))
      control->SetSlideShow(nullptr, nullptr);
  }
  BrowserApplication->SelectionChanged(nullptr);
  BrowserApplication->SetActiveTreeControl(nullptr);
  ViewManager->ClearViews();
  if (SoundSystemAcquired) {
    SoundSystemAcquired = false;
    ReleaseSoundSystem(false);
  }
  SetBrowserCatalogApplicationGetter(nullptr);
  if (GetNotifyHintOwner() == this) SetNotifyHintOwner(nullptr);
  if (MainApplicationLinkGlobal().get() == static_cast<IOldSlideShowMainApplication*>(BrowserApplication.get()))
    MainApplicationLinkGlobal() = nullptr;
  BrowserApplication->SetViewManager(nullptr);
  BrowserApplication = nullptr;
  SubImageList.reset();
}

// --- status and navigation ---

std::string TMainForm::FileCountText(std::int32_t fileCount) {
  return FileCountText(fileCount, LocaleNumberSeparators());
}

std::string TMainForm::TotalSizeText(std::int64_t totalSize) {
  return TotalSizeText(totalSize, LocaleNumberSeparators());
}

std::string TMainForm::FileCountText(std::int32_t fileCount, const TNumberSeparators& separators) {
  return LoadResString(SFileCount) + " " + GroupedNumber(fileCount, separators);
}

std::string TMainForm::TotalSizeText(std::int64_t totalSize, const TNumberSeparators& separators) {
  return LoadResString(STotalSize) + FormatByteSize(totalSize, separators) + " (" +
         GroupedNumber(totalSize, separators) + " Byte)";
}

void TMainForm::SetStatus(std::int32_t fileCount, std::int64_t totalSize) {
  FStatusPanels[1]->setText(QString::fromStdString(FileCountText(fileCount)));
  FStatusPanels[2]->setText(QString::fromStdString(TotalSizeText(totalSize)));
}

std::string TMainForm::CurrentFolder() const {
  return BrowserApplication ? BrowserApplication->GetLastFolder() : std::string();
}

void TMainForm::UpdateNavigation() {
  if (!BrowserApplication) return;
  TBrowserMainApplicationProperties* settings = BrowserApplication->Settings();
  ShowFoldersAction->setEnabled(!RecursiveScanAction->isChecked());
  settings->ShowFolders = ShowFoldersAction->isChecked();
  RecentDirComboBox->setToolTip(RecentDirComboBox->currentText());

  const std::string current = CurrentFolder();
  const int index = RecentDirComboBox->currentIndex();
  const int count = RecentDirComboBox->count();
  TRecentDirProperties* recent = BrowserApplication->RecentDirProperties;
  const bool canGoBack = index > 0;
  BackAction->setEnabled(canGoBack);
  std::string backHint = LoadResString(SBack);
  if (canGoBack && recent) backHint += LoadResString(STo) + "\"" + recent->GetPreviousFolder(current) + "\"";
  BackAction->setToolTip(QString::fromStdString(backHint));
  BackAction->setStatusTip(BackAction->toolTip());
  const bool canGoForward = index >= 0 && index < count - 1;
  ForwardAction->setEnabled(canGoForward);
  std::string forwardHint = LoadResString(SForward);
  if (canGoForward && recent) forwardHint += LoadResString(STo) + "\"" + recent->GetNextFolder(current) + "\"";
  ForwardAction->setToolTip(QString::fromStdString(forwardHint));
  ForwardAction->setStatusTip(ForwardAction->toolTip());
}

void TMainForm::FillRecentFolderBox(TStringList* folders, const std::string& current) {
  const QSignalBlocker block(RecentDirComboBox);
  RecentDirComboBox->clear();
  int currentIndex = -1;
  for (int i = 0; folders && i < folders->Count(); ++i) {
    const std::string folder = folders->Get(i);
    RecentDirComboBox->addItem(QString::fromStdString(folder));
    if (folder == current) currentIndex = i;
  }
  if (currentIndex < 0 && !current.empty()) {
    RecentDirComboBox->addItem(QString::fromStdString(current));
    currentIndex = RecentDirComboBox->count() - 1;
  }
  RecentDirComboBox->setCurrentIndex(currentIndex);
  SetComboDropDownWidth();
  UpdateNavigation();
}

void TMainForm::SetComboDropDownWidth() {
  const QFontMetrics metrics(RecentDirComboBox->view()->font());
  int widest = RecentDirComboBox->width();
  for (int i = 0; i < RecentDirComboBox->count(); ++i)
    widest = std::max(widest, metrics.horizontalAdvance(RecentDirComboBox->itemText(i)));
  RecentDirComboBox->view()->setMinimumWidth(widest + 30);
}

void TMainForm::RecentDirSelected() {
  const std::string text = RecentDirComboBox->currentText().toStdString();
  if (text.empty() || !BrowserApplication) return;
  // A typed name is taken from the working folder, as on the command line.
  const std::string folder = IncludeTrailingBackslash(ExpandFileName(text));
  if (!FolderExists(folder)) {
    // Opened, it would show as an empty folder and join the visited ones.
    ShowMessageBox(LoadResString(SFolderMissing, folder), mtError, MsgDlgButtons(mbOK), this);
    if (BrowserApplication->RecentDirProperties)
      FillRecentFolderBox(BrowserApplication->RecentDirProperties->Folders(), CurrentFolder());
    return;
  }
  BrowserApplication->SetFolder(folder, false);
}

void TMainForm::RemoveSelectedObjects() {
  if (TMainProperties* mainProperties = GetMainProperties()) mainProperties->FollowSelection = true;
  if (IPtr<IMainApplication> facade = TryCreateInterface<IMainApplication>()) {
    if (IPtr<IMainApplicationCommands> commands = Query<IMainApplicationCommands>(facade)) {
      commands->DeleteSelection();
      return;
    }
  }
  if (BrowserApplication) BrowserApplication->DeleteSelection();
}

std::string TMainForm::HelpFileName(const std::string& helpFile) {
  std::string file = helpFile;
  if (file.empty()) {
    const IPtr<IApplicationInfo> info = FindApplicationInfo();
    if (info) file = info->GetHelpFile();
    if (file.empty()) return {};
  }
  return ExtractFilePath(file).empty() ? ProgramFolder + file : file;
}

// The desktop shows the help file whole: its viewers take no topic from the
// command line, so context and keyword open the contents as well.
void TMainForm::ShowHelp(std::int32_t, const std::string&, const std::string& helpFile) {
  const std::string file = HelpFileName(helpFile);
  QPointer<TMainForm> self(this);
  const auto noHelp = [self] {
    ShowMessageBox(LoadResString(SNoHelp), mtInformation, MsgDlgButtons(mbOK), self.data());
  };
  const bool started = IsRegularFile(file) && XdgOpen(file, [noHelp](int exitCode) {
    if (exitCode != 0) noHelp();
  });
  if (!started) noHelp();
}

// --- the change timer and the folder watch ---

void TMainForm::SlideShowChangeNotice() {
  if (UpdateTimer.isActive()) return;
  UpdateTimer.start();
}

void TMainForm::SetFolderWatchActive(bool active) {
  // What the program itself changed while the watch was off is no change
  // when its notices arrive.
  if (active && !FFolderWatchActive)
    for (auto& [path, snapshot] : FWatchSnapshots) snapshot = FolderSnapshot(path);
  FFolderWatchActive = active;
}

void TMainForm::SetFolderWatchFolder(const std::string& folder, bool withSubFolders) {
  FWatchedFolder = folder;
  if (folder.empty()) {
    FolderWatch->SetFolders({});
    return;
  }
  QStringList paths{QString::fromStdString(RemoveBackslash(folder))};
  if (withSubFolders) {
    // The watcher does not reach into sub-folders: one watch per folder,
    // up to a bound that keeps within the inotify limits.
    std::error_code error;
    std::filesystem::recursive_directory_iterator it(
        folder, std::filesystem::directory_options::skip_permission_denied, error);
    for (; !error && it != std::filesystem::recursive_directory_iterator() && paths.size() < 2000;
         it.increment(error)) {
      std::error_code typeError;
      if (it->is_directory(typeError)) paths.append(QString::fromStdString(it->path().string()));
    }
  }
  FolderWatch->SetFolders(paths);
  FWatchSnapshots.clear();
  for (const QString& path : paths) FWatchSnapshots[path] = FolderSnapshot(path);
}

void TMainForm::FolderChanged(const QString& path) {
  std::set<std::string> now = FolderSnapshot(path);
  std::set<std::string>& before = FWatchSnapshots[path];
  if (now == before) return;
  before = std::move(now);
  if (!FFolderWatchActive || !BrowserApplication || !BrowserApplication->Settings()->FolderWatch) return;
  // A burst of notices gives one rescan.
  FolderWatchTimer.start();
}

// --- the program's window ---

bool CreateMainWindow() {
  auto* form = new TMainForm();
  // Freed while the event loop still runs, so that the views let go of the
  // application before the units end.
  QPointer<TMainForm> guard(form);
  QObject::connect(qApp, &QCoreApplication::aboutToQuit, [guard] { delete guard.data(); });
  form->show();
  form->activateWindow();
  return true;
}

void InstallMainWindowHook() { CreateMainWindowHook = CreateMainWindow; }

void QuitOnTerminationSignal(int signal) {
  TMainForm* form = MainForm();
  // Before the window there is nothing to save.
  if (form == nullptr) DieOfTerminationSignal(signal);
  // A logout or Ctrl+C waits for nobody's answer: settings that cannot be
  // kept are said on the error output.
  EndSettingsWatch(false);
  // Boxes and dialogs are cancelled (closing one would answer with its
  // escape button, which may be "Ja"), other windows such as the player's
  // closed, so that their loops end; then the window closes as "Beenden"
  // closes it, saving its state, and the program quits. The floating views'
  // windows stay open until then: the state holds them.
  QList<QPointer<QWidget>> others;
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (widget != form && widget->isVisible() && dynamic_cast<TFloatingViewForm*>(widget) == nullptr)
      others.append(widget);
  for (const QPointer<QWidget>& widget : others) {
    if (!widget) continue;
    if (auto* dialog = qobject_cast<QDialog*>(widget.data()))
      dialog->reject();
    else
      widget->close();
  }
  form->close();
  // Also when the window had closed already and the program still ran.
  QCoreApplication::quit();
}
