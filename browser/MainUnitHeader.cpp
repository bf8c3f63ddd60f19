// The main window's header (the menu bar, the object tool bar and the
// recent-folder box on a background), its busy spinner and the update
// notice, and the status bar below.
#include "browser/MainUnit.h"

#include "framework/Localizer.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QResizeEvent>
#include <QStatusBar>
#include <QToolBar>

#include <cmath>

namespace {

constexpr TResourceString SToolBarCaption{"MainUnit.SToolBarCaption", "Objektfunktionen"};

}  // namespace

// The header panel: holds the bars and hands its painting to the window.
class TMainFormHeader : public QWidget {
public:
  explicit TMainFormHeader(TMainForm* form) : QWidget(form), FForm(form) {
    setObjectName("Panel1");
    setFixedHeight(TMainForm::HeaderHeight);
    setAttribute(Qt::WA_OpaquePaintEvent);
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    FForm->PaintHeader(painter, rect());
  }
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    FForm->PlaceHeaderControls();
    FForm->PlaceBanner();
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
  Panel1 = new TMainFormHeader(this);
  setMenuWidget(Panel1);

  ActionMainMenuBar = new QMenuBar(Panel1);
  ActionMainMenuBar->setObjectName("ActionMainMenuBar");
  ActionMainMenuBar->setNativeMenuBar(false);
  ActionMainMenuBar->setAutoFillBackground(false);
  ActionMainMenuBar->move(0, 6);

  ActionToolBar = new QToolBar(QString::fromStdString(LoadResString(SToolBarCaption)), Panel1);
  ActionToolBar->setObjectName("ActionToolBar");
  ActionToolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
  ActionToolBar->setMovable(false);
  ActionToolBar->setFloatable(false);
  ActionToolBar->setIconSize(QSize(20, 20));
  ActionToolBar->move(0, 35);

  RecentDirComboBox = new QComboBox(Panel1);
  RecentDirComboBox->setObjectName("RecentDirComboBox");
  RecentDirComboBox->setEditable(true);
  RecentDirComboBox->setMaxVisibleItems(20);
  RecentDirComboBox->setInsertPolicy(QComboBox::NoInsert);
  RecentDirComboBox->setMinimumWidth(260);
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

int TMainForm::ComputeMenuWidth(double dpi) { return static_cast<int>(std::lround(dpi * 470.0 / 96.0)); }

void TMainForm::PaintHeader(QPainter& painter, const QRect& area) {
  // A plain background until the painted header takes over.
  painter.fillRect(area, palette().window());
  painter.setPen(palette().mid().color());
  painter.drawLine(area.bottomLeft(), area.bottomRight());
}

void TMainForm::PlaceBanner() {}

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
  // Stops only upright, after the turn under way.
  if (StopSpinning && SpinAngle == 0) {
    WorkingTimer.stop();
    return;
  }
  SpinAngle = (SpinAngle + 5) % 360;
  if (Panel1) Panel1->update();
  if (StopSpinning && SpinAngle == 0) WorkingTimer.stop();
}

void TMainForm::UpdateFound() {
  UpdateAvailable = true;
  if (Panel1) Panel1->update();
}
