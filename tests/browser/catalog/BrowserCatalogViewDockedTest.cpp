// The browser's catalog as the user meets it: docked in the view manager
// under the browser application, showing a scanned folder of pictures as
// thumbnails, following the changes of the slideshow and sharing the
// selection made in it.
#include "browser/application/BrowserMainApplication.h"
#include "browser/catalog/BrowserCatalogViewUnit.h"
#include "browser/catalog/SlideShowCatalog.h"
#include "browser/mainwindow/BrowserCommandHooks.h"
#include "browser/scan/BrowserThread.h"
#include "platform/MainThread.h"
#include "slideshow/FileKinds.h"
#include "slideshow/SlideShow.h"
#include "slideshow/SlideShowObjectInterfaces.h"
#include "slideshow/SlideShowObjectList.h"
#include "slideshow/SlideShowUndoList.h"
#include "views/docking/ViewManager.h"
#include "views/settings/MainPropertiesUnit.h"
#include "views/settings/ThumbnailCachingProperties.h"

#include <QCoreApplication>
#include <QImage>
#include <QWidget>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Sets the number of files written, the nodes expected in the grid and the lower bound on red
// pixels, so these stay in step when it changes.
constexpr int PictureCount = 12;

// The pictures are filled with (220, 30, 30), so the limits leave 40 levels of slack in red and 60
// in green and blue for what JPEG compression and thumbnail scaling do to the colour.
bool IsPictureRed(QRgb pixel) { return qRed(pixel) > 180 && qGreen(pixel) < 90 && qBlue(pixel) < 90; }

int CountRedPixels(const QImage& image) {
  int count = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) count += IsPictureRed(image.pixel(x, y)) ? 1 : 0;
  return count;
}

// Keeps process-wide state from leaking between tests: command hooks, the picture class name and
// the caching flag are saved in SetUp and put back in TearDown, while the application properties
// are reset to defaults at both ends.
class BrowserCatalogViewDockedTest : public ::testing::Test {
protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "bvcatalogXXXXXX").string();
    // mkdtemp overwrites the six X characters in place, so it needs the string's own writable
    // buffer, and Dir may be taken from it only afterwards.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    Dir = pattern;
    GetBrowserMainApplicationProperties()->ResetToDefaults();
    SavedHooks = BrowserCommandHooks();
    BrowserCommandHooks() = TBrowserCommandHooks();
    OldPictureClass = GetMainProperties()->PictureObjectClassName;
    // No thumbnail database in the user's cache folder.
    Caching = RegisterThumbnailCachingProperties();
    OldCaching = Caching->CachingActive;
    Caching->CachingActive = false;
  }
  void TearDown() override {
    Caching->CachingActive = OldCaching;
    BrowserCommandHooks() = SavedHooks;
    // Waits before the folder is removed, so that leftover browser threads get up to 30 seconds to
    // finish while their files still exist.
    WaitForAbandonedBrowserThreads(30s);
    GetBrowserMainApplicationProperties()->ResetToDefaults();
    GetMainProperties()->PictureObjectClassName = OldPictureClass;
    std::error_code error;
    // The error_code overload reports a failed removal through its argument instead of throwing
    // out of TearDown.
    fs::remove_all(Dir, error);
  }

  std::string Dir;
  std::string OldPictureClass;
  TBrowserCommandHooks SavedHooks;
  TThumbnailCachingProperties* Caching = nullptr;
  bool OldCaching = true;
};

}  // namespace

