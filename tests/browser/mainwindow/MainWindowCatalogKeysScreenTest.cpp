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
#include "views/desktop/RenameObjectFilenameUnit.h"

#include "MenuInput.h"
#include "XTestInput.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <gtest/gtest.h>

#include <chrono>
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
