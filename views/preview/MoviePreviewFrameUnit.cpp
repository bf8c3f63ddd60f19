/*
 * Puts a movie player into a preview frame, made by a creator that can be exchanged at run time.
 * The creator is asked once, in the frame's constructor, so a later exchange does not reach
 * existing frames.
 */
#include "views/preview/MoviePreviewFrameUnit.h"

#include <utility>

namespace {

TMoviePlayerCreator& MoviePlayerCreator() {
  // Built on first use, so registering does not depend on the order in which static objects are
  // initialized.
  static TMoviePlayerCreator creator;
  return creator;
}

}  // namespace

TMoviePlayerCreator SetMoviePlayerCreator(TMoviePlayerCreator creator) {
  return std::exchange(MoviePlayerCreator(), std::move(creator));
}

TMoviePreviewFrame::TMoviePreviewFrame(QWidget* parent) : TBaseFilePreviewFrame(parent) {
  MediaPlayer = MoviePlayerCreator() ? MoviePlayerCreator()(this) : nullptr;
  if (MediaPlayer != nullptr) {
    MediaPlayer->setObjectName("MediaPlayer");
    MediaPlayer->SetAutoStart(false);
    SetContent(MediaPlayer);
  }
}

TMoviePreviewFrame::~TMoviePreviewFrame() {
  if (MediaPlayer != nullptr && MediaPlayer->IsPlaying()) MediaPlayer->Stop();
  delete MediaPlayer;
  MediaPlayer = nullptr;
}

void TMoviePreviewFrame::LoadFile() {
  if (MediaPlayer != nullptr) {
    if (MediaPlayer->IsPlaying()) MediaPlayer->Stop();
    MediaPlayer->SetFileName(FFileName);
    // Off since construction; turned on here, so playing begins with the load.
    MediaPlayer->SetAutoStart(true);
    MediaPlayer->Open();
  }
  // The player opens the movie on its own; the frame is done.
  DoLoaded();
}
