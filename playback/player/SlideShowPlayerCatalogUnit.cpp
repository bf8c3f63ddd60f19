/*
 * Shows a show's storyboard in a modal window and hands back the object from which the user wants
 * to play. The chooser at the end makes the form, gives it the show, runs it and returns its
 * ChosenObject. While the form lives, its application object stands as the global main-application
 * link, so commands from actions and views reach the form's current tree control. The first show
 * event loads the layout, wires the views and starts the thumbnails, which is why the show must be
 * set before that. Views report through callbacks that the form passes on to the other views, with
 * one shared Busy flag against echoes.
 */
#include "playback/player/SlideShowPlayerCatalogUnit.h"

#include "browser/catalog/CatalogViewUnit.h"
#include "browser/mainwindow/BrowserCommandHooks.h"
#include "framework/GlobalPaths.h"
#include "framework/InfoDialogInt.h"
#include "framework/Localizer.h"
#include "framework/Plugins.h"
#include "framework/SetApplication.h"
#include "framework/ui/MessageBoxes.h"
#include "framework/ui/WindowPlacement.h"
#include "framework/vcl/MemoryStream.h"
#include "playback/player/PlayerStoryboardChooser.h"
#include "playback/player/StoryboardThumbnails.h"
#include "slideshow/SlideShow.h"
#include "slideshow/SlideShowObjectList.h"
#include "views/docking/FloatingViewForm.h"
#include "views/docking/ViewManager.h"
#include "views/docking/ViewPlugin.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>

const char* const PlayerCatalogLayoutResource = ":/playback/catalogview";

namespace {
constexpr TResourceString SStoryboardCaption{"SlideShowPlayerCatalogUnit.SStoryboardCaption", "Storyboard"};
constexpr TResourceString SCatalogFileMenu{"SlideShowPlayerCatalogUnit.SCatalogFileMenu", "&Datei"};
constexpr TResourceString SCatalogPictureMenu{"SlideShowPlayerCatalogUnit.SCatalogPictureMenu", "&Bild"};
constexpr TResourceString SCatalogSlideShowMenu{"SlideShowPlayerCatalogUnit.SCatalogSlideShowMenu", "&Montra"};
constexpr TResourceString SCatalogFindMenu{"SlideShowPlayerCatalogUnit.SCatalogFindMenu", "&Suchen"};
constexpr TResourceString SCatalogHelpMenu{"SlideShowPlayerCatalogUnit.SCatalogHelpMenu", "&Hilfe"};
constexpr TResourceString SCatalogQuit{"SlideShowPlayerCatalogUnit.SCatalogQuit", "Katalog schließen"};
constexpr TResourceString SCatalogPlayAt{"SlideShowPlayerCatalogUnit.SCatalogPlayAt",
                                         "Montra ab ausgewähltem Objekt starten"};
constexpr TResourceString SCatalogInfo{"SlideShowPlayerCatalogUnit.SCatalogInfo", "Info über..."};
constexpr TResourceString SCatalogPreview{"SlideShowPlayerCatalogUnit.SCatalogPreview", "Vorschau"};
constexpr TResourceString SCatalogWallpaper{"SlideShowPlayerCatalogUnit.SCatalogWallpaper",
                                            "Als Hintergrundbild verwenden"};
constexpr TResourceString SCatalogEMail{"SlideShowPlayerCatalogUnit.SCatalogEMail", "per E-Mail verschicken"};
constexpr TResourceString SCatalogOpen{"SlideShowPlayerCatalogUnit.SCatalogOpen", "In zugehöriger Anwendung öffnen"};
constexpr TResourceString SCatalogSearch{"SlideShowPlayerCatalogUnit.SCatalogSearch", "nach Objekten Suchen"};
constexpr TResourceString SCatalogWallpaperFailed{"SlideShowPlayerCatalogUnit.SCatalogWallpaperFailed",
                                                  "Fehler beim Erstellen des Hintergrundbildes."};
constexpr TResourceString SCatalogNoHelp{"SlideShowPlayerCatalogUnit.SCatalogNoHelp", "Keine Hilfe verfügbar"};

constexpr int CatalogClientWidth = 748;
constexpr int CatalogClientHeight = 499;

// The views of the selected object, made when a unit registered them, by
// class and component name.
struct TCatalogDesignedView {
  // Compared as text with the class names of the registered view plug-ins; a name that none of
  // them has leaves that view out.
  const char* ClassName;
  // Becomes the Qt object name of the view.
  const char* ComponentName;
};
constexpr TCatalogDesignedView CatalogDesignedViews[] = {
    {"TIMetaDataView", "IMetaDataView"}, {"TITextView", "ITextView"}, {"TIKeywordsView", "IKeywordsView"}};

// A null component gives a null interface instead of a call through it.
IInterface* CatalogIdentityOf(TComponent* component) { return component ? component->AsIInterface() : nullptr; }

// The registered view plug-in whose view class has that name; nil when none.
const TViewPluginClass* CatalogViewPluginOf(const std::string& className) {
  if (PluginRegistry == nullptr) return nullptr;
  // The list is owned here and freed on return; what goes out is the class reference, not an item
  // of the list. With several matches the first in the list's order wins, and a null list ends in
  // the nil answer.
  TOwnedObject<TPlugins> plugins(PluginRegistry->GetPluginsOfClass(ClassOf<TViewPlugin>()));
  for (int i = 0; plugins && i < plugins->GetCount(); ++i) {
    const auto* pluginClass = static_cast<const TViewPluginClass*>(plugins->GetItem(i)->PluginClass());
    const TViewClass* viewClass = pluginClass ? pluginClass->ViewClass() : nullptr;
    if (viewClass && className == viewClass->ClassName()) return pluginClass;
  }
  return nullptr;
}

// Sets the guard bit for a handler's run and puts back what it found.
class TCatalogBusyScope {
public:
  // Scopes may nest. An inner one finds the flag already set, keeps true as the old value and
  // leaves it true on its way out, so the guard falls only when the outermost scope ends.
  explicit TCatalogBusyScope(bool& busy) : FBusy(busy), FWas(busy) { FBusy = true; }
  ~TCatalogBusyScope() { FBusy = FWas; }
  TCatalogBusyScope(const TCatalogBusyScope&) = delete;
  TCatalogBusyScope& operator=(const TCatalogBusyScope&) = delete;

private:
  // A reference to the owner's flag: the scope must end before the form does.
  bool& FBusy;
  bool FWas;
};
}  // namespace

