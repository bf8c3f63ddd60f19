/*
 * Adds to the plain player window a navigation bar, control by keys and mouse, a pointer that
 * vanishes at rest and a hold on the desktop's screen saver while the window is shown. Events of
 * the window and its paint box become messages that pass through HandleInput before the base class
 * offers them to the hook. Pausing, changing slides, muting and the info dialog check the
 * settings' button bits, so a button taken off the bar disables its key too. UpdateButtons brings
 * the bar in line with the player and the sound lists. Init must come first, as it brings in
 * player and settings.
 */
#include "playback/player/SimpleSlideShowPlayerWindow.h"

#include "framework/Localizer.h"
#include "framework/ModuleInstance.h"
#include "framework/RectTools.h"
#include "framework/SetApplication.h"
#include "framework/ui/DesignScaling.h"
#include "pictures/ui/WinPntBx32.h"
#include "platform/Clock.h"
#include "platform/ModuleResources.h"
#include "slideshow/SlideShow.h"
#include "slideshow/SlideShowProperties.h"
#include "slideshow/SoundLists.h"
#include "slideshow/SoundSystem.h"
#include "slideshow/StandardSlideShowPlayerProperties.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QHBoxLayout>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QToolBar>

#include <cstdlib>
#include <exception>

namespace {

constexpr TResourceString SPrevBtnHint{"SimpleSlideShowPlayerWindow.SPrevBtnHint", "Zurück"};
constexpr TResourceString SPauseBtnHint{"SimpleSlideShowPlayerWindow.SPauseBtnHint", "Pause"};
constexpr TResourceString SPlayBtnHint{"SimpleSlideShowPlayerWindow.SPlayBtnHint", "Play"};
constexpr TResourceString SNextBtnHint{"SimpleSlideShowPlayerWindow.SNextBtnHint", "Vor"};
constexpr TResourceString SMusicBtnHint{"SimpleSlideShowPlayerWindow.SMusicBtnHint", "Hintergrundmusik an/aus"};
constexpr TResourceString SSoundBtnHint{"SimpleSlideShowPlayerWindow.SSoundBtnHint", "Sound an/aus"};
constexpr TResourceString SQuitBtnHint{"SimpleSlideShowPlayerWindow.SQuitBtnHint", "Player beenden"};
constexpr TResourceString SInfoBtnHint{"SimpleSlideShowPlayerWindow.SInfoBtnHint", "Info"};
constexpr TResourceString SInhibitReason{"SimpleSlideShowPlayerWindow.SInhibitReason", "Diashow läuft"};

// Design metrics at 96 dots per inch.
constexpr int DesignNavigationBarHeight = 28;
constexpr int PlayerButtonImageSize = 16;
constexpr int PlayerButtonImageCount = 9;

// The pointer and the bar of mode 2 go once the mouse has rested longer than this. Moves of up to
// PointerSlackPx on either axis do not bring them back.
constexpr std::int64_t PointerRestMs = 2000;
constexpr int PointerSlackPx = 5;

// These must equal the numbers that MessageOf in PlayerWindow.cpp writes into Msg; that file keeps
// its own constants for them.
constexpr std::uint32_t WM_MOUSEMOVE_INPUT = 512;
constexpr std::uint32_t WM_LBUTTONDOWN_INPUT = 513;
constexpr std::uint32_t WM_RBUTTONDOWN_INPUT = 516;
constexpr std::uint32_t WM_MBUTTONDOWN_INPUT = 519;

// Wider than what MessageOf translates: releases, double clicks and the wheel count as well, so
// that no half of a click is left over when input is dropped. Posted messages are not input and
// still get through.
bool IsPlayerInputEvent(QEvent::Type type) {
  switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel: return true;
    default: return false;
  }
}

// The bar in the system's colours (the application palette), every role
// set: a palette that left them unset would inherit the black of the player
// window, under the labels' dark text and the buttons' pictures.
QPalette PlayerBarPalette() {
  QPalette palette = QApplication::palette();
  for (int group = 0; group < QPalette::NColorGroups; ++group)
    for (int role = 0; role < QPalette::NColorRoles; ++role) {
      // NoRole lies within the loop's range but stands for no colour.
      if (role == QPalette::NoRole) continue;
      const auto g = static_cast<QPalette::ColorGroup>(group);
      const auto r = static_cast<QPalette::ColorRole>(role);
      // Writing the same brush back changes no colour, but it marks the role as set in this
      // palette, and only unset roles are inherited from the parent widget.
      palette.setBrush(g, r, palette.brush(g, r));
    }
  return palette;
}

