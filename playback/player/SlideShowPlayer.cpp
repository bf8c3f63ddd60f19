// The player's core: making and setting up a player, pausing, resuming and
// closing, the frame loop (drawing the objects on screen, preparing those
// due next within the time left, the look-ahead that queues them), taking,
// starting and stopping a show, and playing it in the player's window. The
// music and the events, seeking and player modules live beside this file.
#include "playback/player/SlideShowPlayer.h"

#include "framework/FontTools.h"
#include "framework/GlobalPaths.h"
#include "framework/StringListImp.h"
#include "framework/ui/MessageEvents.h"
#include "framework/vcl/ClassRegistry.h"
#include "pictures/Bitmap32Imp.h"
#include "pictures/ui/WinPntBx32.h"
#include "platform/Clock.h"
#include "platform/sound/SoundSource.h"
#include "playback/player/MusicTimeline.h"
#include "playback/player/PlayerLogoUnit.h"
#include "playback/player/PlayerObjectQueries.h"
#include "playback/player/PlayerWindow.h"
#include "playback/player/ShowFontFiles.h"
#include "slideshow/MusicProperties.h"
#include "slideshow/PlayableSlideShowObject.h"
#include "slideshow/SlideShow.h"
#include "slideshow/SlideShowObjectList.h"
#include "slideshow/SlideShowPlayerProperties.h"
#include "slideshow/SlideShowProperties.h"
#include "slideshow/SoundLists.h"
#include "slideshow/SoundSystem.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QPainter>

#include <algorithm>
#include <chrono>
#include <functional>
#include <limits>
#include <mutex>

namespace {

// How a list places its members in time: smSequential starts one after the other by duration,
// smParallel starts them at the common time plus their own offset, smClosed gives them the common
// time itself. smClosed passes down to nested lists as well.
enum TPlayerStartMode { smSequential = 0, smParallel = 1, smClosed = 2 };

// The nearest ancestor that plays its children as one unit; nil when none.
TSlideShowObject* PlayerClosedAncestor(TSlideShowObject* obj) {
  // The walk begins at the parent, so a collection of this kind is not its own closed ancestor. A
  // null object gives null.
  for (TSlideShowObject* parent = obj ? obj->GetParentObject() : nullptr; parent; parent = parent->GetParentObject())
    if (PlayerOffers<IUntimedCollection>(parent)) return parent;
  return nullptr;
}

// One preparation step chosen for execution.
struct TInitListItem {
  TSlideShowObject* Obj;
  // The step's Weight, compared with the milliseconds left in the budget.
  std::int32_t Cost;
  std::int32_t StartTime;
  // Names the step within its object's list. It is a key and not a position, so it stays usable
  // while other steps are removed during the round.
  std::int32_t Key;
};

}  // namespace

// --- stop watches ---

TSlideShowPlayerStopWatch::TSlideShowPlayerStopWatch(TSlideShowPlayer* player) : Player(player) { Start(0); }

std::int64_t TSlideShowPlayerStopWatch::ReadClock() const { return Player ? Player->GetShowTime() : 0; }

TRealTimeSlideShowPlayerStopWatch::TRealTimeSlideShowPlayerStopWatch(TSlideShowPlayer* player)
    : TSlideShowPlayerStopWatch(player) {
  // The base constructor has already started the watch, but while it runs the object is not yet of
  // this class, so the base's clock was read. Starting again takes the mark from the exact show
  // time, the clock later readings use.
  Start(0);
}

std::int64_t TRealTimeSlideShowPlayerStopWatch::ReadClock() const {
  return Player ? Player->GetExactShowTime() : 0;
}

// --- the player ---

TSlideShowPlayer::TSlideShowPlayer() : CreatorThread(std::this_thread::get_id()) {
  // A reading done: the step that waits for it runs again.
  Readings.OnDone = [this] { WakeFrameStep(); };
}

TSlideShowPlayer::~TSlideShowPlayer() {
  PostedEvents.clear();
  // Only a copy made by SetSlideShow is owned and freed here. A show taken without copying belongs
  // to the caller and is just forgotten.
  if (OwnsSlideShow && SlideShow) SlideShow->Free();
  SlideShow = nullptr;
  RemoveFonts();
}

void TSlideShowPlayer::AfterConstruction() {
  Inherited::AfterConstruction();
  const TPropertiesClass* cls = PlayerClassType()->GetPropertiesClass();
  TObject* settings = cls ? cls->Create() : nullptr;
  if (settings && settings->InheritsFrom(ClassOf<TSlideShowPlayerProperties>()))
    Properties.reset(static_cast<TSlideShowPlayerProperties*>(settings));
  else {
    // A class that makes something other than player settings is not used: its object is freed and
    // plain settings take its place, so Properties is filled either way.
    if (settings) settings->Free();
    Properties.reset(NewObject<TSlideShowPlayerProperties>());
  }
  MeasureCPU();
}

void TSlideShowPlayer::BeforeDestruction() {
  // Done while the show still exists, because stopping walks its objects and closes their sounds;
  // the destructor frees an owned copy only afterwards.
  StopPlayback();
  Inherited::BeforeDestruction();
}

const TPropertiesClass* TSlideShowPlayer::GetPropertiesClass() { return ClassOf<TSlideShowPlayerProperties>(); }

TRect TSlideShowPlayer::GetOutputRect() {
  TBitmap32* buffer = GetBackBuffer();
  return buffer ? buffer->BoundsRect() : TRect{};
}

TBitmap32* TSlideShowPlayer::GetBackBuffer() {
  TWinPaintBox32* box = GetPaintBox();
  return box ? box->Buffer() : nullptr;
}

TSoundSystem* TSlideShowPlayer::GetSoundSystem() { return ::GetSoundSystem(); }

IPtr<IStringList> TSlideShowPlayer::GetFileNames() { return IPtr<IStringList>(NewObject<TInterfacedStringList>()); }

IPtr<IStringList> TSlideShowPlayer::GetStoredFileNames() {
  return IPtr<IStringList>(NewObject<TInterfacedStringList>());
}

