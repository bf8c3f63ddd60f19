/*
 * Shows the current mark of a layout editor as numbers and writes typed values back to the editor.
 * The change handlers pass their value through ApplyEdit to the editor's setters and never alter
 * the mark themselves. Whether the change comes from here or from the editor's change notice, a
 * message is posted to the dialog, and its handling runs UpdateState for what is enabled and
 * UpdateControls for what is shown. While the controls are filled, their handlers are silenced, or
 * the refresh would edit the path. One dialog serves all editors: SetEditor moves its
 * subscriptions, and must drop an editor before that editor is gone.
 */
#include "playback/designer/PreviewEditorManualTypeInForm.h"

#include "browser/widgets/VantoSpinEdit.h"
#include "framework/GlobalPaths.h"
#include "framework/Localizer.h"
#include "framework/StringTools.h"
#include "framework/ui/MessageEvents.h"
#include "framework/ui/WindowPlacement.h"
#include "platform/Registry.h"
#include "playback/designer/SlideShowPreviewWindowView.h"
#include "slideshow/TimeToValue.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <utility>
#include <vector>

namespace {
// Loaded while the dialog is built, except for the mark line, which is loaded again for each entry
// of the list. An ampersand marks the shortcut letter that leads to the field beside the label.
constexpr TResourceString STypeInCaption{"PreviewEditorManualTypeInForm.STypeInCaption",
                                         "Layoutdesigner - Manuelle Eingabe"};
constexpr TResourceString STypeInCenter{"PreviewEditorManualTypeInForm.STypeInCenter", " Mittelpunkt: "};
constexpr TResourceString STypeInX{"PreviewEditorManualTypeInForm.STypeInX", "&X:"};
constexpr TResourceString STypeInY{"PreviewEditorManualTypeInForm.STypeInY", "&Y:"};
constexpr TResourceString STypeInTime{"PreviewEditorManualTypeInForm.STypeInTime", "&Zeit:"};
constexpr TResourceString STypeInSeconds{"PreviewEditorManualTypeInForm.STypeInSeconds", "s"};
constexpr TResourceString STypeInSize{"PreviewEditorManualTypeInForm.STypeInSize", " Größe: "};
constexpr TResourceString STypeInWidth{"PreviewEditorManualTypeInForm.STypeInWidth", "&Breite:"};
constexpr TResourceString STypeInHeight{"PreviewEditorManualTypeInForm.STypeInHeight", "&Höhe:"};
constexpr TResourceString STypeInSizeFree{"PreviewEditorManualTypeInForm.STypeInSizeFree", "Frei einstellbar"};
constexpr TResourceString STypeInSizePrev{"PreviewEditorManualTypeInForm.STypeInSizePrev", "Größe des Vorgängers"};
constexpr TResourceString STypeInEdges{"PreviewEditorManualTypeInForm.STypeInEdges", " Kanten: "};
constexpr TResourceString STypeInLeft{"PreviewEditorManualTypeInForm.STypeInLeft", "&Links:"};
constexpr TResourceString STypeInTop{"PreviewEditorManualTypeInForm.STypeInTop", "&Oben:"};
constexpr TResourceString STypeInRight{"PreviewEditorManualTypeInForm.STypeInRight", "&Rechts:"};
constexpr TResourceString STypeInBottom{"PreviewEditorManualTypeInForm.STypeInBottom", "&Unten:"};
constexpr TResourceString STypeInEdgeType{"PreviewEditorManualTypeInForm.STypeInEdgeType", "&Kurventyp: "};
constexpr TResourceString STypeInSmooth{"PreviewEditorManualTypeInForm.STypeInSmooth", "Weiche Kurve"};
constexpr TResourceString STypeInHard{"PreviewEditorManualTypeInForm.STypeInHard", "Harte Kurve"};
constexpr TResourceString STypeInRotation{"PreviewEditorManualTypeInForm.STypeInRotation", " Drehung: "};
constexpr TResourceString STypeInAngle{"PreviewEditorManualTypeInForm.STypeInAngle", "&Winkel:"};
constexpr TResourceString STypeInRelative{"PreviewEditorManualTypeInForm.STypeInRelative", "Relative Eingabe"};
constexpr TResourceString STypeInDecimals{"PreviewEditorManualTypeInForm.STypeInDecimals", "Hohe Genauigkeit"};
// MarkLine looks for these two placeholders literally, so a translation must spell them exactly
// this way, though it may put them in another order.
constexpr TResourceString STypeInMark{"PreviewEditorManualTypeInForm.STypeInMark", "Marke %d - %.2f s"};

// Appended to the application's own registry key without a separator, so that key has to end with
// one if this is to become a subkey.
constexpr const char* TypeInRegistrySuffix = "LayoutDesignerTypeIn";

// The one dialog. A QPointer turns null by itself when the dialog is destroyed along with its
// owner window, so GetManualTypeIn notices and makes another.
QPointer<TPreviewEditorManualTypeIn> manualTypeIn;

QString TypeInText(const TResourceString& s) { return QString::fromStdString(LoadResString(s)); }

// The bounds and the step are in the unit shown to the user, not in the unit of the path; the
// conversion happens when a value is read or set.
TVantoSpinEdit* NewTypeInEdit(QWidget* parent, const char* name, long double minimum, long double maximum,
                              long double step) {
  auto* edit = new TVantoSpinEdit(parent);
  edit->setObjectName(name);
  edit->SetMinValue(minimum);
  edit->SetMaxValue(maximum);
  edit->SetIncrement(step);
  return edit;
}

// The label shares the field's parent, so disabling the group greys both. The optional out
// parameter is for a label that has to be disabled on its own, as UpdateState does with the one
// for the time.
void AddTypeInRow(QGridLayout* grid, int row, const TResourceString& caption, QWidget* field, QLabel** label = nullptr) {
  auto* l = new QLabel(TypeInText(caption), field->parentWidget());
  l->setBuddy(field);
  grid->addWidget(l, row, 0);
  grid->addWidget(field, row, 1);
  if (label != nullptr) *label = l;
}

// Silences the edits' change handlers while the controls are filled: a new
// value, value type, precision or bound may fire them.
class TQuietTypeInEdits {
public:
  // Takes each handler out and leaves the edit with none. An edit must be listed only once: a
  // second entry would keep the empty handler and put that back last, and the edit would stay
  // silent for good. Nesting is harmless, since the outer object restores the real handler.
  explicit TQuietTypeInEdits(std::initializer_list<TVantoSpinEdit*> edits) {
    for (TVantoSpinEdit* edit : edits) FKept.emplace_back(edit, std::exchange(edit->OnChange, nullptr));
  }
  // Runs on every way out of the scope, also after an exception, so no edit is left without its
  // handler.
  ~TQuietTypeInEdits() {
    for (auto& [edit, handler] : FKept) edit->OnChange = std::move(handler);
  }
  // A copy would hand the same handlers back a second time, at the end of another scope.
  TQuietTypeInEdits(const TQuietTypeInEdits&) = delete;
  TQuietTypeInEdits& operator=(const TQuietTypeInEdits&) = delete;

private:
  std::vector<std::pair<TVantoSpinEdit*, std::function<void(TJvSpinEdit*)>>> FKept;
};

// "Marke %d - %.2f s" with the locale's decimal separator.
std::string MarkLine(int number, std::int32_t time) {
  // Mark 3 at 2500 ms becomes "Marke 3 - 2,50 s" where the decimal separator is a comma. The
  // placeholders are searched and replaced rather than passed to a printf function, so a
  // translated pattern that lacks one merely shows less, with no mismatch between format and
  // arguments.
  std::string pattern = LoadResString(STypeInMark);
  char seconds[64];
  std::snprintf(seconds, sizeof seconds, "%.2f", static_cast<double>(time) / 1000);
  std::string text = seconds;
  const std::string::size_type dot = text.find('.');
  // Replaces only the point between whole and decimal digits. If the C library already wrote
  // another separator, no point is found and the text stays as it is.
  if (dot != std::string::npos) text.replace(dot, 1, LocaleNumberSeparators().Decimal);
  const std::string::size_type d = pattern.find("%d");
  if (d != std::string::npos) pattern.replace(d, 2, std::to_string(number));
  const std::string::size_type f = pattern.find("%.2f");
  if (f != std::string::npos) pattern.replace(f, 4, text);
  return pattern;
}

// Without application information the suffix alone is the key. Both saving and restoring the
// placement come through here, so they agree on the place.
std::string TypeInRegistryKey() {
  const IPtr<IApplicationInfo> info = FindApplicationInfo();
  return (info ? info->GetRegistryKey() : std::string()) + TypeInRegistrySuffix;
}

}  // namespace

