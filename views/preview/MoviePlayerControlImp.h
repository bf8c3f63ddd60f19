#pragma once
// The movie frames' player over Qt Multimedia: a picture of the current video
// frame above a control row of our own (play, pause, stop, a position slider
// and the time). The
// program registers it as the movie frames' player at start when it was built
// with Qt Multimedia; GStreamer does the decoding.

#include "views/preview/MoviePreviewFrameUnit.h"

// Registers the player as the movie frames' creator (nothing without Qt
// Multimedia); the finalization puts the creator it replaced back.
void InitializeMoviePlayerControl();
void FinalizeMoviePlayerControl();

#ifdef BRISVUE_HAVE_MULTIMEDIA

#include <QImage>

#include <cstdint>

class QAction;
class QLabel;
class QMediaPlayer;
class QSlider;
class QToolBar;
class QVideoSink;

// The video frames of a sink, drawn fitted with their aspect on black. Qt's
// own video widget needs a native window of its own, which the offscreen
// platform does not free.
class TMovieVideoBox : public QWidget {
public:
  explicit TMovieVideoBox(QWidget* parent = nullptr);
  QVideoSink* Sink() const { return FSink; }
  const QImage& Picture() const { return FPicture; }

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  QVideoSink* FSink;
  QImage FPicture;
};

class TMoviePlayerControlImp : public TMoviePlayerControl {
public:
  explicit TMoviePlayerControlImp(QWidget* parent = nullptr);
  ~TMoviePlayerControlImp() override;

  bool IsPlaying() override;
  void Stop() override;
  void SetFileName(const std::string& name) override;
  void SetAutoStart(bool value) override;
  void Open() override;

  // Resumes a paused movie, else starts it from where it stands.
  void Play();
  // Pauses a playing movie; a paused one plays on.
  void Pause();
  // Milliseconds from the start.
  void SetPosition(std::int64_t position);
  std::int64_t GetPosition() const;
  // Milliseconds; 0 while unknown.
  std::int64_t GetDuration() const;

  // The player itself, for those who wait on its signals.
  QMediaPlayer* Player() const { return FPlayer; }

  TMovieVideoBox* VideoBox;
  QToolBar* ToolBar;
  QAction* PlayAction;
  QAction* PauseAction;
  QAction* StopAction;
  QSlider* PositionSlider;
  QLabel* TimeLabel;

private:
  void UpdateState();
  void ShowPosition();

  QMediaPlayer* FPlayer;
  std::string FFileName;
  bool FAutoStart = false;
};

#endif
