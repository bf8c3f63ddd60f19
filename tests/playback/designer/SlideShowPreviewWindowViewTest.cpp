#include "playback/designer/SlideShowPreviewWindowView.h"

#include "playback/designer/PresetFolderZip.h"
#include "playback/designer/SlideShowObjectPreviewEditors.h"
#include "tests/framework/TempFolder.h"
#include "tests/slideshow/TestItemPreviewEditor.h"

#include "browser/scan/RegisterBrowserSlideShowObjects.h"
#include "browser/services/HostServices.h"
#include "browser/services/TemporaryClipboardImp.h"
#include "browser/widgets/VantoSpinEdit.h"
#include "framework/FilenameTools.h"
#include "framework/GlobalPaths.h"
#include "framework/InterfaceFactoryTools.h"
#include "framework/ui/ControlTools.h"
#include "framework/ui/MessageBoxes.h"
#include "framework/ui/MessageEvents.h"
#include "framework/vcl/ClassRegistry.h"
#include "pictures/Bitmap32.h"
#include "pictures/ui/WinPntBx32.h"
#include "platform/Clock.h"
#include "platform/MainThread.h"
#include "slideshow/MovementPath.h"
#include "slideshow/BaseBitmapSlideShowObject.h"
#include "slideshow/PicSlideShowObject.h"
#include "slideshow/PreviewEditorSlideShowObject.h"
#include "slideshow/SlideShow.h"
#include "slideshow/SlideShowObjectList.h"
#include "slideshow/SlideShowProperties.h"
#include "slideshow/TextSlideShowObject.h"
#include "slideshow/TimeToValue.h"
#include "views/preview/PreviewLoader.h"
#include "views/preview/SlideShowPreviewWindowProperties.h"
#include "views/widgets/SimpleSavePresetDialog.h"

#include "HeldMetafileHelper.h"
#include "tests/framework/vcl/MetafileWriter.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QComboBox>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QLabel>
#include <QToolButton>
#include <QCoreApplication>
#include <QLayout>
#include <QMouseEvent>
#include <QScrollArea>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

// An editor that answers a fixed rectangle and records what it was asked.
class TFakePreviewEditor : public TPreviewEditorBase {
  BV_CLASS(TFakePreviewEditor, TPreviewEditorBase)
public:
  TFakePreviewEditor() = default;
  void GetObjectRect(TPreviewEditorInfo&, TRect& r) override { r = Rect; }
  bool MouseDown(TPreviewEditorInfo&) override {
    ++Presses;
    return TakesPress;
  }
  void Paint(TPreviewEditorInfo&) override { ++Paints; }
  TRect Rect;
  bool TakesPress = false;
  int Presses = 0;
  int Paints = 0;
};

// A visible object of one colour with an editor over a rectangle of the
// show area (in show-area pixels), that may hide what lies below it.
class TFakeVisibleObject : public TPreviewEditorSlideShowObject {
  BV_CLASS(TFakeVisibleObject, TPreviewEditorSlideShowObject)
public:
  TFakeVisibleObject() = default;
  std::int32_t DrawTo(TBitmap32* target, bool, bool) override {
    target->FillRectS(0, 0, target->Width() / 2, target->Height() / 2, Color);
    return 0;
  }
  bool NeedsBackground(std::int32_t, std::int32_t) override { return LetsLowerShow; }
  TColor32 Color = 0xFFFF0000;
  bool LetsLowerShow = true;
  TRect EditorRect;

protected:
  TOwnedObject<TPreviewEditorBase> CreateEditor() override {
    auto* editor = NewObject<TFakePreviewEditor>();
    editor->Rect = EditorRect;
    return TOwnedObject<TPreviewEditorBase>(editor);
  }
};

class PreviewWindowViewTest : public ::testing::Test {
protected:
  void SetUp() override {
    Show.reset(NewObject<TSlideShow>());
    Selection.reset(NewObject<TSlideShowObjectList>(nullptr, false));
    View = new TPreviewWindowView(nullptr);
    View->resize(1000, 600 + View->ToolBar->sizeHint().height());
    View->layout()->activate();
    View->SetSlideShow(Show.get(), Selection.get());
    View->OnSelectionChanged = [this](ISlideShowControl*) { ++SelectionEvents; };
    KeptBox = SetMessageBoxHandler([this](const std::string& text, TMsgDlgType, TMsgDlgButtons) {
      Boxes.push_back(text);
      return mrOk;
    });
    // The main window narrows these for the browser; the view's own defaults here.
    if (TSlideShowPreviewWindowProperties* settings = GetPreviewWindowProperties()) {
      KeptLimit = settings->ObjectLimit;
      KeptOption = settings->PreviewOption;
      settings->ObjectLimit = 10;
      settings->PreviewOption = true;
    }
  }
  void TearDown() override {
    if (TSlideShowPreviewWindowProperties* settings = GetPreviewWindowProperties()) {
      settings->ObjectLimit = KeptLimit;
      settings->PreviewOption = KeptOption;
    }
    SetMessageBoxHandler(KeptBox);
    delete View;
    Selection.reset();
    Show.reset();
  }

  TFakeVisibleObject* Add(TSlideShowObjectList* list, TRect editorRect = TRect{}, bool active = true) {
    auto* obj = NewObject<TFakeVisibleObject>();
    obj->EditorRect = editorRect;
    obj->SetActive(active);
    list->Add(obj);
    return obj;
  }
  void Select(std::vector<TSlideShowObject*> objects) {
    Selection->Clear();
    for (TSlideShowObject* obj : objects) Selection->Add(obj);
    View->SelectionChanged(nullptr);
  }
  void Click(QPoint at) {
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), View->PaintBox->mapToGlobal(QPointF(at)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(View->PaintBox, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), View->PaintBox->mapToGlobal(QPointF(at)),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(View->PaintBox, &release);
  }

  TOwnedObject<TSlideShow> Show;
  TOwnedObject<TSlideShowObjectList> Selection;
  TPreviewWindowView* View = nullptr;
  int SelectionEvents = 0;
  std::vector<std::string> Boxes;
  TMessageBoxHandler KeptBox;
  std::int32_t KeptLimit = 10;
  bool KeptOption = true;
};

}  // namespace

// 1000 x 600 at the show's 4 : 3 gives an 800 x 600 area in the middle;
// zooming out from 1 goes to -1.5 (two thirds), in from there back to 1,
// and the steps stop at 4 and -1000.
TEST_F(PreviewWindowViewTest, LaysOutTheAreaAndZoomsInSteps) {
  ASSERT_EQ(View->ScrollBox->maximumViewportSize(), QSize(1000, 600));
  View->LayoutPreviewArea();
  EXPECT_EQ(View->Info().ShowRect, Rect(100, 0, 900, 600));
  EXPECT_EQ(View->Info().ShowBitmap->Width(), 800);

  View->ZoomOutAction->trigger();
  EXPECT_DOUBLE_EQ(View->Zoom(), -1.5);
  EXPECT_FALSE(View->FitToWindow());
  EXPECT_EQ(View->Info().ShowRect.Width(), 533);  // 4 : 3 in 667 x 400
  View->ZoomInAction->trigger();
  EXPECT_DOUBLE_EQ(View->Zoom(), 1.0);
  for (int i = 0; i < 10; ++i) View->ZoomInAction->trigger();
  EXPECT_DOUBLE_EQ(View->Zoom(), 4.0);
  EXPECT_FALSE(View->ZoomInAction->isEnabled());
  for (int i = 0; i < 2100; ++i) View->ZoomOutActionExecute();
  EXPECT_DOUBLE_EQ(View->Zoom(), -1000.0);
  EXPECT_FALSE(View->ZoomOutAction->isEnabled());
  View->ZoomNormalAction->trigger();
  EXPECT_TRUE(View->FitToWindow());
  EXPECT_EQ(View->Info().ShowRect, Rect(100, 0, 900, 600));
}

