// The catalog's keys and selection on a real X server from the program's
// own start, every click and key through the X server as a user gives them
// (a click with a modifier held goes to the widget with the keys: XTest
// cannot hold one here).
//
// MainWindowCatalogKeysScreenTest: after a command that changes the catalog
// or the views: a rename (F2, a new name, Enter), "Datei löschen" by the
// Delete key and from the context menu, and a layout chosen from "Ansicht"
// ("Standard", "Ansicht laden ..."). Afterwards the catalog has the keys,
// and the picture it was on (or, deleted, the one now in its place) alone
// selected, and the arrow keys move on from it at once. The same after a
// command whose window (the player, a dialog) had the keys from the X server
// and closed before the program read that.
//
// MainWindowCatalogSelectionScreenTest: a key that is no command selects
// nothing (so Delete afterwards takes only what the user clicked); an arrow
// past the last picture with nothing selected selects that picture; a rescan
// with nothing selected selects the focused picture where it stands; a
// docked or floating view's own commands keep the keys in that view; a
// selected picture removed any way selects its neighbour; and commands that
// remove nothing keep the whole selection and the focused picture.
//
// Runs only on the xcb platform; CTest starts it through xvfb-run (see
// tests/CMakeLists.txt) and skips it where xvfb-run is missing.
#include "browser/StartFixture.h"

#include "browser/application/BrowserMainApplication.h"
#include "browser/catalog/BrowserCatalogViewUnit.h"
#include "browser/catalog/SlideShowCatalog.h"
#include "browser/mainwindow/BrowserCommandHooks.h"
#include "browser/mainwindow/MainUnit.h"
#include "browser/mainwindow/ShellMenu.h"
#include "framework/FileNameInt.h"
#include "slideshow/PicSlideShowObject.h"
#include "slideshow/SlideShow.h"
#include "slideshow/SlideShowLogoProperties.h"
#include "slideshow/SlideShowObjectList.h"
#include "views/desktop/RenameObjectFilenameUnit.h"
#include "views/docking/FloatingViewForm.h"
#include "views/docking/ViewManager.h"
#include "views/docking/ViewPlugin.h"
#include "views/info/RepositoryViewUnit.h"
#include "views/settings/FileKindProperties.h"

#include "MenuInput.h"
#include "XTestInput.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QStyleHints>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QWindow>
#include <gtest/gtest.h>
#include <xcb/xcb.h>
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#include <sanitizer/common_interface_defs.h>
#endif

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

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

namespace {

// X key symbols.
constexpr unsigned long SelKeyReturn = 0xff0d;
constexpr unsigned long SelKeyEscape = 0xff1b;
constexpr unsigned long SelKeySpace = 0x20;
constexpr unsigned long SelKeyDelete = 0xffff;
constexpr unsigned long SelKeyEnd = 0xff57;
constexpr unsigned long SelKeyF2 = 0xffbf;
constexpr unsigned long SelKeyF5 = 0xffc2;
constexpr unsigned long SelKeyRight = 0xff53;
constexpr unsigned long SelKeyDown = 0xff54;

// A folder of pictures, the first of them far from the ones clicked.
constexpr int ManyPictures = 40;

class MainWindowCatalogSelectionScreenTest : public StartFixture {
protected:
  void SetUp() override {
    StartFixture::SetUp();
    Many = Root / "many";
    fs::create_directories(Many);
    QImage picture(8, 6, QImage::Format_RGB32);
    for (int i = 1; i <= ManyPictures; ++i) {
      picture.fill(qRgb(i % 256, 128, 255 - i % 256));
      // One PNG among the JPEGs, for the file-type filter.
      const bool png = i == PngPicture;
      ASSERT_TRUE(picture.save(QString::fromStdString((Many / ManyName(i, png ? "png" : "jpg")).string()),
                               png ? "PNG" : "JPG"));
    }
  }

  static constexpr int PngPicture = 30;

  static std::string ManyName(int i, const char* extension = "jpg") {
    char name[32];
    std::snprintf(name, sizeof name, "p%03d.%s", i, extension);
    return name;
  }

  static TSlideShowCatalog* CatalogWidget(TMainForm& form) {
    TBrowserCatalogView* view = CatalogOf(form);
    return view != nullptr ? view->Catalog : nullptr;
  }

  static TSlideShowObject* Named(TMainForm& form, const std::string& name) {
    TSlideShow* show = form.GetBrowserApplication()->GetSlideShow();
    if (show == nullptr) return nullptr;
    TSlideShowObjectList* top = show->Objects();
    for (int i = 0; i < top->GetCount(); ++i)
      if (FileNameOfObject(top->Items(i)) == name) return top->Items(i);
    return nullptr;
  }

  static int ObjectCount(TMainForm& form) {
    TSlideShow* show = form.GetBrowserApplication()->GetSlideShow();
    return show != nullptr ? show->Objects()->GetCount() : 0;
  }

  // The catalog's selected pictures by name, in the catalog's order.
  static std::vector<std::string> SelectedNames(TMainForm& form) {
    std::vector<std::string> names;
    TBrowserCatalogView* view = CatalogOf(form);
    if (view == nullptr) return names;
    if (TOwnedObject<TSlideShowObjectList> selected = view->GetSelectedObjects())
      for (int i = 0; i < selected->GetCount(); ++i) names.push_back(FileNameOfObject(selected->Items(i)));
    return names;
  }