// The bar's image list: one strip of 16 x 16 pictures, and the greyed
// pictures of the disabled image list made from it.
struct TPlayerButtonImages {
  std::vector<QPixmap> Normal;
  std::vector<QPixmap> Disabled;
};

// Kept once loaded; a load that found no resource is tried again by the next window.
const TPlayerButtonImages& PlayerButtonImages() {
  static TPlayerButtonImages images;
  if (!images.Normal.empty()) return images;
  const QImage strip(QString::fromStdString(ModuleResourcePath(HInstance(), RT_RCDATA, "PLAYERBUTTONS")));
  if (strip.isNull()) return images;
  for (int i = 0; i < PlayerButtonImageCount; ++i) {
    // Picture i starts at i * 16: number 6 is cut from x = 96. The conversion to ARGB32 makes each
    // pixel a QRgb, which the loop below relies on.
    QImage one = strip.copy(i * PlayerButtonImageSize, 0, PlayerButtonImageSize, PlayerButtonImageSize)
                     .convertToFormat(QImage::Format_ARGB32);
    // The normal picture is taken before the loop greys the same image in place.
    images.Normal.push_back(QPixmap::fromImage(one));
    for (int y = 0; y < one.height(); ++y) {
      auto* line = reinterpret_cast<QRgb*>(one.scanLine(y));
      for (int x = 0; x < one.width(); ++x) {
        // Squeezes the brightness into a middle range, black to 96 and white to 223; with the
        // alpha halved as well, an opaque pixel ends at 127.
        const int grey = qGray(line[x]) / 2 + 96;
        line[x] = qRgba(grey, grey, grey, qAlpha(line[x]) / 2);
      }
    }
    images.Disabled.push_back(QPixmap::fromImage(one));
  }
  return images;
}

// One object shared by every window that has no standard settings of its own: a change to it would
// show in all of them.
TStandardSlideShowPlayerProperties* DefaultStandardPlayerSettings() {
  static TOwnedObject<TStandardSlideShowPlayerProperties> defaults(NewObject<TStandardSlideShowPlayerProperties>());
  return defaults.get();
}

}  // namespace

// --- the screen-saver inhibition ---

struct TScreenSaverInhibitor::TState {
  // Wanted says that the hold is still asked for, Held that the desktop has answered and Cookie
  // must be given back. Wanted without Held means that the answer is still on its way.
  bool Wanted = false;
  bool Held = false;
  std::uint32_t Cookie = 0;
};

namespace {

QDBusMessage ScreenSaverCall(const char* method) {
  return QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.ScreenSaver"),
                                        QStringLiteral("/org/freedesktop/ScreenSaver"),
                                        QStringLiteral("org.freedesktop.ScreenSaver"), QString::fromLatin1(method));
}

void SendUnInhibit(std::uint32_t cookie) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  // The session bus may have gone since the cookie was received; then there is nobody to give it
  // back to.
  if (!bus.isConnected()) return;
  QDBusMessage call = ScreenSaverCall("UnInhibit");
  call << cookie;
  bus.call(call, QDBus::NoBlock);
}

}  // namespace

// Each request gets a state of its own, shared with the handler of its answer, which can therefore
// arrive after this object is gone. If the window is shown, hidden and shown again before the
// first answer, that answer finds its own Wanted false and returns its cookie, while the second
// one is kept. Without a session bus no state is made, so a later call tries again.
void TScreenSaverInhibitor::Inhibit() {
  if (FState && FState->Wanted) return;
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return;
  // The answer comes later: the window does not wait for the desktop.
  FState = std::make_shared<TState>();
  FState->Wanted = true;
  QDBusMessage call = ScreenSaverCall("Inhibit");
  call << QCoreApplication::applicationName() << QString::fromStdString(LoadResString(SInhibitReason));
  // The watcher has no parent, so that it outlives the window if need be; its handler deletes it.
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), nullptr);
  std::shared_ptr<TState> state = FState;
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [state](QDBusPendingCallWatcher* finished) {
    QDBusPendingReply<std::uint32_t> reply = *finished;
    finished->deleteLater();
    // After a refusal Held stays false, so UnInhibit has no cookie to send back.
    if (reply.isError()) return;
    if (state->Wanted) {
      state->Held = true;
      state->Cookie = reply.value();
    } else {
      // Closed before the answer came.
      SendUnInhibit(reply.value());
    }
  });
}

