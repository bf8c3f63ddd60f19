// The main window on a real X server: the same start as the headless start
// test, then a grab of the screen, whose catalog area must show the colours
// of the pictures; then Ctrl+A and the branch view, as a user drives them.
// Then the output wizard from its menu, with Vitrine in the program's plug-in
// folder, the options dialog from its menu, and the full-size preview of the
// focused picture and the "Vorschau" view docked beside the catalog. Runs
// only on the xcb platform; CTest starts it through
// xvfb-run (see tests/CMakeLists.txt) and skips it where xvfb-run is missing.
#include "browser/StartFixture.h"

#include "browser/catalog/BrowserCatalogViewUnit.h"
#include "browser/catalog/CatalogViewUnit.h"
#include "browser/catalog/SlideShowCatalog.h"
#include "browser/mainwindow/BrowserCommandHooks.h"
#include "browser/mainwindow/MainUnit.h"
#include "browser/mainwindow/SlideShowShellContextMenuManager.h"
#include "browser/services/DontShowAgainDialog.h"
#include "browser/widgets/VantoSpinEdit.h"
#include "framework/ClipboardFormats.h"
#include "framework/DontShowAgainDialogInt.h"
#include "framework/ExternalPluginManager.h"
#include "framework/FileNameInt.h"
#include "framework/GlobalPaths.h"
#include "framework/InterfaceFactoryTools.h"
#include "framework/InterfaceFactoryUnit.h"
#include "framework/Plugins.h"
#include "framework/ProgramPropertiesUnit.h"
#include "framework/ui/MessageBoxes.h"
#include "framework/ui/ModalDialogDriver.h"
#include "framework/ui/PropertyEditorFrame.h"
#include "framework/vcl/MetafileWriter.h"
#include "pictures/SystemColors.h"
#include "pictures/ui/WinPntBx32.h"
#include "platform/Clock.h"
#include "platform/MainThread.h"
#include "platform/Random.h"
#include "platform/Registry.h"
#include "playback/designer/SlideShowPreviewWindowView.h"
#include "playback/player/LogoFormUnit.h"
#include "playback/player/SimpleSlideShowPlayerWindow.h"
#include "slideshow/PreviewEditorInt.h"
#include "slideshow/SlideShow.h"
#include "slideshow/SlideShowLogoProperties.h"
#include "slideshow/SlideShowObjectList.h"
#include "slideshow/SlideShowProperties.h"
#include "slideshow/SoundLists.h"
#include "slideshow/SoundSlideShowObject.h"
#include "slideshow/SoundSystem.h"
#include "slideshow/TimeToValue.h"
#include "tests/HeldMetafileHelper.h"
#include "tests/views/TestHttpServer.h"
#include "views/docking/ViewManager.h"
#include "views/docking/ViewPlugin.h"
#include "views/info/ExplorerViewUnit.h"
#include "views/info/RepositoryViewUnit.h"
#include "views/options/ProgramOptions.h"
#include "views/options/PropertiesListFrameUnit.h"
#include "views/preview/FileTreePreviewFormUnit.h"
#include "views/preview/FileTreePreviewFrameUnit.h"
#include "views/preview/SlideShowPreviewWindowProperties.h"
#include "views/settings/MontraProperties.h"
#include "views/update/BrisvueRegistrationUpdate.h"
#include "views/update/InternetTools.h"
#include "views/update/SetRegistrationUpdate.h"
#include "views/update/UpdateAvailableDialogUnit.h"
#include "views/widgets/SimpleSavePresetDialog.h"
#include "views/wizards/CatalogTree.h"
#include "views/wizards/CommonOutputWizardPluginFoldersImp.h"
#include "views/wizards/OutputWizardPluginFormUnit.h"

#include "OutsideScreenGrab.h"
#include "ScreenPixels.h"
#include "RecordingXdgOpen.h"
#include "XTestInput.h"
#include "platform/sound/SoundFixtures.h"
#include "playback/player/PlayerWindow.h"
#include "playback/player/SlideShowPlayer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QDropEvent>
#include <QCursor>
#include <QLineEdit>
#include <QComboBox>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QWidgetAction>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using start_fixture::WaitFor;

namespace {

// As the program's start: work handed to the main thread (a picture read or
// a metafile drawn aside for the player) runs from whatever event loop runs,
// the player window's too.
class MainWindowScreenTest : public StartFixture {
protected:
  void SetUp() override {
    StartFixture::SetUp();
    SetMainThreadWakeup([] { QMetaObject::invokeMethod(qApp, [] { Drain(); }, Qt::QueuedConnection); });
  }
  void TearDown() override {
    SetMainThreadWakeup({});
    StartFixture::TearDown();
  }

  // The window started on the fixture's pictures and shown, every thumbnail
  // made: its catalog view; nullptr (a failure added) when it did not come.
  TBrowserCatalogView* ShowOnThePictures(TMainForm& form) {
    StartWith({"brisvue", Pictures.string()});
    if (!ShowMainForm(form)) {
      ADD_FAILURE() << "the window did not show";
      return nullptr;
    }
    const int pictures = static_cast<int>(start_fixture::FixtureColours().size());
    if (!WaitFor([&] { return AllThumbnailsDone(form, pictures); })) {
      ADD_FAILURE() << "the thumbnails were not made";
      return nullptr;
    }
    return CatalogOf(form);
  }
  // "Ablage" opened from "Ansicht › Steuerelemente" and shown; nullptr when
  // it did not come.
  static TRepositoryView* OpenRepository(TMainForm& form) {
    for (QAction* action : form.ViewActions())
      if (TViewPlugin* plugin = ViewPluginOfAction(action);
          plugin && plugin->ViewPluginClassType()->ViewClass() == ClassOf<TRepositoryView>())
        action->trigger();
    auto* repository = dynamic_cast<TRepositoryView*>(form.GetViewManager()->FindView(ClassOf<TRepositoryView>()));
    return repository != nullptr && WaitFor([&] { return repository->isVisible(); }) ? repository : nullptr;
  }
  // F9 with the show's logo; the X server held from the logo's show for
  // exposedLateMs, so that the logo can be drawn only that late.
  void PlayWithTheLogo(int exposedLateMs);
};

// A driver in the player's loop waits for what it needs, step by step; this
// only ends a show that hangs.
class THangGuard {
public:
  bool Over() const { return std::chrono::steady_clock::now() > FEnd; }

private:
  std::chrono::steady_clock::time_point FEnd = std::chrono::steady_clock::now() + std::chrono::minutes(5);
};

using screen_pixels::Near;

// The fixture colours not found in the area of the image.
// The catalog draws a selected picture at 180/255 over the highlight colour
// (the first object is selected from the start): a pixel of it shows the
// colour either way.
bool NearShown(QRgb pixel, QRgb colour) {
  const TColor32 highlight = ColorToColor32(clHighlight);
  const auto mix = [](int picture, int behind) { return (picture * 180 + behind * 75) / 255; };
  const QRgb selected = qRgb(mix(qRed(colour), (highlight >> 16) & 0xFF), mix(qGreen(colour), (highlight >> 8) & 0xFF),
                             mix(qBlue(colour), highlight & 0xFF));
  return Near(pixel, colour) || Near(pixel, selected);
}

std::vector<std::string> MissingColours(const QImage& image, const QRect& area) {
  std::vector<std::string> missing;
  for (const auto& [name, colour] : start_fixture::FixtureColours()) {
    bool found = false;
    for (int y = area.top(); y <= area.bottom() && !found; ++y)
      for (int x = area.left(); x <= area.right() && !found; ++x) found = NearShown(image.pixel(x, y), colour);
    if (!found) missing.push_back(name);
  }
  return missing;
}

}  // namespace

