#pragma once
// Visible objects that own a layout-designer editor.
//
// An object makes its editor by class name from the class registry (the
// editors of the object kinds register themselves); while no such class is
// registered the object has no editor (nil), and everything else works.

#include "framework/InterfaceImp.h"
#include "framework/vcl/Interface.h"
#include "framework/vcl/OwnedObject.h"
#include "slideshow/PreviewEditor.h"
#include "slideshow/VisibleSlideShowObject.h"

#include <cstdint>

// An object's layout-designer editor, made on first request.
struct IPreviewEditorHost : IInterface {
  BV_GUID(IPreviewEditorHost, "{F105A2EE-2690-4CBC-8E7A-D8367D00F828}")
  // The editor, made and attached on the first call; nil for objects
  // without one (and while the editor class is not registered).
  virtual TPreviewEditorBase* GetEditor() = 0;
  virtual void ReleaseEditor() = 0;
};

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
  // Hands path to an editor of a key curve; others ignore it.
  static void SetEditorPath(TPreviewEditorBase* editor, TTimeToRectValue* path);
  virtual void FreeEditor();

private:
  TOwnedObject<TPreviewEditorBase> FEditor;
};