  static std::string FocusedName(TMainForm& form) {
    TBrowserCatalogView* view = CatalogOf(form);
    return view != nullptr ? FileNameOfObject(view->GetFocusedObject()) : std::string();
  }

  // The selection is these pictures, the focus on the one named.
  static bool HasPlace(TMainForm& form, const std::vector<std::string>& selected, const std::string& focused) {
    return SelectedNames(form) == selected && FocusedName(form) == focused;
  }

  // The picture's cell lies wholly in the catalog's view.
  static bool InView(TMainForm& form, const std::string& name) {
    TSlideShowCatalog* catalog = CatalogWidget(form);
    TSlideShowObject* obj = Named(form, name);
    if (catalog == nullptr || obj == nullptr) return false;
    const TRect cell = catalog->ContentToClientRect(catalog->GetNodeRect(catalog->FindNodeOfObject(obj)));
    return cell.Top >= 0 && cell.Bottom <= catalog->height() && cell.Left >= 0 && cell.Right <= catalog->width();
  }

  static QPoint CellPoint(TMainForm& form, const std::string& name) {
    TSlideShowCatalog* catalog = CatalogWidget(form);
    const TRect cell =
        catalog->ContentToClientRect(catalog->GetNodeRect(catalog->FindNodeOfObject(Named(form, name))));
    return QPoint((cell.Left + cell.Right) / 2, (cell.Top + cell.Bottom) / 2);
  }

  static TRect CellRect(TMainForm& form, const std::string& name) {
    TSlideShowCatalog* catalog = CatalogWidget(form);
    TSlideShowObject* obj = Named(form, name);
    if (catalog == nullptr || obj == nullptr) return TRect();
    return catalog->ContentToClientRect(catalog->GetNodeRect(catalog->FindNodeOfObject(obj)));
  }

  // Clicks the picture, brought into view first. The click waits until the
  // cell stays where it is: the catalog lays its cells out anew while the
  // window takes its size and the thumbnails come in.
  static void ScrollAndClick(TMainForm& form, TXTestInput& input, const std::string& name) {
    TSlideShowCatalog* catalog = CatalogWidget(form);
    TRect last;
    ASSERT_TRUE(WaitFor([&] {
      if (!InView(form, name)) {
        catalog->ScrollIntoView(catalog->FindNodeOfObject(Named(form, name)));
        last = TRect();
        return false;
      }
      const TRect cell = CellRect(form, name);
      const bool still = cell == last && catalog->isVisible();
      last = cell;
      if (!still) Settle(100ms);
      return still;
    })) << name << " at " << last.Left << "," << last.Top << " in " << catalog->width() << "x" << catalog->height();
    input.Click(catalog->mapToGlobal(CellPoint(form, name)));
    ASSERT_TRUE(WaitFor([&] { return HasPlace(form, {name}, name) && catalog->hasFocus(); }))
        << name << ": " << SelectedNames(form).size() << " selected, the first "
        << (SelectedNames(form).empty() ? "none" : SelectedNames(form).front()) << ", focused " << FocusedName(form)
        << "; clicked " << last.Left << "," << last.Top << " now at " << CellRect(form, name).Left << ","
        << CellRect(form, name).Top << ", " << ObjectCount(form) << " objects, scan "
        << form.GetBrowserApplication()->GetScanGeneration();
  }

  // A click with Ctrl held. Never the second half of a double click with the
  // click before it.
  static void CtrlClick(TMainForm& form, const std::string& name) {
    Settle(std::chrono::milliseconds(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 100));
    QTest::mouseClick(CatalogWidget(form), Qt::LeftButton, Qt::ControlModifier, CellPoint(form, name));
  }

  // Runs the events for a while: what a key or a command leaves queued has
  // run (a later focus change, a rescan's batches).
  static void Settle(std::chrono::milliseconds time = 1500ms) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < time.count()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }

  // The folder's scan is through and the catalog holds count objects, each
  // with its thumbnail.
  static bool Scanned(TMainForm& form, int count) {
    // The cells are laid out anew while their thumbnails come in.
    return ObjectCount(form) == count && CatalogWidget(form) != nullptr && !form.IsFolderRescanDue() &&
           AllThumbnailsDone(form, count);
  }

  static int FilesIn(const fs::path& folder) {
    return static_cast<int>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
  }

  // The menu shown on the catalog holds the item of that text; clicks it.
  static bool ChooseFromContextMenu(TXTestInput& input, const QString& text) {
    QAction* item = nullptr;
    const bool shown = WaitFor([&] {
      QMenu* menu = BrowserCommandHooks().FolderContextMenu ? BrowserCommandHooks().FolderContextMenu() : nullptr;
      if (menu == nullptr) return false;
      for (QAction* action : menu->actions())
        if (action->text() == text) item = action;
      return item != nullptr;
    });
    return shown && menu_input::ClickMenuItem(input, item);
  }

  fs::path Many;
};

}  // namespace

