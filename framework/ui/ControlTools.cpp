/*
 * Changes widget values without raising their change signals, and enables, places, aligns and
 * recolours controls. The quiet setters run through SetQuiet, except the one for radio buttons,
 * which has to silence a whole set of buttons. The two AlignControl functions turn plain controls
 * into align infos through ColumnOf, which picks up the anchors stored on each widget, and
 * AlignColumns then does the measuring and moving. Anchors therefore have to be set with
 * SetControlAnchors before such a layout to count in it. No state is kept here between calls, as
 * the anchors live on the widgets themselves.
 */
#include "framework/ui/ControlTools.h"

#include "pictures/BitmapTools.h"

#include <QFrame>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSlider>
#include <QTextEdit>
#include <QToolButton>
#include <QVariant>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace {

const char* const kAnchorsProperty = "brisvueAnchors";

// Runs set with the widget's signals blocked; QSignalBlocker unblocks them
// on every way out.
template <typename TWidget, typename TSet>
void SetQuiet(TWidget* widget, TSet set) {
  // The setters' lambdas rely on this check and use their widget without testing it again.
  if (widget == nullptr) return;
  const QSignalBlocker blocker(widget);
  set(widget);
}

// The length is passed along, so text after an embedded zero byte is kept.
QString ToQString(const std::string& text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

// The tinted image as a 32-bit class-library bitmap of the target's size,
// copied opaquely to the top left (alpha bytes included).
std::unique_ptr<TBitmap> ImageOfSize(const TBitmap32& image, int width, int height) {
  std::unique_ptr<TBitmap> bitmap(NewObject<TBitmap>());
  bitmap->SetPixelFormat(pf32bit);
  bitmap->SetSize(width, height);
  // Only the area common to both sizes is copied: a larger image is cut at the right and bottom,
  // never scaled.
  const int columns = std::min(width, image.Width());
  for (int y = 0; y < std::min(height, image.Height()); ++y) {
    const TColor32* source = image.ScanLine(y);
    std::uint8_t* target = bitmap->ScanLine(y);
    for (int x = 0; x < columns; ++x) {
      const TColor32 c = source[x];
      // The lowest byte goes first, so 0x80112233 is stored as 33 22 11 80, with alpha last.
      target[x * 4 + 0] = static_cast<std::uint8_t>(c);
      target[x * 4 + 1] = static_cast<std::uint8_t>(c >> 8);
      target[x * 4 + 2] = static_cast<std::uint8_t>(c >> 16);
      target[x * 4 + 3] = static_cast<std::uint8_t>(c >> 24);
    }
  }
  return bitmap;
}

// A width limit given at designDpi, for a screen of screenDpi; halves round
// to even.
std::int32_t ScaleLimit(std::int32_t limit, std::int32_t designDpi, int screenDpi) {
  // A limit of 100 designed at 96 dpi becomes 125 at 120 dpi; a limit of 50 gives 62.5 and so 62.
  const double scaled = std::nearbyint(double(screenDpi) / double(designDpi) * double(limit));
  const double lo = std::numeric_limits<std::int32_t>::min();
  const double hi = std::numeric_limits<std::int32_t>::max();
  // Converting a double outside the integer's range is undefined, so the value is clamped before
  // the cast.
  return static_cast<std::int32_t>(std::clamp(scaled, lo, hi));
}

// Null controls stay in the column with default anchors; AlignColumns skips them. The width limits
// keep the defaults of TControlAlignInfo.
TControlAlignInfoArray ColumnOf(const TControlArray& controls) {
  TControlAlignInfoArray column;
  column.reserve(controls.size());
  for (QWidget* control : controls) {
    TControlAlignInfo info;
    info.Control = control;
    info.Anchors = GetControlAnchors(control);
    column.push_back(info);
  }
  return column;
}

}  // namespace

void SetMemoTextQuiet(QPlainTextEdit* Memo, const std::string& Text) {
  SetQuiet(Memo, [&](QPlainTextEdit* w) { w->setPlainText(ToQString(Text)); });
}

void SetMemoTextQuiet(QTextEdit* Memo, const std::string& Text) {
  SetQuiet(Memo, [&](QTextEdit* w) { w->setPlainText(ToQString(Text)); });
}

void SetEditTextQuiet(QLineEdit* Edit, const std::string& Text) {
  SetQuiet(Edit, [&](QLineEdit* w) { w->setText(ToQString(Text)); });
}

void SetScrollBarPositionQuiet(QScrollBar* ScrollBar, int Position) {
  SetQuiet(ScrollBar, [&](QScrollBar* w) { w->setValue(Position); });
}

