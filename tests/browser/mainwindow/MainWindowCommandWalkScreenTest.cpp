// The class of faults the catalog's key tests each meet once, walked whole:
// every command of the main window and the catalog from every selection,
// with every answer to its dialogs, on a real X server from the program's
// own start. Runs only on the xcb platform; CTest starts it through xvfb-run
// (see tests/CMakeLists.txt) and skips it where xvfb-run is missing.
#include "browser/StartFixture.h"

#include "browser/application/BrowserMainApplication.h"
#include "browser/catalog/BrowserCatalogViewUnit.h"
#include "browser/catalog/SlideShowCatalog.h"
#include "browser/mainwindow/MainUnit.h"
#include "framework/FileNameInt.h"
#include "slideshow/SlideShow.h"
#include "slideshow/SlideShowObjectList.h"
#include "browser/mainwindow/BrowserCommandHooks.h"
#include "browser/scan/BrowserThread.h"
#include "views/desktop/RenameObjectFilenameUnit.h"
#include "views/docking/FloatingViewForm.h"
#include "views/docking/ViewManager.h"
#include "views/info/SlideShowControlInterfaces.h"
#include "views/widgets/VETDirectoryBox.h"
#include "views/wizards/OutputWizardPluginFormUnit.h"

#include "RecordingXdgOpen.h"

#include "MenuInput.h"
#include "XTestInput.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QImage>
#include <QAbstractButton>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QWizard>
#include <QPointer>
#include <QTimer>
#include <QVariant>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <map>
#include <set>
#include <vector>
#include <filesystem>
#include <functional>
#include <string>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using start_fixture::WaitFor;

#include "slideshow/SlideShowLogoProperties.h"

namespace {

// X key symbols.
constexpr unsigned long WalkKeyReturn = 0xff0d;
constexpr unsigned long WalkKeyDelete = 0xffff;

class MainWindowCommandWalkScreenTest : public StartFixture {};

}  // namespace


namespace {

// How the test answers the dialogs a command shows.
enum class TAnswer { Cancel, Accept, Decline };

const char* AnswerName(TAnswer answer) {
  switch (answer) {
    case TAnswer::Accept: return "accepted";
    case TAnswer::Decline: return "declined";
    default: return "cancelled";
  }
}

// The start states: what is selected (file names; "sub" the folder entry)
// and which object is focused ("" none).
struct TStartState {
  const char* Name;
  std::vector<std::string> Selected;
  std::string Focused;
};

// Answers every window a command opens: the modal dialogs as the walk asks
// (accepted with their default button or a Yes, declined with a No, or
// cancelled), and any other window of its own (the player) is closed.
class TDialogAnswerer {
public:
  TDialogAnswerer(TMainForm& form, const std::string& existingName, const std::string& newName)
      : FForm(form), FExistingName(existingName), FNewName(newName) {
    FTimer.setInterval(30);
    QObject::connect(&FTimer, &QTimer::timeout, [this] { Look(); });
    FTimer.start();
  }
  TAnswer Answer = TAnswer::Cancel;
  // The windows answered since the last Reset, by class, and whether one
  // was a dialog (whose answers the walk tries in turn; a player window is
  // only closed, whatever the answer).
  std::vector<std::string> Seen;
  bool ModalSeen = false;
  void Reset() {
    Seen.clear();
    ModalSeen = false;
    FTries.clear();
  }

private:
  void Look() {
    if (FAnswerPending) return;
    if (QWidget* modal = QApplication::activeModalWidget()) {
      if (!modal->isVisible()) return;
      Seen.push_back(modal->metaObject()->className());
      if (qobject_cast<QDialog*>(modal) != nullptr) ModalSeen = true;
      // A dialog that refuses the answer (a name it finds wrong) is
      // cancelled after a few tries.
      // (Counted per window: a dialog and its question take turns.)
      if (++FTries[modal] > 10) {
        if (auto* dialog = qobject_cast<QDialog*>(modal))
          dialog->reject();
        else
          modal->close();
        return;
      }
      // Answered from a call of its own, not from this timer's: an answer
      // may open another dialog (a question), whose loop must find this
      // timer free to answer that one too.
      FAnswerPending = true;
      QTimer::singleShot(0, &FTimer, [this, target = QPointer<QWidget>(modal)] {
        FAnswerPending = false;
        if (target && target->isVisible() && QApplication::activeModalWidget() == target) AnswerModal(target);
      });
      return;
    }
    for (QWidget* window : QApplication::topLevelWidgets()) {
      if (window == &FForm || !window->isVisible() || window->windowType() != Qt::Window ||
          dynamic_cast<TFloatingViewForm*>(window) != nullptr)
        continue;
      Seen.push_back(window->metaObject()->className());
      window->close();
    }
  }

