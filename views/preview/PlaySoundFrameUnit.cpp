/*
 * Plays one sound file through the shared sound system, with buttons, a position bar and a volume
 * slider. The button actions change the sound first and then call UpdateState, which reads the
 * state back from the sound to set the checks and run or stop the timer. The timer moves the
 * position bar and reports the position, while a move of the bar by the user seeks in the sound. A
 * flag tells the two kinds of move apart.
 */
#include "views/preview/PlaySoundFrameUnit.h"

#include "framework/Localizer.h"
#include "slideshow/SoundLists.h"
#include "slideshow/SoundSystem.h"
#include "views/settings/SoundSystemProperties.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSlider>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

constexpr TResourceString SPlaySound{"PlaySoundFrameUnit.SPlaySound", "Abspielen"};
constexpr TResourceString SPauseSound{"PlaySoundFrameUnit.SPauseSound", "Pause"};
constexpr TResourceString SStopSound{"PlaySoundFrameUnit.SStopSound", "Stop"};
constexpr TResourceString SVolumeHint{"PlaySoundFrameUnit.SVolumeHint", "Lautstärke: %d%%"};

// The volume controls need this much room to be of use.
constexpr int MinimumVolumeWidth = 50;

}  // namespace

TPlaySoundFrame::TPlaySoundFrame(QWidget* parent) : QWidget(parent) {
  resize(403, 207);
  setMinimumHeight(54);
  PositionScrollBar = new QScrollBar(Qt::Horizontal, this);
  PositionScrollBar->setObjectName("PositionScrollBar");
  PositionScrollBar->setEnabled(false);
  ToolBar = new QToolBar(this);
  ToolBar->setObjectName("ToolBar");
  QStyle* style = QApplication::style();
  PlayAction = ToolBar->addAction(style->standardIcon(QStyle::SP_MediaPlay),
                                  QString::fromStdString(LoadResString(SPlaySound)));
  PlayAction->setObjectName("PlayAction");
  PauseAction = ToolBar->addAction(style->standardIcon(QStyle::SP_MediaPause),
                                   QString::fromStdString(LoadResString(SPauseSound)));
  PauseAction->setObjectName("PauseAction");
  StopAction = ToolBar->addAction(style->standardIcon(QStyle::SP_MediaStop),
                                  QString::fromStdString(LoadResString(SStopSound)));
  StopAction->setObjectName("StopAction");
  // Qt flips the check of such an action on every click, before the handler runs, so each handler
  // has to end in UpdateState to show the real state.
  for (QAction* action : {PlayAction, PauseAction}) action->setCheckable(true);
  VolumeImage = new QLabel(this);
  VolumeImage->setObjectName("VolumeImage");
  VolumeImage->setPixmap(style->standardIcon(QStyle::SP_MediaVolume).pixmap(16, 16));
  VolumeTrackBar = new QSlider(Qt::Horizontal, this);
  VolumeTrackBar->setObjectName("VolumeTrackBar");
  VolumeTrackBar->setRange(0, 255);
  // Set before the signals are connected: the volume handler uses FSound, which does not exist
  // yet.
  VolumeTrackBar->setValue(255);
  VolumeTrackBar->setTickPosition(QSlider::NoTicks);
  Timer = new QTimer(this);
  Timer->setInterval(TimerInterval);

  auto* row = new QHBoxLayout;
  row->setContentsMargins(0, 0, 0, 0);
  row->addWidget(ToolBar);
  row->addStretch(1);
  row->addWidget(VolumeImage);
  row->addWidget(VolumeTrackBar, 1);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->setSpacing(2);
  layout->addWidget(PositionScrollBar);
  layout->addLayout(row);

  QObject::connect(PlayAction, &QAction::triggered, this, [this] { PlayActionExecute(); });
  QObject::connect(PauseAction, &QAction::triggered, this, [this] { PauseActionExecute(); });
  QObject::connect(StopAction, &QAction::triggered, this, [this] { StopActionExecute(); });
  QObject::connect(Timer, &QTimer::timeout, this, [this] { TimerTimer(); });
  QObject::connect(PositionScrollBar, &QScrollBar::valueChanged, this, [this] { PositionScrollBarChange(); });
  QObject::connect(VolumeTrackBar, &QSlider::valueChanged, this, [this] { VolumeTrackBarChange(); });

  // A system that already exists is shared and left alone. Only a frame that made the acquire call
  // sets the flag and releases the system in its destructor.
  if (!SoundSystemExists()) {
    const TSoundSystemProperties* sound = GetSoundSystemProperties();
    // Without stored settings the output is detected automatically, with multimedia as the output
    // type.
    const bool autoDetect = sound != nullptr ? sound->AutoDetect : true;
    const std::int32_t outputType = sound != nullptr ? sound->OutputType : SoundOutputMultimedia;
    AcquireSoundSystem(false, autoDetect, outputType, 32, DefaultSoundLibraryPath(), 0, false, false);
    FSoundSystemAcquired = true;
  }
  FSound.reset(NewObject<TFMODSound>());
  if (TSoundSystem* system = GetSoundSystem()) FSound->FMOD = system->GetFMOD();
  FSound->SetVolume(VolumeTrackBar->maximum());
  VolumeTrackBar->setToolTip(QString::fromStdString(VolumeTrackBarToolTip()));
}