// --- the link ---

TMainApplicationLinkScope::TMainApplicationLinkScope(IOldSlideShowMainApplication* application)
    : FSaved(MainApplicationLinkGlobal()) {
  // FSaved took the previous link before this line replaces it. Scopes must end in the reverse
  // order of their making: with link A in place, a scope for B saves A and one for C saves B;
  // ending C and then B leads back to A, while the other order would leave B set after its scope
  // is gone.
  MainApplicationLinkGlobal() = application;
}

TMainApplicationLinkScope::~TMainApplicationLinkScope() { MainApplicationLinkGlobal() = FSaved; }

// --- the main application's answers ---

void TSlideShowPlayerCatalogApplication::ShowFullSize() {
  // Works on the focused object, not on the selection. UpdateActions enables the command by the
  // selection count alone, so the focus is tested here; without one nothing happens.
  TSlideShowObject* obj = Form && Form->TreeControl ? Form->TreeControl->GetFocusedObject() : nullptr;
  if (obj && BrowserCommandHooks().ShowOriginalView) BrowserCommandHooks().ShowOriginalView(obj);
}

void TSlideShowPlayerCatalogApplication::OpenInAssociatedApplication() {
  if (Form && BrowserCommandHooks().OpenObjectsInAssociatedApplication)
    BrowserCommandHooks().OpenObjectsInAssociatedApplication(Form->SlideShow, Form->TreeControl.get());
}

void TSlideShowPlayerCatalogApplication::SetFocusedAsWallpaper() {
  TSlideShowObject* obj = Form && Form->TreeControl ? Form->TreeControl->GetFocusedObject() : nullptr;
  if (obj == nullptr || !BrowserCommandHooks().SetObjectAsWallpaper) return;
  // The hook answers false when it failed, and that alone brings the message. A missing hook or
  // focus has already returned silently.
  if (!BrowserCommandHooks().SetObjectAsWallpaper(obj))
    ShowMessageBox(LoadResString(SCatalogWallpaperFailed), mtError, MsgDlgButtons(mbOK), Form);
}