  static QAbstractButton* ButtonLabelled(QMessageBox* box, std::initializer_list<const char*> texts,
                                        std::initializer_list<QMessageBox::ButtonRole> roles) {
    for (const char* text : texts)
      for (QAbstractButton* button : box->buttons())
        if (button->text().remove('&') == QString::fromUtf8(text)) return button;
    return ButtonOfRole(box, roles);
  }

  static QAbstractButton* ButtonOfRole(QMessageBox* box, std::initializer_list<QMessageBox::ButtonRole> roles) {
    for (QMessageBox::ButtonRole role : roles)
      for (QAbstractButton* button : box->buttons())
        if (box->buttonRole(button) == role) return button;
    return nullptr;
  }

  void AnswerModal(QWidget* modal) {
    // A wizard is never run to its end here: its own tests do that, and it
    // writes a show to the disk.
    const bool wizard = qobject_cast<QWizard*>(modal) != nullptr || dynamic_cast<TSelectPluginForm*>(modal) != nullptr;
    const TAnswer answer = wizard ? TAnswer::Cancel : Answer;
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      QAbstractButton* button = nullptr;
      // The program's boxes give their buttons no role: they are known by
      // their German texts.
      if (answer == TAnswer::Accept)
        button = ButtonLabelled(box, {"Ja", "OK"}, {QMessageBox::YesRole, QMessageBox::AcceptRole});
      else if (answer == TAnswer::Decline)
        button = ButtonLabelled(box, {"Nein"}, {QMessageBox::NoRole, QMessageBox::RejectRole});
      else
        button = box->escapeButton() ? box->escapeButton() : ButtonOfRole(box, {QMessageBox::RejectRole});
      if (button != nullptr)
        button->click();
      else
        box->reject();
      return;
    }
    if (auto* rename = dynamic_cast<TRenameObjectFilenameForm*>(modal)) {
      // Accepted: a new name; declined: the name of another picture, whose
      // question "existiert bereits" then gets its "Nein".
      if (answer == TAnswer::Cancel) {
        rename->CancelBtn->click();
      } else {
        rename->FilenameEdit->setText(QString::fromStdString(answer == TAnswer::Accept ? FNewName : FExistingName));
        rename->RenameBtn->click();
      }
      return;
    }
    if (auto* input = qobject_cast<QInputDialog*>(modal)) {
      if (answer == TAnswer::Accept) {
        input->setTextValue(QStringLiteral("Rundgang"));
        input->accept();
      } else {
        input->reject();
      }
      return;
    }
    if (auto* dialog = qobject_cast<QDialog*>(modal)) {
      if (answer == TAnswer::Accept) {
        // An empty field (a layout's name) gets a text.
        for (QLineEdit* edit : dialog->findChildren<QLineEdit*>())
          if (edit->isVisible() && edit->isEnabled() && edit->text().isEmpty()) edit->setText(QStringLiteral("Rundgang"));
        for (QPushButton* button : dialog->findChildren<QPushButton*>())
          if (button->isDefault() && button->isVisible() && button->isEnabled()) {
            button->click();
            return;
          }
        dialog->accept();
      } else {
        dialog->reject();
      }
      return;
    }
    modal->close();
  }

  TMainForm& FForm;
  std::string FExistingName, FNewName;
  std::map<QWidget*, int> FTries;
  bool FAnswerPending = false;
  QTimer FTimer;
};

}  // namespace

