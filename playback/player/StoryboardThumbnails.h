#pragma once
// The thumbnails of the storyboard's show, made while the storyboard is open.
// The program that plays the show makes none meanwhile (the browser stops its
// thumbnail threads before it plays, the player program has none), and a
// show's pictures need not carry a stored thumbnail: without this every cell
// would stay "loading".
//
// One thumbnail thread walks the show's objects in tree order; each thumbnail
// it makes is copied onto its object and added to the show's change list as a
// thumbnail change, which the owner hands to its views. Objects whose stored
// thumbnail is still valid cost nothing.
//
// Main thread only, apart from the thread's work on its private copies.

#include <cstdint>
#include <functional>
#include <memory>

class TSlideShow;
class TSlideShowObject;
class TThumbnailThread;

class TStoryboardThumbnails {
public:
  // show is not owned and must outlive this object. onChanged runs after
  // each thumbnail's change record was added to the show.
  TStoryboardThumbnails(TSlideShow* show, std::function<void()> onChanged);
  // Stops the thread, waiting for the object it is making (the main-thread
  // queue is drained meanwhile); nothing is reported any more.
  ~TStoryboardThumbnails();
  TStoryboardThumbnails(const TStoryboardThumbnails&) = delete;
  TStoryboardThumbnails& operator=(const TStoryboardThumbnails&) = delete;

  // Starts the walk from the first object; once only.
  void Start();

  // The change code of a new thumbnail, as the main application reports it.
  static constexpr std::uint16_t ThumbnailChangedCode = 32;

private:
  void NextObject(TThumbnailThread* thread, bool done, TSlideShowObject*& next);
  TSlideShowObject* NextWithThumbnail(TSlideShowObject* after) const;

  TSlideShow* FShow;
  std::function<void()> FOnChanged;
  std::unique_ptr<TThumbnailThread> FThread;
};