// What the walk from the current object collects: the limit, objects that
// hide what lies below, and inactive objects (the current one always shows).
TEST_F(PreviewWindowViewTest, CollectsTheObjectsBelowTheCurrentOne) {
  std::vector<TFakeVisibleObject*> objects;
  for (int i = 0; i < 20; ++i) objects.push_back(Add(Show->Objects()));
  TSlideShowPreviewWindowProperties* settings = GetPreviewWindowProperties();
  ASSERT_NE(settings, nullptr);
  struct TCase {
    std::int32_t Limit;
    std::size_t Shown;
  };
  for (const TCase& c : std::vector<TCase>{{1, 1}, {10, 10}}) {
    settings->ObjectLimit = c.Limit;
    Select({objects[19]});
    EXPECT_EQ(View->ShownObjects().size(), c.Shown) << c.Limit;
    EXPECT_EQ(View->ShownObjects().back(), objects[19]);
  }
  settings->ObjectLimit = 10;
  objects[19]->LetsLowerShow = false;
  Select({objects[19]});
  EXPECT_EQ(View->ShownObjects(), std::vector<TSlideShowObject*>{objects[19]});
  objects[19]->LetsLowerShow = true;
  objects[18]->LetsLowerShow = false;  // opaque over the whole area
  Select({objects[19]});
  EXPECT_EQ(View->ShownObjects(), (std::vector<TSlideShowObject*>{objects[18], objects[19]}));
  objects[18]->LetsLowerShow = true;
  objects[19]->SetActive(false);
  objects[18]->SetActive(false);
  objects[16]->LetsLowerShow = false;
  Select({objects[19]});
  EXPECT_EQ(View->ShownObjects(), (std::vector<TSlideShowObject*>{objects[16], objects[17], objects[19]}));
}

// A click picks the topmost object under the mouse by its editor's
// rectangle: an unselected one becomes the selection (with the event), a
// selected one moves to the front (without), empty area changes nothing.
TEST_F(PreviewWindowViewTest, ClickPicksByTheEditorsRectangle) {
  TFakeVisibleObject* lower = Add(Show->Objects(), Rect(0, 0, 400, 300));
  TFakeVisibleObject* upper = Add(Show->Objects(), Rect(200, 150, 400, 300));
  TFakeVisibleObject* other = Add(Show->Objects());
  View->LayoutPreviewArea();
  Select({upper});
  ASSERT_EQ(View->ShownObjects().size(), 2u);
  const int left = View->Info().ShowRect.Left;

  Click(QPoint(left + 700, 500));  // nothing there
  EXPECT_EQ(View->GetCurrentObject(), upper);
  EXPECT_EQ(SelectionEvents, 0);

  Click(QPoint(left + 50, 50));  // only the lower one
  EXPECT_EQ(View->GetCurrentObject(), lower);
  EXPECT_EQ(Selection->GetCount(), 1);
  EXPECT_EQ(Selection->Items(0), lower);
  EXPECT_EQ(SelectionEvents, 1);

  Selection->Clear();
  Selection->Add(lower);
  Selection->Add(other);
  Selection->Add(upper);
  Click(QPoint(left + 250, 200));  // both: the upper one wins, already selected
  EXPECT_EQ(Selection->Items(0), upper);
  EXPECT_EQ(Selection->GetCount(), 3);
  EXPECT_EQ(SelectionEvents, 1);
  EXPECT_EQ(View->GetCurrentObject(), upper);

  auto* editor = static_cast<TFakePreviewEditor*>(upper->GetEditor());
  editor->TakesPress = true;
  Click(QPoint(left + 50, 50));
  EXPECT_EQ(View->GetCurrentObject(), upper) << "the editor took the press";
}

// The picture: the show area on the checkerboard, the objects drawn in
// order, the current editor painting last, the raster's centre lines.
TEST_F(PreviewWindowViewTest, RendersObjectsOnTheCheckerboardWithTheRaster) {
  TFakeVisibleObject* obj = Add(Show->Objects(), Rect(0, 0, 10, 10));
  Select({obj});
  View->LayoutPreviewArea();
  View->Raster()->Visible = true;
  View->RenderPreview();
  const TRect show = View->Info().ShowRect;
  TBitmap32* buffer = View->PaintBox->Buffer();
  EXPECT_EQ(buffer->Pixel(show.Left + 10, show.Top + 10), 0xFFFF0000u);
  // Off the raster lines (every 33 1/3 pixels): cells (88, 63) and (89, 63).
  EXPECT_EQ(buffer->Pixel(show.Left + 705, show.Top + 510), 0xFFFFFFFFu);
  EXPECT_EQ(buffer->Pixel(show.Left + 713, show.Top + 510), 0xFFBFBFBFu);
  // The vertical centre line starts with three white, then three black.
  const int centre = show.Left + 400;
  EXPECT_EQ(buffer->Pixel(centre, show.Top + 3), 0xFF000000u);
  EXPECT_EQ(buffer->Pixel(centre, show.Top + 6), 0xFFFFFFFFu);
  EXPECT_EQ(static_cast<TFakePreviewEditor*>(obj->GetEditor())->Paints, 1);
}

namespace {

// A current object that draws nothing and lets everything below it show.
class TInvisibleTopObject : public TFakeVisibleObject {
  BV_CLASS(TInvisibleTopObject, TFakeVisibleObject)
public:
  TInvisibleTopObject() = default;
  std::int32_t DrawTo(TBitmap32*, bool, bool) override { return 0; }
};

}  // namespace

// A text object below the current one stays in the picture when the view
// lays out anew (its size changed), when the text changes elsewhere and when
// the shown previews are released: each drops the text's characters, and
// the next drawing prepares them again.
TEST_F(PreviewWindowViewTest, ATextStaysInThePictureAfterItsCharactersWereDropped) {
  auto* text = NewObject<TTextSlideShowObject>();
  Show->Objects()->Add(text);
  text->SetText("Vorschau");
  auto* top = NewObject<TInvisibleTopObject>();
  Show->Objects()->Add(top);
  // Shown, so that a resize reaches the view.
  View->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(View));
  View->LayoutPreviewArea();
  Select({top});
  ASSERT_EQ(View->ShownObjects(), (std::vector<TSlideShowObject*>{text, top}));
  // The pixels of the show area that are not the checkerboard.
  const auto textPixels = [this] {
    TBitmap32* show = View->Info().ShowBitmap;
    int count = 0;
    for (int y = 0; y < show->Height(); ++y)
      for (int x = 0; x < show->Width(); ++x)
        if (const TColor32 c = show->Pixel(x, y); c != 0xFFBFBFBFu && c != 0xFFFFFFFFu) ++count;
    return count;
  };
  View->RenderPreview();
  ASSERT_GT(textPixels(), 100);
  const struct {
    const char* Name;
    std::function<void()> Drop;
  } cases[] = {
      {"a new layout of the resized view",
       [this] {
         const int relayouts = View->RenderCount();
         View->resize(View->width() - 200, View->height() - 100);
         QCoreApplication::sendPostedEvents(View, MessageEventType(PreviewRelayoutMessage));
         ASSERT_GT(View->RenderCount(), relayouts) << "no new layout";
       }},
      {"the text changed elsewhere",
       [this, text] {
         Show->ClearChanges();
         text->SetText("Vorschau 2");
         View->ChangesApplied();
       }},
      {"the shown previews released", [this] { View->RefreshView(); }},
  };
  for (const auto& c : cases) {
    c.Drop();
    View->RenderPreview();
    EXPECT_GT(textPixels(), 100) << c.Name;
    EXPECT_TRUE(text->IsOutputReady()) << c.Name;
  }
  Selection->Clear();
  View->SelectionChanged(nullptr);
}