// The class of faults the mends above each met once: after every command of
// the main window and the catalog, from every selection, and whatever the
// user answers its dialogs, the catalog has the keys while the window is
// active, something is selected while the catalog holds objects, and no
// command acted on an object the user did not select. The commands are the
// window's actions as the program makes them (menus, tool bar, context menu
// and shortcuts trigger these), so a command added later is walked too, and
// the catalog's own keys and double click.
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
  const std::vector<std::string> pictures = {"blue.jpg", "green.jpg", "red.jpg", "yellow.jpg"};

  // Not walked, each for its reason:
  const std::set<QString> excluded = {
      // "Beenden" ends the program (the placement tests walk it).
      QStringLiteral("CloseAction"),
  };
  const TStartState states[] = {
      {"nothing selected (the green picture focused, Ctrl+click took it off)", {}, "green.jpg"},
      {"the first picture", {"blue.jpg"}, "blue.jpg"},
      {"a middle picture", {"red.jpg"}, "red.jpg"},
      {"the last picture", {"yellow.jpg"}, "yellow.jpg"},
      {"several pictures", {"green.jpg", "yellow.jpg"}, "yellow.jpg"},
      {"a folder entry", {"sub"}, "sub"},
  };

  // What the file commands were handed: everything must have been selected.
  std::set<std::string> actedOn;
  TBrowserCommandHooks& hooks = BrowserCommandHooks();
  TBrowserCommandHooks saved;
  StartWith({"brisvue", Pictures.string()});
  std::vector<std::string> walked;
  std::vector<std::string> fewerStates;
  std::vector<std::string> recordedBefore;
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
    const auto fileNames = [&] {
      std::vector<std::string> names;
      TSlideShowObjectList* top = app->GetSlideShow()->Objects();
      for (int i = 0; i < top->GetCount(); ++i) {
        const std::string name = FileNameOfObject(top->Items(i));
        names.push_back(name.empty() ? top->Items(i)->GetDisplayName() : name);
      }
      return names;
    };
    const auto settled = [&] {
      TBrowserThread* scan = app->GetScanThread();
      return QApplication::activeModalWidget() == nullptr && (scan == nullptr || scan->Finished()) &&
             !app->ThumbnailThreadsRunning() && !form.GetUpdateTimer().isActive() && !form.IsFolderRescanDue();
    };
    const auto nodeNamed = [&](const std::string& name) -> TVirtualTreeDataNode* {
      TSlideShowObjectList* top = app->GetSlideShow()->Objects();
      for (int i = 0; i < top->GetCount(); ++i) {
        const std::string file = FileNameOfObject(top->Items(i));
        if ((file.empty() ? top->Items(i)->GetDisplayName() : file) == name)
          return catalogView()->Catalog->FindNodeOfObject(top->Items(i));
      }
      return nullptr;
    };
    // The folder as the walk starts each command: the four pictures, the
    // folder entries, the settings and the layout as at the start.
    const auto fixtureShown = [&] {
      std::vector<std::string> names = fileNames();
      TBrowserCatalogView* view = catalogView();
      return view != nullptr && view->isVisible() && view->window() == &form &&
             app->GetLastFolder() == Pictures.string() + "/" && std::count(names.begin(), names.end(), "sub") == 1 &&
             names.size() >= pictures.size() + 1 && std::equal(pictures.begin(), pictures.end(), names.end() - 4) &&
             std::count_if(names.begin(), names.end(), [](const std::string& n) { return n.ends_with(".jpg"); }) == 4;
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
    const auto reset = [&]() -> bool {
      for (const auto& [name, colour] : start_fixture::FixtureColours()) {
        if (fs::exists(Pictures / name)) continue;
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(colour);
        if (!image.save(QString::fromStdString((Pictures / name).string()), "JPG")) return false;
      }
      for (const auto& entry : fs::directory_iterator(Pictures))
        if (entry.is_regular_file() && entry.path().extension() == ".jpg" &&
            !start_fixture::FixtureColours().count(entry.path().filename().string()))
          fs::remove(entry.path());
      fs::remove_all(elsewhere);
      fs::create_directories(elsewhere);
      TBrowserMainApplicationProperties* settings = app->Settings();
      bool rescan = settings->ShowFolders != true || settings->Recursive || settings->SortMode != 0;
      settings->ShowFolders = true;
      settings->Recursive = false;
      settings->FolderWatch = true;
      form.ShowFoldersAction->setChecked(true);
      form.RecursiveScanAction->setChecked(false);
      form.FolderWatchAction->setChecked(true);
      if (settings->SortMode != 0) {
        form.SortBy(0);
        rescan = false;
      }
      if (form.FixedGUIAction->isChecked()) form.FixedGUIAction->trigger();
      // No logo before the show "Abspielen" starts: the walk closes the
      // player at once.
      app->GetSlideShow()->LogoProperties()->LogoKind = lkNone;
      TBrowserCatalogView* view = catalogView();
      if (view == nullptr || !view->isVisible() || view->window() != &form) form.LoadChosenLayout(standardLayout);
      if (!WaitFor(settled)) return false;
      if (rescan || !fixtureShown()) app->SetFolder(Pictures.string() + "/", true);
      return WaitFor([&] { return settled() && fixtureShown(); });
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
        ADD_FAILURE() << "the catalog did not take the focus; it is on "
                      << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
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
      if (WaitFor([&] { return static_cast<std::size_t>(catalog->SelectedCount()) == state.Selected.size(); }))
        return true;
      ADD_FAILURE() << catalog->SelectedCount() << " selected, not " << state.Selected.size() << ": " << describe();
      return false;
    };

    // The three rules, once the command is through.
    const auto check = [&](const std::string& what, const std::set<std::string>& allowed,
                           const std::set<std::string>& filesBefore) {
      SCOPED_TRACE(what);
      ASSERT_TRUE(WaitFor(settled)) << "the command never settled: " << describe();
      const bool rules = WaitFor([&] {
        TBrowserCatalogView* view = catalogView();
        if (view == nullptr) return true;
        TSlideShowCatalog* catalog = view->Catalog;
        const bool keys = QApplication::activeWindow() != &form || catalog->hasFocus();
        const bool selection = catalog->RootNodeCount() == 0 || catalog->SelectedCount() > 0;
        return keys && selection && QApplication::activeWindow() != nullptr;
      });
      TBrowserCatalogView* view = catalogView();
      EXPECT_TRUE(rules) << "active window " << (QApplication::activeWindow() ? QApplication::activeWindow()->metaObject()->className() : "none")
                         << ", focus on " << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing")
                         << ", " << (view ? view->Catalog->SelectedCount() : -1) << " of "
                         << (view ? view->Catalog->RootNodeCount() : -1) << " objects selected";
      for (const std::string& name : actedOn) EXPECT_TRUE(allowed.count(name)) << "acted on " << name << ", not selected";
      for (const std::string& name : filesBefore)
        EXPECT_TRUE(fs::exists(Pictures / name) || allowed.count(name)) << name << " went, not selected";
      TRecordingXdgOpen::WaitUntilAllFinished();
      const std::vector<std::string> recorded = xdgOpen.Recorded();
      if (recorded != recordedBefore) {
        for (const std::string& line : recorded) {
          if (line.starts_with("/") && fs::path(line).parent_path() == Pictures) {
            EXPECT_TRUE(allowed.count(fs::path(line).filename().string())) << "opened " << line << ", not selected";
          }
        }
      }
    };

    ASSERT_TRUE(WaitFor([&] { return !form.IsFormCreated() && settled() && fileNames() == pictures; })) << describe();
    // At the start the catalog has the keys and its first object selected.
    {
      SCOPED_TRACE("the start");
      ASSERT_TRUE(WaitFor([&] { return QApplication::activeWindow() == &form; }));
      EXPECT_TRUE(WaitFor([&] {
        TSlideShowCatalog* catalog = catalogView()->Catalog;
        return catalog->hasFocus() && catalog->SelectedCount() == 1 && catalog->IsSelected(catalog->GetFirst());
      })) << "focus on " << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
    }

    // The commands: the window's actions as they are now, and the catalog's
    // own inputs.
    // An action is found again by what it is when it is walked: a saved
    // layout makes the layout menus anew.
    struct TCommand {
      std::string Name;
      QString ObjectName, Text;
      QVariant Data;
      bool Action = false;
      int Key = 0;  // X key symbol, or -1 for a double click
      bool FromEveryState = true;
    };
    const auto actionOf = [&](const TCommand& command) -> QAction* {
      for (QAction* action : form.findChildren<QAction*>())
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
    std::vector<TCommand> commands;
    for (QAction* action : form.findChildren<QAction*>()) {
      // Separators, menu headers (they open a menu) and the invisible
      // anchors (places for plug-in entries) are no commands.
      if (action->isSeparator() || action->menu() != nullptr || !action->isVisible() ||
          action->property("Category").toString() == QLatin1String("ParentMenu") ||
          excluded.count(action->objectName()))
        continue;
      TCommand command{action->text().remove('&').toStdString() + " (" + action->objectName().toStdString() + ")",
                       action->objectName(), action->text(), action->data(), true};
      // A layout (its file in the action) and a view switched on or off.
      const bool layout = action->data().toString().endsWith(QLatin1String(".view"));
      const bool viewSwitch = action->isCheckable() && action->objectName().isEmpty();
      command.FromEveryState = !(settingsCommands.count(action->objectName()) || layout || viewSwitch);
      if (!command.FromEveryState) fewerStates.push_back(command.Name);
      commands.push_back(command);
    }
    commands.push_back({"the Delete key", {}, {}, {}, false, static_cast<int>(WalkKeyDelete)});
    commands.push_back({"the Return key", {}, {}, {}, false, static_cast<int>(WalkKeyReturn)});
    commands.push_back({"a double click on the focused object", {}, {}, {}, false, -1});
    const auto fewerStatesOf = [](const TStartState& state) {
      return state.Selected.empty() || state.Selected.size() > 1;
    };

    for (const TStartState& state : states) {
      for (const TCommand& command : commands) {
        if (!command.FromEveryState && !fewerStatesOf(state)) continue;
        for (TAnswer answer : {TAnswer::Cancel, TAnswer::Accept, TAnswer::Decline}) {
          const std::string what = std::string(state.Name) + ", " + command.Name + ", dialogs " + AnswerName(answer);
          SCOPED_TRACE(what);
          ASSERT_TRUE(reset()) << "the folder did not come back: " << describe();
          QAction* action = command.Action ? actionOf(command) : nullptr;
          if (command.Action && action == nullptr) {
            ADD_FAILURE() << "the action is gone";
            break;
          }
          if (action != nullptr && !action->isEnabled()) break;
          ASSERT_TRUE(putState(state));
          std::set<std::string> allowed(state.Selected.begin(), state.Selected.end());
          const std::set<std::string> filesBefore(pictures.begin(), pictures.end());
          actedOn.clear();
          answerer.Reset();
          answerer.Answer = answer;
          recordedBefore = xdgOpen.Recorded();
          if (action != nullptr) {
            action->trigger();
          } else if (command.Key > 0) {
            input.KeyClick(static_cast<unsigned long>(command.Key));
            input.Sync();
          } else {
            TSlideShowCatalog* catalog = catalogView()->Catalog;
            TVirtualTreeDataNode* node = nodeNamed(state.Focused);
            const TRect cell = catalog->ContentToClientRect(catalog->GetNodeRect(node));
            const QPoint centre =
                catalog->mapToGlobal(QPoint((cell.Left + cell.Right) / 2, (cell.Top + cell.Bottom) / 2));
            // The double click selects what it hits: the user chose it.
            allowed.insert(state.Focused);
            input.DoubleClick(centre);
            input.Sync();
          }
          ASSERT_NO_FATAL_FAILURE(check(what, allowed, filesBefore));
          walked.push_back(what + (answerer.Seen.empty() ? "" : " [" + answerer.Seen.front() + "]"));
          std::cout << "walked: " << walked.back() << std::endl;
          // A command without a dialog is walked once per state.
          if (!answerer.ModalSeen) break;
        }
      }
    }
    hooks = saved;
  }, std::chrono::minutes(20));
  hooks = saved;
  std::cout << "walked " << walked.size() << " commands (" << fewerStates.size()
            << " only from nothing selected and several pictures):\n";
  for (const std::string& name : fewerStates) std::cout << "  from fewer states: " << name << "\n";
  for (const std::string& line : walked) std::cout << "  " << line << "\n";
}