// Builds all controls first, then connects the handlers, then brings the still editorless dialog
// into a consistent state. A tool window that stays on top remains visible while the user works in
// the layout window.
TPreviewEditorManualTypeIn::TPreviewEditorManualTypeIn(QWidget* owner)
    : QDialog(owner, Qt::Tool | Qt::WindowStaysOnTopHint) {
  setObjectName("PreviewEditorManualTypeIn");
  setWindowTitle(TypeInText(STypeInCaption));
  auto* layout = new QVBoxLayout(this);

  auto* itemRow = new QHBoxLayout();
  ItemComboBox = new QComboBox(this);
  ItemComboBox->setObjectName("ItemComboBox");
  ItemComboBox->setMaxVisibleItems(15);
  ItemUpDown = new QWidget(this);
  ItemUpDown->setObjectName("ItemUpDown");
  auto* upDown = new QVBoxLayout(ItemUpDown);
  upDown->setContentsMargins(0, 0, 0, 0);
  upDown->setSpacing(0);
  ItemUpButton = new QToolButton(ItemUpDown);
  ItemUpButton->setObjectName("ItemUpButton");
  ItemUpButton->setArrowType(Qt::UpArrow);
  ItemDownButton = new QToolButton(ItemUpDown);
  ItemDownButton->setObjectName("ItemDownButton");
  ItemDownButton->setArrowType(Qt::DownArrow);
  upDown->addWidget(ItemUpButton);
  upDown->addWidget(ItemDownButton);
  itemRow->addWidget(ItemComboBox, 1);
  itemRow->addWidget(ItemUpDown);
  layout->addLayout(itemRow);

  CenterGroupBox = new QGroupBox(TypeInText(STypeInCenter), this);
  CenterGroupBox->setObjectName("CenterGroupBox");
  auto* center = new QGridLayout(CenterGroupBox);
  // Negative coordinates are allowed because a mark may lie outside the show area to the left or
  // above.
  XEdit = NewTypeInEdit(CenterGroupBox, "XEdit", -999999, 999999, 10);
  YEdit = NewTypeInEdit(CenterGroupBox, "YEdit", -999999, 999999, 10);
  // Entered in seconds while the path counts milliseconds. The upper bound of 99999 gives 99999000
  // ms, which still fits a 32-bit integer.
  TimeEdit = NewTypeInEdit(CenterGroupBox, "TimeEdit", 0, 99999, 0.5L);
  TimeEdit->SetValueType(vtFloat);
  TimeEdit->SetSuffix(LoadResString(STypeInSeconds));
  AddTypeInRow(center, 0, STypeInX, XEdit);
  AddTypeInRow(center, 1, STypeInY, YEdit);
  AddTypeInRow(center, 2, STypeInTime, TimeEdit, &TimeLabel);
  layout->addWidget(CenterGroupBox);

  SizeGroupBox = new QGroupBox(TypeInText(STypeInSize), this);
  SizeGroupBox->setObjectName("SizeGroupBox");
  auto* size = new QGridLayout(SizeGroupBox);
  // An absolute size is at least 1, because a negative one in the key means that the size is
  // inherited. UpdateControls lowers this bound for relative input, where shrinking needs negative
  // numbers.
  WidthEdit = NewTypeInEdit(SizeGroupBox, "WidthEdit", 1, 999999, 10);
  HeightEdit = NewTypeInEdit(SizeGroupBox, "HeightEdit", 1, 999999, 10);
  SizeModeComboBox = new QComboBox(SizeGroupBox);
  SizeModeComboBox->setObjectName("SizeModeComboBox");
  // The order of the two entries is part of the logic: index 0 means the mark's own size and index
  // 1 the predecessor's, both in the handler below and in UpdateControls.
  SizeModeComboBox->addItem(TypeInText(STypeInSizeFree));
  SizeModeComboBox->addItem(TypeInText(STypeInSizePrev));
  AddTypeInRow(size, 0, STypeInWidth, WidthEdit);
  AddTypeInRow(size, 1, STypeInHeight, HeightEdit);
  size->addWidget(SizeModeComboBox, 2, 0, 1, 2);
  layout->addWidget(SizeGroupBox);

  EdgesGroupBox = new QGroupBox(TypeInText(STypeInEdges), this);
  EdgesGroupBox->setObjectName("EdgesGroupBox");
  auto* edges = new QGridLayout(EdgesGroupBox);
  LeftEdit = NewTypeInEdit(EdgesGroupBox, "LeftEdit", -999999, 999999, 10);
  TopEdit = NewTypeInEdit(EdgesGroupBox, "TopEdit", -999999, 999999, 10);
  RightEdit = NewTypeInEdit(EdgesGroupBox, "RightEdit", -999999, 999999, 10);
  BottomEdit = NewTypeInEdit(EdgesGroupBox, "BottomEdit", -999999, 999999, 10);
  EdgeTypeComboBox = new QComboBox(EdgesGroupBox);
  EdgeTypeComboBox->setObjectName("EdgeTypeComboBox");
  EdgeTypeComboBox->addItem(TypeInText(STypeInSmooth));
  EdgeTypeComboBox->addItem(TypeInText(STypeInHard));
  AddTypeInRow(edges, 0, STypeInLeft, LeftEdit);
  AddTypeInRow(edges, 1, STypeInTop, TopEdit);
  AddTypeInRow(edges, 2, STypeInRight, RightEdit);
  AddTypeInRow(edges, 3, STypeInBottom, BottomEdit);
  AddTypeInRow(edges, 4, STypeInEdgeType, EdgeTypeComboBox);
  layout->addWidget(EdgesGroupBox);

  RotationGroupBox = new QGroupBox(TypeInText(STypeInRotation), this);
  RotationGroupBox->setObjectName("RotationGroupBox");
  auto* rotation = new QGridLayout(RotationGroupBox);
  AngleEdit = NewTypeInEdit(RotationGroupBox, "AngleEdit", -359, 359, 1);
  AngleEdit->SetValueType(vtFloat);
  AddTypeInRow(rotation, 0, STypeInAngle, AngleEdit);
  layout->addWidget(RotationGroupBox);
  RotationGroupBox->hide();

  RelativeCheck = new QCheckBox(TypeInText(STypeInRelative), this);
  RelativeCheck->setObjectName("RelativeCheck");
  DecimalsCheckBox = new QCheckBox(TypeInText(STypeInDecimals), this);
  DecimalsCheckBox->setObjectName("DecimalsCheckBox");
  layout->addWidget(RelativeCheck);
  layout->addWidget(DecimalsCheckBox);
  // Ties the window to the layout's size hint, so the user cannot resize it and it adapts when a
  // group is shown or hidden.
  layout->setSizeConstraint(QLayout::SetFixedSize);

  // 2.5 typed as seconds becomes 2500 ms. Rounding instead of cutting off keeps a product that
  // lands just below a whole number from losing a millisecond.
  TimeEdit->OnChange = [this](TJvSpinEdit*) {
    const auto ms = static_cast<std::int32_t>(std::lround(static_cast<double>(TimeEdit->GetValue()) * 1000));
    ApplyEdit([&](IRectItemPreviewEditor* e) { e->SetCurrentKeyTime(ms, Relative()); });
  };
  // The eight geometry edits differ only in the setter they call, so a table of member pointers
  // replaces eight handlers. A new geometry field also has to be added to the two lists at the top
  // of UpdateControls, for its unit and for its silence.
  const std::pair<TVantoSpinEdit*, void (IRectItemPreviewEditor::*)(std::int32_t, bool)> setters[] = {
      {XEdit, &IRectItemPreviewEditor::SetX},         {YEdit, &IRectItemPreviewEditor::SetY},
      {LeftEdit, &IRectItemPreviewEditor::SetLeft},   {TopEdit, &IRectItemPreviewEditor::SetTop},
      {RightEdit, &IRectItemPreviewEditor::SetRight}, {BottomEdit, &IRectItemPreviewEditor::SetBottom},
      {WidthEdit, &IRectItemPreviewEditor::SetWidth}, {HeightEdit, &IRectItemPreviewEditor::SetHeight}};
  for (const auto& [edit, setter] : setters)
    edit->OnChange = [this, edit = edit, setter = setter](TJvSpinEdit*) {
      // The value is read before the editor is called, and the relative flag decides whether the
      // setter gets a new value or a difference.
      const std::int32_t value = ScaledValue(edit);
      ApplyEdit([&](IRectItemPreviewEditor* e) { (e->*setter)(value, Relative()); });
    };
  // The activated signal comes only from a choice by the user, not from setCurrentIndex, so
  // filling the box in UpdateControls does not lead back here.
  connect(SizeModeComboBox, &QComboBox::activated, this, [this](int index) {
    ApplyEdit([&](IRectItemPreviewEditor* e) {
      if (index == 0)
        e->UseOwnSize();
      else
        e->UseSizeOfPredecessor();
    });
  });
  connect(EdgeTypeComboBox, &QComboBox::activated, this, [this](int index) {
    ApplyEdit([&](IRectItemPreviewEditor* e) { e->SetEdgeType(index == 1 ? 1 : 0); });
  });
  // UpdateControls adds one entry per key in path order, so the index in the box is the index of
  // the mark. The address of the local copy is needed only during the call.
  connect(ItemComboBox, &QComboBox::activated, this, [this](int index) {
    const std::int32_t selected = index;
    ApplyEdit([&](IRectItemPreviewEditor* e) { e->SetSelection(&selected, 1); });
  });
  connect(ItemUpButton, &QToolButton::clicked, this, [this] { ItemUpDownClick(true); });
  connect(ItemDownButton, &QToolButton::clicked, this, [this] { ItemUpDownClick(false); });
  // Changes the meaning of the fields at once: they go to 0 for differences or back to the mark's
  // own values.
  connect(RelativeCheck, &QCheckBox::toggled, this, [this] { UpdateControls(); });
  // Affects only how the eight geometry edits show and accept numbers; the time edit keeps its own
  // precision.
  connect(DecimalsCheckBox, &QCheckBox::toggled, this, [this](bool on) {
    Decimals = on ? 3 : 0;
    UpdateControls();
  });
  // With no editor yet, this pair disables the groups and leaves the boxes without a selection.
  UpdateState();
  UpdateControls();
}

