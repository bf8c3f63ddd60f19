#include "playback/player/LogoFormUnit.h"

#include "framework/ApplicationInfoInt.h"
#include "framework/DirManagerAccess.h"
#include "framework/GlobalPaths.h"
#include "framework/Localizer.h"
#include "framework/ui/ControlTools.h"
#include "framework/ui/DesignScaling.h"
#include "framework/ui/FormPosition.h"
#include "framework/vcl/Picture.h"
#include "pictures/BitmapTools.h"
#include "platform/Clock.h"
#include "platform/Exception.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QFrame>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <exception>
#include <thread>

namespace {

constexpr TResourceString SLogoNotLoaded{"LogoFormUnit.SLogoNotLoaded", "Logo konnte nicht geladen werden"};

// Design-time metrics in pixels at 96 dots per inch.
constexpr int DesignClientWidth = 287;
constexpr int DesignClientHeight = 224;
constexpr int DesignAdditionalPanelHeight = 41;
// How long a shown window may take to be mapped and exposed before it is
// painted anyway.
constexpr auto LogoExposureLimit = std::chrono::milliseconds(1000);
// How long after its show a logo not yet painted may keep its time from
// ending: a window system that never exposes it must not hold the show.
constexpr std::int64_t LogoFirstPaintLimitMs = 10000;

// Input that acts: keys, shortcuts, clicks and the wheel (a mere move of the
// pointer changes nothing).
bool IsLogoWaitInputEvent(QEvent::Type type) {
  switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd: return true;
    default: return false;
  }
}

// While the caller waits for the logo, the event loop runs on, but the
// input of every other window is dropped: keys typed now must not act on the
// show that follows, nor on the window behind the logo, once the wait is
// over. The logo takes its own clicks (a click ends the wait); its keys are
// dropped too. The wait ends when the logo hides or goes.
class TLogoWaitFilter : public QObject {
public:
  TLogoWaitFilter(TLogoForm* form, QEventLoop* loop) : FForm(form), FLoop(loop) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (type == QEvent::Hide && watched == FForm.data()) FLoop->quit();
    if (!IsLogoWaitInputEvent(type)) return false;
    const bool mouse = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
                       type == QEvent::MouseButtonDblClick;
    return !(mouse && IsLogo(watched));
  }

private:
  bool IsLogo(QObject* watched) const {
    if (FForm.isNull()) return false;
    if (watched == FForm->windowHandle()) return true;
    auto* widget = qobject_cast<QWidget*>(watched);
    return widget != nullptr && (widget == FForm.data() || FForm->isAncestorOf(widget));
  }

  QPointer<TLogoForm> FForm;
  QEventLoop* FLoop;
};

// Paints a shown window now, whatever the caller does next in the main
// thread: pending events (no user input) run until the window system has
// mapped the window, then it paints, and the paint is handed to the window
// system (which a busy main thread would otherwise keep back).
void PaintShownLogoNow(QWidget* form) {
  const auto limit = std::chrono::steady_clock::now() + LogoExposureLimit;
  QPointer<QWidget> guard(form);
  while (guard && guard->isVisible()) {
    QWindow* window = guard->windowHandle();
    if (window == nullptr || window->isExposed() || std::chrono::steady_clock::now() >= limit) break;
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (guard.isNull()) return;
  guard->repaint();
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace

// ---------------------------------------------------------------------------
// TLogoPaintBox

TLogoPaintBox::TLogoPaintBox(TLogoForm* form, QWidget* parent) : QWidget(parent), FForm(form) {
  setObjectName("PaintBox");
}

void TLogoPaintBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  FForm->PaintBoxPaint(painter);
}

void TLogoPaintBox::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) FPressed = true;
  QWidget::mousePressEvent(event);
}

// A click is a press and a release of the left button inside the box.
void TLogoPaintBox::mouseReleaseEvent(QMouseEvent* event) {
  const bool click = FPressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
  FPressed = false;
  QWidget::mouseReleaseEvent(event);
  if (click) FForm->PaintBoxClick();
}

// ---------------------------------------------------------------------------
// TLogoForm

TLogoForm::TLogoForm() : QDialog(nullptr, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  setObjectName("LogoForm");
  const double scale = DesignScaleFactor(this);
  MainPanel = NewPanel(this, "MainPanel");
  LogoPanel = NewPanel(MainPanel, "LogoPanel");
  PaintBox = new TLogoPaintBox(this, LogoPanel);
  AdditionalPanel = NewPanel(MainPanel, "AdditionalPanel");
  AdditionalPanel->resize(AdditionalPanel->width(), ScaleDesignLength(DesignAdditionalPanelHeight, scale));
  AdditionalPanel->setVisible(false);
  Timer = new QTimer(this);
  Timer->setObjectName("Timer");
  Timer->setInterval(TimerInterval);
  QObject::connect(Timer, &QTimer::timeout, this, [this] { TimerTimer(); });
  resize(ScaleDesignLength(DesignClientWidth, scale), ScaleDesignLength(DesignClientHeight, scale));
  AlignControls();
}

TLogoForm::~TLogoForm() {
  Timer->stop();
  FLogoImage.reset();
  FLogo = nullptr;
  // LoadedPicture owns the loaded graphic; a graphic handed in is owned here.
  FLoadedPicture.reset();
  FOwnedGraphic.reset();
}

TLogoFormClass TLogoForm::FormClass() {
  return []() -> TLogoForm* { return new TLogoForm(); };
}

TLogoForm* TLogoForm::ShowLogo(bool modal, std::int32_t duration, std::unique_ptr<TGraphic> bitmap, bool freeOnClose) {
  return ShowForm(FormClass()(), modal, duration, std::move(bitmap), freeOnClose);
}

