/*
 * Plays a movie through a QMediaPlayer whose frames go to a video sink; TMovieVideoBox keeps the
 * latest one as an image and paints it. The buttons and the slider drive the player, and the
 * player's signals bring state, position and duration back to them, so the row shows what the
 * player does and not what was clicked. SetFileName and SetAutoStart merely store their values
 * until Open uses them, so they come first. InitializeMoviePlayerControl registers the creator
 * through which movie frames get this control.
 */
#include "views/preview/MoviePlayerControlImp.h"

#ifdef BRISVUE_HAVE_MULTIMEDIA

#include "framework/Localizer.h"
#include "framework/StringTools.h"
#include "framework/ui/ControlTools.h"

#include <QAction>
#include <QApplication>
#include <QAudioOutput>
#include <QHBoxLayout>
#include <QLabel>
#include <QMediaPlayer>
#include <QPainter>
#include <QSignalBlocker>
#include <QSlider>
#include <QStyle>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>
#include <QVideoFrame>
#include <QVideoSink>

#include <algorithm>
#include <limits>
#include <utility>

namespace {

constexpr TResourceString SPlayMovie{"MoviePlayerControlImp.SPlayMovie", "Abspielen"};
constexpr TResourceString SPauseMovie{"MoviePlayerControlImp.SPauseMovie", "Pause"};
constexpr TResourceString SStopMovie{"MoviePlayerControlImp.SStopMovie", "Stop"};
constexpr TResourceString SMovieError{"MoviePlayerControlImp.SMovieError", "Der Film kann nicht abgespielt werden: %s"};

// The slider counts milliseconds in an int; longer movies are clamped.
int SliderValueOfMilliseconds(std::int64_t milliseconds) {
  // The clamp comes before the cast, so a large value cannot wrap to a negative one: with a 32-bit
  // int, anything above 2147483647 ms (almost 25 days) stays at that value, and a negative time
  // becomes 0.
  return static_cast<int>(std::clamp<std::int64_t>(milliseconds, 0, std::numeric_limits<int>::max()));
}

TMoviePlayerCreator previousMovieCreator;
// Tells "registered over an empty creator" from "not registered", which previousMovieCreator alone
// cannot.
bool movieCreatorRegistered = false;

}  // namespace

TMovieVideoBox::TMovieVideoBox(QWidget* parent) : QWidget(parent), FSink(new QVideoSink(this)) {
  // This promises Qt that paintEvent covers every pixel. The black fill there keeps the promise;
  // without it old pixels would remain beside the picture.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMinimumSize(16, 16);
  QObject::connect(FSink, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame& frame) {
    // Kept as an image, so the box can repaint at any time without a new frame. An invalid frame
    // empties it and the box turns black.
    FPicture = frame.isValid() ? frame.toImage() : QImage();
    update();
  });
}

void TMovieVideoBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::black);
  if (FPicture.isNull()) return;
  // Small pictures are enlarged too. A 1920 x 1080 frame in a 400 x 400 box becomes 400 x 225,
  // with its top at (400 - 225) / 2 = 87.
  const QSize size = FPicture.size().scaled(this->size(), Qt::KeepAspectRatio);
  const QRect target(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(target, FPicture);
}

TMoviePlayerControlImp::TMoviePlayerControlImp(QWidget* parent) : TMoviePlayerControl(parent) {
  FPlayer = new QMediaPlayer(this);
  // QMediaPlayer is silent without an audio output. The player is its parent and frees it.
  FPlayer->setAudioOutput(new QAudioOutput(FPlayer));
  VideoBox = new TMovieVideoBox(this);
  VideoBox->setObjectName("VideoBox");
  FPlayer->setVideoSink(VideoBox->Sink());

  ToolBar = new QToolBar(this);
  ToolBar->setObjectName("ToolBar");
  QStyle* style = QApplication::style();
  PlayAction = ToolBar->addAction(style->standardIcon(QStyle::SP_MediaPlay),
                                  QString::fromStdString(LoadResString(SPlayMovie)));
  PlayAction->setObjectName("PlayAction");
  PauseAction = ToolBar->addAction(style->standardIcon(QStyle::SP_MediaPause),
                                   QString::fromStdString(LoadResString(SPauseMovie)));
  PauseAction->setObjectName("PauseAction");
  StopAction = ToolBar->addAction(style->standardIcon(QStyle::SP_MediaStop),
                                  QString::fromStdString(LoadResString(SStopMovie)));
  StopAction->setObjectName("StopAction");
  // A click toggles a checkable action by itself, so Play and Pause end with UpdateState to put
  // the marks right again.
  for (QAction* action : {PlayAction, PauseAction}) action->setCheckable(true);
  PositionSlider = new QSlider(Qt::Horizontal, this);
  PositionSlider->setObjectName("PositionSlider");
  PositionSlider->setEnabled(false);
  TimeLabel = new QLabel(this);
  TimeLabel->setObjectName("TimeLabel");

  auto* row = new QHBoxLayout;
  row->setContentsMargins(0, 0, 0, 0);
  row->addWidget(ToolBar);
  row->addWidget(PositionSlider, 1);
  row->addWidget(TimeLabel);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  layout->addWidget(VideoBox, 1);
  layout->addLayout(row);

  QObject::connect(PlayAction, &QAction::triggered, this, [this] { Play(); });
  QObject::connect(PauseAction, &QAction::triggered, this, [this] { Pause(); });
  QObject::connect(StopAction, &QAction::triggered, this, [this] { Stop(); });
  // Only the user's moves seek: the player's own position updates come in
  // with the slider's signals blocked.
  QObject::connect(PositionSlider, &QSlider::valueChanged, this, [this](int value) { FPlayer->setPosition(value); });
  QObject::connect(FPlayer, &QMediaPlayer::playbackStateChanged, this, [this] { UpdateState(); });
  QObject::connect(FPlayer, &QMediaPlayer::positionChanged, this, [this] { ShowPosition(); });
  QObject::connect(FPlayer, &QMediaPlayer::durationChanged, this, [this](qint64 duration) {
    {
      // A new range can shift the slider's value; unblocked, that change would be taken for a
      // user's move and seek the player.
      const QSignalBlocker quiet(PositionSlider);
      PositionSlider->setRange(0, SliderValueOfMilliseconds(duration));
      // A page step is a fiftieth of the movie, at least 1 ms: 100000 ms give steps of 2000 ms.
      PositionSlider->setPageStep(std::max(1, SliderValueOfMilliseconds(duration) / 50));
    }
    // Duration and seekability arrive with separate signals in no fixed order, so each handler
    // checks the other condition as well.
    PositionSlider->setEnabled(duration > 0 && FPlayer->isSeekable());
    ShowPosition();
  });
  QObject::connect(FPlayer, &QMediaPlayer::seekableChanged, this,
                   [this](bool seekable) { PositionSlider->setEnabled(seekable && FPlayer->duration() > 0); });
  // The back end may stay in the playing state after an error: stop it, so
  // the frame never waits on a movie that does not run.
  QObject::connect(FPlayer, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error, const QString& text) {
    FPlayer->stop();
    TimeLabel->setText(QString::fromStdString(LoadResString(SMovieError)).replace("%s", text));
  });
  UpdateState();
  ShowPosition();
}