// Unsubscribing comes first, or a notifier would go on calling a destroyed object. The global
// pointer is cleared here rather than left to Qt, so nobody finds the half-destroyed dialog while
// the base classes are still being taken down.
TPreviewEditorManualTypeIn::~TPreviewEditorManualTypeIn() {
  Unsubscribe();
  if (manualTypeIn == this) manualTypeIn = nullptr;
}

// The handlers are built again from the same method and object as in SetEditor, which is how the
// notifiers can match them. Calling it without a subscription does nothing, since both pointers
// are then null.
void TPreviewEditorManualTypeIn::Unsubscribe() {
  if (FChangeNotifier)
    FChangeNotifier->Unsubscribe(TChangeHandler::Of<&TPreviewEditorManualTypeIn::EditorChangedThunk>(this));
  if (FDestroyNotifier)
    FDestroyNotifier->Unsubscribe(TChangeHandler::Of<&TPreviewEditorManualTypeIn::EditorDestroyedThunk>(this));
  FChangeNotifier = nullptr;
  FDestroyNotifier = nullptr;
}

// Moves the dialog to another editor, or to none with nullptr. The old subscriptions go before the
// new ones are made, so a change in the previous editor no longer refreshes the dialog.
void TPreviewEditorManualTypeIn::SetEditor(IRectItemPreviewEditor* E) {
  // The same editor again is ignored, which prevents a second subscription. Callers that want
  // fresh values for it have to update the controls themselves, as ManualTypeInFollow does.
  if (E == FEditor) return;
  Unsubscribe();
  FEditor = E;
  if (FEditor != nullptr) {
    FChangeNotifier = FEditor->GetChangeNotifier();
    FDestroyNotifier = FEditor->GetDestroyNotifier();
    // An editor may return no notifier; the dialog then still refreshes after its own edits,
    // because ApplyEdit posts the message too.
    if (FChangeNotifier)
      FChangeNotifier->Subscribe(TChangeHandler::Of<&TPreviewEditorManualTypeIn::EditorChangedThunk>(this), 0);
    if (FDestroyNotifier)
      FDestroyNotifier->Subscribe(TChangeHandler::Of<&TPreviewEditorManualTypeIn::EditorDestroyedThunk>(this), 0);
  }
  UpdateState();
  UpdateControls();
}