// A null source, or one not of this player's own settings class, is refused with the present
// settings untouched. Otherwise a new object replaces them before the values are copied, so false
// from a throwing Assign comes after the replacement.
bool TSlideShowPlayer::SetProperties(TSlideShowPlayerProperties* source) {
  const TPropertiesClass* cls = PlayerClassType()->GetPropertiesClass();
  if (source == nullptr || cls == nullptr || !source->InheritsFrom(cls)) return false;
  TObject* made = cls->Create();
  Properties.reset(static_cast<TSlideShowPlayerProperties*>(made));
  try {
    Properties->Assign(source);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

void TSlideShowPlayer::SetPaused(bool paused) {
  if (paused == Paused) return;
  if (paused)
    PauseIfPlaying();
  else
    ResumeIfPaused();
}

// Ends a single step begun by Resume(true). Paused stayed true during the step, so Pause has to be
// forced; otherwise it would return at once and leave the clock and the sounds running.
void TSlideShowPlayer::EndStep() {
  Stepping = false;
  Pause(true);
}

TWinPaintBox32* TSlideShowPlayer::GetPaintBox() { return Window ? Window->PaintBox : nullptr; }

TBitmap32* TSlideShowPlayer::GetBackground() { return Window ? Window->Background.get() : nullptr; }

void TSlideShowPlayer::FlushRect(const TRect& rect) {
  if (TWinPaintBox32* box = GetPaintBox()) box->InvalidateRect(rect);
}

void TSlideShowPlayer::InvalidateOutput() {
  if (TWinPaintBox32* box = GetPaintBox()) box->InvalidateClient();
}

void TSlideShowPlayer::Close() {
  // Set before the message goes out, so that an end of the show noticed in the meantime is ignored
  // by ShowEnded. The window itself closes when it gets to the posted message, not inside this
  // call.
  Closing = true;
  PostWindowMessage(WM_CLOSE_MESSAGE, 0, 0);
}

void TSlideShowPlayer::Pause(bool force) {
  if (Paused && !force) return;
  Paused = true;
  PauseShowClock();
  // Music that does not follow the show plays on through a pause: its list and the events thread
  // are then left alone, while the sound list is paused in both cases.
  const bool follows = MusicFollowsShow();
  if (TSoundSystem* system = GetSoundSystem()) {
    IPtr<ISoundListLock> lock = system->LockSoundLists();
    if (follows) lock->GetMusicList()->PauseAll(true);
    lock->GetSoundList()->PauseAll(true);
  }
  // Never under the sound-list lock: the events thread stops here and takes
  // that lock itself.
  if (follows) SuspendHighPriorityEvents();
  if (OnStateChange) OnStateChange(this);
}

// Undoes Pause, and does nothing unless paused. With step true the clock and the sounds run but
// Paused stays true: FrameStep then goes on because of Stepping alone and ends the step at
// PauseAt.
void TSlideShowPlayer::Resume(bool step) {
  if (!Paused) return;
  const bool follows = MusicFollowsShow();
  if (TSoundSystem* system = GetSoundSystem()) {
    IPtr<ISoundListLock> lock = system->LockSoundLists();
    if (follows) lock->GetMusicList()->PauseAll(false);
    lock->GetSoundList()->PauseAll(false);
  }
  // Outside the lock, unlike the original order: starting the events
  // thread needs no lock, and the thread takes the sound-list lock itself.
  if (follows) ResumeHighPriorityEvents();
  Stepping = step;
  ResumeShowClock();
  if (!step) Paused = false;
  WakeFrameStep();
  if (OnStateChange) OnStateChange(this);
}

void TSlideShowPlayer::Restart() {
  {
    // The readings asked ahead for this start outlive the stop.
    struct TKeepReadAhead {
      bool& Keep;
      // A destructor clears the flag, so it is also reset when StopPlayback throws; a flag left
      // set would make a later, final stop keep its readings.
      ~TKeepReadAhead() { Keep = false; }
    } keep{KeepReadAhead};
    KeepReadAhead = true;
    StopPlayback();
  }
  if (OnRestart) {
    // The handler gets a local variable and may put another show into it. The comparison below
    // tells whether it did, and only then is the show exchanged.
    TSlideShow* show = SlideShow;
    OnRestart(this, show);
    if (show != SlideShow) {
      // They were read for objects of the show handed back.
      Readings.Clear();
      SetSlideShow(show, false);
    }
  }
  StartPlayback(false, nullptr);
  // StartPlayback only sets the clocks to their time; this makes them run. Started without an
  // object, StartTime is 0 here, so the new pass begins at the beginning.
  StartClocks(StartTime);
}

void TSlideShowPlayer::MeasureCPU() {
  TSlideShowPlayerStopWatch watch(this);
  // Writes to a volatile variable must be carried out, so the optimizer cannot drop the loop that
  // is being timed.
  volatile float sink = 0;
  for (int i = 1; i <= 1000000; ++i) {
    const float c = float(i);
    const float a = c * (c / float(i));
    const float e = ((a - c) + (a - c) * 7.0f) / 2378.0f;
    sink = a * e;
  }
  (void)sink;
  std::int64_t elapsed = watch.Pause();
  // A loop too short for the clock is recorded as 1, so that no cost of zero enters the benchmark.
  if (elapsed == 0) elapsed = 1;
  auto value = CreateIntegerBenchmarkValue(1000000);
  value->Cost = elapsed;
  Benchmark.Record("CPU", std::move(value));
}

// --- messages and the end ---

bool TSlideShowPlayer::HandleMessage(const TPlayerMessage& message) {
  switch (message.Msg) {
    case WM_KEYDOWN_MESSAGE:
      // Escape (27), or F4 (115) together with Alt, counts as the user ending the show, which
      // ShowEnded may answer by asking or closing. Other keys are taken here without any effect.
      if (message.WParam == 27 || (message.WParam == 115 && (message.LParam & KeyMessageAltDown) != 0))
        ShowEnded(true);
      return true;
    case PlayerPauseMessage: Pause(false); return true;
    case PlayerResumeMessage: Resume(false); return true;
    // These are reported as handled although nothing is done for them, unlike unknown messages,
    // which return false.
    case 1027:
    case 1028:
    case 1030:
    case 1031:
    case 1032:
    case 1033: return true;
    case PlayerCloseMessage: Close(); return true;
    case PlayerGoToTimeMessage: GoToTime(message.WParam, message.LParam != 0); return true;
    default: return false;
  }
}

// Decides what follows the end. When the user ends the show and EndFlag is false, it closes
// without asking. Actions 2 and 3 ask first. Otherwise a user's end closes, while a natural end
// closes for action 1 and restarts for action 0. A show without settings behaves as action 1.
void TSlideShowPlayer::ShowEnded(bool byUser) {
  // RenderFrame reports the end again on each frame drawn past it until the window is gone; this
  // keeps the later reports from asking or restarting.
  if (Closing) return;
  TSlideShowProperties* settings = SlideShow ? SlideShow->SlideShowProperties() : nullptr;
  const std::uint8_t action = settings ? settings->EndAction : 1;
  const bool askWhenUser = settings ? settings->EndFlag : true;
  if (byUser && !askWhenUser) {
    Close();
    return;
  }
  if (action == 2 || action == 3) {
    const std::int32_t answer = AskContinue();
    if (answer == 0 || answer == 2)
      Restart();
    else
      Close();
    return;
  }
  if (byUser || action == 1)
    Close();
  else if (action == 0)
    Restart();
}

void TSlideShowPlayer::PostWindowMessage(std::uint32_t message, std::intptr_t wParam, std::intptr_t lParam) {
  if (Window) PostMessageEvent(Window, int(message), wParam, lParam);
}

void TSlideShowPlayer::SendWindowMessage(std::uint32_t message, std::intptr_t wParam, std::intptr_t lParam) {
  if (Window) SendMessageEvent(Window, int(message), wParam, lParam);
}

void TSlideShowPlayer::PauseIfPlaying() {
  if (!Paused) Pause(false);
}

void TSlideShowPlayer::ResumeIfPaused() {
  if (Paused) Resume(false);
}

// Sets both clocks going from the same time, so that music and pictures share their start, then
// lets the events and the frame step run. Call it after StartPlayback, which pauses the clocks and
// fills the lists they drive.
void TSlideShowPlayer::StartClocks(std::int64_t t) {
  StartShowClock(t);
  StartMusicClock(t);
  HoldForScreen(t);
  ResumeHighPriorityEvents();
  WakeFrameStep();
}

// --- the frame ---

void TSlideShowPlayer::IdleStep() {
  HoldForReadings();
  // The time until the next wanted frame becomes the budget for preparing: 0 leaves no time to
  // spare, and -1, returned while the show is starting, sets no limit.
  const std::int32_t budget = FrameStep();
  // The first picture goes to the screen before the next objects prepare.
  PrepareAndLookAhead(AwaitsScreenPaint() ? 0 : budget);
}

// Draws a frame if the show runs or is being stepped, and returns the milliseconds free before the
// next one. While paused nothing is drawn and the result is 0.
std::int32_t TSlideShowPlayer::FrameStep() {
  std::int32_t next = 0;
  if (!Paused || Stepping) {
    const std::int64_t now = GetShowTime();
    next = RenderFrame(PlayingObjects);
    if (Stepping && now >= PauseAt) {
      EndStep();
      // A frame may come late: with PauseAt 5000 and a frame at 5012 the clock is put back to
      // 5000, so that the next step starts from the exact time. EndStep comes first because it
      // pauses the clock.
      SetShowClock(PauseAt);
    }
    if (Starting) {
      next = -1;
    } else if (next < 0) {
      // An object answering -1 wants its next frame at once (a transition
      // runs): no time is left for preparing. Only with nothing on screen
      // is the time until the next pending object starts free for
      // preparing it (a large picture would otherwise prepare only once
      // due, stalling its own entry).
      next = PlayingObjects.empty() ? TimeUntilNextPending(now) : 0;
    }
  }
  return next;
}

// The time from now to the earliest start among the pending objects: at 4000, with starts at 9000
// and 7000, it is 3000. The cap of 60000 also keeps the difference within 32 bits.
std::int32_t TSlideShowPlayer::TimeUntilNextPending(std::int64_t now) {
  std::int64_t earliest = -1;
  for (TSlideShowObject* obj : PendingObjects)
    if (IPtr<IPlayable> playable = PlayerPlayableOf(obj))
      if (earliest < 0 || playable->GetStartTime() < earliest) earliest = playable->GetStartTime();
  // Covers an object already due. With nothing pending earliest is still -1, which gives 0 too for
  // show times from 0 on.
  if (earliest <= now) return 0;
  return static_cast<std::int32_t>(std::min<std::int64_t>(earliest - now, 60000));
}

// Draws one frame: restores the background where the last frame drew, runs the objects' events,
// lets them draw, takes out those that ended and marks the changed areas for the screen. The
// result is the shortest wait an object asked for, or -1 if none named one or one wants its next
// frame at once.
std::int32_t TSlideShowPlayer::RenderFrame(std::vector<TSlideShowObject*>& list) {
  ProcessHighPriorityEvents();
  // -2 stands for no wish yet. It must stay apart from -1, which is a real answer from an object
  // and, being smaller than the other waits, wins the comparison below.
  std::int32_t result = -2;
  TBitmap32* buffer = GetBackBuffer();
  TBitmap32* background = GetBackground();
  const TRect bounds = buffer ? buffer->BoundsRect() : TRect{};
  if (list.empty()) {
    // The background is drawn once when the last object has gone, not on each empty frame.
    // StartPlayback sets the flag, so a show that begins with a gap also starts on a clean
    // background.
    if (Drawn) {
      Drawn = false;
      if (buffer && background) buffer->Draw(0, 0, background);
      if (buffer) FlushRect(bounds);
    }
    LastFrameWish = -2;
    // The end needs both an empty screen and a time past the total: a gap between objects does not
    // end the show, and an object running beyond the total is still played out.
    if (!Starting && GetShowTime() > TotalDuration) {
      if (!Closing) HearTheClosingFadesEnd();
      ShowEnded(false);
    }
    return -1;
  }
  Drawn = true;
  Merger.Reset(bounds);
  // DirtyRects still holds what the previous frame drew. These areas get the background back
  // before anything is drawn, or moving objects would leave trails.
  Merger.AddRectList(&DirtyRects);
  Merger.Optimize();
  {
    TRectList restore;
    Merger.GetRects(restore, true);
    if (buffer && background)
      for (int i = 0; i < restore.Count(); ++i) {
        TRect r;
        restore.GetRect(i, r);
        buffer->Draw(r.Left, r.Top, r, background);
      }
  }
  DirtyRects.Clear();
  // Read once, so that the objects of this frame are judged by the same time however long drawing
  // takes.
  const std::int64_t now = GetShowTime();
  // The index moves only past an object that stays. When one is erased the next slides into its
  // place and is looked at without a step.
  for (std::size_t j = 0; j < list.size();) {
    TSlideShowObject* obj = list[j];
    IPtr<IPlayable> playable = PlayerPlayableOf(obj);
    if (!playable) {
      ++j;
      continue;
    }
    IPtr<IVisible> visible = Query<IVisible>(static_cast<ISlideShowObject*>(obj));
    // The end time itself still counts as running: an object ending at 5000 gets an ordinary frame
    // at 5000 and is finished by the first frame after it.
    const bool running = !playable->IsFinished() && PlayerEndOf(obj, playable.get()) >= now;
    if (running) {
      if (TSlideShowObjectEventList* events = playable->GetEvents()) {
        if (playable->GetPlayState() == psStarted) {
          TSlideShowObjectEvent* started = nullptr;
          if (playable->FindEvent(ClassOf<TSlideShowObjectEventObjectStarted>(), started))
            playable->RunEventActions(this, started);
        }
        for (int e = 0; e < events->GetCount(); ++e) {
          TSlideShowObjectEvent* event = events->GetItem(e);
          if (event->InheritsFrom(ClassOf<TSlideShowObjectEventTimer>())) {
            auto* timer = static_cast<TSlideShowObjectEventTimer*>(event);
            // Fires once, on the first frame at or after its moment: start 10000 with offset 2500
            // means the first frame from 12500 on. The sum is made in 64 bits so that it cannot
            // overflow.
            if (!timer->Fired && now >= std::int64_t(playable->GetStartTime()) + timer->Offset) {
              playable->RunEventActions(this, timer);
              timer->Fired = true;
            }
            continue;
          }
          // Posted events are matched by class alone, so one posted event reaches every running
          // object that has an event of that class. The list is emptied only after the object
          // loop, to give later objects their turn.
          for (const auto& posted : PostedEvents)
            if (posted->ClassType() == event->ClassType()) playable->RunEventActions(this, event);
        }
      }
      const std::int32_t delay = playable->PlayFrame(this, false);
      if (delay != -2 && (result == -2 || delay < result)) result = delay;
      if (visible) DirtyRects.AddList(visible->GetDirtyRects(), false);
      ++j;
    } else {
      // The closing frame. Its dirty areas are still collected, so that the next frame clears what
      // the object leaves behind; the finished event runs before StopPlaying.
      playable->PlayFrame(this, true);
      if (visible) DirtyRects.AddList(visible->GetDirtyRects(), false);
      TSlideShowObjectEvent* finished = nullptr;
      if (playable->FindEvent(ClassOf<TSlideShowObjectEventObjectFinished>(), finished))
        playable->RunEventActions(this, finished);
      playable->StopPlaying();
      // The finished event may have sought elsewhere and changed the list.
      if (j < list.size() && list[j] == obj) list.erase(list.begin() + std::ptrdiff_t(j));
    }
  }
  PostedEvents.clear();
  NoteFrame(now, result);
  NoteScreenFrame(DirtyRects.Count() > 0);
  // The merger was not reset since the restore, so it now holds the old and the new areas. An
  // object moving from x 0..100 to 50..150 has 0..150 flushed; with the new area alone, the strip
  // 0..50 would keep its old picture on screen.
  Merger.AddRectList(&DirtyRects);
  if (!Merger.IsEmpty()) {
    Merger.Optimize();
    TRectList flush;
    Merger.GetRects(flush, true);
    for (int i = 0; i < flush.Count(); ++i) {
      TRect r;
      flush.GetRect(i, r);
      FlushRect(r);
    }
  }
  if (ShowFrames) {
    ++FrameCount;
    ++FramesSinceMeasure;
    const std::int64_t counter = std::chrono::duration_cast<std::chrono::microseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count();
    try {
      if (QPainter* canvas = GetPaintBox() ? GetPaintBox()->BufferCanvasOf() : nullptr) {
        const int height = canvas->fontMetrics().height();
        canvas->drawRect(0, 0, 100, height);
        // LastCounter is in microseconds. One frame after 40000 of them is 0.04 seconds, shown as
        // 25.00 fps.
        const double seconds = double(counter - LastCounter) / 1e6;
        const QString text =
            seconds == 0 ? QStringLiteral("? fps") : QString::asprintf("%.2f fps", FramesSinceMeasure / seconds);
        canvas->drawText(0, canvas->fontMetrics().ascent(), text);
      }
    } catch (const std::exception&) {
    }
    if (FramesSinceMeasure >= 1) {
      FramesSinceMeasure = 0;
      LastCounter = counter;
    }
  }
  return result == -2 ? -1 : result;
}

// --- taking, starting and stopping a show ---

void TSlideShowPlayer::SetSlideShow(TSlideShow* show, bool copy) {
  // A shuffled show plays a copy, so the caller's document keeps its order.
  if (show && show->SlideShowProperties() && show->SlideShowProperties()->Shuffle) copy = true;
  if (SlideShow && OwnsSlideShow && SlideShow != show) SlideShow->Free();
  SlideShow = nullptr;
  OwnsSlideShow = false;
  // Null takes the show away and leaves the player empty; StartPlayback then returns at once.
  if (show == nullptr) return;
  if (copy) {
    auto* own = NewObject<TSlideShow>();
    own->Assign(show);
    SlideShow = own;
    OwnsSlideShow = true;
  } else {
    SlideShow = show;
  }
}

// Undoes both registrations made by LoadFonts, Qt's and the private font files. The lists are
// emptied as well, so a second call, as from the destructor, finds nothing to remove twice.
void TSlideShowPlayer::RemoveFonts() {
  for (int id : Fonts) QFontDatabase::removeApplicationFont(id);
  Fonts.clear();
  for (const std::string& file : FontFiles) RemovePrivateFontFile(file);
  FontFiles.clear();
}

void TSlideShowPlayer::LoadFonts() {
  RemoveFonts();
  if (SlideShow == nullptr) return;
  for (const std::string& file : ListShowFontFiles(SlideShow->GetFileName())) {
    // The font database takes only what it can read as a font.
    const int id = QFontDatabase::addApplicationFont(QString::fromStdString(file));
    if (id < 0) continue;
    Fonts.push_back(id);
    // The text objects ask fontconfig which family to draw with: without it
    // the show's own family would match the default one.
    FontFiles.push_back(file);
    AddPrivateFontFile(FontFiles.back());
  }
}

// Brings the whole tree, inactive objects included, back to its state before playing. Play orders
// are given out in tree order, a parent before its children, so a shuffle has to come before this.
void TSlideShowPlayer::ResetObjects() {
  if (SlideShow == nullptr) return;
  std::function<void(TSlideShowObjectList*)> reset = [&](TSlideShowObjectList* list) {
    list->PlayPosition = 0;
    for (int i = 0; i < list->GetCount(); ++i) {
      TSlideShowObject* obj = list->Items(i);
      if (IPtr<IPlayable> playable = PlayerPlayableOf(obj)) {
        playable->StopPlaying();
        playable->SetPlayOrder(NextUniqueNumber());
      }
      if (TSlideShowObjectList* children = obj->GetChildList()) reset(children);
    }
  };
  reset(SlideShow->Objects());
}

// Gets everything ready for the first frame: start times, the first queued objects and their
// preparation, and the clocks set to the start but not yet running. The order matters, as the
// later steps read what the earlier ones set.
void TSlideShowPlayer::StartPlayback(bool withLogo, TSlideShowObject* fromObject) {
  if (SlideShow == nullptr) return;
  TLogoForm* logo = withLogo ? TPlayerLogoForm::ShowForShow(false, false, SlideShow) : nullptr;
  DirtyRects.Clear();
  // The whole picture counts as dirty, so the first frame with objects restores the full
  // background instead of keeping what an earlier playback left.
  if (TBitmap32* buffer = GetBackBuffer()) DirtyRects.Add(buffer->BoundsRect());
  PauseShowClock();
  PauseMusicClock();
  if (SlideShow->SlideShowProperties() && SlideShow->SlideShowProperties()->Shuffle) SlideShow->ShuffleObjects();
  TotalDuration = SlideShow->GetTotalDuration();
  while (!CompositeParts.empty()) DropParts(CompositeParts.back().first);
  PendingObjects.clear();
  PlayingObjects.clear();
  FreeMusicObjects();
  ClearHighPriorityEvents();
  LoadFonts();
  AddClosingFade();
  BuildMusicTimeline();
  ResetObjects();
  // Start times follow the order of the list and its durations, so this has to come after the
  // shuffle, and before t0 is looked up and the look-ahead compares times.
  AssignStartTimes(SlideShow->Objects(), 0, smSequential);
  Drawn = true;
  std::int64_t t0 = 0;
  if (fromObject) {
    // The start object may not be playable itself; the first playable one from there on gives the
    // time. If there is none, t0 stays 0 and the show plays from its beginning.
    for (TSlideShowObject* obj = fromObject; obj; obj = SlideShow->GetNextObject(obj))
      if (IPtr<IPlayable> playable = PlayerPlayableOf(obj)) {
        t0 = playable->GetStartTime();
        break;
      }
  }
  ClearCursors(false);
  // At 0 the cursors are left empty on purpose: LookAhead, finding none while Starting is set,
  // begins with the first playable object.
  if (t0 != 0) {
    CollectRunningObjects(t0, Cursors);
  }
  // Set before LookAhead, which depends on it to make the first cursor and clears it at its end.
  // The show clock is set before that call too, since it decides what is due.
  Starting = true;
  SetShowClock(t0);
  SetMusicClock(t0);
  LookAhead(Properties->InitialDueOnly);
  // No time limit here: what the look-ahead queued is prepared before the show moves, with the
  // logo, if asked for, still up.
  PrepareObjects(PendingObjects, -1);
  FrameCount = 0;
  FramesSinceMeasure = 0;
  LastCounter = std::chrono::duration_cast<std::chrono::microseconds>(
                    std::chrono::steady_clock::now().time_since_epoch())
                    .count();
  if (t0 != 0) SyncObjectTimes();
  if (logo) {
    logo->WaitUntilElapsed();
    logo->CloseLogo();
    delete logo;
  }
  if (StartPaused) {
    Paused = true;
    NextSlide(true);
  }
  // A player that reads aside has its first object read yet: the music
  // starts with it (HoldForReadings).
  if (ReadsAside)
    MusicWaitsForStart = true;
  else
    HighPriorityEvents.Add(NewObject<TBackgroundMusicHighPriorityEvent>(this));
  if (TSoundSystem* system = GetSoundSystem()) {
    try {
      IPtr<ISoundListLock> lock = system->LockSoundLists();
      lock->GetSoundList()->SetVolume(255);
      lock->GetMusicList()->SetVolume(255);
    } catch (const std::exception&) {
    }
  }
  InvalidateOutput();
  StartTime = t0;
}

void TSlideShowPlayer::StopPlayback() {
  // Leaves the paused state first, so the next start does not find the player paused. This may set
  // the events thread going again, which is why it is suspended only after this call and before
  // the objects are released.
  Resume(false);
  SuspendHighPriorityEvents();
  // No item's file opens any more: the items close below. Nor is anything
  // read or drawn for an object (a metafile helper is killed), but for the
  // pictures a restart's next pass has read ahead.
  MusicOpener.Stop();
  if (KeepReadAhead)
    Readings.BeginNextPass();
  else
    Readings.Clear();
  // Holds of this playback must not reach the next one: LookAhead keeps objects off the screen
  // while ClockHeld is set.
  ClockHeld = false;
  ScreenHeld = false;
  ScreenFramePaints = -1;
  MusicHeld = false;
  MusicWaitsForStart = false;
  PauseShowClock();
  PauseMusicClock();
  while (!CompositeParts.empty()) DropParts(CompositeParts.back().first);
  PlayingObjects.clear();
  PendingObjects.clear();
  FreeMusicObjects();
  ClearCursors(false);
  if (SlideShow) {
    if (TMusicProperties* music = Music()) {
      TMusicPlayList* list = music->PlayList.get();
      for (int i = 0; i < list->GetCount(); ++i) {
        TMusicPlayListItem* item = list->GetItem(i);
        item->CloseSound();
        // Drops the item's open state too, so that a file marked as failed in this playback is
        // tried again in the next.
        item->RuntimeData.reset();
      }
    }
    // Goes through the whole show and not only the lists of playing objects, since an object may
    // hold prepared data without having come on screen.
    std::function<void(TSlideShowObjectList*)> stop = [&](TSlideShowObjectList* objects) {
      for (int i = 0; i < objects->GetCount(); ++i) {
        TSlideShowObject* obj = objects->Items(i);
        if (IPtr<IPlayable> playable = PlayerPlayableOf(obj)) {
          playable->StopPlaying();
          playable->ReleasePlayback();
        }
        if (TSlideShowObjectList* children = obj->GetChildList()) stop(children);
      }
    };
    stop(SlideShow->Objects());
  }
  FreeFadeEvent(SoundFadeEvent);
  FreeFadeEvent(MusicFadeEvent);
  if (ClosingObject) {
    TSlideShowObjectList* top = SlideShow ? SlideShow->Objects() : nullptr;
    // When the object stands in the show's own list it has to be taken out of it; freeing it alone
    // would leave the list with a dangling pointer.
    if (top && top->IndexOf(ClosingObject) >= 0)
      top->Extract(ClosingObject, true);
    else
      ClosingObject->Free();
    ClosingObject = nullptr;
  }
  if (TSoundSystem* system = GetSoundSystem()) {
    IPtr<ISoundListLock> lock = system->LockSoundLists();
    lock->GetMusicList()->ClearSounds(true);
    lock->GetSoundList()->ClearSounds(true);
  }
  ClearHighPriorityEvents();
}

// --- start times, preparation, play order ---

void TSlideShowPlayer::AssignStartTimes(TSlideShowObjectList* list, std::int64_t t, int mode) {
  AssignStartTimesOf(list, t, mode);
}

// t is a running position that sequential members move on. Durations 3000 and 4000 from t = 0 give
// starts 0 and 3000 and leave t at 7000. In parallel mode t stays: at 1000, offsets 0 and 500 give
// 1000 and 1500.
void TSlideShowPlayer::AssignStartTimesOf(TSlideShowObjectList* list, std::int64_t& t, int mode) {
  for (int i = 0; list && i < list->GetCount(); ++i) {
    TSlideShowObject* obj = list->Items(i);
    // An inactive object takes no time, and neither it nor its children get a start time.
    if (!obj->GetActive()) continue;
    std::int64_t start = t;
    std::int64_t step = 0;
    if (IPtr<IPlayable> playable = PlayerPlayableOf(obj)) {
      if (mode == smParallel) start = t + playable->GetStartOffset();
      if (mode == smSequential) step = obj->GetDuration();
      playable->SetStartTime(static_cast<std::int32_t>(start));
    }
    TSlideShowObjectList* children = obj->GetChildList();
    if (children && children->GetCount() > 0) {
      int childMode = smSequential;
      if (mode == smClosed || PlayerOffers<IUntimedCollection>(obj))
        childMode = smClosed;
      else if (PlayerOffers<IParallelCollection>(obj))
        childMode = smParallel;
      // The children of an object placed by its offset start where it does.
      std::int64_t childTime = start;
      // The children advance a copy, so this list's position moves on by the object's own duration
      // and not by the sum of its children's.
      AssignStartTimesOf(children, childTime, childMode);
    }
    t += step;
  }
}

// Runs preparation steps in rounds: collect steps from the queued objects, sort them by urgency,
// run them, and look again, because a finished stage may open the next one. A budget of -1 means
// no limit. Steps of objects already due are collected whatever the budget.
void TSlideShowPlayer::PrepareObjects(std::vector<TSlideShowObject*>& list, std::int32_t budget) {
  TRealTimeSlideShowPlayerStopWatch watch(this);
  const bool limited = budget != -1;
  // Keeps 50 ms back for steps that take longer than their weight says: a budget of 80 becomes 30,
  // one of 40 becomes 0.
  if (limited) budget = std::max(budget - 50, 0);
  TBitmap32* buffer = GetBackBuffer();
  bool dueOnly = false;
  std::vector<TInitListItem> work;
  // Objects whose step waits for a reading: nothing more of them this time.
  std::vector<TSlideShowObject*> waiting;
  while (!list.empty()) {
    const std::int64_t now = GetShowTime();
    std::int64_t remaining = std::int64_t(budget) - watch.GetTime();
    bool someDue = false;
    int status = 0;
    work.clear();
    // Collect the steps of this round.
    if (!limited || remaining >= 0) {
      // Walks a copy, so that calls made on the objects cannot upset the loop by changing the
      // list.
      for (TSlideShowObject* obj : std::vector<TSlideShowObject*>(list)) {
        IPtr<IPlayable> playable = PlayerPlayableOf(obj);
        if (!playable || playable->IsInitialized() || PlayerListHas(waiting, obj) ||
            Readings.Running(obj->GetSerial()))
          continue;
        const bool due = playable->GetStartTime() <= now;
        if (dueOnly && limited && !due) continue;
        if (due) someDue = true;
        if (status != 2) status = 1;
        if (playable->GetInitializationList() == nullptr) playable->BeginInitializationStage(this, 0);
        TSlideShowObjectInitializationList* steps = playable->GetInitializationList();
        // Passes over stages without steps, so an empty stage does not cost a round of its own. It
        // stops at a stage with steps, at isDone, or when NextInitializationStage returns true.
        while (steps && steps->GetCount() == 0 && steps->GetStage() != isDone) {
          if (playable->NextInitializationStage()) break;
          playable->BeginInitializationStage(this, steps->GetStage());
          steps = playable->GetInitializationList();
        }
        if (steps == nullptr || steps->GetStage() == isDone) {
          // Ready here, without a step left to run: the rest after this
          // frame step must know it (a clock held for the object goes on).
          if (steps != nullptr) ++PreparedSteps;
          continue;
        }
        bool exhausted = false;
        for (int s = 0; s < steps->GetCount(); ++s) {
          TSlideShowObjectInitialization* step = steps->GetItem(s);
          // With 30 ms remaining and weights 20 and 15, the first step is taken and leaves 10, and
          // the second ends the collecting. For a due object both are taken, and remaining may go
          // below zero.
          if (limited && remaining < step->Weight && !due) {
            status = 2;
            exhausted = true;
            break;
          }
          work.push_back({obj, step->Weight, playable->GetStartTime(), step->Key});
          remaining -= step->Weight;
        }
        if (exhausted) break;
      }
    }
    // The budget ran out on objects that can still wait. What was collected is run, but later
    // rounds consider only due objects.
    if (status == 2 && !someDue) dueOnly = true;
    if (status == 2 && !someDue && work.empty()) break;
    // A round that collects nothing ends the preparation: what is left is
    // prepared or waits for its time.
    if (work.empty()) break;
    // Earlier starts come first, and among equal starts the cheaper step: start 3000 with cost 20
    // goes before start 5000 with cost 5. Steps of one object may therefore run in another order
    // than in its list.
    std::stable_sort(work.begin(), work.end(), [](const TInitListItem& a, const TInitListItem& b) {
      return a.StartTime != b.StartTime ? a.StartTime < b.StartTime : a.Cost < b.Cost;
    });
    int ran = 0;
    for (const TInitListItem& item : work) {
      // An earlier step of this round may have failed, which takes the object off the list, or
      // begun to wait for a reading; its other collected steps are then passed over.
      if (!PlayerListHas(list, item.Obj) || PlayerListHas(waiting, item.Obj)) continue;
      IPtr<IPlayable> playable = PlayerPlayableOf(item.Obj);
      // The work is sorted by start time, so once a step that is not due no longer fits, the items
      // behind it start no earlier and the round can end.
      if (limited && item.Cost >= budget - watch.GetTime() && item.StartTime > GetShowTime()) break;
      bool ok;
      if (item.Obj->InheritsFrom(ClassOf<TBackgroundMusicSlideShowObject>())) {
        // The events thread reads the items' sounds under these locks.
        TSoundSystem* system = GetSoundSystem();
        IPtr<ISoundListLock> lock = system ? system->LockSoundLists() : nullptr;
        TMusicProperties* music = Music();
        // Taken after the sound-list lock and released before it. Code that needs both locks has
        // to keep this order, or two threads could wait for each other.
        TPlayListLock listLock(music ? music->PlayList.get() : nullptr);
        TMusicPlayListItem* musicItem = static_cast<TBackgroundMusicSlideShowObject*>(item.Obj)->Item;
        TBackgroundMusicRuntimeData* data = musicItem ? MusicRuntimeOf(musicItem) : nullptr;
        if (music && musicItem && !musicItem->Sound && IsWebAddress(music->ResolveItemFileName(musicItem))) {
          // Never waited for here: the object is ready once the file is open.
          OpenMusicItemInBackground(musicItem);
          ok = true;
        } else {
          ok = playable->ExecuteInitializationStep(buffer, this, item.Key);
          if (!ok && data) {
            musicItem->CloseSound();
            // Marks the file as failed, so that LookAhead, which takes only items in state
            // mosNone, does not queue it again and again.
            data->OpenState = mosFailed;
          }
        }
      } else {
        bool stepWaits = false;
        ok = ExecuteStep(playable.get(), item.Obj, buffer, item.Key, stepWaits);
        if (stepWaits) {
          waiting.push_back(item.Obj);
          continue;
        }
      }
      ++ran;
      ++PreparedSteps;
      if (ok) {
        if (TSlideShowObjectInitializationList* steps = playable->GetInitializationList()) steps->RemoveStep(item.Key);
      } else {
        // It will not play; the show goes on without it.
        PlayerListRemove(list, item.Obj);
        // The interface reference is given up first, because the object behind it may be gone
        // after DropMusicObject.
        playable.reset();
        DropMusicObject(item.Obj);
      }
    }
    work.clear();
    // Steps that wait for a reading are not counted, so a round in which everything waits ends
    // here instead of spinning.
    if (ran == 0) break;
    if (limited && watch.GetTime() >= budget) break;
  }
}

// Walks the show depth first and returns the next active playable object after obj, or the first
// one for null. Children of a parallel collection are not entered, as LookAhead gives them cursors
// of their own, and a walk inside such a collection ends with its list.
TSlideShowObject* TSlideShowPlayer::GetNextPlayable(TSlideShowObject* obj) {
  if (SlideShow == nullptr) return nullptr;
  TSlideShowObjectList* list;
  int pos;
  if (obj == nullptr) {
    list = SlideShow->Objects();
    pos = 0;
  } else {
    list = obj->GetOwnerList();
    if (list == nullptr) return nullptr;
    pos = list->IndexOf(obj) + 1;
    TSlideShowObjectList* children = obj->GetChildList();
    if (obj->GetActive() && children && children->GetCount() > 0 && !PlayerOffers<IParallelCollection>(obj)) {
      // Remembers where to go on once the children are done. For a container A with children a1
      // and a2, followed by B, position 1 is stored; after a2 the walk climbs back to A's list,
      // reads 1 and finds B.
      list->PlayPosition = pos;
      list = children;
      pos = 0;
    }
  }
  while (list) {
    if (pos >= list->GetCount()) {
      TSlideShowObject* owner = list->GetOwnerSlideShowObject();
      if (owner == nullptr || PlayerOffers<IParallelCollection>(owner)) return nullptr;
      list = owner->GetOwnerList();
      if (list == nullptr) return nullptr;
      pos = list->PlayPosition;
      continue;
    }
    TSlideShowObject* item = list->Items(pos);
    if (item->GetActive() && PlayerPlayableOf(item)) {
      list->PlayPosition = pos;
      return item;
    }
    TSlideShowObjectList* children = item->GetChildList();
    if (item->GetActive() && children && children->GetCount() > 0 && !PlayerOffers<IParallelCollection>(item)) {
      // One past the container, unlike the returned item above: the container is not playable
      // itself, so the walk must not meet it again when it climbs back, or it would enter its
      // children for ever.
      list->PlayPosition = pos + 1;
      list = children;
      pos = 0;
      continue;
    }
    ++pos;
  }
  return nullptr;
}

void TSlideShowPlayer::ClearCursors(bool stop) {
  if (stop)
    for (TSlideShowObject* obj : Cursors) StopAndRelease(obj);
  Cursors.clear();
}

void TSlideShowPlayer::StopAndRelease(TSlideShowObject* obj) {
  DropParts(obj);
  if (IPtr<IPlayable> playable = PlayerPlayableOf(obj)) {
    playable->StopPlaying();
    playable->ReleasePlayback();
  }
}

void TSlideShowPlayer::AddParts(TSlideShowObject* composite) {
  IPtr<IComposite> builder = Query<IComposite>(static_cast<ISlideShowObject*>(composite));
  if (!builder) return;
  // Building again frees the parts of an earlier take.
  DropParts(composite);
  IPtr<IPlayable> owner = PlayerPlayableOf(composite);
  std::vector<TSlideShowObject*> taken;
  TSlideShowObjectList* parts = builder->BuildParts();
  for (int i = 0; parts && i < parts->GetCount(); ++i) {
    TSlideShowObject* part = parts->Items(i);
    IPtr<IPlayable> playable = PlayerPlayableOf(part);
    if (!part->GetActive() || !playable) continue;
    // Sorted beside the composite, as its own objects would be.
    if (owner) playable->SetPlayOrder(owner->GetPlayOrder());
    PendingObjects.push_back(part);
    playable->MarkStarted();
    taken.push_back(part);
  }
  // The record by which DropParts finds the parts again. Without it they would stay in the pending
  // or playing list after their composite was stopped.
  CompositeParts.emplace_back(composite, std::move(taken));
}

void TSlideShowPlayer::DropParts(TSlideShowObject* composite) {
  const auto found = std::find_if(CompositeParts.begin(), CompositeParts.end(),
                                  [composite](const auto& entry) { return entry.first == composite; });
  if (found == CompositeParts.end()) return;
  // The parts are moved out and the entry erased before any of them is stopped, so a call that
  // comes back here for the same composite finds nothing left to do.
  const std::vector<TSlideShowObject*> parts = std::move(found->second);
  CompositeParts.erase(found);
  for (TSlideShowObject* part : parts) {
    PlayerListRemove(PendingObjects, part);
    PlayerListRemove(PlayingObjects, part);
    if (IPtr<IPlayable> playable = PlayerPlayableOf(part)) {
      playable->StopPlaying();
      playable->ReleasePlayback();
    }
  }
}

bool TSlideShowPlayer::IsPart(TSlideShowObject* obj) const {
  for (const auto& entry : CompositeParts)
    if (PlayerListHas(entry.second, obj)) return true;
  return false;
}

// RenderFrame draws from the front of the list, so objects with a higher play order are drawn
// later and lie on top. Equal orders go by start time, and the stable sort keeps the remaining
// ties as they were.
void TSlideShowPlayer::SortByPlayOrder(std::vector<TSlideShowObject*>& list) {
  std::stable_sort(list.begin(), list.end(), [](TSlideShowObject* a, TSlideShowObject* b) {
    IPtr<IPlayable> pa = PlayerPlayableOf(a);
    IPtr<IPlayable> pb = PlayerPlayableOf(b);
    const std::int32_t oa = pa ? pa->GetPlayOrder() : 0;
    const std::int32_t ob = pb ? pb->GetPlayOrder() : 0;
    if (oa != ob) return oa < ob;
    return (pa ? pa->GetStartTime() : 0) < (pb ? pb->GetStartTime() : 0);
  });
}

// Moves objects along their way: cursors queue those starting soon in PendingObjects,
// PrepareObjects readies them there, and a later call puts the ready ones into PlayingObjects once
// they are due. With dueOnly, only what has already started is queued.
void TSlideShowPlayer::LookAhead(bool dueOnly) {
  if (SlideShow == nullptr) return;
  const std::int64_t now = GetShowTime();
  const std::int64_t horizon = now + Properties->LookAheadTime;
  if (Starting && Cursors.empty())
    if (TSlideShowObject* first = GetNextPlayable(nullptr)) Cursors.push_back(first);
  // 1. The cursors queue what starts soon.
  for (std::size_t c = 0; c < Cursors.size();) {
    // Read by index, because children of parallel collections are appended to Cursors inside this
    // loop. That would invalidate iterators, and the new cursors are handled in the same pass.
    TSlideShowObject* obj = Cursors[c];
    while (obj) {
      IPtr<IPlayable> playable = PlayerPlayableOf(obj);
      if (!playable) break;
      const std::int64_t start = playable->GetStartTime();
      // At 10000 with a look-ahead of 5000, a start at 14000 is queued while one at 16000 stops
      // the cursor, which stays there for a later call.
      if (dueOnly ? start > now : start > horizon) break;
      // Objects inside a closed collection are not queued by themselves, since the collection
      // plays them. The two list checks keep an object reached by several cursors from being
      // queued twice.
      if (obj->GetActive() && PlayerClosedAncestor(obj) == nullptr && !PlayerListHas(PendingObjects, obj) &&
          !PlayerListHas(PlayingObjects, obj)) {
        PendingObjects.push_back(obj);
        playable->MarkStarted();
        AddParts(obj);
        TSlideShowObjectList* children = obj->GetChildList();
        if (PlayerOffers<IParallelCollection>(obj) && children)
          for (int i = 0; i < children->GetCount(); ++i) {
            TSlideShowObject* child = children->Items(i);
            IPtr<IPlayable> childPlayable = PlayerPlayableOf(child);
            // Children that ended before the show time are passed over.
            if (child->GetActive() && childPlayable && now < PlayerEndOf(child, childPlayable.get()))
              Cursors.push_back(child);
          }
      }
      obj = GetNextPlayable(obj);
      while (obj) {
        IPtr<IPlayable> next = PlayerPlayableOf(obj);
        // Objects already over at the show time, as after a seek, are skipped; one still running
        // or yet to come stays as the cursor's position.
        if (!next || next->GetStartTime() > now || now < PlayerEndOf(obj, next.get())) break;
        obj = GetNextPlayable(obj);
      }
    }
    if (obj == nullptr) {
      Cursors.erase(Cursors.begin() + std::ptrdiff_t(c));
    } else {
      Cursors[c] = obj;
      ++c;
    }
  }
  // 2. Prepared objects whose time has come go on screen.
  int musicRetired = 0;
  // Runs backwards, so that taking out an entry does not move those not yet visited. The reversed
  // order in which objects reach PlayingObjects is put right by the sort at the end.
  for (int i = static_cast<int>(PendingObjects.size()) - 1; i >= 0; --i) {
    TSlideShowObject* obj = PendingObjects[std::size_t(i)];
    IPtr<IPlayable> playable = PlayerPlayableOf(obj);
    if (!playable || playable->GetStartTime() > now) continue;
    // While the clock stands for an object that waits, what starts with it
    // waits too: nothing goes on screen over the picture before it.
    if (ClockHeld && playable->GetStartTime() >= HeldAt) continue;
    // A music object whose file did not open is done as well.
    if (obj->InheritsFrom(ClassOf<TBackgroundMusicSlideShowObject>()) && MusicOpenFailed(obj)) {
      ++musicRetired;
      playable.reset();
      DropMusicObject(obj);
      continue;
    }
    // An unready object stays pending even when it is late, and comes on screen with the first
    // look-ahead that finds it prepared.
    if (!playable->IsInitialized()) continue;
    if (TSlideShowObject* closed = PlayerClosedAncestor(obj)) {
      // A member of a closed collection does not go on screen itself. It leaves the pending list
      // only when the collection is prepared as well.
      IPtr<IPlayable> closedPlayable = PlayerPlayableOf(closed);
      if (closedPlayable && closedPlayable->IsInitialized())
        PendingObjects.erase(PendingObjects.begin() + i);
      continue;
    }
    if (obj->InheritsFrom(ClassOf<TBackgroundMusicSlideShowObject>())) {
      // A prepared music object has done its work, which was to open the file, and is dropped
      // without being shown. The count puts off queuing another one until the next call.
      ++musicRetired;
      playable.reset();
      DropMusicObject(obj);
      continue;
    }
    PendingObjects.erase(PendingObjects.begin() + i);
    PlayingObjects.push_back(obj);
  }
  // 3. The next music file opens ahead of its time.
  TMusicProperties* music = Music();
  if (musicRetired == 0 && music && music->HasMusic()) {
    TMusicPlayList* list = music->PlayList.get();
    TPlayListLock listLock(list);
    TMusicPlayListItem* queue = nullptr;
    if (list->CurrentIndex < 0) {
      queue = list->GetItem(0);
    } else if (TMusicPlayListItem* current = list->GetItem(list->CurrentIndex)) {
      const std::int64_t end = TimelineEndOf(current);
      if (end >= 0 && now <= end + current->Gap + Properties->LookAheadTime) {
        if (list->CurrentIndex + 1 < list->GetCount())
          queue = list->GetItem(list->CurrentIndex + 1);
        else if (music->LoopPlayList)
          queue = list->GetItem(0);
      }
    }
    // An item whose file is open or opening, or did not open, or that has
    // an object on the way, needs no further one.
    TBackgroundMusicRuntimeData* queued = queue ? MusicRuntimeOf(queue) : nullptr;
    if (queue && !queue->Sound && (queued == nullptr || queued->OpenState == mosNone) &&
        std::none_of(MusicObjects.begin(), MusicObjects.end(), [&](TSlideShowObject* obj) {
          return static_cast<TBackgroundMusicSlideShowObject*>(obj)->Item == queue;
        })) {
      auto* obj = NewObject<TBackgroundMusicSlideShowObject>();
      obj->Item = queue;
      obj->Music = music;
      obj->SetOwnerList(SlideShow->Objects());
      // Starting now makes it due at once, so its steps are collected even when the budget is used
      // up, and the next look-ahead can retire it.
      obj->SetStartTime(static_cast<std::int32_t>(now));
      MusicObjects.push_back(obj);
      PendingObjects.push_back(obj);
      obj->MarkStarted();
    }
  }
  SortByPlayOrder(PendingObjects);
  SortByPlayOrder(PlayingObjects);
  Starting = false;
}

// --- playing a show in the window ---

void TSlideShowPlayer::RunWindow(std::int64_t goToTime) {
  struct TStopOnExit {
    TSlideShowPlayer* Player;
    ~TStopOnExit() {
      // Runs on a normal close and on an exception alike. Playback is stopped while the window
      // still exists, and the hooks are taken off before the window is deleted, since they call
      // back into this player.
      Player->StopPlayback();
      if (Player->Window) {
        Player->Window->SetMessageHook(nullptr);
        Player->Window->SetIdleStep(nullptr);
        delete Player->Window;
        Player->Window = nullptr;
      }
    }
  } stopOnExit{this};
  Window->SetIdleStep([this] { IdleStep(); });
  Window->SetMessageHook([this](const TPlayerMessage& message) { return HandleMessage(message); });
  // Posted and not called, so the jump happens once the window's loop is running. A negative time
  // means no jump, while 0 does ask for one.
  if (goToTime >= 0) PostWindowMessage(PlayerGoToTimeMessage, static_cast<std::intptr_t>(goToTime), 0);
  Window->RunModal();
}

void TSlideShowPlayer::PlayFrom(TSlideShow* show, TSlideShowObject* obj, bool copy) {
  // An earlier show leaves this set when it closes; without clearing it ShowEnded would ignore the
  // end of the new one.
  Closing = false;
  TPlayerWindowFormClass windowClass = PlayerClassType()->GetWindowClass();
  if (windowClass == nullptr || show == nullptr) return;
  // One player window at a time: the idle handler is the application's.
  if (TPlayerWindowForm::Active() != nullptr) return;
  Window = windowClass();
  TPath path;
  const bool withObject = obj != nullptr;
  // Taken before SetSlideShow, because the player may play a copy in which obj itself does not
  // occur. The path finds the counterpart there; if it finds none, the show starts from the
  // beginning.
  if (withObject) path = obj->GetPath();
  try {
    SetSlideShow(show, copy);
    TSlideShowObject* from = withObject ? SlideShow->Objects()->FindByPath(path) : nullptr;
    Window->Init(this, SlideShow, 0, 0, Properties.get());
    StartPlayback(true, from);
  } catch (...) {
    // Covers only the time before RunWindow, which has its own guard for stopping and for deleting
    // the window.
    StopPlayback();
    delete Window;
    Window = nullptr;
    throw;
  }
  RunWindow(-1);
}

void TSlideShowPlayer::PlayFromObjectId(TSlideShow* show, const TGUID& id, bool copy) {
  if (show == nullptr) return;
  for (TSlideShowObject* obj = show->GetNextObject(nullptr); obj; obj = show->GetNextObject(obj))
    if (obj->GetGuid() == id) {
      PlayFrom(show, obj, copy);
      return;
    }
}

// Prepares the show from its beginning, as PlayFrom does without an object, and leaves the jump to
// the given time to a message handled in the window's loop.
void TSlideShowPlayer::PlayAt(TSlideShow* show, std::int64_t time, bool copy) {
  Closing = false;
  TPlayerWindowFormClass windowClass = PlayerClassType()->GetWindowClass();
  if (windowClass == nullptr || show == nullptr) return;
  if (TPlayerWindowForm::Active() != nullptr) return;
  Window = windowClass();
  try {
    SetSlideShow(show, copy);
    Window->Init(this, SlideShow, 0, 0, Properties.get());
    StartPlayback(true, nullptr);
  } catch (...) {
    StopPlayback();
    delete Window;
    Window = nullptr;
    throw;
  }
  RunWindow(time);
}

void RegisterSlideShowPlayerClasses() { RegisterClass(ClassOf<TSlideShowPlayer>()); }

void UnregisterSlideShowPlayerClasses() { UnRegisterClass(ClassOf<TSlideShowPlayer>()); }