void TScreenSaverInhibitor::UnInhibit() {
  if (!FState) return;
  // An answer still under way sees this through the shared state and gives its cookie back by
  // itself. A cookie already held is returned below.
  FState->Wanted = false;
  if (FState->Held) {
    FState->Held = false;
    SendUnInhibit(FState->Cookie);
  }
  FState.reset();
}

bool TScreenSaverInhibitor::Inhibiting() const { return FState && FState->Wanted; }

// --- the window ---

TSimpleSlideShowPlayerWindowForm::TSimpleSlideShowPlayerWindowForm() {
  setObjectName(QStringLiteral("SimpleSlideShowPlayerWindowForm"));
  resize(463, 302);
  const double scale = DesignScaleFactor(this);
  NavigationBar = new QWidget(this);
  NavigationBar->setObjectName(QStringLiteral("NavigationBar"));
  NavigationBar->setAutoFillBackground(true);
  NavigationBar->setPalette(PlayerBarPalette());
  NavigationBar->setFixedHeight(ScaleDesignLength(DesignNavigationBarHeight, scale));
  // Hidden explicitly, or the bar would appear together with the window whatever the navigation
  // mode.
  NavigationBar->hide();
  auto* layout = new QHBoxLayout(NavigationBar);
  layout->setContentsMargins(1, 1, 1, 1);
  layout->setSpacing(0);
  ToolBar = new QToolBar(NavigationBar);
  ToolBar->setObjectName(QStringLiteral("ToolBar"));
  ToolBar->setIconSize(QSize(PlayerButtonImageSize, PlayerButtonImageSize));
  ToolBar->setFocusPolicy(Qt::NoFocus);
  layout->addWidget(ToolBar);
  layout->addStretch(1);
  LogoImage = new QLabel(NavigationBar);
  LogoImage->setObjectName(QStringLiteral("LogoImage"));
  LogoImage->setCursor(Qt::PointingHandCursor);
  LogoImage->setAlignment(Qt::AlignCenter);
  LogoImage->installEventFilter(this);
  layout->addWidget(LogoImage);

  // The numbers are places in the picture strip, not the order on the bar: music takes 6, sound
  // takes 5, and no button uses 4.
  PrevBtn = AddButton("PrevBtn", LoadResString(SPrevBtnHint), 0, [this] { PrevBtnClick(); });
  PauseBtn = AddButton("PauseBtn", LoadResString(SPauseBtnHint), 1, [this] { PauseBtnClick(); });
  PlayBtn = AddButton("PlayBtn", LoadResString(SPlayBtnHint), 2, [this] { PlayBtnClick(); });
  NextBtn = AddButton("NextBtn", LoadResString(SNextBtnHint), 3, [this] { NextBtnClick(); });
  Separator1 = ToolBar->addSeparator();
  Separator1->setObjectName(QStringLiteral("Separator1"));
  MusicBtn = AddButton("MusicBtn", LoadResString(SMusicBtnHint), 6, [this] { MusicBtnClick(); });
  MusicBtn->setCheckable(true);
  SoundBtn = AddButton("SoundBtn", LoadResString(SSoundBtnHint), 5, [this] { SoundBtnClick(); });
  SoundBtn->setCheckable(true);
  Separator2 = ToolBar->addSeparator();
  Separator2->setObjectName(QStringLiteral("Separator2"));
  QuitBtn = AddButton("QuitBtn", LoadResString(SQuitBtnHint), 7, [this] { QuitBtnClick(); });
  InfoBtn = AddButton("InfoBtn", LoadResString(SInfoBtnHint), 8, [this] { InfoBtnClick(); });

  MouseVisibleTimer.setInterval(200);
  QObject::connect(&MouseVisibleTimer, &QTimer::timeout, this, [this] { MouseVisibleTimerTimer(); });
  MouseVisibleTimer.start();
  FInhibitor = std::make_unique<TScreenSaverInhibitor>();
}

