#pragma once
// The layout designer's editors. TPreviewEditorBase is the root of every
// editor: the drag state machine that makes one undo step of a mouse drag,
// the change and destroy notifiers, the scene graph the editor draws its
// handles with, small icons from the image cache and the context-menu form.
// TPreviewItemEditorBase edits one key curve of an object (its movement
// path): the marks with their selection and current mark, one editor item
// with its grips per mark, hit priorities, and the mark operations.
//
// Editors belong to the main thread. An editor is owned by its object and
// dies with it; the object hands over its path and keeps it alive meanwhile.

#include "framework/InterfaceImp.h"
#include "framework/vcl/OwnedObject.h"
#include "pictures/Gr32_SceneObjects.h"
#include "slideshow/FloatMatrix.h"
#include "slideshow/PreviewEditorInt.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TPreviewEditorBase;
class TRaster;
class TTimeValue;
class TTimeToValue;

// The context-menu form of the editors, made above this library (the
// program sets the creator at its start).
class TPreviewEditorDummyForm {
public:
  virtual ~TPreviewEditorDummyForm() = default;
  // The editor the form's items act on, and what the form calls when it is
  // destroyed; nil and an empty callback detach it.
  virtual void AttachEditor(TPreviewEditorBase* Editor, std::function<void()> Released) = 0;
  // Enables and checks the items for the editor's state.
  virtual void PrepareMenu() = 0;
  virtual QMenu* GetMenu() = 0;
  // Asks the form to close; it frees itself once closed.
  virtual void PostClose() = 0;
};

// Makes a new context-menu form; an empty creator makes none.
using TPreviewEditorMenuFormCreator = std::function<TPreviewEditorDummyForm*()>;
void SetPreviewEditorMenuFormCreator(TPreviewEditorMenuFormCreator Creator);

// The program's icon of that name: from the image cache, else loaded from
// the PNG resource of the name and kept in the cache. Nil when there is no
// cache or no such resource.
IPtr<IBitmap32> GetPreviewEditorIcon(const std::string& Name);

class TPreviewEditorBase : public TSwitchableReference, public IPreviewEditor {
  BV_CLASS(TPreviewEditorBase, TSwitchableReference)
  BV_INTERFACES(TSwitchableReference, IPreviewEditor)
public:
  TPreviewEditorBase();
  // Releases the notifiers.
  ~TPreviewEditorBase() override;
  // Closes a menu form, then tells the destroy notifier.
  void BeforeDestruction() override;

  // The first move of a drag: one undo step of the edited object.
  virtual void BeginEdit();
  virtual void CommitDrag() {}
  virtual void CancelDrag() {}
  virtual void EndDrag() { Dragging = false; }
  virtual void DragMove(TPreviewEditorInfo&) {}
  // OnChange with the editor and code.
  virtual void DoChange(std::int32_t Code);

  // IPreviewEditor. The mouse calls run the drag state machine: a left
  // press starts it, the first move begins the edit, each further move drags,
  // the release commits (cancels with the right button); the right button
  // pressed during a drag cancels it at the next move.
  bool MouseMove(TPreviewEditorInfo& Info) override;
  bool MouseDown(TPreviewEditorInfo& Info) override;
  bool MouseUp(TPreviewEditorInfo& Info) override;
  bool QueryOptionA() override { return true; }
  bool QueryOptionB() override { return true; }
  std::int16_t GetCursor(TPreviewEditorInfo&) override { return 0; }
  void GetObjectRect(TPreviewEditorInfo&, TRect& R) override { R = TRect{}; }
  void GetContentSize(std::int32_t&, std::int32_t&) override {}
  void PaintBeforeObject(TPreviewEditorInfo&) override {}
  void Paint(TPreviewEditorInfo&) override {}
  bool DrawsObject() override { return false; }
  void DrawObject(TPreviewEditorInfo&) override {}
  void SetPrepared(bool Value) override { Prepared = Value; }
  bool GetPrepared() override { return Prepared; }
  void SetObject(TSlideShowObject* Value) override { Object = Value; }
  TSlideShowObject* GetObject() override { return Object; }
  void SetDisplaySize(std::int32_t Width, std::int32_t Height) override;
  // Nil here; the moveable editors answer the form's menu.
  QMenu* GetPopupMenu() override { return nullptr; }
  void PreparePopupMenu() override;
  IInterface* QueryReserved() override { return nullptr; }
  void ObjectChanged() override {}
  void SetOnChange(TPreviewEditorChangeEvent Value) override { OnChange = std::move(Value); }
  TPreviewEditorChangeEvent GetOnChange() override { return OnChange; }
  void SetOnBeginUpdate(TPreviewEditorEvent Value) override { OnBeginUpdate = std::move(Value); }
  TPreviewEditorEvent GetOnBeginUpdate() override { return OnBeginUpdate; }
  void SetOnEndUpdate(TPreviewEditorEvent Value) override { OnEndUpdate = std::move(Value); }
  TPreviewEditorEvent GetOnEndUpdate() override { return OnEndUpdate; }
  void SetCannotAddPointHandler(TPreviewEditorEvent Value) override { OnCannotAddPoint = std::move(Value); }
  TPreviewEditorEvent GetCannotAddPointHandler() override { return OnCannotAddPoint; }
  // Notifications carry the address of a TPreviewEditorNotification as code.
  IPtr<IChangeNotifier> GetChangeNotifier() override { return ChangeNotifier; }
  // Told once, with code 0, when the editor is destroyed.
  IPtr<IChangeNotifier> GetDestroyNotifier() override { return DestroyNotifier; }

