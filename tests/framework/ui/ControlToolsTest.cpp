/*
 * Drives the control helpers on real Qt widgets that are never shown, and reads the outcome back
 * from the widgets. The quiet setters are checked by counting signals, the recursive enabling by
 * an event filter that logs the order of EnabledChange events, placement and column alignment by
 * the resulting geometry. The image list copy is compared pixel by pixel with the tinted bitmaps
 * GetTintedImageListBitmap32 makes of the same source. Handlers are connected only after a widget
 * has its starting state, so that the setup is not counted.
 */
#include "framework/ui/ControlTools.h"

#include "pictures/BitmapTools.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>
#include <QTextEdit>
#include <QToolButton>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Counts the emissions of the signals connected to it.
struct TSignalCounter {
  int Count = 0;
  template <typename TSender, typename TSignal>
  void Watch(TSender* sender, TSignal signal) {
    // The lambda takes no arguments, so it fits a signal of any signature. It holds this without a
    // receiver object that would end the connection, so the counter must stay at its address while
    // the sender can still emit.
    QObject::connect(sender, signal, [this] { ++Count; });
  }
};

TEST(ControlToolsQuietSetters, SetTheValueWithoutSignalsAndKeepTheHandlers) {
  QWidget form;
  TSignalCounter fired;

  auto* memo = new QPlainTextEdit(&form);
  fired.Watch(memo, &QPlainTextEdit::textChanged);
  SetMemoTextQuiet(memo, "Grüße\nzwei");
  EXPECT_EQ(memo->toPlainText(), QString::fromUtf8("Grüße\nzwei"));

  auto* richMemo = new QTextEdit(&form);
  fired.Watch(richMemo, &QTextEdit::textChanged);
  // The tags must come back from toPlainText: the text is set as plain text and not read as HTML.
  SetMemoTextQuiet(richMemo, "<b>so</b>");
  EXPECT_EQ(richMemo->toPlainText(), "<b>so</b>");

  auto* edit = new QLineEdit(&form);
  fired.Watch(edit, &QLineEdit::textChanged);
  SetEditTextQuiet(edit, "Name");
  EXPECT_EQ(edit->text(), "Name");

  auto* scrollBar = new QScrollBar(&form);
  fired.Watch(scrollBar, &QScrollBar::valueChanged);
  // 42, like the track bar's 7 below, lies within Qt's default range of 0 to 99; a value outside
  // it would be clamped and the comparison would fail.
  SetScrollBarPositionQuiet(scrollBar, 42);
  EXPECT_EQ(scrollBar->value(), 42);

  auto* trackBar = new QSlider(&form);
  fired.Watch(trackBar, &QSlider::valueChanged);
  SetTrackBarPositionQuiet(trackBar, 7);
  EXPECT_EQ(trackBar->value(), 7);

  auto* comboBox = new QComboBox(&form);
  // Filled before it is watched: the first item added to an empty combo box moves the current
  // index from -1 to 0, which emits currentIndexChanged.
  comboBox->addItems({"a", "b", "c"});
  fired.Watch(comboBox, &QComboBox::currentIndexChanged);
  SetComboBoxItemIndexQuiet(comboBox, 2);
  EXPECT_EQ(comboBox->currentIndex(), 2);

  auto* checkBox = new QCheckBox(&form);
  fired.Watch(checkBox, &QCheckBox::toggled);
  fired.Watch(checkBox, &QCheckBox::stateChanged);
  SetCheckBoxCheckedQuiet(checkBox, true);
  EXPECT_TRUE(checkBox->isChecked());

  auto* toolButton = new QToolButton(&form);
  // Without this the setter would show the button pressed instead of checked, as the next test has
  // it.
  toolButton->setCheckable(true);
  fired.Watch(toolButton, &QToolButton::toggled);
  SetToolButtonDownQuiet(toolButton, true);
  EXPECT_TRUE(toolButton->isChecked());

  EXPECT_EQ(fired.Count, 0);

  // The handlers are still there: ordinary changes reach them.
  memo->setPlainText("x");
  richMemo->setPlainText("x");
  edit->setText("x");
  scrollBar->setValue(1);
  trackBar->setValue(1);
  comboBox->setCurrentIndex(0);
  checkBox->setChecked(false);
  toolButton->setChecked(false);
  // Eight controls give nine signals because the check box is watched through both toggled and
  // stateChanged. Each ordinary change above sets a value other than the quiet one (42 to 1, index
  // 2 to 0), since Qt emits nothing for a value that stays the same.
  EXPECT_EQ(fired.Count, 9);
}

