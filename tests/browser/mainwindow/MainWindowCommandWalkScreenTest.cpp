// The class of faults the catalog's key tests each meet once, walked whole:
// every command of the main window and the catalog, the selection gestures
// and the keys that are no command, from every selection, with every answer
// to its dialogs, and the commands of the docked and floating views, on a
// real X server from the program's own start. Runs only on the xcb platform;
// CTest starts it through xvfb-run (see tests/CMakeLists.txt) and skips it
// where xvfb-run is missing.
#include "browser/StartFixture.h"

#include "browser/application/BrowserMainApplication.h"
#include "browser/catalog/BrowserCatalogViewUnit.h"
#include "browser/catalog/CatalogViewUnit.h"
#include "browser/catalog/SlideShowCatalog.h"
#include "browser/mainwindow/BrowserCommandHooks.h"
#include "browser/mainwindow/MainUnit.h"
#include "browser/scan/BrowserThread.h"
#include "framework/FileNameInt.h"
#include "slideshow/PicSlideShowObject.h"
#include "slideshow/SlideShow.h"
#include "slideshow/SlideShowLogoProperties.h"
#include "slideshow/SlideShowObjectList.h"
#include "views/docking/ViewManager.h"
#include "views/docking/ViewPlugin.h"
#include "views/info/RepositoryViewUnit.h"
#include "views/info/SlideShowControlInterfaces.h"
#include "views/widgets/VETDirectoryBox.h"

#include "RecordingXdgOpen.h"
#include "WalkDialogAnswerer.h"
#include "XTestInput.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QVariant>
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <typeinfo>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using start_fixture::WaitFor;

