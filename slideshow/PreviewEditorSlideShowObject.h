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
  virtual void SetPrepared(bool value) { FPrepared = value; }
  virtual bool GetPrepared() { return FPrepared; }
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

private:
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