TEST(ControlToolsQuietSetters, AToolButtonThatCannotBeCheckedIsShownPressed) {
  QToolButton button;
  TSignalCounter fired;
  fired.Watch(&button, &QToolButton::pressed);
  fired.Watch(&button, &QToolButton::toggled);
  // QAbstractButton ignores setChecked on a button that is not checkable, so the state has to show
  // in isDown.
  SetToolButtonDownQuiet(&button, true);
  EXPECT_TRUE(button.isDown());
  EXPECT_FALSE(button.isChecked());
  SetToolButtonDownQuiet(&button, false);
  EXPECT_FALSE(button.isDown());
  EXPECT_EQ(fired.Count, 0);
}

TEST(ControlToolsQuietSetters, RadioButtonsUncheckedByTheChangeStayQuiet) {
  QWidget form;
  auto* first = new QRadioButton(&form);
  auto* second = new QRadioButton(&form);
  first->setChecked(true);
  TSignalCounter fired;
  fired.Watch(first, &QRadioButton::toggled);
  fired.Watch(second, &QRadioButton::toggled);

  // Radio buttons of one parent exclude each other, so checking the second makes Qt uncheck the
  // first, which would emit toggled as well. Silencing only the button passed in would leave a
  // count of 1.
  SetRadioButtonCheckedQuiet(second, true);
  EXPECT_TRUE(second->isChecked());
  EXPECT_FALSE(first->isChecked());

  // The same through a button group.
  QButtonGroup group;
  auto* third = new QRadioButton(&form);
  auto* fourth = new QRadioButton(&form);
  group.addButton(third);
  group.addButton(fourth);
  third->setChecked(true);
  fired.Watch(third, &QRadioButton::toggled);
  fired.Watch(fourth, &QRadioButton::toggled);
  SetRadioButtonCheckedQuiet(fourth, true);
  EXPECT_TRUE(fourth->isChecked());
  EXPECT_FALSE(third->isChecked());

  EXPECT_EQ(fired.Count, 0);
}

TEST(ControlToolsQuietSetters, NilControlsAreIgnored) {
  // The casts choose between the QPlainTextEdit and QTextEdit overloads; a bare nullptr would be
  // ambiguous.
  EXPECT_NO_THROW(SetMemoTextQuiet(static_cast<QPlainTextEdit*>(nullptr), "x"));
  EXPECT_NO_THROW(SetMemoTextQuiet(static_cast<QTextEdit*>(nullptr), "x"));
  EXPECT_NO_THROW(SetEditTextQuiet(nullptr, "x"));
  EXPECT_NO_THROW(SetScrollBarPositionQuiet(nullptr, 3));
  EXPECT_NO_THROW(SetTrackBarPositionQuiet(nullptr, 3));
  EXPECT_NO_THROW(SetComboBoxItemIndexQuiet(nullptr, 1));
  EXPECT_NO_THROW(SetRadioButtonCheckedQuiet(nullptr, true));
  EXPECT_NO_THROW(SetCheckBoxCheckedQuiet(nullptr, true));
  EXPECT_NO_THROW(SetToolButtonDownQuiet(nullptr, true));
  EXPECT_NO_THROW(SetControlEnabledRecursive(nullptr, false));
  EXPECT_NO_THROW(PlaceControlInRect(Rect(0, 0, 10, 10), 1, nullptr));
  EXPECT_NO_THROW(SetControlAnchors(nullptr, AnchorBit(akRight)));
  EXPECT_EQ(GetControlAnchors(nullptr), kDefaultAnchors);
}

// Records the order in which widgets are told that their enabled state
// changed; can make one widget throw there (the exception leaves through
// Qt's event dispatch into setEnabled's caller).
class TEnabledRecorder : public QObject {
public:
  std::vector<QObject*> Order;
  // While this is null no widget throws, as a watched object is never null.
  QObject* Failing = nullptr;

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::EnabledChange) {
      // Logged before the throw, so that the failing widget keeps its place in Order.
      Order.push_back(watched);
      if (watched == Failing) throw std::runtime_error("cannot change");
    }
    // False lets the event go on to the widget; the recorder only listens.
    return false;
  }
};

