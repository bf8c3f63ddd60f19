// The catalog's keys after a command that changes the catalog or the views,
// on a real X server from the program's own start, every click and key
// through the X server as a user gives them: a rename (F2, a new name,
// Enter), "Datei löschen" by the Delete key and from the context menu, and a
// layout chosen from "Ansicht" ("Standard", "Ansicht laden ..."). Afterwards
// the catalog has the keys, and the picture it was on (or, deleted, the one
// now in its place) alone selected, and the arrow keys move on from it at
// once. Runs only on the xcb platform; CTest starts it through xvfb-run (see
// tests/CMakeLists.txt) and skips it where xvfb-run is missing.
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
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <set>
#include <vector>
#include <filesystem>
#include <functional>
#include <string>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using start_fixture::WaitFor;

namespace {

// X key symbols.
constexpr unsigned long KeyF2 = 0xffbf;
constexpr unsigned long KeyReturn = 0xff0d;
constexpr unsigned long KeyRight = 0xff53;
constexpr unsigned long KeyLeft = 0xff51;
constexpr unsigned long KeyHome = 0xff50;
constexpr unsigned long KeyDelete = 0xffff;

class MainWindowCatalogKeysScreenTest : public StartFixture {
protected:
  static TSlideShowObject* ObjectNamed(TMainForm& form, const std::string& name) {
    TSlideShowObjectList* top = form.GetBrowserApplication()->GetSlideShow()->Objects();
    for (int i = 0; i < top->GetCount(); ++i)
      if (IPtr<IFilename> file = Query<IFilename>(static_cast<ISlideShowObject*>(top->Items(i)));
          file && fs::path(file->GetFileName()).filename() == name)
        return top->Items(i);
    return nullptr;
  }

  // The object alone is selected and focused in the catalog, and is what the
  // other views are shown.
  static bool OnlySelected(TMainForm& form, TSlideShowObject* obj) {
    TBrowserCatalogView* view = CatalogOf(form);
    if (view == nullptr || obj == nullptr) return false;
    TSlideShowCatalog* catalog = view->Catalog;
    TSlideShowObjectList* selection = form.GetBrowserApplication()->GetSelection();
    return selection->GetCount() == 1 && selection->Items(0) == obj && catalog->SelectedCount() == 1 &&
           catalog->FocusedNode() != nullptr && catalog->FocusedNode() == catalog->FindNodeOfObject(obj);
  }

  static QPoint CellCentre(TMainForm& form, TSlideShowObject* obj) {
    TSlideShowCatalog* catalog = CatalogOf(form)->Catalog;
    const TRect cell = catalog->ContentToClientRect(catalog->GetNodeRect(catalog->FindNodeOfObject(obj)));
    return catalog->mapToGlobal(QPoint((cell.Left + cell.Right) / 2, (cell.Top + cell.Bottom) / 2));
  }

  // A key that does nothing leaves nothing to wait for: the wait for its
  // effect is bounded, generously.
  static bool Soon(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    return WaitFor([&] { return condition() || std::chrono::steady_clock::now() > deadline; }) && condition();
  }

  // The catalog has the keys and the picture alone selected; then the right
  // arrow moves to the next picture and Home to the first.
  static void ExpectTheKeysGoOnFrom(TMainForm& form, TXTestInput& input, const char* name, const char* next) {
    const bool kept = Soon([&] {
      TBrowserCatalogView* view = CatalogOf(form);
      return view != nullptr && view->Catalog->hasFocus() && OnlySelected(form, ObjectNamed(form, name));
    });
    TBrowserCatalogView* view = CatalogOf(form);
    ASSERT_TRUE(kept) << name << " is not alone selected and focused, or the catalog "
                      << (view != nullptr && view->Catalog->hasFocus() ? "has" : "has not") << " the keys";
    input.KeyClick(KeyRight);
    EXPECT_TRUE(Soon([&] { return OnlySelected(form, ObjectNamed(form, next)); }))
        << "the right arrow did not move on from " << name;
    input.KeyClick(KeyHome);
    EXPECT_TRUE(Soon([&] { return OnlySelected(form, ObjectNamed(form, "blue.jpg")); }))
        << "Home did not go to the first picture";
  }
};

}  // namespace