// The arguments of the notice are not needed, since the refresh reads everything from the editor
// again.
void TPreviewEditorManualTypeIn::EditorChangedThunk(IInterface*, std::intptr_t, std::intptr_t) { EditorChanged(); }

void TPreviewEditorManualTypeIn::EditorDestroyedThunk(IInterface*, std::intptr_t, std::intptr_t) {
  // The editor is still whole while it says so; afterwards nothing may reach it.
  SetEditor(nullptr);
}

// Posts instead of refreshing at once. The notice may arrive in the middle of a setter, called
// from an edit's own handler, where refilling that edit would disturb both.
void TPreviewEditorManualTypeIn::EditorChanged() { PostMessageEvent(this, ManualTypeInRefreshMessage); }

bool TPreviewEditorManualTypeIn::event(QEvent* event) {
  if (event->type() == MessageEventType(ManualTypeInRefreshMessage)) {
    // The message being handled has already left the queue, so this discards only further ones: an
    // edit that posts twice costs one refresh. It happens before the update, so a change announced
    // during the refresh still gets its own.
    QCoreApplication::removePostedEvents(this, MessageEventType(ManualTypeInRefreshMessage));
    ++FRefreshCount;
    UpdateState();
    UpdateControls();
    return true;
  }
  return QDialog::event(event);
}