TSimpleSlideShowPlayerWindowForm::~TSimpleSlideShowPlayerWindowForm() {
  MouseVisibleTimer.stop();
  FInhibitor.reset();
  // Undoes the blank cursor if the window goes while the pointer is hidden.
  if (!CursorShown) ShowMousePointer();
  // The handler set in Init captures this window; a player that lives longer would otherwise call
  // into a destroyed object.
  if (Player) Player->OnStateChange = nullptr;
}

QAction* TSimpleSlideShowPlayerWindowForm::AddButton(const char* name, const std::string& hint, int image,
                                                     std::function<void()> click) {
  QIcon icon;
  const TPlayerButtonImages& images = PlayerButtonImages();
  // When the strip could not be loaded the list is empty, and the button is made with its text but
  // no picture.
  if (image >= 0 && image < int(images.Normal.size()) && !images.Normal[image].isNull()) {
    icon.addPixmap(images.Normal[image], QIcon::Normal);
    icon.addPixmap(images.Disabled[image], QIcon::Disabled);
  }
  QAction* action = ToolBar->addAction(icon, QString::fromStdString(hint));
  action->setObjectName(QString::fromLatin1(name));
  action->setToolTip(QString::fromStdString(hint));
  QObject::connect(action, &QAction::triggered, this, [click = std::move(click)] { click(); });
  return action;
}

// Never nil: settings that are absent or of another class give way to the shared defaults, so
// callers use the result without a check.
TStandardSlideShowPlayerProperties* TSimpleSlideShowPlayerWindowForm::StandardSettings() const {
  if (Settings && Settings->InheritsFrom(ClassOf<TStandardSlideShowPlayerProperties>()))
    return static_cast<TStandardSlideShowPlayerProperties*>(Settings);
  return DefaultStandardPlayerSettings();
}

void TSimpleSlideShowPlayerWindowForm::Init(TSlideShowPlayer* player, TSlideShow* show, int height, int width,
                                            TSlideShowPlayerProperties* settings) {
  // Must come first: it stores Settings, Show and Player, which StandardSettings and the lines
  // below read. It may also call LayoutPaintBox, which is this class's version.
  TPlayerWindowForm::Init(player, show, height, width, settings);
  TStandardSlideShowPlayerProperties* standard = StandardSettings();
  // Mode 1 begins with the bar shown, mode 3 only when the settings ask for it. In mode 2 the bar
  // waits for the pointer to move.
  if (standard->NavigationMode == 1 || (standard->NavigationMode == 3 && standard->ShowBarInMode3))
    ShowNavigationBar(true);
  if (Player) Player->StartPaused = standard->StartPaused;
  SetButtonVisibility(standard->Buttons);
  // Comes after the button visibility, from which it works out which separators still divide
  // something.
  TidySeparators();
  UpdateButtons();
  // UpdateButtons looks at Paused alone. A show that is to start paused has to offer Play from the
  // beginning, so both buttons are set again here with StartPaused counted in.
  const bool paused = Player && (Player->Paused || Player->StartPaused);
  PauseBtn->setEnabled(!paused);
  PlayBtn->setEnabled(paused);
  if (Player) Player->OnStateChange = [this](TObject*) { PlayerStateChanged(); };
}

// Takes a bit set from the settings; previous and next share one bit, as do pause and play. The
// quit button has no bit here and keeps its visibility.
void TSimpleSlideShowPlayerWindowForm::SetButtonVisibility(std::uint8_t bits) {
  PrevBtn->setVisible(bits & TStandardSlideShowPlayerProperties::PrevNextButtons);
  NextBtn->setVisible(bits & TStandardSlideShowPlayerProperties::PrevNextButtons);
  PauseBtn->setVisible(bits & TStandardSlideShowPlayerProperties::PausePlayButtons);
  PlayBtn->setVisible(bits & TStandardSlideShowPlayerProperties::PausePlayButtons);
  MusicBtn->setVisible(bits & TStandardSlideShowPlayerProperties::MusicButton);
  SoundBtn->setVisible(bits & TStandardSlideShowPlayerProperties::SoundButton);
  // Without an info dialog the button would do nothing.
  const IPtr<IInfoDialog> dialog = InfoDialogSource ? InfoDialogSource() : GetInfoDialog();
  InfoBtn->setVisible((bits & TStandardSlideShowPlayerProperties::InfoButton) && dialog);
}