// A picture's movement path edited with the mouse: the editor registered
// under the name the picture asks for draws the marks; dragging one moves
// its key by the dragged distance in path units, notifies once per move and
// is one undo step; the right button pressed during a drag puts it back.
struct TEditorCodeRecorder {
  void Heard(IInterface*, std::intptr_t code, std::intptr_t) {
    Codes.push_back(reinterpret_cast<const TPreviewEditorNotification*>(code)->Code);
  }
  std::vector<std::uint16_t> Codes;
};

TEST_F(PreviewWindowViewTest, DraggingAMarkOfAPicturesPathMovesItsKey) {
  auto* picture = NewObject<TExtPicSlideShowObject>();
  Show->Objects()->Add(picture);
  TTimeToRectValue* path = picture->GetPosition();
  path->ClearKeys();
  for (int i = 0; i < 3; ++i) {
    auto* key = NewObject<TTimeRectValue>();
    key->Time = i * 2000;
    key->X = (i + 1) * 250000;
    key->Y = 500000;
    key->Width = key->Height = 200000;
    path->AddKey(key);
  }
  View->LayoutPreviewArea();
  Select({picture});
  View->RenderPreview();
  auto* editor = dynamic_cast<TBaseExtBitmapPreviewEditor*>(picture->GetEditor());
  ASSERT_NE(editor, nullptr);
  TEditorCodeRecorder recorder;
  editor->GetChangeNotifier()->Subscribe(TChangeHandler::Of<&TEditorCodeRecorder::Heard>(&recorder), 0);
  const TRect show = View->Info().ShowRect;
  const auto keyX = [&](int i) { return static_cast<TTimeRectValue*>(path->GetKey(i))->X; };
  const QPoint mark(show.Left + show.Width() / 2, show.Top + show.Height() / 2);
  const auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons) {
    QMouseEvent event(type, QPointF(at), View->PaintBox->mapToGlobal(QPointF(at)), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(View->PaintBox, &event);
  };

  Click(mark);
  EXPECT_EQ(editor->GetCurrent(), 1);
  EXPECT_EQ(View->GetCurrentObject(), picture);
  const int steps = Show->UndoList()->GetStepCount();
  recorder.Codes.clear();
  send(QEvent::MouseButtonPress, mark, Qt::LeftButton, Qt::LeftButton);
  send(QEvent::MouseMove, mark + QPoint(20, 0), Qt::NoButton, Qt::LeftButton);
  send(QEvent::MouseMove, mark + QPoint(40, 0), Qt::NoButton, Qt::LeftButton);
  EXPECT_EQ(View->PaintBox->cursor().shape(), Qt::SizeAllCursor);
  send(QEvent::MouseButtonRelease, mark + QPoint(40, 0), Qt::LeftButton, Qt::NoButton);
  const std::int32_t moved = 500000 + static_cast<std::int32_t>(std::lround(40.0 / show.Width() * PathReferenceSize));
  EXPECT_EQ(keyX(1), moved);
  EXPECT_EQ(recorder.Codes, (std::vector<std::uint16_t>{pencPositionChanged, pencPositionChanged}));
  EXPECT_EQ(Show->UndoList()->GetStepCount(), steps + 1);

  // The right button during the next drag.
  const QPoint movedMark = mark + QPoint(40, 0);
  send(QEvent::MouseButtonPress, movedMark, Qt::LeftButton, Qt::LeftButton);
  send(QEvent::MouseMove, movedMark + QPoint(30, 10), Qt::NoButton, Qt::LeftButton);
  EXPECT_NE(keyX(1), moved);
  send(QEvent::MouseButtonPress, movedMark + QPoint(30, 10), Qt::RightButton, Qt::LeftButton | Qt::RightButton);
  send(QEvent::MouseMove, movedMark + QPoint(35, 10), Qt::NoButton, Qt::LeftButton | Qt::RightButton);
  EXPECT_EQ(keyX(1), moved);
  EXPECT_FALSE(editor->IsDragging());
  send(QEvent::MouseButtonRelease, movedMark + QPoint(35, 10), Qt::RightButton, Qt::LeftButton);
  send(QEvent::MouseButtonRelease, movedMark + QPoint(35, 10), Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(keyX(1), moved);

  editor->GetChangeNotifier()->Unsubscribe(TChangeHandler::Of<&TEditorCodeRecorder::Heard>(&recorder));
  Selection->Clear();
  View->SelectionChanged(nullptr);
  Show->Objects()->Remove(picture);
}

// Frames dragged by their grips on the preview (an 800 x 600 show area):
// one drag per case from a fresh key, checked in the stored key.
TEST_F(PreviewWindowViewTest, DraggingFrameGripsResizesFlipsAndSnaps) {
  struct TKey {
    std::int32_t X, Y, Width, Height;
    float Angle;
  };
  const struct {
    const char* Name;
    std::vector<TKey> Keys;
    QPoint Press;
    QPoint Release;
    Qt::KeyboardModifiers Modifiers;
    TKey Expected;  // the last key
  } cases[] = {
      {"top-left grip by (+10, +5) keeps the bottom-right corner", {{500000, 500000, 250000, 250000, 0}},
       {300, 225}, {310, 230}, Qt::NoModifier, {506250, 504167, 237500, 241667, 0}},
      {"right grip past the left edge flips, the left edge stays", {{500000, 500000, 250000, 250000, 0}},
       {500, 300}, {250, 300}, Qt::NoModifier, {343750, 500000, 62500, 250000, 0}},
      {"Alt grows about the centre by twice the movement", {{500000, 500000, 250000, 250000, 0}}, {500, 300},
       {520, 300}, Qt::AltModifier, {500000, 500000, 300000, 250000, 0}},
      {"Shift keeps the aspect of the press, covering the size", {{500000, 500000, 250000, 250000, 0}},
       {500, 300}, {540, 300}, Qt::ShiftModifier, {525000, 500000, 300000, 300000, 0}},
      {"a turned frame's grip works in the frame's axes", {{500000, 500000, 250000, 250000, 180}}, {300, 300},
       {280, 300}, Qt::NoModifier, {487500, 500000, 275000, 250000, 180}},
      {"a mark moved near another mark's x snaps onto it",
       {{250000, 250000, 100000, 100000, 0}, {500000, 700000, 100000, 100000, 0}}, {400, 420}, {203, 420},
       Qt::NoModifier, {250000, 700000, 100000, 100000, 0}},
      {"Ctrl moves it without snapping",
       {{250000, 250000, 100000, 100000, 0}, {500000, 700000, 100000, 100000, 0}}, {400, 420}, {203, 420},
       Qt::ControlModifier, {253750, 700000, 100000, 100000, 0}},
  };
  auto* picture = NewObject<TExtPicSlideShowObject>();
  Show->Objects()->Add(picture);
  TTimeToRectValue* path = picture->GetPosition();
  View->Raster()->Visible = false;
  View->LayoutPreviewArea();
  Select({picture});
  const TRect show = View->Info().ShowRect;
  ASSERT_EQ(show.Width(), 800);
  ASSERT_EQ(show.Height(), 600);
  const auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons,
                        Qt::KeyboardModifiers modifiers) {
    at += QPoint(show.Left, show.Top);
    QMouseEvent event(type, QPointF(at), View->PaintBox->mapToGlobal(QPointF(at)), button, buttons, modifiers);
    QCoreApplication::sendEvent(View->PaintBox, &event);
  };
  for (const auto& c : cases) {
    path->ClearKeys();
    for (std::size_t i = 0; i < c.Keys.size(); ++i) {
      auto* key = NewObject<TTimeRectValue>();
      key->Time = static_cast<std::int32_t>(i) * 2000;
      key->X = c.Keys[i].X;
      key->Y = c.Keys[i].Y;
      key->Width = c.Keys[i].Width;
      key->Height = c.Keys[i].Height;
      key->Angle = c.Keys[i].Angle;
      path->AddKey(key);
    }
    IPtr<IItemPreviewEditor> editor = Query<IItemPreviewEditor>(picture->GetEditor());
    ASSERT_TRUE(editor);
    editor->ResetSelection();
    View->RenderPreview();
    send(QEvent::MouseButtonPress, c.Press, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    send(QEvent::MouseMove, c.Release, Qt::NoButton, Qt::LeftButton, c.Modifiers);
    send(QEvent::MouseButtonRelease, c.Release, Qt::LeftButton, Qt::NoButton, c.Modifiers);
    const auto* key = static_cast<const TTimeRectValue*>(path->GetKey(path->GetCount() - 1));
    EXPECT_EQ(key->X, c.Expected.X) << c.Name;
    EXPECT_EQ(key->Y, c.Expected.Y) << c.Name;
    EXPECT_EQ(key->Width, c.Expected.Width) << c.Name;
    EXPECT_EQ(key->Height, c.Expected.Height) << c.Name;
    EXPECT_EQ(key->Angle, c.Expected.Angle) << c.Name;
  }
  Selection->Clear();
  View->SelectionChanged(nullptr);
  Show->Objects()->Remove(picture);
}

// Five relayout requests in a burst are served by one message; a redraw
// follows 500 ms after the last request on the program's clock.
TEST_F(PreviewWindowViewTest, BurstsAreServedOnceAndRedrawsWait) {
  for (int i = 0; i < 5; ++i) View->RequestRelayout();
  const int before = View->RenderCount();
  QCoreApplication::sendPostedEvents(View, MessageEventType(PreviewRelayoutMessage));
  EXPECT_EQ(View->RenderCount(), before + 1);

  SetTestClock(5000);
  View->RestartUpdateTimer(false);
  const int waiting = View->RenderCount();
  AdvanceTestClock(500);
  View->UpdateTimerTimer();
  EXPECT_EQ(View->RenderCount(), waiting);
  AdvanceTestClock(1);
  View->UpdateTimerTimer();
  EXPECT_EQ(View->RenderCount(), waiting + 1);
  EXPECT_FALSE(View->UpdateTimer->isActive());
  ClearTestClock();
}

// Camera pan asked for an object whose editor cannot pan: the message, the
// movement button pressed, and the mode kept for the next object.
TEST_F(PreviewWindowViewTest, PanOnAnObjectThatCannotPanExplains) {
  TFakeVisibleObject* obj = Add(Show->Objects(), Rect(0, 0, 10, 10));
  Select({obj});
  EXPECT_FALSE(View->PanningEditorAction->isEnabled());
  View->SetEditorMode(1, true);
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0].rfind("Das ausgewählte Objekt \"", 0), 0u);
  EXPECT_NE(Boxes[0].find("\" unterstützt keinen Kameraschwenk.\n\nHinweis: Folgende Objekte aus der Toolbox "
                          "unterstützen den Kameraschwenk: "),
            std::string::npos);
  EXPECT_EQ(View->EditorMode(), 1);
  EXPECT_TRUE(View->MovingEditorAction->isChecked());
  EXPECT_FALSE(View->PanningEditorAction->isChecked());
}

