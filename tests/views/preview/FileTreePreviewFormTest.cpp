#include "views/preview/FileTreePreviewFormUnit.h"

#include "framework/InterfaceFactoryTools.h"
#include "framework/TempFolder.h"
#include "framework/ui/MessageBoxes.h"
#include "pictures/Bitmap32Imp.h"
#include "platform/MainThread.h"
#include "platform/Registry.h"
#include "slideshow/PicSlideShowObject.h"
#include "slideshow/SlideShow.h"
#include "slideshow/SlideShowObjectList.h"
#include "slideshow/StoredTestObjects.h"
#include "views/SettingsTestTools.h"
#include "views/preview/FileTreePreviewFrameUnit.h"
#include "views/preview/PicturePreviewFrameUnit.h"
#include "views/preview/PreviewLoader.h"

#include "HeldMetafileHelper.h"
#include "framework/vcl/MetafileWriter.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QTest>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

namespace {

// One step of the frame-by-frame loading, through to the frame loaded (its
// picture loads in the background).
void LoadNextFrame(TMultiFilePreviewFrame* frame) {
  const int loaded = frame->LoadIndex();
  frame->TimerTimer();
  ASSERT_TRUE(WaitDrainingFor([&] { return frame->LoadIndex() == loaded + 1; }, std::chrono::seconds(60)));
}

// Pictures p1 … pN of 100 x 100 in a slideshow, with a collection holding
// the later ones, so paging walks into children.
class FileTreePreviewFormTest : public ::testing::Test {
protected:
  void SetUp() override {
    GetInterfaceFactory()->RegisterCreator(IIDOf<IBitmap32>(),
                                           IPtr<ICreator>(NewObject<TIBitmap32Creator>()).get(), HInstance());
    Show.reset(NewObject<TSlideShow>());
    KeptBox = SetMessageBoxHandler([this](const std::string& text, TMsgDlgType, TMsgDlgButtons) {
      Boxes.push_back(text);
      return mrOk;
    });
  }
  void TearDown() override {
    SetMessageBoxHandler(KeptBox);
    Show.reset();
    GetInterfaceFactory()->UnregisterInterface(IIDOf<IBitmap32>());
  }

  TPicSlideShowObject* AddPicture(TSlideShowObjectList* list, const std::string& name) {
    QImage image(100, 100, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    const std::string path = Folder / name;
    EXPECT_TRUE(image.save(QString::fromStdString(path)));
    auto* picture = NewObject<TPicSlideShowObject>();
    picture->SetFileName(path);
    list->Add(picture);
    return picture;
  }

  // p1 … p4 at the top, a collection with p5 … p7.
  std::vector<TPicSlideShowObject*> SevenPictures() {
    std::vector<TPicSlideShowObject*> pictures;
    for (int i = 1; i <= 4; ++i) pictures.push_back(AddPicture(Show->Objects(), "p" + std::to_string(i) + ".png"));
    TListStoreCollection* group = StoredCollection("group");
    Show->Objects()->Add(group);
    TSlideShowObjectList* children = group->CreateChildList();
    for (int i = 5; i <= 7; ++i) pictures.push_back(AddPicture(children, "p" + std::to_string(i) + ".png"));
    return pictures;
  }

  static std::vector<std::string> ShownNames(TMultiFilePreviewFrame* frame) {
    std::vector<std::string> names;
    for (TBaseFilePreviewFrame* shown : frame->Frames()) {
      const std::string& name = shown->FileName();
      names.push_back(name.substr(name.rfind('/') + 1));
    }
    return names;
  }

  static void WriteGrid(int rows, int cols) {
    TRegistry registry;
    registry.SetRootKey(HKEY_CURRENT_USER);
    ASSERT_TRUE(registry.OpenKey(TFileTreePreviewForm::RegistryKey(), true));
    registry.WriteInteger("Rows", rows);
    registry.WriteInteger("Cols", cols);
  }

  viewstest::TScopedRegistryFolder Registry;
  TTempFolder Folder;
  TOwnedObject<TSlideShow> Show;
  std::vector<std::string> Boxes;
  TMessageBoxHandler KeptBox;
};

}  // namespace

// 12 goes to 14 and back (13 is no step); the ends stay; values between
// steps go to the neighbouring steps.
TEST(FileTreePreviewZoomTest, StepsSkipThirteenAndStopAtTheEnds) {
  struct TCase {
    double From, In, Out;
  };
  const std::vector<TCase> cases{
      {12, 14, 11}, {14, 15, 12}, {16, 16, 15}, {20, 20, 16}, {1, 2, 0.5},
      {1.0 / 16, 1.0 / 15, 1.0 / 16}, {0.01, 1.0 / 16, 0.01}, {1.0 / 3, 0.5, 0.25}, {0.4, 0.5, 1.0 / 3},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.From);
    EXPECT_DOUBLE_EQ(TFileTreePreviewForm::NextZoomStep(c.From), c.In);
    EXPECT_DOUBLE_EQ(TFileTreePreviewForm::PreviousZoomStep(c.From), c.Out);
  }
}