TEST_F(MainWindowScreenTest, CatalogShowsThePicturesOnTheScreen) {
  if (QGuiApplication::platformName() != "xcb")
    GTEST_SKIP() << "needs an X server (the xcb platform); CTest runs it under xvfb-run";
  TMainForm form;
  TBrowserCatalogView* view = ShowOnThePictures(form);
  ASSERT_NE(view, nullptr);
  const int pictures = static_cast<int>(start_fixture::FixtureColours().size());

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
  ASSERT_NO_FATAL_FAILURE(ClickFirstCell(form, view));
  TSlideShowCatalog* catalog = view->Catalog;
  const TRect first = catalog->ContentToClientRect(catalog->GetNodeRect(catalog->GetFirst()));
  ASSERT_TRUE(WaitFor([&] { return view->GetSelectedCount() == 1; }));
  QTest::keyClick(catalog, Qt::Key_A, Qt::ControlModifier);
  EXPECT_TRUE(WaitFor([&] { return view->GetSelectedCount() == pictures; })) << view->GetSelectedCount();

  // A right click on a cell: the program's items under its heading over the
  // desktop's under theirs, both headings on the screen.
  {
    const QPoint centre((first.Left + first.Right) / 2, (first.Top + first.Bottom) / 2);
    QCursor::setPos(catalog->mapToGlobal(centre));
    QContextMenuEvent click(QContextMenuEvent::Mouse, centre, catalog->mapToGlobal(centre));
    QApplication::sendEvent(catalog, &click);
    ASSERT_TRUE(BrowserCommandHooks().FolderContextMenu);
    QMenu* menu = BrowserCommandHooks().FolderContextMenu();
    ASSERT_NE(menu, nullptr);
    std::vector<std::string> headings;
    const bool headingsShown = WaitFor([&] {
      headings.clear();
      for (QAction* action : menu->actions())
        if (auto* heading = qobject_cast<QWidgetAction*>(action))
          if (heading->defaultWidget() != nullptr && heading->defaultWidget()->isVisible() &&
              !heading->defaultWidget()->visibleRegion().isEmpty())
            headings.push_back(action->text().toStdString());
      return headings.size() == 2;
    });
    EXPECT_TRUE(headingsShown) << ::testing::PrintToString(headings);
    EXPECT_EQ(headings, (std::vector<std::string>{TSlideShowShellContextMenuManager::ProgramHeading(), "System"}));
    EXPECT_NE(std::find(menu->actions().begin(), menu->actions().end(), form.ActionSelectAll), menu->actions().end());
    menu->close();
  }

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

// The standard layout shows the folder tree beside the catalog, at the start
// folder; a click on its sub-folder fills the catalog with that folder's
// picture.
TEST_F(MainWindowScreenTest, TheFolderTreeShowsTheStartFolderAndAClickOnASubFolderFillsTheCatalog) {
  if (QGuiApplication::platformName() != "xcb")
    GTEST_SKIP() << "needs an X server (the xcb platform); CTest runs it under xvfb-run";
  const QRgb purple = qRgb(150, 40, 160);
  {
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(purple);
    ASSERT_TRUE(image.save(QString::fromStdString((Pictures / "sub" / "purple.jpg").string()), "JPG"));
  }
  StartWith({"brisvue", Pictures.string()});
  TMainForm form;
  ASSERT_TRUE(ShowMainForm(form));
  auto* tree = static_cast<TExplorerView*>(form.GetViewManager()->FindView(ClassOf<TExplorerView>()));
  ASSERT_NE(tree, nullptr);
  TBrowserCatalogView* catalog = CatalogOf(form);
  ASSERT_NE(catalog, nullptr);
  EXPECT_TRUE(tree->isVisible());
  EXPECT_LT(tree->mapTo(&form, QPoint(0, 0)).x(), catalog->mapTo(&form, QPoint(0, 0)).x());
  EXPECT_EQ(tree->FocusedFolder(), Pictures.string());

  // The sub-folder's row appears once the model has read the start folder.
  const std::string subFolder = (Pictures / "sub").string();
  ASSERT_TRUE(WaitFor([&] {
    const QModelIndex sub = tree->Model()->IndexOfFolder(subFolder);
    tree->VET->scrollTo(sub);
    return tree->VET->visualRect(sub).isValid();
  }));
  const QRect cell = tree->VET->visualRect(tree->Model()->IndexOfFolder(subFolder));
  QTest::mouseClick(tree->VET->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
  ASSERT_TRUE(WaitFor([&] { return form.GetBrowserApplication()->GetLastFolder() == subFolder + "/"; }));
  ASSERT_TRUE(WaitFor([&] { return AllThumbnailsDone(form, 1); }));

  QScreen* screen = QGuiApplication::primaryScreen();
  ASSERT_NE(screen, nullptr);
  catalog = CatalogOf(form);
  const bool shown = WaitFor([&] {
    const QImage shot = screen->grabWindow(0).toImage();
    const qreal scale = shot.width() / static_cast<qreal>(screen->geometry().width());
    const QRect global(catalog->mapToGlobal(QPoint(0, 0)), catalog->size());
    const QRect area = QRect((global.topLeft() - screen->geometry().topLeft()) * scale, global.size() * scale)
                           .intersected(shot.rect());
    for (int y = area.top(); y <= area.bottom(); ++y)
      for (int x = area.left(); x <= area.right(); ++x)
        if (NearShown(shot.pixel(x, y), purple)) return true;
    return false;
  });
  EXPECT_TRUE(shown) << "the sub-folder's picture is not on the screen";
  form.close();
}

namespace {

// The dark runs of a column of the grab between two rows: pairs of first and
// last row, counted from top. Dark is what the wave's text colour gives, against the light
// window and button colours behind it.
std::vector<std::pair<int, int>> DarkRuns(const QImage& shot, int x, int top, int bottom) {
  std::vector<std::pair<int, int>> runs;
  for (int y = top; y <= bottom; ++y) {
    const QRgb pixel = shot.pixel(x, y);
    if (qGray(pixel) >= 140) continue;
    if (!runs.empty() && runs.back().second == y - top - 1)
      runs.back().second = y - top;
    else
      runs.emplace_back(y - top, y - top);
  }
  return runs;
}

}  // namespace

TEST_F(MainWindowScreenTest, ASoundFileShowsItsWaveformInTheCatalog) {
  if (QGuiApplication::platformName() != "xcb")
    GTEST_SKIP() << "needs an X server (the xcb platform); CTest runs it under xvfb-run";
  SKIP_WITHOUT_SOUND_TOOLS("sox");
  // One second of a tone at half level, then one second of silence.
  ASSERT_TRUE(RunSoundTool("sox", {"-n", "-r", "8000", "-c", "1", (Pictures / "tone.wav").string(), "synth", "1",
                                   "sine", "440", "vol", "0.5", "pad", "0", "1"}));
  StartWith({"brisvue", Pictures.string()});
  TMainForm form;
  ASSERT_TRUE(ShowMainForm(form));
  const int objects = static_cast<int>(start_fixture::FixtureColours().size()) + 1;
  ASSERT_TRUE(WaitFor([&] { return AllThumbnailsDone(form, objects); }));
  TBrowserCatalogView* view = CatalogOf(form);
  ASSERT_NE(view, nullptr);
  TSlideShowObjectList* top = form.GetBrowserApplication()->GetSlideShow()->Objects();
  TSlideShowObject* sound = nullptr;
  for (int i = 0; i < top->GetCount(); ++i)
    if (top->Items(i)->InheritsFrom(ClassOf<TSoundSlideShowObject>())) sound = top->Items(i);
  ASSERT_NE(sound, nullptr) << "the WAV file made no sound object";
  TSlideShowCatalog* catalog = view->Catalog;
  TSlideShowCatalogNode* node = catalog->FindNodeOfObject(sound);
  ASSERT_NE(node, nullptr);
  const TRect cell = catalog->ContentToClientRect(catalog->GetNodeRect(node));

  // In the grab: the silent half of the cell shows the centre line alone,
  // the tone's half peaks reaching above and below it.
  QScreen* screen = QGuiApplication::primaryScreen();
  ASSERT_NE(screen, nullptr);
  std::string finding;
  const bool shown = WaitFor([&] {
    const QImage shot = screen->grabWindow(0).toImage();
    const qreal scale = shot.width() / static_cast<qreal>(screen->geometry().width());
    const QRect area = QRect((catalog->mapToGlobal(QPoint(cell.Left, cell.Top)) - screen->geometry().topLeft()) * scale,
                             QSize(cell.Width(), cell.Height()) * scale)
                           .intersected(shot.rect());
    if (area.width() < 40 || area.height() < 40) {
      finding = "the cell is not on the screen";
      return false;
    }
    // Rows inside the thumbnail's frame, above the caption.
    const int rowsTop = area.top() + area.height() / 5;
    const int rowsBottom = area.top() + area.height() * 2 / 3;
    int centre = -1;
    for (int x : {area.left() + area.width() * 7 / 10, area.left() + area.width() * 8 / 10}) {
      const std::vector<std::pair<int, int>> runs = DarkRuns(shot, x, rowsTop, rowsBottom);
      if (runs.size() != 1 || runs[0].second - runs[0].first > 2) {
        finding = "no single centre line in the silent half at x " + std::to_string(x - area.left()) + ": " +
                  ::testing::PrintToString(runs);
        return false;
      }
      centre = runs[0].first;
    }
    for (int x : {area.left() + area.width() * 2 / 10, area.left() + area.width() * 3 / 10}) {
      const std::vector<std::pair<int, int>> runs = DarkRuns(shot, x, rowsTop, rowsBottom);
      const bool peaks = runs.size() == 1 && runs[0].first <= centre - 4 && runs[0].second >= centre + 4;
      if (!peaks) {
        finding = "no peaks around the centre line (row " + std::to_string(centre) + ") at x " +
                  std::to_string(x - area.left()) + ": " + ::testing::PrintToString(runs);
        return false;
      }
    }
    return true;
  });
  EXPECT_TRUE(shown) << finding;
  form.close();
}

namespace {

// The tile of a caption in the dialog's tree; row and column 0 when there is none.
std::pair<int, int> WizardTile(TSelectPluginForm& wizard, const std::string& caption) {
  TCatalogTree* tree = wizard.PluginsCatalogTree;
  for (int row = 0; row < tree->RowCount(); ++row)
    for (int column = 1; column <= tree->ColumnsPerRow(); ++column)
      if (TWizardCatalogNode* node = tree->GetCatalogNode(row, column); node && node->Caption == caption)
        return {row, column};
  return {0, 0};
}

// The pixels of the grab inside a rectangle of the tree's viewport that differ from colour.
int PixelsUnlike(const QImage& shot, TCatalogTree* tree, const QRect& rect, QRgb colour) {
  QScreen* screen = QGuiApplication::primaryScreen();
  const qreal scale = shot.width() / static_cast<qreal>(screen->geometry().width());
  const QRect area = QRect((tree->viewport()->mapToGlobal(rect.topLeft()) - screen->geometry().topLeft()) * scale,
                           rect.size() * scale)
                         .intersected(shot.rect());
  int count = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) count += shot.pixel(x, y) != colour ? 1 : 0;
  return count;
}

}  // namespace

TEST_F(MainWindowScreenTest, TheOutputWizardShowsVitrinesFoldersAndOpensItsPage) {
  if (QGuiApplication::platformName() != "xcb")
    GTEST_SKIP() << "needs an X server (the xcb platform); CTest runs it under xvfb-run";
  StartWith({"brisvue", Pictures.string()});
  // Vitrine from the program's plug-in folder, its entries in a plug-in
  // factory of the test's own beside the program's folders.
  const std::filesystem::path plugin = Root / "program" / "Plugins" / "Vitrine.plg";
  std::filesystem::create_directories(plugin.parent_path());
  std::filesystem::copy_file(BRISVUE_VITRINE_FILE, plugin, std::filesystem::copy_options::overwrite_existing);
  const IPtr<IPluginInterfaceFactory> savedPlugins = GetPluginFactory();
  IPtr<IPluginInterfaceFactory> plugins(NewObject<TPluginInterfaceFactory>());
  AssignPluginFactory(plugins.get());
  RegisterCommonOutputWizardPluginFolders();
  TPluginPackageListItem* vitrine = NewObject<TPluginPackageListItem>(plugin.string(), true);
  ASSERT_TRUE(vitrine->Load(false)) << vitrine->ErrorText;
  TRecordingXdgOpen launcher;
  ASSERT_TRUE(launcher.IsValid());
  IPtr<IDontShowAgainDialog> note = CreateInterfaceAs<IDontShowAgainDialog>();
  note->SetSuppressed("VitrineMessage", true, "", mrOk);

  TMainForm form;
  ASSERT_TRUE(ShowMainForm(form));
  ASSERT_TRUE(form.Action7->isEnabled());

  bool checked = false;
  bool checkedAgain = false;
  QTimer::singleShot(0, &form, [&] {
    auto* wizard = dynamic_cast<TSelectPluginForm*>(QApplication::activeModalWidget());
    if (!wizard) return;
    checked = true;
    TCatalogTree* tree = wizard->PluginsCatalogTree;
    const QRgb base = tree->palette().color(QPalette::Base).rgb();
    QScreen* screen = QGuiApplication::primaryScreen();
    // The "Plugins" divider and a folder's icon on the screen.
    int divider = -1;
    for (int row = 0; row < tree->RowCount(); ++row)
      if (tree->GetCatalog(row) && tree->GetCatalog(row)->Caption == "Plugins") divider = row;
    EXPECT_GE(divider, 0);
    const auto [keepsyRow, keepsyColumn] = WizardTile(*wizard, "Keepsy");
    EXPECT_GT(keepsyColumn, 0);
    EXPECT_GT(WizardTile(*wizard, "PDF").second, 0);
    const QRect keepsyIcon = tree->CellRect(keepsyRow, keepsyColumn).adjusted(20, 0, -20, -40);
    EXPECT_TRUE(WaitFor([&] {
      const QImage shot = screen->grabWindow(0).toImage();
      return divider >= 0 && PixelsUnlike(shot, tree, tree->CellRect(divider, 0).united(tree->CellRect(divider, 3)), base) > 50 &&
             PixelsUnlike(shot, tree, keepsyIcon, base) > 200;
    }));

    // Into Keepsy: "..." and its four entries, faded.
    ASSERT_TRUE(tree->SetFocusedCell(keepsyRow, keepsyColumn));
    wizard->OpenFocused();
    EXPECT_EQ(WizardTile(*wizard, "...").second, 1);
    for (const char* name : {"PDF Fotoalbum", "Desktop Album (EXE)", "Fotoalbum drucken", "Fotoalbum aus Einzelbildern"}) {
      const auto [row, column] = WizardTile(*wizard, name);
      ASSERT_GT(column, 0) << name;
      auto* data = dynamic_cast<TOutputWizardTileData*>(tree->GetCatalogNode(row, column)->Data);
      ASSERT_TRUE(data && data->Icon) << name;
      EXPECT_EQ(data->Icon->GetMasterAlpha(), 200u) << name;
    }

    // A demo entry with the note silenced opens the plug-in page at once and
    // does not succeed: the dialog comes back, modal, at the same folder.
    const auto [pdfRow, pdfColumn] = WizardTile(*wizard, "PDF Fotoalbum");
    ASSERT_TRUE(tree->SetFocusedCell(pdfRow, pdfColumn));
    wizard->OpenFocused();
    QTimer::singleShot(0, &form, [&, shown = QPointer<TSelectPluginForm>(wizard)] {
      TSelectPluginForm* wizard = shown.data();
      checkedAgain = wizard && QApplication::activeModalWidget() == wizard && wizard->isVisible();
      if (!checkedAgain) return;
      launcher.WaitUntilAllFinished();
      const std::vector<std::string> recorded = launcher.Recorded();
      ASSERT_EQ(recorded.size(), 2u);
      EXPECT_EQ(recorded[1].rfind("https://", 0), 0u) << recorded[1];
      EXPECT_NE(recorded[1].find("/plugins/?targetprogram=Brisvue"), std::string::npos) << recorded[1];
      EXPECT_EQ(WizardTile(*wizard, "...").second, 1);
      EXPECT_GT(WizardTile(*wizard, "PDF Fotoalbum").second, 0);
      QTest::mouseClick(wizard->CancelButton, Qt::LeftButton);
    });
  });
  // From the main window's menu.
  form.Action7->trigger();
  EXPECT_TRUE(checked);
  EXPECT_TRUE(WaitFor([&] { return checkedAgain; }));
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

  // Afterwards the window takes the mouse again: a click in the catalog, as
  // the X server delivers it, selects.
  const int pictures = static_cast<int>(start_fixture::FixtureColours().size());
  ASSERT_TRUE(WaitFor([&] { return AllThumbnailsDone(form, pictures); }));
  TBrowserCatalogView* view = CatalogOf(form);
  ASSERT_NE(view, nullptr);
  TSlideShowCatalog* catalog = view->Catalog;
  const TRect first = catalog->ContentToClientRect(catalog->GetNodeRect(catalog->GetFirst()));
  const QPoint centre((first.Left + first.Right) / 2, (first.Top + first.Bottom) / 2);
  TXTestInput mouse;
  if (mouse.IsValid()) {
    mouse.Click(catalog->mapToGlobal(centre));
  } else {
    std::printf("note: no XTest (libxtst6): the click goes through Qt's test library\n");
    QTest::mouseClick(catalog, Qt::LeftButton, Qt::NoModifier, centre);
  }
  EXPECT_TRUE(WaitFor([&] { return view->GetSelectedCount() == 1; })) << view->GetSelectedCount();
  form.close();

  vitrine->Deinit();
  vitrine->Unload();
  vitrine->Free();
  AssignPluginFactory(savedPlugins.get());
}

// The program's start makes its drag formats known: a drag from the catalog
// into "Ablage" carries the object, which the repository takes.
TEST_F(MainWindowScreenTest, ACatalogDragIntoTheRepositoryAddsTheObject) {
  if (QGuiApplication::platformName() != "xcb")
    GTEST_SKIP() << "needs an X server (the xcb platform); CTest runs it under xvfb-run";
  // As the program's main block leaves them: the names set, nothing registered.
  ClipboardFormatIds = {};
  SetProgramClipboardFormatNames();
  TMainForm form;
  TBrowserCatalogView* view = ShowOnThePictures(form);
  ASSERT_NE(view, nullptr);

  TRepositoryView* repository = OpenRepository(form);
  ASSERT_NE(repository, nullptr) << "\"Ablage\" did not open";
  const int before = repository->GetRepository()->Objects()->GetCount();

  // The user presses on the first picture and drags it over the repository's
  // catalog, where it is dropped.
  TSlideShowCatalog* catalog = view->Catalog;
  TSlideShowCatalog* target = repository->CatalogView->Catalog;
  catalog->DragRunner = [&](QDrag& drag) {
    const QPoint at = target->rect().center();
    const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
    QDragEnterEvent enter(at, actions, drag.mimeData(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDragMoveEvent move(at, actions, drag.mimeData(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    QDropEvent drop(QPointF(at), actions, drag.mimeData(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    return drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
  };
  const TRect first = catalog->ContentToClientRect(catalog->GetNodeRect(catalog->GetFirst()));
  const QPoint press((first.Left + first.Right) / 2, (first.Top + first.Bottom) / 2);
  QTest::mouseClick(catalog, Qt::LeftButton, Qt::NoModifier, press);
  ASSERT_TRUE(WaitFor([&] { return view->GetSelectedCount() == 1; }));
  EXPECT_NE(catalog->StartDrag(press.x(), press.y()), Qt::IgnoreAction);
  catalog->DragRunner = nullptr;
  EXPECT_TRUE(WaitFor([&] { return repository->GetRepository()->Objects()->GetCount() == before + 1; }))
      << repository->GetRepository()->Objects()->GetCount();
  form.close();
}

// The user switches the catalog's "Breite automatisch anpassen" off (its
// width then stays as it is) and docks "Ablage" beside it: the Ablage gets
// room, both stay inside the window, and the catalog keeps the width it
// has while the window is made narrower and wider. The catalog's fixed
// size read from the shipped layout (made 800 pixels wide) must not come
// back.
TEST_F(MainWindowScreenTest, AViewDockedBesideACatalogOfFixedWidthGetsRoom) {
  if (QGuiApplication::platformName() != "xcb")
    GTEST_SKIP() << "needs an X server (the xcb platform); CTest runs it under xvfb-run";
  TMainForm form;
  TBrowserCatalogView* catalog = ShowOnThePictures(form);
  ASSERT_NE(catalog, nullptr);

  QAction* resizeWidth = nullptr;
  for (QAction* action : catalog->findChildren<QAction*>())
    if (action->objectName() == QLatin1String("ResizeWidthAction")) resizeWidth = action;
  ASSERT_NE(resizeWidth, nullptr);
  resizeWidth->trigger();
  ASSERT_EQ(catalog->GetResizeFlags() & ResizeWidthFlag, 0);

  TRepositoryView* repository = OpenRepository(form);
  ASSERT_NE(repository, nullptr) << "\"Ablage\" did not open";
  ASSERT_TRUE(repository->ManualDock(catalog->HostDockSite(), catalog, alRight));
  ASSERT_TRUE(WaitFor([&] { return !repository->IsFloating() && repository->isVisible(); }));

  QWidget* manager = form.GetViewManager();
  std::string sizes;
  const auto laidOut = [&] {
    const QRect shelf(repository->mapTo(manager, QPoint(0, 0)), repository->size());
    const QRect shown(catalog->mapTo(manager, QPoint(0, 0)), catalog->size());
    sizes = "the catalog " + std::to_string(shown.left()) + "+" + std::to_string(shown.width()) + ", the Ablage " +
            std::to_string(shelf.left()) + "+" + std::to_string(shelf.width()) + ", its list " +
            std::to_string(repository->CatalogView->Catalog->width()) + " wide, the manager " +
            std::to_string(manager->width()) + " wide";
    return repository->CatalogView->Catalog->width() >= 50 && shelf.right() < manager->width() &&
           shown.right() < manager->width();
  };
  ASSERT_TRUE(WaitFor(laidOut)) << "docked: " << sizes;
  const int width = catalog->width();
  for (const QSize size : {QSize(900, 700), QSize(1200, 760)}) {
    SCOPED_TRACE(std::to_string(size.width()) + " x " + std::to_string(size.height()));
    const int managerBefore = manager->width();
    form.resize(size);
    EXPECT_TRUE(WaitFor([&] { return manager->width() != managerBefore && laidOut(); })) << sizes;
    EXPECT_TRUE(WaitFor([&] { return catalog->width() == width; }))
        << "the catalog's width went from " << width << " to " << catalog->width();
  }
  form.close();
}

namespace {

// The share of the grab's pixels inside a widget's rectangle that are near colour.
double ShareOfColour(const QImage& shot, const QWidget* widget, QRgb colour) {
  QScreen* screen = QGuiApplication::primaryScreen();
  const qreal scale = shot.width() / static_cast<qreal>(screen->geometry().width());
  const QRect area =
      QRect((widget->mapToGlobal(QPoint(0, 0)) - screen->geometry().topLeft()) * scale, widget->size() * scale)
          .intersected(shot.rect());
  if (area.isEmpty()) return 0;
  int count = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) count += Near(shot.pixel(x, y), colour) ? 1 : 0;
  return count / static_cast<double>(area.width() * area.height());
}

}  // namespace

TEST_F(MainWindowScreenTest, TheOptionsDialogOpensOverTheWindowWithItsPages) {
  if (QGuiApplication::platformName() != "xcb")
    GTEST_SKIP() << "needs an X server (the xcb platform); CTest runs it under xvfb-run";
  StartWith({"brisvue", Pictures.string()});
  TMainForm form;
  ASSERT_TRUE(ShowMainForm(form));
  form.activateWindow();
  ASSERT_TRUE(WaitFor([&] { return QApplication::activeWindow() == &form; }));
  // The command sits in a menu of the window's menu bar.
  bool inMenu = false;
  for (QObject* user : form.ProgrammOptionenAction->associatedObjects())
    inMenu = inMenu || qobject_cast<QMenu*>(user) != nullptr;
  EXPECT_TRUE(inMenu);
  ASSERT_TRUE(form.ProgrammOptionenAction->isEnabled());

  TModalDialogDriver<TProgramOptionsForm> user([&](TProgramOptionsForm& dialog) {
    TPropertiesListFrame* frame = dialog.PropertiesListFrame;
    // Centred on the window, so over it.
    const QRect window(form.mapToGlobal(QPoint(0, 0)), form.size());
    const QRect shown(dialog.mapToGlobal(QPoint(0, 0)), dialog.size());
    EXPECT_TRUE(window.contains(shown)) << "dialog at " << shown.x() << "," << shown.y();
    // The user clicks the first page of the first group.
    QAbstractItemModel* model = frame->Tree->model();
    ASSERT_GT(model->rowCount(), 0);
    const QModelIndex page = model->index(0, 0, model->index(0, 0));
    ASSERT_TRUE(page.isValid());
    QTest::mouseClick(frame->Tree->viewport(), Qt::LeftButton, Qt::NoModifier,
                      frame->Tree->visualRect(page).center());
    ASSERT_NE(frame->CurrentFrame(), nullptr);
    EXPECT_EQ(frame->OptionsFrameCaption->text(), page.data().toString());
    // The caption bar lies above the page's panel, beside the tree.
    const QRect caption(frame->OptionsFrameCaption->mapToGlobal(QPoint(0, 0)), frame->OptionsFrameCaption->size());
    const QRect panel(frame->OptionsFramePanel->mapToGlobal(QPoint(0, 0)), frame->OptionsFramePanel->size());
    const QRect tree(frame->Tree->mapToGlobal(QPoint(0, 0)), frame->Tree->size());
    EXPECT_LE(caption.bottom(), panel.top());
    EXPECT_LE(tree.right(), caption.left());
    EXPECT_TRUE(frame->CurrentFrame()->isVisible());

    // On the screen: the caption bar in the highlight colour, the tree's
    // node texts on its base colour, the page's controls in the panel.
    const QRgb highlight = frame->OptionsFrameCaption->palette().color(QPalette::Window).rgb();
    const QRgb treeBase = frame->Tree->viewport()->palette().color(QPalette::Base).rgb();
    const QRgb panelColour = frame->CurrentFrame()->palette().color(QPalette::Window).rgb();
    QScreen* screen = QGuiApplication::primaryScreen();
    double captionShare = 0, treeShare = 0, panelShare = 0;
    const bool painted = WaitFor([&] {
      const QImage shot = screen->grabWindow(0).toImage();
      captionShare = ShareOfColour(shot, frame->OptionsFrameCaption, highlight);
      treeShare = ShareOfColour(shot, frame->Tree->viewport(), treeBase);
      panelShare = ShareOfColour(shot, frame->OptionsFramePanel, panelColour);
      return captionShare > 0.6 && treeShare > 0.5 && treeShare < 0.995 && panelShare > 0.3 && panelShare < 0.995;
    });
    EXPECT_TRUE(painted) << "caption " << captionShare << ", tree " << treeShare << ", panel " << panelShare;
    dialog.reject();
  });
  form.ProgrammOptionenAction->trigger();
  EXPECT_TRUE(user.Shown());
  form.close();
}

TEST_F(MainWindowScreenTest, AnUpdateOnTheServerShowsTheNoticeAndTheMenusShowTheirShortcuts) {
  if (QGuiApplication::platformName() != "xcb")
    GTEST_SKIP() << "needs an X server (the xcb platform); CTest runs it under xvfb-run";
  StartWith({"brisvue", Pictures.string()});
  // The maker's server is the test's own, answering a newer version.
  viewstest::TTestHttpServer server;
  ASSERT_TRUE(server.IsValid());
  server.AddReply({viewstest::TTestHttpServer::Answer(200, "version=99\r\n")});
  const std::string key = RegistryKey();
  std::ofstream(Root / "registry" / "machine.reg")
      << "[" << key.substr(1, key.size() - 2) << "]\n\"UpdateServer\"=sz:\"" << server.BaseUrl() << "\"\n";
  ResetRegistryCache();
  TVantoraAutoUpdateProperties* settings = GetAutoUpdateProperties();
  ASSERT_NE(settings, nullptr);
  settings->ResetToDefaults();
  // The dialog stays away: the notice is what the window shows.
  IPtr<IDontShowAgainDialog> note = CreateInterfaceAs<IDontShowAgainDialog>();
  note->SetSuppressed(UpdateDialogKey, true, "", mrOk);
  AssignRegistrationUpdate(MakeRef<TVantoraBrisvueRegistrationUpdate>().get());

  {
    TMainForm form;
    ASSERT_TRUE(ShowMainForm(form));
    ASSERT_TRUE(WaitFor([&] { return form.IsUpdateAvailable() && form.GetHeaderLayout().UpdateIconRect.Width() > 0; }));
    EXPECT_EQ(server.Requests().size(), 1u);
    EXPECT_TRUE(settings->UpdateAvailable);

    QStringList help;
    for (QAction* action : form.HelpMenuAction->menu()->actions()) help << action->text();
    EXPECT_TRUE(help.contains("Produkt aktualisieren")) << help.join(", ").toStdString();
    EXPECT_TRUE(help.contains("Zusätzliche Plug-ins ...")) << help.join(", ").toStdString();
    EXPECT_EQ(form.GetObjectsPopupMenu()->actions().first()->text(), "Alle Markieren\tStrg+A");

    // The notice's click offers the update page without asking again.
    note->SetSuppressed(UpdateDialogKey, false, "", mrOk);
    std::vector<std::string> opened;
    const TOpenUrlHandler saved = SetOpenUrlHandler([&](const std::string& url) {
      opened.push_back(url);
      return true;
    });
    bool offered = false;
    QTimer::singleShot(0, &form, [&] {
      auto* dialog = dynamic_cast<TUpdateAvailableDialogForm*>(QApplication::activeModalWidget());
      if (!dialog) return;
      offered = true;
      dialog->UpdateButton->click();
    });
    form.UpdateIconClick();
    SetOpenUrlHandler(saved);
    EXPECT_TRUE(offered);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].rfind(server.BaseUrl() + "/main/raravavode/update.aspx?app=Brisvue&version=", 0), 0u)
        << opened[0];
    EXPECT_EQ(server.Requests().size(), 1u);
    form.close();
  }
  AssignRegistrationUpdate(nullptr);
  PluginRegistry->UnregisterPlugin(ClassOf<TVantoraUpdateOnlineMenuItemPlugin>());
  PluginRegistry->UnregisterPlugin(ClassOf<TBuyPluginsMenuItemPlugin>());
  ASSERT_TRUE(WaitFor([] { return TDownloadThread::RunningCount() == 0; }));
  settings->ResetToDefaults();
}

namespace {

using screen_pixels::PixelsNear;

}  // namespace

// "Originalansicht ..." on the focused picture with a 2 x 2 grid in the
// registry: the four colours on the first page, the picture with a clear
// half over the checkerboard on the next, keypad plus zooms and names the
// percentage in the caption, Esc closes.
TEST_F(MainWindowScreenTest, OriginalViewPagesAndZoomsThePictures) {
  if (QGuiApplication::platformName() != "xcb")
    GTEST_SKIP() << "needs an X server (the xcb platform); CTest runs it under xvfb-run";
  StartWith({"brisvue", Pictures.string()});
  const QRgb magenta = qRgb(200, 0, 200);
  {
    QImage image(64, 48, QImage::Format_ARGB32);
    image.fill(QColor(0, 0, 0, 0));
    for (int y = 0; y < 48; ++y)
      for (int x = 32; x < 64; ++x) image.setPixel(x, y, magenta);
    ASSERT_TRUE(image.save(QString::fromStdString((Pictures / "zclear.png").string()), "PNG"));
  }
  ASSERT_NO_FATAL_FAILURE(SetPreviewGrid(2, 2));
  TMainForm form;
  ASSERT_TRUE(ShowMainForm(form));
  const int pictures = static_cast<int>(start_fixture::FixtureColours().size()) + 1;
  ASSERT_TRUE(WaitFor([&] { return AllThumbnailsDone(form, pictures); }));
  TBrowserCatalogView* view = CatalogOf(form);
  ASSERT_NE(view, nullptr);
  CheckOriginalViewOfFirstCell(form, view, [&](TFileTreePreviewForm& preview) {
    TFileTreePreviewFrame* frame = preview.Frame;
    QScreen* screen = QGuiApplication::primaryScreen();
    const auto loaded = [&](std::size_t count) {
      return frame->Frames().size() == count && frame->LoadIndex() == static_cast<int>(count);
    };
    ASSERT_TRUE(WaitFor([&] { return loaded(4); }));
    std::vector<std::string> missing;
    EXPECT_TRUE(WaitFor([&] {
      const QImage shot = screen->grabWindow(0).toImage();
      missing.clear();
      for (const auto& [name, colour] : start_fixture::FixtureColours())
        if (PixelsNear(shot, frame, colour) < 100) missing.push_back(name);
      return missing.empty();
    })) << ::testing::PrintToString(missing);

    QTest::keyClick(frame, Qt::Key_PageDown);
    ASSERT_TRUE(WaitFor([&] { return loaded(1); }));
    EXPECT_TRUE(WaitFor([&] {
      const QImage shot = screen->grabWindow(0).toImage();
      return PixelsNear(shot, frame, magenta) > 100 && PixelsNear(shot, frame, qRgb(0xBF, 0xBF, 0xBF)) > 50;
    }));
    EXPECT_FALSE(preview.NextAction->isEnabled());

    QTest::keyClick(frame, Qt::Key_Plus, Qt::KeypadModifier);
    EXPECT_EQ(preview.windowTitle(), "Vorschau (200%)");
  });
  form.close();
}

namespace {

// The widest run of a row of the grab that is near colour, inside a widget's
// area on the screen.
int WidestRunOfColour(const QImage& shot, QWidget* widget, QRgb colour) {
  QScreen* screen = QGuiApplication::primaryScreen();
  const qreal scale = shot.width() / static_cast<qreal>(screen->geometry().width());
  const QRect area =
      QRect((widget->mapToGlobal(QPoint(0, 0)) - screen->geometry().topLeft()) * scale, widget->size() * scale)
          .intersected(shot.rect());
  int widest = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(), run = 0; x <= area.right(); ++x) {
      run = Near(shot.pixel(x, y), colour) ? run + 1 : 0;
      widest = std::max(widest, run);
    }
  return widest;
}

// A rectangle of the paint box in the grab's pixels.
QRect OnTheGrab(const QImage& shot, QWidget* box, const TRect& rect) {
  QScreen* screen = QGuiApplication::primaryScreen();
  const qreal scale = shot.width() / static_cast<qreal>(screen->geometry().width());
  return QRect((box->mapToGlobal(QPoint(rect.Left, rect.Top)) - screen->geometry().topLeft()) * scale,
               QSize(rect.Width(), rect.Height()) * scale);
}

}  // namespace

// The "Vorschau" view from its view action, docked in the window: the
// focused narrow picture in the middle of the show's area (at 4 : 3), the checkerboard
// beside it and the window colour around the area; zoom in enlarges the
// picture; the raster draws its dashed centre lines.
TEST_F(MainWindowScreenTest, ThePreviewViewShowsTheFocusedPicture) {
  if (QGuiApplication::platformName() != "xcb")
    GTEST_SKIP() << "needs an X server (the xcb platform); CTest runs it under xvfb-run";
  StartWith({"brisvue", Pictures.string()});
  const QRgb magenta = qRgb(200, 0, 200);
  {
    // Named to sort first, so it is the first cell.
    QImage image(24, 96, QImage::Format_RGB32);
    image.fill(magenta);
    ASSERT_TRUE(image.save(QString::fromStdString((Pictures / "a-narrow.png").string()), "PNG"));
  }
  TMainForm form;
  ASSERT_TRUE(ShowMainForm(form));
  const int pictures = static_cast<int>(start_fixture::FixtureColours().size()) + 1;
  ASSERT_TRUE(WaitFor([&] { return AllThumbnailsDone(form, pictures); }));
  TBrowserCatalogView* catalogView = CatalogOf(form);
  ASSERT_NE(catalogView, nullptr);

  QAction* previewAction = nullptr;
  for (QAction* action : form.ViewActions())
    if (TViewPlugin* plugin = ViewPluginOfAction(action);
        plugin && plugin->ViewPluginClassType()->ViewClass() == ClassOf<TPreviewWindowView>())
      previewAction = action;
  ASSERT_NE(previewAction, nullptr);
  previewAction->trigger();
  auto* view = dynamic_cast<TPreviewWindowView*>(form.GetViewManager()->FindView("TPreviewWindowView"));
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(previewAction->isChecked());
  // It comes floating; the user docks it beside the catalog.
  ASSERT_TRUE(view->ManualDock(form.GetViewManager(), catalogView, alRight));
  ASSERT_TRUE(WaitFor([&] { return view->window() == &form && view->isVisible(); }));

  ASSERT_NO_FATAL_FAILURE(ClickFirstCell(form, catalogView));
  ASSERT_TRUE(WaitFor([&] { return catalogView->GetSelectedCount() == 1; }));
  ASSERT_TRUE(WaitFor([&] { return view->ShownObjects().size() == 1 && view->RenderCount() > 0; }));

  // The browser's show has no aspect of its own: the area fills the view.
  TSlideShowProperties* show = form.GetBrowserApplication()->GetSlideShow()->SlideShowProperties();
  ASSERT_NE(show, nullptr);
  ASSERT_LT(show->AspectX, 0);
  const QSize client = view->ScrollBox->maximumViewportSize();
  EXPECT_EQ(view->Info().ShowRect, Rect(0, 0, client.width(), client.height()));
  // With one the area keeps it.
  show->AspectX = 4;
  show->AspectY = 3;
  view->RefreshView();
  const TRect area = view->Info().ShowRect;
  ASSERT_GT(area.Height(), 40);
  EXPECT_NEAR(area.Width() * show->AspectY / static_cast<double>(show->AspectX), area.Height(), 1.5);

  // On the screen: the picture in the middle, the checkerboard's two
  // colours at its sides, the window colour outside the area.
  QWidget* box = view->PaintBox;
  const QRgb dark = qRgb(0xBF, 0xBF, 0xBF);
  const QRgb face = ColorToColor32(clBtnFace);
  QScreen* screen = QGuiApplication::primaryScreen();
  std::string finding;
  int fitRun = 0;
  EXPECT_TRUE(WaitFor([&] {
    const QImage shot = screen->grabWindow(0).toImage();
    const QRect r = OnTheGrab(shot, box, area);
    const int row = r.center().y();
    const QRgb centre = shot.pixel(r.center());
    const QRgb left = shot.pixel(r.left() + 2, row), right = shot.pixel(r.right() - 2, row);
    bool checker = false;
    for (int x = r.left(); x < r.left() + 20; ++x) checker = checker || Near(shot.pixel(x, row), dark);
    // The area fills the box in one direction; the margin lies in the other.
    const QRect all = OnTheGrab(shot, box, Rect(0, 0, box->width(), box->height()));
    const bool outside = r.left() - all.left() >= 3   ? Near(shot.pixel(r.left() - 2, row), face)
                         : r.top() - all.top() >= 3 ? Near(shot.pixel(r.center().x(), r.top() - 2), face)
                                                    : true;
    fitRun = WidestRunOfColour(shot, box, magenta);
    finding = "centre " + std::to_string(centre) + ", sides " + std::to_string(left) + " " + std::to_string(right) +
              ", picture " + std::to_string(fitRun) + " wide";
    return Near(centre, magenta) && !Near(left, magenta) && !Near(right, magenta) && checker && outside &&
           std::abs(fitRun - area.Height() / 4) <= 3;
  })) << finding;

  // Zoom in: one and a half times as wide.
  view->ZoomInAction->trigger();
  EXPECT_DOUBLE_EQ(view->Zoom(), 1.5);
  int zoomedRun = 0;
  EXPECT_TRUE(WaitFor([&] {
    zoomedRun = WidestRunOfColour(screen->grabWindow(0).toImage(), view->ScrollBox->viewport(), magenta);
    return zoomedRun >= fitRun * 14 / 10;
  })) << fitRun << " -> " << zoomedRun;
  view->ZoomNormalAction->trigger();

  // The raster: its centre lines dashed in black across the area (nothing
  // dark lies on them before).
  ASSERT_FALSE(view->Raster()->Visible);
  const auto blackOnCentreLines = [&](const QImage& shot) {
    const QRect r = OnTheGrab(shot, box, view->Info().ShowRect);
    // The lines lie at the rounded halves of the area's size.
    const int centreX = r.left() + (r.width() + 1) / 2, centreY = r.top() + (r.height() + 1) / 2;
    int column = 0, row = 0;
    for (int y = r.top(); y <= r.bottom(); ++y) column += qGray(shot.pixel(centreX, y)) < 40 ? 1 : 0;
    for (int x = r.left(); x <= r.right(); ++x) row += qGray(shot.pixel(x, centreY)) < 40 ? 1 : 0;
    return std::make_pair(column, row);
  };
  EXPECT_EQ(blackOnCentreLines(screen->grabWindow(0).toImage()), std::make_pair(0, 0));
  view->EnableRasterAction->trigger();
  EXPECT_TRUE(view->Raster()->Visible);
  std::pair<int, int> dashes;
  EXPECT_TRUE(WaitFor([&] {
    dashes = blackOnCentreLines(screen->grabWindow(0).toImage());
    const TRect r = view->Info().ShowRect;
    return dashes.first >= r.Height() / 3 && dashes.second >= r.Width() / 3;
  })) << dashes.first << ", " << dashes.second;
  view->EnableRasterAction->trigger();

  // The picture's frame dragged a quarter of the area to the right: its
  // key moves by that distance and the picture with it on the screen.
  const IPtr<IItemPreviewEditor> editor = Query<IItemPreviewEditor>(view->GetEditor(view->GetCurrentObject()));
  ASSERT_TRUE(editor);
  ASSERT_EQ(editor->GetPath()->GetCount(), 1);
  const auto* key = static_cast<const TTimeRectValue*>(editor->GetPath()->GetKey(0));
  const std::int32_t startX = key->X;
  const TRect dragArea = view->Info().ShowRect;
  const QPoint from((dragArea.Left + dragArea.Right) / 2, (dragArea.Top + dragArea.Bottom) / 2);
  const int distance = dragArea.Width() / 4;
  QTest::mousePress(box, Qt::LeftButton, Qt::NoModifier, from);
  for (int step = 1; step <= 4; ++step) QTest::mouseMove(box, from + QPoint(distance * step / 4, 0));
  QTest::mouseRelease(box, Qt::LeftButton, Qt::NoModifier, from + QPoint(distance, 0));
  EXPECT_EQ(editor->GetPath()->GetKey(0), key);
  EXPECT_EQ(key->X, startX + static_cast<std::int32_t>(std::lround(static_cast<double>(distance) /
                                                                     dragArea.Width() * PathReferenceSize)));
  std::string moved;
  EXPECT_TRUE(WaitFor([&] {
    const QImage shot = screen->grabWindow(0).toImage();
    const QRect r = OnTheGrab(shot, box, dragArea);
    const QRgb old = shot.pixel(r.center()), now = shot.pixel(r.center() + QPoint(distance, 0));
    moved = "old place " + std::to_string(old) + ", new place " + std::to_string(now);
    return !Near(old, magenta) && Near(now, magenta);
  })) << moved;
  form.close();
}

namespace {

// The fixture colours seen in the grab's rectangle.
std::vector<std::string> ColoursIn(const QImage& shot, const QRect& area) {
  std::vector<std::string> found;
  for (const auto& [name, colour] : start_fixture::FixtureColours())
    for (int y = area.top(); y <= area.bottom() && (found.empty() || found.back() != name); y += 2)
      for (int x = area.left(); x <= area.right(); x += 2)
        if (Near(shot.pixel(x, y), colour)) {
          found.push_back(name);
          break;
        }
  return found;
}

}  // namespace

// The browser's "Vorschau" shows the selected picture alone, as the window
// narrows the view's limit to one object, also when the stored settings
// carry the view's own limit of ten (a first start stores every setting
// when the language is chosen, before the window exists): three pictures
// before a transparent one do not show through it, the checkerboard does.
// The time field shows a mark's time whole.
TEST_F(MainWindowScreenTest, ThePreviewViewShowsTheSelectedPictureAlone) {
  if (QGuiApplication::platformName() != "xcb")
    GTEST_SKIP() << "needs an X server (the xcb platform); CTest runs it under xvfb-run";
  StartWith({"brisvue", Pictures.string()});
  std::filesystem::remove(Pictures / "yellow.jpg");
  const QRgb cyan = qRgb(0, 230, 230);
  {
    // Named to sort last; transparent but for a square in the middle.
    QImage image(64, 48, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    for (int y = 16; y < 32; ++y)
      for (int x = 24; x < 40; ++x) image.setPixel(x, y, cyan);
    ASSERT_TRUE(image.save(QString::fromStdString((Pictures / "zz-veil.png").string()), "PNG"));
  }
  TSlideShowPreviewWindowProperties* settings = GetPreviewWindowProperties();
  ASSERT_NE(settings, nullptr);
  settings->ResetToDefaults();
  ASSERT_EQ(settings->ObjectLimit, 10);
  ASSERT_TRUE(SaveProgramPropertiesToRegistry());

  TMainForm form;
  ASSERT_TRUE(ShowMainForm(form));
  ASSERT_TRUE(WaitFor([&] { return AllThumbnailsDone(form, 4); }));
  TBrowserCatalogView* catalogView = CatalogOf(form);
  ASSERT_NE(catalogView, nullptr);
  TPreviewWindowView* view = DockPreviewView(form, catalogView);
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(ClickCatalogCell(form, catalogView, "zz-veil.png"));
  ASSERT_TRUE(WaitFor([&] { return catalogView->GetSelectedCount() == 1 && view->RenderCount() > 0; }));
  ASSERT_TRUE(WaitFor([&] { return !view->ShownObjects().empty(); }));
  EXPECT_EQ(view->ShownObjects().size(), 1u);

  QScreen* screen = QGuiApplication::primaryScreen();
  std::string finding;
  EXPECT_TRUE(WaitFor([&] {
    const QImage shot = screen->grabWindow(0).toImage();
    const QRect area = OnTheGrab(shot, view->PaintBox, view->Info().ShowRect);
    const std::vector<std::string> seen = ColoursIn(shot, area);
    bool checker = false;
    for (int x = area.left(); x < area.left() + 20; ++x) checker = checker || Near(shot.pixel(x, area.top() + 4), qRgb(0xBF, 0xBF, 0xBF));
    finding = "centre " + std::to_string(shot.pixel(area.center())) + ", other pictures seen:";
    for (const std::string& name : seen) finding += " " + name;
    return Near(shot.pixel(area.center()), cyan) && checker && seen.empty();
  })) << finding;

  // The field shows "12.50 s" (in the locale's numbers) and its widest time whole.
  auto* timeText = view->PositionTimeEdit->findChild<QLineEdit*>();
  ASSERT_NE(timeText, nullptr);
  for (const long double seconds : {12.5L, 99999.0L}) {
    const auto handler = std::exchange(view->PositionTimeEdit->OnChange, nullptr);
    view->PositionTimeEdit->SetValue(seconds);
    view->PositionTimeEdit->OnChange = handler;
    EXPECT_GE(timeText->width(), timeText->fontMetrics().horizontalAdvance(timeText->text()) + 4)
        << timeText->text().toStdString() << " in " << timeText->width() << " pixels";
  }
  form.close();
}

// A movement preset saved from a browser picture in the "Vorschau" view and
// chosen in its combo for another picture gives that one the same marks;
// "Keine Bewegung" sets it still over the whole area; the combo shows what
// the selected picture has.
TEST_F(MainWindowScreenTest, MovementPresetsWorkOnTheBrowsersPictures) {
  if (QGuiApplication::platformName() != "xcb")
    GTEST_SKIP() << "needs an X server (the xcb platform); CTest runs it under xvfb-run";
  StartWith({"brisvue", Pictures.string()});
  const std::string keptPresets = std::exchange(AppDataPresetsFolder, (Root / "data/Presets/").string());
  struct TRestorePresets {
    std::string Folder;
    ~TRestorePresets() { AppDataPresetsFolder = Folder; }
  } restorePresets{keptPresets};
  TMainForm form;
  ASSERT_TRUE(ShowMainForm(form));
  ASSERT_TRUE(WaitFor([&] { return AllThumbnailsDone(form, 4); }));
  TBrowserCatalogView* catalogView = CatalogOf(form);
  ASSERT_NE(catalogView, nullptr);
  TPreviewWindowView* view = DockPreviewView(form, catalogView);
  ASSERT_NE(view, nullptr);
  QComboBox* combo = view->MovementPathComboBox;
  const auto pathOf = [&] {
    const IPtr<IItemPreviewEditor> editor = Query<IItemPreviewEditor>(view->GetEditor(view->GetCurrentObject()));
    return editor ? editor->GetPath() : nullptr;
  };
  const auto keysOf = [](TTimeToRectValue* path) {
    std::vector<std::vector<std::int32_t>> keys;
    for (int i = 0; path != nullptr && i < path->GetCount(); ++i) {
      const auto* key = static_cast<const TTimeRectValue*>(path->GetKey(i));
      keys.push_back({key->Time, key->X, key->Y, key->Width, key->Height});
    }
    return keys;
  };
  const auto select = [&](const std::string& file) {
    return ClickCatalogCell(form, catalogView, file) &&
           WaitFor([&] { return FileNameOfObject(view->GetCurrentObject()) == file; });
  };
  const auto choose = [&](const std::string& text) {
    const int index = combo->findText(QString::fromStdString(text));
    if (index < 0) return false;
    combo->setCurrentIndex(index);
    emit combo->activated(index);
    return true;
  };

  // A second mark on the blue picture, saved as "Welle".
  ASSERT_TRUE(select("blue.jpg"));
  ASSERT_TRUE(view->NewPointAction->isEnabled());
  view->NewPointAction->trigger();
  const auto blueKeys = keysOf(pathOf());
  ASSERT_EQ(blueKeys.size(), 2u);
  QTimer::singleShot(0, [] {
    auto* dialog = dynamic_cast<TSimpleSavePresetDialogForm*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    dialog->SaveEdit->setText("Welle");
    dialog->OKBitBtn->click();
  });
  view->SaveMovementPathAction->trigger();
  ASSERT_TRUE(std::filesystem::exists(Root / "data/Presets/Movement/Welle.amp"));
  EXPECT_NE(combo->findText("Welle"), -1);

  ASSERT_TRUE(select("green.jpg"));
  EXPECT_EQ(combo->currentText().toStdString(), "Eigene Bewegung");
  ASSERT_TRUE(choose("Welle"));
  EXPECT_EQ(keysOf(pathOf()), blueKeys);
  ASSERT_TRUE(select("blue.jpg"));
  EXPECT_EQ(combo->currentText().toStdString(), "Eigene Bewegung");
  EXPECT_EQ(keysOf(pathOf()), blueKeys);

  ASSERT_TRUE(select("green.jpg"));
  ASSERT_TRUE(choose("Keine Bewegung"));
  EXPECT_EQ(keysOf(pathOf()), (std::vector<std::vector<std::int32_t>>{
                                  {0, PathReferenceSize / 2, PathReferenceSize / 2, PathReferenceSize,
                                   PathReferenceSize}}));
  form.close();
}

namespace {

// The colour in the middle of the screen.
QRgb ScreenCentre(QScreen* screen) {
  const QImage shot = screen->grabWindow(0).toImage();
  return shot.pixel(shot.width() / 2, shot.height() / 2);
}

// Pixels of the grab near the colour (every second row and column).
int ColourPixels(const QImage& shot, QRgb colour) {
  int count = 0;
  for (int y = 0; y < shot.height(); y += 2)
    for (int x = 0; x < shot.width(); x += 2)
      if (Near(shot.pixel(x, y), colour)) ++count;
  return count;
}

// Pixels of the grab neither black nor near the colour (a caption's text).
int OtherPixels(const QImage& shot, QRgb colour) {
  int count = 0;
  for (int y = 0; y < shot.height(); y += 2)
    for (int x = 0; x < shot.width(); x += 2) {
      const QRgb pixel = shot.pixel(x, y);
      if (qGray(pixel) > 40 && !Near(pixel, colour)) ++count;
    }
  return count;
}

}  // namespace

// F9 plays the catalog's pictures full screen in the browser's player on the
// test clock: the first picture, a transition, the next; the bar on a mouse
// move, bar and pointer gone after two still seconds; space pauses, the right
// arrow shows the next picture; Escape returns to the catalog. "Abspielen2"
// starts at the focused picture, with its file name when the settings ask.
TEST_F(MainWindowScreenTest, PlayShowsThePicturesFullScreenWithTheBar) {
  if (QGuiApplication::platformName() != "xcb")
    GTEST_SKIP() << "needs an X server (the xcb platform); CTest runs it under xvfb-run";
  TMainForm form;
  TBrowserCatalogView* view = ShowOnThePictures(form);
  ASSERT_NE(view, nullptr);
  const int pictures = static_cast<int>(start_fixture::FixtureColours().size());
  ASSERT_NO_FATAL_FAILURE(ClickFirstCell(form, view));
  TSlideShowCatalog* catalog = view->Catalog;
  QTest::keyClick(catalog, Qt::Key_A, Qt::ControlModifier);
  ASSERT_TRUE(WaitFor([&] { return view->GetSelectedCount() == pictures; }));

  TMontraProperties* montra = form.GetBrowserApplication()->MontraProperties;
  ASSERT_NE(montra, nullptr);
  montra->Interval = 2;
  montra->UseTransitions = true;
  montra->ShowFileNames = false;
  form.GetBrowserApplication()->GetSlideShow()->LogoProperties()->LogoKind = lkNone;
  SetRandSeed(46);
  SetTestClock(0);
  QScreen* screen = QGuiApplication::primaryScreen();
  const std::map<std::string, QRgb>& colours = start_fixture::FixtureColours();
  const QRgb blue = colours.at("blue.jpg"), green = colours.at("green.jpg"), red = colours.at("red.jpg");

  // The steps run in the player's own event loop, one per tick.
  std::vector<std::string> seen;
  bool mixed = false, barShown = false, barHidden = false, pointerHidden = false, paused = false;
  int step = 0;
  const THangGuard guard;
  QTimer driver;
  driver.setInterval(20);
  QObject::connect(&driver, &QTimer::timeout, [&] {
    auto* window = dynamic_cast<TSimpleSlideShowPlayerWindowForm*>(TPlayerWindowForm::Active());
    if (window == nullptr || !window->isVisible() || window->Player == nullptr) {
      if (guard.Over() && TPlayerWindowForm::Active()) TPlayerWindowForm::Active()->close();
      return;
    }
    const auto leave = [&] { QTest::keyClick(window, Qt::Key_Escape); };
    if (guard.Over()) return leave();
    TSlideShowPlayer* player = window->Player;
    const std::int64_t time = player->GetExactShowTime();
    switch (step) {
      case 0:  // the first picture
        if (time < 1000) return AdvanceTestClock(100);
        if (Near(ScreenCentre(screen), blue)) {
          seen.push_back("blue");
          step = 1;
        }
        return;
      case 1: {  // on through the transition to the next picture
        const QImage shot = screen->grabWindow(0).toImage();
        const QRgb centre = shot.pixel(shot.width() / 2, shot.height() / 2);
        if (Near(centre, green)) {
          seen.push_back("green");
          step = 2;
          return;
        }
        // Part-drawn: a blend in the middle, or both pictures on the screen.
        if (!Near(centre, blue) || (ColourPixels(shot, blue) > 100 && ColourPixels(shot, green) > 100)) mixed = true;
        if (time > 8000) return leave();
        return AdvanceTestClock(50);
      }
      case 2:  // space pauses: the clock moves on, the show does not
        QTest::keyClick(window, Qt::Key_Space);
        paused = player->Paused;
        step = 3;
        return;
      case 3:  // a mouse move brings the bar
        QTest::mouseMove(window, QPoint(window->width() / 2, window->height() / 3));
        QTest::mouseMove(window, QPoint(window->width() / 2 + 40, window->height() / 3 + 40));
        if (window->IsNavigationBarVisible()) {
          barShown = true;
          AdvanceTestClock(2100);
          step = 4;
        }
        return;
      case 4:  // two still seconds: bar and pointer go (the pointer timer runs every 200 ms; the
               // pointer's own motion events may still come in, so the clock moves on)
        barHidden = !window->IsNavigationBarVisible();
        pointerHidden = !window->IsPointerShown();
        if (barHidden && pointerHidden) {
          QTest::keyClick(window, Qt::Key_Right);
          step = 5;
          return;
        }
        return AdvanceTestClock(20);
      case 5:  // the right arrow plays the next picture and stops there
        if (Near(ScreenCentre(screen), red)) {
          seen.push_back("red");
          return leave();
        }
        return AdvanceTestClock(100);
      default: return;
    }
  });
  driver.start();
  QTest::keyClick(&form, Qt::Key_F9);
  driver.stop();

  EXPECT_EQ(seen, (std::vector<std::string>{"blue", "green", "red"}));
  EXPECT_TRUE(mixed) << "no transition between the pictures";
  EXPECT_TRUE(barShown);
  EXPECT_TRUE(barHidden);
  EXPECT_TRUE(pointerHidden);
  EXPECT_TRUE(paused);
  EXPECT_EQ(TPlayerWindowForm::Active(), nullptr);
  EXPECT_TRUE(form.isVisible());
  EXPECT_TRUE(form.PlayAction->isEnabled());

  // "Abspielen2" on the focused third picture, with its file name. Each
  // picture comes in by a transition picked at random; which one depends on
  // how many pictures the show above prepared, and some reach the middle of
  // the screen only at their very end. So each picture stays twice a
  // transition's length here, and the screen is looked at once the entry is
  // over.
  montra->ShowFileNames = true;
  montra->Interval = 4;
  constexpr std::int64_t transitionLength = 2000;
  const std::int64_t thirdStart = 2 * montra->Interval * 1000;
  const TRect third =
      catalog->ContentToClientRect(catalog->GetNodeRect(catalog->GetNext(catalog->GetNext(catalog->GetFirst()))));
  form.activateWindow();
  ASSERT_TRUE(WaitFor([&] { return QApplication::activeWindow() == &form; }));
  QTest::mouseClick(catalog, Qt::LeftButton, Qt::NoModifier,
                    QPoint((third.Left + third.Right) / 2, (third.Top + third.Bottom) / 2));
  ASSERT_TRUE(WaitFor([&] { return view->GetSelectedCount() == 1; }));
  SetTestClock(0);
  QRgb startColour = 0;
  int captionPixels = 0;
  std::int64_t lookedAt = -1;
  const THangGuard secondGuard;
  QTimer second;
  second.setInterval(20);
  QObject::connect(&second, &QTimer::timeout, [&] {
    TPlayerWindowForm* window = TPlayerWindowForm::Active();
    if (window == nullptr || !window->isVisible() || window->Player == nullptr) {
      if (secondGuard.Over() && window) window->close();
      return;
    }
    // The focused picture comes first: once its entry is over, it and its
    // caption stand still (the clock stops well before the next picture is
    // due). While the picture is read the show's clock stands at its start.
    const std::int64_t time = window->Player->GetExactShowTime();
    if (time < thirdStart + transitionLength + 100 && !secondGuard.Over()) return AdvanceTestClock(100);
    const QImage shot = screen->grabWindow(0).toImage();
    startColour = shot.pixel(shot.width() / 2, shot.height() / 2);
    captionPixels = OtherPixels(shot, startColour);
    lookedAt = time;
    QTest::keyClick(window, Qt::Key_Escape);
  });
  second.start();
  form.PlayAtAction->trigger();
  second.stop();
  ClearTestClock();
  EXPECT_LT(lookedAt, thirdStart + montra->Interval * 1000) << "looked at before the next picture";
  EXPECT_TRUE(Near(startColour, red)) << std::hex << startColour;
  EXPECT_GT(captionPixels, 20) << "the file name's text";
  form.close();
}

// F9 on a picture, a metafile whose drawing the helper holds, and a picture
// after it. The drawing waits aside: the window answers (the driver's ticks
// run in its loop), the show's clock stands at the metafile's start with the
// picture before it on the screen, and Escape ends the show while the
// drawing is still held. Played again and the drawing let go, the metafile
// follows the picture before it without anything between and has its whole
// time before the next picture.
TEST_F(MainWindowScreenTest, PlayKeepsThePictureBeforeAHeldMetafileAndGivesTheMetafileItsTime) {
  if (QGuiApplication::platformName() != "xcb")
    GTEST_SKIP() << "needs an X server (the xcb platform); CTest runs it under xvfb-run";
  // Ten looks at the screen while the drawing is held take seconds on a
  // loaded machine: the drawing is held until the test lets it go.
  THeldMetafileHelper helper(Root, 45);
  if (!helper.IsValid()) GTEST_SKIP() << "BRISVUE_METAFILE_HELPER names no brisvue-metafile (CTest sets it)";
  const std::filesystem::path folder = Root / "with-metafile";
  std::filesystem::create_directories(folder);
  const std::map<std::string, QRgb>& colours = start_fixture::FixtureColours();
  const QRgb blue = colours.at("blue.jpg"), green = colours.at("green.jpg"), orange = qRgb(240, 120, 0);
  for (const auto& [name, colour] : {std::pair{"1.jpg", blue}, std::pair{"3.jpg", green}}) {
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(colour);
    ASSERT_TRUE(picture.save(QString::fromStdString((folder / name).string()), "JPG"));
  }
  metafile_writer::TWmfWriter wmf(160, 120);
  wmf.Pen(metafile_writer::ColorRef(240, 120, 0)).Brush(metafile_writer::ColorRef(240, 120, 0));
  std::ofstream(folder / "2.wmf", std::ios::binary) << wmf.Rectangle(0, 0, 160, 120).DeleteObjects().Bytes();
  StartWith({"brisvue", folder.string()});
  TMainForm form;
  ASSERT_TRUE(ShowMainForm(form));
  ASSERT_TRUE(WaitFor([&] { return AllThumbnailsDone(form, 3); }));
  TBrowserCatalogView* view = CatalogOf(form);
  ASSERT_NE(view, nullptr);
  ASSERT_NO_FATAL_FAILURE(ClickFirstCell(form, view));
  QTest::keyClick(view->Catalog, Qt::Key_A, Qt::ControlModifier);
  ASSERT_TRUE(WaitFor([&] { return view->GetSelectedCount() == 3; }));
  TMontraProperties* montra = form.GetBrowserApplication()->MontraProperties;
  ASSERT_NE(montra, nullptr);
  montra->Interval = 2;
  montra->UseTransitions = false;
  montra->ShowFileNames = false;
  form.GetBrowserApplication()->GetSlideShow()->LogoProperties()->LogoKind = lkNone;
  constexpr std::int64_t metafileStart = 2000, metafileEnd = 4000;
  QScreen* screen = QGuiApplication::primaryScreen();

  struct TPlay {
    bool BlueSeen = false;
    // Ticks while the drawing was held and the clock stood for it.
    int HeldTicks = 0;
    std::int64_t HeldAt = -1;
    std::vector<QRgb> HeldColours;
    bool EscapeWhileHeld = false;
    bool HeldAtEnd = false;
    // Show times at which the metafile was seen, first and last, and
    // colours seen in between that were none of the three.
    std::int64_t OrangeFrom = -1, OrangeTo = -1;
    bool GreenSeen = false;
    std::vector<QRgb> Others;
  };
  // Plays from the first picture; with letGo, the drawing goes on after the
  // held ticks and the show runs to the last picture.
  const auto play = [&](bool letGo) {
    TPlay seen;
    constexpr int heldTicks = 10;
    // F9 goes to the main window, which has the keys again once a show ended.
    form.activateWindow();
    if (!WaitFor([&] { return QApplication::activeWindow() == &form; })) {
      ADD_FAILURE() << "the main window does not become active";
      return seen;
    }
    SetTestClock(0);
    helper.Hold();
    const THangGuard guard;
    QTimer driver;
    driver.setInterval(20);
    QObject::connect(&driver, &QTimer::timeout, [&] {
      TPlayerWindowForm* window = TPlayerWindowForm::Active();
      if (window == nullptr || !window->isVisible() || window->Player == nullptr) {
        if (guard.Over() && window) window->close();
        return;
      }
      if (guard.Over()) return QTest::keyClick(window, Qt::Key_Escape);
      TSlideShowPlayer* player = window->Player;
      const std::int64_t time = player->GetExactShowTime();
      const QRgb centre = ScreenCentre(screen);
      if (!seen.BlueSeen) {
        seen.BlueSeen = Near(centre, blue);
        return AdvanceTestClock(100);
      }
      if (seen.HeldTicks < heldTicks) {
        if (!Near(centre, blue)) seen.Others.push_back(centre);
        // The show went on past the metafile's start: nothing waited aside.
        if (time > metafileStart) return QTest::keyClick(window, Qt::Key_Escape);
        if (helper.Waiting() != 1 || !player->ClockHeld) return AdvanceTestClock(100);
        // The clock goes on; the show's clock stands.
        seen.HeldAt = time;
        if (!Near(centre, blue)) seen.HeldColours.push_back(centre);
        if (++seen.HeldTicks < heldTicks) return AdvanceTestClock(200);
        if (!letGo) {
          seen.EscapeWhileHeld = true;
          return QTest::keyClick(window, Qt::Key_Escape);
        }
        helper.Release();
        return;
      }
      if (time > metafileEnd + 1000) return QTest::keyClick(window, Qt::Key_Escape);
      if (Near(centre, orange)) {
        if (seen.OrangeFrom < 0) seen.OrangeFrom = time;
        seen.OrangeTo = time;
      } else if (Near(centre, green)) {
        seen.GreenSeen = true;
        return QTest::keyClick(window, Qt::Key_Escape);
      } else if (!Near(centre, blue) || seen.OrangeFrom >= 0) {
        seen.Others.push_back(centre);
      }
      // The show's clock stands until the metafile is drawn (the window's
      // own timers go on), and then at its start until it is on the screen.
      if (player->ClockHeld || seen.OrangeFrom >= 0) AdvanceTestClock(50);
    });
    driver.start();
    QTest::keyClick(&form, Qt::Key_F9);
    driver.stop();
    seen.HeldAtEnd = helper.Waiting() + helper.Killed() >= 1;
    helper.Release();
    ClearTestClock();
    return seen;
  };

  {
    SCOPED_TRACE("Escape while the drawing is held");
    const TPlay seen = play(false);
    EXPECT_TRUE(seen.BlueSeen) << "the picture before the metafile";
    EXPECT_EQ(seen.HeldTicks, 10) << "the window answered while the drawing was held";
    EXPECT_TRUE(seen.HeldColours.empty()) << "the picture before the metafile stays while its drawing is held: "
                                          << std::hex << seen.HeldColours.front();
    EXPECT_TRUE(seen.Others.empty()) << "before the metafile: " << std::hex << seen.Others.front();
    EXPECT_EQ(seen.HeldAt, metafileStart) << "the clock stands at the metafile's start";
    EXPECT_TRUE(seen.EscapeWhileHeld);
    EXPECT_TRUE(seen.HeldAtEnd) << "Escape ended the show before the drawing came";
    EXPECT_EQ(TPlayerWindowForm::Active(), nullptr);
    EXPECT_TRUE(form.isVisible());
  }
  {
    SCOPED_TRACE("the drawing let go");
    const TPlay seen = play(true);
    EXPECT_TRUE(seen.BlueSeen) << "the picture before the metafile";
    EXPECT_EQ(seen.HeldTicks, 10) << "the window answered while the drawing was held";
    EXPECT_EQ(seen.HeldAt, metafileStart);
    EXPECT_TRUE(seen.Others.empty()) << "between the pictures: " << std::hex << seen.Others.front();
    EXPECT_EQ(seen.OrangeFrom, metafileStart) << "the metafile from its start";
    EXPECT_GE(seen.OrangeTo, metafileEnd - 100) << "the metafile to its end";
    // The screen may show a frame one look late.
    EXPECT_LE(seen.OrangeTo, metafileEnd + 50);
    EXPECT_TRUE(seen.GreenSeen) << "the picture after the metafile";
    EXPECT_EQ(TPlayerWindowForm::Active(), nullptr);
  }
  EXPECT_TRUE(form.isVisible());
  form.close();
}

// F9 with file names on, for a picture with a WAV of the same name beside
// it: the sound plays while the picture shows, in the sound list, and is
// heard. The sound goes out through SDL's disk driver, which records the
// mix: the tone at its level.
TEST_F(MainWindowScreenTest, PlayWithFileNamesHearsTheSoundBesideAPicture) {
  if (QGuiApplication::platformName() != "xcb")
    GTEST_SKIP() << "needs an X server (the xcb platform); CTest runs it under xvfb-run";
  const std::filesystem::path folder = Root / "with-sound";
  std::filesystem::create_directories(folder);
  QImage picture(64, 48, QImage::Format_RGB32);
  picture.fill(0xFFFF0000);
  ASSERT_TRUE(picture.save(QString::fromStdString((folder / "rot.jpg").string()), "JPG"));
  TTempFolder sounds;
  // The sound starts at the first frame after the music's duck lead and is
  // dropped when no frame comes before its end: a loaded machine can keep the
  // main thread from a frame for a second, so the tone lasts three.
  constexpr int toneMs = 3000;
  std::filesystem::copy_file(WriteToneWav(sounds, "rot.wav", 22050, 1, toneMs), folder / "rot.wav");
  const std::string recording = (Root / "recording.raw").string();
  viewstest::TScopedEnvironment driver("SDL_AUDIODRIVER", "disk");
  viewstest::TScopedEnvironment file("SDL_DISKAUDIOFILE", recording.c_str());
  StartWith({"brisvue", folder.string()});
  bool heard = false, recorded = false;
  // The show's times the driver looked at: the longest stretch without a look
  // tells how long the main thread made no frame.
  std::int64_t lastLook = -1, longestGap = 0;
  {
    TMainForm form;
    ASSERT_TRUE(ShowMainForm(form));
    // The picture and the sound file.
    ASSERT_TRUE(WaitFor([&] { return AllThumbnailsDone(form, 2); }));
    TMontraProperties* montra = form.GetBrowserApplication()->MontraProperties;
    ASSERT_NE(montra, nullptr);
    montra->ShowFileNames = true;
    montra->UseTransitions = false;
    form.GetBrowserApplication()->GetSlideShow()->LogoProperties()->LogoKind = lkNone;
    TSoundSystem* system = GetSoundSystem();
    ASSERT_NE(system, nullptr);
    recorded = system->FMOD->Library()->FSOUND_GetOutput() != FSOUND_OUTPUT_NOSOUND;
    form.activateWindow();
    ASSERT_TRUE(WaitFor([&] { return QApplication::activeWindow() == &form; }));
    // On the real clock. The browser's show starts again at its end, and
    // the picture lasts as long as its sound: the next play follows the
    // first at once, and a key pressed once the sound stopped may come too
    // late on a busy machine. So the show, once there, closes at its end
    // instead, and must not start again.
    const THangGuard guard;
    bool escaped = false, restarted = false, told = false;
    QTimer driver;
    driver.setInterval(20);
    QObject::connect(&driver, &QTimer::timeout, [&] {
      TPlayerWindowForm* window = TPlayerWindowForm::Active();
      if (window == nullptr || !window->isVisible() || window->Player == nullptr) return;
      if (!told && window->Player->SlideShow != nullptr) {
        told = true;
        window->Player->SlideShow->SlideShowProperties()->EndAction = 1;
        window->Player->OnRestart = [&](TSlideShowPlayer*, TSlideShow*&) { restarted = true; };
      }
      const std::int64_t now = window->Player->GetShowTime();
      if (lastLook >= 0) longestGap = std::max(longestGap, now - lastLook);
      lastLook = now;
      IPtr<ISoundListLock> lock = system->LockSoundLists();
      TSoundList* list = lock->GetSoundList();
      if (list->GetCount() == 1 && list->GetSound(0)->IsPlaying()) heard = true;
      lock->Unlock();
      if (restarted || guard.Over()) {
        escaped = true;
        QTest::keyClick(window, Qt::Key_Escape);
      }
    });
    driver.start();
    QTest::keyClick(&form, Qt::Key_F9);
    driver.stop();
    EXPECT_FALSE(restarted) << "the show started again before the test could make it close at its end";
    EXPECT_FALSE(escaped) << "the show did not end by itself with its picture and sound";
    form.close();
  }
  EXPECT_TRUE(heard) << "no sound played while the picture showed (the show's time went " << longestGap
                     << " ms without a look of the test's driver, up to " << lastLook << " ms)";
  // Debian's SDL2 has the disk driver (tools/install-deps.sh).
  ASSERT_TRUE(recorded) << "the disk driver was taken for no device";
  // The form is gone, and with it the output: the recording is whole.
  std::ifstream in(recording, std::ios::binary);
  const std::vector<std::int16_t> samples = SamplesOf(std::string((std::istreambuf_iterator<char>(in)), {}));
  // Frames of the tone, counted, not spanned: on a busy machine the decoder
  // may fall behind the mix, which then has gaps of silence in the tone.
  std::size_t loudFrames = 0;
  int loudest = 0;
  for (std::size_t frame = 0; frame + 1 < samples.size(); frame += 2) {
    const int level = std::max(std::abs(int(samples[frame])), std::abs(int(samples[frame + 1])));
    if (level > 64) ++loudFrames;
    loudest = std::max(loudest, level);
  }
  ASSERT_GT(loudFrames, 0u) << "the recording is silent";
  // At the mix rate of 44100 Hz: never more than the tone, once. How much of
  // it is recorded is no measure: the show stops the sound at its time on the
  // clock, and the disk driver falls behind the clock on a busy machine (or
  // under ThreadSanitizer), so its end may be cut.
  EXPECT_LT(double(loudFrames) / 44100, toneMs / 1000.0 + 0.02);
  EXPECT_NEAR(loudest, 16383, 400);
}

namespace {

// Holds the X server for this process's own connection from the first show
// of a logo window on, for a while: no other client is served meanwhile, as
// on a machine whose window system comes late.
class TServerHeldAtTheLogosShow : public QObject {
public:
  explicit TServerHeldAtTheLogosShow(int ms) : FMs(ms), FConnection(xcb_connect(nullptr, nullptr)) {}
  ~TServerHeldAtTheLogosShow() override {
    if (FRelease.joinable()) FRelease.join();
    xcb_disconnect(FConnection);
  }
  bool Connected() const { return xcb_connection_has_error(FConnection) == 0; }
  bool Held = false;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (Held || FMs <= 0 || event->type() != QEvent::Show || dynamic_cast<TLogoForm*>(watched) == nullptr)
      return false;
    Held = true;
    // The window's map request follows its show event: it waits for the
    // release. A round trip makes sure the hold is in place first.
    xcb_grab_server(FConnection);
    free(xcb_get_input_focus_reply(FConnection, xcb_get_input_focus(FConnection), nullptr));
    FRelease = std::thread([this] {
      std::this_thread::sleep_for(std::chrono::milliseconds(FMs));
      xcb_ungrab_server(FConnection);
      xcb_flush(FConnection);
    });
    return false;
  }

private:
  int FMs;
  xcb_connection_t* FConnection;
  std::thread FRelease;
};

}  // namespace

// F9 with the show's logo (a picture file, shown two seconds): the logo is on
// the screen, painted although the main thread then prepares the show (a
// thread of the test looks at the screen, as the user's eye would), before
// the show's first picture, which follows once the logo's time is over. Keys
// typed while the logo shows act neither on the main window then nor on the
// show later.
TEST_F(MainWindowScreenTest, PlayShowsTheLogoAtOnceAndTheShowAfterItsTime) {
  if (QGuiApplication::platformName() != "xcb")
    GTEST_SKIP() << "needs an X server (the xcb platform); CTest runs it under xvfb-run";
  PlayWithTheLogo(0);
}

// The same when the window system lets the logo be drawn only after its
// time from its show has passed (a loaded machine): it is still on the
// screen for its whole time, from when it is drawn.
TEST_F(MainWindowScreenTest, PlayShowsTheLogoForItsTimeWhenTheWindowSystemDrawsItLate) {
  if (QGuiApplication::platformName() != "xcb")
    GTEST_SKIP() << "needs an X server (the xcb platform); CTest runs it under xvfb-run";
  PlayWithTheLogo(2500);
}

void MainWindowScreenTest::PlayWithTheLogo(int exposedLateMs) {
  StartWith({"brisvue", Pictures.string()});
  TMainForm form;
  ASSERT_TRUE(ShowMainForm(form));
  const int pictures = static_cast<int>(start_fixture::FixtureColours().size());
  ASSERT_TRUE(WaitFor([&] { return AllThumbnailsDone(form, pictures); }));
  form.activateWindow();
  ASSERT_TRUE(WaitFor([&] { return QApplication::activeWindow() == &form; }));
  TBrowserCatalogView* view = CatalogOf(form);
  ASSERT_NE(view, nullptr);
  TSlideShowCatalog* catalog = view->Catalog;
  const TRect first = catalog->ContentToClientRect(catalog->GetNodeRect(catalog->GetFirst()));
  QTest::mouseClick(catalog, Qt::LeftButton, Qt::NoModifier,
                    QPoint((first.Left + first.Right) / 2, (first.Top + first.Bottom) / 2));
  TBrowserMainApplication* app = form.GetBrowserApplication();
  TSlideShowObject* focused = app->GetFocusedObject();
  ASSERT_NE(focused, nullptr);

  const QRgb magenta = qRgb(255, 0, 255);
  QImage logoPicture(160, 120, QImage::Format_RGB32);
  logoPicture.fill(magenta);
  const std::string logoFile = (Root / "logo.png").string();
  ASSERT_TRUE(logoPicture.save(QString::fromStdString(logoFile), "PNG"));
  constexpr int LogoMs = 2000;
  TSlideShowLogoProperties* logo = app->GetSlideShow()->LogoProperties();
  logo->LogoKind = lkFile;
  logo->SetFileName(logoFile);
  logo->LogoDuration = LogoMs;
  TMontraProperties* montra = app->MontraProperties;
  ASSERT_NE(montra, nullptr);
  montra->Interval = 5;
  montra->UseTransitions = false;
  montra->ShowFileNames = false;
  QScreen* screen = QGuiApplication::primaryScreen();
  const QRgb blue = start_fixture::FixtureColours().at("blue.jpg");

  using Clock = std::chrono::steady_clock;
  Clock::time_point pressed;
  const auto msSince = [&pressed] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - pressed).count();
  };
  // Only against a hang: every wait below ends on what it waits for.
  constexpr long long HangGuardMs = 120000;
  // The middle of the screen, where the logo stands, looked at from a
  // thread of its own until the logo is there.
  const QRect middle(screen->geometry().center() - QPoint(60, 40), QSize(120, 80));
  TOutsideScreenGrab outside;
  ASSERT_TRUE(outside.Connected());
  // Most of the area: the logo, not a stray pixel.
  const auto logoShown = [&] { return outside.CountNear(middle, magenta) > middle.width() * middle.height() / 2; };
  std::atomic<long long> logoAt{-1};
  std::atomic<bool> watching{true};
  std::atomic<int> grabs{0};
  std::thread watcher;

  TXTestInput keyboard;
  ASSERT_TRUE(keyboard.IsValid()) << "needs the X libraries with XTest (libx11-6, libxtst6)";
  std::atomic<bool> typed{false};
  std::atomic<bool> typedDuringLogo{false};
  bool pausedAtStart = true, secondPlayer = false;
  long long showAt = -1;
  TPlayerWindowForm* player = nullptr;
  QTimer driver;
  driver.setInterval(20);
  QObject::connect(&driver, &QTimer::timeout, [&] {
    TPlayerWindowForm* window = TPlayerWindowForm::Active();
    if (msSince() > HangGuardMs) {
      if (window) window->close();
      return;
    }
    if (window == nullptr) return;
    if (player == nullptr) player = window;
    secondPlayer = secondPlayer || window != player;
    if (!window->isVisible()) return;
    if (showAt < 0 && Near(ScreenCentre(screen), blue)) {
      showAt = msSince();
      pausedAtStart = window->Player != nullptr && window->Player->Paused;
      QTest::keyClick(window, Qt::Key_Escape);
    }
  });
  driver.start();
  // Made before the watcher: a failed assertion must not leave it running.
  TServerHeldAtTheLogosShow held(exposedLateMs);
  ASSERT_TRUE(held.Connected());
  pressed = Clock::now();
  watcher = std::thread([&] {
    while (watching.load() && logoAt.load() < 0 && msSince() < HangGuardMs) {
      const long long at = msSince();
      ++grabs;
      if (logoShown()) logoAt = at;
      else std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The logo's time: keys typed now, through the X server as a keyboard
    // gives them, whatever the main thread is doing, go nowhere.
    if (logoAt.load() < 0 || !watching.load() || !keyboard.IsValid()) return;
    keyboard.KeyClick(0x20);    // space
    keyboard.KeyClick(0xff53);  // the right arrow
    keyboard.KeyClick(0xffc6);  // F9
    keyboard.Sync();
    typed = true;
    // The server had them while the logo was still up.
    typedDuringLogo = logoShown();
  });
  qApp->installEventFilter(&held);
  QTest::keyClick(&form, Qt::Key_F9);
  qApp->removeEventFilter(&held);
  driver.stop();
  watching = false;
  watcher.join();

  EXPECT_EQ(held.Held, exposedLateMs > 0);
  EXPECT_GT(grabs.load(), 0);
  EXPECT_GE(logoAt.load(), 0) << "the logo never showed";
  EXPECT_GE(showAt, 0) << "the show's first picture never showed";
  EXPECT_LT(logoAt.load(), showAt) << "the logo came after the show's first picture";
  // Seen a little after it was drawn, by a thread that looks every few ms.
  EXPECT_GE(showAt - logoAt.load(), LogoMs - 500) << "the logo was on the screen for less than its time";
  EXPECT_TRUE(typed.load());
  EXPECT_TRUE(typedDuringLogo.load()) << "the keys came after the logo had gone";
  EXPECT_GE(showAt, LogoMs - 50) << "the show came before the logo's time was over";
  EXPECT_FALSE(pausedAtStart) << "a space typed during the logo paused the show";
  EXPECT_FALSE(secondPlayer) << "F9 typed during the logo started another show";
  EXPECT_EQ(app->GetFocusedObject(), focused) << "a key typed during the logo moved the catalog's focus";
  EXPECT_FALSE(IsLogoWindowShowing());
  EXPECT_EQ(TPlayerWindowForm::Active(), nullptr);
  form.close();
}