// Click a picture, Ctrl+click it again: nothing is selected and the focus is
// on it, far down the folder. A key that is no command changes nothing; a
// Ctrl+click then selects one more picture, and Delete takes only that one.
TEST_F(MainWindowCatalogSelectionScreenTest, AKeyThatIsNoCommandSelectsNothing) {
  if (QGuiApplication::platformName() != "xcb")
    GTEST_SKIP() << "needs an X server (the xcb platform); CTest runs it under xvfb-run";
  TXTestInput input;
  ASSERT_TRUE(input.IsValid()) << "needs the X libraries with XTest (libx11-6, libxtst6)";
  struct TKeyCase {
    const char* Name;
    std::function<void(QWidget* keys)> Press;
  };
  const TKeyCase cases[] = {
      {"Ctrl alone", [](QWidget* keys) { QTest::keyClick(keys, Qt::Key_Control, Qt::ControlModifier); }},
      {"Shift alone", [](QWidget* keys) { QTest::keyClick(keys, Qt::Key_Shift, Qt::ShiftModifier); }},
      {"Escape", [&](QWidget*) { input.KeyClick(SelKeyEscape); }},
      {"Space", [&](QWidget*) { input.KeyClick(SelKeySpace); }},
      {"Return", [&](QWidget*) { input.KeyClick(SelKeyReturn); }},
  };
  StartWith({"brisvue", Many.string()});
  RunProgram([&](TMainForm& form) {
    // A window smaller than the folder's cells, whatever the screen.
    form.resize(900, 650);
    ASSERT_TRUE(WaitFor([&] { return Scanned(form, ManyPictures); }));
    ASSERT_TRUE(ActivateMainForm(form));
    TSlideShowCatalog* catalog = CatalogWidget(form);
    int files = FilesIn(Many);
    int at = 10;
    for (const TKeyCase& key : cases) {
      SCOPED_TRACE(key.Name);
      const std::string focused = ManyName(at);
      const std::string chosen = ManyName(at + 3);
      ASSERT_NO_FATAL_FAILURE(ScrollAndClick(form, input, focused));
      CtrlClick(form, focused);
      ASSERT_TRUE(WaitFor([&] { return HasPlace(form, {}, focused); }));
      const std::int32_t offset = catalog->GetOffsetY();

      key.Press(QApplication::focusWidget());
      Settle();
      EXPECT_EQ(SelectedNames(form), std::vector<std::string>()) << "the key selected what the user did not";
      EXPECT_EQ(FocusedName(form), focused);
      EXPECT_EQ(catalog->GetOffsetY(), offset) << "the view moved";

      CtrlClick(form, chosen);
      ASSERT_TRUE(WaitFor([&] { return HasPlace(form, {chosen}, chosen); }));
      input.KeyClick(SelKeyDelete);
      ASSERT_TRUE(WaitFor([&] { return !fs::exists(Many / chosen) && Named(form, chosen) == nullptr; }));
      Settle();
      --files;
      EXPECT_EQ(FilesIn(Many), files) << "Delete took more than the picture clicked";
      EXPECT_TRUE(fs::exists(Many / ManyName(1)));
      EXPECT_TRUE(fs::exists(Many / focused));
      files = FilesIn(Many);
      at += 6;
    }
    form.close();
  });
}

// The last picture clicked, then Ctrl+clicked: nothing is selected and the
// focus is on it. An arrow that leads past it selects that picture (not the
// first), and Delete then trashes it alone.
TEST_F(MainWindowCatalogSelectionScreenTest, AnArrowPastTheLastPictureSelectsIt) {
  if (QGuiApplication::platformName() != "xcb")
    GTEST_SKIP() << "needs an X server (the xcb platform); CTest runs it under xvfb-run";
  TXTestInput input;
  ASSERT_TRUE(input.IsValid()) << "needs the X libraries with XTest (libx11-6, libxtst6)";
  struct TKeyCase {
    const char* Name;
    unsigned long Key;
    std::string Last;
    std::vector<std::string> Kept;
  };
  // Blue, green, red, yellow by name; the second row's last picture is the
  // one the first row's delete left last.
  const TKeyCase cases[] = {
      {"the right arrow", SelKeyRight, "yellow.jpg", {"blue.jpg", "green.jpg", "red.jpg"}},
      {"the down arrow", SelKeyDown, "red.jpg", {"blue.jpg", "green.jpg"}},
  };
  StartWith({"brisvue", Pictures.string()});
  TMainForm form;
  ASSERT_TRUE(ShowMainForm(form));
  ASSERT_TRUE(ActivateMainForm(form));
  ASSERT_TRUE(WaitFor([&] { return AllThumbnailsDone(form, 4); }));
  int count = 4;
  for (const TKeyCase& key : cases) {
    SCOPED_TRACE(key.Name);
    ASSERT_NO_FATAL_FAILURE(ScrollAndClick(form, input, key.Last));
    CtrlClick(form, key.Last);
    ASSERT_TRUE(WaitFor([&] { return HasPlace(form, {}, key.Last); }));

    input.KeyClick(key.Key);
    ASSERT_TRUE(WaitFor([&] { return !SelectedNames(form).empty(); }));
    Settle();
    EXPECT_TRUE(HasPlace(form, {key.Last}, key.Last))
        << "selected: " << SelectedNames(form).front() << ", focused " << FocusedName(form);
    EXPECT_TRUE(InView(form, key.Last));

    input.KeyClick(SelKeyDelete);
    --count;
    ASSERT_TRUE(WaitFor([&] { return ObjectCount(form) == count && !form.IsFolderRescanDue(); }));
    Settle();
    EXPECT_FALSE(fs::exists(Pictures / key.Last)) << "Delete left the focused picture";
    for (const std::string& name : key.Kept) EXPECT_TRUE(fs::exists(Pictures / name)) << name << " went";
  }
  form.close();
}

