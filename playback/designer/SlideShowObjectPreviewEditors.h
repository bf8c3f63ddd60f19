#pragma once
// The layout designer's editors of the document's object kinds, made by
// class name when an object is first asked for its editor: pictures
// (movement rectangles), pictures with a camera pan, texts, and the
// picture-with-caption composite (the picture and the caption box as two
// fixed marks). Main thread only.

#include "playback/designer/MovePanPreviewEditor.h"
#include "playback/designer/MoveRectPreviewEditor.h"

#include <cstdint>

class TBaseBitmapPreviewEditor : public TMoveRectPreviewEditor {
  BV_CLASS(TBaseBitmapPreviewEditor, TMoveRectPreviewEditor)
public:
  TBaseBitmapPreviewEditor() = default;
};

class TBaseExtBitmapPreviewEditor : public TMovePanPreviewEditor {
  BV_CLASS(TBaseExtBitmapPreviewEditor, TMovePanPreviewEditor)
public:
  TBaseExtBitmapPreviewEditor() = default;

  // Takes the picture's pan path; the movement path comes through SetPath.
  void SetObject(TSlideShowObject* Value) override;
  // The picture's size in pan mode (prepared for the question when the
  // object holds no bitmap yet); 0 x 0 otherwise.
  void GetContentSize(std::int32_t& Width, std::int32_t& Height) override;
  // At full opacity at time 0; the whole picture in pan mode.
  void DrawObject(TPreviewEditorInfo& Info) override;
  // Selected marks after the first show the picture at their time, the
  // current one at opacity 200, the others at 100.
  void PaintMarkContent(TPreviewEditorInfo& Info, IBitmap32* Target, TPoint Origin, bool IsCurrent,
                        bool IsSelected, std::int32_t Index, TTimeValue* Key) override;
  // A movement path of several keys cannot fill the background: the fill
  // is switched off and the notification asks for the object's change.
  void Notify(TPreviewEditorNotification& N) override;
};

class TTextPreviewEditor : public TMoveRectPreviewEditor {
  BV_CLASS(TTextPreviewEditor, TMoveRectPreviewEditor)
public:
  // Every key after the first takes its size from the first.
  TTextPreviewEditor() { SizeFromFirstOnly = true; }

  // Keys after the first follow the first key's size.
  void SetMovementPath(TTimeToRectValue* P) override;
  // Marks are shown and edited only while the text is placed by its path.
  bool ShowMark(std::int32_t) override;
  // The text's box for the show area, rounded out; key 0's rectangle while
  // the text has no extent yet.
  void GetObjectRect(TPreviewEditorInfo& Info, TRect& R) override;
  // A path grown beyond one key places the text by its path; path changes
  // ask for the object's change, frame changes drop the text's layout.
  void Notify(TPreviewEditorNotification& N) override;
};

class TPicTextSoundPreviewEditor : public TCantAddPointsMoveRectPreviewEditor {
  BV_CLASS(TPicTextSoundPreviewEditor, TCantAddPointsMoveRectPreviewEditor)
public:
  TPicTextSoundPreviewEditor();
  ~TPicTextSoundPreviewEditor() override;

  // Builds the editor's own path from the composite: key 0 the picture's
  // layout rectangle, key 1 (at 1 ms) the caption rectangle.
  void SetObject(TSlideShowObject* Value) override;
  // The editor edits its own path only.
  void SetPath(TTimeToRectValue*) override {}
  // The caption mark only while the caption is placed by its rectangle.
  bool ShowMark(std::int32_t Index) override;
  // The key at the current mark; nil for none.
  TTimeRectValue* GetCurrentKey() override;
  // Writes both marks back into the composite.
  void Notify(TPreviewEditorNotification& N) override;

private:
  void ReadComposite();
  TOwnedObject<TTimeToRectValue> OwnPath;
  // Set while the path is read from the composite: nothing is written back.
  bool Reading = false;
};

// Registers the editor classes by name, so the objects find them; and
// takes them out again.
void InitializeSlideShowObjectPreviewEditors();
void FinalizeSlideShowObjectPreviewEditors();