TLogoForm* TLogoForm::ShowForm(TLogoForm* form, bool modal, std::int32_t duration, std::unique_ptr<TGraphic> bitmap,
                               bool freeOnClose) {
  form->Duration = duration;
  form->FreeOnClose = freeOnClose;
  form->setAttribute(Qt::WA_DeleteOnClose, freeOnClose);
  TGraphic* logo = nullptr;
  if (bitmap) {
    form->FOwnedGraphic = std::move(bitmap);
    logo = form->FOwnedGraphic.get();
  } else {
    logo = form->LoadProgramLogo();
  }
  form->PrepareSize();
  if (logo != nullptr && !logo->Empty()) {
    int height = logo->Height();
    if (form->AdditionalPanel->isVisibleTo(form)) height += form->AdditionalPanel->height();
    form->resize(logo->Width(), height);
  }
  form->SetLogo(logo);
  if (duration != 0) form->Timer->start();
  CentreOnScreen(form);
  if (modal) {
    QPointer<TLogoForm> guard(form);
    form->exec();
    return guard.data();
  }
  form->show();
  PaintShownLogoNow(form);
  return form;
}

TGraphic* TLogoForm::LoadProgramLogo() {
  FLoadedPicture = std::make_unique<TPicture>();
  try {
    IPtr<IApplicationInfo> info = GetApplicationInfoFromFactory();
    if (!info) throw Exception("no application information");
    const std::string fileName = GetDirManager()->GetDir("HomeDir", nullptr) + info->GetProductPictureFile();
    FLoadedPicture->LoadFromFile(fileName);
    if (FLoadedPicture->GetGraphic() == nullptr) throw Exception("empty logo");
    return FLoadedPicture->GetGraphic();
  } catch (const std::exception&) {
    FLoadedPicture.reset();
    return nullptr;
  }
}

void TLogoForm::SetLogo(TGraphic* logo) {
  FLogo = logo;
  FLogoImage.reset();
  if (logo == nullptr || logo->Empty()) return;
  try {
    FLogoImage = GraphicToBitmap32(logo);
  } catch (const std::exception&) {
    // A graphic that cannot be drawn paints as a missing logo.
    FLogoImage.reset();
  }
}

void TLogoForm::PrepareSize() {}

void TLogoForm::StartTime() {
  if (!FirstActivation) return;
  FirstActivation = false;
  StartTick = TickCountMs();
  FShownTick = StartTick;
}

std::int64_t TLogoForm::DueTick() const {
  // Not yet on the screen: its time has not begun, unless the window system
  // keeps it from the screen for good.
  if (!FPainted && isVisible()) return std::max(StartTick + Duration, FShownTick + LogoFirstPaintLimitMs);
  return StartTick + Duration;
}

void TLogoForm::FormActivate() { StartTime(); }

void TLogoForm::TimerTimer() {
  // Duration 0 has no time limit: only a click or CloseLogo ends it.
  if (!Started() || Duration == 0) return;
  if (TickCountMs() > DueTick()) CloseLogo();
}

void TLogoForm::PaintBoxClick() { CloseLogo(); }

void TLogoForm::PaintBoxPaint(QPainter& canvas) {
  // The display time runs from the logo's first paint: on a busy machine the
  // window system may expose the window after its whole time has passed.
  if (!FPainted) {
    FPainted = true;
    FirstActivation = false;
    StartTick = TickCountMs();
  }
  if (FLogoImage) {
    FLogoImage->DrawToPainter(canvas, 0, 0, true);
    return;
  }
  canvas.fillRect(PaintBox->rect(), Qt::white);
  canvas.setPen(Qt::black);
  const QString text = QString::fromStdString(LoadResString(SLogoNotLoaded));
  const QFontMetrics metrics(canvas.font());
  canvas.drawText(QPoint(2, 2 + metrics.ascent()), text);
}

void TLogoForm::CloseLogo() {
  Timer->stop();
  if (!isVisible()) show();
  close();
}

void TLogoForm::WaitUntilElapsed() {
  if (!Started() || Duration <= 0) return;
  // The start moves to the first paint, which may come during the wait: a
  // logo the main thread had no time to paint yet is painted here first.
  if (TickCountMs() >= DueTick() || !isVisible()) return;
  QPointer<TLogoForm> guard(this);
  QEventLoop loop;
  TLogoWaitFilter filter(this, &loop);
  QCoreApplication::instance()->installEventFilter(&filter);
  QObject::connect(this, &QObject::destroyed, &loop, &QEventLoop::quit);
  QTimer look;
  look.setInterval(WaitInterval);
  QObject::connect(&look, &QTimer::timeout, &loop, [&] {
    if (guard.isNull() || !guard->isVisible() || TickCountMs() >= DueTick()) loop.quit();
  });
  look.start();
  loop.exec();
  QCoreApplication::instance()->removeEventFilter(&filter);
}

bool TLogoForm::event(QEvent* event) {
  if (event->type() == QEvent::WindowActivate) FormActivate();
  return QDialog::event(event);
}

void TLogoForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  StartTime();
}

void TLogoForm::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  AlignControls();
}

void TLogoForm::AlignControls() {
  MainPanel->setGeometry(0, 0, width(), height());
  int logoHeight = height();
  if (AdditionalPanel->isVisibleTo(this)) {
    logoHeight = std::max(0, height() - AdditionalPanel->height());
    AdditionalPanel->setGeometry(0, logoHeight, width(), AdditionalPanel->height());
  }
  LogoPanel->setGeometry(0, 0, width(), logoHeight);
  PaintBox->setGeometry(0, 0, width(), logoHeight);
}

bool IsLogoWindowShowing() {
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (dynamic_cast<TLogoForm*>(widget) != nullptr && widget->isVisible()) return true;
  return false;
}