TEST_F(MainWindowCatalogKeysScreenTest, TheArrowKeysMoveOnFromTheRenamedPicture) {
  if (QGuiApplication::platformName() != "xcb")
    GTEST_SKIP() << "needs an X server (the xcb platform); CTest runs it under xvfb-run";
  TXTestInput input;
  ASSERT_TRUE(input.IsValid()) << "needs the X libraries with XTest (libx11-6, libxtst6)";
  StartWith({"brisvue", Pictures.string()});
  TMainForm form;
  ASSERT_TRUE(ShowMainForm(form));
  ASSERT_TRUE(ActivateMainForm(form));
  ASSERT_TRUE(WaitFor([&] { return AllThumbnailsDone(form, 4); }));
  TBrowserMainApplication* app = form.GetBrowserApplication();
  TSlideShowCatalog* catalog = CatalogOf(form)->Catalog;

  // A click on the red picture (blue, green, red, yellow by name).
  TSlideShowObject* red = ObjectNamed(form, "red.jpg");
  ASSERT_NE(red, nullptr);
  input.Click(CellCentre(form, red));
  ASSERT_TRUE(WaitFor([&] { return OnlySelected(form, red); }));

  // F2; in the dialog "rot" over the selected name, Enter. The dialog runs
  // its own loop: a timer types into it once it is up.
  bool typed = false;
  QTimer user;
  user.setInterval(20);
  QObject::connect(&user, &QTimer::timeout, [&] {
    auto* dialog = dynamic_cast<TRenameObjectFilenameForm*>(QApplication::activeModalWidget());
    if (typed || dialog == nullptr || QApplication::activeWindow() != dialog || !dialog->FilenameEdit->hasFocus())
      return;
    typed = true;
    for (unsigned long key : {0x72ul, 0x6ful, 0x74ul, KeyReturn}) input.KeyClick(key);  // r o t Enter
  });
  user.start();
  input.KeyClick(KeyF2);
  // The desktop gives the window its activation back when the dialog goes,
  // and the catalog its focus, before the folder's new scan is in: until
  // then Qt's events alone run, the scan's results wait in the queue.
  bool activated = false;
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  while (!(fs::exists(Pictures / "rot.jpg") && QApplication::activeWindow() == &form && catalog->hasFocus()) &&
         std::chrono::steady_clock::now() < deadline) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    if (!activated && fs::exists(Pictures / "rot.jpg") && QApplication::activeModalWidget() == nullptr) {
      activated = true;
      form.activateWindow();
    }
  }
  user.stop();
  ASSERT_TRUE(typed);
  ASSERT_TRUE(catalog->hasFocus()) << "the window did not come back to the catalog after the rename";
  ASSERT_TRUE(WaitFor([&] {
    return AllThumbnailsDone(form, 4) && OnlySelected(form, ObjectNamed(form, "rot.jpg"));
  }));

  // The arrow keys: right to the yellow picture, left back to the renamed
  // one and on to the green.
  input.KeyClick(KeyRight);
  EXPECT_TRUE(Soon([&] { return OnlySelected(form, ObjectNamed(form, "yellow.jpg")); }))
      << "the right arrow after the rename did nothing; the catalog " << (catalog->hasFocus() ? "has" : "has not")
      << " the focus";
  input.KeyClick(KeyLeft);
  input.KeyClick(KeyLeft);
  EXPECT_TRUE(Soon([&] { return OnlySelected(form, ObjectNamed(form, "green.jpg")); }));
  EXPECT_EQ(app->GetFocusedObject(), ObjectNamed(form, "green.jpg"));
  form.close();
}

