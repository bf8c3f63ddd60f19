#pragma once
// What the layout designer's preview calls on the editor of an object, and
// the record it hands the editor with every mouse event and drawing request.
// The editors themselves (moving rectangles, paths, the camera pan) build on
// TPreviewEditorBase and answer these interfaces; the preview only asks.

#include "framework/ChangeNotifierInt.h"
#include "framework/vcl/Interface.h"
#include "framework/vcl/Types.h"
#include "slideshow/FloatMatrix.h"
#include "slideshow/PreviewEditorTypes.h"

#include <cstdint>
#include <functional>

class QMenu;
class TSlideShowObject;
class TTimeRectValue;
class TTimeToRectValue;

struct IPreviewEditor;
using TPreviewEditorChangeEvent = std::function<void(IPreviewEditor* sender, std::int32_t code)>;
using TPreviewEditorEvent = std::function<void(IPreviewEditor* sender)>;

struct IPreviewEditor : IInterface {
  BV_GUID(IPreviewEditor, "{82715B8F-3BE1-4E73-A42E-0000000001A1}")
  virtual bool MouseMove(TPreviewEditorInfo& Info) = 0;
  // True when the editor took the press.
  virtual bool MouseDown(TPreviewEditorInfo& Info) = 0;
  virtual bool MouseUp(TPreviewEditorInfo& Info) = 0;
  virtual bool QueryOptionA() = 0;
  virtual bool QueryOptionB() = 0;
  // A cursor number of the class library (0 the default, -22 four-way).
  virtual std::int16_t GetCursor(TPreviewEditorInfo& Info) = 0;
  // The object's rectangle in show-area pixels.
  virtual void GetObjectRect(TPreviewEditorInfo& Info, TRect& R) = 0;
  // The aspect the preview lays its area out by; 0 x 0 keeps the show's.
  virtual void GetContentSize(std::int32_t& Width, std::int32_t& Height) = 0;
  virtual void PaintBeforeObject(TPreviewEditorInfo& Info) = 0;
  virtual void Paint(TPreviewEditorInfo& Info) = 0;
  virtual bool DrawsObject() = 0;
  virtual void DrawObject(TPreviewEditorInfo& Info) = 0;
  virtual void SetPrepared(bool Value) = 0;
  virtual bool GetPrepared() = 0;
  virtual void SetObject(TSlideShowObject* Value) = 0;
  virtual TSlideShowObject* GetObject() = 0;
  virtual void SetDisplaySize(std::int32_t Width, std::int32_t Height) = 0;
  // The context menu, or nil.
  virtual QMenu* GetPopupMenu() = 0;
  virtual void PreparePopupMenu() = 0;
  virtual IInterface* QueryReserved() = 0;
  virtual void ObjectChanged() = 0;
  virtual void SetOnChange(TPreviewEditorChangeEvent Value) = 0;
  virtual TPreviewEditorChangeEvent GetOnChange() = 0;
  virtual void SetOnBeginUpdate(TPreviewEditorEvent Value) = 0;
  virtual TPreviewEditorEvent GetOnBeginUpdate() = 0;
  virtual void SetOnEndUpdate(TPreviewEditorEvent Value) = 0;
  virtual TPreviewEditorEvent GetOnEndUpdate() = 0;
  virtual void SetCannotAddPointHandler(TPreviewEditorEvent Value) = 0;
  virtual TPreviewEditorEvent GetCannotAddPointHandler() = 0;
  virtual IPtr<IChangeNotifier> GetChangeNotifier() = 0;
  virtual IPtr<IChangeNotifier> GetDestroyNotifier() = 0;
};

