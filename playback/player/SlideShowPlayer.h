#pragma once
// The slideshow player: plays one document in a player window. It owns the
// play state of a show (the objects being prepared and those on screen, the
// play-order cursors, the clocks, the high-priority events, the dirty
// rectangles of the last frame, the end-of-show decision) and draws nothing
// itself: every playable object plays itself into the window's back buffer,
// reports what it changed and prepares in staged steps whose costs the player
// budgets against the time left until the next frame.
//
// The base keeps time at 0 and has no window class, so it plays nothing by
// itself: the real-time player gives it clocks, its descendants a window.
//
// Threads: everything runs in the main thread, driven by the window's idle
// handler, except ProcessHighPriorityEvents (and the clock readings it
// makes), which the real-time player also runs from its events thread. Locks
// are taken in the order: high-priority event list, sound lists, play list.
// A player that reads aside (ReadsAside: the player program's and the
// browser's) leaves what a preparation step would wait for (a picture file
// read, a metafile drawn) to workers (PlayerStepReadings.h), and while an
// object that is due waits for one of them, its show clock stands
// (HoldForReadings). A player that starts on the screen (StartsOnScreen:
// the same two) keeps its clocks at the start until the first picture is on
// the screen (HoldForScreen).
//
// The members are defined by concern: SlideShowPlayer.cpp (the core and the
// frame loop), SlideShowPlayerMusic.cpp (music, fades and the events pass),
// SlideShowPlayerSeeking.cpp (seeking and slides), SlideShowPlayerRest.cpp
// (when the frame loop next has work), SlideShowPlayerReadings.cpp (the
// steps that read aside, and the clock held for them) and
// SlideShowPlayerScreenStart.cpp (the clocks held for the first picture's
// paint). The music's events
// are in BackgroundMusicEvents.h, module players in PlayerModuleLoading.h.

#include "framework/FileNameInt.h"
#include "framework/InterfacedPlugin.h"
#include "framework/RectTools.h"
#include "framework/vcl/ObjectList.h"
#include "framework/vcl/OwnedObject.h"
#include "playback/player/BackgroundMusicEvents.h"
#include "playback/player/BackgroundSoundOpener.h"
#include "playback/player/PlayerStepReadings.h"
#include "slideshow/Benchmark.h"
#include "slideshow/HighPriorityEvent.h"
#include "slideshow/SlideShowPlayerInterface.h"
#include "slideshow/SoundSlideShowObject.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

class TMusicPlayListItem;
class TMusicProperties;
class TPlayerLogoForm;
class TPlayerWindowForm;
struct TPropertiesClass;
class TSlideShow;
class TSlideShowObject;
class TSlideShowPlayer;
class TSlideShowPlayerProperties;
class TSlideShowSound;
class TWinPaintBox32;
struct IPlayable;

// How a player class makes its window.
using TPlayerWindowFormClass = TPlayerWindowForm* (*)();

// A window message as the player's hook sees it.
struct TPlayerMessage {
  std::uint32_t Msg = 0;
  std::intptr_t WParam = 0;
  std::intptr_t LParam = 0;
};

// Message numbers the player knows.
inline constexpr std::uint32_t WM_CLOSE_MESSAGE = 16;
inline constexpr std::uint32_t WM_KEYDOWN_MESSAGE = 256;
inline constexpr std::uint32_t PlayerPauseMessage = 1025;
inline constexpr std::uint32_t PlayerResumeMessage = 1026;
inline constexpr std::uint32_t PlayerCloseMessage = 1029;
inline constexpr std::uint32_t PlayerGoToTimeMessage = 1040;
// lParam bit of a key message: Alt was down.
inline constexpr std::intptr_t KeyMessageAltDown = std::intptr_t(1) << 29;

// The class reference of players: their settings and window classes.
struct TSlideShowPlayerClass : TPluginClass {
  using TPluginClass::TPluginClass;
  virtual const TPropertiesClass* GetPropertiesClass() const = 0;
  // Nil: the class plays nothing.
  virtual TPlayerWindowFormClass GetWindowClass() const = 0;
};

// A stop watch on the player's show time, or on its exact show time.
class TSlideShowPlayerStopWatch : public TStopWatch {
  BV_CLASS(TSlideShowPlayerStopWatch, TStopWatch)
public:
  explicit TSlideShowPlayerStopWatch(TSlideShowPlayer* player = nullptr);
  TSlideShowPlayer* Player;

protected:
  std::int64_t ReadClock() const override;
};