void TSlideShowPlayerCatalogApplication::SendSelectionByEMail() {
  if (Form && Form->TreeControl && BrowserCommandHooks().SendObjectsByEMail)
    BrowserCommandHooks().SendObjectsByEMail(Form->TreeControl.get());
}

TViewManager* TSlideShowPlayerCatalogApplication::GetViewManager() { return Form ? Form->ViewManager : nullptr; }

TComponent* TSlideShowPlayerCatalogApplication::ShowViewOfClass(const TClass* viewPluginClass) {
  // The cast also sorts out null and class references of plug-ins that are not views; both end in
  // the nil answer below.
  const auto* pluginClass = dynamic_cast<const TViewPluginClass*>(viewPluginClass);
  const TViewClass* viewClass = pluginClass ? pluginClass->ViewClass() : nullptr;
  if (viewClass == nullptr || Form == nullptr) return nullptr;
  TViewManager* manager = Form->ViewManager;
  // One view for each class name: a view already in the manager is returned as it stands, neither
  // moved nor wired again.
  if (TView* existing = manager->FindView(viewClass->ClassName())) return existing;
  TView* view = pluginClass->CreateView(Form);
  if (view == nullptr) return nullptr;
  manager->Views().Add(view);
  ReparentView(view, manager);
  // Centred over the storyboard, fitted onto the screen as every floating
  // view is; once more when the window manager has framed it.
  const QRect form = Form->frameGeometry();
  // Half the difference in size is added to the form's corner: a form frame at left 100 and 748
  // wide with a view 300 wide gives 100 + 448 / 2 = 324. A view larger than the form gets a
  // negative offset and starts outside it, which the fitting then has to deal with.
  const QRect placed = FittedFloatingViewRect(QRect(form.left() + (form.width() - view->width()) / 2,
                                                    form.top() + (form.height() - view->height()) / 2,
                                                    view->width(), view->height()),
                                              Form);
  // Built from left plus width because QRect::right() is one less: a view at 324 and 300 wide ends
  // at 624 here, where right() would give 623 and lose a pixel in width and height.
  if (view->ManualFloat(Rect(placed.left(), placed.top(), placed.left() + placed.width(),
                             placed.top() + placed.height())))
    if (TFloatingViewForm* floating = view->FloatingForm()) FitIntoAreaWhenFramed(floating);
  // FormActivate wires just the views of the layout, so one made later gets its show, selection
  // and callbacks here. It is in the manager by now, and the handlers' loops over the manager's
  // views reach it too.
  Form->WireView(view);
  return view;
}

TComponent* TSlideShowPlayerCatalogApplication::ShowViewOfBaseClass(const TClass* baseClass) {
  if (baseClass == nullptr || Form == nullptr) return nullptr;
  for (TView* view : Form->ViewManager->Views().ToVector())
    if (view->ClassType() == baseClass) return view;
  if (PluginRegistry == nullptr) return nullptr;
  TOwnedObject<TPlugins> plugins(PluginRegistry->GetPluginsOfClass(baseClass));
  if (!plugins || plugins->GetCount() == 0) return nullptr;
  // When several plug-ins answer to the base class, the first in the list decides. The list stays
  // alive until the call has returned.
  return ShowViewOfClass(plugins->GetItem(0)->PluginClass());
}

// A selection made for another view (the search results' "Gehe zu") is not
// reported by the tree view, which tells only what its own user selects: the
// object actions follow it here, so the hit can be played from.
void TSlideShowPlayerCatalogApplication::SelectObject(TSlideShowObject* obj, bool, bool withChildren) {
  if (!Form || !Form->TreeControl) return;
  Form->TreeControl->SelectObject(obj, withChildren);
  Form->UpdateActions();
}

void TSlideShowPlayerCatalogApplication::SelectObjects(TSlideShowObjectList* list, bool, bool withChildren) {
  if (!Form || !Form->TreeControl) return;
  Form->TreeControl->SelectObjects(list, withChildren);
  Form->UpdateActions();
}