std::vector<QAction*> TSimpleSlideShowPlayerWindowForm::BarItems() const {
  const QList<QAction*> actions = ToolBar->actions();
  return std::vector<QAction*>(actions.begin(), actions.end());
}

void TSimpleSlideShowPlayerWindowForm::TidySeparators() {
  // Left to right: a separator sees the ones before it as already tidied.
  const std::vector<QAction*> items = BarItems();
  for (std::size_t i = 0; i < items.size(); ++i) {
    // With music and sound hidden, Separator1 finds Separator2 as its next visible item and is
    // hidden. Separator2 then finds the next or play button before it and the quit button after
    // it, and stays. With the first four buttons hidden, Separator1 has nothing before it and
    // goes.
    if (!items[i]->isSeparator() || !items[i]->isVisible()) continue;
    QAction* before = nullptr;
    for (std::size_t j = i; j-- > 0;)
      if (items[j]->isVisible()) {
        before = items[j];
        break;
      }
    QAction* after = nullptr;
    for (std::size_t j = i + 1; j < items.size(); ++j)
      if (items[j]->isVisible()) {
        after = items[j];
        break;
      }
    // A separator at either end of the bar separates nothing.
    if (before == nullptr || after == nullptr || before->isSeparator() || after->isSeparator())
      items[i]->setVisible(false);
  }
}

void TSimpleSlideShowPlayerWindowForm::LayoutPaintBox() {
  TStandardSlideShowPlayerProperties* standard = StandardSettings();
  TRect area = Rect(0, 0, width(), height());
  const std::uint8_t mode = standard->NavigationMode;
  // Modes 1 to 3 can show a bar, so its height is kept free even while it is hidden, and the
  // picture need not move when it appears. With a window 600 high and a bar of 28 the area ends at
  // 572. A bar laid over the picture takes nothing away.
  if (mode >= 1 && mode <= 3 && !standard->BarOverPicture) area.Bottom = height() - NavigationBar->height();
  TSlideShowProperties* properties = Show ? Show->SlideShowProperties() : nullptr;
  if (properties && properties->AspectX != 0 && properties->AspectY > 0) {
    TRect fitted;
    FitRectInto(Rect(0, 0, properties->AspectX, properties->AspectY), area, true, fitted);
    PaintBox->setGeometry(fitted.Left, fitted.Top, fitted.Right - fitted.Left, fitted.Bottom - fitted.Top);
  } else {
    // No aspect: the whole (shortened) area, as the standard window does.
    PaintBox->setGeometry(area.Left, area.Top, area.Right - area.Left, std::max(area.Bottom - area.Top, 0));
  }
  // The bar and the paint box are siblings and may overlap; the bar has to stay on top.
  NavigationBar->raise();
}

// --- input ---

QPoint TSimpleSlideShowPlayerWindowForm::PointerClientPos() const {
  QPoint global;
  // PointerSource, when set, replaces the real cursor and may report that it has no position; the
  // answer is then (0, 0) of the window.
  const bool read = PointerSource ? PointerSource(global) : (global = QCursor::pos(), true);
  return read ? mapFromGlobal(global) : QPoint(0, 0);
}

bool TSimpleSlideShowPlayerWindowForm::PointerOverBar(const QPoint& at) const {
  return !NavigationBar->isHidden() && NavigationBar->geometry().contains(at);
}

// Measures from where the pointer was when it or the bar was last hidden, not from the previous
// event, so slow moves add up. With a slack of 5, a shift of 5 is ignored and one of 6 counts.
bool TSimpleSlideShowPlayerWindowForm::MovedFromLast(const QPoint& at) const {
  return std::abs(at.x() - LastMouseX) > PointerSlackPx || std::abs(at.y() - LastMouseY) > PointerSlackPx;
}

