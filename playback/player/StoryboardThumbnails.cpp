#include "playback/player/StoryboardThumbnails.h"

#include "browser/scan/ThumbnailThreads.h"
#include "slideshow/SlideShow.h"
#include "slideshow/SlideShowObject.h"
#include "slideshow/SlideShowObjectInterfaces.h"
#include "slideshow/SlideShowObjectList.h"

#include <utility>

TStoryboardThumbnails::TStoryboardThumbnails(TSlideShow* show, std::function<void()> onChanged)
    : FShow(show), FOnChanged(std::move(onChanged)) {}

TStoryboardThumbnails::~TStoryboardThumbnails() {
  if (!FThread) return;
  // Hand-overs drained while the thread ends find no handler.
  FThread->OnNeedObject = nullptr;
  FThread.reset();
}

void TStoryboardThumbnails::Start() {
  if (FThread || FShow == nullptr) return;
  FThread = std::make_unique<TThumbnailThread>();
  FThread->OnNeedObject = [this](TThumbnailThread* thread, bool done, TSlideShowObject*& next) {
    NextObject(thread, done, next);
  };
  FThread->Start();
}

TSlideShowObject* TStoryboardThumbnails::NextWithThumbnail(TSlideShowObject* after) const {
  TSlideShowObject* next = after != nullptr ? FShow->GetNextObject(after) : FShow->Objects()->First();
  while (next != nullptr && !Supports<IThumbnail>(static_cast<ISlideShowObject*>(next)))
    next = FShow->GetNextObject(next);
  return next;
}

void TStoryboardThumbnails::NextObject(TThumbnailThread* thread, bool done, TSlideShowObject*& next) {
  next = nullptr;
  try {
    if (thread->CurrentSerial() == NoObjectSerial) {
      if (!thread->NoMoreObjects()) next = NextWithThumbnail(nullptr);
      return;
    }
    TSlideShowObject* last = thread->CurrentObject();
    // The show is not edited while the storyboard is open; an object gone
    // all the same ends the walk rather than restarting it.
    if (last == nullptr || !ObjectLiesInSlideShow(FShow, last)) return;
    if (done && CopyThumbnailFromWorkCopy(last, thread->WorkCopy())) {
      const TPath path = last->GetPath();
      FShow->AddChange(nullptr, last, &path, ThumbnailChangedCode, ckChanged);
      if (FOnChanged) FOnChanged();
    }
    // The views' answer to the change may have touched the tree: look again.
    last = thread->CurrentObject();
    if (last != nullptr && ObjectLiesInSlideShow(FShow, last)) next = NextWithThumbnail(last);
  } catch (...) {
    // A failed hand-over ends the walk; the cells left keep "loading".
    next = nullptr;
  }
}