// A hit chosen in the search results is the one object the show goes on
// from: nothing selected before stays beside it.
void TSlideShowPlayerCatalogApplication::UnselectAll(bool) {
  if (!Form || !Form->TreeControl) return;
  Form->TreeControl->UnselectAll();
  Form->UpdateActions();
}

bool TSlideShowPlayerCatalogApplication::IsObjectSelected(TSlideShowObject* obj) {
  return Form && Form->TreeControl && Form->TreeControl->IsSelected(obj);
}

void TSlideShowPlayerCatalogApplication::ScrollToObject(TSlideShowObject* obj, bool) {
  if (Form && Form->TreeControl) Form->TreeControl->ScrollToObject(obj);
}

TSlideShowObject* TSlideShowPlayerCatalogApplication::ScrollToPath(const TPath* path, bool) {
  return Form && Form->TreeControl ? Form->TreeControl->ScrollToPath(path) : nullptr;
}

void TSlideShowPlayerCatalogApplication::SetFocusedObject(TSlideShowObject* obj, bool) {
  // Needs no UpdateActions, unlike the selecting methods: the actions depend on the number of
  // selected objects, not on the focus.
  if (Form && Form->TreeControl) Form->TreeControl->SetFocusedObject(obj);
}

TSlideShowObject* TSlideShowPlayerCatalogApplication::GetFocusedObject() {
  return Form && Form->TreeControl ? Form->TreeControl->GetFocusedObject() : nullptr;
}

TSlideShow* TSlideShowPlayerCatalogApplication::GetSlideShow() { return Form ? Form->SlideShow : nullptr; }

QMenu* TSlideShowPlayerCatalogApplication::GetObjectsPopupMenu() { return Form ? Form->ObjectsPopupMenu : nullptr; }

void TSlideShowPlayerCatalogApplication::ShowHelp(std::int32_t, const std::string&, const std::string&) {
  // The topic arguments are ignored; each request gets the same message.
  ShowMessageBox(LoadResString(SCatalogNoHelp), mtInformation, MsgDlgButtons(mbOK), Form);
}

// --- the form ---

TSlideShowPlayerCatalogForm::TSlideShowPlayerCatalogForm(QWidget* owner)
    : QDialog(owner), Selection(NewObject<TSlideShowObjectList>(nullptr, false)) {
  // Kept by reference count, so others may hold it longer than the form lives. The destructor
  // therefore clears its Form pointer, and the methods that reach into the form test that pointer
  // first.
  FApplication = IPtr<TSlideShowPlayerCatalogApplication>(NewObject<TSlideShowPlayerCatalogApplication>(this));
  // Installed before the actions and views are made, and held by pointer so that the destructor
  // can choose when the old link comes back.
  FLink = std::make_unique<TMainApplicationLinkScope>(FApplication.get());
  // Without player information the program's own name and version.
  std::string caption;
  // With neither source the title is the storyboard caption alone; with a product "Show" of
  // version "2" it becomes "Show 2 - " and the caption.
  if (IPtr<IApplicationInfo> info = GetPlayerApplicationInfo() ? GetPlayerApplicationInfo() : FindApplicationInfo())
    caption = info->GetProductName() + " " + info->GetVersion() + " - ";
  setWindowTitle(QString::fromStdString(caption + LoadResString(SStoryboardCaption)));
  resize(CatalogClientWidth, CatalogClientHeight);

  // The actions come first because CreateMenus places them and reads their visibility. The closing
  // UpdateActions finds no tree control yet and so disables the object actions until there is a
  // selection.
  CreateActions();
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  ActionMainMenuBar1 = new QMenuBar(this);
  layout->setMenuBar(ActionMainMenuBar1);
  ToolBar1 = new QToolBar(this);
  layout->addWidget(ToolBar1);
  ViewManager = new TViewManager(this);
  ViewManager->SetAllowDocking(false);
  // The class name alone decides which view is given; the second name is ignored.
  ViewManager->OnNeedView = [this](TViewManager*, const std::string& className, const std::string&, TView*& view) {
    ViewManagerNeedView(className, view);
  };
  // The stretch factor gives the views the height that the tool bar and status bar leave over.
  layout->addWidget(ViewManager, 1);
  StatusBar = new QStatusBar(this);
  layout->addWidget(StatusBar);
  CreateMenus();
  CreateDesignedViews();
  UpdateActions();
}