class TRealTimeSlideShowPlayerStopWatch : public TSlideShowPlayerStopWatch {
  BV_CLASS(TRealTimeSlideShowPlayerStopWatch, TSlideShowPlayerStopWatch)
public:
  explicit TRealTimeSlideShowPlayerStopWatch(TSlideShowPlayer* player = nullptr);

protected:
  std::int64_t ReadClock() const override;
};

class TSlideShowPlayer : public TInterfacedPlugin, public IFilename, public TSlideShowPlayerInterface {
public:
  using MetaIntf = TSlideShowPlayerClass;
  template <class T, class M>
  struct MetaImpl : TInterfacedPlugin::MetaImpl<T, M> {
    const TPropertiesClass* GetPropertiesClass() const override { return T::GetPropertiesClass(); }
    TPlayerWindowFormClass GetWindowClass() const override { return T::GetWindowClass(); }
  };
  BV_CLASS(TSlideShowPlayer, TInterfacedPlugin)
  BV_INTERFACES(TInterfacedPlugin, IFilename)
public:
  TSlideShowPlayer();
  ~TSlideShowPlayer() override;
  // The settings of the class's settings class, and the processor measure
  // (both reach the most derived class only from here).
  void AfterConstruction() override;
  // Stops playback while the most derived class is still whole.
  void BeforeDestruction() override;

  static const TPropertiesClass* GetPropertiesClass();
  static TPlayerWindowFormClass GetWindowClass() { return nullptr; }
  const TSlideShowPlayerClass* PlayerClassType() const { return ClassTypeAs<TSlideShowPlayerClass>(); }

  // --- TSlideShowPlayerInterface ---
  std::int64_t GetShowTime() override { return 0; }
  TRect GetOutputRect() override;
  // The paint box's buffer; nil without a window.
  TBitmap32* GetBackBuffer() override;
  TBitmap32* GetStaticLayer() override { return GetBackground(); }
  TBenchmark* GetBenchmark() override { return &Benchmark; }
  TSlideShow* GetSlideShow() override { return SlideShow; }
  THighPriorityEventList* GetHighPriorityEvents() override { return &HighPriorityEvents; }
  TSoundSystem* GetSoundSystem() override;
  void FadeSounds(std::int32_t volume, std::int32_t duration) override;
  void FadeMusic(std::int32_t volume, std::int32_t duration) override;
  void FadeAll(std::int32_t volume, std::int32_t duration) override;

  // --- IFilename: a player names no file ---
  std::string GetFileName() override { return {}; }
  void SetFileName(const std::string&) override {}
  IPtr<IStringList> GetFileNames() override;
  void ReplaceFileName(const std::string&, const std::string&) override {}
  IPtr<IStringList> GetStoredFileNames() override;
  std::string GetSortFileName() override { return {}; }
  void SetStoredFileName(const std::string&) override {}
  bool IsDocumentFile() override { return false; }

  // --- settings, pause ---
  // Takes a copy when source is of the class's settings class.
  virtual bool SetProperties(TSlideShowPlayerProperties* source);
  virtual void SetPaused(bool paused);
  virtual void EndStep();

  // --- clocks (empty here) ---
  virtual void StartShowClock(std::int64_t) {}
  virtual void PauseShowClock() {}
  virtual void ResumeShowClock() {}
  virtual void SetShowClock(std::int64_t) {}
  // The clock without the per-step cache.
  virtual std::int64_t GetExactShowTime() { return GetShowTime(); }
  virtual void StartMusicClock(std::int64_t) {}
  virtual void PauseMusicClock() {}
  virtual void ResumeMusicClock() {}
  virtual void SetMusicClock(std::int64_t) {}
  // The show time when the music follows it, else the own music clock.
  virtual std::int64_t GetMusicTime();
  virtual std::int64_t GetOwnMusicTime() { return 0; }

  // --- surface ---
  virtual TWinPaintBox32* GetPaintBox();
  virtual TBitmap32* GetBackground();
  // Copies one rectangle of the back buffer to the screen.
  virtual void FlushRect(const TRect& rect);
  // Marks the whole output dirty and asks for a repaint of all of it.
  virtual void InvalidateOutput();

  // --- control ---
  virtual void Close();
  virtual void Pause(bool force);
  virtual void Resume(bool step);
  virtual void SuspendHighPriorityEvents() { EventsSuspended = true; }
  virtual void ResumeHighPriorityEvents() { EventsSuspended = false; }
  virtual void Restart();
  // 0 or 2: play again; any other answer ends the show (the base's 1).
  virtual std::int32_t AskContinue() { return 1; }
  virtual void MeasureCPU();