class ControlToolsEnabling : public ::testing::Test {
protected:
  // root { a { a1, a2 }, b }
  QWidget root;
  // Qt keeps children in the order of their creation, so the order of these members is the index
  // order the tests expect. They must follow root, which is their parent and deletes them.
  QWidget* a = new QWidget(&root);
  QWidget* a1 = new QWidget(a);
  QWidget* a2 = new QWidget(a);
  QWidget* b = new QWidget(&root);
  TEnabledRecorder recorder;

  void SetUp() override {
    for (QWidget* w : {&root, a, a1, a2, b}) w->installEventFilter(&recorder);
  }
};

TEST_F(ControlToolsEnabling, ChildrenComeFirstInIndexOrder) {
  SetControlEnabledRecursive(&root, false);
  EXPECT_EQ(recorder.Order, (std::vector<QObject*>{a1, a2, a, b, &root}));
  for (QWidget* w : {&root, a, a1, a2, b}) EXPECT_FALSE(w->isEnabled());

  recorder.Order.clear();
  // A widget below a disabled parent cannot become enabled yet and gets no event. The events come
  // once root is enabled, and Qt passes the new state to the children before it tells the parent,
  // so the order is the same as for disabling.
  SetControlEnabledRecursive(&root, true);
  EXPECT_EQ(recorder.Order, (std::vector<QObject*>{a1, a2, a, b, &root}));
  for (QWidget* w : {&root, a, a1, a2, b}) EXPECT_TRUE(w->isEnabled());
}

TEST_F(ControlToolsEnabling, OneFailingControlDoesNotStopTheOthers) {
  recorder.Failing = a1;
  // The exception must not reach this call's caller, or the test would fail here. The state of a1
  // itself is left out of the check below.
  SetControlEnabledRecursive(&root, false);
  EXPECT_EQ(recorder.Order, (std::vector<QObject*>{a1, a2, a, b, &root}));
  for (QWidget* w : {&root, a, a2, b}) EXPECT_FALSE(w->isEnabled());
}

TEST(ControlToolsPlacement, PlacesTheControlWithoutResizingIt) {
  const TRect rect = Rect(10, 20, 110, 70);  // 100 × 50
  struct TCase {
    int Placement;
    int Width;
    int Left;
    int Top;
  };
  // 1 centres, 2 to 5 are the corners top left, top right, bottom left and bottom right, and other
  // numbers change nothing. Centred, a width of 31 gives 10 + 34 = 44; a width of 121 gives 10 -
  // 10 = 0, where rounding down would give -1. On the right it is 110 - 31 = 79, at the bottom 70
  // - 11 = 59.
  const TCase cases[] = {
      {1, 31, 44, 39},  // (100 - 31) div 2 = 34, (50 - 11) div 2 = 19
      {1, 121, 0, 39},  // (100 - 121) div 2 = -10: rounded toward zero
      {2, 31, 10, 20},
      {3, 31, 79, 20},
      {4, 31, 10, 59},
      {5, 31, 79, 59},
      {0, 31, 3, 4},  // left where it was
      {6, 31, 3, 4},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Placement);
    QWidget control;
    control.setGeometry(3, 4, c.Width, 11);
    PlaceControlInRect(rect, c.Placement, &control);
    EXPECT_EQ(control.geometry(), QRect(c.Left, c.Top, c.Width, 11));
  }
}

class ControlToolsColumns : public ::testing::Test {
protected:
  QWidget form;

  QWidget* Control(int left, int width, int top = 0) {
    auto* control = new QWidget(&form);
    control->setGeometry(left, top, width, 20);
    return control;
  }
};

TEST_F(ControlToolsColumns, ColumnsFollowEachOtherWithTheGap) {
  QWidget* label = Control(10, 50);
  QWidget* edit = Control(300, 80);
  AlignControlColumns({label, edit});
  EXPECT_EQ(label->geometry(), QRect(10, 0, 50, 20));
  EXPECT_EQ(edit->geometry(), QRect(64, 0, 80, 20));  // 10 + 50 + 4

  // The edit now stands at 64, but its column is worked out afresh from the label: 10 + 50 + 0 =
  // 60.
  AlignControlColumns({label, edit}, 0);
  EXPECT_EQ(edit->x(), 60);
}