TPlaySoundFrame::~TPlaySoundFrame() {
  // The order matters: no timer step may reach a sound that is gone, and the sound must be freed
  // before the system it plays through is released. Left to the member's own destruction, it would
  // be freed only after that release.
  Timer->stop();
  FSound->Stop();
  FSound.reset();
  if (FSoundSystemAcquired) ReleaseSoundSystem(false);
}

void TPlaySoundFrame::SetFileName(const std::string& name) {
  FFileName = name;
  FSound->Open(name, false);
  // The slider's value is applied to the newly opened sound, so the volume chosen for the file
  // before carries over.
  FSound->SetVolume(VolumeTrackBar->value());
  const std::int32_t length = GetLength();
  // Lowering the maximum can move the bar's value, and the change signal would then seek in the
  // sound just opened.
  const QSignalBlocker blocker(PositionScrollBar);
  if (length == -1) {
    PositionScrollBar->setEnabled(false);
  } else {
    PositionScrollBar->setEnabled(true);
    PositionScrollBar->setMaximum(length);
    // A page is a fiftieth of the sound: 200000 ms gives steps of 4000 ms.
    PositionScrollBar->setPageStep(length / 50);
  }
}

std::int32_t TPlaySoundFrame::GetLength() { return FSound->GetLength(); }

void TPlaySoundFrame::UpdateState() {
  const bool playing = FSound->IsPlaying();
  const bool paused = FSound->IsPaused();
  // Play and Pause are not checked together, even if a paused sound still counts as playing.
  PlayAction->setChecked(playing && !paused);
  PauseAction->setChecked(paused);
  if (playing)
    Timer->start();
  else
    Timer->stop();
}

void TPlaySoundFrame::Play() { PlayActionExecute(); }

void TPlaySoundFrame::PlayActionExecute() {
  // A paused sound goes on from where it was; one that is playing is stopped and started over.
  if (FSound->IsPaused()) {
    FSound->Resume();
  } else {
    if (FSound->IsPlaying()) FSound->Stop();
    FSound->Play();
  }
  UpdateState();
}

void TPlaySoundFrame::PauseActionExecute() {
  // Pressing Pause a second time resumes, through the paused branch of PlayActionExecute.
  if (FSound->IsPaused()) {
    PlayActionExecute();
    return;
  }
  FSound->Pause();
  UpdateState();
}

void TPlaySoundFrame::StopActionExecute() {
  FSound->Stop();
  FSound->SetPosition(0);
  // Called by hand because UpdateState stops the timer once the sound no longer plays; the bar and
  // the listener would otherwise miss the return to 0.
  TimerTimer();
  UpdateState();
}

void TPlaySoundFrame::TimerTimer() {
  if (PositionScrollBar->isEnabled()) {
    // setValue calls PositionScrollBarChange before it returns. Without the flag each timer step
    // would seek the sound to its own position.
    FTimerMoving = true;
    PositionScrollBar->setValue(FSound->GetPosition());
    FTimerMoving = false;
  }
  // The bar's value is reported, not the sound's, so for a sound without a length, whose bar is
  // disabled, the value does not advance.
  if (OnPositionChanged) OnPositionChanged(this, PositionScrollBar->value());
}

void TPlaySoundFrame::PositionScrollBarChange() {
  if (!FTimerMoving) FSound->SetPosition(PositionScrollBar->value());
}

void TPlaySoundFrame::VolumeTrackBarChange() {
  FSound->SetVolume(VolumeTrackBar->value());
  VolumeTrackBar->setToolTip(QString::fromStdString(VolumeTrackBarToolTip()));
}

std::string TPlaySoundFrame::VolumeTrackBarToolTip() const {
  const int maximum = VolumeTrackBar->maximum();
  // Whole-number division rounds down: 128 of 255 gives 12800 / 255 = 50.
  const int percent = maximum > 0 ? VolumeTrackBar->value() * 100 / maximum : 0;
  std::string text = LoadResString(SVolumeHint);
  // The placeholders are replaced by hand: "%d%%" becomes "50%%" and then "50%". A translated text
  // that lacks one of them is left as it is at that point.
  const std::size_t at = text.find("%d");
  if (at != std::string::npos) text.replace(at, 2, std::to_string(percent));
  const std::size_t percentSign = text.find("%%");
  if (percentSign != std::string::npos) text.replace(percentSign, 2, "%");
  return text;
}

// Applies the rule at once as well, since the next resize may be long in coming.
void TPlaySoundFrame::EnableResize() {
  FResizeEnabled = true;
  ApplyResize();
}

void TPlaySoundFrame::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  ApplyResize();
}

void TPlaySoundFrame::ApplyResize() {
  if (!FResizeEnabled) return;
  // What the track bar would get beside the tool bar (a hidden bar has no
  // width of its own to ask).
  const int room = width() - ToolBar->sizeHint().width() - VolumeImage->sizeHint().width() - 12;
  // A frame 300 wide with a tool bar of 100 and an image of 16 leaves 300 - 100 - 16 - 12 = 172,
  // enough to show the slider. The sum does not depend on whether the controls are visible, so
  // hiding them cannot make them come back at the same width.
  ApplyVolumeRoom(room >= MinimumVolumeWidth);
}

void TPlaySoundFrame::ApplyVolumeRoom(bool room) {
  VolumeImage->setVisible(room);
  VolumeTrackBar->setVisible(room);
  VolumeImage->setEnabled(room);
  VolumeTrackBar->setEnabled(room);
}