TEST_F(BrowserCatalogViewDockedTest, AScannedFolderShowsAsThumbnailsFollowsChangesAndSharesTheSelection) {
  for (int i = 0; i < PictureCount; ++i) {
    char name[16];
    // Zero padding makes name order equal number order, p00.jpg to p11.jpg; without it p10 would
    // sort before p2.
    std::snprintf(name, sizeof name, "p%02d.jpg", i);
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(qRgb(220, 30, 30));
    ASSERT_TRUE(image.save(QString::fromStdString(Dir + "/" + name), "JPG"));
  }
  BuildExtensionClassTable();

  QWidget mainForm;
  mainForm.resize(900, 700);
  auto* manager = new TViewManager(&mainForm);
  manager->setGeometry(0, 0, 900, 700);
  auto* view = NewObject<TBrowserCatalogView>(manager);
  manager->Views().Add(view);
  view->show();
  ASSERT_TRUE(view->ManualDock(manager, nullptr, alClient));
  mainForm.show();

  IPtr<TBrowserMainApplication> app = MakeRef<TBrowserMainApplication>();
  app->SetViewManager(manager);
  app->SetSlideShow(nullptr);
  // Although null was passed in, the application must now have a slide show, since it is
  // dereferenced below, and the view must report the same one.
  ASSERT_EQ(view->GetSlideShow(), app->GetSlideShow());
  EXPECT_EQ(app->GetActiveTreeControl().get(), static_cast<ISlideShowTreeControl*>(view));

  app->SetFolder(Dir, false);
  ASSERT_NE(app->GetScanThread(), nullptr);
  TSlideShowObjectList* top = app->GetSlideShow()->Objects();
  // The count is tested first because objects arrive while the scan runs. An object without an
  // IThumbnail counts as not ready. The lambda reads the live list, so it serves again after the
  // undo.
  const auto allThumbnails = [&] {
    if (top->GetCount() != PictureCount) return false;
    for (int i = 0; i < top->GetCount(); ++i) {
      IPtr<IThumbnail> thumbnail = Query<IThumbnail>(static_cast<ISlideShowObject*>(top->Items(i)));
      if (!thumbnail || !thumbnail->HasThumbnail()) return false;
    }
    return true;
  };
  ASSERT_TRUE(WaitDrainingFor(allThumbnails, 120s));
  // The last thumbnail may be present before its thread has ended, so the end of the threads is
  // awaited separately.
  ASSERT_TRUE(WaitDrainingFor([&] { return !app->ThumbnailThreadsRunning(); }, 60s));
  QCoreApplication::sendPostedEvents();

  // One node per picture, each showing its picture.
  TSlideShowCatalog* catalog = view->Catalog;
  EXPECT_EQ(catalog->RootNodeCount(), PictureCount);
  EXPECT_GT(catalog->width(), 400);
  // The scan selects the first picture (drawn over the highlight); with
  // nothing selected every picture shows as it is.
  view->UpdateSelectionList();
  ASSERT_EQ(app->GetSelection()->GetCount(), 1);
  EXPECT_EQ(app->GetSelection()->Items(0), top->Items(0));
  app->UnselectAll(true);
  QCoreApplication::sendPostedEvents();
  const int redOfTwelve = CountRedPixels(view->grab().toImage());
  // A picture has 64 x 48 = 3072 pixels, so asking for 12 x 1000 = 12000 red ones leaves room for
  // scaling and cell borders, yet fails if most cells are blank.
  EXPECT_GT(redOfTwelve, PictureCount * 1000);

  // A selection made in the grid becomes the application's shared one.
  TVirtualTreeDataNode* third = catalog->GetNextInitialised(catalog->GetNextInitialised(catalog->GetFirst()));
  // Two steps on from the first node is index 2, hence the comparison with top->Items(2) below.
  ASSERT_NE(third, nullptr);
  TVirtualTreeDataNode* fourth = catalog->GetNextInitialised(third);
  ASSERT_NE(fourth, nullptr);
  catalog->SetSelected(third, true);
  catalog->SetSelected(fourth, true);
  // SetSelected marks nodes in the grid; this call carries the marks over to the application's
  // selection, which is checked next.
  ASSERT_TRUE(view->UpdateSelectionList());
  // Fetched before the deletion, after which indexes 2 and 3 no longer refer to these objects.
  TSlideShowObject* thirdObject = top->Items(2);
  TSlideShowObject* fourthObject = top->Items(3);
  ASSERT_EQ(app->GetSelection()->GetCount(), 2);
  EXPECT_EQ(app->GetSelection()->Items(0), thirdObject);
  EXPECT_EQ(app->GetSelection()->Items(1), fourthObject);
  EXPECT_TRUE(app->IsObjectSelected(thirdObject));

  // Deleting them reaches the grid as change records: two cells fewer.
  app->DeleteSelection();
  EXPECT_EQ(top->GetCount(), PictureCount - 2);
  EXPECT_EQ(catalog->RootNodeCount(), PictureCount - 2);
  EXPECT_EQ(app->GetSelection()->GetCount(), 0);
  QCoreApplication::sendPostedEvents();
  const int redOfTen = CountRedPixels(view->grab().toImage());
  // Only a decrease is required, as the exact number of red pixels per cell depends on how the
  // grid draws it.
  EXPECT_LT(redOfTen, redOfTwelve);

  // Undoing brings them back in their places.
  ASSERT_TRUE(app->GetSlideShow()->UndoList()->Undo());
  // The undo changes the slide show; the changes are dispatched before the grid's node count is
  // compared.
  app->DispatchChanges();
  EXPECT_EQ(top->GetCount(), PictureCount);
  EXPECT_EQ(catalog->RootNodeCount(), PictureCount);
  // The restored objects get their thumbnails again; new nodes learn their
  // objects when they are first shown.
  ASSERT_TRUE(WaitDrainingFor(allThumbnails, 120s));
  ASSERT_TRUE(WaitDrainingFor([&] { return !app->ThumbnailThreadsRunning(); }, 60s));
  QCoreApplication::sendPostedEvents();
  // Here equality is exact: the same twelve pictures in the same layout, with no highlight over
  // them, must give the earlier count again.
  EXPECT_EQ(CountRedPixels(view->grab().toImage()), redOfTwelve);
  for (int i = 0; i < PictureCount; ++i) {
    TVirtualTreeDataNode* node = catalog->FindNodeOfObject(top->Items(i));
    ASSERT_NE(node, nullptr) << i;
    // Proves position as well as presence: the restored pair must sit at 2 and 3, not be appended
    // at 10 and 11.
    EXPECT_EQ(node->Index, i);
  }

  // The scan is stopped before the application reference is dropped, and the views are cleared
  // last, while the main form that hosts the manager still exists.
  app->StopScan();
  app = nullptr;
  manager->ClearViews();
}