void SetTrackBarPositionQuiet(QSlider* TrackBar, int Position) {
  SetQuiet(TrackBar, [&](QSlider* w) { w->setValue(Position); });
}

void SetComboBoxItemIndexQuiet(QComboBox* ComboBox, int Index) {
  if (ComboBox == nullptr || ComboBox->currentIndex() == Index) return;
  SetQuiet(ComboBox, [&](QComboBox* w) { w->setCurrentIndex(Index); });
}

void SetRadioButtonCheckedQuiet(QRadioButton* RadioButton, bool Checked) {
  if (RadioButton == nullptr) return;
  // Checking a radio button unchecks the others of its group; they stay
  // quiet too.
  std::vector<QAbstractButton*> buttons{RadioButton};
  // A button group decides exclusivity wherever the button has one; otherwise Qt unchecks the
  // auto-exclusive siblings under the same parent.
  if (QButtonGroup* group = RadioButton->group()) {
    for (QAbstractButton* button : group->buttons())
      if (button != RadioButton) buttons.push_back(button);
  } else if (RadioButton->autoExclusive() && RadioButton->parentWidget() != nullptr) {
    for (QAbstractButton* button :
         RadioButton->parentWidget()->findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly))
      if (button != RadioButton && button->autoExclusive()) buttons.push_back(button);
  }
  // The blockers must outlive setChecked, since the other buttons are unchecked during that call.
  std::vector<QSignalBlocker> blockers;
  blockers.reserve(buttons.size());
  for (QAbstractButton* button : buttons) blockers.emplace_back(button);
  RadioButton->setChecked(Checked);
}

void SetCheckBoxCheckedQuiet(QCheckBox* CheckBox, bool Checked) {
  SetQuiet(CheckBox, [&](QCheckBox* w) { w->setChecked(Checked); });
}

void SetToolButtonDownQuiet(QToolButton* ToolButton, bool Down) {
  SetQuiet(ToolButton, [&](QToolButton* w) {
    // Qt ignores setChecked on a button that is not checkable, so such a button is only shown
    // pressed.
    if (w->isCheckable())
      w->setChecked(Down);
    else
      w->setDown(Down);
  });
}

