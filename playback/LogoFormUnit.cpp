/*
 * Shows a logo in a frameless window that stays on top, until its time is up or it is clicked.
 * ShowForm takes or loads the picture, fits the window to it and shows it; the first show or
 * activation then starts the clock. The timer only compares the clock with the duration, and both
 * it and a click end in CloseLogo. WaitUntilElapsed lets a caller in the main thread sit out the
 * rest of the time while the window still paints.
 */
#include "playback/LogoFormUnit.h"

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
#include "platform/ProcessMessages.h"

#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <exception>

namespace {

constexpr TResourceString SLogoNotLoaded{"LogoFormUnit.SLogoNotLoaded", "Logo konnte nicht geladen werden"};

// Design-time metrics in pixels at 96 dots per inch.
constexpr int DesignClientWidth = 287;
constexpr int DesignClientHeight = 224;
constexpr int DesignAdditionalPanelHeight = 41;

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
  // Comes last, after the press is forgotten and the base class has had the event, because the
  // click closes the form this box belongs to.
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
  // While hidden, the panel takes no height: ShowForm and AlignControls both ask isVisibleTo,
  // which answers rightly even before the form itself is shown.
  AdditionalPanel->setVisible(false);
  Timer = new QTimer(this);
  Timer->setObjectName("Timer");
  Timer->setInterval(TimerInterval);
  QObject::connect(Timer, &QTimer::timeout, this, [this] { TimerTimer(); });
  resize(ScaleDesignLength(DesignClientWidth, scale), ScaleDesignLength(DesignClientHeight, scale));
  // Qt holds back the resize event of a hidden window until it is shown, so the first layout is
  // done directly.
  AlignControls();
}

TLogoForm::~TLogoForm() {
  Timer->stop();
  FLogoImage.reset();
  // Only borrowed: it points into one of the two owners released below.
  FLogo = nullptr;
  // LoadedPicture owns the loaded graphic; a graphic handed in is owned here.
  FLoadedPicture.reset();
  FOwnedGraphic.reset();
}

TLogoFormClass TLogoForm::FormClass() {
  return []() -> TLogoForm* { return new TLogoForm(); };
}

TLogoForm* TLogoForm::ShowLogo(bool modal, std::int32_t duration, std::unique_ptr<TGraphic> bitmap, bool freeOnClose) {
  // The first pair of parentheses gets the creating function, the second calls it.
  return ShowForm(FormClass()(), modal, duration, std::move(bitmap), freeOnClose);
}

TLogoForm* TLogoForm::ShowForm(TLogoForm* form, bool modal, std::int32_t duration, std::unique_ptr<TGraphic> bitmap,
                               bool freeOnClose) {
  form->Duration = duration;
  form->FreeOnClose = freeOnClose;
  // With freeOnClose Qt deletes the form once it closes, so the form must come from new and the
  // caller must not delete it as well.
  form->setAttribute(Qt::WA_DeleteOnClose, freeOnClose);
  TGraphic* logo = nullptr;
  if (bitmap) {
    form->FOwnedGraphic = std::move(bitmap);
    logo = form->FOwnedGraphic.get();
  } else {
    logo = form->LoadProgramLogo();
  }
  // Runs before the window is measured: a panel made visible here counts in the height, while a
  // size set here lasts only when there is no logo to fit.
  form->PrepareSize();
  if (logo != nullptr && !logo->Empty()) {
    int height = logo->Height();
    // A logo 200 high with a panel of 41 makes a window 241 high.
    if (form->AdditionalPanel->isVisibleTo(form)) height += form->AdditionalPanel->height();
    form->resize(logo->Width(), height);
  }
  form->SetLogo(logo);
  if (duration != 0) form->Timer->start();
  CentreOnScreen(form);
  if (modal) {
    // exec returns after the window has closed, and with freeOnClose the form is gone by then; the
    // guard turns null, and so does the answer.
    QPointer<TLogoForm> guard(form);
    form->exec();
    return guard.data();
  }
  form->show();
  // Paints at once, so the logo is seen even if the caller does not get back to the event loop for
  // a while.
  form->repaint();
  return form;
}

