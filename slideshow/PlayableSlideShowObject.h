#pragma once
// The base of every object that takes time in a show (pictures, texts,
// sounds, videos, composites, placeholders): a duration that may follow the
// document's default, a start time and start offset, keywords, a staged
// preparation before playing, a play state and the object's events.
//
// Preparation: the player begins stage 0 (BeginInitializationStage), runs
// the steps of the current stage list (ExecuteInitializationStep with each
// step's key, removing the steps done), then moves on (NextInitializationStage)
// and fills the next stage, until the stage is -2 (done). A class with N
// stages fills stages 0 to N; a class without staged preparation
// (GetInitializationStageCount -1) is done at once. Stage -3 asks a class to
// fill all its stages in one list, after which the preparation is done.
//
// Stored after the base data: int32 Duration, int32 StartTime, int32
// StartOffset, string Keywords, the event list (SlideShowObjectEvents.h).

#include "slideshow/HighPriorityEvent.h"
#include "slideshow/SlideShowObject.h"
#include "slideshow/SlideShowObjectEvents.h"

#include <cstdint>
#include <string>

class TSlideShowPlayerInterface;

// Play states.
enum TPlayState : std::uint8_t {
  psIdle = 0,
  psStarted = 1,
  psPlaying = 2,
  psFinishedItself = 3,
  psFinishedByPlayer = 4,
};

// Preparation stages with a meaning of their own.
inline constexpr std::int32_t isNotBegun = -1;
inline constexpr std::int32_t isDone = -2;
inline constexpr std::int32_t isAllStages = -3;

class TPlayableSlideShowObject : public TSlideShowObject,
                                 public IKeywords,
                                 public IObjectPropertyFrame,
                                 public IPlayable {
  BV_CLASS(TPlayableSlideShowObject, TSlideShowObject)
  BV_INTERFACES(TSlideShowObject, IKeywords, IObjectPropertyFrame, IPlayable)
  BV_SLIDESHOW_OBJECT_METHODS
public:
  // Duration -1 (the document's default), no start time, idle.
  TPlayableSlideShowObject();
  // Stops its own play state (a destructor cannot reach a descendant's
  // StopPlaying: each class stops its own in its destructor).
  ~TPlayableSlideShowObject() override;

  // --- overrides of the object base ---
  // Also the timing, player data, play state and keywords of a playable
  // source, and copies of its events (a source without events leaves the
  // copy without events).
  void AssignBase(TSlideShowObject* source) override;
  // Duration, or the document's default for -1 (0 outside a document).
  std::int32_t GetDuration() override;
  // Stores the value; -1 follows the document's default again.
  void SetDuration(std::int32_t value) override { FDuration = value; }
  bool HasOwnDuration() override { return FDuration != -1; }
  // The base, then StartOffset scaled by the same factor.
  void ScaleDuration(double factor) override;
  bool WriteData(TOrvStreamWinTypes* stream) override;
  bool ReadData(TOrvStreamWinTypes* stream) override;

  // --- preparation ---
  // Fills the preparation list with the steps of one stage; the base only
  // empties it.
  virtual void FillInitializationStage(TSlideShowPlayerInterface* target, std::int32_t stage);
  // -1: no staged preparation.
  virtual std::int32_t GetInitializationStageCount() { return -1; }
  bool IsInitialized() override;
  std::int32_t InitializationHook() override { return 0; }
  TSlideShowObjectInitializationList* GetInitializationList() override { return FInitializationList.get(); }
  void BeginInitializationStage(TSlideShowPlayerInterface* target, std::int32_t stage) override;
  bool NextInitializationStage() override;
  // One step; True in the base.
  bool ExecuteInitializationStep(TBitmap32* source, TSlideShowPlayerInterface* target, std::int32_t key) override;
  // Runs the steps of every stage in order; a failing step stops, leaving
  // itself and the steps after it in the list.
  bool Initialize(TBitmap32* source, TSlideShowPlayerInterface* target) override;

  // --- playing ---
  // State 2; no further frame wanted.
  std::int32_t PlayFrame(TSlideShowPlayerInterface* player, bool drawStatic) override;
  bool IsFinished() override { return FPlayState == psFinishedItself || FPlayState == psFinishedByPlayer; }
  void Finish() override { FPlayState = psFinishedByPlayer; }
  std::uint8_t GetPlayState() override { return FPlayState; }
  void SeekTo(std::int64_t) override {}
  void StopPlaying() override;
  void ReleasePlayback() override {}
  void MarkStarted() override { FPlayState = psStarted; }
  void SetPlayerData(std::int32_t value) override { FPlayerData = value; }
  std::int32_t GetPlayerData() override { return FPlayerData; }
  void SetPlayOrder(std::int32_t value) override { FPlayOrder = value; }
  std::int32_t GetPlayOrder() override { return FPlayOrder; }

  // --- timing ---
  std::int32_t GetStartTime() override { return FStartTime; }
  void SetStartTime(std::int32_t value) override { FStartTime = value; }
  std::int32_t GetStartOffset() override { return FStartOffset; }
  void SetStartOffset(std::int32_t value) override { FStartOffset = value; }
  // From the object's place in its document: the active siblings before it
  // in a plain collection, its own offset in a parallel collection, nothing
  // further below an untimed one. -1 for an inactive object, one below an
  // inactive collection, and one in no document.
  std::int32_t ComputeStartTime() override;

  // --- events ---
  TSlideShowObjectEventList* GetEvents() override { return FEvents.get(); }
  TSlideShowObjectEventList* CreateEvents() override;
  bool FindEvent(const TClass* eventClass, TSlideShowObjectEvent*& event) override;
  // The event kinds an editor may add: started and finished.
  TClassList GetEventClasses() override;
  void RunEventActions(TSlideShowPlayerInterface* player, TSlideShowObjectEvent* event) override;

  // --- property frame and keywords ---
  std::int32_t PropertyFrameHook() override { return 0; }
  // The class name of the editor frame the views show for the object.
  std::string GetPropertyFrameClassName() override;
  std::string GetKeywords() override { return FKeywords; }
  void SetKeywords(const std::string& value) override { FKeywords = value; }

protected:
  void SetPlayState(std::uint8_t value) { FPlayState = value; }

private:
  TOwnedObject<TSlideShowObjectInitializationList> FInitializationList;
  std::int32_t FStartTime = -1;
  std::int32_t FStartOffset = 0;
  std::int32_t FDuration = -1;
  std::int32_t FPlayerData = 0;
  std::uint8_t FPlayState = psIdle;
  TOwnedObject<TSlideShowObjectEventList> FEvents;
  std::string FKeywords;
  std::int32_t FPlayOrder = 0;
};

// A high-priority event of the player for one object (the fade of an
// object's sound derives from it).
class THighPrioritySlideShowObjectEvent : public THighPriorityEvent {
  BV_CLASS(THighPrioritySlideShowObjectEvent, THighPriorityEvent)
public:
  explicit THighPrioritySlideShowObjectEvent(TSlideShowPlayerInterface* player) : THighPriorityEvent(player) {}

  // Nil when made.
  TSlideShowObject* Obj = nullptr;
};