  // The named icons side by side from (R.Left + 2, R.Top + 2), blended;
  // empty names and icons that cannot be loaded are skipped.
  virtual void DrawMarkIcons(IBitmap32* Target, const TRect& R, const std::vector<std::string>& Icons);
  virtual void Notify(TPreviewEditorNotification& N);
  // Made through the creator on first use; nil while none is set.
  virtual TPreviewEditorDummyForm* GetMenuForm();
  virtual void AttachMenuForm(TPreviewEditorDummyForm* Form);

  void NotifyEvent(TPreviewEditorInfo* Info, std::uint16_t Code);
  void NotifyCode(std::uint16_t Code);
  // OnBeginUpdate and OnEndUpdate around a change of the edited data.
  void BeginUpdate();
  void EndUpdate();

  ISceneGraph* GetSceneGraph() const { return SceneGraph.get(); }
  bool IsDragging() const { return Dragging; }
  TPoint GetDragDelta() const { return DragDelta; }
  std::int32_t GetDisplayWidth() const { return DisplayWidth; }
  std::int32_t GetDisplayHeight() const { return DisplayHeight; }

protected:
  // Called by the menu form when it is destroyed.
  void MenuFormReleased();

  TPreviewEditorChangeEvent OnChange;
  TPreviewEditorEvent OnBeginUpdate;
  TPreviewEditorEvent OnEndUpdate;
  TPreviewEditorEvent OnCannotAddPoint;
  IPtr<IChangeNotifier> ChangeNotifier;
  IPtr<IChangeNotifier> DestroyNotifier;
  TPoint DownPos;
  TPoint DragDelta;
  bool Dragging = false;
  bool FirstMove = true;
  TSlideShowObject* Object = nullptr;
  bool Prepared = false;
  TPreviewEditorDummyForm* MenuForm = nullptr;
  IPtr<ISceneGraph> SceneGraph;
  std::int32_t DisplayWidth = 0;
  std::int32_t DisplayHeight = 0;
};

// A new editor of the class registered under className (which must derive
// from TPreviewEditorBase); nil when there is none.
TOwnedObject<TPreviewEditorBase> CreatePreviewEditorByName(const std::string& className);

// --- marks, grips and the item editor ---

class TEditorItem;
class TGrip;

struct IEditorItem : IInterface {
  BV_GUID(IEditorItem, "{4B0E7C35-9A62-4F18-8D3C-1E5A7B9F2C60}")
  virtual TEditorItem* GetData() = 0;
};

struct IGrip : IInterface {
  BV_GUID(IGrip, "{A83F1D27-5C4E-4B90-9E6A-0D2C8F7B1E54}")
  virtual TGrip* GetData() = 0;
};

// A mark's scene object that shows whether its key is selected and current.
struct IMovePoint : IInterface {
  BV_GUID(IMovePoint, "{D61C5E08-2B7A-4F3D-A0E9-6F4B3C8D1A72}")
  virtual void SetSelected(bool Value) = 0;
  virtual void SetFocused(bool Value) = 0;
};