// The one way by which the controls change the editor. It posts a refresh even if the editor
// announces nothing, so a value the editor adjusted or refused is replaced by the real one. After
// the call only the dialog itself is used, as the editor may have been detached by then.
template <class F>
void TPreviewEditorManualTypeIn::ApplyEdit(F call) {
  if (FEditor == nullptr) return;
  call(FEditor);
  EditorChanged();
}

// The inverse of the division by Scale in UpdateControls. If Scale were 10, a typed 12.5 would
// become 125, and 125 would be shown as 12.5 again.
std::int32_t TPreviewEditorManualTypeIn::ScaledValue(TVantoSpinEdit* edit) const {
  return static_cast<std::int32_t>(std::lround(static_cast<double>(edit->GetValue()) * Scale));
}

bool TPreviewEditorManualTypeIn::Relative() const { return RelativeCheck->isChecked(); }

// Decides only what can be used and sets no values. Everything depends on a current mark; without
// an editor, key and path are null and all of it ends up disabled.
void TPreviewEditorManualTypeIn::UpdateState() {
  // False without an editor as well, so the conditions below that start with canAdd may use
  // FEditor without another test.
  const bool canAdd = FEditor != nullptr && !Query<ICantAddPointsEditor>(FEditor);
  TTimeRectValue* key = FEditor != nullptr ? FEditor->GetCurrentKey() : nullptr;
  TTimeToRectValue* path = FEditor != nullptr ? FEditor->GetPath() : nullptr;
  const bool hasKey = key != nullptr;
  const bool many = hasKey && path != nullptr && path->GetCount() > 1;
  ItemComboBox->setEnabled(many);
  ItemUpDown->setEnabled(hasKey);
  for (QGroupBox* group : {EdgesGroupBox, SizeGroupBox, CenterGroupBox, RotationGroupBox}) group->setEnabled(hasKey);
  if (hasKey) {
    // A negative size stands for one taken over from the predecessor. The edit then shows a
    // resolved number that does not belong to this mark, so it cannot be typed over until the mark
    // gets its own size.
    WidthEdit->setEnabled(key->Width >= 0);
    HeightEdit->setEnabled(key->Height >= 0);
  }
  // The first mark has no predecessor, so there is nothing to choose between for its size.
  const bool notFirst = hasKey && path != nullptr && path->IndexOfKey(key) != 0;
  SizeModeComboBox->setEnabled(canAdd && notFirst && !FEditor->GetSizeFromFirstOnly());
  TimeEdit->setEnabled(canAdd && hasKey);
  TimeLabel->setEnabled(canAdd && hasKey);
}

