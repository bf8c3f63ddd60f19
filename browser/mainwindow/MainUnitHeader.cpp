// The main window's header (the menu bar, the object tool bar, the
// recent-folder box and the banner on the painted header pictures), its busy
// spinner, the information picture and the update icon, and the status bar
// below.
#include "browser/mainwindow/MainUnit.h"

#include "browser/application/BrisvueMainApplication.h"
#include "browser/mainwindow/ActionManagerTools.h"
#include "browser/mainwindow/BrowserXPStyleActnCtrls.h"
#include "framework/InterfaceFactoryTools.h"
#include "framework/Localizer.h"
#include "framework/ModuleInstance.h"
#include "pictures/Bitmap32Imp.h"
#include "views/update/AdvertisementFrameUnit.h"
#include "views/widgets/ActionFix.h"
#include "views/widgets/ContainerPaintBox32.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr TResourceString SToolBarCaption{"MainUnit.SToolBarCaption", "Objektfunktionen"};

}  // namespace

// The header: a buffered box the window paints, with the bars, the folder
// box and the banner on it.
class TMainFormHeader : public TContainerPaintBox32 {
public:
  TMainFormHeader(TMainForm* form, QWidget* parent) : TContainerPaintBox32(parent), FForm(form) {
    setObjectName("PaintBox32");
    setMouseTracking(true);
  }

protected:
  void resizeEvent(QResizeEvent* event) override {
    TContainerPaintBox32::resizeEvent(event);
    FForm->PlaceHeaderControls();
    FForm->PlaceBanner();
    FForm->TakeHeaderBackgrounds();
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    FForm->HeaderMouseMove(event->position().toPoint());
    TContainerPaintBox32::mouseMoveEvent(event);
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    TContainerPaintBox32::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton) FForm->HeaderMouseUp(event->position().toPoint());
  }

private:
  TMainForm* FForm;
};

namespace {

// Enter in the folder box opens the typed folder.
class TRecentDirKeyFilter : public QObject {
public:
  TRecentDirKeyFilter(TMainForm* form) : QObject(form), FForm(form) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(event)->key();
      if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        FForm->RecentDirSelected();
        return true;
      }
    }
    return QObject::eventFilter(watched, event);
  }

private:
  TMainForm* FForm;
};

}  // namespace

void TMainForm::CreateHeader() {
  Panel1 = new QWidget(this);
  Panel1->setObjectName("Panel1");
  Panel1->setFixedHeight(TMainForm::HeaderHeight);
  auto* layout = new QVBoxLayout(Panel1);
  layout->setContentsMargins(0, 0, 0, 0);
  PaintBox32 = new TMainFormHeader(this, Panel1);
  layout->addWidget(PaintBox32);
  setMenuWidget(Panel1);
  // Loaded once; a missing picture is simply not drawn.
  HeaderPictures = LoadHeaderPictures(HInstance());
  PaintBox32->OnPaintBuffer = [this](TObject*) {
    PaintHeader(*PaintBox32->Buffer());
    PaintBox32->ClearDirtyRect();
  };

  ActionMainMenuBar = new QMenuBar(PaintBox32);
  ActionMainMenuBar->setObjectName("ActionMainMenuBar");
  ActionMainMenuBar->setNativeMenuBar(false);
  ActionMainMenuBar->setAutoFillBackground(false);
  ActionMainMenuBar->move(0, 6);

  ActionToolBar = new TActionToolBar(QString::fromStdString(LoadResString(SToolBarCaption)), PaintBox32);
  ActionToolBar->setObjectName("ActionToolBar");
  ActionToolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
  ActionToolBar->setMovable(false);
  ActionToolBar->setFloatable(false);
  ActionToolBar->setIconSize(QSize(20, 20));
  ActionToolBar->move(0, 35);

  // The banner: no rows ship with the program, so it stays hidden and
  // disabled (and the information picture keeps its place) until rows come.
  AdvertisementFrame = new TAdvertisementFrame(PaintBox32);
  AdvertisementFrame->setEnabled(false);
  AdvertisementFrame->hide();

  RecentDirComboBox = new QComboBox(PaintBox32);
  RecentDirComboBox->setObjectName("RecentDirComboBox");
  RecentDirComboBox->setEditable(true);
  RecentDirComboBox->setMaxVisibleItems(20);
  RecentDirComboBox->setInsertPolicy(QComboBox::NoInsert);
  RecentDirComboBox->setMinimumWidth(260);
  // No inline completion: it would put a recent sub-folder into the box,
  // and Enter would open that instead of the folder typed.
  RecentDirComboBox->setCompleter(nullptr);
  QObject::connect(RecentDirComboBox, &QComboBox::activated, this, [this](int) { RecentDirSelected(); });
  RecentDirComboBox->installEventFilter(new TRecentDirKeyFilter(this));
  if (RecentDirComboBox->lineEdit()) RecentDirComboBox->lineEdit()->installEventFilter(new TRecentDirKeyFilter(this));
}

void TMainForm::CreateStatusBar() {
  QStatusBar* bar = statusBar();
  bar->setObjectName("StatusBar");
  bar->setSizeGripEnabled(true);
  for (int i = 0; i < 3; ++i) {
    FStatusPanels[i] = new QLabel(bar);
    FStatusPanels[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
    FStatusPanels[i]->setMinimumWidth(StatusPanelWidths[i]);
    bar->addWidget(FStatusPanels[i], i == 0 ? 1 : 0);
  }
  // The hint of whatever the mouse is over goes to the first panel.
  QObject::connect(bar, &QStatusBar::messageChanged, this, [this](const QString& text) {
    FStatusPanels[0]->setText(text);
  });
}

void TMainForm::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  PlaceHeaderControls();
  PlaceBanner();
}