// With nothing selected, a command that reads the folder again selects the
// focused picture and keeps it in view, not the first one at the top.
TEST_F(MainWindowCatalogSelectionScreenTest, ARescanWithNothingSelectedSelectsTheFocusedPicture) {
  if (QGuiApplication::platformName() != "xcb")
    GTEST_SKIP() << "needs an X server (the xcb platform); CTest runs it under xvfb-run";
  TXTestInput input;
  ASSERT_TRUE(input.IsValid()) << "needs the X libraries with XTest (libx11-6, libxtst6)";
  const auto savedOptions = BrowserCommandHooks().ShowProgramOptionsDialog;
  BrowserCommandHooks().ShowProgramOptionsDialog = [](const TClass*) { return true; };
  struct TCommandCase {
    const char* Name;
    std::function<void(TMainForm&)> Run;
  };
  const TCommandCase cases[] = {
      {"F5", [&](TMainForm&) { input.KeyClick(SelKeyF5); }},
      {"the options dialog's OK",
       [&](TMainForm& form) {
         ASSERT_TRUE(menu_input::ChooseFromMenuBar(input, form.GetMenuBar(), form.OptionsAction,
                                                   {form.ProgrammOptionenAction}));
       }},
  };
  StartWith({"brisvue", Many.string()});
  TMainForm form;
  ASSERT_TRUE(ShowMainForm(form));
  ASSERT_TRUE(ActivateMainForm(form));
  ASSERT_TRUE(WaitFor([&] { return Scanned(form, ManyPictures); }));
  int at = 12;
  for (const TCommandCase& command : cases) {
    SCOPED_TRACE(command.Name);
    const std::string focused = ManyName(at);
    ASSERT_NO_FATAL_FAILURE(ScrollAndClick(form, input, focused));
    CtrlClick(form, focused);
    ASSERT_TRUE(WaitFor([&] { return HasPlace(form, {}, focused); }));
    const std::uint64_t scan = form.GetBrowserApplication()->GetScanGeneration();
    ASSERT_NO_FATAL_FAILURE(command.Run(form));
    ASSERT_TRUE(WaitFor([&] {
      return form.GetBrowserApplication()->GetScanGeneration() != scan && Scanned(form, ManyPictures);
    }));
    Settle();
    EXPECT_TRUE(HasPlace(form, {focused}, focused))
        << "selected: " << (SelectedNames(form).empty() ? "nothing" : SelectedNames(form).front());
    EXPECT_TRUE(InView(form, focused)) << "the view left the focused picture";
    at += 9;
  }
  BrowserCommandHooks().ShowProgramOptionsDialog = savedOptions;
  form.close();
}

// Where the keys went when they left a widget: the widget that has them,
// its parents, the windows that had the focus meanwhile (ms from the start
// of the watch) and, in a sanitized build, the stack that moved them,
// printed the moment they leave: a rare loss under load is otherwise gone
// unexplained.
class TFocusLeaveRecord {
 public:
  explicit TFocusLeaveRecord(QWidget* watched) {
    FClock.start();
    FWindows = QObject::connect(qApp, &QGuiApplication::focusWindowChanged, qApp, [this](QWindow* now) {
      FWindowChanges += " " + std::to_string(FClock.elapsed()) + " ms: " +
                        (now != nullptr ? now->objectName().toStdString() : std::string("no window")) + ";";
    });
    FWidgets = QObject::connect(qApp, &QApplication::focusChanged, qApp, [this, watched](QWidget* old, QWidget* now) {
      if (old != watched || !FRecord.empty()) return;
      FRecord = "at " + std::to_string(FClock.elapsed()) + " ms to";
      for (QWidget* widget = now; widget != nullptr; widget = widget->parentWidget())
        FRecord += std::string(" ") + widget->metaObject()->className() + "(" +
                   widget->objectName().toStdString() + ")";
      if (now == nullptr) FRecord += " nothing";
      std::fprintf(stderr, "the keys left the watched widget %s\n", FRecord.c_str());
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
      __sanitizer_print_stack_trace();
#endif
    });
  }
  ~TFocusLeaveRecord() { Stop(); }
  // The keys may go from here on (the watched widget's content goes).
  void Stop() {
    QObject::disconnect(FWindows);
    QObject::disconnect(FWidgets);
  }
  TFocusLeaveRecord(const TFocusLeaveRecord&) = delete;
  TFocusLeaveRecord& operator=(const TFocusLeaveRecord&) = delete;
  std::string Record() const { return FRecord + "; focus windows:" + FWindowChanges; }

 private:
  QElapsedTimer FClock;
  QMetaObject::Connection FWindows;
  QMetaObject::Connection FWidgets;
  std::string FRecord;
  std::string FWindowChanges;
};

// At the first mouse press on the widget (after the program's own look at
// it), the active window becomes none as far as the program can tell, if
// the test still wants it then.
class TLossAtPress final : public QObject {
 public:
  TLossAtPress(QWidget* widget, std::function<bool()> wanted) : FWanted(std::move(wanted)) {
    widget->installEventFilter(this);
  }
  bool Pressed() const { return FPressed; }
  bool Made() const { return FMade; }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonPress && !FPressed) {
      FPressed = true;
      FMade = FWanted();
      if (FMade) emit qApp->focusWindowChanged(nullptr);
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  std::function<bool()> FWanted;
  bool FPressed = false;
  bool FMade = false;
};