TEST_F(ControlToolsColumns, OneColumnIsLeftAlone) {
  QWidget* only = Control(10, 50);
  TControlAlignInfo info;
  info.Control = only;
  // Wider than the control's 50, so the unchanged geometry shows that even a limit is not applied
  // to a single column.
  info.MinWidth = 200;
  AlignColumns({{info}});
  EXPECT_EQ(only->geometry(), QRect(10, 0, 50, 20));
}

TEST_F(ControlToolsColumns, AColumnIsAsWideAsItsWidestControl) {
  QWidget* label1 = Control(10, 50, 0);
  QWidget* label2 = Control(30, 70, 30);
  QWidget* edit1 = Control(200, 40, 0);
  QWidget* edit2 = Control(150, 60, 30);
  // The first column takes the left edge 10 and the wider label's 70, so the second starts at 10 +
  // 70 + 4 = 84 and is 60 wide. Each control is moved and widened to its column, but keeps its
  // top.
  AlignControlColumnGroups({MakeControlArray({label1, label2}), MakeControlArray({edit1, edit2})});
  EXPECT_EQ(label1->geometry(), QRect(10, 0, 70, 20));
  EXPECT_EQ(label2->geometry(), QRect(10, 30, 70, 20));
  EXPECT_EQ(edit1->geometry(), QRect(84, 0, 60, 20));
  EXPECT_EQ(edit2->geometry(), QRect(84, 30, 60, 20));
}

TEST_F(ControlToolsColumns, ARightAnchoredControlKeepsItsRightEdge) {
  for (int width : {50, 100}) {
    SCOPED_TRACE(width);
    QWidget* label = Control(20, 96);  // the second column starts at 120
    // The right edge is at 200 for both widths, so from 120 on the edit must be 80 wide: the
    // narrow one grows, the wide one shrinks.
    QWidget* edit = Control(200 - width, width);
    SetControlAnchors(edit, AnchorBit(akLeft) | AnchorBit(akRight));
    AlignControlColumns({label, edit});
    EXPECT_EQ(edit->geometry(), QRect(120, 0, 80, 20));
  }
}

TEST_F(ControlToolsColumns, LimitsAreScaledToTheScreen) {
  QWidget* first = Control(0, 20);
  QWidget* second = Control(0, 50);
  const int screenDpi = second->logicalDpiX();
  // Two thirds of the resolution must be a whole number for the factor to be exactly 1.5, as with
  // 96 and 64; otherwise the halves in the cases below would not come out.
  ASSERT_EQ(screenDpi % 3, 0) << screenDpi;
  const int designDpi = screenDpi * 2 / 3;  // limits grow by half
  struct TCase {
    std::int32_t MinWidth;
    std::int32_t MaxWidth;
    std::int32_t DesignDPI;
    bool ScaleToScreen;
    int Width;
  };
  // The control starts 50 wide and a limit of 0 does not apply: a minimum of 61 widens it although
  // the maximum is 0, and a maximum of 30 × 1.5 = 45 narrows it.
  const TCase cases[] = {
      {61, 0, designDpi, true, 92},  // 91.5: halves round to even
      {63, 0, designDpi, true, 94},  // 94.5
      {0, 30, designDpi, true, 45},
      {61, 0, designDpi, false, 61},
      {0, 30, screenDpi, true, 30},
      {40, 0, 0, true, 50},  // no resolution: no scaling, 40 < 50
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.MinWidth * 1000 + c.MaxWidth);
    // The case before has changed the width, and the limits are meant to act on 50.
    second->resize(50, 20);
    TControlAlignInfo head;
    head.Control = first;
    TControlAlignInfo info;
    info.Control = second;
    info.MinWidth = c.MinWidth;
    info.MaxWidth = c.MaxWidth;
    info.DesignDPI = c.DesignDPI;
    info.ScaleToScreen = c.ScaleToScreen;
    const TControlAlignInfoArrayArray columns{{head}, {info}};
    AlignColumns(columns, -1);
    EXPECT_EQ(second->width(), c.Width);
    // The caller's limits are not scaled in place.
    EXPECT_EQ(columns[1][0].MinWidth, c.MinWidth);
  }
}