// The green picture (the second of blue, green, red, yellow) clicked, then
// the command. A deleted picture goes to the trash without a question; the
// red one takes its place. A layout keeps the green one.
TEST_F(MainWindowCatalogKeysScreenTest, TheArrowKeysMoveOnAfterADeleteOrAnotherLayout) {
  if (QGuiApplication::platformName() != "xcb")
    GTEST_SKIP() << "needs an X server (the xcb platform); CTest runs it under xvfb-run";
  TXTestInput input;
  ASSERT_TRUE(input.IsValid()) << "needs the X libraries with XTest (libx11-6, libxtst6)";
  const std::string standardLayout = (Root / "program/Presets/Views/0/Standard.view").string();
  ASSERT_TRUE(fs::exists(standardLayout));

  struct TCommandCase {
    const char* Name;
    std::function<void(TMainForm&)> Run;
    // The command is through: what the keys are to go on from is there.
    std::function<bool(TMainForm&)> Done;
    const char* Selected;
    const char* Next;
  };
  const auto deleted = [](TMainForm& form) { return ObjectNamed(form, "green.jpg") == nullptr; };
  // The catalog before the command, gone once the layout made new views (the
  // new one may take its address).
  QPointer<TBrowserCatalogView> catalogBefore;
  const auto newViews = [&](TMainForm& form) {
    TBrowserCatalogView* view = CatalogOf(form);
    return catalogBefore.isNull() && view != nullptr && view->isVisible();
  };
  const TCommandCase cases[] = {
      {"the Delete key", [&](TMainForm&) { input.KeyClick(KeyDelete); }, deleted, "red.jpg", "yellow.jpg"},
      {"the context menu's \"Datei löschen\"",
       [&](TMainForm& form) {
         input.Click(CellCentre(form, ObjectNamed(form, "green.jpg")), 3);
         ASSERT_TRUE(menu_input::ClickMenuItem(input, form.DeleteFileAction)) << "no context menu came up";
       },
       deleted, "red.jpg", "yellow.jpg"},
      {"Ansicht > Standard",
       [&](TMainForm& form) {
         QAction* standard = nullptr;
         for (QAction* action : form.StandardViewsActions())
           if (action->data().toString().toStdString() == standardLayout) standard = action;
         ASSERT_NE(standard, nullptr);
         ASSERT_TRUE(menu_input::ChooseFromMenuBar(input, form.GetMenuBar(), form.ViewMenuAction, {standard}));
       },
       newViews, "green.jpg", "red.jpg"},
      {"Ansicht > Ansicht laden ...",
       [&](TMainForm& form) {
         form.LayoutFileDialogHook = [&](bool save) { return save ? std::string() : standardLayout; };
         ASSERT_TRUE(
             menu_input::ChooseFromMenuBar(input, form.GetMenuBar(), form.ViewMenuAction, {form.LoadViewAction}));
       },
       newViews, "green.jpg", "red.jpg"},
  };

  StartWith({"brisvue", Pictures.string()});
  for (const TCommandCase& command : cases) {
    SCOPED_TRACE(command.Name);
    if (!fs::exists(Pictures / "green.jpg")) {
      QImage green(64, 48, QImage::Format_RGB32);
      green.fill(start_fixture::FixtureColours().at("green.jpg"));
      ASSERT_TRUE(green.save(QString::fromStdString((Pictures / "green.jpg").string()), "JPG"));
    }
    TMainForm form;
    ASSERT_TRUE(ShowMainForm(form));
    ASSERT_TRUE(ActivateMainForm(form));
    ASSERT_TRUE(WaitFor([&] { return AllThumbnailsDone(form, 4); }));
    TSlideShowObject* green = ObjectNamed(form, "green.jpg");
    ASSERT_NE(green, nullptr);
    input.Click(CellCentre(form, green));
    ASSERT_TRUE(WaitFor([&] { return OnlySelected(form, green) && CatalogOf(form)->Catalog->hasFocus(); }));
    catalogBefore = CatalogOf(form);

    ASSERT_NO_FATAL_FAILURE(command.Run(form));
    ASSERT_TRUE(WaitFor([&] { return command.Done(form); }));
    EXPECT_NO_FATAL_FAILURE(ExpectTheKeysGoOnFrom(form, input, command.Selected, command.Next));
    form.close();
  }
}