void TSimpleSlideShowPlayerWindowForm::HandleInput(const TPlayerMessage& message) {
  // Read from the pointer and not from the message: a message from the paint box carries the box's
  // own coordinates, while the bar and the resting place are in window coordinates.
  const QPoint at = PointerClientPos();
  TStandardSlideShowPlayerProperties* standard = StandardSettings();
  switch (message.Msg) {
    case WM_LBUTTONDOWN_INPUT:
      // In mode 3 the left button is taken up by the bar, so neither mouse button changes slides
      // there, whatever ClickNavigation says.
      if (standard->NavigationMode == 3) {
        if (IsNavigationBarVisible())
          HideNavigationBar();
        else
          ShowNavigationBar(false);
      } else if (standard->ClickNavigation) {
        NextBtnClick();
      }
      break;
    case WM_RBUTTONDOWN_INPUT:
      if (standard->NavigationMode != 3 && standard->ClickNavigation) PrevBtnClick();
      break;
    case WM_MBUTTONDOWN_INPUT: TogglePause(); break;
    case WM_KEYDOWN_MESSAGE: HandleKey(message.WParam); break;
    case WM_MOUSEMOVE_INPUT: MouseMoved(at); break;
    default: break;
  }
}

// The cases are Windows key codes: 32 is space, 37 and 39 are the left and right arrows, and
// letters are given by their capitals. The key's modifiers are not looked at.
bool TSimpleSlideShowPlayerWindowForm::HandleKey(std::intptr_t key) {
  switch (key) {
    case 32: TogglePause(); return true;
    case 37: PrevBtnClick(); return true;
    case 39: NextBtnClick(); return true;
    case 'I': InfoBtnClick(); return true;
    case 'M': ToggleMusic(); return true;
    case 'S': ToggleSound(); return true;
    default: return false;
  }
}

void TSimpleSlideShowPlayerWindowForm::MouseMoved(const QPoint& at) {
  // Any move event restarts the rest period, even one too small to bring the pointer back.
  LastActivity = TickCountMs();
  if (MovedFromLast(at)) {
    if (!CursorShown) ShowMousePointer();
    if (StandardSettings()->NavigationMode == 2 && !IsNavigationBarVisible()) ShowNavigationBar(false);
  }
}

// Notices moves that reach the window through no event, by comparing positions at each tick.
// Unlike MouseMoved it leaves LastActivity alone, so such a move does not restart the rest period.
void TSimpleSlideShowPlayerWindowForm::TimerPointerMoved(const QPoint& at) {
  if (!MovedFromLast(at)) return;
  if (!CursorShown) ShowMousePointer();
  if (StandardSettings()->NavigationMode == 2 && !IsNavigationBarVisible()) ShowNavigationBar(false);
}

void TSimpleSlideShowPlayerWindowForm::MouseVisibleTimerTimer() {
  const QPoint at = PointerClientPos();
  TimerPointerMoved(at);
  // With the last activity at 10000, a tick at 12000 still waits and the one at 12200 goes on to
  // hide.
  if (TickCountMs() - LastActivity <= PointerRestMs) return;
  if (CursorShown) HideMousePointer(false);
  if (StandardSettings()->NavigationMode == 2 && IsNavigationBarVisible() && !PointerOverBar(at)) {
    // HideMousePointer records the place only when it really hides the pointer, which it does not
    // do in a windowed show. Without this record the next tick would find the pointer far from the
    // old place and open the bar again.
    LastMouseX = at.x();
    LastMouseY = at.y();
    HideNavigationBar();
  }
}

// Hides the pointer only in full screen, inside the window and while the window has the focus, so
// that it does not vanish for other programs. A pointer over the bar stays visible unless force is
// set.
void TSimpleSlideShowPlayerWindowForm::HideMousePointer(bool force) {
  if (!CursorShown || !FullScreenMode) return;
  const QPoint at = PointerClientPos();
  if (!rect().contains(at)) return;
  const bool focused = FocusSource ? FocusSource() : isActiveWindow();
  if (!focused) return;
  if (!force && PointerOverBar(at)) return;
  setCursor(Qt::BlankCursor);
  CursorShown = false;
  // Later moves are measured from here; only one beyond the slack brings the pointer back.
  LastMouseX = at.x();
  LastMouseY = at.y();
}

void TSimpleSlideShowPlayerWindowForm::ShowMousePointer() {
  unsetCursor();
  CursorShown = true;
}

// --- the bar ---

