#pragma once
// Small tools for widgets: setting a value without firing the widget's change
// signals, enabling a widget tree, laying controls out in columns, placing a
// control in a rectangle, and copying an image list over a colour.
//
// A "control" is a QWidget; its child controls are its direct child widgets
// that are not windows of their own, in the order of QObject::children().
// Everything here runs in the main thread, like the widgets it changes.

#include "framework/vcl/ImgList.h"
#include "framework/vcl/Types.h"

#include <cstdint>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QFrame;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;
class QScrollBar;
class QSlider;
class QString;
class QTextEdit;
class QToolButton;
class QWidget;

// --- quiet setters ---
// Each sets the value with the widget's signals blocked, so no change or
// click handler runs; the handlers stay connected, also when setting throws.
// A nil widget is ignored.

void SetMemoTextQuiet(QPlainTextEdit* Memo, const std::string& Text);
void SetMemoTextQuiet(QTextEdit* Memo, const std::string& Text);
void SetEditTextQuiet(QLineEdit* Edit, const std::string& Text);
void SetScrollBarPositionQuiet(QScrollBar* ScrollBar, int Position);
void SetTrackBarPositionQuiet(QSlider* TrackBar, int Position);
// Only when the current index differs.
void SetComboBoxItemIndexQuiet(QComboBox* ComboBox, int Index);
// The radio buttons the change unchecks (its group, else its auto-exclusive
// siblings) stay quiet as well.
void SetRadioButtonCheckedQuiet(QRadioButton* RadioButton, bool Checked);
void SetCheckBoxCheckedQuiet(QCheckBox* CheckBox, bool Checked);
// A checkable button is checked or unchecked; any other is shown pressed.
void SetToolButtonDownQuiet(QToolButton* ToolButton, bool Down);

// Enables or disables the child controls first, depth first in index order,
// then the control itself. Whatever setting one control throws is swallowed,
// so one failing control does not keep the others as they were.
void SetControlEnabledRecursive(QWidget* Control, bool Enabled);

// A frameless panel inside Parent with the object name given.
QFrame* NewPanel(QWidget* Parent, const char* Name);

// Target is emptied and gets each of Source's images tinted with Color (a
// system colour is resolved) in a 32-bit bitmap of Target's image size, the
// image at the top left. Images that cannot be read are skipped. Source and
// Target may be the same list.
void CopyImageListOnColor(TCustomImageList* Source, TCustomImageList* Target, TColor Color);

// Moves Control inside Rect without resizing it. Placement: 1 centred (a
// control larger than Rect overhangs it equally), 2 top left, 3 top right,
// 4 bottom left, 5 bottom right; any other value leaves it where it is.
void PlaceControlInRect(const TRect& Rect, int Placement, QWidget* Control);

// --- anchors ---
// Qt widgets have no anchors; the column layout asks for them, so a form
// records a control's anchors on the widget.

enum TAnchorKind : std::uint8_t { akLeft, akTop, akRight, akBottom };
// A set of TAnchorKind, one bit each.
using TAnchors = std::uint8_t;

constexpr TAnchors AnchorBit(TAnchorKind Kind) { return static_cast<TAnchors>(1u << Kind); }
constexpr bool HasAnchor(TAnchors Anchors, TAnchorKind Kind) { return (Anchors & AnchorBit(Kind)) != 0; }
inline constexpr TAnchors kDefaultAnchors = AnchorBit(akLeft) | AnchorBit(akTop);

// Left and top unless set otherwise.
TAnchors GetControlAnchors(const QWidget* Control);
void SetControlAnchors(QWidget* Control, TAnchors Anchors);

// --- columns ---

inline constexpr int kDefaultColumnGap = 4;
inline constexpr std::int32_t kDefaultDesignDPI = 96;

// One control of a column with the limits of the column's width.
struct TControlAlignInfo {
  QWidget* Control = nullptr;
  std::int32_t MinWidth = 0;  // 0: no limit
  std::int32_t MaxWidth = 0;  // 0: no limit
  // With akRight the control's right edge stays where it is.
  TAnchors Anchors = kDefaultAnchors;
  // The screen resolution MinWidth and MaxWidth were given for.
  std::int32_t DesignDPI = kDefaultDesignDPI;
  bool ScaleToScreen = true;
};

using TControlAlignInfoArray = std::vector<TControlAlignInfo>;  // one column
using TControlAlignInfoArrayArray = std::vector<TControlAlignInfoArray>;
using TControlArray = std::vector<QWidget*>;

TControlArray MakeControlArray(const std::vector<QWidget*>& Controls);

// One column per control, with the control's own anchors and no limits.
// A Gap of -1 takes kDefaultColumnGap.
void AlignControlColumns(const TControlArray& Controls, int Gap = -1);
// One column per group.
void AlignControlColumnGroups(const std::vector<TControlArray>& Groups, int Gap = -1);
// Lays the columns out side by side from the left edge of the first column's
// first control: each column as wide as its widest control within its
// limits (scaled from DesignDPI to the control's screen resolution), or as
// a right-anchored control's fixed right edge demands; every control of a
// column gets the column's left edge and width. Fewer than two columns, or
// a first column without a control, leave everything as it is; entries
// without a control are passed over.
void AlignColumns(const TControlAlignInfoArrayArray& Columns, int Gap = -1);

// "Text (*.a)|*.a" (the class library's filter) as a Qt name filter: "Text (*.a)".
QString QtFilter(const std::string& filter);
