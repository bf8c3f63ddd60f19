// The catalog's keys after a rename, on a real X server from the program's
// own start, every click and key through the X server as a user gives them:
// a click on a picture, F2, a new name, Enter; the renamed picture comes back
// selected, and the arrow keys move on from it at once. Runs only on the xcb
// platform; CTest starts it through xvfb-run (see tests/CMakeLists.txt) and
// skips it where xvfb-run is missing.
#include "browser/StartFixture.h"

#include "browser/application/BrowserMainApplication.h"
#include "browser/catalog/BrowserCatalogViewUnit.h"
#include "browser/catalog/SlideShowCatalog.h"
#include "browser/mainwindow/MainUnit.h"
#include "framework/FileNameInt.h"
#include "slideshow/SlideShow.h"
#include "slideshow/SlideShowObjectList.h"
#include "views/desktop/RenameObjectFilenameUnit.h"

#include "XTestInput.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTimer>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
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

class MainWindowRenameKeysScreenTest : public StartFixture {
protected:
  static TSlideShowObject* RenameTestObject(TMainForm& form, const std::string& name) {
    TSlideShowObjectList* top = form.GetBrowserApplication()->GetSlideShow()->Objects();
    for (int i = 0; i < top->GetCount(); ++i)
      if (IPtr<IFilename> file = Query<IFilename>(static_cast<ISlideShowObject*>(top->Items(i)));
          file && fs::path(file->GetFileName()).filename() == name)
        return top->Items(i);
    return nullptr;
  }

  // The object alone is selected and focused in the catalog.
  static bool OnlySelected(TMainForm& form, TSlideShowObject* obj) {
    TSlideShowCatalog* catalog = CatalogOf(form)->Catalog;
    TSlideShowObjectList* selection = form.GetBrowserApplication()->GetSelection();
    return obj != nullptr && selection->GetCount() == 1 && selection->Items(0) == obj &&
           catalog->FocusedNode() != nullptr && catalog->FocusedNode() == catalog->FindNodeOfObject(obj);
  }
};

}  // namespace

TEST_F(MainWindowRenameKeysScreenTest, TheArrowKeysMoveOnFromTheRenamedPicture) {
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
  TSlideShowObject* red = RenameTestObject(form, "red.jpg");
  ASSERT_NE(red, nullptr);
  const TRect cell = catalog->ContentToClientRect(catalog->GetNodeRect(catalog->FindNodeOfObject(red)));
  input.Click(catalog->mapToGlobal(QPoint((cell.Left + cell.Right) / 2, (cell.Top + cell.Bottom) / 2)));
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
    return AllThumbnailsDone(form, 4) && OnlySelected(form, RenameTestObject(form, "rot.jpg"));
  }));

  // The arrow keys: right to the yellow picture, left back to the renamed
  // one and on to the green.
  const auto selectedSoon = [&](const char* name) {
    const auto deadline = std::chrono::steady_clock::now() + 15s;
    const auto selected = [&] { return OnlySelected(form, RenameTestObject(form, name)); };
    return WaitFor([&] { return selected() || std::chrono::steady_clock::now() > deadline; }) && selected();
  };
  input.KeyClick(KeyRight);
  EXPECT_TRUE(selectedSoon("yellow.jpg")) << "the right arrow after the rename did nothing; the catalog "
                                          << (catalog->hasFocus() ? "has" : "has not") << " the focus";
  input.KeyClick(KeyLeft);
  input.KeyClick(KeyLeft);
  EXPECT_TRUE(selectedSoon("green.jpg"));
  EXPECT_EQ(app->GetFocusedObject(), RenameTestObject(form, "green.jpg"));
  form.close();
}