// A deleted current object: the records carry it after it is gone; the
// view lets go of it by serial and shows nothing.
TEST_F(PreviewWindowViewTest, DeletedCurrentObjectIsDroppedBySerial) {
  TFakeVisibleObject* below = Add(Show->Objects());
  TFakeVisibleObject* obj = Add(Show->Objects());
  Select({obj});
  ASSERT_EQ(View->ShownObjects().size(), 2u);
  Show->ClearChanges();
  Selection->Clear();
  const TPath path = obj->GetPath();
  Show->AddChange(nullptr, obj, &path, ccStructure, ckRemoved);
  Show->Objects()->Remove(obj);
  View->ChangesApplied();
  EXPECT_EQ(View->GetCurrentObject(), nullptr);
  EXPECT_TRUE(View->ShownObjects().empty());
  Select({below});
  EXPECT_EQ(View->ShownObjects(), std::vector<TSlideShowObject*>{below});
}

// A picture's file is read in the background: the drawing returns at once,
// says "Das Bild wird geladen..." when the reading takes a while, and the
// picture shows once it is there. A file changed while its reading runs is
// read anew: the old reading is dropped, its helper killed, so that the
// new one does not wait behind it.
TEST_F(PreviewWindowViewTest, PicturesAreReadInTheBackgroundAndAChangeDropsTheReading) {
  TTempFolder folder;
  THeldMetafileHelper helper(folder.Path());
  if (!helper.IsValid()) GTEST_SKIP() << "BRISVUE_METAFILE_HELPER names no brisvue-metafile (CTest sets it)";
  {
    metafile_writer::TWmfWriter wmf(160, 120);
    wmf.Pen(metafile_writer::ColorRef(240, 120, 0)).Brush(metafile_writer::ColorRef(240, 120, 0));
    std::ofstream(folder / "orange.wmf", std::ios::binary) << wmf.Rectangle(0, 0, 160, 120).DeleteObjects().Bytes();
    QImage blue(100, 100, QImage::Format_RGB32);
    blue.fill(QColor(0, 0, 255));
    ASSERT_TRUE(blue.save(QString::fromStdString(folder / "blue.png")));
  }
  auto* picture = NewObject<TPicSlideShowObject>();
  picture->SetFileName(folder / "orange.wmf");
  Show->Objects()->Add(picture);
  View->LayoutPreviewArea();
  Select({picture});
  helper.Hold();
  View->RenderPreview();
  EXPECT_TRUE(View->IsReading(picture));
  EXPECT_FALSE(picture->IsOutputReady());
  // "Das Bild wird geladen..." only once the reading took a while.
  const auto darkPixels = [&] {
    const TRect area = View->Info().ShowRect;
    int count = 0;
    for (std::int32_t y = area.Top; y < area.Bottom; ++y)
      for (std::int32_t x = area.Left; x < area.Right; ++x)
        count += qGray(View->PaintBox->Buffer()->Pixel(x, y)) < 0x40 ? 1 : 0;
    return count;
  };
  const int withoutText = darkPixels();
  EXPECT_TRUE(View->LoadingTextTimer->isActive());
  View->LoadingTextTimerTimer();
  QCoreApplication::sendPostedEvents(View);
  EXPECT_GT(darkPixels(), withoutText + 50) << "no loading text";
  // The old file's helper has started and is held before the file changes:
  // a reading not yet begun has nothing to drop.
  ASSERT_TRUE(WaitDrainingFor([&] { return helper.Waiting() == 1; }, std::chrono::seconds(60)));

  picture->SetFileName(folder / "blue.png");
  Show->ClearChanges();
  const TPath path = picture->GetPath();
  Show->AddChange(nullptr, picture, &path, 8, ckChanged);
  View->ChangesApplied();
  EXPECT_FALSE(View->IsReading(picture));
  View->RenderPreview();
  EXPECT_TRUE(View->IsReading(picture));
  EXPECT_EQ(helper.Waiting() + helper.Killed(), 1) << "the old file's reading ended early";

  // Picture loads take turns: the new reading follows the old one, whose
  // held helper is never let go.
  EXPECT_TRUE(WaitDrainingFor([&] { return helper.Killed() == 1; }, std::chrono::seconds(60)))
      << "the old file's helper ran on";
  WaitForPreviewLoads(std::chrono::seconds(60));
  EXPECT_FALSE(View->IsReading(picture));
  ASSERT_NE(picture->GetBitmap(), nullptr);
  EXPECT_EQ(picture->GetBitmap()->Pixel(50, 50), 0xFF0000FFu);
  Selection->Clear();
  View->SelectionChanged(nullptr);
  Show->Objects()->Remove(picture);
}