// The graphic answered belongs to FLoadedPicture, which must stay as long as FLogo points to it.
// Null makes the window paint its text instead.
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
    // Converted once here, so that painting only has to draw the finished bitmap.
    FLogoImage = GraphicToBitmap32(logo);
  } catch (const std::exception&) {
    // A graphic that cannot be drawn paints as a missing logo.
    FLogoImage.reset();
  }
}

void TLogoForm::PrepareSize() {}

// Called on showing and on every activation, but only the first call counts; coming back to the
// window does not lengthen its time.
void TLogoForm::StartTime() {
  if (!FirstActivation) return;
  FirstActivation = false;
  StartTick = TickCountMs();
}

void TLogoForm::FormActivate() { StartTime(); }

void TLogoForm::TimerTimer() {
  // Duration 0 has no time limit: only a click or CloseLogo ends it.
  if (!Started() || Duration == 0) return;
  // With a start at 10000 and a Duration of 3000, a tick at 13000 leaves the window open and one
  // at 13001 closes it. The closing can come late by about one timer interval.
  if (TickCountMs() - StartTick > Duration) CloseLogo();
}

void TLogoForm::PaintBoxClick() { CloseLogo(); }

void TLogoForm::PaintBoxPaint(QPainter& canvas) {
  if (FLogoImage) {
    FLogoImage->DrawToPainter(canvas, 0, 0, true);
    return;
  }
  canvas.fillRect(PaintBox->rect(), Qt::white);
  canvas.setPen(Qt::black);
  const QString text = QString::fromStdString(LoadResString(SLogoNotLoaded));
  const QFontMetrics metrics(canvas.font());
  // drawText takes the baseline, so the ascent is added to put the top of the text 2 pixels below
  // the edge.
  canvas.drawText(QPoint(2, 2 + metrics.ascent()), text);
}

void TLogoForm::CloseLogo() {
  Timer->stop();
  if (!isVisible()) show();
  close();
}

// Returns at once when the clock has not started or there is no time limit. Closing the form does
// not shorten the wait as long as the object exists.
void TLogoForm::WaitUntilElapsed() {
  if (!Started() || Duration <= 0) return;
  QPointer<TLogoForm> guard(this);
  const std::int64_t due = StartTick + Duration;
  TClockSleeper sleeper;
  while (TickCountMs() < due) {
    // Keeps the window painted while the caller waits in the main thread.
    ProcessPendingMessages();
    // A message just handled may have deleted the form; its members must not be touched after
    // that.
    if (guard.isNull()) return;
    const std::int64_t now = TickCountMs();
    if (now >= due) break;
    // Sleeps in short steps so that messages are handled in between, and never beyond the due
    // time.
    sleeper.SleepUntil(std::min(due, now + WaitInterval));
  }
}

bool TLogoForm::event(QEvent* event) {
  if (event->type() == QEvent::WindowActivate) FormActivate();
  return QDialog::event(event);
}

void TLogoForm::showEvent(QShowEvent* event) {
  // The base class goes first, so the time starts when the window is shown, even if it never
  // becomes active.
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
    // A window lower than the panel gives the logo height 0 instead of a negative one.
    logoHeight = std::max(0, height() - AdditionalPanel->height());
    AdditionalPanel->setGeometry(0, logoHeight, width(), AdditionalPanel->height());
  }
  LogoPanel->setGeometry(0, 0, width(), logoHeight);
  // Positions are relative to the parent, so the box fills LogoPanel from 0, 0.
  PaintBox->setGeometry(0, 0, width(), logoHeight);
}

bool IsLogoWindowShowing() {
  // The cast finds forms of derived classes too; a form that exists but is hidden does not count.
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (dynamic_cast<TLogoForm*>(widget) != nullptr && widget->isVisible()) return true;
  return false;
}