// Grip kinds: edges, corners and the move handle.
inline constexpr std::uint8_t gkNone = 0;
inline constexpr std::uint8_t gkLeft = 1;
inline constexpr std::uint8_t gkRight = 2;
inline constexpr std::uint8_t gkTop = 3;
inline constexpr std::uint8_t gkBottom = 4;
inline constexpr std::uint8_t gkTopLeft = 5;
inline constexpr std::uint8_t gkBottomRight = 6;
inline constexpr std::uint8_t gkTopRight = 7;
inline constexpr std::uint8_t gkBottomLeft = 8;
inline constexpr std::uint8_t gkMove = 9;

// One mark: its key, its grips and the transformation node its scene
// objects hang from.
class TEditorItem : public TInterfaceImp, public IEditorItem {
  BV_CLASS(TEditorItem, TInterfaceImp)
  BV_INTERFACES(TInterfaceImp, IEditorItem)
public:
  TEditorItem() = default;
  TEditorItem* GetData() override { return this; }

  TTimeValue* Key = nullptr;
  std::vector<IPtr<IGrip>> Grips;
  IPtr<ISceneObject> Node;
};

class TGrip : public TInterfaceImp, public IGrip {
  BV_CLASS(TGrip, TInterfaceImp)
  BV_INTERFACES(TInterfaceImp, IGrip)
public:
  TGrip() = default;
  TGrip* GetData() override { return this; }

  IPtr<ISceneObject> SceneObject;
  std::uint8_t Kind = gkNone;
  // Higher wins a hit test.
  std::int32_t Priority = 0;
};

// A mark drawn as its icon at the centre of its rectangle, with the key's
// time beside it. Nothing is drawn while the path has one key or none.
class TSceneObject_MovePoint : public TSceneObject_Rect, public IMovePoint {
  BV_CLASS(TSceneObject_MovePoint, TSceneObject_Rect)
  BV_INTERFACES(TSceneObject_Rect, IMovePoint)
public:
  TSceneObject_MovePoint() = default;
  void Draw(IBitmap32* Target, ICamera* Camera) override;
  void SetSelected(bool Value) override { Selected = Value; }
  void SetFocused(bool Value) override { Focused = Value; }
  // "Smooth" or "Edge", then "Focused" (selected and focused) or "Selected".
  std::string IconName() const;

  TTimeValue* Key = nullptr;
  TTimeToValue* Path = nullptr;
  bool Selected = false;
  bool Focused = false;
};

// A frame drawn with its outline, then stippled white and black over it.
class TSceneObject_BoundsRect : public TSceneObject_Rectangle {
  BV_CLASS(TSceneObject_BoundsRect, TSceneObject_Rectangle)
protected:
  void DrawOutline(const TArrayOfFixedPoint& DevicePoints, TBitmap32& Bitmap) override;
};

// A size handle: a white square outlined in black, hit a little beyond it.
class TSceneObject_SizeGrip : public TSceneObject_Rectangle {
  BV_CLASS(TSceneObject_SizeGrip, TSceneObject_Rectangle)
public:
  TSceneObject_SizeGrip();
  // The drawn square; the hit rectangle is 4 pixels larger on each side.
  void SetSquare(const TFloatRect& R);
};

// The accumulated effect of a running drag.
struct TPreviewDragState {
  // Movement and size change in fractions of the show width and height.
  float dx = 0;
  float dy = 0;
  float angle = 0;
  float dw = 0;
  float dh = 0;
  // The handle (0..8, row by row) of the frame that stays in place.
  std::uint8_t anchor = 4;
  std::uint8_t keepAspect = 0;
};

class TPreviewItemEditorBase : public TPreviewEditorBase, public IItemPreviewEditor {
  BV_CLASS(TPreviewItemEditorBase, TPreviewEditorBase)
  BV_INTERFACES(TPreviewEditorBase, IItemPreviewEditor, Via<IPreviewEditor, IItemPreviewEditor>)
public:
  TPreviewItemEditorBase();
  // Frees the path copy.
  ~TPreviewItemEditorBase() override;