// "Alle Einträge markieren" of the "Ablage", docked and floating, then
// Delete: the Ablage's entries go, and no file of the catalog.
TEST_F(MainWindowCatalogSelectionScreenTest, AViewsOwnCommandsKeepTheKeysInTheView) {
  if (QGuiApplication::platformName() != "xcb")
    GTEST_SKIP() << "needs an X server (the xcb platform); CTest runs it under xvfb-run";
  TXTestInput input;
  ASSERT_TRUE(input.IsValid()) << "needs the X libraries with XTest (libx11-6, libxtst6)";
  StartWith({"brisvue", Pictures.string()});
  for (const bool floating : {false, true}) {
    SCOPED_TRACE(floating ? "floating" : "docked");
    TMainForm form;
    ASSERT_TRUE(ShowMainForm(form));
    ASSERT_TRUE(ActivateMainForm(form));
    ASSERT_TRUE(WaitFor([&] { return AllThumbnailsDone(form, 4); }));

    // "Ablage" from "Steuerelemente" (unless the layout has it), with two
    // entries.
    for (QAction* action : form.ViewActions())
      if (TViewPlugin* plugin = ViewPluginOfAction(action);
          plugin && plugin->ViewPluginClassType()->ViewClass() == ClassOf<TRepositoryView>() &&
          form.GetViewManager()->FindView(ClassOf<TRepositoryView>()) == nullptr)
        action->trigger();
    auto* repository =
        dynamic_cast<TRepositoryView*>(form.GetViewManager()->FindView(ClassOf<TRepositoryView>()));
    ASSERT_NE(repository, nullptr);
    ASSERT_TRUE(WaitFor([&] { return repository->isVisible(); }));
    if (floating) {
      const QRect frame = form.frameGeometry();
      ASSERT_TRUE(repository->ManualFloat(Rect(frame.left() + 100, frame.top() + 100, frame.left() + 500,
                                               frame.top() + 400)));
      ASSERT_TRUE(WaitFor([&] { return repository->IsFloating() && repository->FloatingForm()->isVisible(); }));
    } else if (repository->IsFloating()) {
      // It opens floating: docked beside the catalog.
      TBrowserCatalogView* catalogView = CatalogOf(form);
      ASSERT_TRUE(repository->ManualDock(catalogView->HostDockSite(), catalogView, alRight));
      ASSERT_TRUE(WaitFor([&] { return !repository->IsFloating() && repository->isVisible(); }));
    }
    TSlideShow* entries = repository->GetRepository();
    for (const char* name : {"blue.jpg", "red.jpg"}) {
      auto* picture = NewObject<TPicSlideShowObject>();
      picture->SetFileName((Pictures / name).string());
      entries->Objects()->Add(picture);
      const TPath path = picture->GetPath();
      entries->AddChange(nullptr, picture, &path, 0, ckInserted);
    }
    repository->ContentChanged();
    TSlideShowCatalog* shelf = repository->CatalogView->Catalog;
    ASSERT_TRUE(WaitFor([&] { return shelf->GetFirst() != nullptr && shelf->isVisible(); }));

    // The catalog's green picture selected and a command of the main
    // window ("Aktualisieren", F5), then at once, while the folder is read
    // again, an entry of the Ablage clicked.
    ClickCatalogCell(form, CatalogOf(form), "green.jpg");
    ASSERT_TRUE(WaitFor([&] { return HasPlace(form, {"green.jpg"}, "green.jpg"); }));
    const std::uint64_t scan = form.GetBrowserApplication()->GetScanGeneration();
    QElapsedTimer sinceCommand;
    const QMetaObject::Connection refreshed =
        QObject::connect(form.RefreshAction, &QAction::triggered, [&] { sinceCommand.start(); });
    input.KeyClick(SelKeyF5);
    ASSERT_TRUE(WaitFor([&] { return sinceCommand.isValid(); }));
    QObject::disconnect(refreshed);
    const TRect first = shelf->ContentToClientRect(shelf->GetNodeRect(shelf->GetFirst()));
    TFocusLeaveRecord leave(shelf);
    // A loaded machine may read the click's loss of the keys from the main
    // window apart from, and well before, their gain by the Ablage's
    // window: the active window seems to become none in the second after
    // the command, when the X server already has the keys with the Ablage.
    // Made here as the program then sees it, once the click has reached the
    // Ablage (and the X server has been asked for its window's activation).
    // Docked, the Ablage shares the main window: the made loss then stands
    // for any loss of the window's keys read after the user's click.
    TLossAtPress loss(shelf, [&] { return sinceCommand.elapsed() < 900; });
    input.Click(shelf->mapToGlobal(QPoint((first.Left + first.Right) / 2, (first.Top + first.Bottom) / 2)));
    ASSERT_TRUE(WaitFor([&] { return shelf->SelectedCount() == 1; }));
    ASSERT_TRUE(WaitFor([&] { return loss.Pressed(); }));
    if (!loss.Made())
      std::fprintf(stderr, "the click reached the Ablage %lld ms after the command: no loss made\n",
                   static_cast<long long>(sinceCommand.elapsed()));
    ASSERT_TRUE(WaitFor([&] {
      return form.GetBrowserApplication()->GetScanGeneration() != scan && Scanned(form, 4) &&
             HasPlace(form, {"green.jpg"}, "green.jpg");
    }));
    Settle();
    EXPECT_TRUE(shelf->hasFocus()) << "the keys left the Ablage after its click; " << leave.Record();

    // "Alle Einträge markieren" from the Ablage's tool bar, then Delete.
    QWidget* button = repository->ToolBar->widgetForAction(repository->SelectAllAction);
    ASSERT_NE(button, nullptr);
    input.Click(button->mapToGlobal(button->rect().center()));
    ASSERT_TRUE(WaitFor([&] { return shelf->SelectedCount() == 2; }));
    Settle();
    EXPECT_TRUE(shelf->hasFocus()) << "the keys left the Ablage for "
                                   << (QApplication::focusWidget() != nullptr
                                           ? QApplication::focusWidget()->metaObject()->className()
                                           : "nothing")
                                   << "; " << leave.Record();
    leave.Stop();
    input.KeyClick(SelKeyDelete);
    EXPECT_TRUE(WaitFor([&] { return entries->Objects()->GetCount() == 0 || Named(form, "green.jpg") == nullptr; }));
    Settle();
    EXPECT_EQ(entries->Objects()->GetCount(), 0) << "Delete did not remove the Ablage's entries";
    for (const char* name : {"blue.jpg", "green.jpg", "red.jpg", "yellow.jpg"})
      EXPECT_TRUE(fs::exists(Pictures / name)) << name << " went from the catalog's folder";
    form.close();
  }
}

