#pragma once
// The base of every playable object that draws into the player's frame. It
// keeps the rectangles the object changed in its last frame, so the player
// copies only those parts of the back buffer to the screen: each frame a
// visible object first clears its list (ClearDirtyRects, first thing in its
// PlayFrame), then adds what it changes; the player merges the lists of all
// objects of a frame.
//
// Stored after the playable data: one sub-chunk holding the Boolean
// DrawFlag (files of version 773 and older have none; their objects keep
// True).

#include "framework/RectTools.h"
#include "slideshow/PlayableSlideShowObject.h"

class TVisibleSlideShowObject : public TPlayableSlideShowObject, public IVisible {
  BV_CLASS(TVisibleSlideShowObject, TPlayableSlideShowObject)
  BV_INTERFACES(TPlayableSlideShowObject, IVisible)
  BV_SLIDESHOW_OBJECT_METHODS
public:
  // No rectangle list, DrawFlag True.
  TVisibleSlideShowObject() = default;

  // Also DrawFlag of a visible source.
  void AssignBase(TSlideShowObject* source) override;
  bool WriteData(TOrvStreamWinTypes* stream) override;
  bool ReadData(TOrvStreamWinTypes* stream) override;

  // --- dirty rectangles ---
  // Empties the list when there is one.
  virtual void ClearDirtyRects();
  // Widens the first rectangle to take in rect (adds rect to an empty list).
  virtual void AddDirtyRectUnion(const TRect& rect);
  // Appends a copy of rect; answers its index.
  virtual int AddDirtyRect(const TRect& rect);
  // Appends every rectangle of list (nil adds nothing), then frees the list
  // when freeIt is set.
  virtual void AddDirtyRects(TRectList* list, bool freeIt);
  TRectList* GetDirtyRects() override { return FDirtyRects.get(); }

  // --- drawing outside the player ---
  // Draws nothing in the base; answers 0.
  std::int32_t DrawTo(TBitmap32* target, bool preview, bool merge) override;
  bool PrepareOutput(TBitmap32*) override { return true; }
  // StopPlaying in the base.
  void ReleaseOutput() override { StopPlaying(); }
  void UpdateOutput(TBitmap32*) override {}
  bool IsOutputReady() override { return true; }
  void InvalidateOutput() override {}
  bool NeedsBackground(std::int32_t, std::int32_t) override { return false; }

  void SetDrawFlag(bool value) override { FDrawFlag = value; }
  bool GetDrawFlag() override { return FDrawFlag; }

private:
  TRectList* DirtyRectList();

  TOwnedObject<TRectList> FDirtyRects;
  bool FDrawFlag = true;
};