// Three columns in 320 pixels: 93 wide at 10, 113 and 216, the last 94;
// rows likewise.
TEST(FileTreePreviewGridTest, CellsLeaveTenPixelsAndTheLastReachesTheEdge) {
  TFileTreePreviewFrame frame;
  frame.resize(320, 215);
  frame.SetCols(3);
  frame.SetRows(2);
  EXPECT_EQ(frame.CellRect(0), QRect(10, 10, 93, 92));
  EXPECT_EQ(frame.CellRect(1), QRect(113, 10, 93, 92));
  EXPECT_EQ(frame.CellRect(2), QRect(216, 10, 94, 92));
  EXPECT_EQ(frame.CellRect(5), QRect(216, 112, 94, 93));
}

// A 2 x 2 grid over seven pictures: the second page holds 5 to 7 (reached
// inside the collection) and has no next page; back gives 1 to 4 again.
// Frames load one per tick, each fitted.
TEST_F(FileTreePreviewFormTest, PagesThroughTheTreeAndLoadsFrameByFrame) {
  const std::vector<TPicSlideShowObject*> pictures = SevenPictures();
  WriteGrid(2, 2);
  TFileTreePreviewForm form;
  form.Execute(pictures[0], Show.get(), false);
  form.StartTimerTimer();
  TFileTreePreviewFrame* frame = form.Frame;
  EXPECT_EQ(ShownNames(frame), (std::vector<std::string>{"p1.png", "p2.png", "p3.png", "p4.png"}));
  EXPECT_FALSE(form.PreviousAction->isEnabled());
  EXPECT_TRUE(form.NextAction->isEnabled());

  auto* first = static_cast<TPicturePreviewFrame*>(frame->Frames()[0]);
  auto* second = static_cast<TPicturePreviewFrame*>(frame->Frames()[1]);
  ASSERT_NO_FATAL_FAILURE(LoadNextFrame(frame));
  EXPECT_NE(first->Picture(), nullptr);
  EXPECT_EQ(second->Picture(), nullptr);
  EXPECT_EQ(frame->LoadIndex(), 1);

  form.NextAction->trigger();
  EXPECT_EQ(ShownNames(frame), (std::vector<std::string>{"p5.png", "p6.png", "p7.png"}));
  EXPECT_FALSE(form.NextAction->isEnabled());
  EXPECT_TRUE(form.PreviousAction->isEnabled());
  EXPECT_EQ(frame->Frames()[2]->geometry(), frame->CellRect(2));

  form.PreviousAction->trigger();
  EXPECT_EQ(ShownNames(frame), (std::vector<std::string>{"p1.png", "p2.png", "p3.png", "p4.png"}));
  EXPECT_FALSE(form.PreviousAction->isEnabled());
  form.close();
}