  // --- scheduling ---
  virtual TSlideShowObject* GetNextPlayable(TSlideShowObject* obj);
  virtual void CollectRunningObjects(std::int64_t t, std::vector<TSlideShowObject*>& cursors);
  virtual bool HandleMessage(const TPlayerMessage& message);
  virtual void IdleStep();
  // Before a frame step of a player that reads aside: while a pending object
  // whose time has come waits for its readings, the show clock stands at its
  // start (or, for one queued later, at the time it was queued), so that the
  // picture before it stays on screen and it keeps its whole time; once none
  // waits, the clock goes on (unless the show is paused). Also forgets the
  // readings of objects no longer pending, keeps the clocks held for the
  // screen (KeepScreenHold), and starts the music once the first object is
  // ready (and on the screen).
  void HoldForReadings();
  // Its part for the readings, of a player that reads aside.
  void HoldClockForReadings();
  // The music and its clock stand while the show clock stands for a reading
  // or for the screen, and go on with it.
  void HoldMusicWithClock();
  // At the start (StartClocks), while the window is shown: the clocks stand
  // at the start time until the first frame that drew something has been
  // painted in the window, so that the first picture has its whole time on
  // the screen and the music does not begin before it. A window the window
  // system keeps from the screen lets the clocks go ScreenHoldLimitMs after
  // that frame; a start that draws nothing, or a seek, ends the hold at once.
  void HoldForScreen(std::int64_t t);
  // Each frame step (from HoldForReadings): keeps the held clock at its
  // time, or lets it go once the picture is on the screen.
  void KeepScreenHold();
  // After a frame drawn while the clocks are held: the first that drew
  // something is the one whose paint ends the hold.
  void NoteScreenFrame(bool drew);
  void EndScreenHold();
  // The clocks are held and the frame that ends the hold awaits its paint:
  // the window wakes the frame step when it paints.
  bool AwaitsScreenPaint() const { return ScreenHeld && ScreenFramePaints >= 0; }
  // The ms the window system has left to paint that frame.
  std::int32_t TimeUntilScreenHoldEnds();
  // Something plays or is due to at time t (music objects aside).
  bool SomethingToShowAt(std::int64_t t);
  // Where the show will start over by itself (the end action 0, in order, by
  // a player that reads aside): the show time of this pass at which the next
  // pass begins; -1 when it will not. A show that asks at its end, or plays
  // in a new random order each time, does not know its next pass yet.
  std::int64_t NextPassStartsAt();
  // The look-ahead across that boundary: the readings of the next pass's
  // objects that start within the look-ahead time are asked ahead, as those
  // of this pass are when their objects are queued, and a restart takes
  // them (Restart); those no longer within it are forgotten.
  void ReadNextPassAhead();
  // The show time at which the look-ahead next reaches a further object of
  // the next pass; never (the int64 maximum) when none.
  std::int64_t NextPassReadingDue(std::int64_t now);
  // The drawing half of IdleStep: a frame unless paused (one while
  // stepping); answers the budget for preparing, in ms (-1 while starting).
  std::int32_t FrameStep();
  // The other half: preparing within the budget, then the look-ahead.
  void PrepareAndLookAhead(std::int32_t budget);
  // After a frame step: the ms until the next one has work (0 at once);
  // PlayerIdleUntilWoken while nothing comes due by itself (a paused show).
  // The window's loop sleeps until then. What moves gets the screen's next
  // frame, no sooner; the show's end comes once its time has passed.
  std::int32_t TimeUntilNextWork();
  // The ms between two frames of the screen the show plays on.
  double FrameInterval();
  // A resting window runs its next frame step at once: what is due has
  // changed. Any thread.
  void WakeFrameStep();
  // While nothing is on screen: the ms until the earliest pending object
  // starts (at most a minute), 0 when one is due.
  std::int32_t TimeUntilNextPending(std::int64_t now);
  // The milliseconds until the next frame is due; -1 when none.
  virtual std::int32_t RenderFrame(std::vector<TSlideShowObject*>& list);
  // budget -1: no limit.
  virtual void PrepareObjects(std::vector<TSlideShowObject*>& list, std::int32_t budget);
  virtual void LookAhead(bool dueOnly);
  virtual void ResetSounds();
  virtual void ClearHighPriorityEvents();
  virtual void SyncObjectTimes();
  void AssignStartTimes(TSlideShowObjectList* list, std::int64_t t, int mode);

