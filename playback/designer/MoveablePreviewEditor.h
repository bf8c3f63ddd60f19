#pragma once
// The editor of an object's movement path on the layout designer's preview:
// the marks of the path as icons with their times, the trajectory between
// them as a stippled line, new marks placed a step beyond the last, snap
// lines from the other marks at the start of a drag, and copy and paste of
// the path through handlers the preview view sets. Main thread only.

#include "slideshow/PreviewEditor.h"

#include <cstdint>
#include <vector>

class TTimeRectValue;

class TMoveablePreviewEditor : public TPreviewItemEditorBase, public IMoveablePreviewEditor {
  BV_CLASS(TMoveablePreviewEditor, TPreviewItemEditorBase)
  BV_INTERFACES(TPreviewItemEditorBase, IMoveablePreviewEditor)
public:
  TMoveablePreviewEditor() = default;

  // Remembers the preview's raster for the drag's snap lines.
  bool MouseMove(TPreviewEditorInfo& Info) override;
  // The item editor's undo step and copy, then the snap lines: the
  // preview's raster (its lines only while it snaps) and the point of
  // every mark that is not dragged.
  void BeginEdit() override;
  // Nothing without keys; else the trajectory and the marks, into the show
  // bitmap and into the paint box at the show area's place.
  void Paint(TPreviewEditorInfo& Info) override;
  // The menu form's menu; nil while no form can be made.
  QMenu* GetPopupMenu() override;
  std::int32_t GetMinimumKeyCount() override { return 1; }
  TOwnedObject<TTimeValue> CreateKey() override;
  // In the middle without keys; a tenth of the area down and right of a
  // single key; else the last key continued in the direction it came from,
  // far enough to be at least a tenth of the area away.
  TOwnedObject<TTimeValue> CreateNextKey() override;
  // The mark's node at its pixel position, and (for a mark shown) its
  // move point with a move grip.
  void CreateEditorItem(TTimeValue* Key, IPtr<IEditorItem>& Item) override;

  // Rebuilds the scene; when only the marks' places and sizes changed, it
  // moves the items it has instead (a drag step changes a few marks of
  // hundreds, and a new scene costs a search for every object's parent).
  void RebuildScene() override;
  bool SceneMatchesPath() override;

  // The path from its first key to the object's end, sampled 25 times per
  // segment, as a line whose colour runs through white and black.
  virtual void PaintPath(TPreviewEditorInfo& Info, IBitmap32* Target, TPoint Origin);
  virtual bool ShowMovePoint(std::int32_t) { return true; }

  // IMoveablePreviewEditor.
  void CopyPath() override;
  void PastePath() override;
  // The handler's answer; False without one.
  bool CanPastePath() override;
  // False for an editor that cannot add points.
  bool CanAddPoints() override;
  bool CanDeletePoints() override;
  TPreviewEditorPathEvent GetOnCopyPath() override { return OnCopyPath; }
  void SetOnCopyPath(TPreviewEditorPathEvent Value) override { OnCopyPath = std::move(Value); }
  TPreviewEditorPathEvent GetOnPastePath() override { return OnPastePath; }
  void SetOnPastePath(TPreviewEditorPathEvent Value) override { OnPastePath = std::move(Value); }
  TPreviewEditorQueryEvent GetOnCanPastePath() override { return OnCanPastePath; }
  void SetOnCanPastePath(TPreviewEditorQueryEvent Value) override { OnCanPastePath = std::move(Value); }

  // The snap lines of the running drag.
  const TRaster* GetPositionRaster() const { return PositionRaster.get(); }

protected:
  // What a mark's scene items were built from.
  struct TItemShape {
    std::int32_t X = 0;
    std::int32_t Y = 0;
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    float Angle = 0;
    bool MovePoint = false;
    bool Frame = false;
    bool SizeGrips = false;
    // The items can be moved to the other shape in place.
    bool SameParts(const TItemShape& other) const {
      return MovePoint == other.MovePoint && Frame == other.Frame && SizeGrips == other.SizeGrips;
    }
    bool operator==(const TItemShape&) const = default;
  };
  virtual TItemShape ShapeOf(std::int32_t Index);
  // Moves the mark's items to the shape (its parts unchanged).
  virtual void PlaceEditorItem(std::int32_t Index, const TItemShape& Shape);

  // The editor as the handlers see it (the editor base's interface).
  IPreviewEditor* Sender() { return static_cast<TPreviewEditorBase*>(this); }
  // The reference size of the path (1,000,000 for a new path).
  std::int32_t ReferenceWidth() const;
  std::int32_t ReferenceHeight() const;
  // The size the drag works in (X wide, Y high): the show bitmap's, else
  // the display size.
  static TPoint ShowSize(const TPreviewEditorInfo& Info, std::int32_t displayWidth, std::int32_t displayHeight);
  // The key's index in the path while the scene is built in key order.
  std::int32_t IndexOfSceneKey(TTimeValue* Key) const;

  TPreviewEditorPathEvent OnCopyPath;
  TPreviewEditorPathEvent OnPastePath;
  TPreviewEditorQueryEvent OnCanPastePath;
  TRaster* EditRaster = nullptr;
  // The shapes the scene holds, and the display and grip size it was built for.
  std::vector<TItemShape> SceneShapes;
  TPoint SceneDisplay;
  std::int32_t SceneGripSize = 0;
};