// Starting at an object shows it first; a backward page short of items
// leaves the first cells empty; objects without a preview are skipped.
TEST_F(FileTreePreviewFormTest, StartsAtTheObjectAndSkipsObjectsWithoutPreview) {
  std::vector<TPicSlideShowObject*> pictures = SevenPictures();
  Show->Objects()->Insert(1, Stored("no file"));
  WriteGrid(1, 3);
  TFileTreePreviewForm form;
  form.Execute(pictures[1], Show.get(), false);
  form.StartTimerTimer();
  EXPECT_EQ(ShownNames(form.Frame), (std::vector<std::string>{"p2.png", "p3.png", "p4.png"}));
  EXPECT_TRUE(form.PreviousAction->isEnabled());
  form.PreviousAction->trigger();
  EXPECT_EQ(ShownNames(form.Frame), (std::vector<std::string>{"p1.png"}));
  EXPECT_EQ(form.Frame->Frames()[0]->geometry(), form.Frame->CellRect(2));
  form.close();
}

// A metafile whose drawing takes long: its frame says "Das Bild wird
// geladen..." while the window goes on paging; the drawing of the page left
// behind is stopped, its helper killed, and changes nothing on the page
// shown.
TEST_F(FileTreePreviewFormTest, ALongLoadLeavesTheWindowFreeAndGoesWithItsPage) {
  THeldMetafileHelper helper(Folder.Path());
  if (!helper.IsValid()) GTEST_SKIP() << "BRISVUE_METAFILE_HELPER names no brisvue-metafile (CTest sets it)";
  auto* drawing = NewObject<TPicSlideShowObject>();
  {
    metafile_writer::TWmfWriter wmf(160, 120);
    wmf.Pen(metafile_writer::ColorRef(240, 120, 0)).Brush(metafile_writer::ColorRef(240, 120, 0));
    std::ofstream(Folder / "drawing.wmf", std::ios::binary) << wmf.Rectangle(0, 0, 160, 120).DeleteObjects().Bytes();
  }
  drawing->SetFileName(Folder / "drawing.wmf");
  Show->Objects()->Add(drawing);
  AddPicture(Show->Objects(), "p2.png");
  WriteGrid(1, 1);
  TFileTreePreviewForm form;
  form.Execute(drawing, Show.get(), false);
  form.StartTimerTimer();
  auto* held = static_cast<TPicturePreviewFrame*>(form.Frame->Frames().at(0));
  helper.Hold();
  form.Frame->TimerTimer();
  EXPECT_TRUE(held->Loading());
  EXPECT_EQ(held->StatusText(), "Das Bild wird geladen...");
  EXPECT_EQ(form.Frame->LoadIndex(), 0);
  ASSERT_TRUE(WaitDrainingFor([&] { return helper.Waiting() == 1; }, std::chrono::seconds(60)))
      << "the drawing never started";

  QTest::keyClick(form.Frame, Qt::Key_PageDown);
  ASSERT_EQ(form.Frame->Frames().size(), 1u);
  auto* shown = static_cast<TPicturePreviewFrame*>(form.Frame->Frames()[0]);
  EXPECT_EQ(shown->FileName(), Folder / "p2.png");
  ASSERT_NO_FATAL_FAILURE(LoadNextFrame(form.Frame));
  ASSERT_NE(shown->Picture(), nullptr);
  IBitmap32* picture = shown->Picture();
  EXPECT_TRUE(WaitDrainingFor([&] { return helper.Killed() == 1; }, std::chrono::seconds(60)))
      << "the helper of the page left behind ran on";

  helper.Release();
  WaitForPreviewLoads(std::chrono::seconds(60));
  EXPECT_EQ(shown->Picture(), picture);
  EXPECT_EQ(form.Frame->LoadIndex(), 1);
  form.close();
}