void TSimpleSlideShowPlayerWindowForm::UpdateButtons() {
  bool musicOn = false;
  bool soundOn = false;
  if (TSoundSystem* system = Player ? Player->GetSoundSystem() : nullptr) {
    // The lock is held only while the two flags are read and ends with this block, before the
    // buttons are touched.
    IPtr<ISoundListLock> lock = system->LockSoundLists();
    musicOn = !lock->GetMusicList()->Muted;
    soundOn = !lock->GetSoundList()->Muted;
  }
  // setChecked does not emit triggered, so setting the state here does not toggle the lists again.
  // Without a sound system both buttons are unchecked.
  MusicBtn->setChecked(musicOn);
  SoundBtn->setChecked(soundOn);
  const bool paused = Player && Player->Paused;
  PauseBtn->setEnabled(!paused);
  PlayBtn->setEnabled(paused);
}

QRect TSimpleSlideShowPlayerWindowForm::NavigationBarArea() const {
  return QRect(0, height() - NavigationBar->height(), width(), NavigationBar->height());
}

void TSimpleSlideShowPlayerWindowForm::PlaceNavigationBar() { NavigationBar->setGeometry(NavigationBarArea()); }

void TSimpleSlideShowPlayerWindowForm::ShowNavigationBar(bool force) {
  // With force a bar that is already shown is placed and raised once more; otherwise nothing is
  // done for it.
  if (!NavigationBar->isHidden() && !force) return;
  PlaceNavigationBar();
  NavigationBar->show();
  NavigationBar->raise();
  ToolBar->update();
}

void TSimpleSlideShowPlayerWindowForm::HideNavigationBar() { NavigationBar->hide(); }

// Asks for the bar's own hidden flag: isVisible would be false as long as the window is not shown,
// and Init already shows the bar before that.
bool TSimpleSlideShowPlayerWindowForm::IsNavigationBarVisible() { return !NavigationBar->isHidden(); }

// Goes through the button methods, so space and the middle mouse button obey the pause and play
// bit too.
void TSimpleSlideShowPlayerWindowForm::TogglePause() {
  if (Player && Player->Paused)
    PlayBtnClick();
  else
    PauseBtnClick();
}

namespace {

void ToggleMutedList(TSlideShowPlayer* player, bool music) {
  TSoundSystem* system = player ? player->GetSoundSystem() : nullptr;
  if (system == nullptr) return;
  // One lock covers reading and flipping the flag, so no other holder of the lock can change it in
  // between. It is released on return, before UpdateButtons takes it again.
  IPtr<ISoundListLock> lock = system->LockSoundLists();
  TSoundList* list = music ? lock->GetMusicList() : lock->GetSoundList();
  list->SetMuted(!list->Muted);
}

}  // namespace

void TSimpleSlideShowPlayerWindowForm::ToggleMusic() {
  if (!(StandardSettings()->Buttons & TStandardSlideShowPlayerProperties::MusicButton)) return;
  ToggleMutedList(Player, true);
  UpdateButtons();
}

void TSimpleSlideShowPlayerWindowForm::ToggleSound() {
  if (!(StandardSettings()->Buttons & TStandardSlideShowPlayerProperties::SoundButton)) return;
  ToggleMutedList(Player, false);
  UpdateButtons();
}

void TSimpleSlideShowPlayerWindowForm::PlayerStateChanged() { UpdateButtons(); }

void TSimpleSlideShowPlayerWindowForm::PauseBtnClick() {
  if (!Player || !(StandardSettings()->Buttons & TStandardSlideShowPlayerProperties::PausePlayButtons)) return;
  Player->PauseIfPlaying();
  UpdateButtons();
}

void TSimpleSlideShowPlayerWindowForm::PlayBtnClick() {
  if (!Player || !(StandardSettings()->Buttons & TStandardSlideShowPlayerProperties::PausePlayButtons)) return;
  Player->ResumeIfPaused();
  UpdateButtons();
}

void TSimpleSlideShowPlayerWindowForm::PrevBtnClick() {
  if (!Player || !(StandardSettings()->Buttons & TStandardSlideShowPlayerProperties::PrevNextButtons)) return;
  Player->PreviousSlide();
}

void TSimpleSlideShowPlayerWindowForm::NextBtnClick() {
  if (!Player || !(StandardSettings()->Buttons & TStandardSlideShowPlayerProperties::PrevNextButtons)) return;
  Player->NextSlide(false);
}

void TSimpleSlideShowPlayerWindowForm::QuitBtnClick() {
  if (Player) Player->ShowEnded(true);
}