int TMainForm::ComputeMenuWidth(double dpi) { return ::ComputeMenuWidth(static_cast<std::int32_t>(std::lround(dpi))); }

QToolBar* TMainForm::GetToolBar() const { return ActionToolBar; }

TContainerPaintBox32* TMainForm::GetHeaderBox() const { return PaintBox32; }

void TMainForm::PaintHeader(TBitmap32& buffer) {
  THeaderState state;
  state.SpinAngle = SpinAngle;
  state.MenuWidth = MenuWidth;
  state.UpdateAvailable = UpdateAvailable;
  // The information picture only shows right of the banner, or of the
  // folder box while the banner is off.
  const QWidget* left = RecentDirComboBox;
  if (AdvertisementFrame && AdvertisementFrame->isEnabled()) left = AdvertisementFrame;
  if (left) state.BannerRight = left->x() + left->width();
  HeaderLayout = PaintMainHeader(buffer, HeaderPictures, state);
  LogoWidth = HeaderLayout.LogoWidth;
  const TBitmap32* info = HeaderPictures.InfoIcon ? Bitmap32Of(HeaderPictures.InfoIcon.get()) : nullptr;
  InfoWidth = info ? info->Width() : 0;
}

void TMainForm::RepaintHeader() {
  if (PaintBox32) PaintBox32->InvalidateParts(true, true);
}

void TMainForm::TakeHeaderBackgrounds() {
  if (!PaintBox32 || PaintBox32->width() <= 0 || PaintBox32->height() <= 0) return;
  // Painted here, outside the box's paint: a bar taking its background
  // repaints itself, and that must not paint the header again.
  TBitmap32Imp* buffer = PaintBox32->Buffer();
  PaintHeader(*buffer);
  PaintBox32->ClearDirtyRect();
  PaintBox32->InvalidateClient();
  TakeActionBarBackgrounds(*buffer, PaintBox32, {ActionMainMenuBar, ActionToolBar});
}

void TMainForm::PlaceBanner() {
  if (!AdvertisementFrame || !PaintBox32 || !RecentDirComboBox) return;
  TBannerPlacementInput input;
  input.RecentBoxRight = RecentDirComboBox->x() + RecentDirComboBox->width();
  input.WindowWidth = PaintBox32->width();
  input.BannerWidth = AdvertisementFrame->width();
  input.BannerHeight = AdvertisementFrame->height();
  input.BannerEnabled = AdvertisementFrame->isEnabled();
  input.BannerVisible = !AdvertisementFrame->isHidden();
  if (const TBannerAnimator* animator = AdvertisementFrame->GetAnimator()) {
    input.AnimationWidth = animator->ImageSize().width();
    input.AnimationHeight = animator->ImageSize().height();
  }
  const TBannerPlacement placement = ComputeBannerPlacement(input);
  AdvertisementFrame->move(placement.Left, std::max(0, (PaintBox32->height() - placement.Height) / 2));
  // The frame fits itself around its border.
  if (placement.Width != AdvertisementFrame->BorderShape->width() ||
      placement.Height != AdvertisementFrame->BorderShape->height())
    AdvertisementFrame->BorderShape->resize(placement.Width, placement.Height);
  AdvertisementFrame->setVisible(placement.Visible);
}

void TMainForm::HeaderMouseMove(const QPoint& point) {
  const THeaderHit hit = HeaderHitTest(HeaderLayout, Point(point.x(), point.y()));
  if (hit == hhInfo)
    PaintBox32->setCursor(Qt::PointingHandCursor);
  else
    PaintBox32->unsetCursor();
  PaintBox32->setToolTip(hit == hhUpdate && UpdateAvailable ? QString::fromUtf8(SUpdateAvailableHint) : QString());
}

void TMainForm::HeaderMouseUp(const QPoint& point) {
  switch (HeaderHitTest(HeaderLayout, Point(point.x(), point.y()))) {
    case hhInfo:
      if (IPtr<IMainInfoDialog> about = TryCreateInterface<IMainInfoDialog>()) about->Execute();
      break;
    case hhUpdate:
      UpdateIconClick();
      break;
    case hhNone:
      break;
  }
}

void TMainForm::UpdateIconClick() {
  if (UpdateAvailable && OpenUpdateDownload) OpenUpdateDownload();
}

void TMainForm::PlaceHeaderControls() {
  if (!Panel1 || !ActionToolBar || !RecentDirComboBox) return;
  // The folder box stands right of the tool bar, as wide as the header
  // allows.
  ActionToolBar->adjustSize();
  const int left = ActionToolBar->x() + ActionToolBar->width() + 4;
  const int height = RecentDirComboBox->sizeHint().height();
  const int top = 35 + std::max(0, (ActionToolBar->height() - height) / 2);
  const int width = std::max(RecentDirComboBox->minimumWidth(), std::min(420, Panel1->width() - left - 10));
  RecentDirComboBox->setGeometry(left, top, width, height);
  ActionMainMenuBar->adjustSize();
  ActionMainMenuBar->resize(std::max(MenuWidth, ActionMainMenuBar->sizeHint().width()),
                            ActionMainMenuBar->sizeHint().height());
}

void TMainForm::StartWorking() {
  StopSpinning = false;
  WorkingTimer.start();
}

void TMainForm::StopWorking() { StopSpinning = true; }

void TMainForm::SpinStep() {
  // A stop at the upright position stops at once.
  if (StopSpinning && SpinAngle == 0) {
    WorkingTimer.stop();
    return;
  }
  if (!::SpinStep(SpinAngle, StopSpinning)) WorkingTimer.stop();
  RepaintHeader();
}

void TMainForm::UpdateFound() {
  UpdateAvailable = true;
  RepaintHeader();
}