// "Rows" and "Cols" from the registry: below 2 or unreadable give 1, above
// 5 gives 5; closing writes the grid back.
TEST_F(FileTreePreviewFormTest, GridSizeComesFromTheRegistry) {
  struct TCase {
    int Rows, Cols, WantRows, WantCols;
  };
  for (const TCase& c : std::vector<TCase>{{0, 3, 1, 3}, {2, 7, 2, 5}, {-4, 1, 1, 1}}) {
    WriteGrid(c.Rows, c.Cols);
    TFileTreePreviewForm form;
    EXPECT_EQ(form.Frame->Rows(), c.WantRows);
    EXPECT_EQ(form.Frame->Cols(), c.WantCols);
  }
  {
    TRegistry registry;
    registry.SetRootKey(HKEY_CURRENT_USER);
    ASSERT_TRUE(registry.OpenKey(TFileTreePreviewForm::RegistryKey(), true));
    registry.WriteString("Rows", "3");
    TFileTreePreviewForm form;
    EXPECT_EQ(form.Frame->Rows(), 1);
    form.show();
    form.SetGrid(4, 2);
    form.close();
  }
  TFileTreePreviewForm form;
  EXPECT_EQ(form.Frame->Rows(), 4);
  EXPECT_EQ(form.Frame->Cols(), 2);
}

// Keys: page down and up page, keypad plus and minus zoom all frames (the
// caption shows the smallest zoom), Esc closes.
TEST_F(FileTreePreviewFormTest, KeysPageZoomAndClose) {
  const std::vector<TPicSlideShowObject*> pictures = SevenPictures();
  WriteGrid(2, 2);
  TFileTreePreviewForm form;
  form.Execute(pictures[0], Show.get(), false);
  form.StartTimerTimer();
  for (int i = 0; i < 4; ++i) ASSERT_NO_FATAL_FAILURE(LoadNextFrame(form.Frame));
  EXPECT_DOUBLE_EQ(form.Frame->GetMinZoom(), 1.0);
  QTest::keyClick(form.Frame, Qt::Key_Plus, Qt::KeypadModifier);
  EXPECT_DOUBLE_EQ(form.Frame->GetMinZoom(), 2.0);
  EXPECT_EQ(form.windowTitle(), "Vorschau (200%)");
  EXPECT_TRUE(form.UserZoomed());
  QTest::keyClick(form.Frame, Qt::Key_Minus, Qt::KeypadModifier);
  QTest::keyClick(form.Frame, Qt::Key_Minus, Qt::KeypadModifier);
  EXPECT_EQ(form.windowTitle(), "Vorschau (100%)");  // the fit factor is the floor
  QTest::keyClick(form.Frame, Qt::Key_PageDown);
  EXPECT_EQ(ShownNames(form.Frame).front(), "p5.png");
  EXPECT_FALSE(form.UserZoomed());
  QTest::keyClick(form.Frame, Qt::Key_Left);
  EXPECT_EQ(ShownNames(form.Frame).front(), "p1.png");
  QTest::keyClick(form.Frame, Qt::Key_Escape);
  EXPECT_FALSE(form.isVisible());
}

// The entry point: no object, no file name, a missing file and a file kind
// without preview each end with the right message and no window.
TEST_F(FileTreePreviewFormTest, OriginalViewNeedsAFileWithPreview) {
  EXPECT_FALSE(ShowOriginalView(nullptr));
  EXPECT_TRUE(Boxes.empty());

  TListStoreObject* plain = Stored("plain");
  Show->Objects()->Add(plain);
  EXPECT_FALSE(ShowOriginalView(plain));
  auto* missing = NewObject<TPicSlideShowObject>();
  missing->SetFileName(Folder / "gone.png");
  Show->Objects()->Add(missing);
  EXPECT_FALSE(ShowOriginalView(missing));
  auto* text = NewObject<TPicSlideShowObject>();
  text->SetFileName(Folder.Write("notes.txt", "text"));
  Show->Objects()->Add(text);
  EXPECT_TRUE(ShowOriginalView(text));
  ASSERT_EQ(Boxes.size(), 3u);
  EXPECT_EQ(Boxes[0],
            "Die Originalansicht steht nur für dateibasierte Objekte zur Verfügung. Dieses Objekt besitzt keinen "
            "Dateinamen.");
  EXPECT_EQ(Boxes[1], "Die Datei \"" + Folder / "gone.png" + "\" kann nicht gefunden werden.");
  EXPECT_EQ(Boxes[2], "Originalansicht bei diesem Objekt nicht möglich.");
  for (QWidget* window : QApplication::topLevelWidgets())
    EXPECT_EQ(dynamic_cast<TFileTreePreviewForm*>(window), nullptr);
}