void SetControlEnabledRecursive(QWidget* Control, bool Enabled) {
  if (Control == nullptr) return;
  // A handler may delete widgets while we walk the tree.
  QList<QPointer<QWidget>> children;
  // Child windows, such as dialogs owned by the control, keep their own state.
  for (QWidget* child : Control->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (!child->isWindow()) children.append(child);
  for (const QPointer<QWidget>& child : children)
    if (child) SetControlEnabledRecursive(child, Enabled);
  const QPointer<QWidget> control(Control);
  if (!control) return;
  // An exception ends here, so the caller's walk goes on with the remaining siblings.
  try {
    control->setEnabled(Enabled);
  } catch (...) {
  }
}

void CopyImageListOnColor(TCustomImageList* Source, TCustomImageList* Target, TColor Color) {
  if (Source == nullptr || Target == nullptr) return;
  // Every image is read before Target is cleared, in case it is Source.
  std::vector<std::unique_ptr<TBitmap>> images;
  for (int i = 0; i < Source->Count(); ++i) {
    std::unique_ptr<TBitmap32> tinted;
    try {
      tinted = GetTintedImageListBitmap32(Source, i, Color);
    } catch (const Exception&) {
    }
    // An image that could not be tinted is left out, and those after it move down one index in
    // Target.
    if (tinted) images.push_back(ImageOfSize(*tinted, Target->GetWidth(), Target->GetHeight()));
  }
  Target->Clear();
  for (const std::unique_ptr<TBitmap>& image : images) Target->Add(image.get(), nullptr);
}

// Placement 1 centres the control, 2 to 5 put it in the top left, top right, bottom left and
// bottom right corner, and any other value leaves it alone. With Left 10, a width of 100 and a
// control 40 wide, centring gives x = 10 + 30 = 40.
void PlaceControlInRect(const TRect& Rect, int Placement, QWidget* Control) {
  if (Control == nullptr) return;
  const int w = Control->width();
  const int h = Control->height();
  switch (Placement) {
    case 1:
      Control->setGeometry(Rect.Left + (Rect.Width() - w) / 2, Rect.Top + (Rect.Height() - h) / 2, w, h);
      break;
    case 2:
      Control->move(Rect.Left, Rect.Top);
      break;
    case 3:
      Control->move(Rect.Right - w, Rect.Top);
      break;
    case 4:
      Control->move(Rect.Left, Rect.Bottom - h);
      break;
    case 5:
      Control->move(Rect.Right - w, Rect.Bottom - h);
      break;
    default:
      break;
  }
}

TAnchors GetControlAnchors(const QWidget* Control) {
  if (Control == nullptr) return kDefaultAnchors;
  const QVariant value = Control->property(kAnchorsProperty);
  // An invalid value means no anchors were ever stored, which differs from a stored empty set.
  return value.isValid() ? static_cast<TAnchors>(value.toUInt()) : kDefaultAnchors;
}

void SetControlAnchors(QWidget* Control, TAnchors Anchors) {
  if (Control != nullptr) Control->setProperty(kAnchorsProperty, QVariant(unsigned(Anchors)));
}

TControlArray MakeControlArray(const std::vector<QWidget*>& Controls) { return Controls; }

// Each control forms a column of its own, so they end up side by side in a row.
void AlignControlColumns(const TControlArray& Controls, int Gap) {
  TControlAlignInfoArrayArray columns;
  columns.reserve(Controls.size());
  for (QWidget* control : Controls) columns.push_back(ColumnOf({control}));
  AlignColumns(columns, Gap);
}

void AlignControlColumnGroups(const std::vector<TControlArray>& Groups, int Gap) {
  TControlAlignInfoArrayArray columns;
  columns.reserve(Groups.size());
  for (const TControlArray& group : Groups) columns.push_back(ColumnOf(group));
  AlignColumns(columns, Gap);
}

// Lays the columns out from left to right, starting at the x of the very first control, which
// stays the fixed point. Each column gets one width b, shared by its controls. With x = 10, widths
// 50 and 70 and a gap of 8, both become 70 wide and the next column starts at 88.
void AlignColumns(const TControlAlignInfoArrayArray& Columns, int Gap) {
  if (Columns.size() < 2) return;
  if (Columns[0].empty() || Columns[0][0].Control == nullptr) return;
  if (Gap == -1) Gap = kDefaultColumnGap;
  int x = Columns[0][0].Control->x();
  for (const TControlAlignInfoArray& column : Columns) {
    int b = 0;
    for (const TControlAlignInfo& info : column) {
      QWidget* control = info.Control;
      if (control == nullptr) continue;
      // The caller's limits stay as given, so a second layout does not
      // scale them again.
      std::int32_t minWidth = info.MinWidth;
      std::int32_t maxWidth = info.MaxWidth;
      const int screenDpi = control->logicalDpiX();
      if (info.ScaleToScreen && info.DesignDPI > 0 && info.DesignDPI != screenDpi) {
        if (minWidth != 0) minWidth = ScaleLimit(minWidth, info.DesignDPI, screenDpi);
        if (maxWidth != 0) maxWidth = ScaleLimit(maxWidth, info.DesignDPI, screenDpi);
      }
      if (control->width() >= b) b = control->width();
      // The limits act on the column's width so far, not on this control's alone. The maximum is
      // applied last and wins over a larger minimum.
      if (minWidth != 0 && b < minWidth) b = minWidth;
      if (maxWidth != 0 && maxWidth < b) b = maxWidth;
      // A right-anchored control keeps its right edge and sets the column's width by it: at x =
      // 100, a control from 120 to 200 gives b = 100.
      if (HasAnchor(info.Anchors, akRight)) {
        const int right = control->x() + control->width();
        if (x + b != right) b = right - x;
      }
    }
    // A second pass is needed because the width is final only after the whole column is measured,
    // and the right edges had to be read before anything moved.
    for (const TControlAlignInfo& info : column) {
      QWidget* control = info.Control;
      if (control == nullptr) continue;
      if (control->x() != x) control->move(x, control->y());
      if (control->width() != b) control->resize(b, control->height());
    }
    // A column of null controls has width 0 but still adds its gap.
    x += b + Gap;
  }
}

// Parent owns the panel; without one, the caller does.
QFrame* NewPanel(QWidget* Parent, const char* Name) {
  auto* Panel = new QFrame(Parent);
  Panel->setObjectName(Name);
  Panel->setFrameShape(QFrame::NoFrame);
  return Panel;
}

// Keeps the part before the first bar: "Images (*.png)|*.png" becomes "Images (*.png)", and
// further entries are dropped. A filter without a bar passes unchanged.
QString QtFilter(const std::string& filter) {
  const std::string::size_type bar = filter.find('|');
  return QString::fromStdString(bar == std::string::npos ? filter : filter.substr(0, bar));
}