// The editor of one key curve (the movement path).
struct IItemPreviewEditor : IPreviewEditor {
  BV_GUID(IItemPreviewEditor, "{82715B8F-3BE1-4E73-A42E-0000000001A3}")
  virtual void AddPoint() = 0;
  virtual void DeleteSelectedPoints() = 0;
  // The current mark, or nil.
  virtual TTimeRectValue* GetCurrentKey() = 0;
  virtual void SetEdgeType(std::uint8_t EdgeType) = 0;
  virtual void SetCurrentKeyTime(std::int32_t Time, bool Relative) = 0;
  virtual void SetSelection(const std::int32_t* Indexes, std::int32_t Count) = 0;
  virtual void SelectAll() = 0;
  virtual void ScaleTimes(float Factor) = 0;
  virtual void TransformPath(const TMatrix4x4& Matrix) = 0;
  virtual TTimeToRectValue* GetPath() = 0;
  virtual void SetPath(TTimeToRectValue* Path) = 0;
  virtual void ResetSelection() = 0;
  virtual void SetMovementPath(TTimeToRectValue* Path) = 0;
};

using TPreviewEditorPathEvent = std::function<void(IPreviewEditor* sender)>;
using TPreviewEditorQueryEvent = std::function<bool(IPreviewEditor* sender)>;

// An editor whose path can be copied and pasted.
struct IMoveablePreviewEditor : IInterface {
  BV_GUID(IMoveablePreviewEditor, "{D423C1AE-458A-4787-BD87-04BDF575D6F2}")
  virtual void CopyPath() = 0;
  virtual void PastePath() = 0;
  virtual bool CanPastePath() = 0;
  virtual bool CanAddPoints() = 0;
  virtual bool CanDeletePoints() = 0;
  virtual TPreviewEditorPathEvent GetOnCopyPath() = 0;
  virtual void SetOnCopyPath(TPreviewEditorPathEvent Value) = 0;
  virtual TPreviewEditorPathEvent GetOnPastePath() = 0;
  virtual void SetOnPastePath(TPreviewEditorPathEvent Value) = 0;
  virtual TPreviewEditorQueryEvent GetOnCanPastePath() = 0;
  virtual void SetOnCanPastePath(TPreviewEditorQueryEvent Value) = 0;
};

// The editor of a movement rectangle, which the manual input dialog follows.
struct IRectItemPreviewEditor : IItemPreviewEditor {
  BV_GUID(IRectItemPreviewEditor, "{25DFFE76-1051-433E-A164-E107C165DED3}")
  // Each sets the value on every selected mark, or adds it when Relative.
  virtual void SetX(std::int32_t Value, bool Relative) = 0;
  virtual void SetY(std::int32_t Value, bool Relative) = 0;
  virtual void SetLeft(std::int32_t Value, bool Relative) = 0;
  virtual void SetTop(std::int32_t Value, bool Relative) = 0;
  virtual void SetRight(std::int32_t Value, bool Relative) = 0;
  virtual void SetBottom(std::int32_t Value, bool Relative) = 0;
  virtual void SetWidth(std::int32_t Value, bool Relative) = 0;
  virtual void SetHeight(std::int32_t Value, bool Relative) = 0;
  // Degrees.
  virtual void SetAngle(bool Relative, float Angle) = 0;
  virtual bool QueryFrameOption() = 0;
  virtual void UseOwnSize() = 0;
  virtual void UseSizeOfPredecessor() = 0;
  virtual void SetAspectMode(std::uint8_t Mode) = 0;
  virtual bool GetSizeFromFirstOnly() = 0;
};

// Marker: the editor cannot add path points.
struct ICantAddPointsEditor : IInterface {
  BV_GUID(ICantAddPointsEditor, "{091050CF-DA59-4842-B8E1-CF2678B3C40D}")
};

// An editor that edits either the movement path or the camera pan.
struct IMovePanEditor : IInterface {
  BV_GUID(IMovePanEditor, "{2E585348-E4D8-4502-AD41-2121E18B87C9}")
  virtual bool GetPanning() = 0;
  virtual void SetPanning(bool Value) = 0;
  // True when the object only pans.
  virtual bool QueryPanOption() = 0;
};