TSlideShowPlayerCatalogForm::~TSlideShowPlayerCatalogForm() {
  // Its hand-overs reach the views: it ends before them.
  FThumbnails.reset();
  // This is a reference to an interface of one of the views, so it is let go before they are
  // deleted.
  TreeControl = nullptr;
  // The views use the selection and the show: they go first.
  ViewManager->Clear();
  // A QPointer turns null when its widget is deleted, so a view that the manager has already freed
  // is not deleted twice. Those that were never placed in the manager are freed here.
  for (const QPointer<TView>& view : FDesignedViews) delete view.data();
  FApplication->Form = nullptr;
  // The previous link returns after the views are gone: whatever they ask while being torn down
  // still meets this application object rather than the outer one.
  FLink.reset();
}

IOldSlideShowMainApplication* TSlideShowPlayerCatalogForm::MainApplication() const { return FApplication.get(); }

void TSlideShowPlayerCatalogForm::CreateActions() {
  const auto make = [this](const TResourceString& text, const QKeySequence& shortcut = {}) {
    auto* action = new QAction(QString::fromStdString(LoadResString(text)), this);
    action->setStatusTip(action->text());
    if (!shortcut.isEmpty()) action->setShortcut(shortcut);
    // Added to the form itself as well, so that the shortcut belongs to the window and does not
    // depend on a menu or tool bar holding the action.
    addAction(action);
    return action;
  };
  QuitAction = make(SCatalogQuit, QKeySequence(Qt::Key_Escape));
  PlayAtAction = make(SCatalogPlayAt, QKeySequence(Qt::CTRL | Qt::Key_Q));
  InfoAction = make(SCatalogInfo);
  PreviewAction = make(SCatalogPreview);
  WinBackgroundAction = make(SCatalogWallpaper);
  SendEMailAction = make(SCatalogEMail);
  OpenInApplicationAction = make(SCatalogOpen);
  SearchAction = make(SCatalogSearch, QKeySequence(Qt::CTRL | Qt::Key_F));
  FloatWindowsAction = new QAction(this);
  SaveViewAction = new QAction(this);
  FloatWindowsAction->setVisible(false);
  SaveViewAction->setVisible(false);
  // Nothing in the program offers them: their buttons and items stay hidden.
  InfoAction->setVisible(GetInfoDialog() != nullptr);
  // Settled once, at construction: the menus and the tool bar are built from this visibility, so a
  // hook set later does not bring the item back.
  SearchAction->setVisible(bool(BrowserCommandHooks().SearchSlideShow));

  // The link is read anew at each trigger instead of being captured, so a command goes to
  // whichever application is linked at that moment.
  const auto link = [] { return MainApplicationLinkGlobal(); };
  connect(QuitAction, &QAction::triggered, this, [this] { close(); });
  connect(PlayAtAction, &QAction::triggered, this, [this] {
    // Read before the window closes. Of several selected objects the first counts; without a
    // selection the chooser's caller gets nil.
    ChosenObject = TreeControl ? TreeControl->GetFirstSelected() : nullptr;
    close();
  });
  connect(InfoAction, &QAction::triggered, this, [this] {
    if (IPtr<IInfoDialog> dialog = GetInfoDialog()) {
      dialog->SetSlideShow(SlideShow);
      dialog->Execute();
    }
  });
  connect(PreviewAction, &QAction::triggered, this, [link] {
    if (auto app = link()) app->ShowFullSize();
  });
  connect(WinBackgroundAction, &QAction::triggered, this, [link] {
    if (auto app = link()) app->SetFocusedAsWallpaper();
  });
  connect(SendEMailAction, &QAction::triggered, this, [link] {
    if (auto app = link()) app->SendSelectionByEMail();
  });
  connect(OpenInApplicationAction, &QAction::triggered, this, [link] {
    if (auto app = link()) app->OpenInAssociatedApplication();
  });
  connect(SearchAction, &QAction::triggered, this, [this] {
    if (BrowserCommandHooks().SearchSlideShow) BrowserCommandHooks().SearchSlideShow(SlideShow);
  });
}

