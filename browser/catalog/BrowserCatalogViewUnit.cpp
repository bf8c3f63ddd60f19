#include "browser/catalog/BrowserCatalogViewUnit.h"

#include "browser/application/BrowserMainApplication.h"
#include "browser/catalog/SlideShowCatalog.h"
#include "browser/mainwindow/BrowserCommandHooks.h"
#include "browser/mainwindow/FolderSlideShowContextMenuManager.h"
#include "framework/FilenameTools.h"
#include "framework/Localizer.h"
#include "slideshow/FolderSlideShowObject.h"
#include "slideshow/SlideShowObject.h"
#include "slideshow/SlideShowObjectList.h"
#include "views/info/RepositoryViewUnit.h"
#include "views/settings/MainPropertiesUnit.h"

#include <QAction>
#include <QMenu>

#include <utility>

namespace {

constexpr TResourceString SKatalog{"BrowserCatalogViewUnit.SKatalog", "Katalog"};
constexpr TResourceString SKatalogDescription{"BrowserCatalogViewUnit.SKatalogDescription",
                                              "Brisvues Katalogübersicht"};
// Painted word-wrapped and centred: lines are separated by "\n".
constexpr TResourceString SEmptyFolder{
    "BrowserCatalogViewUnit.SEmptyFolder",
    "Dieser Ordner beinhaltet keine Multimedia-Dateien oder Brisvue ist nicht konfiguriert, um diese "
    "anzuzeigen.\n\nWählen Sie einen anderen Ordner aus oder ändern Sie die anzuzeigenden Dateien unter:\n\n"
    "\"Optionen\" -> \"Programm-Einstellungen\" -> \"Dateitypenauswahl\"."};

TBrowserApplicationGetter& ApplicationGetter() {
  static TBrowserApplicationGetter getter;
  return getter;
}

// The running browser application's interface I; nil without one.
template <class I>
IPtr<I> BrowserApplicationAs() {
  IPtr<I> result;
  if (!ApplicationGetter()) return result;
  if (IInterface* application = ApplicationGetter()()) Supports(application, result);
  return result;
}

// Only objects and file names are dragged out; nothing is taken in.
void SwitchOffBrowserAdapters(TSlideShowCatalog* catalog) {
  catalog->SetAutoScroll(false);
  catalog->RegisterSlideShowObjectRefDragDataFormatAdapter = false;
  catalog->RegisterApplicationHandleDragDataFormatAdapter = false;
  catalog->RegisterSlideShowPointerDragDataFormatAdapter = false;
  catalog->RegisterSlideShowObjectDropDataFormatAdapter = false;
  catalog->RegisterSlideShowObjectRefDropDataFormatAdapter = false;
  catalog->RegisterApplicationHandleDropDataFormatAdapter = false;
  catalog->RegisterSlideShowPointerDropDataFormatAdapter = false;
  catalog->RegisterFilenameDropDataFormatAdapter = false;
  catalog->RegisterToolBoxPresetDropDataFormatAdapter = false;
}

}  // namespace

void SetBrowserCatalogApplicationGetter(TBrowserApplicationGetter getter) { ApplicationGetter() = std::move(getter); }

IInterface* GetBrowserCatalogApplication() { return ApplicationGetter() ? ApplicationGetter()() : nullptr; }

TBrowserCatalogView::TBrowserCatalogView(QWidget* parent) : TCatalogView(parent, &SwitchOffBrowserAdapters) {
  Catalog->SetEmptyText(LoadResString(SEmptyFolder));
  Catalog->OnBeforePoPup = [this](TObject* sender) { ShowShellContextMenu(sender); };
  Catalog->SetPopupMenu(nullptr);
  // In place of the base view's Delete, copy, cut and paste keys.
  Catalog->OnKeyDown = [this](TObject* sender, int& key, TShiftState shift) { BrowserKeyDown(sender, key, shift); };
  Catalog->OnKeyUp = [this](TObject* sender, int& key, TShiftState shift) { BrowserKeyUp(sender, key, shift); };
  Catalog->OnGetHint = [this](TObject* sender, TVirtualTreeDataNode* node, std::string& hint) {
    BrowserGetHint(sender, node, hint);
  };
}

TBrowserCatalogView::~TBrowserCatalogView() {
  Catalog->OnBeforePoPup = nullptr;
  Catalog->OnKeyDown = nullptr;
  Catalog->OnKeyUp = nullptr;
  Catalog->OnGetHint = nullptr;
}

std::string TBrowserCatalogView::DefaultCaption() { return LoadResString(SKatalog); }

void TBrowserCatalogView::BrowserGetHint(TObject*, TVirtualTreeDataNode* node, std::string& hint) {
  TSlideShowObject* obj = GetNodeObject(node);
  if (obj == nullptr) return;
  hint = obj->GetDisplayName();
  const std::string failure = ThumbnailFailureText(obj);
  if (!failure.empty()) hint += "\n" + failure;
}