// A selected picture far down the folder goes another way than the
// program's own delete: its neighbour is selected and stays in view.
TEST_F(MainWindowCatalogSelectionScreenTest, APictureRemovedAnyWaySelectsItsNeighbour) {
  if (QGuiApplication::platformName() != "xcb")
    GTEST_SKIP() << "needs an X server (the xcb platform); CTest runs it under xvfb-run";
  TXTestInput input;
  ASSERT_TRUE(input.IsValid()) << "needs the X libraries with XTest (libx11-6, libxtst6)";
  StartWith({"brisvue", Many.string()});
  TMainForm form;
  ASSERT_TRUE(ShowMainForm(form));
  ASSERT_TRUE(ActivateMainForm(form));
  ASSERT_TRUE(WaitFor([&] { return Scanned(form, ManyPictures); }));
  TBrowserMainApplication* app = form.GetBrowserApplication();
  TFileKindProperties* kinds = app->FileKindProperties;
  ASSERT_NE(kinds, nullptr);
  const std::uint8_t savedKinds = kinds->Kinds;
  const std::string savedExtensions = kinds->OwnExtensions;
  const auto savedOptions = BrowserCommandHooks().ShowProgramOptionsDialog;

  struct TRemovalCase {
    const char* Name;
    std::string Removed;
    std::string Neighbour;
    std::function<void()> Remove;
  };
  const TRemovalCase cases[] = {
      {"the context menu's System > In den Papierkorb verschieben", ManyName(15), ManyName(16),
       [&] {
         input.Click(CatalogWidget(form)->mapToGlobal(CellPoint(form, ManyName(15))), 3);
         ASSERT_TRUE(ChooseFromContextMenu(input, QStringLiteral("In den Papierkorb verschieben")));
       }},
      {"another program deleting the file", ManyName(25), ManyName(26),
       [&] { ASSERT_TRUE(fs::remove(Many / ManyName(25))); }},
      {"a file-type filter in the options", ManyName(PngPicture, "png"), ManyName(PngPicture + 1),
       [&] {
         BrowserCommandHooks().ShowProgramOptionsDialog = [&](const TClass*) {
           kinds->Kinds = fkOwnExtensions;
           kinds->OwnExtensions = "*.jpg";
           return true;
         };
         ASSERT_TRUE(menu_input::ChooseFromMenuBar(input, form.GetMenuBar(), form.OptionsAction,
                                                   {form.ProgrammOptionenAction}));
       }},
      {"another program deleting the last file", ManyName(ManyPictures), ManyName(ManyPictures - 1),
       [&] { ASSERT_TRUE(fs::remove(Many / ManyName(ManyPictures))); }},
  };
  int count = ManyPictures;
  for (const TRemovalCase& removal : cases) {
    SCOPED_TRACE(removal.Name);
    ASSERT_NO_FATAL_FAILURE(ScrollAndClick(form, input, removal.Removed));
    ASSERT_NO_FATAL_FAILURE(removal.Remove());
    // The rescan empties the catalog before it fills it again.
    --count;
    ASSERT_TRUE(WaitFor([&] { return Named(form, removal.Removed) == nullptr && Scanned(form, count); }));
    Settle();
    EXPECT_TRUE(HasPlace(form, {removal.Neighbour}, removal.Neighbour))
        << "selected: " << (SelectedNames(form).empty() ? "nothing" : SelectedNames(form).front()) << ", focused "
        << FocusedName(form) << ", " << ObjectCount(form) << " objects, " << FilesIn(Many) << " files";
    EXPECT_TRUE(InView(form, removal.Neighbour)) << "the view left the neighbour";
  }
  kinds->Kinds = savedKinds;
  kinds->OwnExtensions = savedExtensions;
  BrowserCommandHooks().ShowProgramOptionsDialog = savedOptions;
  form.close();
}