void TSlideShowPlayerCatalogForm::CreateMenus() {
  // A menu whose items are all hidden is hidden itself: the search menu holds SearchAction alone,
  // so without the search hook anyVisible stays false. QAction::isVisible tells the action's own
  // property, unlike QWidget::isVisible, and so works before the window is shown.
  const auto menu = [this](const TResourceString& title, std::initializer_list<QAction*> actions) {
    QMenu* result = ActionMainMenuBar1->addMenu(QString::fromStdString(LoadResString(title)));
    bool anyVisible = false;
    for (QAction* action : actions) {
      result->addAction(action);
      anyVisible = anyVisible || action->isVisible();
    }
    result->menuAction()->setVisible(anyVisible);
  };
  menu(SCatalogFileMenu, {QuitAction});
  menu(SCatalogPictureMenu, {PreviewAction, WinBackgroundAction, SendEMailAction, OpenInApplicationAction});
  menu(SCatalogSlideShowMenu, {PlayAtAction});
  menu(SCatalogFindMenu, {SearchAction});
  menu(SCatalogHelpMenu, {InfoAction});

  ToolBar1->addAction(PlayAtAction);
  ToolBar1->addSeparator();
  ToolBar1->addAction(PreviewAction);
  ToolBar1->addAction(SendEMailAction);
  ToolBar1->addAction(OpenInApplicationAction);
  ToolBar1->addAction(WinBackgroundAction);
  // A hidden group leaves no second separator behind.
  if (SearchAction->isVisible() || InfoAction->isVisible()) {
    ToolBar1->addSeparator();
    ToolBar1->addAction(SearchAction);
    ToolBar1->addAction(InfoAction);
  }
  ToolBar1->addSeparator();
  ToolBar1->addAction(QuitAction);
  ToolBar1->addAction(FloatWindowsAction);
  ToolBar1->addAction(SaveViewAction);

  // Holds the same action objects as the menus and the tool bar, and exactly those that
  // UpdateActions switches; one setEnabled therefore changes all three places. GetObjectsPopupMenu
  // hands this menu out.
  ObjectsPopupMenu = new QMenu(this);
  ObjectsPopupMenu->addAction(PlayAtAction);
  ObjectsPopupMenu->addSeparator();
  ObjectsPopupMenu->addAction(PreviewAction);
  ObjectsPopupMenu->addAction(SendEMailAction);
  ObjectsPopupMenu->addAction(OpenInApplicationAction);
  ObjectsPopupMenu->addAction(WinBackgroundAction);
}

void TSlideShowPlayerCatalogForm::CreateDesignedViews() {
  // Made directly and not through a plug-in, so it exists whatever is registered; LoadViewLayout
  // and FormActivate rely on that. Like the other designed views it starts hidden and outside the
  // manager, until the layout asks for it or LoadViewLayout adds it.
  CatalogView = NewObject<TCatalogView>(this);
  CatalogView->setObjectName("CatalogView");
  CatalogView->hide();
  FDesignedViews.emplace_back(CatalogView);
  for (const TCatalogDesignedView& designed : CatalogDesignedViews) {
    const TViewPluginClass* pluginClass = CatalogViewPluginOf(designed.ClassName);
    TView* view = pluginClass ? pluginClass->CreateView(this) : nullptr;
    // No registered plug-in, or one that makes no view, leaves the view out; a request for it is
    // later answered with nil.
    if (view == nullptr) continue;
    view->setObjectName(designed.ComponentName);
    view->hide();
    FDesignedViews.emplace_back(view);
  }
}

void TSlideShowPlayerCatalogForm::ViewManagerNeedView(const std::string& className, TView*& view) {
  // The answer stays nil unless a designed view fits. It must still exist, have the class asked
  // for and not stand in the manager yet, so one view is not placed twice: a second request for a
  // class finds its view taken and gets nil.
  view = nullptr;
  for (const QPointer<TView>& designed : FDesignedViews)
    if (designed && designed->ClassName() == className && !ViewManager->Views().Contains(designed)) {
      view = designed;
      return;
    }
}