  // --- playing ---
  virtual void SetSlideShow(TSlideShow* show, bool copy);
  virtual void StartPlayback(bool withLogo, TSlideShowObject* fromObject);
  virtual void StopPlayback();
  virtual void Play(TSlideShow* show, bool copy) { PlayFrom(show, nullptr, copy); }
  virtual void PlayFrom(TSlideShow* show, TSlideShowObject* obj, bool copy);
  virtual void PlayFromObjectId(TSlideShow* show, const TGUID& id, bool copy);
  virtual void PlayAt(TSlideShow* show, std::int64_t time, bool copy);
  virtual void GoToObject(TSlideShowObject* obj, bool wait);
  virtual void GoToTime(std::int64_t t, bool wait);
  virtual void NextSlide(bool fromStart);
  virtual void PreviousSlide();
  // Copies the whole back buffer into the background, so the picture on
  // screen stays under the next frames.
  void FreezeFrame();
  virtual void ProcessHighPriorityEvents();
  virtual void StartClocks(std::int64_t t);
  virtual void PostWindowMessage(std::uint32_t message, std::intptr_t wParam, std::intptr_t lParam);
  virtual void SendWindowMessage(std::uint32_t message, std::intptr_t wParam, std::intptr_t lParam);
  virtual void ShowEnded(bool byUser);
  void PauseIfPlaying();
  void ResumeIfPaused();
  // Gives every play-list item fresh run-time data and places the items in
  // the timeline as far as their ends are known (see LayOutMusicTimeline).
  // Opens nothing: an item opens when it comes due, or ahead of that through
  // the look-ahead.
  void BuildMusicTimeline();
  // Under the play-list lock: the item's file opens in the background; once
  // open its sound is the item's Sound, or the item is marked failed.
  void OpenMusicItemInBackground(TMusicPlayListItem* item);
  // The show's music settings; nil without a show.
  TMusicProperties* Music();
  bool MusicFollowsShow();

