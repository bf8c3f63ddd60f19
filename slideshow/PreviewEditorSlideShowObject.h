#pragma once
// Visible objects that own a layout-designer editor, and the seam through
// which they reach it.
//
// The editors themselves (moving the layout rectangle, the pan-and-zoom
// path) live with the layout designer, above this library. An object makes
// its editor by class name from the class registry; while no such class is
// registered the object has no editor (nil), and everything else works.

#include "framework/InterfaceImp.h"
#include "framework/vcl/Interface.h"
#include "framework/vcl/OwnedObject.h"
#include "slideshow/PreviewEditorInt.h"
#include "slideshow/VisibleSlideShowObject.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>

class TTimeToRectValue;

// What the objects call of their layout-designer editor. Editors derive
// from it and register under their class name.
class TPreviewEditorBase : public TSwitchableReference, public IPreviewEditor {
  BV_CLASS(TPreviewEditorBase, TSwitchableReference)
  BV_INTERFACES(TSwitchableReference, IPreviewEditor)
public:
  TPreviewEditorBase() = default;

  // Set while the editor holds what it prepared for the current output;
  // cleared when the object stops playing.
  void SetPrepared(bool value) override { FPrepared = value; }
  bool GetPrepared() override { return FPrepared; }
  // The object being edited (not owned).
  virtual void SetEditedObject(TSlideShowObject* value) { FEditedObject = value; }
  virtual TSlideShowObject* GetEditedObject() { return FEditedObject; }
  // The curves being edited (owned by the object); nil for none.
  virtual void SetMovementPath(TTimeToRectValue* value) { FMovementPath = value; }
  virtual TTimeToRectValue* GetMovementPath() { return FMovementPath; }
  virtual void SetPanZoomPath(TTimeToRectValue* value) { FPanZoomPath = value; }
  virtual TTimeToRectValue* GetPanZoomPath() { return FPanZoomPath; }
  // What the designer edits: 0 movement, 1 pan and zoom.
  virtual void SetEditMode(std::int32_t value) { FEditMode = value; }
  virtual std::int32_t GetEditMode() { return FEditMode; }

  // The change notifier: handlers run, in subscription order, whenever the
  // editor changed the edited object. Subscribe answers the handle that
  // Unsubscribe takes.
  using TChangeHandler = std::function<void()>;
  std::int32_t Subscribe(TChangeHandler handler);
  void Unsubscribe(std::int32_t handle);
  std::int32_t SubscriberCount() const { return static_cast<std::int32_t>(FHandlers.size()); }
  // Runs the handlers.
  virtual void NotifyChange();

  // IPreviewEditor, with the answers of an editor that edits nothing: the
  // mouse is taken, nothing is drawn, the object has no rectangle.
  bool MouseMove(TPreviewEditorInfo&) override { return true; }
  bool MouseDown(TPreviewEditorInfo&) override { return true; }
  bool MouseUp(TPreviewEditorInfo&) override { return true; }
  bool QueryOptionA() override { return true; }
  bool QueryOptionB() override { return true; }
  std::int16_t GetCursor(TPreviewEditorInfo&) override { return 0; }
  void GetObjectRect(TPreviewEditorInfo&, TRect& R) override { R = TRect{}; }
  void GetContentSize(std::int32_t&, std::int32_t&) override {}
  void PaintBeforeObject(TPreviewEditorInfo&) override {}
  void Paint(TPreviewEditorInfo&) override {}
  bool DrawsObject() override { return false; }
  void DrawObject(TPreviewEditorInfo&) override {}
  void SetObject(TSlideShowObject* Value) override { SetEditedObject(Value); }
  TSlideShowObject* GetObject() override { return GetEditedObject(); }
  void SetDisplaySize(std::int32_t Width, std::int32_t Height) override {
    DisplayWidth = Width;
    DisplayHeight = Height;
  }
  QMenu* GetPopupMenu() override { return nullptr; }
  void PreparePopupMenu() override {}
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
  IPtr<IChangeNotifier> GetChangeNotifier() override;
  IPtr<IChangeNotifier> GetDestroyNotifier() override;

  // Fires OnChange with the editor and code.
  virtual void DoChange(std::int32_t code);

  TPreviewEditorChangeEvent OnChange;
  TPreviewEditorEvent OnBeginUpdate;
  TPreviewEditorEvent OnEndUpdate;
  TPreviewEditorEvent OnCannotAddPoint;
  std::int32_t DisplayWidth = 0;
  std::int32_t DisplayHeight = 0;

private:
  IPtr<IChangeNotifier> FChangeNotifier;
  IPtr<IChangeNotifier> FDestroyNotifier;
  bool FPrepared = false;
  TSlideShowObject* FEditedObject = nullptr;
  TTimeToRectValue* FMovementPath = nullptr;
  TTimeToRectValue* FPanZoomPath = nullptr;
  std::int32_t FEditMode = 0;
  std::int32_t FNextHandle = 1;
  std::map<std::int32_t, TChangeHandler> FHandlers;
};

// An object's layout-designer editor, made on first request.
struct IPreviewEditorHost : IInterface {
  BV_GUID(IPreviewEditorHost, "{F105A2EE-2690-4CBC-8E7A-D8367D00F828}")
  // The editor, made and attached on the first call; nil for objects
  // without one (and while the editor class is not registered).
  virtual TPreviewEditorBase* GetEditor() = 0;
  virtual void ReleaseEditor() = 0;
};

// A new editor of the class registered under className (which must derive
// from TPreviewEditorBase); nil when there is none.
TOwnedObject<TPreviewEditorBase> CreatePreviewEditorByName(const std::string& className);

class TPreviewEditorSlideShowObject : public TVisibleSlideShowObject, public IPreviewEditorHost {
  BV_CLASS(TPreviewEditorSlideShowObject, TVisibleSlideShowObject)
  BV_INTERFACES(TVisibleSlideShowObject, IPreviewEditorHost)
  BV_SLIDESHOW_OBJECT_METHODS
public:
  TPreviewEditorSlideShowObject() = default;
  // Releases the editor.
  ~TPreviewEditorSlideShowObject() override;

  TPreviewEditorBase* GetEditor() override;
  // Frees the editor when there is one.
  void ReleaseEditor() override;

  // Inherited, then the editor's prepared flag is cleared.
  void StopPlaying() override;

  // The editor held; nil before GetEditor.
  TPreviewEditorBase* Editor() const { return FEditor.get(); }

protected:
  // Nil in the base.
  virtual TOwnedObject<TPreviewEditorBase> CreateEditor();
  // Makes this object the editor's edited object.
  virtual void AttachEditor(TPreviewEditorBase* editor);
  virtual void FreeEditor();

private:
  TOwnedObject<TPreviewEditorBase> FEditor;
};