TMoviePlayerControlImp::~TMoviePlayerControlImp() {
  // The sink goes with its box before the player: detach it first.
  FPlayer->stop();
  FPlayer->setVideoSink(nullptr);
}

bool TMoviePlayerControlImp::IsPlaying() { return FPlayer->playbackState() == QMediaPlayer::PlayingState; }

void TMoviePlayerControlImp::Stop() { FPlayer->stop(); }

void TMoviePlayerControlImp::SetFileName(const std::string& name) { FFileName = name; }

void TMoviePlayerControlImp::SetAutoStart(bool value) { FAutoStart = value; }

void TMoviePlayerControlImp::Open() {
  TimeLabel->clear();
  // Without a name the empty URL drops the movie that was loaded before, and Play then finds no
  // source to start.
  FPlayer->setSource(FFileName.empty() ? QUrl() : QUrl::fromLocalFile(QString::fromStdString(FFileName)));
  if (FAutoStart && !FFileName.empty()) FPlayer->play();
}

void TMoviePlayerControlImp::Play() {
  if (!FPlayer->source().isEmpty()) FPlayer->play();
  // Needed even when nothing was started: without a source no state change is signalled, and the
  // clicked button would stay checked.
  UpdateState();
}

void TMoviePlayerControlImp::Pause() {
  // A stopped player matches neither case; the click then just has its check mark taken back.
  if (FPlayer->playbackState() == QMediaPlayer::PausedState)
    Play();
  else if (FPlayer->playbackState() == QMediaPlayer::PlayingState)
    FPlayer->pause();
  UpdateState();
}

// Negative positions become 0; the upper end is left to the player.
void TMoviePlayerControlImp::SetPosition(std::int64_t position) { FPlayer->setPosition(std::max<std::int64_t>(0, position)); }

std::int64_t TMoviePlayerControlImp::GetPosition() const { return FPlayer->position(); }

std::int64_t TMoviePlayerControlImp::GetDuration() const { return FPlayer->duration(); }

void TMoviePlayerControlImp::UpdateState() {
  const QMediaPlayer::PlaybackState state = FPlayer->playbackState();
  // Stopped leaves both unchecked. setChecked does not emit triggered, so this never calls Play or
  // Pause back.
  PlayAction->setChecked(state == QMediaPlayer::PlayingState);
  PauseAction->setChecked(state == QMediaPlayer::PausedState);
}

void TMoviePlayerControlImp::ShowPosition() {
  const std::int64_t position = FPlayer->position();
  SetTrackBarPositionQuiet(PositionSlider, SliderValueOfMilliseconds(position));
  // After an error the label holds its message; a late position update moves the slider but must
  // not overwrite the text.
  if (FPlayer->error() != QMediaPlayer::NoError) return;
  std::string text = FormatMinSec(position);
  // A duration of 0 means it is not known yet, so the position stands alone.
  if (FPlayer->duration() > 0) text += " / " + FormatMinSec(FPlayer->duration());
  TimeLabel->setText(QString::fromStdString(text));
}

#endif

void InitializeMoviePlayerControl() {
#ifdef BRISVUE_HAVE_MULTIMEDIA
  // Must run before movie frames are built, as they ask for the creator in their constructor. One
  // call per finalization: a second would overwrite the saved creator with this one.
  previousMovieCreator =
      SetMoviePlayerCreator([](QWidget* parent) -> TMoviePlayerControl* { return new TMoviePlayerControlImp(parent); });
  movieCreatorRegistered = true;
#endif
}

void FinalizeMoviePlayerControl() {
#ifdef BRISVUE_HAVE_MULTIMEDIA
  // Without this an unregistered finalization would replace someone else's creator with an empty
  // one.
  if (!movieCreatorRegistered) return;
  SetMoviePlayerCreator(std::move(previousMovieCreator));
  // A moved-from std::function has an unspecified value, so it is emptied explicitly.
  previousMovieCreator = nullptr;
  movieCreatorRegistered = false;
#endif
}
