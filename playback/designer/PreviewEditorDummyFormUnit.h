#pragma once
// The layout editors' context menu, "MoveablePopupMenu", on a hidden form
// that an editor makes on first use and that frees itself when closed. Its
// items act on the attached editor only through the editor's interfaces:
// marks, the copied path, the frame size, the curve type, the path
// transforms about the centre of the show area, "Dauer anpassen" and the
// manual input.

#include "slideshow/FloatMatrix.h"
#include "slideshow/PreviewEditor.h"

#include <QWidget>

#include <functional>

class QAction;
class QMenu;

// The centre of the path space, about which the path transforms turn and mirror.
inline constexpr float PathTransformPivot = 500000.0f;

// The path transforms of the menu as 4x4 matrices about the centre of the
// path space: mirrored across the vertical or horizontal middle, and turned
// by an angle in radians (positive: clockwise on the screen).
TMatrix4x4 MakeMirrorPathMatrix(bool horizontally);
TMatrix4x4 MakeRotatePathMatrix(float radians);

class TPreviewEditorDummyFormImp : public QWidget, public TPreviewEditorDummyForm {
public:
  TPreviewEditorDummyFormImp();
  ~TPreviewEditorDummyFormImp() override;

  // TPreviewEditorDummyForm.
  void AttachEditor(TPreviewEditorBase* editor, std::function<void()> released) override;
  void PrepareMenu() override { UpdatePopupMenu(); }
  QMenu* GetMenu() override { return MoveablePopupMenu; }
  void PostClose() override;

  // Enables and checks the items for the attached editor's state.
  void UpdatePopupMenu();

  // The item handlers; each does nothing without an editor with the
  // interface it needs.
  void MoveAddPointMenuItemClick();
  void MoveDeletePointMenuItemClick();
  void CopyPathMenuItemClick();
  void InsertPathMenuItemClick();
  void BorderCustomSizeMenuItemClick();
  void BorderUseSizeFromPrevMenuItemClick();
  void AspectModeMenuItemClick(std::uint8_t mode);
  void EdgeTypeMenuItemClick(std::uint8_t edgeType);
  void TransformPathMenuItemClick(const TMatrix4x4& matrix);
  // "Pfad drehen" with the last angle and direction of this run of the program.
  void RotateManualMenuItemClick();
  void ScalePathLengthMenuItemClick();
  void MoveEditPointMenuItemClick();
  void MovePointSelectAllMenuItemClick();

  TPreviewEditorBase* Editor() const { return FEditor; }

  QMenu* MoveablePopupMenu = nullptr;
  QAction* MoveAddPointMenuItem = nullptr;
  QAction* MoveDeletePointMenuItem = nullptr;
  QAction* CopyPathMenuItem = nullptr;
  QAction* InsertPathMenuItem = nullptr;
  QMenu* MovePointBorderMenuItem = nullptr;
  QAction* BorderCustomSizeMenuItem = nullptr;
  QAction* BorderUseSizeFromPrevMenuItem = nullptr;
  QMenu* Seitenverhltnis1 = nullptr;
  QMenu* EdgeKindeMenuItem = nullptr;
  QAction* EdgeTypeSmoothMenuItem = nullptr;
  QAction* EdgeTypeHardMenuItem = nullptr;
  QMenu* TransormPathMenuItem = nullptr;
  QAction* MirrorHorzMenuItem = nullptr;
  QAction* MirrorVertMenuItem = nullptr;
  QAction* Rotate90ClockwiseMenuItem = nullptr;
  QAction* Rotate90UnclockwiseMenuItem = nullptr;
  QAction* Rotate180MenuItem = nullptr;
  QAction* RotateManualMenuItem = nullptr;
  QAction* ScalePathLengthMenuItem = nullptr;
  QAction* MoveEditPointMenuItem = nullptr;
  QAction* MovePointSelectAllMenuItem = nullptr;

private:
  IPtr<IItemPreviewEditor> ItemEditor() const;
  IPtr<IRectItemPreviewEditor> RectEditor() const;

  TPreviewEditorBase* FEditor = nullptr;
  std::function<void()> FReleased;
};

// Makes the editors' menu forms from now on (the program's start) and stops it.
void InitializePreviewEditorDummyFormUnit();
void FinalizePreviewEditorDummyFormUnit();
