// The main window on a real X server: the same start as the headless start
// test, then a grab of the screen, whose catalog area must show the colours
// of the pictures; then Ctrl+A and the branch view, as a user drives them.
// Runs only on the xcb platform; CTest starts it through xvfb-run (see
// tests/CMakeLists.txt) and skips it where xvfb-run is missing.
#include "StartFixture.h"

#include "browser/BrowserCatalogViewUnit.h"
#include "browser/DontShowAgainDialog.h"
#include "browser/MainUnit.h"
#include "browser/SlideShowCatalog.h"
#include "framework/FileNameInt.h"
#include "framework/ui/MessageBoxes.h"
#include "slideshow/SlideShow.h"
#include "slideshow/SlideShowObjectList.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QMessageBox>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

using start_fixture::WaitFor;

namespace {

class MainWindowScreenTest : public StartFixture {};

// JPEG and the thumbnail's scaling move a solid colour a little.
bool Near(QRgb a, QRgb b) {
  return std::abs(qRed(a) - qRed(b)) <= 16 && std::abs(qGreen(a) - qGreen(b)) <= 16 &&
         std::abs(qBlue(a) - qBlue(b)) <= 16;
}

// The fixture colours not found in the area of the image.
std::vector<std::string> MissingColours(const QImage& image, const QRect& area) {
  std::vector<std::string> missing;
  for (const auto& [name, colour] : start_fixture::FixtureColours()) {
    bool found = false;
    for (int y = area.top(); y <= area.bottom() && !found; ++y)
      for (int x = area.left(); x <= area.right() && !found; ++x) found = Near(image.pixel(x, y), colour);
    if (!found) missing.push_back(name);
  }
  return missing;
}

}  // namespace

TEST_F(MainWindowScreenTest, CatalogShowsThePicturesOnTheScreen) {
  if (QGuiApplication::platformName() != "xcb")
    GTEST_SKIP() << "needs an X server (the xcb platform); CTest runs it under xvfb-run";
  StartWith({"brisvue", Pictures.string()});
  TMainForm form;
  form.UserViewsFolderOverride = (Root / "data/views/").string();
  form.resize(1000, 720);
  form.move(0, 0);
  form.show();
  ASSERT_TRUE(WaitFor([&] { return !form.IsFormCreated(); }));
  const int pictures = static_cast<int>(start_fixture::FixtureColours().size());
  ASSERT_TRUE(WaitFor([&] { return AllThumbnailsDone(form, pictures); }));
  TBrowserCatalogView* view = CatalogOf(form);
  ASSERT_NE(view, nullptr);

  QScreen* screen = QGuiApplication::primaryScreen();
  ASSERT_NE(screen, nullptr);
  // The catalog's area on the screen, in the grab's pixels.
  QImage shot;
  QRect area;
  std::vector<std::string> missing;
  const bool shown = WaitFor([&] {
    shot = screen->grabWindow(0).toImage();
    const qreal scale = shot.width() / static_cast<qreal>(screen->geometry().width());
    const QRect global(view->mapToGlobal(QPoint(0, 0)), view->size());
    area = QRect((global.topLeft() - screen->geometry().topLeft()) * scale, global.size() * scale)
               .intersected(shot.rect());
    missing = area.isEmpty() ? std::vector<std::string>{"(no catalog area)"} : MissingColours(shot, area);
    return missing.empty();
  });
  EXPECT_TRUE(shown) << "missing on the screen: " << ::testing::PrintToString(missing);

  // A click on a cell, then Ctrl+A: every object of the catalog is marked.
  form.activateWindow();
  ASSERT_TRUE(WaitFor([&] { return QApplication::activeWindow() == &form; }));
  TSlideShowCatalog* catalog = view->Catalog;
  const TRect first = catalog->ContentToClientRect(catalog->GetNodeRect(catalog->GetFirst()));
  QTest::mouseClick(catalog, Qt::LeftButton, Qt::NoModifier,
                    QPoint((first.Left + first.Right) / 2, (first.Top + first.Bottom) / 2));
  ASSERT_TRUE(WaitFor([&] { return view->GetSelectedCount() == 1; }));
  QTest::keyClick(catalog, Qt::Key_A, Qt::ControlModifier);
  EXPECT_TRUE(WaitFor([&] { return view->GetSelectedCount() == pictures; })) << view->GetSelectedCount();

  // Branch view from its tool button, its warning answered OK: the ticked
  // button stays ticked and the picture of the sub-folder joins the others.
  {
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(qRgb(150, 40, 160));
    ASSERT_TRUE(image.save(QString::fromStdString((Pictures / "sub" / "purple.jpg").string()), "JPG"));
  }
  bool warned = false;
  SetDontShowAgainDialogRunner([&](QMessageBox& box) {
    warned = true;
    box.show();
    for (QAbstractButton* button : box.buttons())
      if (button->property(MessageBoxResultProperty).toInt() == mrOk) QTest::mouseClick(button, Qt::LeftButton);
  });
  auto* branchButton = qobject_cast<QToolButton*>(form.GetToolBar()->widgetForAction(form.RecursiveScanAction));
  ASSERT_NE(branchButton, nullptr);
  QTest::mouseClick(branchButton, Qt::LeftButton);
  SetDontShowAgainDialogRunner(nullptr);
  EXPECT_TRUE(warned);
  EXPECT_TRUE(form.RecursiveScanAction->isChecked());
  EXPECT_TRUE(form.GetBrowserApplication()->Settings()->Recursive);
  EXPECT_TRUE(WaitFor([&] { return AllThumbnailsDone(form, pictures + 1); }));
  TSlideShowObjectList* top = form.GetBrowserApplication()->GetSlideShow()->Objects();
  bool subPicture = false;
  for (int i = 0; i < top->GetCount(); ++i)
    if (IPtr<IFilename> file = Query<IFilename>(static_cast<ISlideShowObject*>(top->Items(i))))
      subPicture = subPicture || file->GetFileName() == (Pictures / "sub" / "purple.jpg").string();
  EXPECT_TRUE(subPicture);
  form.close();
}
