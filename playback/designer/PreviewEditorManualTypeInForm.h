#pragma once
// "Layoutdesigner - Manuelle Eingabe": one tool window that stays on top and
// shows the numbers of the current mark of whichever rectangle editor is
// active (centre, time, size, edges, curve type), in thousandths of the show
// area; a typed value goes to the editor on Return or when the field is
// left, as an absolute value or, with "Relative Eingabe", added to the
// marks. It follows the editor's change notifications, a burst of them
// refreshing it once, and lets go of an editor when it is destroyed.
// Main thread only.

#include "slideshow/PreviewEditorInt.h"

#include <QDialog>

#include <cstdint>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QToolButton;
class TVantoSpinEdit;

// The message that refreshes the dialog; a burst of them is served once.
inline constexpr int ManualTypeInRefreshMessage = 1025;

class TPreviewEditorManualTypeIn : public QDialog {
public:
  explicit TPreviewEditorManualTypeIn(QWidget* owner);
  ~TPreviewEditorManualTypeIn() override;

  // Follows E from now on (nil: none), and refreshes.
  void SetEditor(IRectItemPreviewEditor* E);
  IRectItemPreviewEditor* Editor() const { return FEditor; }
  // Which controls can be used for the editor's current mark.
  void UpdateState();
  // The controls show the current mark, without firing their change events.
  void UpdateControls();
  // Posts the refresh message.
  void EditorChanged();
  // The list index one up (above 0) or down (below the last), taken as the selection.
  void ItemUpDownClick(bool up);
  // Refreshes served since the dialog was made.
  int RefreshCount() const { return FRefreshCount; }

  // Path units per shown unit: a whole show width reads 1000.
  static constexpr std::int32_t Scale = 1000;
  std::int32_t Decimals = 0;

  QComboBox* ItemComboBox = nullptr;
  QWidget* ItemUpDown = nullptr;
  QToolButton* ItemUpButton = nullptr;
  QToolButton* ItemDownButton = nullptr;
  QGroupBox* CenterGroupBox = nullptr;
  TVantoSpinEdit* XEdit = nullptr;
  TVantoSpinEdit* YEdit = nullptr;
  QLabel* TimeLabel = nullptr;
  TVantoSpinEdit* TimeEdit = nullptr;
  QGroupBox* SizeGroupBox = nullptr;
  TVantoSpinEdit* WidthEdit = nullptr;
  TVantoSpinEdit* HeightEdit = nullptr;
  QComboBox* SizeModeComboBox = nullptr;
  QGroupBox* EdgesGroupBox = nullptr;
  TVantoSpinEdit* LeftEdit = nullptr;
  TVantoSpinEdit* TopEdit = nullptr;
  TVantoSpinEdit* RightEdit = nullptr;
  TVantoSpinEdit* BottomEdit = nullptr;
  QComboBox* EdgeTypeComboBox = nullptr;
  QGroupBox* RotationGroupBox = nullptr;
  TVantoSpinEdit* AngleEdit = nullptr;
  QCheckBox* RelativeCheck = nullptr;
  QCheckBox* DecimalsCheckBox = nullptr;

protected:
  bool event(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

private:
  void EditorChangedThunk(IInterface* sender, std::intptr_t code, std::intptr_t userValue);
  void EditorDestroyedThunk(IInterface* sender, std::intptr_t code, std::intptr_t userValue);
  void Unsubscribe();
  // Runs an edit's call on the editor (when there is one), then asks for a refresh.
  template <class F>
  void ApplyEdit(F call);
  std::int32_t ScaledValue(TVantoSpinEdit* edit) const;
  bool Relative() const;
  void SavePlacement();

  IRectItemPreviewEditor* FEditor = nullptr;
  // The notifiers subscribed to, kept so the subscriptions can be ended.
  IPtr<IChangeNotifier> FChangeNotifier;
  IPtr<IChangeNotifier> FDestroyNotifier;
  int FRefreshCount = 0;
  bool FPlacementRestored = false;
};

// The dialog, made on first use; nil from FindManualTypeIn while there is none.
TPreviewEditorManualTypeIn* GetManualTypeIn();
TPreviewEditorManualTypeIn* FindManualTypeIn();
// When the dialog exists: it follows the editor and refreshes.
void ManualTypeInFollow(IRectItemPreviewEditor* editor);
// When the dialog shows that editor, it lets go of it.
void ManualTypeInEditorDestroyed(IRectItemPreviewEditor* editor);
// Shows the dialog (made when needed) for the editor.
void ShowManualTypeIn(IRectItemPreviewEditor* editor);

// Fills the preview view's manual-input hooks; the finalization empties
// them and destroys the dialog.
void InitializePreviewEditorManualTypeInForm();
void FinalizePreviewEditorManualTypeInForm();