void TBrowserCatalogView::BrowserKeyDown(TObject*, int& key, TShiftState) {
  if (key == Qt::Key_Delete) {
    // The application reads Shift itself (for good instead of the trash).
    if (IPtr<IBrowserFileCommands> commands = BrowserApplicationAs<IBrowserFileCommands>())
      commands->DeleteSelectedFiles();
    return;
  }
  if (key != Qt::Key_Return && key != Qt::Key_Enter) return;
  // The catalog's own selection: the shared list stands for the focused
  // object when nothing is selected, which the user did not choose.
  TSlideShowObject* first = SelectedObjectForCommand();
  if (first == nullptr) return;
  if (first->InheritsFrom(ClassOf<TFolderSlideShowObject>())) {
    // Copied: the folder change frees the object.
    const std::string folder = static_cast<TFolderSlideShowObject*>(first)->FolderPath;
    if (IPtr<IBrowserFolder> browser = BrowserApplicationAs<IBrowserFolder>()) browser->SetFolder(folder, false);
  } else {
    TMainProperties* settings = GetMainProperties();
    TInterfacedPlugin* plugin = settings ? settings->GetDoubleClickPlugin() : nullptr;
    if (plugin != nullptr && BrowserCommandHooks().RunDoubleClickPlugin)
      BrowserCommandHooks().RunDoubleClickPlugin(plugin, first);
  }
  if (IPtr<IBrowserFileCommands> commands = BrowserApplicationAs<IBrowserFileCommands>())
    commands->CatalogCommandDone();
}

TSlideShowObject* TBrowserCatalogView::SelectedObjectForCommand() {
  TSlideShowObject* focused = GetFocusedObject();
  if (focused != nullptr && IsSelected(focused)) return focused;
  return GetFirstSelected();
}

void TBrowserCatalogView::ShowShellContextMenu(TObject*) {
  TFolderSlideShowContextMenuManager* manager = MainFolderContextMenuManager();
  if (manager == nullptr) return;
  manager->ShellMenuEnabled = true;
  manager->MergeOwnItems = true;
  manager->MenuMode = 0;
  manager->FallbackEnabled = true;
  IPtr<IBrowserFolder> browser = BrowserApplicationAs<IBrowserFolder>();
  manager->FallbackPath = browser ? ExtractFilePath(browser->GetLastFolder()) : std::string();
  // The objects selected in the catalog; with none, or asked for on the
  // empty space, the folder's menu (not the focused object's, which the
  // shared list would name).
  TOwnedObject<TSlideShowObjectList> selected;
  if (!Catalog->ContextMenuOnBackground()) selected = GetSelectedObjects();
  manager->ShowForObjectsAt(selected.get(), this);
  // The menu's system entries are the catalog's commands too; the window's
  // own entries in it follow their command themselves.
  QMenu* menu = manager->GetShownMenu();
  if (menu == nullptr || menu->property(CommandStepProperty).toBool()) return;
  menu->setProperty(CommandStepProperty, true);
  QObject::connect(menu, &QMenu::triggered, this, [](QAction* action) {
    if (action->property(CommandStepProperty).toBool()) return;
    if (IPtr<IBrowserFileCommands> commands = BrowserApplicationAs<IBrowserFileCommands>())
      commands->CatalogCommandDone();
  });
}

void TBrowserCatalogView::SetFocus() {
  setFocus();
  Catalog->setFocus();
  // The focused node stays where the user left it while it is selected or
  // nothing is.
  TVirtualTreeDataNode* focused = Catalog->FocusedNode();
  if (Catalog->SelectedCount() > 0 && (focused == nullptr || !Catalog->IsSelected(focused)))
    Catalog->SetFocusedNode(Catalog->GetFirstSelected());
}

void TBrowserCatalogView::FrameEnter(TObject* sender) {
  TCatalogView::FrameEnter(sender);
  // The full-size preview shows the catalog's object again, not the
  // repository's.
  if (TViewManager* manager = GetManager())
    if (TView* repository = manager->FindView(ClassOf<TRepositoryView>()))
      static_cast<TRepositoryView*>(repository)->SetFocusFlag(false);
}

// --- TBrowserCatalogViewPlugin ---

const TViewClass* TBrowserCatalogViewPlugin::ViewClass() { return ClassOf<TBrowserCatalogView>(); }

std::string TBrowserCatalogViewPlugin::PluginDescription() { return LoadResString(SKatalogDescription); }

std::string TBrowserCatalogViewPlugin::PluginCopyright() { return TCatalogViewPlugin::PluginCopyright(); }

// --- the unit ---

void InitializeBrowserCatalogViewUnit() {
  if (PluginRegistry != nullptr) {
    PluginRegistry->UnregisterPlugin(ClassOf<TCatalogViewPlugin>());
    PluginRegistry->RegisterPlugin(ClassOf<TBrowserCatalogViewPlugin>());
  }
  // Both views store under one registry value: a second entry would
  // overwrite the user's switches with its defaults at every exit.
  RegisterCatalogViewProperties();
}

void FinalizeBrowserCatalogViewUnit() {
  if (PluginRegistry != nullptr) PluginRegistry->UnregisterPlugin(ClassOf<TBrowserCatalogViewPlugin>());
}