  // IPreviewEditor, once for both of the class's paths to it.
  bool MouseMove(TPreviewEditorInfo& Info) override;
  bool MouseDown(TPreviewEditorInfo& Info) override;
  bool MouseUp(TPreviewEditorInfo& Info) override;
  bool QueryOptionA() override { return TPreviewEditorBase::QueryOptionA(); }
  bool QueryOptionB() override { return TPreviewEditorBase::QueryOptionB(); }
  std::int16_t GetCursor(TPreviewEditorInfo& Info) override;
  void GetObjectRect(TPreviewEditorInfo& Info, TRect& R) override { TPreviewEditorBase::GetObjectRect(Info, R); }
  void GetContentSize(std::int32_t& Width, std::int32_t& Height) override {
    TPreviewEditorBase::GetContentSize(Width, Height);
  }
  void PaintBeforeObject(TPreviewEditorInfo& Info) override { TPreviewEditorBase::PaintBeforeObject(Info); }
  void Paint(TPreviewEditorInfo& Info) override { TPreviewEditorBase::Paint(Info); }
  bool DrawsObject() override { return TPreviewEditorBase::DrawsObject(); }
  void DrawObject(TPreviewEditorInfo& Info) override { TPreviewEditorBase::DrawObject(Info); }
  void SetPrepared(bool Value) override { TPreviewEditorBase::SetPrepared(Value); }
  bool GetPrepared() override { return TPreviewEditorBase::GetPrepared(); }
  void SetObject(TSlideShowObject* Value) override { TPreviewEditorBase::SetObject(Value); }
  TSlideShowObject* GetObject() override { return TPreviewEditorBase::GetObject(); }
  // Rebuilds the scene when the size changed.
  void SetDisplaySize(std::int32_t Width, std::int32_t Height) override;
  QMenu* GetPopupMenu() override { return TPreviewEditorBase::GetPopupMenu(); }
  void PreparePopupMenu() override { TPreviewEditorBase::PreparePopupMenu(); }
  IInterface* QueryReserved() override { return TPreviewEditorBase::QueryReserved(); }
  void ObjectChanged() override { TPreviewEditorBase::ObjectChanged(); }
  void SetOnChange(TPreviewEditorChangeEvent Value) override { TPreviewEditorBase::SetOnChange(std::move(Value)); }
  TPreviewEditorChangeEvent GetOnChange() override { return TPreviewEditorBase::GetOnChange(); }
  void SetOnBeginUpdate(TPreviewEditorEvent Value) override { TPreviewEditorBase::SetOnBeginUpdate(std::move(Value)); }
  TPreviewEditorEvent GetOnBeginUpdate() override { return TPreviewEditorBase::GetOnBeginUpdate(); }
  void SetOnEndUpdate(TPreviewEditorEvent Value) override { TPreviewEditorBase::SetOnEndUpdate(std::move(Value)); }
  TPreviewEditorEvent GetOnEndUpdate() override { return TPreviewEditorBase::GetOnEndUpdate(); }
  void SetCannotAddPointHandler(TPreviewEditorEvent Value) override {
    TPreviewEditorBase::SetCannotAddPointHandler(std::move(Value));
  }
  TPreviewEditorEvent GetCannotAddPointHandler() override { return TPreviewEditorBase::GetCannotAddPointHandler(); }
  IPtr<IChangeNotifier> GetChangeNotifier() override { return TPreviewEditorBase::GetChangeNotifier(); }
  IPtr<IChangeNotifier> GetDestroyNotifier() override { return TPreviewEditorBase::GetDestroyNotifier(); }

  // The base's step, then a copy of the path that every drag step starts from.
  void BeginEdit() override;
  // The path goes back to the copy.
  void CancelDrag() override;
  void EndDrag() override;
  // Moves every selected mark by ComputeDrag's new state, each from its key
  // in the copy, when the current mark is selected and a grip was pressed.
  void DragMove(TPreviewEditorInfo& Info) override;
  // The base's; the scene is rebuilt before its next use.
  void Notify(TPreviewEditorNotification& N) override;

