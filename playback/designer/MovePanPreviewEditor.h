#pragma once
// One editor for a picture's two rectangle paths: where the picture goes
// (the movement path) and which section of it is shown (the camera pan).
// In pan mode the editor draws the whole picture itself, keeps every press,
// and veils the picture outside the chosen sections. Main thread only.

#include "playback/designer/MoveRectPreviewEditor.h"

#include <cstdint>

class TMovePanPreviewEditor : public TMoveRectPreviewEditor, public IMovePanEditor {
  BV_CLASS(TMovePanPreviewEditor, TMoveRectPreviewEditor)
  BV_INTERFACES(TMoveRectPreviewEditor, IMovePanEditor)
public:
  static constexpr std::uint8_t emMovement = 0;
  static constexpr std::uint8_t emPan = 1;

  TMovePanPreviewEditor() = default;

  // In pan mode every press is taken, so the preview never picks another
  // object meanwhile.
  bool MouseDown(TPreviewEditorInfo& Info) override;
  // The whole show area in pan mode.
  void GetObjectRect(TPreviewEditorInfo& Info, TRect& R) override;
  // The frames; in pan mode then a white veil (alpha 100) over the show
  // bitmap outside the shown sections.
  void Paint(TPreviewEditorInfo& Info) override;
  bool DrawsObject() override { return EditMode == emPan; }
  bool QueryFrameOption() override { return EditMode != emPan; }
  // Takes the movement path while editing it.
  void SetPath(TTimeToRectValue* P) override;
  // Resets the path being edited: the movement path or the pan.
  void LastMarkKept() override;

  // IMovePanEditor.
  bool GetPanning() override { return EditMode == emPan; }
  // A change of mode clears the selection, edits the other path with its
  // last mark current and tells OnChange.
  void SetPanning(bool Value) override;
  bool QueryPanOption() override { return false; }

  // Nothing when the mode is already Mode.
  void SetEditMode(std::uint8_t Mode);
  std::uint8_t GetEditMode() const { return EditMode; }
  // The object's paths; the editor owns neither.
  void SetPaths(TTimeToRectValue* Movement, TTimeToRectValue* Pan);
  TTimeToRectValue* GetMovementPath() const { return MovementPath; }
  TTimeToRectValue* GetPanPath() const { return PanPath; }

protected:
  std::uint8_t EditMode = emMovement;
  TTimeToRectValue* PanPath = nullptr;
  TTimeToRectValue* MovementPath = nullptr;
};