// The drawing never waits for another picture's load: while a metafile's
// load elsewhere (a thumbnail's, another view's) holds the picture loads'
// turn, a picture whose file is missing shows its mark at once.
TEST_F(PreviewWindowViewTest, AMissingPictureDoesNotWaitForAnotherPicturesLoad) {
  TTempFolder folder;
  THeldMetafileHelper helper(folder.Path());
  if (!helper.IsValid()) GTEST_SKIP() << "BRISVUE_METAFILE_HELPER names no brisvue-metafile (CTest sets it)";
  metafile_writer::TWmfWriter wmf(160, 120);
  wmf.Pen(metafile_writer::ColorRef(240, 120, 0)).Brush(metafile_writer::ColorRef(240, 120, 0));
  std::ofstream(folder / "orange.wmf", std::ios::binary) << wmf.Rectangle(0, 0, 160, 120).DeleteObjects().Bytes();
  helper.Hold();
  TPictureReading elsewhere;
  elsewhere.File = folder / "orange.wmf";
  std::thread loading([&] { elsewhere.Read(); });
  ASSERT_TRUE(WaitDrainingFor([&] { return helper.Waiting() == 1; }, std::chrono::seconds(60)));
  auto* missing = NewObject<TPicSlideShowObject>();
  missing->SetFileName(folder / "fehlt.png");
  Show->Objects()->Add(missing);
  View->LayoutPreviewArea();
  Select({missing});
  View->RenderPreview();
  EXPECT_EQ(helper.Waiting(), 1) << "the drawing waited for the other load";
  EXPECT_TRUE(missing->IsOutputReady());
  helper.Release();
  loading.join();
  EXPECT_TRUE(elsewhere.Loaded);
  Selection->Clear();
  View->SelectionChanged(nullptr);
  Show->Objects()->Remove(missing);
}

// A metafile shown at another size than it was read at is drawn again at
// that size in the background; a drawing that fails there is not started
// again by every render after it, until the size changes.
TEST_F(PreviewWindowViewTest, AFailedRedrawingIsNotStartedAgainByEveryRender) {
  const std::string realHelper = MetafileHelperPath();
  if (realHelper.empty()) GTEST_SKIP() << "BRISVUE_METAFILE_HELPER names no brisvue-metafile (CTest sets it)";
  TTempFolder folder;
  {
    metafile_writer::TWmfWriter wmf(160, 120);
    wmf.Pen(metafile_writer::ColorRef(240, 120, 0)).Brush(metafile_writer::ColorRef(240, 120, 0));
    std::ofstream(folder / "orange.wmf", std::ios::binary) << wmf.Rectangle(0, 0, 160, 120).DeleteObjects().Bytes();
  }
  auto* picture = NewObject<TPicSlideShowObject>();
  picture->SetFileName(folder / "orange.wmf");
  Show->Objects()->Add(picture);
  View->LayoutPreviewArea();
  Select({picture});
  View->RenderPreview();
  WaitForPreviewLoads(std::chrono::seconds(60));
  ASSERT_NE(picture->GetBitmap(), nullptr);
  ASSERT_EQ(picture->GetBitmap()->Width(), 160);

  // From now on every drawing fails, and each start of the helper is counted.
  const std::filesystem::path failing = folder / "brisvue-metafile";
  std::ofstream(failing) << "#!/bin/sh\necho run >> '" << (folder / "runs") << "'\nexit 1\n";
  std::filesystem::permissions(failing, std::filesystem::perms::owner_all);
  NameMetafileHelper(failing.string());
  const auto runs = [&] {
    std::ifstream in(folder / "runs");
    return static_cast<int>(std::count(std::istreambuf_iterator<char>(in), {}, '\n'));
  };
  for (int render = 0; render < 3; ++render) {
    View->RenderPreview();
    WaitForPreviewLoads(std::chrono::seconds(60));
  }
  NameMetafileHelper(realHelper);
  EXPECT_EQ(runs(), 1);
  EXPECT_EQ(picture->GetBitmap()->Width(), 160) << "the failed drawing changed the picture";
  Selection->Clear();
  View->SelectionChanged(nullptr);
  Show->Objects()->Remove(picture);
}

// The copied path is the program's temporary clipboard's: without it
// nothing can be pasted; with one, pasting is offered and clearing empties
// it; pasting brackets the edit in one change.
TEST_F(PreviewWindowViewTest, CopiedPathLivesInTheTemporaryClipboard) {
  EXPECT_FALSE(View->CanPasteMovementPath(nullptr));
  IPtr<TTemporaryClipboard> clipboard = MakeRef<TTemporaryClipboard>();
  GetInterfaceFactory()->RegisterSingleton(IIDOf<ITemporaryClipboard>(),
                                           static_cast<ITemporaryClipboard*>(clipboard.get()), HInstance());
  EXPECT_FALSE(View->CanPasteMovementPath(nullptr));
  auto* path = NewObject<TMovementPath>();
  path->Curve->AddKey(NewObject<TTimeRectValue>());
  clipboard->SetObject("TemporaryCopiedMovementPath", path, true);
  EXPECT_TRUE(View->CanPasteMovementPath(nullptr));
  EXPECT_EQ(TPreviewWindowView::CopiedMovementPath(), path);
  Select({Add(Show->Objects())});
  View->PasteMovementPath(nullptr);
  EXPECT_EQ(View->GetChangeNesting(), 0);
  View->ClearCopiedMovementPath();
  EXPECT_EQ(path->Curve->GetCount(), 0);
  GetInterfaceFactory()->UnregisterInterface(IIDOf<ITemporaryClipboard>());
}