  virtual std::int32_t GetMinimumKeyCount() = 0;
  virtual bool ComputeDrag(TPreviewEditorInfo& Info, std::int32_t KeyIndex, const TPreviewDragState& OldState,
                           TPreviewDragState& NewState, bool Snap, std::uint8_t Kind) = 0;
  // Flags collects the notification code of what changed.
  virtual void ApplyDrag(std::int32_t KeyIndex, const TPreviewDragState& NewState, std::uint16_t& Flags,
                         TPreviewEditorInfo& Info, const TPreviewDragState& OldState) = 0;
  virtual std::uint8_t GripKindAt(TPreviewEditorInfo& Info);
  virtual bool HitGrip(TPreviewEditorInfo& Info, bool SelectOnHit, std::uint8_t& Kind) = 0;
  virtual void PaintMark(TPreviewEditorInfo& Info, IBitmap32* Target, TPoint Origin, bool IsCurrent,
                         bool IsSelected, std::int32_t Index, TTimeValue* Key);
  // The marks and the scene, the show area's origin at Origin in Target.
  virtual void PaintMarks(TPreviewEditorInfo& Info, IBitmap32* Target, TPoint Origin);
  // Selection cleared and dragging stopped; the last mark becomes the
  // only selected and current one.
  void ResetSelection() override;
  // The path takes over P's keys; the object lengthens to the path.
  void SetMovementPath(TTimeToRectValue* P) override;
  virtual TOwnedObject<TTimeValue> CreateKey() = 0;
  virtual TOwnedObject<TTimeValue> CreateNextKey() = 0;
  virtual std::int32_t GetItemAt(TPreviewEditorInfo& Info, std::int32_t X, std::int32_t Y);
  virtual std::int32_t GetItemAndKindAt(TPreviewEditorInfo& Info, std::int32_t X, std::uint8_t& Kind, std::int32_t Y);
  // The index of the mark whose grip at (X, Y) wins, -1 for none.
  virtual std::int32_t HitTestGrips(TPreviewEditorInfo& Info, std::int32_t X, IPtr<IGrip>& Grip,
                                    std::uint8_t& Kind, std::int32_t Y);
  // A mark 2 s after the current one (later marks move by 2 s) or after the last.
  void AddPoint() override;
  // Never below the minimum key count.
  void DeleteSelectedPoints() override;
  TTimeRectValue* GetCurrentKey() override;
  void SetEdgeType(std::uint8_t EdgeType) override;
  virtual bool QueryOptionC() { return true; }
  // Delta added to every key from Index on, unless the order would break
  // or the first key would go below 0.
  virtual void ShiftKeyTimes(std::int32_t Index, std::int32_t Delta);
  void SetCurrentKeyTime(std::int32_t Time, bool Relative) override;
  void ScaleTimes(float Factor) override;
  TTimeToRectValue* GetPath() override { return Path; }
  void SetPath(TTimeToRectValue* P) override;
  // One editor item per key.
  virtual void RebuildScene();
  virtual void CreateEditorItem(TTimeValue* Key, IPtr<IEditorItem>& Item);
  virtual bool ShowMark(std::int32_t) { return true; }
  virtual bool ShowFrame(std::int32_t) { return true; }
  // Called when deleting stopped at the last mark.
  virtual void LastMarkKept() {}
  virtual void PaintMarkContent(TPreviewEditorInfo&, IBitmap32*, TPoint, bool, bool, std::int32_t, TTimeValue*) {}
  void SelectAll() override;
  void SetSelection(const std::int32_t* Indexes, std::int32_t Count) override;
  void TransformPath(const TMatrix4x4& Matrix) override;

  // Lengthens the object to the path's last time; true when it did.
  bool ExtendObjectDuration();
  bool IsSelected(std::int32_t Index) const;
  const std::vector<std::int32_t>& GetSelectionList() const { return Selection; }
  std::int32_t GetCurrent() const { return Current; }
  std::int32_t GetAnchor() const { return Anchor; }
  const std::vector<IPtr<IEditorItem>>& GetItems() const { return Items; }

protected:
  // Adds the range (clearing first when asked); true when anything changed.
  bool SelectRange(std::int32_t A, std::int32_t B, bool ClearFirst);
  // B = -1: only A.
  void DeselectRange(std::int32_t A, std::int32_t B);
  void ClearSelection();
  // The scene is rebuilt when a notification made it stale or it no longer
  // shows the path's keys.
  void EnsureSceneMatchesPath();
  // True while the scene's items hold the path's keys, in order. The keys
  // may also have been changed, or freed and made anew at the same
  // addresses, without a notification (an undo, another view): editors that
  // remember what they placed compare that too.
  virtual bool SceneMatchesPath();

  TTimeToRectValue* Path = nullptr;
  TOwnedObject<TTimeToValue> PathCopy;
  std::vector<std::int32_t> Selection;
  std::vector<IPtr<IEditorItem>> Items;
  std::int32_t Current = -1;
  std::int32_t Anchor = -1;
  std::uint8_t ActiveGripKind = gkNone;
  std::int32_t GripSize = 6;
  TOwnedObject<TRaster> PositionRaster;
  std::int32_t MaxKeyCount = 0;
  bool ShowMarks = true;
  bool PreferSelected = true;
  IPtr<IGrip> ActiveGrip;
  TFloatPoint DragStart;
  TPreviewDragState DragState;
  bool SceneStale = false;
};