TEST_F(ControlToolsColumns, AnchorsDefaultToLeftAndTop) {
  QWidget* control = Control(0, 10);
  EXPECT_EQ(GetControlAnchors(control), kDefaultAnchors);
  // The set is replaced, not added to: the default left anchor is gone afterwards.
  SetControlAnchors(control, AnchorBit(akRight));
  EXPECT_TRUE(HasAnchor(GetControlAnchors(control), akRight));
  EXPECT_FALSE(HasAnchor(GetControlAnchors(control), akLeft));
}

// A list of two 16 × 16 images: a red square on transparency, then an
// opaque blue picture.
std::unique_ptr<TCustomImageList> TwoImageList() {
  std::unique_ptr<TCustomImageList> list(NewObject<TCustomImageList>(16, 16));
  std::unique_ptr<TBitmap> image(NewObject<TBitmap>());
  image->SetPixelFormat(pf32bit);
  image->SetSize(16, 16);
  for (int y = 4; y < 12; ++y)
    for (int x = 4; x < 12; ++x) {
      // Four bytes a pixel in the order B, G, R, A: only red and alpha are set, which makes the
      // square from 4 to 11 opaque red.
      std::uint8_t* p = image->ScanLine(y) + x * 4;
      p[2] = 255;
      p[3] = 255;
    }
  list->Add(image.get(), nullptr);
  std::unique_ptr<TBitmap> blue(NewObject<TBitmap>());
  blue->SetPixelFormat(pf24bit);
  blue->SetSize(16, 16);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) blue->SetPixel(x, y, clBlue);
  list->Add(blue.get(), nullptr);
  return list;
}

// The image's B,G,R,A bytes at (x, y).
std::uint32_t ImageListPixel(TCustomImageList& list, int index, int x, int y) {
  std::unique_ptr<TBitmap> bitmap(NewObject<TBitmap>());
  // The value for a missing image has the top byte 0xDE, so it also fails a check that the pixel
  // is transparent.
  if (!list.GetBitmap(index, bitmap.get())) return 0xDEADBEEF;
  const std::uint8_t* p = bitmap->ScanLine(y) + x * 4;
  // Alpha is widened before the shift because 255 << 24 does not fit an int. Opaque blue reads
  // 0xFF0000FF.
  return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24);
}

TEST(ControlToolsImageListOnColor, TargetGetsTheTintedImagesAtItsOwnSize) {
  std::unique_ptr<TCustomImageList> source = TwoImageList();
  // Wider but lower than the 16 × 16 source, so one copy shows both the padding and the cropping.
  std::unique_ptr<TCustomImageList> target(NewObject<TCustomImageList>(20, 12));
  std::unique_ptr<TBitmap> old(NewObject<TBitmap>());
  old->SetSize(20, 12);
  // This image must be gone after the copy: the target then counts 2 images, not 3.
  target->Add(old.get(), nullptr);

  const TColor face = 0xFF00000F;  // the button face, a system colour
  CopyImageListOnColor(source.get(), target.get(), face);
  ASSERT_EQ(target->Count(), 2);
  for (int index = 0; index < 2; ++index) {
    std::unique_ptr<TBitmap32> tinted = GetTintedImageListBitmap32(source.get(), index, face);
    ASSERT_TRUE(tinted);
    // The samples end at the target's last row, 11, and the source's last column, 15; in the first
    // image they fall both inside the red square and outside it.
    for (int y : {0, 5, 11})
      for (int x : {0, 5, 15}) EXPECT_EQ(ImageListPixel(*target, index, x, y), tinted->Pixel(x, y)) << x << "," << y;
    // Beyond the source's size the image is transparent.
    EXPECT_EQ(ImageListPixel(*target, index, 18, 5) >> 24, 0u);
  }
}

TEST(ControlToolsImageListOnColor, WorksInPlace) {
  std::unique_ptr<TCustomImageList> list = TwoImageList();
  // Taken before the copy, which overwrites the images it is made from.
  std::unique_ptr<TBitmap32> tinted = GetTintedImageListBitmap32(list.get(), 1, clYellow);
  CopyImageListOnColor(list.get(), list.get(), clYellow);
  ASSERT_EQ(list->Count(), 2);
  EXPECT_EQ(ImageListPixel(*list, 1, 3, 3), tinted->Pixel(3, 3));
}

}  // namespace