// A picture's editor copies its path through the view's handlers, and
// the other picture's editor pastes it: the same keys, its own copy.
TEST_F(PreviewWindowViewTest, PicturesEditorsCopyAndPasteTheirPaths) {
  IPtr<TTemporaryClipboard> clipboard = MakeRef<TTemporaryClipboard>();
  GetInterfaceFactory()->RegisterSingleton(IIDOf<ITemporaryClipboard>(),
                                           static_cast<ITemporaryClipboard*>(clipboard.get()), HInstance());
  auto* from = NewObject<TExtPicSlideShowObject>();
  auto* to = NewObject<TExtPicSlideShowObject>();
  Show->Objects()->Add(from);
  Show->Objects()->Add(to);
  from->GetPosition()->ClearKeys();
  for (int i = 0; i < 3; ++i) {
    auto* key = NewObject<TTimeRectValue>();
    key->Time = i * 1500;
    key->X = 200000 + i * 250000;
    key->Y = 400000;
    key->Width = key->Height = 300000;
    from->GetPosition()->AddKey(key);
  }
  // The view may let an editor go and make it anew: no reference is kept.
  const auto moveable = [](TSlideShowObject* obj) {
    return Query<IMoveablePreviewEditor>(static_cast<TPreviewEditorSlideShowObject*>(obj)->GetEditor());
  };
  Select({from});
  ASSERT_TRUE(moveable(from));
  EXPECT_FALSE(moveable(from)->CanPastePath());
  EXPECT_TRUE(moveable(from)->CanAddPoints());
  moveable(from)->CopyPath();
  EXPECT_TRUE(moveable(from)->CanPastePath());

  Select({to});
  ASSERT_TRUE(moveable(to));
  moveable(to)->PastePath();
  EXPECT_EQ(View->GetChangeNesting(), 0);
  TTimeToRectValue* pasted = to->GetPosition();
  ASSERT_EQ(pasted->GetCount(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(pasted->GetKey(i)->Time, i * 1500);
    EXPECT_EQ(static_cast<TTimeRectValue*>(pasted->GetKey(i))->X, 200000 + i * 250000);
    EXPECT_NE(pasted->GetKey(i), from->GetPosition()->GetKey(i));
  }
  EXPECT_GE(to->GetDuration(), 3000);
  Selection->Clear();
  View->SelectionChanged(nullptr);
  GetInterfaceFactory()->UnregisterInterface(IIDOf<ITemporaryClipboard>());
}

namespace {

QImage PreviewIconImage(const QIcon& icon, QIcon::Mode mode) {
  return icon.pixmap(QSize(16, 16), 1.0, mode).toImage().convertToFormat(QImage::Format_ARGB32);
}

QImage PreviewListImage(TCustomImageList* list, int index) {
  std::unique_ptr<TBitmap> bitmap(NewObject<TBitmap>());
  if (!list->GetBitmap(index, bitmap.get())) return {};
  QImage image(bitmap->GetWidth(), bitmap->GetHeight(), QImage::Format_ARGB32);
  for (int y = 0; y < image.height(); ++y)
    std::memcpy(image.scanLine(y), bitmap->ScanLine(y), static_cast<std::size_t>(image.width()) * 4);
  // As an icon keeps it: through a pixmap, premultiplied.
  return QPixmap::fromImage(image).toImage().convertToFormat(QImage::Format_ARGB32);
}

}  // namespace

// The tool bar's pictures come from the program's strip, twelve of them; a
// disabled button shows the disabled list's image, drawn over the button
// face; each label stands left of its control, one gap apart.
TEST_F(PreviewWindowViewTest, ToolBarHasItsPicturesAndColumns) {
  // Without the program's resources the buttons have no pictures.
  EXPECT_EQ(View->ImageList()->Count(), 0);
  EXPECT_TRUE(View->ZoomInAction->icon().isNull());
  InitializeHostServices();
  struct TEndHostServices {
    ~TEndHostServices() { FinalizeHostServices(); }
  } endHostServices;
  TPreviewWindowView view(nullptr);
  ASSERT_EQ(view.ImageList()->Count(), 12);
  ASSERT_EQ(view.DisabledImageList()->Count(), 12);
  const struct {
    QAction* action;
    int index;
  } cases[] = {{view.ZoomInAction, TPreviewWindowView::iiZoomIn},
               {view.PanningEditorAction, TPreviewWindowView::iiPanning},
               {view.SaveMovementPathAction, TPreviewWindowView::iiSavePath}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.action->objectName().toStdString());
    const QImage normal = PreviewIconImage(c.action->icon(), QIcon::Normal);
    const QImage disabled = PreviewIconImage(c.action->icon(), QIcon::Disabled);
    EXPECT_EQ(normal, PreviewListImage(view.ImageList(), c.index));
    EXPECT_EQ(disabled, PreviewListImage(view.DisabledImageList(), c.index));
    EXPECT_NE(normal, disabled);
    // The disabled image is opaque: the button face shows through nowhere.
    EXPECT_EQ(qAlpha(disabled.pixel(0, 0)), 255);
  }
  EXPECT_FALSE(view.PopUpMenuToolButton->icon().isNull());

  const std::vector<std::pair<QWidget*, QWidget*>> pairs{{view.PositionLabel, view.PositionTimeEdit},
                                                         {view.MovementPathLabel, view.MovementPathComboBox}};
  for (const auto& [label, control] : pairs) {
    SCOPED_TRACE(label->objectName().toStdString());
    EXPECT_EQ(label->x(), 0);
    EXPECT_GE(label->width(), label->sizeHint().width());
    EXPECT_EQ(control->x(), label->width() + kDefaultColumnGap);
    EXPECT_EQ(control->parentWidget()->width(), control->x() + control->width());
  }
}

// The time field shows a mark's time and its widest value whole.
TEST_F(PreviewWindowViewTest, TheTimeFieldShowsItsTextWhole) {
  // Without the program's pictures the buttons show their captions: room for them.
  View->resize(View->ToolBar->sizeHint().width() + 50, View->height());
  View->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(View));
  ASSERT_TRUE(View->PositionTimeEdit->isVisible());
  auto* text = View->PositionTimeEdit->findChild<QLineEdit*>();
  ASSERT_NE(text, nullptr);
  for (const long double seconds : {12.5L, 99999.0L}) {
    View->PositionTimeEdit->SetValue(seconds);
    QCoreApplication::processEvents();
    EXPECT_GE(text->width(), text->fontMetrics().horizontalAdvance(text->text()) + 4)
        << text->text().toStdString() << " in " << text->width() << " pixels";
  }
}

// The mode panel shows the mode's picture from the program's image cache on
// its grey, and only the text without the cache.
TEST_F(PreviewWindowViewTest, ModePanelShowsThePictureOfTheMode) {
  const auto modePicture = [](TPreviewWindowView& view, bool panning) {
    view.ShowEditorMode(panning);
    EXPECT_TRUE(view.EditorModePanel->isVisibleTo(&view));
    TBitmap32* box = view.EditorModePaintBox->Buffer();
    EXPECT_EQ(box->Width(), 25);
    std::vector<TColor32> pixels;
    for (int y = 0; y < box->Height(); ++y)
      for (int x = 0; x < box->Width(); ++x) pixels.push_back(box->Pixel(x, y));
    return pixels;
  };
  const std::vector<TColor32> grey(25 * 25, 0xFF808080);
  EXPECT_EQ(modePicture(*View, true), grey);
  EXPECT_NE(View->EditorModePanel->text().indexOf("Kameraschwenk festlegen"), -1);

  InitializeHostServices();
  {
    TPreviewWindowView view(nullptr);
    const std::vector<TColor32> panning = modePicture(view, true);
    const std::vector<TColor32> moving = modePicture(view, false);
    EXPECT_NE(panning, grey);
    EXPECT_NE(moving, grey);
    EXPECT_NE(panning, moving);
    EXPECT_NE(view.EditorModePanel->text().indexOf("Bewegungspfad festlegen"), -1);
    EXPECT_EQ(std::count_if(moving.begin(), moving.end(), [](TColor32 c) { return (c >> 24) != 0xFF; }), 0);
  }
  FinalizeHostServices();
}

// --- movement-path presets ---