namespace {

// X key symbols.
constexpr unsigned long WalkKeyReturn = 0xff0d;
constexpr unsigned long WalkKeyDelete = 0xffff;
constexpr unsigned long WalkKeyEscape = 0xff1b;
constexpr unsigned long WalkKeySpace = 0x20;
constexpr unsigned long WalkKeyA = 0x61;
constexpr unsigned long WalkKeyControl = 0xffe3;
constexpr unsigned long WalkKeyShift = 0xffe1;

class MainWindowCommandWalkScreenTest : public StartFixture {};

// The start states: what is selected (file names; "sub" the folder entry),
// which object is focused ("" none) and whether the folder entries are
// shown. The program lists folder entries before the pictures, so the
// states without them start in a folder whose first object is a picture.
struct TStartState {
  const char* Name;
  std::vector<std::string> Selected;
  std::string Focused;
  bool Folders;
};

// What a command is: an action of the main window (menus, tool bar, context
// menu and shortcuts trigger these), a key or a mouse gesture on the
// catalog, or an action or key of another view, which acts within it.
enum class TKind {
  Action,
  Key,
  DoubleClick,
  CtrlClickNeighbour,
  CtrlClickFocused,
  ShiftClick,
  RubberBand,
  ViewAction,
  ViewKey,
};

struct TCommand {
  std::string Name;
  TKind Kind = TKind::Action;
  QString ObjectName, Text;
  QVariant Data;
  unsigned long Key = 0;
  unsigned long Modifier = 0;
  bool FromEveryState = true;
  // A key that is no command: selection and focus stay as they are.
  bool NoCommand = false;
  // It changes the selection itself (select all, a double click): the
  // selection need not survive it.
  bool Selects = false;
};

// The catalog as the user sees it: its objects in their order, which of
// them are selected and which is focused, and whether it shows the walk's
// folder at all.
struct TCatalogState {
  std::vector<std::string> Order;
  std::set<std::string> Selected;
  std::string Focused;
  bool InFolder = false;
};

std::string Joined(const std::set<std::string>& names) {
  std::string text = "{";
  for (const std::string& name : names) text += (text.size() > 1 ? ", " : "") + name;
  return text + "}";
}

// Runs the events for a while: the settle time in which a late change (a
// focus taken 300 ms after a dialog closed) shows before the rules are
// looked at again.
void RunEventsFor(std::chrono::milliseconds span) {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < span.count()) {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
}

// Waits for the condition, with a bound far below WaitFor's: a rule broken
// for good fails within it.
bool WaitUpTo(const std::function<bool()>& condition, std::chrono::seconds bound) {
  QElapsedTimer timer;
  timer.start();
  while (!condition()) {
    if (timer.elapsed() > std::chrono::duration_cast<std::chrono::milliseconds>(bound).count()) return false;
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

bool WidgetWithin(const QWidget* widget, const QWidget* outer) {
  return widget != nullptr && outer != nullptr && (widget == outer || outer->isAncestorOf(widget));
}

// The view an action belongs to, other than the catalog's; nullptr for the
// main window's own actions.
TView* OwnViewOf(QObject* object) {
  for (QObject* up = object; up != nullptr; up = up->parent())
    if (auto* view = dynamic_cast<TView*>(up)) return dynamic_cast<TBrowserCatalogView*>(view) ? nullptr : view;
  return nullptr;
}

}  // namespace

// The class of faults the mends of the catalog's selection each met once:
// after every command of the main window and the catalog, after the
// selection gestures and the keys that are no command, from every
// selection, and whatever the user answers its dialogs, the catalog has the
// keys while the window is active; the selection and the focused object
// survive what does not remove them; what removes them hands the selection
// to the neighbour; a selection the program makes is the focused object, in
// view; no command acts on an object the user did not select, and no
// message box but a question shows. A docked or floating view's own
// commands act within it and leave it the keys. The rules hold once the
// command settled and again after a settle time, and the walk counts its
// commands against the action list.
TEST_F(MainWindowCommandWalkScreenTest, EveryCommandFromEverySelectionLeavesTheCatalogTheKeys) {
  if (QGuiApplication::platformName() != "xcb")
    GTEST_SKIP() << "needs an X server (the xcb platform); CTest runs it under xvfb-run";
  TXTestInput input;
  ASSERT_TRUE(input.IsValid()) << "needs the X libraries with XTest (libx11-6, libxtst6)";
  // "Hilfe" and "Datei in Anwendung öffnen" hand files to the desktop.
  TRecordingXdgOpen xdgOpen;
  ASSERT_TRUE(xdgOpen.IsValid());
  const std::string standardLayout = (Root / "program/Presets/Views/0/Standard.view").string();
  const fs::path elsewhere = Root / "elsewhere";
  fs::create_directories(elsewhere);

  // The fixture's four pictures and enough beside them that the folder is
  // taller than the catalog: a focus far down scrolls the view.
  std::map<std::string, QRgb> colours = start_fixture::FixtureColours();
  for (int i = 1; i <= 40; ++i) {
    const std::string name = std::string(i < 10 ? "p0" : "p") + std::to_string(i) + ".jpg";
    colours[name] = qRgb(40 + 4 * i, 90, 200 - 4 * i);
  }
  std::vector<std::string> pictures;
  for (const auto& [name, colour] : colours) pictures.push_back(name);
  const auto makeMissingPictures = [&] {
    for (const auto& [name, colour] : colours) {
      if (fs::exists(Pictures / name)) continue;
      QImage image(64, 48, QImage::Format_RGB32);
      image.fill(colour);
      if (!image.save(QString::fromStdString((Pictures / name).string()), "JPG")) return false;
    }
    return true;
  };
  ASSERT_TRUE(makeMissingPictures());

  // Not walked, each for its reason:
  const std::set<QString> excluded = {
      // "Beenden" ends the program (the placement tests walk it).
      QStringLiteral("CloseAction"),
  };
  // Disabled in every state, each for its reason: the walk starts each
  // command in the same folder, so there is no folder to go back to.
  const std::map<QString, std::string> disabledForReason = {
      {QStringLiteral("BackAction"), "needs a folder history"},
      {QStringLiteral("ForwardAction"), "needs a folder history"},
  };
  std::vector<std::string> disabledEverywhere;
  const TStartState states[] = {
      {"nothing selected, the focus scrolled down to p36 (Ctrl+click took it off), pictures first", {}, "p36.jpg",
       false},
      {"the first picture, first in the folder", {"blue.jpg"}, "blue.jpg", false},
      {"a middle picture below the folder entries", {"p12.jpg"}, "p12.jpg", true},
      {"the last picture, scrolled down", {"yellow.jpg"}, "yellow.jpg", false},
      {"several pictures far apart, with the folder entries", {"green.jpg", "p30.jpg"}, "p30.jpg", true},
      {"a folder entry", {"sub"}, "sub", true},
  };
  // The catalog's selection while a view's own commands are walked.
  const TStartState viewStates[] = {states[0], states[4]};
  // The entries put into "Ablage" for its commands.
  const std::vector<std::string> repositoryEntries = {"p05.jpg", "p06.jpg", "p07.jpg"};

  // What the file commands were handed: everything must have been selected.
  std::set<std::string> actedOn;
  TBrowserCommandHooks& hooks = BrowserCommandHooks();
  TBrowserCommandHooks saved;
  StartWith({"brisvue", Pictures.string()});
  std::vector<std::string> walked;
  std::vector<std::string> disabled;
  std::vector<std::string> fewerStates;
  std::vector<std::string> recordedBefore;
  std::size_t planned = 0, walkedCases = 0;
  RunProgram([&](TMainForm& form) {
    // The program's hooks, as its start made them.
    saved = hooks;
    const auto noteObject = [&](TSlideShowObject* obj) {
      const std::string name = FileNameOfObject(obj);
      actedOn.insert(name.empty() && obj != nullptr ? obj->GetDisplayName() : name);
    };
    const auto noteControl = [&](ISlideShowTreeControl* control) {
      if (control == nullptr) return;
      TOwnedObject<TSlideShowObjectList> list = control->GetSelectionWithChildren();
      for (int i = 0; list && i < list->GetCount(); ++i) noteObject(list->Items(i));
    };
    hooks.DeleteFiles = [&](const std::vector<std::string>& files, bool permanently) {
      for (const std::string& file : files) actedOn.insert(fs::path(file).filename().string());
      if (saved.DeleteFiles) saved.DeleteFiles(files, permanently);
    };
    hooks.RenameObjectFile = [&](TSlideShowObject* obj, TSlideShow* show) {
      noteObject(obj);
      if (saved.RenameObjectFile) saved.RenameObjectFile(obj, show);
    };
    hooks.ShowOriginalView = [&](TSlideShowObject* obj) {
      noteObject(obj);
      if (saved.ShowOriginalView) saved.ShowOriginalView(obj);
    };
    hooks.RunDoubleClickPlugin = [&](TInterfacedPlugin* plugin, TSlideShowObject* obj) {
      noteObject(obj);
      if (saved.RunDoubleClickPlugin) saved.RunDoubleClickPlugin(plugin, obj);
    };
    hooks.OpenObjectsInAssociatedApplication = [&](TSlideShow* show, ISlideShowTreeControl* control) {
      noteControl(control);
      if (saved.OpenObjectsInAssociatedApplication) saved.OpenObjectsInAssociatedApplication(show, control);
    };
    // The desktop's wallpaper and mail client are left alone: the objects are
    // noted only.
    hooks.SetObjectAsWallpaper = [&](TSlideShowObject* obj) {
      noteObject(obj);
      return true;
    };
    hooks.SendObjectsByEMail = [&](ISlideShowTreeControl* control) { noteControl(control); };
    TBrowserMainApplication* app = form.GetBrowserApplication();
    form.UserViewsFolderOverride = (Root / "data/views/").string();
    form.LayoutFileDialogHook = [&](bool save) -> std::string {
      // Accepted: a file; otherwise the dialog was cancelled.
      return save ? (Root / "walk.view").string() : standardLayout;
    };
    TDialogAnswerer answerer(form, "blue", "neu");
    const fs::path userViews = Root / "data/views";
    const auto layoutFiles = [&] {
      std::map<std::string, std::string> files;
      if (!fs::is_directory(userViews)) return files;
      for (const auto& entry : fs::directory_iterator(userViews))
        if (entry.is_regular_file()) {
          std::ifstream in(entry.path(), std::ios::binary);
          files[entry.path().filename().string()] = std::string(std::istreambuf_iterator<char>(in), {});
        }
      return files;
    };
    // The user's layouts are the walk's own: the start built the layout
    // menus from the home folder (other tests write there), so they are made
    // anew from the walk's folder, with one layout in it.
    fs::create_directories(userViews);
    fs::copy_file(standardLayout, userViews / "Walk.view", fs::copy_options::overwrite_existing);
    form.RebuildLayoutMenus();
    const std::map<std::string, std::string> startLayouts = layoutFiles();
    form.FolderChooserHook = [&](TVETDirectoryBox& box) {
      if (answerer.Answer != TAnswer::Accept) return false;
      box.Directory = elsewhere.string() + "/";
      return true;
    };

    // The catalog shown: one switched off by "Katalog", or one a new layout
    // replaces, may stay listed, hidden, for a while.
    const auto catalogView = [&]() -> TBrowserCatalogView* {
      TBrowserCatalogView* found = nullptr;
      for (TView* view : form.GetViewManager()->Views().ToVector())
        if (auto* catalog = dynamic_cast<TBrowserCatalogView*>(view);
            catalog != nullptr && (found == nullptr || (catalog->isVisible() && !found->isVisible())))
          found = catalog;
      return found;
    };
    const auto nameOf = [&](TSlideShowObject* obj) {
      const std::string file = FileNameOfObject(obj);
      return file.empty() ? obj->GetDisplayName() : file;
    };
    const auto fileNames = [&] {
      std::vector<std::string> names;
      TSlideShowObjectList* top = app->GetSlideShow()->Objects();
      for (int i = 0; i < top->GetCount(); ++i) names.push_back(nameOf(top->Items(i)));
      return names;
    };
    const auto settled = [&] {
      TBrowserThread* scan = app->GetScanThread();
      return QApplication::activeModalWidget() == nullptr && (scan == nullptr || scan->Finished()) &&
             !app->ThumbnailThreadsRunning() && !form.GetUpdateTimer().isActive() && !form.IsFolderRescanDue();
    };
    // The catalog's nodes by the names of their objects.
    const auto nodesByName = [&] {
      std::map<std::string, TVirtualTreeDataNode*> nodes;
      TBrowserCatalogView* view = catalogView();
      if (view == nullptr) return nodes;
      // A node learns its object as it is shown or walked to: after a sort,
      // those out of view have not yet.
      for (TVirtualTreeDataNode* node = view->Catalog->GetFirst(); node != nullptr;
           node = view->Catalog->GetNextInitialised(node)) {
      }
      TSlideShowObjectList* top = app->GetSlideShow()->Objects();
      for (int i = 0; i < top->GetCount(); ++i)
        if (TVirtualTreeDataNode* node = view->Catalog->FindNodeOfObject(top->Items(i)))
          nodes[nameOf(top->Items(i))] = node;
      return nodes;
    };
    const auto nodeNamed = [&](const std::string& name) -> TVirtualTreeDataNode* {
      const auto nodes = nodesByName();
      const auto found = nodes.find(name);
      return found == nodes.end() ? nullptr : found->second;
    };
    const auto inView = [&](TVirtualTreeDataNode* node) {
      TSlideShowCatalog* catalog = catalogView()->Catalog;
      const TRect cell = catalog->ContentToClientRect(catalog->GetNodeRect(node));
      return QRect(cell.Left, cell.Top, cell.Right - cell.Left, cell.Bottom - cell.Top)
          .intersects(catalog->rect());
    };
    const auto centreOf = [&](TVirtualTreeDataNode* node) {
      TSlideShowCatalog* catalog = catalogView()->Catalog;
      const TRect cell = catalog->ContentToClientRect(catalog->GetNodeRect(node));
      return catalog->mapToGlobal(QPoint((cell.Left + cell.Right) / 2, (cell.Top + cell.Bottom) / 2));
    };
    const auto catalogState = [&] {
      TCatalogState state;
      TBrowserCatalogView* view = catalogView();
      if (view == nullptr) return state;
      state.InFolder = view->isVisible() && app->GetLastFolder() == Pictures.string() + "/";
      std::map<TVirtualTreeDataNode*, std::string> names;
      for (const auto& [name, node] : nodesByName()) names[node] = name;
      TSlideShowCatalog* catalog = view->Catalog;
      for (TVirtualTreeDataNode* node = catalog->GetFirst(); node != nullptr; node = catalog->GetNextSibling(node)) {
        const auto named = names.find(node);
        const std::string name = named == names.end() ? "?" : named->second;
        state.Order.push_back(name);
        if (catalog->IsSelected(node)) state.Selected.insert(name);
        if (catalog->FocusedNode() == node) state.Focused = name;
      }
      return state;
    };
    // The folder as the walk starts each command: the pictures, the folder
    // entries as the state wants them, the settings and the layout as at
    // the start.
    const auto fixtureShown = [&](bool folders) {
      std::vector<std::string> names = fileNames();
      TBrowserCatalogView* view = catalogView();
      std::vector<std::string> shownPictures;
      for (const std::string& name : names)
        if (name.ends_with(".jpg")) shownPictures.push_back(name);
      return view != nullptr && view->isVisible() && view->window() == &form &&
             app->GetLastFolder() == Pictures.string() + "/" &&
             std::count(names.begin(), names.end(), "sub") == (folders ? 1 : 0) && shownPictures == pictures;
    };
    // What the walk waits for, when it waits in vain.
    const auto describe = [&] {
      std::string text = "folder " + app->GetLastFolder() + ", objects:";
      for (const std::string& name : fileNames()) text += " " + name;
      TBrowserThread* scan = app->GetScanThread();
      text += std::string(", modal ") + (QApplication::activeModalWidget() ? "open" : "none") + ", scan " +
              (scan == nullptr ? "none" : scan->Finished() ? "finished" : "running") + ", thumbnails " +
              (app->ThumbnailThreadsRunning() ? "running" : "done") + ", change timer " +
              (form.GetUpdateTimer().isActive() ? "on" : "off") + ", rescan " +
              (form.IsFolderRescanDue() ? "due" : "not due") + ", catalog " +
              (catalogView() ? (catalogView()->isVisible() ? "shown" : "hidden") : "none");
      return text;
    };
    const auto describeFocus = [&] {
      QWidget* focus = QApplication::focusWidget();
      std::string text = std::string("active window ") +
                         (QApplication::activeWindow() ? typeid(*QApplication::activeWindow()).name() : "none") +
                         ", focus on " + (focus ? typeid(*focus).name() : "nothing");
      if (focus != nullptr)
        for (QWidget* up = focus; up != nullptr; up = up->parentWidget())
          if (auto* view = dynamic_cast<TView*>(up)) {
            text += " in the view \"" + view->Caption() + "\"";
            break;
          }
      return text;
    };
    const auto repositoryView = [&]() -> TRepositoryView* {
      return dynamic_cast<TRepositoryView*>(form.GetViewManager()->FindView(ClassOf<TRepositoryView>()));
    };
    const auto repositoryNames = [&](bool selectedOnly) {
      std::set<std::string> names;
      TRepositoryView* repository = repositoryView();
      if (repository == nullptr) return names;
      TSlideShowObjectList* list = selectedOnly ? repository->GetSelection() : repository->GetRepository()->Objects();
      for (int i = 0; i < list->GetCount(); ++i) names.insert(nameOf(list->Items(i)));
      return names;
    };
    // "Ablage" holds its entries again, as drops put them there.
    const auto refillRepository = [&] {
      TRepositoryView* repository = repositoryView();
      if (repository == nullptr) return;
      const std::set<std::string> present = repositoryNames(false);
      TSlideShow* show = repository->GetRepository();
      bool changed = false;
      for (const std::string& name : repositoryEntries) {
        if (present.count(name)) continue;
        auto* picture = NewObject<TPicSlideShowObject>();
        picture->SetFileName((Pictures / name).string());
        show->Objects()->Add(picture);
        const TPath path = picture->GetPath();
        show->AddChange(nullptr, picture, &path, 0, ckInserted);
        changed = true;
      }
      if (changed) repository->ContentChanged();
    };
    const auto reset = [&](bool folders) -> bool {
      if (!makeMissingPictures()) return false;
      // The user's layouts as at the start: "Ansichten verwalten" removes
      // them, "Ansicht speichern" adds one.
      if (layoutFiles() != startLayouts) {
        for (const auto& [name, bytes] : layoutFiles())
          if (!startLayouts.count(name)) fs::remove(userViews / name);
        for (const auto& [name, bytes] : startLayouts) std::ofstream(userViews / name, std::ios::binary) << bytes;
        form.RebuildLayoutMenus();
      }
      for (const auto& entry : fs::directory_iterator(Pictures))
        if (entry.is_regular_file() && entry.path().extension() == ".jpg" &&
            !colours.count(entry.path().filename().string()))
          fs::remove(entry.path());
      fs::remove_all(elsewhere);
      fs::create_directories(elsewhere);
      TBrowserMainApplicationProperties* settings = app->Settings();
      const bool rescan = settings->ShowFolders != folders || settings->Recursive;
      settings->ShowFolders = folders;
      settings->Recursive = false;
      settings->FolderWatch = true;
      form.ShowFoldersAction->setChecked(folders);
      form.RecursiveScanAction->setChecked(false);
      form.FolderWatchAction->setChecked(true);
      if (settings->SortMode != 0) form.SortBy(0);
      if (form.FixedGUIAction->isChecked()) form.FixedGUIAction->trigger();
      // No logo before the show "Abspielen" starts: the walk closes the
      // player at once.
      app->GetSlideShow()->LogoProperties()->LogoKind = lkNone;
      TBrowserCatalogView* view = catalogView();
      if (view == nullptr || !view->isVisible() || view->window() != &form) form.LoadChosenLayout(standardLayout);
      refillRepository();
      if (!WaitFor(settled)) return false;
      if (rescan || !fixtureShown(folders)) app->SetFolder(Pictures.string() + "/", true);
      return WaitFor([&] { return settled() && fixtureShown(folders); });
    };
    const auto putState = [&](const TStartState& state) -> bool {
      form.activateWindow();
      if (!WaitFor([&] { return QApplication::activeWindow() == &form; })) {
        ADD_FAILURE() << "the window did not become active";
        return false;
      }
      TSlideShowCatalog* catalog = catalogView()->Catalog;
      catalog->setFocus();
      if (!WaitFor([&] { return catalog->hasFocus(); })) {
        ADD_FAILURE() << "the catalog did not take the focus: " << describeFocus();
        return false;
      }
      // A catalog a new layout made learns its nodes' objects as it shows
      // them.
      if (!WaitFor([&] {
            if (nodeNamed(state.Focused) == nullptr) return false;
            for (const std::string& name : state.Selected)
              if (nodeNamed(name) == nullptr) return false;
            return true;
          })) {
        ADD_FAILURE() << "the catalog does not show the pictures: " << describe();
        return false;
      }
      catalog->ClearSelection();
      for (const std::string& name : state.Selected) catalog->SetSelected(nodeNamed(name), true);
      catalog->SetFocusedNode(nodeNamed(state.Focused));
      catalog->ScrollIntoView(nodeNamed(state.Focused));
      if (WaitFor([&] {
            const TCatalogState now = catalogState();
            return now.Selected == std::set<std::string>(state.Selected.begin(), state.Selected.end()) &&
                   now.Focused == state.Focused && inView(nodeNamed(state.Focused));
          }))
        return true;
      ADD_FAILURE() << catalog->SelectedCount() << " selected, not " << state.Selected.size() << ": " << describe();
      return false;
    };

    ASSERT_TRUE(WaitFor([&] { return !form.IsFormCreated() && settled() && fixtureShown(false); })) << describe();
    // At the start the catalog has the keys and its first object selected.
    {
      SCOPED_TRACE("the start");
      ASSERT_TRUE(WaitFor([&] { return QApplication::activeWindow() == &form; }));
      EXPECT_TRUE(WaitFor([&] {
        TSlideShowCatalog* catalog = catalogView()->Catalog;
        return catalog->hasFocus() && catalog->SelectedCount() == 1 && catalog->IsSelected(catalog->GetFirst());
      })) << describeFocus();
    }

    // The commands: the window's actions as they are now, the catalog's
    // own keys and gestures, and the keys that are no command. An action is
    // found again by what it is when it is walked: a saved layout makes the
    // layout menus anew.
    const auto actionOf = [&](const TCommand& command, QObject* below) -> QAction* {
      for (QAction* action : below->findChildren<QAction*>())
        if (action->objectName() == command.ObjectName && action->text() == command.Text &&
            action->data() == command.Data && action->isVisible())
          return action;
      return nullptr;
    };
    // Commands that do not act on the selection (layouts, view and scan
    // switches, the options, help, the wizards' start) are walked from
    // nothing selected and from several pictures: from the other states
    // they would meet the same code. Every other command, and any command
    // added later, is walked from every state.
    const std::set<QString> settingsCommands = {
        QStringLiteral("SaveViewAction"),   QStringLiteral("SaveViewAsAction"),    QStringLiteral("LoadViewAction"),
        QStringLiteral("EditUserViewsAction"), QStringLiteral("FixedGUIAction"),   QStringLiteral("ShowFoldersAction"),
        QStringLiteral("RecursiveScanAction"), QStringLiteral("FolderWatchAction"), QStringLiteral("OptionsAction"),
        QStringLiteral("ProgrammOptionenAction"), QStringLiteral("HelpContentAction"), QStringLiteral("DeleteThumbsAction"),
        QStringLiteral("DummyWizardAction"),
    };
    // Commands that select by themselves.
    const std::set<QString> selectingCommands = {QStringLiteral("ActionSelectAll")};
    const auto isCommand = [&](QAction* action) {
      // Separators, menu headers (they open a menu) and the invisible
      // anchors (places for plug-in entries) are no commands.
      return !(action->isSeparator() || action->menu() != nullptr || !action->isVisible() ||
               action->property("Category").toString() == QLatin1String("ParentMenu") ||
               excluded.count(action->objectName()));
    };
    const auto commandOfAction = [&](QAction* action, TKind kind) {
      TCommand command;
      command.Name = action->text().remove('&').toStdString() + " (" +
                     (action->objectName().isEmpty() ? std::string("no name") : action->objectName().toStdString()) +
                     ")";
      command.Kind = kind;
      command.ObjectName = action->objectName();
      command.Text = action->text();
      command.Data = action->data();
      return command;
    };
    std::vector<TCommand> commands;
    for (QAction* action : form.findChildren<QAction*>()) {
      if (!isCommand(action) || OwnViewOf(action) != nullptr) continue;
      TCommand command = commandOfAction(action, TKind::Action);
      // A layout (its file in the action) and a view switched on or off.
      const bool layout = action->data().toString().endsWith(QLatin1String(".view"));
      const bool viewSwitch = action->isCheckable() && action->objectName().isEmpty();
      command.FromEveryState = !(settingsCommands.count(action->objectName()) || layout || viewSwitch);
      command.Selects = selectingCommands.count(action->objectName()) > 0;
      if (!command.FromEveryState) fewerStates.push_back(command.Name);
      commands.push_back(command);
    }
    const std::size_t actionCount = commands.size();
    ASSERT_GT(actionCount, 30u) << "the window's actions were not found";
    const auto key = [](const char* name, unsigned long keysym, unsigned long modifier = 0, bool noCommand = false,
                        bool selects = false) {
      TCommand command;
      command.Name = name;
      command.Kind = TKind::Key;
      command.Key = keysym;
      command.Modifier = modifier;
      command.NoCommand = noCommand;
      command.Selects = selects;
      return command;
    };
    const auto gesture = [](const char* name, TKind kind) {
      TCommand command;
      command.Name = name;
      command.Kind = kind;
      command.Selects = true;
      return command;
    };
    commands.push_back(key("the Delete key", WalkKeyDelete));
    commands.push_back(key("the Return key", WalkKeyReturn));
    commands.push_back(key("Ctrl+A", WalkKeyA, WalkKeyControl, false, true));
    commands.push_back(key("the Ctrl key alone", WalkKeyControl, 0, true));
    commands.push_back(key("the Shift key alone", WalkKeyShift, 0, true));
    commands.push_back(key("Escape", WalkKeyEscape, 0, true));
    commands.push_back(key("Space", WalkKeySpace, 0, true));
    {
      TCommand doubleClick = gesture("a double click on the focused object", TKind::DoubleClick);
      commands.push_back(doubleClick);
    }
    commands.push_back(gesture("Ctrl+click on the focused object's neighbour", TKind::CtrlClickNeighbour));
    commands.push_back(gesture("Ctrl+click on the focused object", TKind::CtrlClickFocused));
    commands.push_back(gesture("Shift+click two objects on from the focused one", TKind::ShiftClick));
    commands.push_back(gesture("a rubber band from empty space onto an object", TKind::RubberBand));
    const auto fewerStatesOf = [](const TStartState& state) {
      return state.Selected.empty() || state.Selected.size() > 1;
    };

    // The object a gesture aims at, in view: the focused one's neighbour
    // (the one after it, else the one before) or the one two on.
    const auto neighbourOf = [&](const TCatalogState& now, int step) -> std::string {
      const auto at = std::find(now.Order.begin(), now.Order.end(), now.Focused);
      if (at == now.Order.end()) return {};
      const long index = at - now.Order.begin();
      const long target = index + step < static_cast<long>(now.Order.size()) ? index + step : index - step;
      return target >= 0 ? now.Order[static_cast<std::size_t>(target)] : std::string();
    };
    // The place in the catalog's view nearest to the node that holds no
    // object: the start of a rubber band.
    const auto emptyPlaceNear = [&](TVirtualTreeDataNode* node, QPoint& place) {
      TSlideShowCatalog* catalog = catalogView()->Catalog;
      const QPoint centre = catalog->mapFromGlobal(centreOf(node));
      bool found = false;
      for (int y = 2; y < catalog->height(); y += 4)
        for (int x = 2; x < catalog->width(); x += 4) {
          TRect hit{};
          if (catalog->GetNodeAtClientPoint(TPoint{x, y}, hit) != nullptr) continue;
          if (!found || (QPoint(x, y) - centre).manhattanLength() < (place - centre).manhattanLength())
            place = QPoint(x, y);
          found = true;
        }
      return found;
    };

    // The rules of a command on the catalog, as they stand now; "" when they
    // all hold.
    struct TCase {
      const TCommand* Command = nullptr;
      TCatalogState Before;
      std::set<std::string> Allowed;
      std::string Target;
      // Where a Shift+click's range starts: the selection's anchor (the
      // object selected first), else the focused object.
      std::string RangeFrom;
      QRect Band;  // the rubber band, in the catalog's coordinates
    };
    const auto brokenCatalogRule = [&](const TCase& walk) -> std::string {
      TBrowserCatalogView* view = catalogView();
      if (QApplication::activeWindow() == nullptr) return "no window is active";
      if (view == nullptr) return {};
      TSlideShowCatalog* catalog = view->Catalog;
      if (QApplication::activeWindow() == &form && !catalog->hasFocus())
        return "the catalog lost the keys: " + describeFocus();
      const TCatalogState after = catalogState();
      const TCatalogState& before = walk.Before;
      if (!before.InFolder || !after.InFolder) return {};
      const TCommand& command = *walk.Command;
      std::set<std::string> expected;
      switch (command.Kind) {
        case TKind::CtrlClickNeighbour:
        case TKind::CtrlClickFocused:
          expected = before.Selected;
          if (!expected.erase(walk.Target)) expected.insert(walk.Target);
          if (after.Selected != expected)
            return "Ctrl+click on " + walk.Target + " left " + Joined(after.Selected) + " selected, not " +
                   Joined(expected);
          return {};
        case TKind::ShiftClick: {
          // Shift without Ctrl selects the range alone.
          const auto from = std::find(before.Order.begin(), before.Order.end(), walk.RangeFrom);
          const auto to = std::find(before.Order.begin(), before.Order.end(), walk.Target);
          if (from == before.Order.end() || to == before.Order.end())
            return "Shift+click: no range from " + walk.RangeFrom + " to " + walk.Target;
          const std::set<std::string> range(std::min(from, to), std::max(from, to) + 1);
          if (after.Selected != range)
            return "Shift+click from " + walk.RangeFrom + " to " + walk.Target + " left " + Joined(after.Selected) +
                   " selected, not " + Joined(range);
          return {};
        }
        case TKind::RubberBand: {
          // The catalog selects nothing by a band: a press on its empty
          // space clears the selection. Whatever it selects lies in the band.
          const auto nodes = nodesByName();
          for (const std::string& name : after.Selected) {
            const TRect cell = catalog->ContentToClientRect(catalog->GetNodeRect(nodes.at(name)));
            if (!walk.Band.intersects(QRect(cell.Left, cell.Top, cell.Right - cell.Left, cell.Bottom - cell.Top)))
              return "the rubber band selected " + name + ", outside it";
          }
          return {};
        }
        default: break;
      }
      if (command.NoCommand) {
        if (after.Selected != before.Selected || after.Focused != before.Focused)
          return "a key that is no command changed the selection from " + Joined(before.Selected) + " to " +
                 Joined(after.Selected) + " (focus " + before.Focused + " to " + after.Focused + ")";
        return {};
      }
      if (command.Selects) return {};
      // What went, and a file renamed (one selected went, one new came).
      std::set<std::string> removed, added;
      for (const std::string& name : before.Order)
        if (std::find(after.Order.begin(), after.Order.end(), name) == after.Order.end()) removed.insert(name);
      for (const std::string& name : after.Order)
        if (std::find(before.Order.begin(), before.Order.end(), name) == before.Order.end()) added.insert(name);
      std::set<std::string> selected = before.Selected;
      std::string focused = before.Focused;
      std::vector<std::string> renamed;
      std::set_intersection(removed.begin(), removed.end(), selected.begin(), selected.end(),
                            std::back_inserter(renamed));
      if (renamed.size() == 1 && added.size() == 1) {
        selected.erase(renamed.front());
        selected.insert(*added.begin());
        if (focused == renamed.front()) focused = *added.begin();
        removed.erase(renamed.front());
      }
      std::set<std::string> survivors;
      for (const std::string& name : selected)
        if (!removed.count(name)) survivors.insert(name);
      const bool focusSurvives = !focused.empty() && !removed.count(focused);
      if (!survivors.empty()) {
        for (const std::string& name : survivors)
          if (!after.Selected.count(name))
            return "the selection " + Joined(selected) + " lost " + name + ": " + Joined(after.Selected);
        if (focusSurvives && after.Focused != focused)
          return "the focus moved from " + focused + " to " + after.Focused;
        return {};
      }
      if (!selected.empty()) {
        // All of it went: the neighbour, the first object after the last
        // one removed that is still there, else the one before.
        long last = -1;
        for (std::size_t i = 0; i < before.Order.size(); ++i)
          if (removed.count(before.Order[i])) last = static_cast<long>(i);
        std::string neighbour;
        for (long i = last + 1; neighbour.empty() && i < static_cast<long>(before.Order.size()); ++i)
          if (!removed.count(before.Order[static_cast<std::size_t>(i)])) neighbour = before.Order[static_cast<std::size_t>(i)];
        for (long i = last - 1; neighbour.empty() && i >= 0; --i)
          if (!removed.count(before.Order[static_cast<std::size_t>(i)])) neighbour = before.Order[static_cast<std::size_t>(i)];
        if (!neighbour.empty() && after.Selected != std::set<std::string>{neighbour})
          return Joined(removed) + " went and " + Joined(after.Selected) + " is selected, not the neighbour " +
                 neighbour;
        return {};
      }
      // Nothing was selected: what the program selects is the focused
      // object, in view.
      if (!after.Selected.empty()) {
        if (!focusSurvives || after.Selected != std::set<std::string>{focused})
          return "from nothing selected, " + Joined(after.Selected) + " got selected, not the focused " + focused;
        if (!inView(nodeNamed(focused))) return "the focused " + focused + " was selected out of view";
      }
      if (focusSurvives && after.Focused != focused) return "the focus moved from " + focused + " to " + after.Focused;
      return {};
    };

    // What acted on files the user did not select; "" when nothing did.
    const auto brokenFileRule = [&](const std::set<std::string>& allowed) -> std::string {
      for (const std::string& name : actedOn)
        if (!allowed.count(name)) return "acted on " + name + ", not selected";
      for (const std::string& name : pictures)
        if (!fs::exists(Pictures / name) && !allowed.count(name)) return name + " went, not selected";
      TRecordingXdgOpen::WaitUntilAllFinished();
      const std::vector<std::string> recorded = xdgOpen.Recorded();
      for (std::size_t i = recordedBefore.size(); i < recorded.size(); ++i) {
        const std::string& line = recorded[i];
        if (line.starts_with("/") && fs::path(line).parent_path() == Pictures &&
            !allowed.count(fs::path(line).filename().string()))
          return "opened " + line + ", not selected";
      }
      return {};
    };

    // The rules once the command settled, and again after the settle time:
    // a late change is charged to the command that made it. true when the
    // walk may go on.
    int failedCases = 0;
    const auto checkRules = [&](const std::function<std::string()>& broken, const std::set<std::string>& allowed,
                                const std::function<bool(const std::string&)>& boxExpected) {
      if (!WaitFor(settled)) {
        ADD_FAILURE() << "the command never settled: " << describe();
        return false;
      }
      std::string rule;
      if (!WaitUpTo([&] { return (rule = broken()).empty(); }, 20s)) {
        ADD_FAILURE() << rule;
      } else {
        // A window the command opens late (its key still queued when the
        // rule first held) restarts the settle time once it is gone.
        std::size_t windowsSeen = 0;
        do {
          windowsSeen = answerer.Seen.size();
          RunEventsFor(answerer.Seen.empty() ? 250ms : 600ms);
          if (!WaitFor(settled)) {
            ADD_FAILURE() << "the command never settled: " << describe();
            return false;
          }
        } while (answerer.Seen.size() != windowsSeen);
        rule = broken();
        // A window's activation is the X server's answer: on a loaded machine
        // it can come after the settle time, but it comes.
        if (rule == "no window is active") WaitUpTo([&] { return (rule = broken()).empty(); }, 10s);
        if (!rule.empty()) ADD_FAILURE() << "after the settle time: " << rule;
      }
      const std::string files = brokenFileRule(allowed);
      if (!files.empty()) ADD_FAILURE() << files;
      bool boxes = false;
      for (const std::string& text : answerer.UnexpectedBoxes)
        if (!boxExpected(text)) {
          ADD_FAILURE() << "a message box: " << text;
          boxes = true;
        }
      const bool failed = !rule.empty() || !files.empty() || boxes;
      // A walk that fails stops after a few cases: each would wait out its
      // bound.
      return !failed || ++failedCases < 5;
    };

    // Runs the command on the catalog from the state, with the answer.
    const auto runCatalogCommand = [&](const TCommand& command, const TStartState& state, TAnswer answer,
                                       QAction* action) -> bool {
      TCase walk;
      walk.Command = &command;
      walk.Allowed = std::set<std::string>(state.Selected.begin(), state.Selected.end());
      actedOn.clear();
      answerer.Reset();
      answerer.Answer = answer;
      recordedBefore = xdgOpen.Recorded();
      walk.Before = catalogState();
      TSlideShowCatalog* catalog = catalogView()->Catalog;
      switch (command.Kind) {
        case TKind::Action: action->trigger(); break;
        case TKind::Key:
          if (command.Modifier != 0) input.KeyDown(command.Modifier);
          input.KeyClick(command.Key);
          if (command.Modifier != 0) input.KeyUp(command.Modifier);
          input.Sync();
          break;
        case TKind::DoubleClick:
          // The double click selects what it hits: the user chose it.
          walk.Allowed.insert(state.Focused);
          input.DoubleClick(centreOf(nodeNamed(state.Focused)));
          input.Sync();
          break;
        case TKind::CtrlClickNeighbour:
        case TKind::CtrlClickFocused:
        case TKind::ShiftClick: {
          walk.Target = command.Kind == TKind::CtrlClickFocused ? state.Focused
                        : command.Kind == TKind::ShiftClick     ? neighbourOf(walk.Before, 2)
                                                                : neighbourOf(walk.Before, 1);
          TVirtualTreeDataNode* node = nodeNamed(walk.Target);
          if (node == nullptr) {
            ADD_FAILURE() << "no object beside " << state.Focused;
            return false;
          }
          if (!inView(node)) catalog->ScrollIntoView(node);
          walk.Before = catalogState();
          walk.RangeFrom = walk.Before.Focused;
          for (const auto& [name, named] : nodesByName())
            if (named == catalog->SelectionAnchor()) walk.RangeFrom = name;
          const unsigned long modifier = command.Kind == TKind::ShiftClick ? WalkKeyShift : WalkKeyControl;
          input.KeyDown(modifier);
          input.Click(centreOf(node));
          input.KeyUp(modifier);
          input.Sync();
          break;
        }
        case TKind::RubberBand: {
          walk.Target = neighbourOf(walk.Before, 1);
          TVirtualTreeDataNode* node = nodeNamed(walk.Target);
          QPoint from;
          if (node == nullptr || !emptyPlaceNear(node, from)) {
            ADD_FAILURE() << "no empty place beside " << walk.Target;
            return false;
          }
          const QPoint to = catalog->mapFromGlobal(centreOf(node));
          walk.Band = QRect(from, to).normalized();
          input.Drag(catalog->mapToGlobal(from), catalog->mapToGlobal(to));
          input.Sync();
          break;
        }
        default: break;
      }
      // The boxes the program gives as it should: opening with nothing
      // that has a file, and the branch view's note on its cost.
      const bool anyPicture = std::any_of(state.Selected.begin(), state.Selected.end(),
                                          [](const std::string& name) { return name.ends_with(".jpg"); });
      const auto boxExpected = [&](const std::string& text) {
        return (command.ObjectName == QLatin1String("HelpContentAction") && text == "Keine Hilfe verfügbar") ||
               (command.ObjectName == QLatin1String("Action2") && !anyPicture &&
                text.find("hat keinen Dateinamen, der umbenannt werden") != std::string::npos) ||
               (command.ObjectName == QLatin1String("Action3") && !anyPicture &&
                text.starts_with("Die Originalansicht steht nur für dateibasierte Objekte zur Verfügung.")) ||
               (command.ObjectName == QLatin1String("Action4") && !anyPicture &&
                text.starts_with("Fehler beim Ausführen der Dateien in ihrer zugeordneten Anwendung.")) ||
               (command.ObjectName == QLatin1String("RecursiveScanAction") &&
                text.starts_with("Die Zweigansicht durchsucht alle Unterordner"));
      };
      return checkRules([&] { return brokenCatalogRule(walk); }, walk.Allowed, boxExpected);
    };

    std::map<std::string, bool> enabledSomewhere;
    // The views' own commands first: those of the views the standard layout
    // docks, then "Ablage" floating and docked beside the catalog, each from
    // its own selection.
    ASSERT_TRUE(reset(true)) << describe();
    const auto viewCommandsOf = [&](TView* view) {
      std::vector<TCommand> own;
      for (QAction* action : view->findChildren<QAction*>())
        if (isCommand(action) && OwnViewOf(action) == view) own.push_back(commandOfAction(action, TKind::ViewAction));
      return own;
    };
    // Gives the view the keys: its catalog's first entry clicked (the
    // "Ablage"), or its first widget that takes the focus.
    const auto focusView = [&](TView* view) -> bool {
      view->window()->activateWindow();
      if (!WaitFor([&] { return QApplication::activeWindow() == view->window(); })) return false;
      if (auto* repository = dynamic_cast<TRepositoryView*>(view)) {
        TSlideShowCatalog* catalog = repository->CatalogView->Catalog;
        // Clicked once the entry stands where the view shows it (a view
        // just docked is still being laid out), in the part of it shown.
        QPoint at;
        std::string why;
        if (!WaitFor([&] {
              TVirtualTreeDataNode* first = catalog->GetFirst();
              if (first == nullptr || !catalog->isVisible()) {
                why = "no entry shown";
                return false;
              }
              catalog->ScrollIntoView(first);
              const TRect cell = catalog->ContentToClientRect(catalog->GetNodeRect(first));
              const QRect shown = QRect(cell.Left, cell.Top, cell.Right - cell.Left, cell.Bottom - cell.Top)
                                      .intersected(catalog->visibleRegion().boundingRect());
              if (shown.isEmpty()) {
                why = "the first entry lies outside the part of the Ablage shown (" +
                      std::to_string(catalog->width()) + "x" + std::to_string(catalog->height()) + ")";
                return false;
              }
              const QPoint now = catalog->mapToGlobal(shown.center());
              const bool stable = now == at;
              at = now;
              QWidget* hit = QApplication::widgetAt(at);
              why = std::string("at its first entry is ") + (hit ? typeid(*hit).name() : "nothing");
              return stable && WidgetWithin(hit, catalog);
            })) {
          std::cerr << "the Ablage's first entry cannot be clicked: " << why << "\n";
          return false;
        }
        input.Click(at);
        input.Sync();
        if (WaitFor([&] { return catalog->hasFocus() && repository->GetSelection()->GetCount() == 1; })) return true;
        std::cerr << "the Ablage's first entry clicked at " << at.x() << "," << at.y() << ": "
                  << repository->GetSelection()->GetCount() << " entries selected, "
                  << (catalog->hasFocus() ? "with" : "without") << " the keys\n";
        return false;
      }
      for (QWidget* widget : view->findChildren<QWidget*>())
        if (widget->isVisible() && widget->isEnabled() && (widget->focusPolicy() & Qt::ClickFocus)) {
          widget->setFocus(Qt::MouseFocusReason);
          return WaitFor([&] { return WidgetWithin(QApplication::focusWidget(), view); });
        }
      return false;
    };
    std::vector<std::string> viewsWalked;
    const auto walkView = [&](TView* view, const std::string& placing) {
      std::vector<TCommand> own = viewCommandsOf(view);
      if (dynamic_cast<TRepositoryView*>(view) != nullptr) {
        own.push_back(key("the Delete key", WalkKeyDelete));
        own.push_back(key("the Return key", WalkKeyReturn));
        own.push_back(key("Ctrl+A", WalkKeyA, WalkKeyControl));
        for (TCommand& command : own)
          if (command.Kind == TKind::Key) command.Kind = TKind::ViewKey;
      }
      const std::string viewName = "\"" + view->Caption() + "\" " + placing;
      viewsWalked.push_back(viewName + " (" + std::to_string(own.size()) + " commands)");
      for (const TStartState& state : viewStates) {
        for (const TCommand& command : own) {
          ++planned;
          const std::string what = viewName + ", catalog: " + state.Name + ", " + command.Name;
          SCOPED_TRACE(what);
          ASSERT_TRUE(reset(state.Folders)) << "the folder did not come back: " << describe();
          ASSERT_TRUE(putState(state));
          const TCatalogState catalogBefore = catalogState();
          if (!focusView(view)) {
            ADD_FAILURE() << "the view did not take the keys: " << describeFocus();
            return;
          }
          QAction* action = command.Kind == TKind::ViewAction ? actionOf(command, view) : nullptr;
          if (command.Kind == TKind::ViewAction && action == nullptr) {
            ADD_FAILURE() << "the action is gone";
            return;
          }
          if (action != nullptr && !action->isEnabled()) {
            disabled.push_back(what);
            continue;
          }
          enabledSomewhere[viewName + ", " + command.Name] = true;
          std::set<std::string> allowed(state.Selected.begin(), state.Selected.end());
          for (const std::string& name : repositoryNames(true)) allowed.insert(name);
          actedOn.clear();
          answerer.Reset();
          answerer.Answer = TAnswer::Cancel;
          recordedBefore = xdgOpen.Recorded();
          if (action != nullptr) {
            action->trigger();
          } else {
            if (command.Modifier != 0) input.KeyDown(command.Modifier);
            input.KeyClick(command.Key);
            if (command.Modifier != 0) input.KeyUp(command.Modifier);
            input.Sync();
          }
          const auto broken = [&]() -> std::string {
            QWidget* window = QApplication::activeWindow();
            if (window == nullptr) return "no window is active";
            if (window == view->window() && !WidgetWithin(QApplication::focusWidget(), view))
              return "the view lost the keys: " + describeFocus();
            const TCatalogState after = catalogState();
            if (after.Selected != catalogBefore.Selected || after.Focused != catalogBefore.Focused)
              return "the catalog's selection changed from " + Joined(catalogBefore.Selected) + " to " +
                     Joined(after.Selected);
            return {};
          };
          if (!checkRules(broken, allowed, [](const std::string&) { return false; })) return;
          ++walkedCases;
          walked.push_back(what);
        }
      }
    };
    for (TView* view : form.GetViewManager()->Views().ToVector())
      if (dynamic_cast<TBrowserCatalogView*>(view) == nullptr && view->isVisible() && !view->IsFloating() &&
          view->window() == &form && !viewCommandsOf(view).empty())
        walkView(view, "docked by the layout");
    if (HasFatalFailure()) return;
    // "Ablage" opened or closed from "Ansicht › Steuerelemente".
    const auto switchRepository = [&] {
      for (QAction* action : form.ViewActions())
        if (TViewPlugin* plugin = ViewPluginOfAction(action);
            plugin && plugin->ViewPluginClassType()->ViewClass() == ClassOf<TRepositoryView>())
          action->trigger();
    };
    switchRepository();
    TRepositoryView* repository = repositoryView();
    ASSERT_NE(repository, nullptr) << "\"Ablage\" did not open";
    ASSERT_TRUE(WaitFor([&] { return repository->isVisible(); }));
    refillRepository();
    ASSERT_TRUE(repository->IsFloating());
    walkView(repository, "floating");
    if (HasFatalFailure()) return;
    const QSize floatingSize = repository->size();
    ASSERT_TRUE(repository->ManualDock(catalogView()->HostDockSite(), catalogView(), alRight));
    ASSERT_TRUE(WaitFor([&] { return !repository->IsFloating() && repository->isVisible(); }));
    {
      TSlideShowCatalog* shelf = repository->CatalogView->Catalog;
      const auto* site = dynamic_cast<QWidget*>(catalogView()->HostDockSite());
      ASSERT_TRUE(WaitFor([&] { return shelf->width() > 0 && shelf->height() > 0; }))
          << "the Ablage docked beside the catalog has no room: " << repository->width() << "x"
          << repository->height() << " (floating it was " << floatingSize.width() << "x" << floatingSize.height()
          << "), the catalog " << catalogView()->width() << "x" << catalogView()->height() << ", their site "
          << (site ? std::to_string(site->width()) + "x" + std::to_string(site->height()) : std::string("none"))
          << ", the window " << form.width() << "x" << form.height();
    }
    walkView(repository, "docked beside the catalog");
    if (HasFatalFailure()) return;

    // "Ablage" closed again: the main window's commands meet the layout's
    // views.
    switchRepository();
    ASSERT_TRUE(WaitFor([&] { return repositoryView() == nullptr; })) << "\"Ablage\" did not close";

    // The main window's commands, the catalog's keys and gestures.
    for (const TStartState& state : states) {
      for (const TCommand& command : commands) {
        if (!command.FromEveryState && !fewerStatesOf(state)) continue;
        ++planned;
        bool counted = false;
        for (TAnswer answer : {TAnswer::Cancel, TAnswer::Accept, TAnswer::Decline}) {
          const std::string what = std::string(state.Name) + ", " + command.Name + ", dialogs " + AnswerName(answer);
          SCOPED_TRACE(what);
          ASSERT_TRUE(reset(state.Folders)) << "the folder did not come back: " << describe();
          QAction* action = command.Kind == TKind::Action ? actionOf(command, &form) : nullptr;
          if (command.Kind == TKind::Action && action == nullptr) {
            ADD_FAILURE() << "the action is gone";
            break;
          }
          ASSERT_TRUE(putState(state));
          // Enabled or not as the state makes it.
          if (action != nullptr && !action->isEnabled()) {
            disabled.push_back(std::string(state.Name) + ", " + command.Name);
            counted = true;
            break;
          }
          enabledSomewhere[command.Name] = true;
          if (!runCatalogCommand(command, state, answer, action)) return;
          if (!counted) ++walkedCases;
          counted = true;
          walked.push_back(what + (answerer.Seen.empty() ? "" : " [" + answerer.Seen.front() + "]"));
          // A command without a dialog is walked once per state.
          if (!answerer.ModalSeen) break;
        }
      }
    }

    // Every command counted: walked, or listed as disabled in its state;
    // every action of the window walked from some state.
    EXPECT_EQ(walkedCases + disabled.size(), planned);
    for (const TCommand& command : commands) {
      if (command.Kind != TKind::Action || enabledSomewhere.count(command.Name)) continue;
      if (const auto reason = disabledForReason.find(command.ObjectName); reason != disabledForReason.end())
        disabledEverywhere.push_back(command.Name + ": " + reason->second);
      else
        ADD_FAILURE() << command.Name << " was disabled in every state";
    }
    std::cout << "views walked:";
    for (const std::string& name : viewsWalked) std::cout << " " << name << ";";
    std::cout << "\n";
    hooks = saved;
  }, std::chrono::minutes(20));
  hooks = saved;
  std::cout << "walked " << walkedCases << " of " << planned << " command cases (" << walked.size()
            << " with the dialogs' answers), " << disabled.size() << " disabled; " << fewerStates.size()
            << " commands only from nothing selected and several pictures:\n";
  for (const std::string& name : fewerStates) std::cout << "  from fewer states: " << name << "\n";
  for (const std::string& line : disabledEverywhere) std::cout << "  disabled in every state: " << line << "\n";
  for (const std::string& line : disabled) std::cout << "  disabled: " << line << "\n";
  for (const std::string& line : walked) std::cout << "  " << line << "\n";
}