// Green clicked and yellow Ctrl+clicked (blue, green, red, yellow by name):
// a command that removes nothing keeps both selected and the focus on
// yellow.
TEST_F(MainWindowCatalogSelectionScreenTest, ACommandThatRemovesNothingKeepsTheWholeSelection) {
  if (QGuiApplication::platformName() != "xcb")
    GTEST_SKIP() << "needs an X server (the xcb platform); CTest runs it under xvfb-run";
  TXTestInput input;
  ASSERT_TRUE(input.IsValid()) << "needs the X libraries with XTest (libx11-6, libxtst6)";
  const std::string standardLayout = (Root / "program/Presets/Views/0/Standard.view").string();
  ASSERT_TRUE(fs::exists(standardLayout));
  const TShellLauncher savedLauncher = ShellLauncher();
  std::vector<std::string> opened;
  ShellLauncher().ApplicationsFor = [](const std::string&) { return std::vector<TShellApplication>(); };
  ShellLauncher().Open = [&](const std::string& path) {
    opened.push_back(path);
    return true;
  };

  struct TCommandCase {
    const char* Name;
    std::function<void(TMainForm&)> Run;
    // What the command left: the selection and the focused picture.
    std::vector<std::string> Selected;
    std::string Focused;
  };
  QPointer<TBrowserCatalogView> catalogBefore;
  const TCommandCase cases[] = {
      {"F2 on the focused picture",
       [&](TMainForm& form) {
         bool typed = false;
         QTimer user;
         user.setInterval(20);
         QObject::connect(&user, &QTimer::timeout, [&] {
           auto* dialog = dynamic_cast<TRenameObjectFilenameForm*>(QApplication::activeModalWidget());
           if (typed || dialog == nullptr || QApplication::activeWindow() != dialog ||
               !dialog->FilenameEdit->hasFocus())
             return;
           typed = true;
           for (unsigned long key : {0x67ul, 0x65ul, 0x6cul, 0x62ul, SelKeyReturn}) input.KeyClick(key);  // gelb
         });
         user.start();
         input.KeyClick(SelKeyF2);
         QElapsedTimer clock;
         clock.start();
         while (!(fs::exists(Pictures / "gelb.jpg") && QApplication::activeModalWidget() == nullptr) &&
                clock.elapsed() < 60000)
           QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
         // The desktop gives the window its activation back when the dialog
         // goes.
         form.activateWindow();
         user.stop();
         ASSERT_TRUE(typed);
         ASSERT_TRUE(WaitFor([&] { return Named(form, "gelb.jpg") != nullptr && !form.IsFolderRescanDue(); }));
       },
       {"gelb.jpg", "green.jpg"}, "gelb.jpg"},
      {"Ansicht > Standard",
       [&](TMainForm& form) {
         QAction* standard = nullptr;
         for (QAction* action : form.StandardViewsActions())
           if (action->data().toString().toStdString() == standardLayout) standard = action;
         ASSERT_NE(standard, nullptr);
         ASSERT_TRUE(menu_input::ChooseFromMenuBar(input, form.GetMenuBar(), form.ViewMenuAction, {standard}));
         ASSERT_TRUE(WaitFor([&] { return catalogBefore.isNull() && CatalogOf(form) != nullptr; }));
       },
       {"green.jpg", "yellow.jpg"}, "yellow.jpg"},
      {"the empty space's context menu \"Öffnen\"",
       [&](TMainForm& form) {
         TSlideShowCatalog* catalog = CatalogWidget(form);
         const QPoint empty(catalog->width() / 2, catalog->height() - 10);
         std::int32_t left = 0;
         std::int32_t top = 0;
         ASSERT_EQ(catalog->GetNodeAtPoint(empty.x(), empty.y(), true, left, top), nullptr);
         input.Click(catalog->mapToGlobal(empty), 3);
         ASSERT_TRUE(ChooseFromContextMenu(input, QStringLiteral("Öffnen")));
         ASSERT_TRUE(WaitFor([&] { return !opened.empty(); }));
         EXPECT_TRUE(fs::equivalent(opened.front(), Pictures)) << opened.front() << ": the menu was not the folder's";
       },
       {"green.jpg", "yellow.jpg"}, "yellow.jpg"},
  };

  StartWith({"brisvue", Pictures.string()});
  for (const TCommandCase& command : cases) {
    SCOPED_TRACE(command.Name);
    opened.clear();
    TMainForm form;
    ASSERT_TRUE(ShowMainForm(form));
    ASSERT_TRUE(ActivateMainForm(form));
    ASSERT_TRUE(WaitFor([&] { return AllThumbnailsDone(form, 4); }));
    TSlideShowCatalog* catalog = CatalogWidget(form);
    input.Click(catalog->mapToGlobal(CellPoint(form, "green.jpg")));
    ASSERT_TRUE(WaitFor([&] { return HasPlace(form, {"green.jpg"}, "green.jpg") && catalog->hasFocus(); }));
    CtrlClick(form, "yellow.jpg");
    ASSERT_TRUE(WaitFor([&] { return HasPlace(form, {"green.jpg", "yellow.jpg"}, "yellow.jpg"); }));
    catalogBefore = CatalogOf(form);

    ASSERT_NO_FATAL_FAILURE(command.Run(form));
    Settle();
    EXPECT_TRUE(WaitFor([&] { return HasPlace(form, command.Selected, command.Focused); }))
        << SelectedNames(form).size() << " selected, focused: " << FocusedName(form);
    // The keys go on from the focused picture: End goes to the last one,
    // never the first.
    const std::string last = FileNameOfObject(form.GetBrowserApplication()->GetSlideShow()->Objects()->Last());
    input.KeyClick(SelKeyEnd);
    EXPECT_TRUE(WaitFor([&] { return HasPlace(form, {last}, last); }))
        << "End selected " << (SelectedNames(form).empty() ? "nothing" : SelectedNames(form).front());
    form.close();
    if (fs::exists(Pictures / "gelb.jpg")) fs::rename(Pictures / "gelb.jpg", Pictures / "yellow.jpg");
  }
  ShellLauncher() = savedLauncher;
}