void TSimpleSlideShowPlayerWindowForm::InfoBtnClick() {
  if (!Player || !(StandardSettings()->Buttons & TStandardSlideShowPlayerProperties::InfoButton)) return;
  const IPtr<IInfoDialog> dialog = InfoDialogSource ? InfoDialogSource() : GetInfoDialog();
  if (!dialog) return;
  // A show the user had already paused stays paused after the dialog; only one that was running is
  // halted here and resumed below.
  const bool wasPaused = Player->Paused;
  if (!wasPaused) Player->Pause(false);
  try {
    dialog->SetSlideShow(Show);
    dialog->Execute();
  } catch (const std::exception&) {
    // The show goes on as it was.
  }
  if (!wasPaused) Player->Resume(false);
  // Keys and clicks made while the dialog was closing must not reach the show as commands.
  FlushInputMessages();
}

// Lets the event loop deliver all that is pending while FDroppingInput makes event and eventFilter
// swallow keys and mouse; paints and other events are handled as usual. The flag is cleared on an
// exception as well, or the window would ignore input from then on.
void TSimpleSlideShowPlayerWindowForm::FlushInputMessages() {
  // What the window system has queued by now was typed before this call.
  FDroppingInput = true;
  try {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
  } catch (...) {
    FDroppingInput = false;
    throw;
  }
  FDroppingInput = false;
}

// Answers False and leaves the present logo in place when the resource cannot be read as an image.
bool TSimpleSlideShowPlayerWindowForm::LoadLogo(const char* resourceName) {
  const QImage logo(QString::fromStdString(ModuleResourcePath(HInstance(), RT_RCDATA, resourceName)));
  if (logo.isNull()) return false;
  QImage drawn(logo.size(), QImage::Format_RGB32);
  // The target has no alpha channel, so the bar's colour is laid down first and shows through the
  // transparent parts of the logo.
  drawn.fill(NavigationBar->palette().color(QPalette::Window));
  QPainter painter(&drawn);
  painter.drawImage(0, 0, logo);
  // Painting has to end before the image is turned into a pixmap.
  painter.end();
  LogoImage->setPixmap(QPixmap::fromImage(drawn));
  return true;
}

// --- events ---

bool TSimpleSlideShowPlayerWindowForm::event(QEvent* event) {
  if (FDroppingInput && IsPlayerInputEvent(event->type())) return true;
  TPlayerMessage message;
  // The window reacts first; the base class then translates the same event again for the hook,
  // whose answer therefore cannot hold back this reaction.
  if (MessageOf(event, message)) HandleInput(message);
  return TPlayerWindowForm::event(event);
}

bool TSimpleSlideShowPlayerWindowForm::eventFilter(QObject* watched, QEvent* event) {
  if (FDroppingInput && IsPlayerInputEvent(event->type()) &&
      (watched == PaintBox || watched == NavigationBar || watched == LogoImage))
    return true;
  // Mouse events over the picture go to the paint box and not to the window, so they are handled
  // here. The base filter then passes them to the hook and consumes them, which keeps event from
  // handling them a second time.
  if (watched == PaintBox && (event->type() == QEvent::MouseMove || event->type() == QEvent::MouseButtonPress)) {
    TPlayerMessage message;
    if (MessageOf(event, message)) HandleInput(message);
  }
  if (watched == LogoImage && event->type() == QEvent::MouseButtonPress &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    LogoImageClick();
    return true;
  }
  return TPlayerWindowForm::eventFilter(watched, event);
}

void TSimpleSlideShowPlayerWindowForm::resizeEvent(QResizeEvent* event) {
  TPlayerWindowForm::resizeEvent(event);
  // Only the bar follows the new size here; the paint box is not laid out again.
  PlaceNavigationBar();
}

void TSimpleSlideShowPlayerWindowForm::showEvent(QShowEvent* event) {
  TPlayerWindowForm::showEvent(event);
  // The hold follows the window's visibility: RunModal hides the window when its loop ends, and
  // hideEvent then releases it. A repeated show event asks for nothing new while a hold is wanted.
  FInhibitor->Inhibit();
}

void TSimpleSlideShowPlayerWindowForm::hideEvent(QHideEvent* event) {
  FInhibitor->UnInhibit();
  TPlayerWindowForm::hideEvent(event);
}