// Fills all controls from the editor. The order counts: value type and precision first, then the
// bounds, then the values, so that each number meets the format and range it is meant for.
void TPreviewEditorManualTypeIn::UpdateControls() {
  TVantoSpinEdit* const scaled[] = {XEdit, YEdit, WidthEdit, HeightEdit, LeftEdit, TopEdit, RightEdit, BottomEdit};
  // Must come before the first change to an edit and last to the end of the method. Otherwise a
  // filled-in number would go back to the editor as if typed, and in relative mode even as a
  // difference.
  const TQuietTypeInEdits quiet{XEdit, YEdit, WidthEdit, HeightEdit, LeftEdit, TopEdit, RightEdit, BottomEdit, TimeEdit};
  for (TVantoSpinEdit* edit : scaled) {
    edit->SetValueType(Decimals != 0 ? vtFloat : vtInteger);
    edit->SetDecimal(Decimals);
  }
  TTimeRectValue* key = FEditor != nullptr ? FEditor->GetCurrentKey() : nullptr;
  TTimeToRectValue* path = FEditor != nullptr ? FEditor->GetPath() : nullptr;
  {
    // Clearing and refilling moves the current index several times; blocked, these steps send no
    // signals. An index of -1 leaves the box without a selection when there is no current mark.
    const QSignalBlocker blocker(ItemComboBox);
    ItemComboBox->clear();
    const std::int32_t keys = path != nullptr ? path->GetCount() : 0;
    for (std::int32_t i = 0; i < keys; ++i)
      ItemComboBox->addItem(QString::fromStdString(MarkLine(i + 1, path->GetKey(i)->Time)));
    ItemComboBox->setCurrentIndex(key != nullptr ? path->IndexOfKey(key) : -1);
  }
  const QSignalBlocker sizeBlocker(SizeModeComboBox);
  const QSignalBlocker edgeBlocker(EdgeTypeComboBox);
  // Relative fields hold differences, so they start at 0 and may go below it. Since a refresh
  // follows each edit, they return to 0 after each entry, and typing 10 twice sends a difference
  // of 10 two times.
  if (Relative()) {
    WidthEdit->SetMinValue(-999999);
    HeightEdit->SetMinValue(-999999);
    TimeEdit->SetMinValue(-99999);
    for (TVantoSpinEdit* edit : scaled) edit->SetValue(0);
    TimeEdit->SetValue(0);
  } else {
    WidthEdit->SetMinValue(1);
    HeightEdit->SetMinValue(1);
    TimeEdit->SetMinValue(0);
    // Without a current mark the edits keep their last numbers, greyed out by UpdateState.
    if (key != nullptr) {
      const long double scale = Scale;
      TRect bounds;
      // The edges are not stored in the key; they are worked out from it together with the path,
      // which is needed where the size comes from an earlier mark.
      GetTimeRectBounds(key, false, path, bounds);
      LeftEdit->SetValue(bounds.Left / scale);
      TopEdit->SetValue(bounds.Top / scale);
      RightEdit->SetValue(bounds.Right / scale);
      BottomEdit->SetValue(bounds.Bottom / scale);
      XEdit->SetValue(key->X / scale);
      YEdit->SetValue(key->Y / scale);
      // The key counts milliseconds and the field seconds: 2500 is shown as 2.5.
      TimeEdit->SetValue(key->Time / 1000.0L);
      // An inherited size is resolved through the path so that the user sees the size in effect
      // instead of the negative marker.
      if (key->Width < 0) {
        std::int32_t width = 0;
        std::int32_t height = 0;
        if (path != nullptr) path->GetKeySize(key, width, height);
        SizeModeComboBox->setCurrentIndex(1);
        WidthEdit->SetValue(width / scale);
        HeightEdit->SetValue(height / scale);
      } else {
        SizeModeComboBox->setCurrentIndex(0);
        WidthEdit->SetValue(key->Width / scale);
        HeightEdit->SetValue(key->Height / scale);
      }
      // Index 1 is the hard curve, matching what the handler sends; any other edge type is shown
      // as smooth.
      EdgeTypeComboBox->setCurrentIndex(key->EdgeType == 1 ? 1 : 0);
    }
  }
  // No mark means no choice, so both boxes are emptied rather than left showing the state of the
  // previous mark.
  if (key == nullptr) {
    SizeModeComboBox->setCurrentIndex(-1);
    EdgeTypeComboBox->setCurrentIndex(-1);
  }
  RotationGroupBox->hide();
}