void TSlideShowPlayerCatalogForm::LoadViewLayout() {
  QFile file(PlayerCatalogLayoutResource);
  if (file.open(QIODevice::ReadOnly)) {
    const QByteArray bytes = file.readAll();
    TMemoryStream stream;
    stream.WriteBuffer(bytes.constData(), bytes.size());
    // Writing left the position at the end of the data; the manager has to read from the
    // beginning.
    stream.SetPosition(0);
    try {
      // A layout that fails while loading does not keep the window from opening: a standard
      // exception ends here, and the check for the catalog below still runs on whatever was
      // loaded.
      ViewManager->LoadFromStream(&stream);
    } catch (const std::exception&) {
    }
  }
  // The catalog is the storyboard: it is there whatever the layout held.
  if (!ViewManager->Views().Contains(CatalogView)) {
    ViewManager->Views().Add(CatalogView);
    CatalogView->ManualDock(ViewManager, nullptr, alClient);
  }
}

void TSlideShowPlayerCatalogForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (FirstActivation) {
    // Loading waits for the first show because the show is set after the constructor. Qt also
    // sends show events later, for instance when a minimized window is restored; the flag keeps
    // those from loading again, and clearing it first covers one that arrives during FormActivate.
    FirstActivation = false;
    FormActivate();
  }
}

void TSlideShowPlayerCatalogForm::FormActivate() {
  LoadViewLayout();
  // Runs over a copy, so a change to the manager's list during wiring does not upset the loop.
  for (TView* view : std::vector<TView*>(ViewManager->Views().ToVector())) WireView(view);
  // Wiring has already taken the first tree view in the manager's order as the current one; this
  // puts the catalog in its place, whatever the layout's order.
  TreeControl = Query<ISlideShowTreeControl>(CatalogIdentityOf(CatalogView));
  UpdateActions();
  // A new thumbnail reaches every view; what they report meanwhile is dropped.
  FThumbnails = std::make_unique<TStoryboardThumbnails>(SlideShow, [this] {
    // Unlike the callbacks in WireView, this does not return when Busy is set: a thumbnail that
    // arrives during another handler is still passed on, and the scope then puts back the value it
    // found.
    TCatalogBusyScope busy(Busy);
    DispatchShowChanges();
  });
  FThumbnails->Start();
}

std::vector<IPtr<ISlideShowControl>> TSlideShowPlayerCatalogForm::SlideShowControls() const {
  // Asked afresh at each call, so views opened since are included and designed views not placed in
  // the manager are not. The returned references keep the interfaces held while the caller loops.
  std::vector<IPtr<ISlideShowControl>> result;
  for (TView* view : ViewManager->Views().ToVector())
    if (IPtr<ISlideShowControl> control = Query<ISlideShowControl>(CatalogIdentityOf(view))) result.push_back(control);
  return result;
}

std::vector<IPtr<ISlideShowTreeControl>> TSlideShowPlayerCatalogForm::TreeControls() const {
  std::vector<IPtr<ISlideShowTreeControl>> result;
  for (TView* view : ViewManager->Views().ToVector())
    if (IPtr<ISlideShowTreeControl> tree = Query<ISlideShowTreeControl>(CatalogIdentityOf(view)))
      result.push_back(tree);
  return result;
}

bool TSlideShowPlayerCatalogForm::IsTreeControl(ISlideShowTreeControl* sender) const {
  // Compares the views behind the interfaces, not the interface pointers. False without a sender
  // or a current tree.
  return sender && TreeControl && sender->ViewObject() == TreeControl->ViewObject();
}

void TSlideShowPlayerCatalogForm::DispatchShowChanges() {
  // The recorded changes are cleared after the views have been told, so that they are still there
  // while the views handle the call.
  for (const IPtr<ISlideShowControl>& control : SlideShowControls()) control->ChangesApplied();
  if (SlideShow) SlideShow->ClearChanges();
}