  // --- state ---
  TSlideShow* SlideShow = nullptr;
  TPlayerWindowForm* Window = nullptr;
  TBenchmark Benchmark;
  std::vector<TSlideShowObject*> PendingObjects;
  std::vector<TSlideShowObject*> PlayingObjects;
  // The next object of each sequence still to be queued.
  std::vector<TSlideShowObject*> Cursors;
  TOwnedObject<TSlideShowPlayerProperties> Properties;
  std::vector<TOwnedObject<TSlideShowObjectEvent>> PostedEvents;
  THighPriorityEventList HighPriorityEvents;
  TFadeBackgroundMusicHighPriorityEvent* SoundFadeEvent = nullptr;
  TFadeBackgroundMusicHighPriorityEvent* MusicFadeEvent = nullptr;
  TDummySlideShowObject* ClosingObject = nullptr;
  // The closing fade's end was made heard (HearTheClosingFadesEnd).
  bool ClosingFadeHeard = false;
  std::int64_t StartTime = 0;
  bool StartPaused = false;
  // The fonts registered for the show (font database ids).
  std::vector<int> Fonts;
  // Their files, which the family match (MatchFontFamily) knows as long.
  std::vector<std::string> FontFiles;
  bool ShowFrames = false;
  std::int32_t FrameCount = 0;
  std::int32_t FramesSinceMeasure = 0;
  std::int64_t LastCounter = 0;
  std::function<void(TObject*)> OnStateChange;
  TRectList DirtyRects;
  std::thread::id CreatorThread;
  // May hand over another show before a restart.
  std::function<void(TSlideShowPlayer*, TSlideShow*&)> OnRestart;
  std::int64_t TotalDuration = 0;
  bool Starting = false;
  bool OwnsSlideShow = false;
  bool Closing = false;
  bool Paused = false;
  std::int64_t PauseAt = 0;
  bool Stepping = false;
  // Until the clocks start: an events thread started ahead of the play finds
  // nothing to do while the show is being taken and started.
  std::atomic<bool> EventsSuspended{true};
  bool Drawn = false;
  // Preparation steps leave their readings to workers (see above).
  bool ReadsAside = false;
  // The show clock stands for a reading; at this time.
  bool ClockHeld = false;
  std::int64_t HeldAt = 0;
  // The music stands with the held clock (the events thread starts nothing
  // meanwhile).
  std::atomic<bool> MusicHeld{false};
  // The music's scheduler comes once the show's first object is ready (and
  // on the screen, for a player that starts on the screen).
  bool MusicWaitsForStart = false;
  // The clocks start when the first picture is on the screen (HoldForScreen).
  bool StartsOnScreen = false;
  // They stand at ScreenHeldAt for it.
  bool ScreenHeld = false;
  std::int64_t ScreenHeldAt = 0;
  // The window's paint count when the first frame that drew something was
  // handed to it (-1 while none was), and when that was (program clock).
  std::int64_t ScreenFramePaints = -1;
  std::int64_t ScreenFrameHandedAt = 0;
  static constexpr std::int64_t ScreenHoldLimitMs = 10000;
  // A restart stops the play: what was read ahead for the next pass stays.
  bool KeepReadAhead = false;

protected:
  void LoadFonts();
  void RemoveFonts();
  void AddClosingFade();
  void HearTheClosingFadesEnd();
  void ResetObjects();
  // Frees the music objects queued for play-list items.
  void DropMusicObject(TSlideShowObject* obj);
  void FreeMusicObjects();
  // A composite object's parts (IComposite): built when the look-ahead takes
  // it, prepared and played beside it. DropParts takes them out of the lists
  // and stops them, before their composite frees them.
  void AddParts(TSlideShowObject* composite);
  void DropParts(TSlideShowObject* composite);
  bool IsPart(TSlideShowObject* obj) const;
  // The objects the next pass queues first, in the show's order with their
  // start times (the same in each pass): active, playing, not inside a
  // closed collection.
  void ForNextPassObjects(const std::function<void(TSlideShowObject*, IPlayable*)>& visit);
  // Stops an object and releases what it holds for playing (its parts first).
  void StopAndRelease(TSlideShowObject* obj);
  // Runs one preparation step; a step that waits for a reading done aside
  // answers true with waiting set, having done nothing yet.
  bool ExecuteStep(IPlayable* playable, TSlideShowObject* obj, TBitmap32* buffer, std::int32_t key, bool& waiting);
  void ClearCursors(bool stop);
  void SortByPlayOrder(std::vector<TSlideShowObject*>& list);
  // Runs the window modally with the frame step and the message hook;
  // StopPlayback follows on every way out.
  void RunWindow(std::int64_t goToTime);
  void FreeFadeEvent(TFadeBackgroundMusicHighPriorityEvent*& event);
  TFadeBackgroundMusicHighPriorityEvent* NewListFade(std::uint8_t target, std::int32_t volume,
                                                     std::int32_t duration);

  TRectMerger Merger;
  // What the objects of the last frame asked for (the least delay; -1 at
  // once, -2 nothing), and the show time of that frame.
  std::int32_t LastFrameWish = -2;
  std::int64_t LastFrameTime = 0;
  // The screen's frames, counted from the first frame of a run of frames
  // (its show time; -1 none): the last frame was drawn in the frame of the
  // screen numbered ScreenFrame. Frames keep to one per frame of the screen.
  std::int64_t ScreenFramesFrom = -1;
  std::int64_t ScreenFrame = 0;
  // Where the screen's frame n starts, in show time.
  double ScreenFrameStart(std::int64_t n);
  // Notes a drawn frame: its show time and what its objects asked for.
  void NoteFrame(std::int64_t time, std::int32_t wish);
  // The empty frame after the show's time does something: closes, starts
  // again or asks (not once closing, nor for an end action of none).
  bool EndOfShowActs();
  // Preparation steps run since the player was made.
  std::int64_t PreparedSteps = 0;
  // The last step prepared something or queued an object: preparing goes on.
  bool PreparingOn = false;
  // Music objects the look-ahead made (not in any list of the document).
  std::vector<TSlideShowObject*> MusicObjects;
  // The parts built for each composite of this play.
  std::vector<std::pair<TSlideShowObject*, std::vector<TSlideShowObject*>>> CompositeParts;
  // Opens the play-list items that are web addresses.
  TBackgroundSoundOpener MusicOpener;
  // What the preparation steps read and draw aside.
  TPlayerStepReadings Readings;

private:
  void AssignStartTimesOf(TSlideShowObjectList* list, std::int64_t& t, int mode);
  bool FindSlide(bool forward, std::int64_t r, bool withEntry, TSlideShowObject*& found);
};

void RegisterSlideShowPlayerClasses();
void UnregisterSlideShowPlayerClasses();
