#pragma once
// The full-size preview of a movie: a player control that fills the frame
// and starts playing the file when it is loaded. The control comes from a
// creator the program registers; without one the frame stays empty.

#include "views/preview/BaseFilePreviewFrameUnit.h"

#include <QWidget>

#include <functional>
#include <string>

// The player the movie frame drives.
class TMoviePlayerControl : public QWidget {
public:
  using QWidget::QWidget;

  virtual bool IsPlaying() = 0;
  virtual void Stop() = 0;
  virtual void SetFileName(const std::string& name) = 0;
  virtual void SetAutoStart(bool value) = 0;
  // Opens the file set last; with auto start it starts playing.
  virtual void Open() = 0;
};

using TMoviePlayerCreator = std::function<TMoviePlayerControl*(QWidget* parent)>;
// Replaces the creator of the movie frames' players (empty: none); answers
// the one it replaced.
TMoviePlayerCreator SetMoviePlayerCreator(TMoviePlayerCreator creator);

class TMoviePreviewFrame : public TBaseFilePreviewFrame {
  BV_CLASS(TMoviePreviewFrame, TBaseFilePreviewFrame)
public:
  explicit TMoviePreviewFrame(QWidget* parent = nullptr);
  // Stops a playing movie before the control goes.
  ~TMoviePreviewFrame() override;

  // Stops what plays, then opens the file with auto start on.
  void LoadFile() override;

  // Nil without a registered creator.
  TMoviePlayerControl* MediaPlayer;
};