void TSlideShowPlayerCatalogForm::WireView(TComponent* control) {
  if (auto* view = dynamic_cast<TView*>(control)) view->SetShowHint(true);
  IPtr<ISlideShowControl> slideShowControl = Query<ISlideShowControl>(CatalogIdentityOf(control));
  // A view that shows nothing of the show gets its hints and no more.
  if (!slideShowControl) return;
  // The views all share the form's one selection list, so a change of selection has to be
  // announced but not copied.
  slideShowControl->SetSlideShow(SlideShow, Selection.get());
  slideShowControl->SetOnActivate([this](ISlideShowTreeControl* sender) {
    // Drops what views report while the form is itself passing something on. Without this guard, a
    // view that reports the change it was just told of would start the round again.
    if (Busy) return;
    TCatalogBusyScope busy(Busy);
    // The view last activated becomes the one that the actions, the focus hand-over and the
    // application object work with.
    TreeControl = sender;
    UpdateActions();
  });
  slideShowControl->SetOnChanged([this](ISlideShowControl*) {
    if (Busy) return;
    TCatalogBusyScope busy(Busy);
    DispatchShowChanges();
    UpdateActions();
  });
  slideShowControl->SetOnSelectionChanged([this](ISlideShowControl* sender) {
    if (Busy) return;
    TCatalogBusyScope busy(Busy);
    // The sender is told as well and finds itself in the argument; the tree and focus handlers
    // below leave it out instead.
    for (const IPtr<ISlideShowControl>& other : SlideShowControls()) other->SelectionChanged(sender);
    UpdateActions();
  });
  slideShowControl->SetOnExecuteObject([this](TObject*) {
    if (Busy) return;
    TCatalogBusyScope busy(Busy);
    // Does the same as the preview action, and through the link too.
    if (IPtr<IOldSlideShowMainApplication> app = MainApplicationLinkGlobal()) app->ShowFullSize();
  });
  IPtr<ISlideShowTreeControl> tree = Query<ISlideShowTreeControl>(slideShowControl);
  if (!tree) return;
  tree->SetOnTreeChanged([this](ISlideShowTreeControl* sender) {
    if (Busy) return;
    TCatalogBusyScope busy(Busy);
    // The actions follow the current tree alone, while the news of the changed tree goes to the
    // other views whichever tree sent it.
    if (IsTreeControl(sender)) UpdateActions();
    for (const IPtr<ISlideShowControl>& other : SlideShowControls())
      if (other->ViewObject() != sender->ViewObject()) other->TreeChanged(sender);
  });
  tree->SetOnFocusChanged([this](ISlideShowTreeControl* sender) {
    // Only the current tree leads the focus. The other trees are made to follow it, and the
    // reports this causes in them are dropped by the Busy test.
    if (Busy || !IsTreeControl(sender)) return;
    TCatalogBusyScope busy(Busy);
    for (const IPtr<ISlideShowTreeControl>& other : TreeControls())
      if (other->ViewObject() != sender->ViewObject()) other->SetFocusedObject(sender->GetFocusedObject());
  });
  // The first tree wired becomes the current one; a view opened later does not take over until it
  // is activated.
  if (!TreeControl) TreeControl = tree;
}

void TSlideShowPlayerCatalogForm::UpdateActions() {
  // Having no tree control counts as having nothing selected.
  const bool any = TreeControl && TreeControl->GetSelectedCount() > 0;
  for (QAction* action : {PreviewAction, WinBackgroundAction, SendEMailAction, OpenInApplicationAction, PlayAtAction})
    action->setEnabled(any);
}

// --- the chooser ---

namespace {
TSlideShowObject* ChooseFromPlayerStoryboard(QWidget* owner, TSlideShow* show) {
  TSlideShowPlayerCatalogForm form(owner);
  // Must come before exec, whose first show event hands the show to the views and the thumbnails.
  form.SlideShow = show;
  form.exec();
  // The pointer is copied out before the form is destroyed.
  return form.ChosenObject;
}
}  // namespace

// The player side reaches the storyboard through this function pointer; finalizing clears it, so
// that no call lands here afterwards.
void InitializeSlideShowPlayerCatalogUnit() { PlayerStoryboardChooser() = &ChooseFromPlayerStoryboard; }

void FinalizeSlideShowPlayerCatalogUnit() { PlayerStoryboardChooser() = nullptr; }