// Up means the mark before, down the one after, without wrapping round. With three marks, down
// from index 1 selects 2, and down from 2 does nothing. With no mark selected the index is -1 and
// neither direction finds a target.
void TPreviewEditorManualTypeIn::ItemUpDownClick(bool up) {
  const int index = ItemComboBox->currentIndex();
  int target = -1;
  if (up && index > 0)
    target = index - 1;
  else if (!up && index >= 0 && index < ItemComboBox->count() - 1)
    target = index + 1;
  if (target < 0) return;
  {
    // The box moves at once, although the refresh would move it later: a second click before the
    // posted message is handled then goes on from the new mark.
    const QSignalBlocker blocker(ItemComboBox);
    ItemComboBox->setCurrentIndex(target);
  }
  const std::int32_t selected = target;
  ApplyEdit([&](IRectItemPreviewEditor* e) { e->SetSelection(&selected, 1); });
}

// Restores the saved placement on the first showing only, so that hiding and showing the dialog
// later leaves it where the user put it. The flag is set before the attempt, and a failure is
// therefore not repeated.
void TPreviewEditorManualTypeIn::showEvent(QShowEvent* event) {
  if (!FPlacementRestored) {
    FPlacementRestored = true;
    try {
      TRegistry registry;
      registry.SetRootKey(HKEY_CURRENT_USER);
      // A missing key or value is the normal case on the first use and leaves the position to Qt.
      if (registry.OpenKeyReadOnly(TypeInRegistryKey()) && registry.ValueExists("Geometry")) {
        const std::vector<std::uint8_t> geometry = registry.ReadBinaryData("Geometry");
        RestoreWindowPlacement(
            this, QByteArray(reinterpret_cast<const char*>(geometry.data()), static_cast<qsizetype>(geometry.size())),
            minimumSize());
      }
    } catch (const std::exception&) {
      // A placement that cannot be read leaves the window where Qt puts it.
    }
  }
  QDialog::showEvent(event);
}

