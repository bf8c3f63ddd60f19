/*
 * Works out where each item of a music play list starts and ends within one cycle, in a forward
 * pass that builds every start on the end of the item before. Starts and measured ends are kept in
 * the run-time data attached to the items, and a negative value means not known yet. The layout
 * and the end queries do not take the list's lock themselves, while MusicOpenFailed does.
 */
#include "playback/player/MusicTimeline.h"

#include "playback/player/BackgroundMusicEvents.h"
#include "slideshow/MusicProperties.h"
#include "slideshow/SoundSlideShowObject.h"

#include <algorithm>
#include <limits>

namespace {

std::int32_t ClampTimelineTime(std::int64_t t) {
  return static_cast<std::int32_t>(
      std::clamp<std::int64_t>(t, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

TPlayListLock::TPlayListLock(TMusicPlayList* list) : FList(list) {
  if (FList) FList->Lock();
}

TPlayListLock::~TPlayListLock() {
  if (FList) FList->Unlock();
}

TBackgroundMusicRuntimeData* MusicRuntimeOf(TMusicPlayListItem* item) {
  TObject* data = item->RuntimeData.get();
  return data && data->InheritsFrom(ClassOf<TBackgroundMusicRuntimeData>())
             ? static_cast<TBackgroundMusicRuntimeData*>(data)
             : nullptr;
}

std::int64_t TimelineEndOf(TMusicPlayListItem* item) {
  TBackgroundMusicRuntimeData* data = MusicRuntimeOf(item);
  if (data == nullptr || data->TimelineStart < 0) return -1;
  const std::int32_t length = item->GetPlayLength();
  // Widened before adding: a start of 2147483000 plus a length of 1000 gives 2147484000, which 32
  // bits cannot hold.
  if (length >= 0) return std::int64_t(data->TimelineStart) + length;
  return data->MeasuredEnd;
}

void LayOutMusicTimeline(TMusicPlayList* list) {
  std::int64_t t = 0;
  for (int i = 0; i < list->GetCount(); ++i) {
    TMusicPlayListItem* item = list->GetItem(i);
    TBackgroundMusicRuntimeData* data = MusicRuntimeOf(item);
    if (data == nullptr) return;
    if (i > 0) {
      TMusicPlayListItem* before = list->GetItem(i - 1);
      const std::int64_t end = TimelineEndOf(before);
      // The pass stops here without touching the later items, so they keep whatever start they
      // already hold.
      if (end < 0) return;
      t = end + before->Gap;
    }
    // Stored positions may lie far apart: the sums run in 64 bits and the
    // start saturates.
    data->TimelineStart = ClampTimelineTime(t + item->Delay);
  }
}

bool MusicOpenFailed(TSlideShowObject* obj) {
  auto* music = static_cast<TBackgroundMusicSlideShowObject*>(obj);
  if (music->Item == nullptr) return true;
  TPlayListLock listLock(music->Music ? music->Music->PlayList.get() : nullptr);
  TBackgroundMusicRuntimeData* data = MusicRuntimeOf(music->Item);
  // An item without run-time data counts as not failed, whereas a missing item counts as failed.
  return data != nullptr && data->OpenState == mosFailed;
}

std::int64_t MusicCycleEnd(TMusicPlayList* list) {
  // An empty cycle has a known end, 0, which differs from the -1 of an unknown one.
  if (list->GetCount() == 0) return 0;
  return TimelineEndOf(list->GetItem(list->GetCount() - 1));
}
