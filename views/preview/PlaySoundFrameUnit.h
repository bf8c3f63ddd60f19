#pragma once
// A small player for one sound file: position bar, play, pause, stop and a
// volume slider, over a sound of the program's shared sound system.

#include "framework/vcl/NotifyEvent.h"
#include "framework/vcl/Object.h"
#include "framework/vcl/OwnedObject.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>

class QAction;
class QLabel;
class QScrollBar;
class QSlider;
class QTimer;
class QToolBar;
class TFMODSound;

class TPlaySoundFrame : public QWidget, public TObject {
  BV_CLASS(TPlaySoundFrame, TObject)
public:
  static constexpr std::int32_t TimerInterval = 20;

  // Acquires the shared sound system when none exists yet (and releases it
  // again at the end).
  explicit TPlaySoundFrame(QWidget* parent = nullptr);
  ~TPlaySoundFrame() override;

  // Opens the file; the position bar is enabled only when the sound reports
  // its length.
  virtual void SetFileName(const std::string& name);
  // Milliseconds; -1 when the sound does not report it.
  virtual std::int32_t GetLength();
  // Checks of the actions and the timer after a change of the play state.
  virtual void UpdateState();
  virtual void Play();
  // From now on the volume controls hide when there is too little room.
  virtual void EnableResize();

  void PlayActionExecute();
  void PauseActionExecute();
  void StopActionExecute();
  // One step of the position timer.
  void TimerTimer();
  // "Lautstärke: n%".
  std::string VolumeTrackBarToolTip() const;

  TFMODSound* Sound() const { return FSound.get(); }
  const std::string& FileName() const { return FFileName; }

  std::function<void(TObject* sender, std::int32_t position)> OnPositionChanged;

  QScrollBar* PositionScrollBar;
  QToolBar* ToolBar;
  QAction* PlayAction;
  QAction* PauseAction;
  QAction* StopAction;
  QLabel* VolumeImage;
  QSlider* VolumeTrackBar;
  QTimer* Timer;

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  void PositionScrollBarChange();
  void VolumeTrackBarChange();
  void ApplyResize();
  void ApplyVolumeRoom(bool room);

  TOwnedObject<TFMODSound> FSound;
  std::string FFileName;
  bool FSoundSystemAcquired = false;
  bool FResizeEnabled = false;
  // Set while the timer moves the position bar, so the sound is not sought.
  bool FTimerMoving = false;
};