namespace {

// The test editor that also edits the camera pan: panning switches it to
// the picture's pan path.
class TTestMovePanPreviewEditor : public TTestItemPreviewEditor, public IMovePanEditor {
  BV_CLASS(TTestMovePanPreviewEditor, TTestItemPreviewEditor)
  BV_INTERFACES(TTestItemPreviewEditor, IMovePanEditor)
public:
  TTestMovePanPreviewEditor() = default;
  bool GetPanning() override { return Panning; }
  void SetPanning(bool Value) override {
    Panning = Value;
    if (const IPtr<IPanZoomPath> pan = Query<IPanZoomPath>(Object))
      SetPath(Value ? pan->GetPanZoomPath() : Query<IMovementPath>(Object)->GetMovementPath());
  }
  bool QueryPanOption() override { return false; }
  bool Panning = false;
};

// A picture whose editor moves and pans.
class TMovePanPicture : public TExtPicSlideShowObject {
  BV_CLASS(TMovePanPicture, TExtPicSlideShowObject)
public:
  TMovePanPicture() = default;

protected:
  TOwnedObject<TPreviewEditorBase> CreateEditor() override {
    return TOwnedObject<TPreviewEditorBase>(NewObject<TTestMovePanPreviewEditor>());
  }
};

void FillPresetPath(TTimeToRectValue* path, std::vector<std::int32_t> xs) {
  path->ClearKeys();
  for (std::size_t i = 0; i < xs.size(); ++i) {
    auto* key = NewObject<TTimeRectValue>();
    key->Time = static_cast<std::int32_t>(i) * 1000;
    key->X = xs[i];
    key->Y = 400000;
    key->Width = key->Height = 200000;
    path->AddKey(key);
  }
}

std::vector<std::int32_t> PresetXs(TTimeToRectValue* path) {
  std::vector<std::int32_t> xs;
  for (int i = 0; i < path->GetCount(); ++i) xs.push_back(static_cast<TTimeRectValue*>(path->GetKey(i))->X);
  return xs;
}

std::string WritePreset(const std::string& file, std::vector<std::int32_t> moving, std::vector<std::int32_t> panning) {
  std::filesystem::create_directories(std::filesystem::path(file).parent_path());
  TOwnedObject<TCombinedMovementPath> preset(NewObject<TCombinedMovementPath>());
  FillPresetPath(preset->MovementPath->Curve.get(), moving);
  FillPresetPath(preset->PanZoomPath->Curve.get(), panning);
  EXPECT_TRUE(preset->SaveToFile(file)) << file;
  return file;
}

class PreviewPresetTest : public PreviewWindowViewTest {
protected:
  void SetUp() override {
    PreviewWindowViewTest::SetUp();
    KeptProgramPresets = std::exchange(ProgramPresetsFolder, Folder / "program/");
    KeptUserPresets = std::exchange(AppDataPresetsFolder, Folder / "user/");
    Picture = NewObject<TMovePanPicture>();
    Show->Objects()->Add(Picture);
    FillPresetPath(Picture->GetPosition(), {111000, 222000});
    View->LayoutPreviewArea();
    Select({Picture});
  }
  void TearDown() override {
    Selection->Clear();
    View->SelectionChanged(nullptr);
    ProgramPresetsFolder = KeptProgramPresets;
    AppDataPresetsFolder = KeptUserPresets;
    PreviewWindowViewTest::TearDown();
  }
  std::vector<std::string> ComboTexts() {
    std::vector<std::string> texts;
    for (int i = 0; i < View->MovementPathComboBox->count(); ++i)
      texts.push_back(View->MovementPathComboBox->itemText(i).toStdString());
    return texts;
  }
  void Choose(int index) {
    View->MovementPathComboBox->setCurrentIndex(index);
    View->MovementPathComboBoxChange();
    EXPECT_EQ(View->GetChangeNesting(), 0);
  }

  TTempFolder Folder;
  std::string KeptProgramPresets;
  std::string KeptUserPresets;
  TMovePanPicture* Picture = nullptr;
};

}  // namespace

// The combo lists the program's presets before the user's, each folder
// sorted by path ignoring case; a chosen preset gives the selected picture
// its movement and its camera pan; a damaged file changes nothing; "Keine
// Bewegung" resets both paths and "Eigene Bewegung" does nothing.
TEST_F(PreviewPresetTest, TheComboAppliesPresets) {
  WritePreset(Folder / "program/Movement/sub/zickzack.amp", {300000}, {400000});
  const std::string programCircle = WritePreset(Folder / "program/Movement/Kreis.amp", {100000, 900000}, {500000});
  WritePreset(Folder / "user/Movement/Kreis.amp", {1000}, {2000});
  Folder.Write("user/Movement/Kaputt.amp", "no preset at all");
  Folder.Write("user/Movement/Notiz.txt");
  View->FillPresetCombo();
  ASSERT_EQ(ComboTexts(), (std::vector<std::string>{"Keine Bewegung", "Eigene Bewegung", "Kreis", "zickzack",
                                                    "Kaputt", "Kreis"}));
  EXPECT_EQ(View->PresetFileOf(2), programCircle);
  EXPECT_EQ(View->PresetFileOf(1), "");

  auto* editor = static_cast<TTestMovePanPreviewEditor*>(Picture->GetEditor());
  ASSERT_NE(editor, nullptr);
  Choose(2);
  EXPECT_EQ(PresetXs(Picture->GetPosition()), (std::vector<std::int32_t>{100000, 900000}));
  EXPECT_EQ(PresetXs(Picture->GetPanZoomPath()), (std::vector<std::int32_t>{500000}));
  EXPECT_FALSE(editor->GetPanning());

  Choose(4);
  EXPECT_EQ(PresetXs(Picture->GetPosition()), (std::vector<std::int32_t>{100000, 900000}));
  EXPECT_EQ(PresetXs(Picture->GetPanZoomPath()), (std::vector<std::int32_t>{500000}));

  Choose(1);
  EXPECT_EQ(PresetXs(Picture->GetPosition()), (std::vector<std::int32_t>{100000, 900000}));

  Choose(0);
  ASSERT_EQ(Picture->GetPosition()->GetCount(), 1);
  ASSERT_EQ(Picture->GetPanZoomPath()->GetCount(), 1);
  TRect whole;
  GetTimeRectBounds(static_cast<TTimeRectValue*>(Picture->GetPosition()->GetKey(0)), false, Picture->GetPosition(),
                    whole);
  EXPECT_EQ(whole, Rect(0, 0, PathReferenceSize, PathReferenceSize));
}

// A preset holds the movement and the camera pan; an object without a
// movement path writes none, and a file that cannot be written answers
// false and leaves nothing. A part without keys (a preset saved from an
// object without camera pan has an empty pan part) leaves the picture's
// path as it was, keys and all.
TEST_F(PreviewPresetTest, WritingPresetFiles) {
  FillPresetPath(Picture->GetPanZoomPath(), {333000});
  const std::string both = Folder / "both.amp";
  ASSERT_TRUE(View->WritePresetFile(both));
  TOwnedObject<TCombinedMovementPath> read(NewObject<TCombinedMovementPath>());
  ASSERT_TRUE(read->LoadFromFile(both));
  EXPECT_EQ(PresetXs(read->MovementPath->Curve.get()), (std::vector<std::int32_t>{111000, 222000}));
  EXPECT_EQ(PresetXs(read->PanZoomPath->Curve.get()), (std::vector<std::int32_t>{333000}));

  auto* still = Add(Show->Objects());
  Select({still});
  std::filesystem::create_directories(Folder / "user/Movement");
  EXPECT_FALSE(View->WritePresetFile(Folder / "user/Movement/ohne.amp"));
  EXPECT_FALSE(Folder.Exists("user/Movement/ohne.amp"));

  WritePreset(Folder / "user/Movement/nur Bewegung.amp", {444000}, {});
  WritePreset(Folder / "user/Movement/nur Schwenk.amp", {}, {555000});
  Select({Picture});
  View->FillPresetCombo();
  Choose(2);
  EXPECT_EQ(PresetXs(Picture->GetPosition()), (std::vector<std::int32_t>{444000}));
  EXPECT_EQ(PresetXs(Picture->GetPanZoomPath()), (std::vector<std::int32_t>{333000}));
  Choose(3);
  EXPECT_EQ(PresetXs(Picture->GetPosition()), (std::vector<std::int32_t>{444000}));
  EXPECT_EQ(PresetXs(Picture->GetPanZoomPath()), (std::vector<std::int32_t>{555000}));

  EXPECT_FALSE(View->WritePresetFile(Folder / "missing/folder/x.amp"));
  EXPECT_FALSE(Folder.Exists("missing"));
}