// --- every command from every selection ---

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
  // was a modal dialog (whose answers the walk tries in turn).
  std::vector<std::string> Seen;
  bool ModalSeen = false;
  void Reset() {
    Seen.clear();
    ModalSeen = false;
  }

private:
  void Look() {
    if (QWidget* modal = QApplication::activeModalWidget()) {
      if (!modal->isVisible()) return;
      Seen.push_back(modal->metaObject()->className());
      ModalSeen = true;
      // A dialog that refuses the answer (a name it finds wrong) is
      // cancelled after a few tries.
      FTries = modal == FLastModal ? FTries + 1 : 0;
      FLastModal = modal;
      if (FTries > 10) {
        if (auto* dialog = qobject_cast<QDialog*>(modal))
          dialog->reject();
        else
          modal->close();
        return;
      }
      AnswerModal(modal);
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
      if (answer == TAnswer::Accept)
        button = ButtonOfRole(box, {QMessageBox::YesRole, QMessageBox::AcceptRole});
      else if (answer == TAnswer::Decline)
        button = ButtonOfRole(box, {QMessageBox::NoRole, QMessageBox::RejectRole});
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
  QPointer<QWidget> FLastModal;
  int FTries = 0;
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
TEST_F(MainWindowCatalogKeysScreenTest, EveryCommandFromEverySelectionLeavesTheCatalogTheKeys) {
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

    const auto catalogView = [&] { return CatalogOf(form); };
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
      catalog->ClearSelection();
      for (const std::string& name : state.Selected) catalog->SetSelected(nodeNamed(name), true);
      catalog->SetFocusedNode(nodeNamed(state.Focused));
      catalog->ScrollIntoView(nodeNamed(state.Focused));
      return WaitFor([&] { return static_cast<std::size_t>(catalog->SelectedCount()) == state.Selected.size(); });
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
    struct TCommand {
      std::string Name;
      QPointer<QAction> Action;
      int Key = 0;  // X key symbol, or -1 for a double click
    };
    std::vector<TCommand> commands;
    for (QAction* action : form.findChildren<QAction*>()) {
      // Separators, menu headers (they open a menu) and the invisible
      // anchors (places for plug-in entries) are no commands.
      if (action->isSeparator() || action->menu() != nullptr || !action->isVisible() ||
          action->property("Category").toString() == QLatin1String("ParentMenu") ||
          excluded.count(action->objectName()))
        continue;
      commands.push_back({action->text().remove('&').toStdString() + " (" + action->objectName().toStdString() + ")",
                          action});
    }
    commands.push_back({"the Delete key", nullptr, static_cast<int>(KeyDelete)});
    commands.push_back({"the Return key", nullptr, static_cast<int>(KeyReturn)});
    commands.push_back({"a double click on the focused object", nullptr, -1});

    for (const TStartState& state : states) {
      for (const TCommand& command : commands) {
        for (TAnswer answer : {TAnswer::Cancel, TAnswer::Accept, TAnswer::Decline}) {
          const std::string what = std::string(state.Name) + ", " + command.Name + ", dialogs " + AnswerName(answer);
          SCOPED_TRACE(what);
          ASSERT_TRUE(reset()) << "the folder did not come back: " << describe();
          if (command.Action && !command.Action->isEnabled()) break;
          ASSERT_TRUE(putState(state));
          std::set<std::string> allowed(state.Selected.begin(), state.Selected.end());
          const std::set<std::string> filesBefore(pictures.begin(), pictures.end());
          actedOn.clear();
          answerer.Reset();
          answerer.Answer = answer;
          recordedBefore = xdgOpen.Recorded();
          if (command.Action) {
            command.Action->trigger();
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
  std::cout << "walked " << walked.size() << " commands:\n";
  for (const std::string& line : walked) std::cout << "  " << line << "\n";
}
