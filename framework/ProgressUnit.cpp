/*
 * Tracks nested work as a stack of levels and reports each change upwards: a level's setter stores
 * the value and raises the level's event, which Connect has wired to the owning progress, and that
 * raises its own event with the level as argument. The progress owns its levels until they are
 * removed. Removal disconnects a level before ownership changes hands, because its handlers
 * capture the progress and the level may outlive it. Time estimates come from the time passed
 * since a level's start and the share of its range already covered.
 */
#include "framework/ProgressUnit.h"

#include "framework/Localizer.h"
#include "platform/Clock.h"
#include "platform/ProcessMessages.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace {

constexpr TResourceString SVerbleibendeZeit{"ProgressUnit.SVerbleibendeZeit", "verbleibende Zeit"};

constexpr double MSecsPerDay = 86400000.0;

TDateTime Now() { return static_cast<double>(TickCountMs()) / MSecsPerDay; }

// Calls a copy, so a handler may replace or clear the event it was called through.
template <class Event, class... Args>
void Raise(const Event& event, Args... args) {
  if (!event) return;
  Event handler = event;
  handler(args...);
}

std::int32_t SaturatedSum(std::int32_t a, std::int32_t b) {
  // Added in 64 bits and clamped, so 2147483647 + 1 stays 2147483647 instead of overflowing.
  std::int64_t sum = static_cast<std::int64_t>(a) + b;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(sum, std::numeric_limits<std::int32_t>::min(),
                                                             std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

TSingleProgress::TSingleProgress(std::int32_t min, std::int32_t max, const std::string& caption)
    : TSwitchableReference(false), FMin(min), FMax(max), FCaption(caption), FStartTime(Now()) {}

void TSingleProgress::StepBy(const std::string& subCaption, std::int32_t delta) {
  // The sub-caption goes first, so handlers of the position change already read the new text. Each
  // call raises an event of its own if its value changed.
  SetSubCaption(subCaption);
  SetPosition(SaturatedSum(FPosition, delta));
}

void TSingleProgress::Finish() { SetPosition(FMax); }

void TSingleProgress::SetPosition(std::int32_t value) {
  if (value == FPosition) return;
  FPosition = value;
  Raise(OnPositionChanged, this);
}

void TSingleProgress::SetPositionAndSubCaption(std::int32_t value, const std::string& text) {
  if (value == FPosition && text == FSubCaption) return;
  // Both values are stored before the single event, so a handler never sees a new position with
  // the old text. A change of the text alone also arrives as a position change, not as a caption
  // change.
  FPosition = value;
  FSubCaption = text;
  Raise(OnPositionChanged, this);
}

void TSingleProgress::SetSubCaption(const std::string& text) {
  if (text == FSubCaption) return;
  FSubCaption = text;
  Raise(OnCaptionChanged, this);
}

void TSingleProgress::SetMin(std::int32_t value, std::int32_t arg) {
  if (value == FMin) return;
  FMin = value;
  Raise(OnMinMaxChanged, this, arg);
}

void TSingleProgress::SetMax(std::int32_t value, std::int32_t arg) {
  if (value == FMax) return;
  FMax = value;
  Raise(OnMinMaxChanged, this, arg);
}

void TSingleProgress::SetCaption(const std::string& text) {
  if (text == FCaption) return;
  FCaption = text;
  Raise(OnCaptionChanged, this);
}

float TSingleProgress::GetPercent() {
  // An empty range has no meaningful fraction; 0 rather than a division by zero.
  if (FMax == FMin) return 0.0f;
  // Converted to double before subtracting, so a wide range cannot overflow 32 bits. Min 0, Max
  // 200 and Position 50 give 25; the result is not clamped, so Position 250 gives 125.
  double fraction = (static_cast<double>(FPosition) - FMin) / (static_cast<double>(FMax) - FMin);
  return static_cast<float>(fraction * 100.0);
}

TDateTime TSingleProgress::GetRemainingTime() {
  if (FPosition == FMin) return -1.0;
  // Assumes the rest goes at the pace so far. With Min 0, Max 100 and Position 25 the ratio is 4,
  // so 10 minutes passed leave 10 * (4 - 1) = 30 to go. A position beyond Max makes the ratio less
  // than 1 and the result negative.
  double ratio = (static_cast<double>(FMax) - FMin) / (static_cast<double>(FPosition) - FMin);
  return (Now() - FStartTime) * (ratio - 1.0);
}

void TSingleProgress::ResetStartTime() { FStartTime = Now(); }

std::string TSingleProgress::GetText() {
  std::string text = FCaption;
  if (!text.empty()) text += ' ';
  text += FSubCaption;
  if (!FShowRemainingTime) return text;
  TDateTime remaining = GetRemainingTime();
  // Drops the estimate both at Min, where it is -1, and beyond Max, where it is negative.
  if (!(remaining >= 0.0)) return text;
  // Hours are not wrapped at a day; capped far beyond any real estimate so the
  // conversion to an integer stays defined.
  double hoursExact = std::min(remaining * 24.0, 1e12);
  // Each unit is cut off and its fraction carried to the next: 1.0625 days are 25.5 hours, which
  // gives 25 hours, 30 minutes and 0 seconds, shown as 25:30:00.
  double hours = std::trunc(hoursExact);
  double minutesExact = (hoursExact - hours) * 60.0;
  double minutes = std::trunc(minutesExact);
  double seconds = std::trunc((minutesExact - minutes) * 60.0);
  char buffer[80];
  std::snprintf(buffer, sizeof buffer, ": %.2lld:%.2d:%.2d)", static_cast<long long>(hours), static_cast<int>(minutes),
                static_cast<int>(seconds));
  return text + " (" + LoadResString(SVerbleibendeZeit) + buffer;
}

TProgress::TProgress() : FLastProcessMessages(static_cast<std::uint32_t>(TickCountMs())) {}

TProgress::~TProgress() {
  std::vector<TSingleProgress*> levels;
  // Emptied before any level is released, so code run by that finds no levels here.
  levels.swap(FLevels);
  for (TSingleProgress* level : levels) {
    Disconnect(level);
    // Freed now unless an interface reference still holds it.
    level->MakeReferenceCounted();
  }
}

void TProgress::Connect(TSingleProgress* level) {
  // An event holds one handler, so this replaces whatever the level had, and setting another one
  // on the level later ends the forwarding to this progress.
  level->OnPositionChanged = [this](TObject* sender) { DoProgress(static_cast<TSingleProgress*>(sender)); };
  level->OnMinMaxChanged = [this](TObject* sender, std::int32_t) {
    DoMinMaxChanged(static_cast<TSingleProgress*>(sender));
  };
  level->OnCaptionChanged = [this](TObject* sender) { DoCaptionChanged(static_cast<TSingleProgress*>(sender)); };
}

void TProgress::Disconnect(TSingleProgress* level) {
  level->OnPositionChanged = nullptr;
  level->OnMinMaxChanged = nullptr;
  level->OnCaptionChanged = nullptr;
}

void TProgress::DoProgress(TSingleProgress* level) {
  if (FProcessMessages) {
    // Unsigned: the difference stays right when the 32-bit tick count wraps.
    std::uint32_t now = static_cast<std::uint32_t>(TickCountMs());
    // Strictly greater: with the default delay of 500, a change after 500 ms does not pump but one
    // after 501 ms does.
    if (now - FLastProcessMessages > FMinProcessMessagesDelay) {
      ProcessPendingMessages();
      // Read again after pumping, so the time the messages took does not count towards the next
      // delay.
      FLastProcessMessages = static_cast<std::uint32_t>(TickCountMs());
    }
  }
  Raise(OnProgress, this, level);
}

void TProgress::DoMinMaxChanged(TSingleProgress* level) { Raise(OnMinMaxChanged, this, level); }

void TProgress::DoCaptionChanged(TSingleProgress* level) { Raise(OnCaptionChanged, this, level); }

TSingleProgress* TProgress::AddLevel(std::int32_t min, std::int32_t max, const std::string& caption) {
  return AddLevelObject(NewObject<TSingleProgress>(min, max, caption));
}

TSingleProgress* TProgress::AddLevelObject(TSingleProgress* level) {
  if (level == nullptr || IndexOfLevel(level) >= 0) return level;
  level->MakeOwned();
  FLevels.push_back(level);
  // Connected before OnProgressAdded, so changes its handler makes to the level are already
  // forwarded.
  Connect(level);
  Raise(OnProgressAdded, this, level);
  return level;
}

void TProgress::RemoveLevel(TSingleProgress* level, bool freeIt) {
  if (IndexOfLevel(level) < 0) return;
  // Raised while the level is still in the list and connected, so a handler can still look up its
  // index and read it.
  Raise(OnProgressDelete, this, level);
  // The handler may have removed it already.
  int index = IndexOfLevel(level);
  if (index < 0) return;
  Disconnect(level);
  FLevels.erase(FLevels.begin() + index);
  // The level may be gone after this, which is why the event below does not pass it.
  if (freeIt) level->MakeReferenceCounted();
  Raise(OnProgressDeleted, this);
}

void TProgress::RemoveAndFreeLevel(TSingleProgress*& level) {
  TSingleProgress* old = level;
  // Cleared first, so handlers that run during the removal cannot reach the level through the
  // caller's variable. A null level is simply not found.
  level = nullptr;
  RemoveLevel(old, true);
}

int TProgress::IndexOfLevel(TSingleProgress* level) const {
  for (int i = GetLevelCount() - 1; i >= 0; --i)
    if (FLevels[i] == level) return i;
  return -1;
}

TSingleProgress* TProgress::GetLevel(int index) const {
  if (index < 0 || index >= GetLevelCount()) return nullptr;
  return FLevels[index];
}

IPtr<ISingleProgress> TProgress::AddLevel(std::int32_t min, std::int32_t max, const std::string& caption,
                                          void* data) {
  TSingleProgress* level = AddLevel(min, max, caption);
  // Set only after OnProgressAdded was raised, so a handler of that event does not see this data
  // yet.
  level->SetData(data);
  return IPtr<ISingleProgress>(level);
}

void TProgress::RemoveLevel(ISingleProgress* level) {
  IPtr<IGetTSingleProgress> getter = Query<IGetTSingleProgress>(level);
  // A level implemented by some other class does not offer this interface and is ignored.
  if (!getter) return;
  TSingleProgress* object = getter->GetTSingleProgress();
  if (IndexOfLevel(object) < 0) return;
  RemoveLevel(object, false);
  // The caller's reference (and getter's) keep it alive past this.
  object->MakeReferenceCounted();
}

double TProgress::GetOverallFraction() {
  double sum = 0.0;
  double weight = 1.0;
  // Each level adds its share of one step of the level above: an outer level at 2 of 4 and an
  // inner one at 5 of 10 give 0.5 + 0.25 * 0.5 = 0.625. A level whose Max is not positive is
  // skipped and leaves the weight unchanged.
  for (TSingleProgress* level : FLevels) {
    std::int32_t max = level->GetMax();
    if (max <= 0) continue;
    sum += weight * (static_cast<double>(std::min(level->GetPosition(), max)) / max);
    weight *= 1.0 / max;
  }
  // An outer level already at its Max with an inner one still open exceeds 1: 4 of 4 and 5 of 10
  // give 1.125.
  return sum > 1.0 ? 1.0 : sum;
}

void TProgress::Cancel() {
  Raise(OnCancel, this);
  // Set after the handler returns, so a handler that resets Cancelled cannot call off the request.
  FCancelled = true;
}

TDateTime TProgress::GetRemainingTime() {
  if (FLevels.empty()) return -1.0;
  return FLevels.front()->GetRemainingTime();
}