// The browser's pictures offer their path only to their editor: a preset is
// saved from it and applied through it, "Keine Bewegung" sets the picture
// still over the whole area, and the combo shows what the selected picture
// has rather than what was chosen for another.
TEST_F(PreviewPresetTest, BrowserPicturesGoThroughTheirEditors) {
  auto* moving = NewObject<TBPSSO>();
  auto* other = NewObject<TBPSSO>();
  Show->Objects()->Add(moving);
  Show->Objects()->Add(other);
  FillPresetPath(moving->GetPosition(), {150000, 650000, 850000});
  Select({moving});
  ASSERT_TRUE(View->SaveMovementPathAction->isEnabled());
  std::filesystem::create_directories(Folder / "user/Movement");
  const std::string wave = Folder / "user/Movement/Welle.amp";
  ASSERT_TRUE(View->WritePresetFile(wave));
  TOwnedObject<TCombinedMovementPath> read(NewObject<TCombinedMovementPath>());
  ASSERT_TRUE(read->LoadFromFile(wave));
  EXPECT_EQ(PresetXs(read->MovementPath->Curve.get()), (std::vector<std::int32_t>{150000, 650000, 850000}));

  View->FillPresetCombo();
  ASSERT_EQ(ComboTexts(), (std::vector<std::string>{"Keine Bewegung", "Eigene Bewegung", "Welle"}));
  Select({other});
  EXPECT_EQ(View->MovementPathComboBox->currentIndex(), 1);
  Choose(2);
  EXPECT_EQ(PresetXs(other->GetPosition()), (std::vector<std::int32_t>{150000, 650000, 850000}));
  Select({moving});
  EXPECT_EQ(View->MovementPathComboBox->currentText().toStdString(), "Eigene Bewegung");

  Select({other});
  Choose(0);
  ASSERT_EQ(other->GetPosition()->GetCount(), 1);
  TRect whole;
  GetTimeRectBounds(static_cast<TTimeRectValue*>(other->GetPosition()->GetKey(0)), false, other->GetPosition(), whole);
  EXPECT_EQ(whole, Rect(0, 0, PathReferenceSize, PathReferenceSize));
  EXPECT_EQ(PresetXs(moving->GetPosition()), (std::vector<std::int32_t>{150000, 650000, 850000}));

  // A picture whose path lost its keys has no movement to save.
  other->GetPosition()->ClearKeys();
  EXPECT_FALSE(View->WritePresetFile(Folder / "user/Movement/leer.amp"));
  EXPECT_FALSE(Folder.Exists("user/Movement/leer.amp"));
}

// The export packs every file below the folder with names relative to it;
// an empty folder packs nothing and leaves no archive.
TEST_F(PreviewPresetTest, ExportedArchiveHoldsTheFolder) {
  if (std::system("command -v unzip > /dev/null 2>&1") != 0) GTEST_SKIP() << "unzip is not installed";
  Folder.Write("pack/Welle.amp", "wave");
  Folder.Write("pack/sub/Kreis.amp", "circle");
  const std::string zip = Folder / "out.vtMontraMovementPaths";
  ASSERT_TRUE(ZipPresetFolderFiles(Folder / "pack", zip));
  const std::string listing = Folder / "listing.txt";
  ASSERT_EQ(std::system(("unzip -Z1 '" + zip + "' | sort > '" + listing + "'").c_str()), 0);
  std::ifstream in(listing);
  std::vector<std::string> names;
  for (std::string line; std::getline(in, line);) names.push_back(line);
  EXPECT_EQ(names, (std::vector<std::string>{"Welle.amp", "sub/Kreis.amp"}));

  Folder.MakeFolder("empty");
  EXPECT_FALSE(ZipPresetFolderFiles(Folder / "empty", Folder / "none.zip"));
  EXPECT_FALSE(Folder.Exists("none.zip"));
  EXPECT_FALSE(ZipPresetFolderFiles(Folder / "pack", Folder / "no/such/folder.zip"));
}

// The save dialog: a name that cannot be a file name disables both buttons;
// declining to overwrite keeps the dialog open and writes nothing; a save
// that fails says so and stays open; exporting twice proposes the first
// export's folder and removes its temporary folder.
TEST_F(PreviewPresetTest, SavePresetDialog) {
  TSimpleSavePresetDialogForm dialog(nullptr);
  dialog.KindName = "Bewegungspfad";
  dialog.SubFolder = "Movement/";
  dialog.Extension = "amp";
  dialog.ExportExtension = "vtMontraMovementPaths";
  std::vector<std::string> saved;
  bool saveWorks = true;
  dialog.OnSave = [&](const std::string& file) {
    saved.push_back(file);
    if (saveWorks) std::ofstream(file) << "preset";
    return saveWorks;
  };
  std::vector<std::pair<std::string, std::string>> exported;
  dialog.OnExport = [&](const std::string& folder, const std::string& file) {
    exported.emplace_back(folder, file);
    EXPECT_TRUE(std::filesystem::exists(IncludeTrailingBackslash(folder) + "Paket.amp"));
    return true;
  };
  dialog.FormShow();
  EXPECT_EQ(dialog.windowTitle().toStdString(), "Bewegungspfad speichern");
  EXPECT_EQ(dialog.SaveEdit->text().toStdString(), "Bewegungspfad");
  for (const auto& [name, valid] : std::vector<std::pair<std::string, bool>>{
           {"Kreis", true}, {"a:b", false}, {"  ", false}, {".", false}, {"Welle 2", true}}) {
    dialog.SaveEdit->setText(QString::fromStdString(name));
    EXPECT_EQ(dialog.OKBitBtn->isEnabled(), valid) << name;
    EXPECT_EQ(dialog.ExportBitBtn->isEnabled(), valid) << name;
  }

  dialog.SaveEdit->setText("Kreis");
  Folder.Write("user/Movement/Kreis.amp", "old");
  Boxes.clear();
  SetMessageBoxHandler([this](const std::string& text, TMsgDlgType, TMsgDlgButtons) {
    Boxes.push_back(text);
    return mrNo;
  });
  dialog.OKBitBtnClick();
  EXPECT_TRUE(saved.empty());
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0], "Ein Bewegungspfad mit diesem Namen existiert bereits. Wollen Sie ihn überschreiben?");

  saveWorks = false;
  dialog.SaveEdit->setText("Neu");
  dialog.OKBitBtnClick();
  EXPECT_EQ(saved, std::vector<std::string>{Folder / "user/Movement/Neu.amp"});
  EXPECT_EQ(Boxes.back(), "Der Bewegungspfad konnte nicht gespeichert werden.");
  EXPECT_EQ(dialog.result(), QDialog::Rejected);

  saveWorks = true;
  saved.clear();
  std::vector<std::string> proposed;
  dialog.ExportFileDialogHook = [&](const std::string& file) {
    proposed.push_back(file);
    return Folder / "exports/Paket.vtMontraMovementPaths";
  };
  dialog.SaveEdit->setText("Paket");
  std::filesystem::create_directories(Folder / "exports");
  dialog.ExportBitBtnClick();
  dialog.ExportBitBtnClick();
  EXPECT_EQ(proposed, (std::vector<std::string>{"Paket", Folder / "exports/Paket"}));
  ASSERT_EQ(exported.size(), 2u);
  EXPECT_EQ(exported[0].second, Folder / "exports/Paket.vtMontraMovementPaths");
  EXPECT_FALSE(std::filesystem::exists(exported[0].first));
  EXPECT_FALSE(std::filesystem::exists(exported[1].first));
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
  SetMessageBoxHandler(KeptBox);
}

// The tool bar's save: the named preset lands in the user's folder and in
// the combo.
TEST_F(PreviewPresetTest, SavingFromTheToolBarFillsTheCombo) {
  QTimer::singleShot(0, [] {
    auto* dialog = dynamic_cast<TSimpleSavePresetDialogForm*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    dialog->SaveEdit->setText("Mein Pfad");
    dialog->OKBitBtn->click();
  });
  ASSERT_TRUE(View->SaveMovementPathAction->isEnabled());
  View->SaveMovementPathAction->trigger();
  EXPECT_TRUE(Folder.Exists("user/Movement/Mein Pfad.amp"));
  EXPECT_EQ(ComboTexts().back(), "Mein Pfad");
}