// Saves on hiding rather than in the destructor, while the window still has its full geometry.
void TPreviewEditorManualTypeIn::hideEvent(QHideEvent* event) {
  SavePlacement();
  QDialog::hideEvent(event);
}

// Writes the same "Geometry" value that showEvent reads. An exception must not escape from here,
// as the method runs inside a Qt event handler.
void TPreviewEditorManualTypeIn::SavePlacement() {
  try {
    TRegistry registry;
    registry.SetRootKey(HKEY_CURRENT_USER);
    if (!registry.OpenKey(TypeInRegistryKey(), true)) return;
    const QByteArray geometry = saveGeometry();
    registry.WriteBinaryData("Geometry", geometry.constData(), static_cast<int>(geometry.size()));
  } catch (const std::exception&) {
    // The placement is a convenience: a registry that refuses it changes nothing.
  }
}

// --- the one dialog ---

TPreviewEditorManualTypeIn* FindManualTypeIn() { return manualTypeIn.data(); }

// The dialog belongs to the window active when it is first needed and is destroyed with it. With
// no active window it has no owner, and then FinalizePreviewEditorManualTypeInForm deletes it.
TPreviewEditorManualTypeIn* GetManualTypeIn() {
  if (manualTypeIn.isNull()) manualTypeIn = new TPreviewEditorManualTypeIn(QApplication::activeWindow());
  return manualTypeIn.data();
}

// Follows a change of editor or selection, but does not create the dialog if nobody has opened it.
// The two updates are needed because SetEditor returns early when the editor is the same and only
// its current mark has changed.
void ManualTypeInFollow(IRectItemPreviewEditor* editor) {
  if (TPreviewEditorManualTypeIn* dialog = FindManualTypeIn()) {
    dialog->SetEditor(editor);
    dialog->UpdateState();
    dialog->UpdateControls();
  }
}

// The comparison matters: the end of some other editor must not take the dialog away from the one
// it is showing.
void ManualTypeInEditorDestroyed(IRectItemPreviewEditor* editor) {
  if (TPreviewEditorManualTypeIn* dialog = FindManualTypeIn())
    if (dialog->Editor() == editor) dialog->SetEditor(nullptr);
}

// The editor is set before the dialog is shown, so it appears already filled. Raising it matters
// when it is open but covered.
void ShowManualTypeIn(IRectItemPreviewEditor* editor) {
  TPreviewEditorManualTypeIn* dialog = GetManualTypeIn();
  dialog->SetEditor(editor);
  dialog->show();
  dialog->raise();
}

// Connects the preview window to this dialog through function pointers, so that window needs no
// direct dependency on it.
void InitializePreviewEditorManualTypeInForm() {
  PreviewWindowHooks().ShowManualInput = &ShowManualTypeIn;
  PreviewWindowHooks().ManualInputFollow = &ManualTypeInFollow;
}

// The hooks are cleared before the deletion, so no call through them can bring the dialog back.
// Deleting is harmless if none was made or its owner has already destroyed it, since the pointer
// is then null.
void FinalizePreviewEditorManualTypeInForm() {
  PreviewWindowHooks().ShowManualInput = nullptr;
  PreviewWindowHooks().ManualInputFollow = nullptr;
  delete manualTypeIn.data();
}