namespace {

// The X server's time of the first key pressed since it was made: the
// program has seen it, so a focus change the program asks for later is not
// older than one made at this time.
class TKeyTime : public QObject {
public:
  unsigned long Time = 0;

protected:
  bool eventFilter(QObject*, QEvent* event) override {
    // A shortcut's key comes as its override question alone.
    if (Time == 0 && (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride))
      Time = static_cast<QKeyEvent*>(event)->timestamp();
    return false;
  }
};

}  // namespace

// A window a command opens (the player, a dialog) may get the keys from the
// X server and be gone again before the program has read that: on a loaded
// machine, whose main thread comes late to the events after the command.
// The keys then fall to no window, and the catalog must still get them
// back. The test gives the window the keys from its own connection, as the
// window's activation does, at a time the program has seen (the command's
// key), closes it at once, and keeps the main thread from the events for a
// while after the command.
TEST_F(MainWindowCatalogKeysScreenTest, TheKeysComeBackAfterAWindowClosedBeforeTheProgramSawItActive) {
  if (QGuiApplication::platformName() != "xcb")
    GTEST_SKIP() << "needs an X server (the xcb platform); CTest runs it under xvfb-run";
  TXTestInput input;
  ASSERT_TRUE(input.IsValid()) << "needs the X libraries with XTest (libx11-6, libxtst6)";
  std::unique_ptr<xcb_connection_t, void (*)(xcb_connection_t*)> x(xcb_connect(nullptr, nullptr), xcb_disconnect);
  ASSERT_EQ(xcb_connection_has_error(x.get()), 0);
  const auto xFocus = [&] {
    xcb_get_input_focus_reply_t* reply = xcb_get_input_focus_reply(x.get(), xcb_get_input_focus(x.get()), nullptr);
    const xcb_window_t focus = reply != nullptr ? reply->focus : XCB_NONE;
    free(reply);
    return focus;
  };
  const auto viewable = [&](xcb_window_t window) {
    xcb_get_window_attributes_reply_t* reply =
        xcb_get_window_attributes_reply(x.get(), xcb_get_window_attributes(x.get(), window), nullptr);
    const bool result = reply != nullptr && reply->map_state == XCB_MAP_STATE_VIEWABLE;
    free(reply);
    return result;
  };
  constexpr unsigned long KeyF9 = 0xffc6;
  // How long the main thread stays away from the events after the command:
  // longer than the program's one second for a focus lost after a command.
  constexpr auto LateBy = 1500ms;

  struct TCommandCase {
    const char* Name;
    unsigned long Key;
    QAction* TMainForm::*Action;
  };
  const TCommandCase cases[] = {
      {"Abspielen (F9), the player", KeyF9, &TMainForm::PlayAction},
      {"Umbenennen (F2), its dialog", KeyF2, &TMainForm::Action2},
  };

  StartWith({"brisvue", Pictures.string()});
  for (const TCommandCase& command : cases) {
    SCOPED_TRACE(command.Name);
    TMainForm form;
    ASSERT_TRUE(ShowMainForm(form));
    ASSERT_TRUE(ActivateMainForm(form));
    ASSERT_TRUE(WaitFor([&] { return AllThumbnailsDone(form, 4); }));
    form.GetBrowserApplication()->GetSlideShow()->LogoProperties()->LogoKind = lkNone;
    TSlideShowObject* green = ObjectNamed(form, "green.jpg");
    ASSERT_NE(green, nullptr);
    input.Click(CellCentre(form, green));
    ASSERT_TRUE(WaitFor([&] { return OnlySelected(form, green) && CatalogOf(form)->Catalog->hasFocus(); }));

    // Connected after the program's own step, so it runs once the command
    // is through.
    bool done = false;
    const QMetaObject::Connection late = QObject::connect(form.*command.Action, &QAction::triggered, &form, [&] {
      done = true;
      std::this_thread::sleep_for(LateBy);
    });
    TKeyTime keyTime;
    qApp->installEventFilter(&keyTime);
    int closed = 0;
    QTimer closer;
    closer.setInterval(1);
    QObject::connect(&closer, &QTimer::timeout, [&] {
      for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window == &form || !window->isVisible() || !window->internalWinId() ||
            (window->windowType() != Qt::Window && window->windowType() != Qt::Dialog) ||
            dynamic_cast<TFloatingViewForm*>(window) != nullptr || !viewable(window->internalWinId()))
          continue;
        if (keyTime.Time == 0) continue;
        xcb_set_input_focus(x.get(), XCB_INPUT_FOCUS_PARENT, window->internalWinId(), keyTime.Time);
        ASSERT_EQ(xFocus(), window->internalWinId());
        ++closed;
        window->close();
      }
    });
    closer.start();
    input.KeyClick(command.Key);
    ASSERT_TRUE(WaitFor([&] { return done; }));
    closer.stop();
    qApp->removeEventFilter(&keyTime);
    QObject::disconnect(late);
    ASSERT_EQ(closed, 1) << "the command's window was not met";

    // The X server's answer, then what the user meets: the catalog has the
    // keys, and they move on from the picture.
    const xcb_window_t main = form.internalWinId();
    const bool back = Soon([&] { return xFocus() == main; });
    EXPECT_TRUE(back) << "the keys stayed with window " << xFocus() << ", not the main window " << main;
    if (back) {
      EXPECT_NO_FATAL_FAILURE(ExpectTheKeysGoOnFrom(form, input, "green.jpg", "red.jpg"));
    }
    form.close();
  }
}
